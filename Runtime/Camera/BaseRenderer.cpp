/*
 * Turns a renderer's stored record into a render node: FlattenToRenderNode refreshes a dirty
 * transform, copies the record, then adds probes and materials, which rely on that copy. Probe and
 * material arrays lie in pages of the request's allocator, while the node owns references on its
 * property sheet and shared material data. Sheet references pass through a thread-local
 * NodeReferenceBatch, which reserves them in growing blocks while the same sheet repeats. When
 * memory or a material is missing, the node is left with defaults or a material count of 0.
 */
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/RenderLoops/LightProbeInterpolation.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>
#include <new>

// A node starts with the renderer's block, so filling it is one copy.
static_assert(offsetof(RenderNode, rendererData) == 0);
static_assert(offsetof(BaseRendererData, sortingKey) == sizeof(TransformInfo));
static_assert(offsetof(RenderNode, nodeKind) == sizeof(BaseRendererData));
// The probes share the queue's pages with materials and draw data, whose
// reservations assume 8-byte steps.
static_assert(sizeof(RenderNodeProbes) % 8 == 0);

namespace
{
thread_local NodeReferenceBatch* t_ReferenceBatch = nullptr;
// Large enough that a long run of one sheet costs few atomic steps, small
// enough that a block handed back does not hold many references for long.
constexpr std::int32_t kMaxReservedReferences = 256;
} // namespace

// Batches nest like a stack: each remembers the one it replaces, so they must end on the thread
// that made them and in reverse order.
NodeReferenceBatch::NodeReferenceBatch() : m_Outer(t_ReferenceBatch)
{
    t_ReferenceBatch = this;
}

NodeReferenceBatch::~NodeReferenceBatch()
{
    ReturnUnused();
    t_ReferenceBatch = m_Outer;
}

// Gives back the rest of the block and forgets the sheet. With m_Block at 1 again, the next sheet
// starts its doubling afresh.
void NodeReferenceBatch::ReturnUnused()
{
    if (m_Sheet != nullptr)
        m_Sheet->Release(kMemShader, m_Reserved);
    m_Sheet = nullptr;
    m_Reserved = 0;
    m_Block = 1;
}

void NodeReferenceBatch::TakeSheetReference(ShaderPropertySheet* sheet)
{
    NodeReferenceBatch* batch = t_ReferenceBatch;
    // The fast path touches no shared counter: the reference was added to the sheet with its
    // block, and here it only passes from batch to node.
    if (batch != nullptr && sheet == batch->m_Sheet && batch->m_Reserved > 0)
    {
        --batch->m_Reserved;
        return;
    }
    TakeSheetReferenceSlow(batch, sheet);
}

// For a run of one sheet the atomic steps add 1, 2, 4, 8 and so on up to 256 references. Seven
// nodes in a row need three steps: node 1 takes one, node 2 reserves two and node 3 uses the
// second, node 4 reserves four that last through node 7.
void NodeReferenceBatch::TakeSheetReferenceSlow(NodeReferenceBatch* batch, ShaderPropertySheet* sheet)
{
    if (batch == nullptr)
    {
        sheet->AddRef();
        return;
    }
    if (sheet != batch->m_Sheet)
    {
        // A new sheet takes a single reference: rows of distinct sheets cost
        // no more than plain increments.
        batch->ReturnUnused();
        batch->m_Sheet = sheet;
        sheet->AddRef();
        return;
    }
    if (batch->m_Reserved == 0)
    {
        batch->m_Block = std::min(batch->m_Block * 2, kMaxReservedReferences);
        sheet->AddRef(batch->m_Block);
        batch->m_Reserved = batch->m_Block;
    }
    --batch->m_Reserved;
}

BaseRenderer::BaseRenderer(int rendererType)
{
    m_Data.sortingKey = 0x80008000u;
    m_Data.customProperties = nullptr;
    m_Data.lightmapST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_Data.lightmapSTDynamic = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_Data.lightmapIndex = 0xFFFF;
    m_Data.lightmapIndexDynamic = 0xFFFF;
    m_Data.lightProbeHint = -1;
    // 0x540 sets bits 6, 8 and 10: cast-shadows value 1, receive shadows and motion vectors. The
    // type is masked to its six bits so it cannot spill into them.
    m_Data.flags = std::uint16_t((rendererType & kRendererTypeMask) | 0x540);
    // Light probe usage takes bits 15 and 16, one in each half, so both halves must be written for
    // it to start as off.
    m_Data.flagsHigh = 0;
}

BaseRenderer::~BaseRenderer()
{
    if (m_Data.customProperties != nullptr)
        m_Data.customProperties->Release(kMemShader);
}

void BaseRenderer::SetPropertySheet(ShaderPropertySheet* sheet)
{
    // The new reference is taken before the old one is dropped: when both are the same sheet,
    // releasing first could destroy it. Null just clears the sheet.
    if (sheet != nullptr)
        sheet->AddRef();
    if (m_Data.customProperties != nullptr)
        m_Data.customProperties->Release(kMemShader);
    m_Data.customProperties = sheet;
}

void BaseRenderer::GetTransformInfo(AABB& worldBounds)
{
    if (m_TransformDirty != 0 || m_BoundsDirty != 0)
    {
        // The flags are cleared after the update, so an override of UpdateTransformInfo need not
        // do it, and a dirty mark set while it runs is lost.
        UpdateTransformInfo();
        m_TransformDirty = 0;
        m_BoundsDirty = 0;
    }
    worldBounds = m_Data.transformInfo.worldAABB;
}

// Copies the stored matrix without refreshing a dirty transform, so it has to run before the next
// refresh; afterwards both matrices would be equal and show no motion.
void BaseRenderer::UpdatePreviousWorldMatrix()
{
    m_Data.transformInfo.prevWorldMatrix = m_Data.transformInfo.worldMatrix;
}

void BaseRenderer::RendererBecameVisible()
{
    // One atomic OR, because a separate read and write could undo a change another thread makes to
    // the word in between.
    std::atomic_ref<std::uint16_t>(m_Data.flags).fetch_or(std::uint16_t(kRendererVisibleBit),
                                                          std::memory_order_relaxed);
}

void BaseRenderer::RendererBecameInvisible()
{
    std::atomic_ref<std::uint16_t>(m_Data.flags).fetch_and(std::uint16_t(~kRendererVisibleBit),
                                                           std::memory_order_relaxed);
}

void BaseRenderer::NotifyTypeCallbacks()
{
    const int type = GetRendererType();
    if (type >= GlobalCallbacks::kRendererTypeCount)
        return;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    Matrix4x4f worldToCamera;
    if (camera != nullptr)
        worldToCamera = camera->GetWorldToCameraMatrix();
    else
        worldToCamera.SetIdentity();
    BaseRenderer* const self = this;
    GlobalCallbacks::Get().rendererTypeVisible[type].Invoke(&self, 1, camera, worldToCamera);
}

std::uint32_t BaseRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request)
{
    if (m_TransformDirty != 0 || m_BoundsDirty != 0)
    {
        UpdateTransformInfo();
        m_TransformDirty = 0;
        m_BoundsDirty = 0;
    }
    RenderNode& node = nodes[request.nodeIndex];
    // Must come first: the probe step reads the flags and world bounds from the node's copy, not
    // from the renderer.
    FillRenderNodeBase(node, request.lodFade);
    UpdateNodeProbes(node, *request.allocator);
    FillNodeMaterials(*request.allocator, node);
    return request.nodeIndex;
}

void BaseRenderer::TakeNodeSheet(RenderNode& node, ShaderPropertySheet* sheet)
{
    // The reference last: a block to reserve is then a tail call, and the
    // common case saves no registers.
    node.propertySheetHashes[0] = std::int32_t(sheet->GetContentHash());
    node.propertySheetHashes[1] = std::int32_t(sheet->GetLayoutHash());
    NodeReferenceBatch::TakeSheetReference(sheet);
}

void BaseRenderer::UpdateNodeProbes(RenderNode& node, PageBuffer& allocator)
{
    // A page the allocator refuses leaves the node on the defaults; the
    // node's flags and the renderer's hint still change as for any node.
    RenderNodeProbes refused;
    void* slot = allocator.Reserve(sizeof(RenderNodeProbes));
    RenderNodeProbes& probes = slot != nullptr ? *new (slot) RenderNodeProbes() : refused;
    // The local record ends with this call, so on a refused page the node gets null rather than
    // its address.
    node.probes = slot != nullptr ? &probes : nullptr;
    // The anchor is looked up in memory only: extraction never loads.
    const Transform* anchor = m_ProbeAnchor != 0 ? dynamic_cast<Transform*>(FindObjectInIDMap(m_ProbeAnchor)) : nullptr;
    const GameObject* anchorObject = anchor != nullptr ? anchor->GetGameObjectPtr() : nullptr;
    FindProbeAnchorBounds(anchorObject, node.rendererData.transformInfo.worldAABB, probes.probeSelectionBounds,
                          probes.reflectionProbeIndex, probes.reflectionProbeImportance);
    // A renderer that asks for a proxy volume and has none blends probes.
    probes.lightProbeProxyVolumeIndex = GetRendererProbeVolumeIndex(GetLightProbeProxyVolumeManager(), *this);
    std::uint32_t flags = node.rendererData.GetFlags();
    std::uint32_t usage = (flags & kLightProbeUsageMask) >> kLightProbeUsageShift;
    // The change is made to the node's copy alone: 2 in the usage bits (0x10000) becomes 1
    // (0x8000), while the renderer goes on asking for a volume and can get one on a later call.
    if (usage == kLightProbeUsageProxyVolume && probes.lightProbeProxyVolumeIndex < 0)
    {
        usage = kLightProbeUsageBlendProbes;
        flags = (flags & ~kLightProbeUsageMask) | (usage << kLightProbeUsageShift);
        node.rendererData.SetFlags(flags);
    }
    probes.lightProbeTetrahedron = -1;
    if (usage == kLightProbeUsageOff || usage == kLightProbeUsageCustom)
        return;
    if ((flags & kSkipProbeInterpolationBit) != 0)
    {
        probes.lightProbeTetrahedron = m_Data.lightProbeHint;
        return;
    }
    const LightProbes* lightProbes = GetLightProbes();
    if (lightProbes == nullptr || lightProbes->GetData().tetrahedra.empty())
    {
        // No probes loaded: the lookup ends nowhere.
        m_Data.lightProbeHint = -1;
        return;
    }
    const Vector3f position =
        anchor != nullptr ? anchor->GetPosition() : node.rendererData.transformInfo.worldAABB.m_Center;
    // The lookup begins at the last result and leaves its new one in hint, which goes both to the
    // node and back to the renderer. That plain write is why one renderer must not be processed by
    // two jobs at once.
    std::int32_t hint = m_Data.lightProbeHint;
    GetLightProbeInterpolationWeights(lightProbes->GetData(), position, hint, probes.lightProbeWeights,
                                      probes.lightProbeExtra);
    probes.lightProbeTetrahedron = hint;
    m_Data.lightProbeHint = hint;
}

void BaseRenderer::DisableNodeProbes(RenderNode& node)
{
    node.rendererData.SetFlags(node.rendererData.GetFlags() & ~(kReflectionProbeUsageMask | kLightProbeUsageMask));
    if (node.probes != nullptr)
    {
        node.probes->lightProbeProxyVolumeIndex = -1;
        node.probes->reflectionProbeIndex = -1;
    }
}

bool BaseRenderer::FillMaterialList(PageBuffer& allocator, RenderNode& node, int count, bool mayLoad)
{
    node.materials = nullptr;
    node.subsetIndices = nullptr;
    node.materialCount = count;
    // Rounded up to a multiple of 8: three indices need 12 bytes and reserve 16, four need exactly
    // 16.
    const std::uint32_t subsetBytes = (std::uint32_t(count) * 4u + 7u) & ~7u;
    auto* materials =
        static_cast<RenderNodeMaterial*>(allocator.Reserve(std::uint32_t(count) * sizeof(RenderNodeMaterial)));
    auto* subsets = static_cast<std::int32_t*>(allocator.Reserve(subsetBytes));
    if (materials == nullptr || subsets == nullptr)
    {
        node.materialCount = 0;
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const std::int32_t id = GetMaterial(i);
        // Without mayLoad, an id that is set but not in memory ends with null data and fails the
        // whole list; with mayLoad it gets the default material, as id 0 does in both cases.
        Object* object = id == 0 ? nullptr : (mayLoad ? DereferenceInstanceID(id) : FindObjectInIDMap(id));
        Material* material = ObjectCast<Material>(object);
        SharedMaterialData* data = nullptr;
        std::int32_t queue = -1;
        if (material != nullptr)
        {
            data = mayLoad ? material->AcquireSharedMaterialData() : material->TryAcquireSharedMaterialData();
            queue = material->GetCustomRenderQueue();
        }
        else if (id == 0 || mayLoad)
        {
            Material* fallback = GetDefaultMaterial();
            data = fallback != nullptr ? (mayLoad ? fallback->AcquireSharedMaterialData()
                                                  : fallback->TryAcquireSharedMaterialData())
                                       : nullptr;
        }
        if (data == nullptr && !mayLoad)
        {
            // Not ready off the main thread: hand back what this node took.
            for (int j = 0; j < i; ++j)
            {
                if (materials[j].sharedMaterialData != nullptr)
                    materials[j].sharedMaterialData->Release(kMemMaterial);
            }
            node.materialCount = 0;
            node.materials = nullptr;
            return false;
        }
        // With mayLoad the record can still be null, for example without a default material, so
        // readers must test each entry. A fallback gets queue -1, not the default material's own.
        materials[i].sharedMaterialData = data;
        materials[i].customRenderQueue = material != nullptr ? queue : -1;
        subsets[i] = GetSubsetIndex(i);
    }
    node.materials = materials;
    node.subsetIndices = subsets;
    return true;
}
