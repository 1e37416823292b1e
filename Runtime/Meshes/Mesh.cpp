/*
 * Keeps a mesh's vertices, indices, submeshes and skin in reference-counted records and keeps
 * derived state in step with edits. An edit first makes the shared record exclusive, so holders of
 * an acquired record go on reading the old one. FinishLoad repairs loaded data, converts it for
 * the device, uploads it and may then drop the bytes. Later edits set dirty flags and tell linked
 * users through SetChannelsDirty and NotifyBoundsChanged. CleanupBeforeDestroy notifies those
 * users and gives up the records, after which the mesh can't be used.
 */
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Pools/VersionedHandlePool.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The sorting ids of meshes: the indices of handles of one pool.
struct MeshSortingIDPool
{
    VersionedHandlePool pool{kMemDynamicArray};
};

StaticObjectHolder<MeshSortingIDPool> s_SortingIDPool(kMemResource);

VersionedHandlePool& GetSortingIDPool()
{
    // A static local is initialized once, so the holder is set up on the first call only; the pool
    // itself is built when it is first fetched.
    static const int s_SetUp = s_SortingIDPool.SetUp("", "", StaticObjectMode::BuildOnFirstGet, 0);
    (void)s_SetUp;
    return s_SortingIDPool.GetOrBuild()->pool;
}

template <class T>
void FreeArray(dynamic_array<T>& array)
{
    // The empty temporary takes over the old storage and frees it at the end of the statement. The
    // array keeps its memory label and is left without capacity.
    dynamic_array<T>(array.get_memory_label()).swap(array);
}

constexpr std::uint32_t kPositionBit = 1u << kShaderChannelVertex;
}  // namespace

SharedMeshData::SharedMeshData(MemoryLabel meshLabel)
    : m_IndexBuffer(kMemVertexData),
      m_SubMeshes(kMemGeometry),
      m_BindPose(meshLabel), m_Skin(meshLabel), m_Skin2(meshLabel), m_Skin1(meshLabel)
{
}

// The base class is built afresh, so the copy starts with its own reference count and does not
// take over that of the source. The derived skin arrays are copied too, which spares rebuilding
// them.
SharedMeshData::SharedMeshData(const SharedMeshData& other)
    : ThreadSharedObject(),
      m_IndexBuffer(other.m_IndexBuffer),
      m_SubMeshes(other.m_SubMeshes),
      m_BindPose(other.m_BindPose),
      m_Skin(other.m_Skin),
      m_Skin2(other.m_Skin2),
      m_Skin1(other.m_Skin1)
{
    m_VertexData.CopyWithChannels(other.m_VertexData, other.m_VertexData.GetChannelMask());
    // A mesh whose bytes were dropped after upload stays without them.
    if (other.m_VertexData.GetData() == nullptr)
        m_VertexData.FreeData();
}

SharedMeshRenderingData::SharedMeshRenderingData(const SharedMeshRenderingData& other)
    : ThreadSharedObject(), m_IndexBuffer(other.m_IndexBuffer), m_VertexFormat(other.m_VertexFormat)
{
    std::copy(other.m_VertexStreams, other.m_VertexStreams + kMaxVertexStreams, m_VertexStreams);
}

Mesh::Mesh(MemoryLabel label)
    : NamedObject(label),
      m_SharedData(NewThreadSharedObject<SharedMeshData>(kMemVertexData, label)),
      m_RenderingData(NewThreadSharedObject<SharedMeshRenderingData>(kMemVertexData)),
      m_DerivedCache(label),
      m_BoneNameHashes(label)
{
    // A new mesh has one empty submesh, the same state that Clear returns to.
    m_SharedData->m_SubMeshes.push_back(SubMesh());
    // Each head links to itself when the list is empty, and the walks below stop when they come
    // back to the head's address.
    m_ObjectUsers.MakeEmptyHead();
    m_IntermediateUsers.MakeEmptyHead();
}

Mesh::~Mesh()
{
    ReleaseCollisionData();
    // The records are null when CleanupBeforeDestroy has run, and still held when the mesh is
    // destroyed without it.
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemVertexData);
    if (m_RenderingData != nullptr)
        m_RenderingData->Release(kMemVertexData);
    // Users still linked must not point into freed memory.
    while (!m_ObjectUsers.IsEmptyHead())
        m_ObjectUsers.next->Unlink();
    while (!m_IntermediateUsers.IsEmptyHead())
        m_IntermediateUsers.next->Unlink();
    m_ObjectUsers.Unlink();
    m_IntermediateUsers.Unlink();
}

// Shared records ---------------------------------------------------------------

SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    // The caller owns the added reference and must release it. While it is held the count is above
    // 1, so the mesh's next edit works on a copy and the caller's view stays unchanged.
    m_SharedData->AddRef();
    return m_SharedData;
}

SharedMeshRenderingData* Mesh::AcquireSharedMeshRenderingData() const
{
    m_RenderingData->AddRef();
    return m_RenderingData;
}

namespace
{
// Copy-on-write: a record someone else holds is replaced by a copy of ours.
template <class Record>
void Unshare(Record*& record)
{
    // A count of 1 means this mesh is the sole holder, so the record can be changed in place at no
    // cost.
    if (record->GetRefCount() == 1)
        return;
    // The copy is made before our reference is released: another holder could let go at the same
    // time, and the source must not be freed while it is being read.
    Record* copy = NewThreadSharedObject<Record>(kMemVertexData, *record);
    record->Release(kMemVertexData);
    record = copy;
}
}  // namespace

// Call this before any write to the shared record. It may replace m_SharedData, so references and
// pointers taken from the record earlier must be fetched again afterwards.
void Mesh::UnshareMeshData()
{
    Unshare(m_SharedData);
}

void Mesh::UnshareRenderingData()
{
    Unshare(m_RenderingData);
}

// Messages -----------------------------------------------------------------------

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    // Script edits of meshes nobody renders are common: skip the table.
    if (m_ObjectUsers.IsEmptyHead())
        return;
    MessageData data = MessageData::FromPointer(kClassID, this);
    const MessageHandler& table = GetMessageHandlerTable();
    // The successor is read before delivery: a user may unlink itself.
    for (MeshObjectUserNode* node = m_ObjectUsers.next; node != &m_ObjectUsers;)
    {
        MeshObjectUserNode* next = node->next;
        if (node->owner != nullptr)
            table.HandleMessage(node->owner, message, data);
        node = next;
    }
}

// Object users hear of the change as a message through the handler table, while intermediate users
// are called directly. As above, the next node is read first, because a callback may unlink its
// own node.
void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    for (MeshIntermediateUserNode* node = m_IntermediateUsers.next; node != &m_IntermediateUsers;)
    {
        MeshIntermediateUserNode* next = node->next;
        if (node->owner != nullptr)
            node->owner->OnSourceBoundsChanged(*this);
        node = next;
    }
}

// Lifecycle ------------------------------------------------------------------------

void Mesh::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // Repair comes before the other steps, because they rely on index ranges and influence counts
    // that loaded data need not respect.
    RepairLoadedData();
    ClearSkinCache();
    // Conversion may re-create channels and mark the vertices dirty, so it has to precede the
    // upload test.
    ConvertForDevice();
    if ((m_StateFlags & (kVerticesDirty | kIndicesDirty)) != 0)
        UploadMeshData();
    // Skinned meshes keep their bytes even when not readable. For the others the record is
    // unshared first, so that another holder does not lose its data.
    if (!m_IsReadable && m_SharedData->m_Skin.empty())
    {
        UnshareMeshData();
        if (!m_KeepVertices)
            m_SharedData->m_VertexData.FreeData();
        if (!m_KeepIndices)
            FreeArray(m_SharedData->m_IndexBuffer);
    }
    // Zero stands for no id yet, so a mesh that is loaded again keeps the one it has.
    if (m_SortingID == 0)
        m_SortingID = GetSortingIDPool().AllocateIndex();
}

namespace
{
// The start must be even for 16-bit reads. The end is computed in 64 bits, so that huge stored
// values can't wrap into range. A start of 12 with 6 indices needs 24 bytes of index data.
bool IndexRangeInside(const SubMesh& record, std::size_t indexBytes)
{
    return (record.firstByte & 1) == 0 &&
           std::uint64_t(record.firstByte) + std::uint64_t(record.indexCount) * 2 <= indexBytes;
}

enum class SubMeshRepair
{
    None,
    // The stored vertex range disagrees with the indices: taken from them.
    Range,
    // Indices outside the index data, or index values past the vertices.
    Empty,
};

SubMeshRepair CheckSubMesh(const SubMesh& record, const dynamic_array<std::uint8_t>& indexBuffer,
                           std::uint32_t vertexCount)
{
    // This test must come first, since the loop below reads the index data without further checks.
    if (!IndexRangeInside(record, indexBuffer.size()))
        return SubMeshRepair::Empty;
    // Without indices there is only the stored vertex range to judge. If it passes the vertex
    // count, the Range repair sets it to zero.
    if (record.indexCount == 0)
        return std::uint64_t(record.firstVertex) + record.vertexCount > vertexCount ? SubMeshRepair::Range
                                                                                     : SubMeshRepair::None;
    const auto* indices = reinterpret_cast<const std::uint16_t*>(indexBuffer.data() + record.firstByte);
    std::uint32_t smallest = 0xFFFF;
    std::uint32_t largest = 0;
    for (std::uint32_t i = 0; i < record.indexCount; ++i)
    {
        smallest = std::min<std::uint32_t>(smallest, indices[i]);
        largest = std::max<std::uint32_t>(largest, indices[i]);
    }
    // One index value past the vertices condemns the whole submesh, as no vertex range could make
    // it drawable.
    if (largest >= vertexCount)
        return SubMeshRepair::Empty;
    // The stored range must cover the used indices and stay inside the mesh, but may be wider than
    // needed. For indices 4 to 9, first vertex 4 with count 6 ends at 10 and passes, while count 5
    // ends at 9 and is taken anew.
    const std::uint64_t end = std::uint64_t(record.firstVertex) + record.vertexCount;
    return record.firstVertex > smallest || end <= largest || end > vertexCount ? SubMeshRepair::Range
                                                                                 : SubMeshRepair::None;
}
} // namespace

// Works in two passes. The first only reads, so intact data returns early and the record stays
// shared; the second runs on an exclusive copy and repairs each kind of damage separately.
// Afterwards submesh ranges lie within the data, any skin has one influence per vertex, and blend
// shape entries refer to existing vertices.
void Mesh::RepairLoadedData()
{
    const SharedMeshData& data = *m_SharedData;
    const std::uint32_t vertexCount = data.GetVertexCount();
    bool badSubMesh = false;
    bool badRange = false;
    for (const SubMesh& record : data.m_SubMeshes)
    {
        const SubMeshRepair repair = CheckSubMesh(record, data.m_IndexBuffer, vertexCount);
        badSubMesh = badSubMesh || repair == SubMeshRepair::Empty;
        badRange = badRange || repair == SubMeshRepair::Range;
    }
    // An empty skin is valid and means the mesh is not skinned. Any other size must equal the
    // vertex count, since influences are matched to vertices by position.
    const bool badSkin = !data.m_Skin.empty() && data.m_Skin.size() != vertexCount;
    bool badShapes = false;
    for (const BlendShapeVertex& vertex : m_Shapes.vertices)
        badShapes = badShapes || vertex.index >= vertexCount;
    // Each shape names a run of entries in the common vertex list, so a run reaching past that
    // list's end is damage even if the entries themselves are fine.
    for (const MeshBlendShape& shape : m_Shapes.shapes)
        badShapes = badShapes || std::uint64_t(shape.firstVertex) + shape.vertexCount > m_Shapes.vertices.size();
    if (!badSubMesh && !badRange && !badSkin && !badShapes)
        return;
    UnshareMeshData();
    SharedMeshData& exclusive = *m_SharedData;
    if (badSubMesh)
        ReportLogEntry("Mesh submesh lies outside the index data or its vertices and is emptied", 0, __FILE__,
                       __LINE__, kLogModeError, GetInstanceID());
    if (badRange)
        ReportLogEntry("Mesh submesh vertex range disagrees with its indices and is taken from them", 0, __FILE__,
                       __LINE__, kLogModeError, GetInstanceID());
    for (unsigned i = 0; i < exclusive.m_SubMeshes.size(); ++i)
    {
        SubMesh& record = exclusive.m_SubMeshes[i];
        switch (CheckSubMesh(record, exclusive.m_IndexBuffer, vertexCount))
        {
            case SubMeshRepair::None: break;
            // This call unshares again, but the record is already exclusive, so it is not replaced
            // and the references held here stay valid.
            case SubMeshRepair::Range: UpdateSubMeshVertexRange(i); break;
            case SubMeshRepair::Empty:
                // The submesh is emptied and not removed, so the numbers of the submeshes after it
                // do not shift.
                record.firstByte = 0;
                record.indexCount = 0;
                record.firstVertex = 0;
                record.vertexCount = 0;
                break;
        }
    }
    if (badSkin)
    {
        ReportLogEntry("Mesh bone weights do not match its vertices and are dropped", 0, __FILE__, __LINE__,
                       kLogModeError, GetInstanceID());
        FreeArray(exclusive.m_Skin);
    }
    if (badShapes)
    {
        ReportLogEntry("Mesh blend shape vertices beyond the mesh are dropped", 0, __FILE__, __LINE__, kLogModeError,
                       GetInstanceID());
        // The entries are packed into a new list and every shape's run is moved to match, so a
        // shape that loses entries does not disturb the runs of the others.
        dynamic_array<BlendShapeVertex> kept(kMemDynamicArray);
        for (MeshBlendShape& shape : m_Shapes.shapes)
        {
            // The run is clipped to the list: first 10 with count 5 in a list of 12 reads entries
            // 10 and 11. A run that starts beyond the end becomes empty through the next line.
            const std::size_t end = std::min<std::size_t>(std::uint64_t(shape.firstVertex) + shape.vertexCount,
                                                          m_Shapes.vertices.size());
            const std::size_t first = std::min<std::size_t>(shape.firstVertex, end);
            shape.firstVertex = std::uint32_t(kept.size());
            for (std::size_t i = first; i < end; ++i)
                if (m_Shapes.vertices[i].index < vertexCount)
                    kept.push_back(m_Shapes.vertices[i]);
            shape.vertexCount = std::uint32_t(kept.size()) - shape.firstVertex;
        }
        m_Shapes.vertices.swap(kept);
    }
}

void Mesh::CleanupBeforeDestroy()
{
    // Users are told while the records still exist, so a handler can still read the mesh.
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    while (!m_ObjectUsers.IsEmptyHead())
        m_ObjectUsers.next->Unlink();
    m_ObjectUsers.MakeEmptyHead();
    for (MeshIntermediateUserNode* node = m_IntermediateUsers.next; node != &m_IntermediateUsers;)
    {
        MeshIntermediateUserNode* next = node->next;
        // Intermediate users give up their source before the nodes are unlinked, because the list
        // is the only way to reach them from here.
        if (node->owner != nullptr)
            node->owner->ReleaseSourceData();
        node = next;
    }
    while (!m_IntermediateUsers.IsEmptyHead())
        m_IntermediateUsers.next->Unlink();
    m_IntermediateUsers.MakeEmptyHead();
    ReleaseCollisionData();
    // Device resources go before the records whose data they were made from.
    UnloadFromDevice();
    m_SharedData->Release(kMemVertexData);
    m_SharedData = nullptr;
    m_RenderingData->Release(kMemVertexData);
    m_RenderingData = nullptr;
    // The id goes back to the pool just once, as it is zeroed right after and zero is never freed.
    if (m_SortingID != 0)
        GetSortingIDPool().FreeIndex(m_SortingID);
    m_SortingID = 0;
    Super::CleanupBeforeDestroy();
}

void Mesh::PostLoadHook()
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    // Collision meshes are built only for the kinds whose usage bit is set and only if missing, so
    // repeated calls do not build them twice. Both use the identity matrix, that is, the mesh
    // without scaling.
    if ((m_MeshUsageFlags & 4) != 0 && m_CollisionData.triangleMesh == nullptr)
        m_CollisionData.triangleMesh = physics->CreateCollisionMesh(*this, false, Matrix4x4f::identity, 0);
    if ((m_MeshUsageFlags & 2) != 0 && m_CollisionData.convexMesh == nullptr)
        m_CollisionData.convexMesh = physics->CreateCollisionMesh(*this, true, Matrix4x4f::identity, 0);
}

void Mesh::ReleaseCollisionData()
{
    if (m_CollisionData.convexMesh == nullptr && m_CollisionData.triangleMesh == nullptr)
        return;
    if (IPhysics* physics = GetIPhysics())
    {
        if (m_CollisionData.convexMesh != nullptr)
            physics->ReleaseConvexMesh(m_CollisionData.convexMesh);
        if (m_CollisionData.triangleMesh != nullptr)
            physics->ReleaseTriangleMesh(m_CollisionData.triangleMesh);
    }
    m_CollisionData = MeshCollisionData();
}

// Sets a flag and leaves the collision meshes in place, so frequent edits don't pay for a rebuild
// here. A mesh without collision data needs no flag.
void Mesh::MarkCollisionStale()
{
    if (m_CollisionData.convexMesh != nullptr || m_CollisionData.triangleMesh != nullptr)
        m_CollisionData.stale = true;
}

Mesh* Mesh::InstantiateForMeshFilter(Mesh* mesh, Object& filter)
{
    // The owner id marks a mesh that was already made for this filter. Returning it makes repeated
    // calls yield the same instance and not a new copy each time.
    if (mesh != nullptr && mesh->m_OwnerInstanceID == filter.GetInstanceID())
        return mesh;
    if (!IsPlaying())
        ReportLogEntry("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                       "Please use MeshFilter.sharedMesh instead.",
                       0, __FILE__, __LINE__, kLogModeError, filter.GetInstanceID());
    if (mesh != nullptr && mesh->GetVertexData().GetData() != nullptr)
    {
        Mesh* copy = static_cast<Mesh*>(Produce(kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        if (copy == nullptr)
            return nullptr;
        CopySerializedData(*mesh, *copy);
        copy->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        // Recorded so that the next call with this copy and the same filter takes the early return
        // above.
        copy->m_OwnerInstanceID = filter.GetInstanceID();
        return copy;
    }
    // With no source mesh there is nothing to copy, and the filter gets a new mesh that carries
    // its own name.
    if (mesh == nullptr)
    {
        mesh = static_cast<Mesh*>(Produce(kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        if (mesh == nullptr)
            return nullptr;
    }
    mesh->Reset();
    mesh->SetName(filter.GetName());
    mesh->m_OwnerInstanceID = filter.GetInstanceID();
    mesh->FinishLoad(AwakeFromLoadMode::Created);
    return mesh;
}

// Structure ----------------------------------------------------------------------

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    // The mask is taken before the vertices go, because the final SetChannelsDirty must name the
    // channels that were lost.
    const std::uint32_t oldChannels = data.m_VertexData.GetChannelMask();
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    FreeArray(data.m_IndexBuffer);
    if (data.GetVertexCount() != 0)
    {
        if (keepVertexLayout)
        {
            // Resizing to zero vertices with the current masks and formats, and with no channel
            // added or removed, lets later vertices arrive in the same layout.
            std::uint32_t masks[kMaxVertexStreams];
            VertexFormatAndDimension formats[kVertexChannelCount];
            data.m_VertexData.GetStreamMasks(masks);
            data.m_VertexData.GetChannelFormats(formats);
            data.m_VertexData.Resize(0, 0, 0, masks, formats);
        }
        else
        {
            // The old vertex data moves into the local object and is freed when that goes out of
            // scope.
            VertexData empty;
            data.m_VertexData.Swap(empty);
            m_StateFlags |= kVerticesDirty;
        }
    }
    if (!data.m_Skin.empty())
        FreeArray(data.m_Skin);
    m_StateFlags &= ~kColorsInDeviceOrder;
    ClearSkinCache();
    SetChannelsDirty(oldChannels, true);
}

void Mesh::SetSubMeshCount(unsigned count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const unsigned current = unsigned(data.m_SubMeshes.size());
    if (count == 0)
    {
        FreeArray(data.m_IndexBuffer);
        data.m_SubMeshes.clear();
    }
    else if (count < current)
    {
        // The index data is cut where the first dropped submesh begins. With starts at bytes 0, 60
        // and 120, a count of 2 keeps 120 bytes. This relies on submeshes being stored in order,
        // and the minimum keeps a start beyond the data from enlarging the buffer.
        data.m_IndexBuffer.resize_uninitialized(std::min<std::size_t>(data.m_SubMeshes[count].firstByte,
                                                                      data.m_IndexBuffer.size()));
        data.m_SubMeshes.resize_uninitialized(count);
    }
    else if (count > current)
    {
        // New submeshes start at the end of the index data and hold no indices, so they draw
        // nothing until they are filled.
        SubMesh added;
        added.firstByte = std::uint32_t(data.m_IndexBuffer.size());
        data.m_SubMeshes.resize_initialized(count, added);
        if (recalculateBounds)
            RecalculateBounds();
    }
}

namespace
{
// The smallest and largest of count positions, component by component, as
// Min and Max of Vector3f take them from the first position on (a NaN
// component is kept or dropped as they do). Meshes rebuilt every frame, such
// as a toolkit's draw calls, take their bounds here each time.
void BoundPositions(const std::uint8_t* positions, std::uint32_t stride, std::uint32_t count, Vector3f& minimum,
                    Vector3f& maximum)
{
#if defined(__SSE2__)
    // Each position as three lanes, read without passing its 12 bytes.
    auto load = [](const std::uint8_t* p) {
        // Copying through memcpy makes no demand on alignment, which a vertex stride need not
        // provide.
        std::uint64_t xy;
        float z;
        std::memcpy(&xy, p, sizeof(xy));
        std::memcpy(&z, p + sizeof(xy), sizeof(z));
        // The result holds x, y, z and 0. The fourth lane goes through the comparisons unused and
        // is dropped when the lanes are stored.
        return _mm_movelh_ps(_mm_castsi128_ps(_mm_cvtsi64_si128(std::int64_t(xy))), _mm_set_ss(z));
    };
    // minps and maxps pick as Min and Max do: the first operand only when
    // the comparison holds.
    __m128 low = load(positions);
    // Both bounds start from the first position, so the count must be at least 1; the caller
    // handles an empty mesh itself.
    __m128 high = low;
    for (std::uint32_t v = 0; v < count; ++v)
    {
        const __m128 p = load(positions + std::size_t(v) * stride);
        low = _mm_min_ps(low, p);
        high = _mm_max_ps(high, p);
    }
    float lanes[4];
    _mm_storeu_ps(lanes, low);
    minimum = Vector3f(lanes[0], lanes[1], lanes[2]);
    _mm_storeu_ps(lanes, high);
    maximum = Vector3f(lanes[0], lanes[1], lanes[2]);
#else
    std::memcpy(&minimum, positions, sizeof(Vector3f));
    maximum = minimum;
    for (std::uint32_t v = 0; v < count; ++v)
    {
        Vector3f p;
        std::memcpy(&p, positions + std::size_t(v) * stride, sizeof(Vector3f));
        minimum = Min(minimum, p);
        maximum = Max(maximum, p);
    }
#endif
}
}

void Mesh::RecalculateBounds()
{
    UnshareMeshData();
    const VertexData& vertices = m_SharedData->m_VertexData;
    std::uint32_t stride = 0;
    const std::uint8_t* positions = vertices.GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &stride);
    const std::uint32_t count = vertices.GetVertexCount();
    if (positions == nullptr || count == 0)
        m_LocalAABB = AABB();
    else
    {
        Vector3f minimum, maximum;
        BoundPositions(positions, stride, count, minimum, maximum);
        // Every blend shape entry is an offset from its base vertex, so the box must also hold the
        // displaced point. A vertex at x = 2 with an offset of 3 extends the box to 5.
        for (const BlendShapeVertex& shapeVertex : m_Shapes.vertices)
        {
            if (shapeVertex.index >= count)
                continue;
            Vector3f p;
            std::memcpy(&p, positions + std::size_t(shapeVertex.index) * stride, sizeof(Vector3f));
            p = p + shapeVertex.vertex;
            minimum = Min(minimum, p);
            maximum = Max(maximum, p);
        }
        m_LocalAABB = AABB::FromMinMax(minimum, maximum);
    }
    // Submesh boxes are brought up to date before anyone is notified, since users may read either
    // kind during the callback.
    for (unsigned s = 0; s < GetSubMeshCount(); ++s)
        RecalculateSubMeshBounds(s);
    NotifyBoundsChanged();
}

// Updates the box of one submesh without notifying users. A caller that uses it alone must send
// the notification itself.
void Mesh::RecalculateSubMeshBounds(unsigned submesh)
{
    UnshareMeshData();
    SubMesh& record = m_SharedData->m_SubMeshes[submesh];
    const VertexData& vertices = m_SharedData->m_VertexData;
    std::uint32_t stride = 0;
    const std::uint8_t* positions = vertices.GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &stride);
    const std::uint16_t* indices = GetSubMeshIndexData(submesh);
    if (record.indexCount == 0 || positions == nullptr || indices == nullptr)
    {
        record.localAABB = AABB();
        return;
    }
    constexpr float kHuge = std::numeric_limits<float>::infinity();
    // The box starts inverted, with the minimum at plus and the maximum at minus infinity, so the
    // first valid vertex sets both.
    Vector3f minimum(kHuge, kHuge, kHuge);
    Vector3f maximum = -minimum;
    const std::uint32_t count = vertices.GetVertexCount();
    for (std::uint32_t i = 0; i < record.indexCount; ++i)
    {
        // Index values past the vertices are skipped, as they would read outside the vertex data.
        if (indices[i] >= count)
            continue;
        Vector3f p;
        std::memcpy(&p, positions + std::size_t(indices[i]) * stride, sizeof(Vector3f));
        minimum = Min(minimum, p);
        maximum = Max(maximum, p);
    }
    // If no index was valid the box is still inverted, and an empty box is stored in its place.
    record.localAABB = minimum.x <= maximum.x ? AABB::FromMinMax(minimum, maximum) : AABB();
}

void Mesh::UpdateSubMeshVertexRange(unsigned submesh)
{
    UnshareMeshData();
    SubMesh& record = m_SharedData->m_SubMeshes[submesh];
    const std::uint16_t* indices = GetSubMeshIndexData(submesh);
    // Without indices both fields become zero, so no range from earlier contents is left behind.
    if (record.indexCount == 0 || indices == nullptr)
    {
        record.firstVertex = 0;
        record.vertexCount = 0;
        return;
    }
    std::uint32_t smallest = 0xFFFF;
    std::uint32_t largest = 0;
    for (std::uint32_t i = 0; i < record.indexCount; ++i)
    {
        smallest = std::min<std::uint32_t>(smallest, indices[i]);
        largest = std::max<std::uint32_t>(largest, indices[i]);
    }
    // Both ends are included, hence the added 1: indices 7, 4 and 9 give first vertex 4 and count
    // 6.
    record.firstVertex = smallest;
    record.vertexCount = largest - smallest + 1;
}

// Returns null when the submesh does not exist, the index bytes are absent or the start lies past
// them. Only the start is checked, so the caller must trust indexCount to stay within the data.
const std::uint16_t* Mesh::GetSubMeshIndexData(unsigned submesh) const
{
    const SharedMeshData& data = *m_SharedData;
    if (submesh >= data.m_SubMeshes.size() || data.m_IndexBuffer.empty())
        return nullptr;
    const SubMesh& record = data.m_SubMeshes[submesh];
    if (record.firstByte >= data.m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const std::uint16_t*>(data.m_IndexBuffer.data() + record.firstByte);
}

DrawBuffersRange SubMesh::GetDrawRange(bool tessellation) const
{
    DrawBuffersRange range;
    range.topology = topology;
    range.firstIndexByte = firstByte;
    range.indexCount = indexCount;
    // Indices count from the mesh's first vertex and not from the submesh's, so no base needs
    // adding.
    range.baseVertex = 0;
    range.firstVertex = firstVertex;
    range.vertexCount = vertexCount;
    // Quads are drawn from their triangle list unless tessellated, and strips are drawn from
    // theirs only when tessellated. The other topologies use the main index range. The vertex
    // range is the same either way, since both lists refer to the same vertices.
    const bool asTriangles = (topology == kPrimitiveQuads && !tessellation) ||
                             (topology == kPrimitiveTriangleStrip && tessellation);
    if (asTriangles)
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = triangleFirstByte;
        range.indexCount = triangleIndexCount;
    }
    return range;
}

DrawBuffersRange Mesh::GetSubMeshDrawRange(unsigned submesh, bool stripsAsTriangles) const
{
    // The flag is passed on as the tessellation argument, so setting it turns strips into
    // triangles and also leaves quads as quads.
    return m_SharedData->m_SubMeshes[submesh].GetDrawRange(stripsAsTriangles);
}

void Mesh::ExtractVertices(dynamic_array<Vector3f>& out) const
{
    const VertexData& vertices = m_SharedData->m_VertexData;
    out.resize_uninitialized(vertices.GetVertexCount());
    if (out.empty())
        return;
    // The view describes the output array as a vertex block with a single channel of three floats,
    // which lets the general channel copy write straight into it. It uses the array's memory, so
    // the array must not be resized while the view is in use.
    VertexData view;
    InitChannelView(view, out.data(), vertices.GetVertexCount(), kShaderChannelVertex, {kVertexFormatFloat, 3});
    // When the bytes were dropped or there are no positions, the result still has one entry per
    // vertex, all zero.
    if (vertices.GetData() == nullptr || !vertices.GetChannel(kShaderChannelVertex).IsValid())
    {
        std::memset(static_cast<void*>(out.data()), 0, out.size() * sizeof(Vector3f));
        return;
    }
    CopyVertexChannels(vertices.GetVertexCount(), kPositionBit, vertices.GetChannels(), vertices.GetStreams(),
                       vertices.GetData(), view.GetStreams(), view.GetChannels(), view.GetData());
}

// Vertex layout ----------------------------------------------------------------------

void Mesh::GetStreamsLayout(std::uint32_t streamMasks[kMaxVertexStreams]) const
{
    const SharedMeshData& data = *m_SharedData;
    // Skinned and blend shape meshes get a fixed split whatever their present layout: 0x83 puts
    // channels 0, 1 and 7 in stream 0, and 0x7C puts channels 2 to 6 in stream 1.
    if (!data.m_Skin.empty() || !m_Shapes.channels.empty())
    {
        streamMasks[0] = 0x83;
        streamMasks[1] = 0x7C;
        streamMasks[2] = 0;
        streamMasks[3] = 0;
        return;
    }
    data.m_VertexData.GetStreamMasks(streamMasks);
    // Stream 0 takes every channel that no other stream claims, so a channel added later always
    // has a place. If the others hold 0x7C, stream 0 gets 0x83.
    streamMasks[0] = 0xFF & ~(streamMasks[1] | streamMasks[2] | streamMasks[3]);
}

// All layout changes of the class except Clear and CopyTransformed end here. A channel in
// recreateChannels is made anew in the given format even if it exists, and formats and masks
// describe the layout after the change. Vertices are marked dirty, but users are not notified.
void Mesh::ResizeVertices(std::uint32_t count, std::uint32_t wantedChannels, std::uint32_t recreateChannels,
                          const VertexFormatAndDimension formats[kVertexChannelCount],
                          const std::uint32_t streamMasks[kMaxVertexStreams])
{
    VertexData& vertices = m_SharedData->m_VertexData;
    const std::uint32_t current = vertices.GetChannelMask();
    // A call that changes nothing returns before the unshare, so it neither copies the record nor
    // forces an upload.
    if (count == vertices.GetVertexCount() && wantedChannels == current && recreateChannels == 0)
        return;
    UnshareMeshData();
    // Fetched again, because the reference above may belong to the record just given up.
    VertexData& exclusive = m_SharedData->m_VertexData;
    const std::uint32_t colorBit = 1u << kShaderChannelColor;
    // The colour order flag has meaning only for the packed colour format, so it is cleared before
    // the channel changes to another one.
    if ((current & recreateChannels & colorBit) != 0 && formats[kShaderChannelColor].format != kVertexFormatColor)
        RestoreColorOrder(true);
    // With current 0x03, wanted 0x09 and recreate 0x01, the channels to add are 0x09 and the one
    // to remove is 0x02.
    const std::uint32_t add = recreateChannels | (wantedChannels & ~current);
    const std::uint32_t remove = current & ~wantedChannels;
    exclusive.Resize(count, add, remove, streamMasks, formats);
    if (!m_SharedData->m_Skin.empty())
    {
        // Keeps one influence per vertex, the rule that RepairLoadedData enforces on load. Added
        // vertices get default influences.
        m_SharedData->m_Skin.resize_initialized(count, BoneInfluence());
        // The caches and buffers were sized for the old count.
        ClearSkinCache();
    }
    m_StateFlags |= kVerticesDirty;
}

void Mesh::ResizeVertices(std::uint32_t count, std::uint32_t wantedChannels)
{
    ResizeVertices(count, wantedChannels, 0);
}

void Mesh::ResizeVertices(std::uint32_t count, std::uint32_t wantedChannels, std::uint32_t recreateChannels)
{
    std::uint32_t masks[kMaxVertexStreams];
    GetStreamsLayout(masks);
    // Channels that are added or re-created take their default formats here; use FormatChannel to
    // choose one.
    ResizeVertices(count, wantedChannels, recreateChannels, kDefaultChannelFormats, masks);
}

void Mesh::FormatChannel(int channel, int format, int dimension)
{
    VertexFormatAndDimension formats[kVertexChannelCount];
    GetVertexData().GetChannelFormats(formats);
    formats[channel] = {std::uint8_t(format), std::uint8_t(dimension)};
    std::uint32_t masks[kMaxVertexStreams];
    GetStreamsLayout(masks);
    const std::uint32_t bit = 1u << channel;
    // The bit is both wanted and re-created, so a missing channel is created and an existing one
    // changes format. The other channels pass their present formats and stay as they are.
    ResizeVertices(GetVertexCount(), GetVertexData().GetChannelMask() | bit, bit, formats, masks);
}

void Mesh::RemoveChannel(int channel)
{
    VertexFormatAndDimension formats[kVertexChannelCount];
    GetVertexData().GetChannelFormats(formats);
    std::uint32_t masks[kMaxVertexStreams];
    GetStreamsLayout(masks);
    // Leaving the bit out of the wanted mask is what removes the channel. If it was not there,
    // nothing differs and the call returns early.
    ResizeVertices(GetVertexCount(), GetVertexData().GetChannelMask() & ~(1u << channel), 0, formats, masks);
}

void Mesh::SetChannelsDirty(std::uint32_t changedChannels, bool indicesChanged)
{
    if (changedChannels != 0)
        m_StateFlags |= kVerticesDirty;
    if (indicesChanged)
        m_StateFlags |= kIndicesDirty;
    // Collision meshes and the derived cache depend on positions and indices alone, so an edit of
    // colours or texture coordinates leaves both in place.
    if ((changedChannels & kPositionBit) != 0 || indicesChanged)
    {
        MarkCollisionStale();
        if (m_DerivedCache.data() != nullptr)
            FreeArray(m_DerivedCache);
    }
    // Sent last, so that users who react at once find the flags set and the outdated cache gone.
    NotifyObjectUsers(kOnDidModifyMesh);
}

// Device formats and colour order ------------------------------------------------------

void Mesh::ConvertForDevice()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const VertexData& vertices = GetVertexData();
    VertexFormatAndDimension formats[kVertexChannelCount];
    vertices.GetChannelFormats(formats);
    std::uint32_t recreate = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& channel = vertices.GetChannel(c);
        if (!channel.IsValid())
            continue;
        // A channel is converted only if the device can't read its type: signed bytes and half
        // floats each depend on a capability of their own.
        const bool unreadable = (channel.format == kVertexFormatByte && !caps.hasSignedByteVertexComponents) ||
                                (channel.format == kVertexFormatFloat16 && !caps.hasHalfVertexComponents);
        if (!unreadable)
            continue;
        formats[c].format = kVertexFormatFloat;
        // Re-created normals get exactly three components, which is the form CopyTransformed asks
        // for when it reads them.
        if (c == kShaderChannelNormal)
            formats[c].dimension = 3;
        recreate |= 1u << c;
    }
    if (recreate != 0)
    {
        std::uint32_t masks[kMaxVertexStreams];
        vertices.GetStreamMasks(masks);
        ResizeVertices(GetVertexCount(), vertices.GetChannelMask(), recreate, formats, masks);
    }
    // Done after the conversion, because the flag depends on the format the colour channel ends up
    // with.
    SetColorsInDeviceOrder(true);
}

// Both orders hold the bytes as R, G, B, A on every device of this system, so
// only the flag follows the capability; the bytes are never rewritten.
void Mesh::SetColorsInDeviceOrder(bool convert)
{
    (void)convert;
    const ChannelInfo& colors = GetVertexData().GetChannel(kShaderChannelColor);
    // Without colours in the packed format there is no byte order to record, so the flag is
    // cleared whatever the device needs.
    if (!colors.IsValid() || colors.format != kVertexFormatColor)
    {
        m_StateFlags &= ~kColorsInDeviceOrder;
        return;
    }
    if (GetGraphicsCaps().needsColorsInDeviceOrder)
        m_StateFlags |= kColorsInDeviceOrder;
    else
        m_StateFlags &= ~kColorsInDeviceOrder;
}

void Mesh::RestoreColorOrder(bool convert)
{
    (void)convert;
    m_StateFlags &= ~kColorsInDeviceOrder;
}

// Transformed copies -----------------------------------------------------------------

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // Comes before any reference into our own record is taken. If the source shares that record,
    // it keeps the old one while this mesh writes to a copy.
    UnshareMeshData();
    const VertexData& from = source.GetVertexData();
    {
        // The layout is set up first, so that every pointer fetched below refers to storage of the
        // final size.
        std::uint32_t masks[kMaxVertexStreams];
        VertexFormatAndDimension formats[kVertexChannelCount];
        from.GetStreamMasks(masks);
        from.GetChannelFormats(formats);
        VertexData& to = m_SharedData->m_VertexData;
        const std::uint32_t oldMask = to.GetChannelMask();
        // Every channel is re-created in the source's format.
        to.Resize(from.GetVertexCount(), from.GetChannelMask(), oldMask & ~from.GetChannelMask(), masks, formats);
    }
    VertexData& to = m_SharedData->m_VertexData;
    const std::uint32_t count = from.GetVertexCount();
    std::uint32_t fromStride = 0, toStride = 0;
    if (const std::uint8_t* in = from.GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &fromStride))
        if (std::uint8_t* out = to.GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &toStride))
            Matrix4x4f::TransformPointsStrided(matrix, in, fromStride, out, toStride, count);
    if (const std::uint8_t* in = from.GetChannelPointer(kShaderChannelNormal, kVertexFormatFloat, 3, &fromStride))
        if (std::uint8_t* out = to.GetChannelPointer(kShaderChannelNormal, kVertexFormatFloat, 3, &toStride))
        {
            // Normals need the inverse transpose to stay perpendicular to the surface under uneven
            // scaling. Scaling x by 2 turns the normal (1, 1, 0) into (0.5, 1, 0) before it is
            // normalized.
            Matrix3x3 normalMatrix(matrix);
            normalMatrix.InvertTranspose();
            for (std::uint32_t v = 0; v < count; ++v)
            {
                Vector3f n;
                std::memcpy(&n, in + std::size_t(v) * fromStride, sizeof(n));
                n = NormalizeSafe(normalMatrix.MultiplyVector3(n));
                std::memcpy(out + std::size_t(v) * toStride, &n, sizeof(n));
            }
        }
    if (const std::uint8_t* in = from.GetChannelPointer(kShaderChannelTangent, kVertexFormatFloat, 4, &fromStride))
        if (std::uint8_t* out = to.GetChannelPointer(kShaderChannelTangent, kVertexFormatFloat, 4, &toStride))
        {
            // Tangents lie along the surface, so they follow the matrix itself and not its inverse
            // transpose. The fourth component is no part of the direction and is carried over
            // unchanged.
            const Matrix3x3 tangentMatrix(matrix);
            for (std::uint32_t v = 0; v < count; ++v)
            {
                float t[4];
                std::memcpy(t, in + std::size_t(v) * fromStride, sizeof(t));
                const Vector3f direction = NormalizeSafe(tangentMatrix.MultiplyVector3(Vector3f(t[0], t[1], t[2])));
                const float result[4] = {direction.x, direction.y, direction.z, t[3]};
                std::memcpy(out + std::size_t(v) * toStride, result, sizeof(result));
            }
        }
    // The records are the same only when a mesh is copied onto itself, and then these arrays are
    // already in place.
    if (source.m_SharedData != m_SharedData)
    {
        m_SharedData->m_IndexBuffer = source.m_SharedData->m_IndexBuffer;
        m_SharedData->m_SubMeshes = source.m_SharedData->m_SubMeshes;
        m_SharedData->m_Skin = source.m_SharedData->m_Skin;
    }
    // Colours and texture coordinates do not depend on the transform, so their channels are copied
    // as they are.
    const std::uint32_t copied = from.GetChannelMask() & ((1u << kShaderChannelColor) | kTexCoordChannelsMask);
    if (from.GetData() != nullptr && to.GetData() != nullptr)
        CopyVertexChannels(count, copied, from.GetChannels(), from.GetStreams(), from.GetData(), to.GetStreams(),
                           to.GetChannels(), to.GetData());
    // The colour bytes came from the source, so the flag that describes their order has to come
    // along.
    m_StateFlags = std::uint8_t((m_StateFlags & ~kColorsInDeviceOrder) | (source.m_StateFlags & kColorsInDeviceOrder));
    m_LocalAABB = source.m_LocalAABB;
    MarkCollisionStale();
    SetChannelsDirty(from.GetChannelMask(), true);
    ClearSkinCache();
}

// Influences ---------------------------------------------------------------------------

void Mesh::SetBoneInfluences(const BoneInfluence* influences, std::uint32_t count)
{
    UnshareMeshData();
    // The influences are copied, so the caller keeps its array. The count is not compared with the
    // vertices here; the caller must pass one influence per vertex.
    m_SharedData->m_Skin.assign(influences, influences + count);
    ClearSkinCache();
}

void Mesh::SetBindPoses(const Matrix4x4f* poses, std::uint32_t count)
{
    UnshareMeshData();
    // Neither the reduced influences nor the largest bone index is derived from bind poses, so the
    // skin cache remains valid.
    m_SharedData->m_BindPose.assign(poses, poses + count);
}

void Mesh::SetBoneNameHashes(const std::uint32_t* hashes, std::uint32_t count)
{
    m_BoneNameHashes.assign(hashes, hashes + count);
}

void Mesh::ClearSkinCache()
{
    FreeArray(m_DerivedCache);
    // Tested first, so that a mesh without cached influences does not copy a shared record just to
    // free empty arrays.
    if (!m_SharedData->m_Skin2.empty() || !m_SharedData->m_Skin1.empty())
    {
        UnshareMeshData();
        FreeArray(m_SharedData->m_Skin2);
        FreeArray(m_SharedData->m_Skin1);
    }
    // Makes the next VerifyBoneIndices scan the influences again.
    m_MaxBoneIndex = -1;
    ReleaseSkinBuffers();
}

// Returns influences in the wanted width, or null if the mesh has no skin or the width is not 1, 2
// or 4. The narrower forms are built on first request and kept until ClearSkinCache. The pointer
// leads into the shared record, so an edit of the mesh may invalidate it.
const void* Mesh::GetSkinData(int influencesPerVertex)
{
    if (m_SharedData->m_Skin.empty())
        return nullptr;
    switch (influencesPerVertex)
    {
        case 4:
            return m_SharedData->m_Skin.data();
        case 2:
            if (m_SharedData->m_Skin2.empty())
            {
                // Readers on other threads see the record unchanged: fill a
                // copy of our own.
                UnshareMeshData();
                const dynamic_array<BoneInfluence>& skin = m_SharedData->m_Skin;
                dynamic_array<BoneInfluence2>& cache = m_SharedData->m_Skin2;
                cache.resize_uninitialized(skin.size());
                for (std::size_t v = 0; v < skin.size(); ++v)
                {
                    // The two kept weights are scaled to add up to 1 again. From 0.5, 0.3, 0.15
                    // and 0.05 the sum is 0.8, which gives 0.625 and 0.375.
                    const float sum = skin[v].weight[0] + skin[v].weight[1];
                    // Both weights zero: the first bone takes the vertex whole.
                    cache[v].weight[0] = sum != 0.0f ? skin[v].weight[0] / sum : 1.0f;
                    cache[v].weight[1] = sum != 0.0f ? skin[v].weight[1] / sum : 0.0f;
                    cache[v].boneIndex[0] = skin[v].boneIndex[0];
                    cache[v].boneIndex[1] = skin[v].boneIndex[1];
                }
            }
            return m_SharedData->m_Skin2.data();
        case 1:
            if (m_SharedData->m_Skin1.empty())
            {
                // Unsharing comes before the two references are taken, for otherwise they could
                // point into the record given up.
                UnshareMeshData();
                const dynamic_array<BoneInfluence>& skin = m_SharedData->m_Skin;
                dynamic_array<std::int32_t>& cache = m_SharedData->m_Skin1;
                cache.resize_uninitialized(skin.size());
                // With one bone per vertex the weight is always whole, so the index alone is
                // stored.
                for (std::size_t v = 0; v < skin.size(); ++v)
                    cache[v] = skin[v].boneIndex[0];
            }
            return m_SharedData->m_Skin1.data();
        default:
            return nullptr;
    }
}

bool Mesh::VerifyBoneIndices(int boneCount)
{
    // The scan runs once per set of influences: -1 means not yet scanned and -2 means that a
    // negative index was found.
    if (m_MaxBoneIndex == -1)
    {
        std::int32_t largest = 0;
        for (const BoneInfluence& influence : m_SharedData->m_Skin)
        {
            for (std::int32_t index : influence.boneIndex)
            {
                if (index < 0)
                {
                    largest = -2;
                    break;
                }
                largest = std::max(largest, index);
            }
            // The inner break leaves only one influence's bones; this one ends the scan, so that a
            // later influence can't overwrite the -2.
            if (largest == -2)
                break;
        }
        m_MaxBoneIndex = largest;
    }
    // Indices count from zero, so a largest index of 19 needs at least 20 bones. A mesh without
    // influences yields 0 and passes for any positive bone count.
    return m_MaxBoneIndex != -2 && m_MaxBoneIndex < boneCount;
}

void RegisterMeshesClasses()
{
    RegisterEngineClassCallbacks(Mesh::kClassID, &ObjectClass<Mesh>::RegisterRTTI, nullptr, nullptr, nullptr);
    RegisterMeshFilterClass();
    RegisterMeshRendererClass();
    RegisterSpriteRendererClass();
}
