/*
 * Holds what one UI element draws and copies it into the record or records its canvas keeps for
 * it. Setters store a value and mark bits; the marks put the renderer on its canvas's dirty list,
 * and SyncToCanvas later turns each bit into one write to the record. A moving or clipped renderer
 * that is culled takes a shorter path: its marks are only remembered and are replayed when it is
 * unculled. Message handlers keep the link to the nearest canvas current and ask for a new order
 * when the hierarchy changes. The canvas a renderer points to and the canvas holding its record
 * can differ until that order is rebuilt.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>

namespace
{
constexpr int kTexture2DClassID = 28;
constexpr int kAlpha8TextureFormat = 1;

// Bits each setter marks (the rebuild bit included).
constexpr std::uint16_t kMarkMesh = 0x825;
constexpr std::uint16_t kMarkClear = 0xc6d;
constexpr std::uint16_t kMarkColor = 0x840;
constexpr std::uint16_t kMarkMaterials = 0x808;
constexpr std::uint16_t kMarkClip = 0x810;
constexpr std::uint16_t kMarkCull = 0xa00;
// 0x3ff, all sync actions, plus 0x800: a newly added record has to be filled completely.
constexpr std::uint16_t kMarkAttach = 0xbff;
constexpr std::uint16_t kMarkTransform = 0x813;
// The actions of kMarkTransform without its 0x800 bit, so on its own this refreshes the record but
// does not make the canvas rebuild geometry.
constexpr std::uint16_t kMarkCanvasMoved = 0x013;

// The sync actions, in the order they run.
constexpr std::uint16_t kSyncOrder[] = {0x100, 0x002, 0x200, 0x020, 0x004, 0x001, 0x010, 0x040, 0x080, 0x008};
// The union of the ten bits in kSyncOrder. Bits outside it, such as 0x800, write nothing to a
// record by themselves.
constexpr std::uint16_t kAllSyncActions = 0x3ff;
// A culled record is read for its cull state alone (element building passes
// over it), so these actions wait until it is unculled: the rows of a
// clipped list mostly lie outside it, and all of them move with a scroll.
constexpr std::uint16_t kWaitWhileCulled = 0x013;

void LogWithContext(const std::string& message, std::uint32_t mode, const Object* context)
{
    ReportLogEntry(message.c_str(), 0, "", 0, mode, context != nullptr ? context->GetInstanceID() : 0);
}

// Whether the sub-mesh's index range lies in the index buffer and every
// index it uses lies in its own vertex range, which lies in the mesh: the
// geometry writer relies on both.
bool IsSubMeshWithinItsRanges(const SharedMeshData& data, const SubMesh& subMesh)
{
    // Widened to 64 bits before the addition, so large values cannot wrap round to a small end and
    // pass the test.
    const std::uint64_t vertexEnd = std::uint64_t(subMesh.firstVertex) + subMesh.vertexCount;
    if (vertexEnd > data.GetVertexCount())
        return false;
    // Indices take two bytes each: byte offset 12 is index 6, while an odd offset would start in
    // the middle of an index.
    if (subMesh.firstByte % 2 != 0)
        return false;
    const std::uint64_t firstIndex = subMesh.firstByte / 2;
    if (firstIndex + subMesh.indexCount > data.GetIndexCount())
        return false;
    const std::uint16_t* indices = data.GetIndices() + firstIndex;
    // With firstVertex 4 and vertexCount 4 only the indices 4 to 7 are accepted, because index
    // values count from the start of the mesh and not of the sub-mesh.
    for (std::uint32_t i = 0; i < subMesh.indexCount; ++i)
        if (indices[i] < subMesh.firstVertex || indices[i] >= vertexEnd)
            return false;
    return true;
}

bool IsEmptyBox(const MinMaxAABB& box)
{
    // Written as a negated test so that a NaN corner also counts as empty. A flat box with equal
    // minimum and maximum is not empty, which matters for UI quads without depth.
    return !(box.m_Min.x <= box.m_Max.x && box.m_Min.y <= box.m_Max.y && box.m_Min.z <= box.m_Max.z);
}
} // namespace

namespace UI
{
CanvasRenderer::CanvasRenderer(MemoryLabel label)
    : Orvan::Component(label), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_LocalBounds(EmptyMinMaxAABB()),
      m_SubMeshes(kMemDynamicArray), m_Materials(kMemDynamicArray), m_PopMaterials(kMemDynamicArray)
{
}

CanvasRenderer::~CanvasRenderer()
{
    ReleaseMeshData();
}

template <class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    // Adds no field of its own to the stream: mesh, colour, materials and clipping are not saved
    // and have to be set again after loading.
    Super::Transfer(transfer);
}

ORVAN_IMPLEMENT_SERIALIZE(CanvasRenderer)

inline Canvas* CanvasRenderer::FindCanvas() const
{
    // The canvas whose records hold the renderer is alive (its cleanup lets
    // go of every handle), and usually the one the id names: then no
    // lookup of the id is needed.
    if (m_MainHandle.IsValid())
    {
        Canvas& holder = m_MainHandle.records->GetCanvas();
        if (m_Canvas.GetInstanceID() == holder.GetInstanceID())
            return &holder;
    }
    return m_Canvas.Dereference();
}

Canvas* CanvasRenderer::GetCanvas() const
{
    return FindCanvas();
}

inline bool CanvasRenderer::MarksQuietly(const Canvas* canvas, std::uint16_t bits) const
{
    // What the sync would do with these bits can be done at once only
    // while the sync would surely reach the renderer (its record on this
    // canvas, both objects active) and find it culled.
    if (!m_Cull || m_Dirty != 0 || (bits & kWaitWhileCulled) == 0 ||
        (bits & ~(kWaitWhileCulled | kCanvasDirtyRebuild)) != 0 || !m_MainHandle.IsValid() ||
        &m_MainHandle.records->GetCanvas() != canvas)
        return false;
    const GameObject* own = GetGameObjectPtr();
    // The canvas cannot be null here, since it was just found equal to the address of the record's
    // holder.
    const GameObject* canvasObject = canvas->GetGameObjectPtr();
    return own != nullptr && own->IsActiveInHierarchy() && canvasObject != nullptr &&
           canvasObject->IsActiveInHierarchy();
}

inline void CanvasRenderer::MarkQuietly(std::uint16_t bits)
{
    const std::uint64_t syncCount = m_MainHandle.records->GetSyncCount();
    // Quiet bits count only for the sync period in which they were made. If they were set at sync
    // count 5 and the canvas has since reached 6, the old ones are dropped and only the new bits
    // remain.
    m_QuietDirty = static_cast<std::uint16_t>((syncCount == m_QuietSyncCount ? m_QuietDirty : 0) | bits);
    m_QuietSyncCount = syncCount;
    // Unlike the quiet bits these do not expire; they stay until the renderer is synced unculled.
    m_WaitingWhileCulled |= bits;
}

inline void CanvasRenderer::MarkFor(Canvas* canvas, std::uint16_t bits)
{
    if (MarksQuietly(canvas, bits))
    {
        MarkQuietly(bits);
        return;
    }
    // The bits are kept even if the manager declines to list the renderer, for example for a null
    // canvas, so a later mark that does list it brings them all along.
    m_Dirty |= bits;
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddDirtyRenderer(canvas, *this);
}

void CanvasRenderer::Mark(std::uint16_t bits)
{
    MarkFor(GetCanvas(), bits);
}

void CanvasRenderer::Deactivate(DeactivateMode mode)
{
    // A listed renderer stays listed and keeps its marks while its object
    // is inactive (the sync passes over it); one marked quietly becomes
    // such a renderer.
    if (QuietBits() != 0)
    {
        TakeQuietBits();
        if (CanvasManager* manager = GetCanvasManager())
            manager->AddDirtyRenderer(GetCanvas(), *this);
    }
    Super::Deactivate(mode);
}

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    Canvas* current = GetCanvas();
    // Returning early matters: the steps below would take the renderer off a list it still belongs
    // on.
    if (canvas == current)
        return;
    // Off its canvas's list the renderer keeps its marks unsynced.
    TakeQuietBits();
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveDirtyRenderer(current, *this);
    // Only the pointer changes. The record handles still refer to the former canvas until its
    // order is rebuilt, so other code must not assume that both name the same canvas.
    m_Canvas = PPtr<Canvas>(canvas);
}

void CanvasRenderer::ReleaseMeshData()
{
    // Gives back the reference taken in SetMesh. Clearing the pointer afterwards makes a second
    // call do nothing, as happens when Clear is followed by the destructor.
    if (m_MeshData != nullptr)
        m_MeshData->Release(kMemVertexData);
    m_MeshData = nullptr;
}

// Setters ----------------------------------------------------------------------

void CanvasRenderer::SetMesh(const Mesh* mesh)
{
    // There is no early return for an unchanged mesh, so passing the same mesh again picks up its
    // current data and bounds.
    ReleaseMeshData();
    m_SubMeshes.clear();
    m_LocalBounds = EmptyMinMaxAABB();
    if (mesh != nullptr)
    {
        // The shared data is held by a reference of its own and no pointer to the mesh is stored.
        m_MeshData = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetLocalAABB();
        m_LocalBounds = MinMaxAABB{bounds.GetMin(), bounds.GetMax()};
        const unsigned count = mesh->GetSubMeshCount();
        // Only warns. The limit itself is applied when the record is written and when the totals
        // are counted.
        if (count > kMaxCanvasMaterialSlots)
            LogWithContext(Format("Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                                  mesh->GetName(), kMaxCanvasMaterialSlots),
                           kLogModeWarning, mesh);
        for (unsigned i = 0; i < count; ++i)
        {
            const SubMesh& subMesh = mesh->GetSubMesh(i);
            if (!IsSubMeshWithinItsRanges(*m_MeshData, subMesh))
            {
                LogWithContext(Format("Mesh '%s' submesh %u uses indices outside its vertex range. The submesh "
                                      "will be ignored.",
                                      mesh->GetName(), i),
                               kLogModeWarning, mesh);
                continue;
            }
            m_SubMeshes.push_back(subMesh);
        }
    }
    Mark(kMarkMesh);
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // Emptied without a mark of its own; the mark at the end of Clear covers it.
    m_Materials.clear();
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    Mark(kMarkClear);
}

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    Mark(kMarkColor);
}

// Serves both the normal and the pop list. A negative count means none, and new slots start at 0,
// meaning no material: growing from 1 to 3 keeps the first id and adds two zeros.
void CanvasRenderer::SetMaterialCountIn(dynamic_array<std::int32_t>& list, int count, CanvasRenderer& renderer)
{
    count = std::max(count, 0);
    if (static_cast<std::size_t>(count) == list.size())
        return;
    list.resize_initialized(static_cast<std::size_t>(count), 0);
    renderer.Mark(kMarkMaterials);
}

void CanvasRenderer::SetMaterialIn(dynamic_array<std::int32_t>& list, const Object* material, int index,
                                   CanvasRenderer& renderer)
{
    // The count has to be set first, as this does not grow the list; a bad index is logged and
    // leaves the list and the marks unchanged.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
    {
        LogWithContext("Failed setting material. Index is out of bounds.", kLogModeError, &renderer);
        return;
    }
    // Kept as an id and not a pointer, so the renderer does not own the material.
    const std::int32_t id = material != nullptr ? material->GetInstanceID() : 0;
    if (list[index] == id)
        return;
    list[index] = id;
    renderer.Mark(kMarkMaterials);
}

void CanvasRenderer::SetMaterialCount(int count)
{
    SetMaterialCountIn(m_Materials, count, *this);
}

void CanvasRenderer::SetMaterial(const Object* material, int index)
{
    SetMaterialIn(m_Materials, material, index, *this);
}

void CanvasRenderer::SetPopMaterialCount(int count)
{
    SetMaterialCountIn(m_PopMaterials, count, *this);
}

void CanvasRenderer::SetPopMaterial(const Object* material, int index)
{
    SetMaterialIn(m_PopMaterials, material, index, *this);
}

void CanvasRenderer::SetTexture(const Texture* texture)
{
    std::int32_t id = 0;
    bool alphaOnly = false;
    // Reset first, so a null texture leaves a texel size of zero and not that of the previous
    // texture.
    m_TexelSize = Vector4f();
    if (texture != nullptr)
    {
        id = static_cast<std::int32_t>(texture->GetTextureID());
        m_TexelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                               static_cast<float>(texture->GetGPUWidth()), static_cast<float>(texture->GetGPUHeight()));
        // The class test has to come before the cast, because other texture classes are not a
        // Texture2D; they never count as alpha-only here.
        alphaOnly = texture->GetClassID() == kTexture2DClassID &&
                    static_cast<int>(static_cast<const Texture2D*>(texture)->GetTextureFormat()) == kAlpha8TextureFormat;
    }
    // Worked out before the members are overwritten, or the comparison would always find them
    // equal.
    const bool changed = id != m_TextureID || alphaOnly != m_AlphaOnlyTexture;
    m_TextureID = id;
    m_AlphaOnlyTexture = alphaOnly;
    if (changed)
        Mark(kMarkMaterials);
}

void CanvasRenderer::SetAlphaTexture(const Texture* texture)
{
    const std::int32_t id = texture != nullptr ? static_cast<std::int32_t>(texture->GetTextureID()) : 0;
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    Mark(kMarkMaterials);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // The rectangle is compared only while clipping is on, so enabling it again with the same
    // rectangle after DisableRectClipping still marks.
    if (m_Clipping && m_ClipRect.x == rect.x && m_ClipRect.y == rect.y && m_ClipRect.width == rect.width &&
        m_ClipRect.height == rect.height)
        return;
    m_ClipRect = rect;
    m_Clipping = true;
    Mark(kMarkClip);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_Clipping)
        return;
    m_Clipping = false;
    Mark(kMarkClip);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    // The cull bit is not one of the waiting actions, so this mark always takes the listed path,
    // and the sync learns of both culling and unculling.
    Mark(kMarkCull);
}

void CanvasRenderer::SetHasPopInstruction(bool hasPop)
{
    if (hasPop == m_HasPopInstruction)
        return;
    m_HasPopInstruction = hasPop;
    // A pop instruction needs a second record in the canvas's list, which only a rebuild of the
    // order can add or drop. Marking this renderer's existing record would not be enough.
    if (Canvas* canvas = GetCanvas())
        canvas->SetDirtyFlags(Canvas::kDirtyOrder);
}

// For the canvas ------------------------------------------------------------------

void CanvasRenderer::AttachToCanvas(Canvas* canvas, bool pop)
{
    if (canvas == nullptr)
        return;
    SetCanvas(canvas);
    // SetCanvas returns early when the canvas is unchanged, so the quiet marks have to be taken
    // here as well.
    TakeQuietBits();
    canvas->GetRecords().Add(pop ? m_PopHandle : m_MainHandle);
    // The new list starts its totals at 0; so does this renderer's share.
    m_VertexTotal = 0;
    m_IndexTotal = 0;
    Mark(kMarkAttach);
}

// Keeps the canvas's vertex and index totals right by adding only the difference to what this
// renderer last reported. Going from 4 vertices and 6 indices to culled adds -4 and -6; unculling
// adds them back.
void CanvasRenderer::UpdateTotals(Canvas& canvas)
{
    std::int32_t vertices = 0;
    std::int32_t indices = 0;
    if (!m_Cull)
    {
        const std::size_t count = std::min<std::size_t>(m_SubMeshes.size(), kMaxCanvasMaterialSlots);
        for (std::size_t i = 0; i < count; ++i)
        {
            vertices += static_cast<std::int32_t>(m_SubMeshes[i].vertexCount);
            indices += static_cast<std::int32_t>(m_SubMeshes[i].indexCount);
        }
        // The geometry is drawn a second time for the pop record, so it counts twice: 4 vertices
        // and 6 indices become 8 and 12.
        if (m_HasPopInstruction)
        {
            vertices *= 2;
            indices *= 2;
        }
    }
    // A renderer with two records gets here once for each; the second time the difference is zero,
    // so nothing is counted twice.
    canvas.GetRecords().AddToTotals(vertices - m_VertexTotal, indices - m_IndexTotal);
    m_VertexTotal = vertices;
    m_IndexTotal = indices;
}

void CanvasRenderer::SyncRecord(CanvasRendererHandle& handle, bool pop, std::uint16_t bits)
{
    CanvasRendererRecords& records = *handle.records;
    Canvas& holder = records.GetCanvas();
    CanvasRendererRecord& record = records.GetRecord(handle.recordIndex);
    // Read from m_Dirty and not from the argument, as the caller with two records passes one
    // action bit at a time, without the rebuild bit.
    const bool rebuild = (m_Dirty & kCanvasDirtyRebuild) != 0;
    const dynamic_array<std::int32_t>& materials = pop ? m_PopMaterials : m_Materials;
    // The smallest of sub-meshes, materials and the limit: 3 sub-meshes with 2 materials give 2
    // slots, and no materials give none. Both the mesh and the material action recompute it, since
    // either count may change alone.
    auto slotCount = [&]() {
        return static_cast<std::int32_t>(
            std::min({m_SubMeshes.size(), materials.size(), static_cast<std::size_t>(kMaxCanvasMaterialSlots)}));
    };
    bool anyGeometry = false;
    // Unrolled, each step's test and case are fixed: a moved row's three
    // actions cost three tests, not a walk of the whole order.
#pragma GCC unroll 16
    for (std::uint16_t bit : kSyncOrder)
    {
        if ((bits & bit) == 0)
            continue;
        // An action makes the geometry dirty unless its case says otherwise. Matrix, bounds and
        // clip do so only when the rebuild bit was marked.
        bool geometry = true;
        switch (bit)
        {
        case kCanvasDirtyIndex:
            record.recordIndex = handle.recordIndex;
            break;
        case kCanvasDirtyMatrix:
            if (const Transform* transform = GetGameObject().QueryTransform(); transform != nullptr && transform->HasHierarchy())
            {
                Matrix4x4f world;
                transform->GetWorldTransformInto(world);
                // Stores the matrix relative to the root canvas, not the world, so it has to be
                // refreshed when either of them moves.
                MultiplyMatrices4x4(holder.GetRootWorldToLocal(), world, record.matrix);
            }
            geometry = rebuild;
            break;
        case kCanvasDirtyCull:
            if (Canvas* canvas = GetCanvas())
                UpdateTotals(*canvas);
            records.SetCulled(handle.recordIndex, m_Cull);
            break;
        case kCanvasDirtyMesh:
        {
            if (Canvas* canvas = GetCanvas())
                UpdateTotals(*canvas);
            // The record holds its own reference next to the renderer's. If old and new data are
            // the same, the renderer's reference keeps it alive between this release and the
            // AddRef.
            if (record.meshData != nullptr)
                record.meshData->Release(kMemVertexData);
            record.meshData = m_MeshData;
            if (m_MeshData != nullptr)
                m_MeshData->AddRef();
            const std::size_t count = std::min<std::size_t>(m_SubMeshes.size(), kMaxCanvasMaterialSlots);
            // Slots past the count are reset, so a mesh with fewer sub-meshes leaves nothing of
            // the previous one behind.
            for (std::size_t i = 0; i < kMaxCanvasMaterialSlots; ++i)
                record.subMeshes[i] = i < count ? m_SubMeshes[i] : SubMesh();
            record.materialSlotCount = slotCount();
            break;
        }
        case kCanvasDirtyLocalBounds:
            record.localBounds = m_LocalBounds;
            break;
        case kCanvasDirtyBounds:
        {
            MinMaxAABB bounds = EmptyMinMaxAABB();
            // Uses record.matrix, which the matrix action has already refreshed because it comes
            // earlier in kSyncOrder. An empty box stays empty and is not put through the
            // transform.
            if (!IsEmptyBox(m_LocalBounds))
                TransformMinMaxAABB(m_LocalBounds, record.matrix, bounds);
            SetRecordCanvasBounds(record, bounds);
            geometry = rebuild;
            break;
        }
        case kCanvasDirtyClip:
            record.clip = m_Clipping ? 1 : 0;
            record.clipRect = m_ClipRect;
            geometry = rebuild;
            break;
        case kCanvasDirtyColor:
            record.color = m_Color;
            break;
        case kCanvasDirtyAlpha:
        {
            const Canvas* canvas = GetCanvas();
            // Starts at the renderer's own object and stops before the canvas, so a group on the
            // canvas object itself is not counted in this value.
            record.inheritedAlpha = CanvasGroup::GetAlphaAlongParents(GetGameObject().QueryTransform(),
                                                                      canvas != nullptr ? canvas->GetTransform() : nullptr,
                                                                      1.0f);
            break;
        }
        case kCanvasDirtyMaterials:
        {
            const std::size_t count = std::min<std::size_t>(materials.size(), kMaxCanvasMaterialSlots);
            for (std::size_t i = 0; i < kMaxCanvasMaterialSlots; ++i)
                record.materialIDs[i] = i < count ? materials[i] : 0;
            record.materialSlotCount = slotCount();
            // Texture, alpha texture and texel size are the same for both records; only the
            // material ids differ between normal and pop.
            record.textureID = m_TextureID;
            record.alphaTextureID = m_AlphaTextureID;
            record.texelSize = m_TexelSize;
            record.alphaOnlyTexture = m_AlphaOnlyTexture ? 1 : 0;
            break;
        }
        default:
            geometry = false;
            break;
        }
        anyGeometry |= geometry;
    }
    // Flags the canvas that holds the record, which during a move between canvases need not be the
    // one GetCanvas answers.
    if (anyGeometry)
        holder.SetDirtyFlags(Canvas::kDirtyGeometry);
}

void CanvasRenderer::SyncToCanvas()
{
    // Without a record the marks are simply kept. AttachToCanvas marks every action once there is
    // one.
    if (!m_MainHandle.IsValid() || m_Dirty == 0)
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    // Leaves m_Dirty as it is, so an inactive renderer still has its pending work when it becomes
    // active.
    if (!active && (m_Dirty & kCanvasDirtyForceSync) == 0)
        return;
    // The cull action below leaves the record culled exactly when m_Cull is
    // set; unculling marks the cull action, which brings the waiting ones.
    if (m_Cull)
    {
        // For a move, 0x813 is remembered whole and m_Dirty is left at 0x800; no sync action
        // remains, so the record is not touched.
        if ((m_Dirty & kWaitWhileCulled) != 0)
            m_WaitingWhileCulled |= m_Dirty & (kWaitWhileCulled | kCanvasDirtyRebuild);
        m_Dirty &= static_cast<std::uint16_t>(~kWaitWhileCulled);
    }
    else if (m_WaitingWhileCulled != 0)
    {
        // Replays what was held back: unculling marks 0xa00, which together with a waiting 0x813
        // becomes 0xa13, so the matrix is current before the element is drawn again.
        m_Dirty |= m_WaitingWhileCulled;
        m_WaitingWhileCulled = 0;
    }
    if (!m_PopHandle.IsValid())
    {
        // Each action writes only its record, so one pass over the bits
        // does them in the same order; a culled row often has none left.
        if ((m_Dirty & kAllSyncActions) != 0)
            SyncRecord(m_MainHandle, false, m_Dirty);
    }
    else
    {
        for (std::uint16_t bit : kSyncOrder)
        {
            if ((m_Dirty & bit) == 0)
                continue;
            SyncRecord(m_MainHandle, false, bit);
            SyncRecord(m_PopHandle, true, bit);
        }
    }
    // Cleared only now because SyncRecord reads the rebuild bit from m_Dirty.
    m_Dirty = 0;
    m_QuietDirty = 0;
}

// Messages and life cycle ----------------------------------------------------------

void CanvasRenderer::HandleTransformChanged(int mask)
{
    // The move of a culled row, most rows of a scrolled list: no flag to
    // take, its canvas the one that holds its record, no pixel snapping,
    // and only the quiet mark to make. Told apart here, before the rest
    // sets up its frame.
    if (!m_CanvasMoved && (mask & (kParentChanged | kSiblingOrderChanged)) == 0 && m_MainHandle.IsValid())
    {
        const Canvas& holder = m_MainHandle.records->GetCanvas();
        // Moves, rotations and scales on a pixel-perfect canvas are left to the full handler,
        // which may have to send the dimensions message first.
        if (m_Canvas.GetInstanceID() == holder.GetInstanceID() &&
            ((mask & (kPositionChanged | kRotationChanged | kScaleChanged)) == 0 || !holder.GetPixelPerfect()) &&
            MarksQuietly(&holder, kMarkTransform))
        {
            MarkQuietly(kMarkTransform);
            return;
        }
    }
    HandleTransformChangedInFull(mask);
}

void CanvasRenderer::HandleTransformChangedInFull(int mask)
{
    Canvas* canvas = FindCanvas();
    if (m_CanvasMoved)
    {
        // Consumed by the next transform message, whichever of the paths below that message takes.
        m_CanvasMoved = false;
        const bool snap =
            canvas != nullptr && canvas->GetPixelPerfect() && canvas->GetRenderMode() != Canvas::kWorldSpace;
        // Only for a change that came through an ancestor and needs no snapping. The record is
        // refreshed without the rebuild bit, so a moved canvas does not rebuild the geometry of
        // everything on it.
        if ((mask & kChangedThroughAncestor) != 0 && !snap)
        {
            MarkFor(canvas, kMarkCanvasMoved);
            return;
        }
    }
    // Cleared where an order rebuild is requested instead, since attaching marks every action
    // anyway.
    bool notify = true;
    if ((mask & kParentChanged) != 0)
    {
        GameObject& gameObject = GetGameObject();
        canvas = static_cast<Canvas*>(gameObject.GetComponentInParents(Canvas::kClassID));
        SetCanvas(canvas);
        if (canvas == nullptr)
        {
            if (m_MainHandle.IsValid())
            {
                // No canvas is above any more, yet the former one still holds a record. Only
                // rebuilding its order can drop it.
                m_MainHandle.records->GetCanvas().SetDirtyFlags(Canvas::kDirtyOrder);
                notify = false;
            }
        }
        else
        {
            canvas->SetDirtyFlags(Canvas::kDirtyOrder);
            // Moving from one canvas to another touches two orders: the new one has to gain the
            // record and the old one has to lose it.
            if (m_MainHandle.IsValid() && &m_MainHandle.records->GetCanvas() != canvas)
                m_MainHandle.records->GetCanvas().SetDirtyFlags(Canvas::kDirtyOrder);
            canvas->MarkOrderDirtyUpToRecords();
            notify = false;
        }
    }
    if ((mask & kSiblingOrderChanged) != 0 && m_MainHandle.IsValid())
    {
        // The record itself is still right, only its place among the others is not, so no
        // transform mark is needed.
        m_MainHandle.records->GetCanvas().SetDirtyFlags(Canvas::kDirtyOrder);
        notify = false;
    }
    // Both are plain reads; the pixel-perfect one is the cheaper and mostly false.
    if ((mask & (kPositionChanged | kRotationChanged | kScaleChanged)) != 0 && canvas != nullptr &&
        canvas->GetPixelPerfect() && canvas->GetRenderMode() != Canvas::kWorldSpace)
    {
        MessageData data;
        GetGameObject().SendMessageAny(kOnRectTransformDimensionsChange, data);
        // Its handlers may have moved the renderer to another canvas.
        canvas = GetCanvas();
    }
    // Otherwise the canvas looked up above is the one SetCanvas kept.
    if (notify)
        MarkFor(canvas, kMarkTransform);
}

void CanvasRenderer::HandleCanvasHierarchyChanged()
{
    // Has to come before SetCanvas(nullptr), after which GetCanvas would no longer find the canvas
    // whose order must be rebuilt.
    if (Canvas* canvas = GetCanvas())
        canvas->MarkOrderDirtyUpToRecords();
    SetCanvas(nullptr);
}

void CanvasRenderer::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    const GameObject* gameObject = GetGameObjectPtr();
    // Nothing to do for an inactive object, for a mode with bit 0x1 set, or when a record already
    // exists, because the canvas then knows the renderer.
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || (static_cast<int>(mode) & 0x1) != 0 ||
        m_MainHandle.IsValid())
        return;
    Canvas* canvas = static_cast<Canvas*>(gameObject->GetComponentInParents(Canvas::kClassID));
    SetCanvas(canvas);
    if (canvas != nullptr)
        canvas->MarkOrderDirtyUpToRecords();
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Has the canvas go through its order again after the values were checked; without a record
    // there is no canvas to tell.
    if (m_MainHandle.IsValid())
        m_MainHandle.records->GetCanvas().SetDirtyFlags(Canvas::kDirtyOrder);
}

void CanvasRenderer::WillDestroyComponent()
{
    SetCanvas(nullptr);
}

void CanvasRenderer::CleanupBeforeDestroy()
{
    // Waits for pending batch work on the canvases of both records before either record is
    // removed, so that work does not meet a list changing under it. Hence two loops and not one.
    for (CanvasRendererHandle* handle : {&m_MainHandle, &m_PopHandle})
    {
        if (!handle->IsValid())
            continue;
        CanvasBatchData& batches = handle->records->GetCanvas().GetBatchData();
        if (batches.HasPendingFence())
            batches.SyncFence();
    }
    for (CanvasRendererHandle* handle : {&m_MainHandle, &m_PopHandle})
        if (handle->IsValid())
            handle->records->Remove(*handle);
    Clear();
    // Must follow Clear, whose marks can put the renderer back on the dirty list. Left there, the
    // list would keep a pointer to a destroyed object.
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveDirtyRenderer(GetCanvas(), *this);
    Super::CleanupBeforeDestroy();
}
} // namespace UI

namespace
{
void OnRendererTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<UI::CanvasRenderer*>(receiver)->HandleTransformChanged(data.GetInt());
}

void OnRendererGroupChanged(Object* receiver, int, MessageData&)
{
    static_cast<UI::CanvasRenderer*>(receiver)->HandleCanvasGroupChanged();
}

void OnRendererHierarchyChanged(Object* receiver, int, MessageData&)
{
    static_cast<UI::CanvasRenderer*>(receiver)->HandleCanvasHierarchyChanged();
}

void InitializeCanvasRendererClass()
{
    const int id = UI::CanvasRenderer::kClassID;
    // Registered with an int argument because the handler reads the change mask from the message;
    // the other two handlers ignore their data.
    RegisterMessageHandler(id, kOnTransformChanged, &OnRendererTransformChanged, kMessageArgInt);
    RegisterMessageHandler(id, kOnCanvasGroupChanged, &OnRendererGroupChanged, 0);
    RegisterMessageHandler(id, kOnCanvasHierarchyChanged, &OnRendererHierarchyChanged, 0);
}
} // namespace

void RegisterCanvasRendererClass()
{
    RegisterEngineClassCallbacks(UI::CanvasRenderer::kClassID, &ObjectClass<UI::CanvasRenderer>::RegisterRTTI,
                                 &InitializeCanvasRendererClass, nullptr, nullptr);
}
