/*
 * Keeps a renderer component's entry in the renderer scene in step with its game object, its
 * enabled and visible state, its transform and its bounds. Removal from the scene happens at once,
 * while additions wait on a pending queue until ProcessPendingRenderers registers those that still
 * qualify. A renderer is linked into at most one queue at a time through its own members, and its
 * scene handle tells whether it is registered. Materials, subset indices and the transform in use
 * depend on each other, because a non-empty subset list places the renderer under a static batch
 * root. After the saved fields are read, FinishLoad derives the sorting key from them and queues
 * the renderer.
 */
#include "Runtime/Shaders/Renderers/Renderer.h"

#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/RendererAnimationBinding.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <type_traits>

namespace
{
// Renderers waiting for the next ProcessPendingRenderers call. Newly queued ones are pushed to the
// front, so the latest is handled first.
Renderer::Queue s_PendingQueue;
// Renderers that were queued again while a pass was running. They stay here until a call with
// mergeDeferred set moves them back to the pending queue.
Renderer::Queue s_DeferredQueue;
// Created on first use by GetDefaultStaticBatchTransform and shared by the renderers that have
// subset indices but no batch root.
Transform* s_DefaultStaticBatchTransform = nullptr;

// Bit of the game object's supported-message mask that script components
// set when they answer "OnWillRenderObject".
constexpr std::uint32_t kWillRenderMessageBit = 0x10;

// The cast relies on InitializeClass registering this handler under Renderer's own class id. The
// bounds are marked as well as the transform, because the world box is the local box put through
// the world matrix and the scene has to hear that it moved.
void HandleTransformChanged(Object* receiver, int, MessageData&)
{
    Renderer& renderer = *static_cast<Renderer*>(receiver);
    renderer.SetTransformDirty();
    renderer.BoundsChanged();
}

// Copies the new layer into the scene entry. The membership test is needed because the handle
// names no entry while the renderer is outside the scene.
void HandleLayersChanged(Object* receiver, int, MessageData&)
{
    Renderer& renderer = *static_cast<Renderer*>(receiver);
    if (renderer.IsInScene())
        GetRendererScene().SetLayer(renderer.GetSceneHandle(), renderer.GetLayer());
}
} // namespace

// Builds one unsigned key that orders by layer first and by order within a layer. Flipping the top
// bit of each 16-bit half makes signed values compare correctly as unsigned ones. With layer 0,
// order -1 gives 0x80007FFF and order 0 gives 0x80008000, so -1 sorts first.
std::uint32_t ComputeSortingKey(std::uint16_t layerValue, std::int16_t order)
{
    const std::uint32_t high = std::uint32_t(layerValue ^ 0x8000u) & 0xFFFFu;
    const std::uint32_t low = std::uint32_t(std::uint16_t(order) + 0x8000u) & 0xFFFFu;
    return (high << 16) | low;
}

Renderer::Renderer(MemoryLabel label, int rendererType)
    : Orvan::Component(label), BaseRenderer(rendererType), m_Materials(label), m_SubsetIndices(label)
{
    // The base starts cast shadows, receive shadows and motion vectors on;
    // both probe usages start at 1.
    std::uint32_t flags = m_Data.GetFlags();
    // The probe usages are fields of several bits, so they are cleared before their start value is
    // or-ed in; adding 1 to a field that held 2 would otherwise give 3.
    flags &= ~(kMotionVectorsBit | kReflectionProbeUsageMask | kLightProbeUsageMask);
    flags |= kMotionVectorsBit | (1u << kReflectionProbeUsageShift) | (1u << kLightProbeUsageShift);
    m_Data.SetFlags(flags);
}

Renderer::~Renderer() = default;

// Object and component operations ----------------------------------------------

void Renderer::CleanupBeforeDestroy()
{
    // The queue links are raw pointers held by the neighbours and the queue head, so the renderer
    // must unlink itself before its memory goes away.
    LeaveQueue();
    // A world torn down object by object deletes renderers that were never
    // deactivated: the scene must not keep pointing at the freed memory. The
    // entry is checked first, as a scene made again since holds other
    // renderers at the same handles.
    if (m_SceneHandle != kInvalidSceneHandle)
    {
        RendererScene& scene = GetRendererScene();
        if (m_SceneHandle < scene.GetRendererCount() &&
            scene.GetEntries()[m_SceneHandle].renderer == static_cast<BaseRenderer*>(this))
            scene.RemoveRenderer(m_SceneHandle);
        m_SceneHandle = kInvalidSceneHandle;
    }
    Super::CleanupBeforeDestroy();
}

void Renderer::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    const int bits = int(mode);
    // With bit 1 set this step is skipped, and the UpdatePendingQueue call below does the queueing
    // alone.
    if ((bits & 1) == 0)
        SetSceneVisible(m_SceneVisible);
    // Only the layer's unique id is saved, so the value used for sorting is looked up again here.
    // Without a tag manager it becomes 0.
    if ((bits & (1 | 4 | 8)) != 0)
    {
        const TagManager* tags = GetTagManager();
        m_SortingLayerValue =
            std::uint16_t(tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(std::uint32_t(m_SortingLayerID)) : 0);
    }
    const GameObject* gameObject = GetGameObjectPtr();
    // An active renderer is queued even when it is already in the scene, so that the next pass
    // rewrites its scene record. If SetSceneVisible has queued it above, m_Queue is set and it is
    // not pushed twice.
    UpdatePendingQueue(gameObject != nullptr && gameObject->IsActiveInHierarchy());
    // Has to follow the layer lookup, as the key is built from the layer value.
    RecomputeSortingKey();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    FixSubsetIndices();
}

void Renderer::OnReset()
{
    SetMaterialCount(1);
}

// Outside the scene nothing needs storing: UpdateSceneRecord reads the mask from the game object
// when the renderer is registered.
void Renderer::SupportedMessagesDidChange(int mask)
{
    if (IsInScene())
        GetRendererScene().SetWillRender(m_SceneHandle, (std::uint32_t(mask) & kWillRenderMessageBit) != 0);
}

void Renderer::Deactivate(DeactivateMode mode)
{
    (void)mode;
    // Leaving the scene can send the became-invisible message. The queue is left afterwards, so a
    // renderer queued again by a receiver of that message is taken off too.
    RemoveFromScene();
    LeaveQueue();
}

// BaseRenderer operations --------------------------------------------------------

void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    GetEventManager().InvokeEvent(this, kEventRendererVisible);
    MessageData data;
    SendMessage(kOnBecameVisible, data);
}

// The message goes out before the event here, the reverse of the order used on becoming visible.
void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    MessageData data;
    SendMessage(kOnBecameInvisible, data);
    GetEventManager().InvokeEvent(this, kEventRendererInvisible);
}

std::uint32_t Renderer::GetLayer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetLayer() : 0;
}

// An empty list stands for the identity mapping, so the index comes back unchanged. Otherwise the
// index must lie within the list, as it is not checked.
int Renderer::GetSubsetIndex(int index) const
{
    return m_SubsetIndices.empty() ? index : int(m_SubsetIndices[std::size_t(index)]);
}

// Refreshes matrix, local box and world box in that order, because the last is computed from the
// other two. Without an effective transform the previous matrix stays in use. The world box is
// recomputed on each call, whatever the dirty flags say.
void Renderer::UpdateTransformInfo()
{
    TransformInfo& info = m_Data.transformInfo;
    if (m_TransformDirty != 0)
    {
        if (Transform* transform = GetEffectiveTransform())
        {
            info.transformType = std::uint32_t(transform->GetTransformType());
            transform->GetWorldTransformInto(info.worldMatrix);
        }
    }
    if (m_BoundsDirty != 0)
        UpdateLocalBounds();
    TransformAABB(info.localAABB, info.worldMatrix, info.worldAABB);
}

// Materials ------------------------------------------------------------------------

void Renderer::SetMaterialCount(int count)
{
    // A negative count is ignored, and an unchanged one leaves the bounds unmarked.
    if (count < 0 || std::size_t(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(std::size_t(count), 0);
    // Keeps the subset list as long as the material list. It returns early when there are no
    // subset indices, which is why the bounds are marked separately below.
    FixSubsetIndices();
    BoundsChanged();
}

// The index must already be within the material list; use SetMaterialCount first to grow it.
void Renderer::SetMaterial(std::int32_t materialInstanceID, int index)
{
    m_Materials[std::size_t(index)] = materialInstanceID;
}

// Returns a material instance for this renderer and stores its id in the slot, so later calls
// start from that instance. An index past the end, or a slot that yields no instance, falls
// through to one made from no source material. A negative index is not handled.
Material* Renderer::GetMaterialInstance(int index, int quiet)
{
    if (index < GetMaterialCount())
    {
        Material* material = ObjectCast<Material>(DereferenceInstanceID(m_Materials[std::size_t(index)]));
        Material* instance = Material::GetInstantiatedMaterial(material, GetInstanceID(), quiet);
        // The slot already holds the instance belonging to this renderer, so nothing is rewritten.
        if (instance == material && material != nullptr)
            return material;
        if (instance != nullptr)
        {
            m_Materials[std::size_t(index)] = instance->GetInstanceID();
            return instance;
        }
    }
    Material* instance = Material::GetInstantiatedMaterial(nullptr, GetInstanceID(), quiet);
    // The max keeps a list that is already long enough from being shortened. With one material and
    // index 3 the list grows to four, and slots 1 and 2 hold id 0.
    SetMaterialCount(std::max(GetMaterialCount(), index + 1));
    m_Materials[std::size_t(index)] = instance != nullptr ? instance->GetInstanceID() : 0;
    return instance;
}

// Subset indices -------------------------------------------------------------------

void Renderer::FixSubsetIndices()
{
    if (m_SubsetIndices.empty())
        return;
    const std::size_t oldSize = m_SubsetIndices.size();
    const std::size_t count = m_Materials.size();
    if (oldSize != count)
    {
        m_SubsetIndices.resize_uninitialized(count);
        for (std::size_t p = oldSize; p < count; ++p)
            m_SubsetIndices[p] = std::uint32_t(p);
    }
    BoundsChanged();
}

// The first call creates the list as an identity mapping, so the slots that are not set keep their
// meaning. An index out of range changes no slot, but the list may have been created by then, and
// that alone makes GetEffectiveTransform use the batch root. With no materials the list stays
// empty.
void Renderer::SetSubsetIndex(int index, int subset)
{
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_uninitialized(m_Materials.size());
        for (std::size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = std::uint32_t(i);
    }
    if (index >= 0 && std::size_t(index) < m_SubsetIndices.size())
        m_SubsetIndices[std::size_t(index)] = std::uint32_t(subset);
    BoundsChanged();
}

void Renderer::ClearSubsetIndices()
{
    // Swapping with an empty list hands the old storage to the local, which frees it on return.
    // With the list empty, the renderer follows its game object's transform again.
    dynamic_array<std::uint32_t> empty(GetMemoryLabel());
    m_SubsetIndices.swap(empty);
    BoundsChanged();
}

// Batched renderers take the static batch root, or the shared default transform if the root id
// does not resolve. Others take the game object's own transform. The result can be null in both
// cases, and callers have to test it.
Transform* Renderer::GetEffectiveTransform()
{
    if (!m_SubsetIndices.empty())
    {
        if (Transform* root = ObjectCast<Transform>(DereferenceInstanceID(m_StaticBatchRoot)))
            return root;
        return GetDefaultStaticBatchTransform();
    }
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

// Sorting ----------------------------------------------------------------------------

void Renderer::SetSortingOrder(int order)
{
    // The order is narrowed to 16 bits before it is compared, so 40000 is kept as -25536 and
    // setting 40000 again counts as no change.
    const std::int16_t value = std::int16_t(order);
    if (value == m_SortingOrder)
        return;
    m_SortingOrder = value;
    RecomputeSortingKey();
}

void Renderer::RecomputeSortingKey()
{
    m_Data.sortingKey = ComputeSortingKey(m_SortingLayerValue, m_SortingOrder);
}

// Property sheet ---------------------------------------------------------------------

ShaderPropertySheet& Renderer::GetPropertySheetForWrite()
{
    ShaderPropertySheet* sheet = m_Data.customProperties;
    if (sheet == nullptr)
    {
        sheet = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, GetMemoryLabel());
        m_Data.customProperties = sheet;
    }
    else if (sheet->GetRefCount() > 1)
    {
        ShaderPropertySheet* copy = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, GetMemoryLabel(), *sheet);
        // Our reference is given up only after the copy is complete; released earlier, the sheet
        // could be destroyed by its last other holder while it is being read.
        sheet->Release(kMemShader);
        m_Data.customProperties = copy;
        sheet = copy;
    }
    return *sheet;
}

void Renderer::ClearPropertySheet()
{
    if (m_Data.customProperties == nullptr)
        return;
    m_Data.customProperties->Release(kMemShader);
    m_Data.customProperties = nullptr;
}

// Flags ----------------------------------------------------------------------------

void Renderer::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    // Stored before the call below, since ShouldBeInScene reads it. Passing the visible state
    // unchanged only makes membership be worked out again.
    m_Enabled = enabled;
    SetSceneVisible(m_SceneVisible);
}

void Renderer::SetReceiveShadows(bool receive)
{
    std::uint32_t flags = m_Data.GetFlags() & ~kReceiveShadowsBit;
    if (receive)
        flags |= kReceiveShadowsBit;
    m_Data.SetFlags(flags);
}

// Scene membership -------------------------------------------------------------------

bool Renderer::ShouldBeInScene() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return m_Enabled && m_SceneVisible && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void Renderer::AddToScene()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        m_SceneHandle = GetRendererScene().AddRenderer(this);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    // The handle is cleared before the invisible notification, so code reacting to it sees the
    // renderer outside the scene and a nested removal returns at once.
    m_SceneHandle = kInvalidSceneHandle;
    if (IsVisibleInScene())
        RendererBecameInvisible();
}

// Tests the conditions again because they may have changed since the renderer was queued. One
// disabled in the meantime is not added. One already in the scene keeps its handle and only has
// its record rewritten.
void Renderer::RefreshSceneRegistration()
{
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    AddToScene();
    UpdateSceneRecord();
}

void Renderer::UpdateSceneRecord()
{
    if (!IsInScene())
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    const bool willRender = gameObject != nullptr && (gameObject->GetSupportedMessages() & kWillRenderMessageBit) != 0;
    // No LOD group module exists: index and mask stay 0.
    GetRendererScene().RefreshEntry(m_SceneHandle, willRender, 0, 0);
}

void Renderer::BoundsChanged()
{
    // The flag is set even outside the scene, so that the next UpdateTransformInfo recomputes the
    // local box.
    m_BoundsDirty = 1;
    if (IsInScene())
        GetRendererScene().SetDirtyBounds(m_SceneHandle);
}

// Removes the renderer at once when it no longer qualifies, but only queues it when it newly does.
// If membership already matches, nothing happens. A queued renderer that is disabled before it was
// added therefore stays queued, and RefreshSceneRegistration turns it down later.
void Renderer::SetSceneVisible(bool visible)
{
    m_SceneVisible = visible;
    const bool should = ShouldBeInScene();
    if (IsInScene() == should)
        return;
    if (!should)
    {
        RemoveFromScene();
        LeaveQueue();
        GetEventManager().InvokeEvent(this, kEventRendererInvisible);
    }
    else if (m_Queue == nullptr)
    {
        PushFront(s_PendingQueue, *this);
    }
}

void Renderer::UpdatePendingQueue(bool active)
{
    if (active && m_Queue == nullptr)
        PushFront(s_PendingQueue, *this);
    else if (!active && m_Queue != nullptr)
        LeaveQueue();
}

// The renderer must not be on a queue when pushed, because its old links are overwritten without
// being unhooked.
void Renderer::PushFront(Queue& queue, Renderer& renderer)
{
    renderer.m_Queue = &queue;
    renderer.m_Previous = nullptr;
    renderer.m_Next = queue.head;
    if (queue.head != nullptr)
        queue.head->m_Previous = &renderer;
    else
        queue.tail = &renderer;
    queue.head = &renderer;
}

void Renderer::PushBack(Queue& queue, Renderer& renderer)
{
    renderer.m_Queue = &queue;
    renderer.m_Next = nullptr;
    renderer.m_Previous = queue.tail;
    if (queue.tail != nullptr)
        queue.tail->m_Next = &renderer;
    else
        queue.head = &renderer;
    queue.tail = &renderer;
}

// Unlinks from any position in constant time, and does nothing when not queued. m_Queue tells
// which head or tail to correct, so this works for the local list of a running pass as well.
void Renderer::LeaveQueue()
{
    if (m_Queue == nullptr)
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        m_Queue->head = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    else
        m_Queue->tail = m_Previous;
    m_Previous = nullptr;
    m_Next = nullptr;
    m_Queue = nullptr;
}

void ProcessPendingRenderers(bool mergeDeferred)
{
    if (mergeDeferred)
    {
        while (Renderer* renderer = s_DeferredQueue.head)
        {
            renderer->LeaveQueue();
            Renderer::PushBack(s_PendingQueue, *renderer);
        }
    }
    // The pass works on its own list, so that renderers queued again while
    // it runs land on the (then empty) pending queue and can be told apart.
    Renderer::Queue working;
    // Emptied from the front and filled at the back, which keeps the order. Each renderer leaves
    // its old queue first, as it has only one set of links.
    while (Renderer* renderer = s_PendingQueue.head)
    {
        renderer->LeaveQueue();
        Renderer::PushBack(working, *renderer);
    }
    // The head is read anew each time, so a renderer that is destroyed or deactivated during the
    // pass simply drops out of the list. The loop must empty the list before returning, because
    // m_Queue of its members points at this local object.
    while (Renderer* renderer = working.head)
    {
        // Unlinked before the refresh, so that m_Queue is null and the renderer can be queued
        // again by whatever the refresh sets off.
        renderer->LeaveQueue();
        renderer->RefreshSceneRegistration();
    }
    // Renderers queued during the pass are set aside instead of being handled now, so a renderer
    // that queues itself on each refresh cannot keep the pass running.
    while (Renderer* renderer = s_PendingQueue.head)
    {
        renderer->LeaveQueue();
        Renderer::PushBack(s_DeferredQueue, *renderer);
    }
}

// Class start-up -----------------------------------------------------------------------

Transform* Renderer::GetDefaultStaticBatchTransform()
{
    if (s_DefaultStaticBatchTransform != nullptr)
        return s_DefaultStaticBatchTransform;
    GameObject* gameObject =
        ObjectCast<GameObject>(Produce(GameObject::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    Transform* transform =
        ObjectCast<Transform>(Produce(Transform::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    // Nothing is remembered on failure, so the next call tries again.
    if (gameObject == nullptr || transform == nullptr)
        return nullptr;
    gameObject->Reset();
    gameObject->FinishLoad(AwakeFromLoadMode::Created);
    transform->Reset();
    transform->FinishLoad(AwakeFromLoadMode::Created);
    // Both objects are reset and have finished loading before they are joined. The pointer is
    // stored only once the pair is complete.
    gameObject->AddComponentInternal(*transform);
    gameObject->SetHideFlags(61);
    s_DefaultStaticBatchTransform = transform;
    return transform;
}

void Renderer::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageArgInt);
    RegisterMessageHandler(kClassID, kOnLayersChanged, &HandleLayersChanged, kMessageArgNone);
    RegisterRendererAnimationBindings();
}

void Renderer::CleanupClass()
{
    // Forgets the pointer, so that a use after the class is started again builds a new pair
    // instead of returning the old transform.
    s_DefaultStaticBatchTransform = nullptr;
    CleanupRendererAnimationBindings();
}

void RegisterRendererClass()
{
    RegisterEngineClassCallbacks(Renderer::kClassID, &ObjectClass<Renderer>::RegisterRTTI, &Renderer::InitializeClass,
                                 nullptr, &Renderer::CleanupClass);
}

// Saved form ---------------------------------------------------------------------------

namespace
{
// A flag field as a small integer of its own: taken out of the word for
// writing, put back masked to its width after reading.
template <class TransferFunction>
void TransferFlagField(TransferFunction& transfer, BaseRendererData& data, const char* name, int shift,
                       std::uint32_t widthMask, TransferMetaFlags metaFlags)
{
    // With shift 8 and width mask 1, flags of 0x100 give the value 1. On reading, a stored 5 in a
    // field of width mask 3 is cut to 1, so it cannot spill into neighbouring flags.
    std::uint8_t value = std::uint8_t((data.GetFlags() >> shift) & widthMask);
    transfer.Transfer(value, name, metaFlags);
    if constexpr (TransferFunction::kIsReading)
    {
        const std::uint32_t field = widthMask << shift;
        data.SetFlags((data.GetFlags() & ~field) | ((std::uint32_t(value) & widthMask) << shift));
    }
}

// An instance id as an object reference, written back when read or
// remapped.
template <class T, class TransferFunction>
void TransferReference(TransferFunction& transfer, std::int32_t& instanceID, const char* name,
                       TransferMetaFlags metaFlags = kNoTransferMetaFlags)
{
    PPtr<T> reference(instanceID);
    transfer.Transfer(reference, name, metaFlags);
    if constexpr (TransferFunction::kIsReading || std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        instanceID = reference.GetInstanceID();
}

constexpr TransferMetaFlags kLightmapMetaFlags = 0x800001;
} // namespace

// One body serves reading, writing and remapping, so the names and the order of the calls define
// the saved form. The sorting layer value and the sorting key are not saved, as FinishLoad derives
// them.
template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHiddenMetaFlag);
    TransferFlagField(transfer, m_Data, "m_CastShadows", kCastShadowsShift, 3, 0);
    TransferFlagField(transfer, m_Data, "m_ReceiveShadows", 8, 1, 0x100);
    TransferFlagField(transfer, m_Data, "m_MotionVectors", 10, 1, 0x100);
    TransferFlagField(transfer, m_Data, "m_LightProbeUsage", kLightProbeUsageShift, 3, 0);
    TransferFlagField(transfer, m_Data, "m_ReflectionProbeUsage", kReflectionProbeUsageShift, 3, 0);
    // Pads the stream after the one-byte flag fields before the lightmap values follow.
    transfer.Align();
    transfer.Transfer(m_Data.lightmapIndex, "m_LightmapIndex", kLightmapMetaFlags);
    transfer.Transfer(m_Data.lightmapIndexDynamic, "m_LightmapIndexDynamic", kLightmapMetaFlags);
    transfer.Transfer(m_Data.lightmapST, "m_LightmapTilingOffset", kLightmapMetaFlags);
    transfer.Transfer(m_Data.lightmapSTDynamic, "m_LightmapTilingOffsetDynamic", kLightmapMetaFlags);

    // The list keeps its instance ids; the references are a view of them.
    dynamic_array<PPtr<Material>> materials(kMemTempAlloc);
    materials.resize_uninitialized(m_Materials.size());
    for (std::size_t i = 0; i < m_Materials.size(); ++i)
        materials[i] = PPtr<Material>(m_Materials[i]);
    transfer.Transfer(materials, "m_Materials");
    // Remapping changes the references without being a reading transfer, so it needs the copy back
    // too; otherwise the new ids would be lost with the temporary list. The size is taken from
    // that list, as reading may have changed it.
    if constexpr (TransferFunction::kIsReading || std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        m_Materials.resize_uninitialized(materials.size());
        for (std::size_t i = 0; i < materials.size(); ++i)
            m_Materials[i] = materials[i].GetInstanceID();
    }
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHiddenMetaFlag);
    TransferReference<Transform>(transfer, m_StaticBatchRoot, "m_StaticBatchRoot", kHiddenMetaFlag);
    TransferReference<Transform>(transfer, m_ProbeAnchor, "m_ProbeAnchor");
    TransferReference<GameObject>(transfer, m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kHiddenMetaFlag);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHiddenMetaFlag);
    transfer.Align();
}

ORVAN_IMPLEMENT_SERIALIZE(Renderer)
