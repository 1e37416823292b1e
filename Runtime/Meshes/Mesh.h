#pragma once
// Mesh (class id 43): the geometry asset that renderers, text, the UI canvas
// and colliders read. Its CPU geometry lives in a reference-counted
// SharedMeshData and its device buffer handles in a SharedMeshRenderingData,
// so that render nodes, jobs and the device worker keep a consistent
// snapshot through their own references while the main thread edits: every
// edit first makes the record exclusive (copy-on-write). Edits only set dirty
// bits; the next reader of the device buffers uploads.
//
// Users (filters, renderers, colliders) link their own nodes into the mesh's
// user list and receive "OnDidModifyMesh", "OnDidModifyMeshBounds" and
// "OnDidModifyMeshDelete" through the message handler table; intermediate
// renderers link into a second list and are called directly.
//
// Thread contract: the Mesh object is main-thread only; the shared records
// may be read from any thread through acquired references.
// Bad input: the script-facing setters check their arguments and log (see
// the operations below); the structural operations expect valid indices.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/BlendShapeData.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/ListElement.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>

class Mesh;

struct SubMesh
{
    // Where the triangle-list form of a strip or quad submesh lies in the
    // uploaded index buffer (written by the upload).
    std::uint32_t triangleFirstByte = 0;
    std::uint32_t triangleIndexCount = 0;
    AABB localAABB;
    std::uint32_t firstByte = 0;
    std::uint32_t indexCount = 0;
    std::int32_t topology = 0;  // 0 triangles, 1 triangle strip, 2 quads
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;

    // The range DrawBuffers draws: quads without tessellation, and strips
    // with it, as their triangle-list form.
    DrawBuffersRange GetDrawRange(bool tessellation) const;
};

struct BoneInfluence
{
    float weight[4] = {};
    std::int32_t boneIndex[4] = {};
};

struct BoneInfluence2
{
    float weight[2] = {};
    std::int32_t boneIndex[2] = {};
};

// The CPU geometry of a mesh, shared with render nodes and the device.
class SharedMeshData : public ThreadSharedObject
{
public:
    explicit SharedMeshData(MemoryLabel meshLabel);
    // The copy of copy-on-write: the vertices re-laid with the same channel
    // and stream masks, everything else element by element.
    SharedMeshData(const SharedMeshData& other);

    VertexData m_VertexData;
    // Labels are given in the constructors: braces would pick the
    // element-list constructor.
    dynamic_array<std::uint8_t> m_IndexBuffer;  // 16-bit indices
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<BoneInfluence> m_Skin;
    dynamic_array<BoneInfluence2> m_Skin2;
    dynamic_array<std::int32_t> m_Skin1;

    std::uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    std::uint32_t GetIndexCount() const { return std::uint32_t(m_IndexBuffer.size() / 2); }
    const std::uint16_t* GetIndices() const { return reinterpret_cast<const std::uint16_t*>(m_IndexBuffer.data()); }
    std::uint16_t* GetIndices() { return reinterpret_cast<std::uint16_t*>(m_IndexBuffer.data()); }
};

// The device buffers of a mesh as last uploaded. Releases nothing: the
// buffers belong to the mesh.
class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    SharedMeshRenderingData() = default;
    SharedMeshRenderingData(const SharedMeshRenderingData& other);

    GfxBuffer* m_IndexBuffer = nullptr;
    GfxVertexStream m_VertexStreams[kMaxVertexStreams];
    MeshVertexFormat* m_VertexFormat = nullptr;
};

// What a draw needs of a mesh (and of an additional-streams mesh).
struct MeshBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource vertexStreams;
    VertexDeclaration* vertexDecl = nullptr;
};

// An intermediate renderer drawing from a mesh (implemented where those
// renderers live).
class MeshIntermediateUser
{
public:
    virtual void OnSourceBoundsChanged(Mesh& mesh) = 0;
    virtual void ReleaseSourceData() = 0;

protected:
    ~MeshIntermediateUser() = default;
};

using MeshObjectUserNode = ListElement<Object>;
using MeshIntermediateUserNode = ListElement<MeshIntermediateUser>;

// The physics meshes made from a mesh; the byte marks them stale.
struct MeshCollisionData
{
    void* convexMesh = nullptr;
    void* triangleMesh = nullptr;
    bool stale = false;
};

class Mesh : public NamedObject
{
    ORVAN_OBJECT_CLASS(Mesh, NamedObject, 43, "Mesh", false)
    ORVAN_DECLARE_SERIALIZE(Mesh)

public:
    enum StateFlags : std::uint8_t
    {
        kVerticesDirty = 1,
        kIndicesDirty = 2,
        kDynamic = 4,
        kStreamed = 8,
        kColorsInDeviceOrder = 16,
    };

    // SetIndices flags.
    static constexpr int kIndices16Bit = 1;
    static constexpr int kIndicesMarkCollisionStale = 4;
    static constexpr int kIndicesDontRecalculateBounds = 32;

    // Object operations.
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    // Makes the physics meshes that the usage flags ask for (bit 2 triangle,
    // bit 1 convex) and that do not exist yet.
    void PostLoadHook();
    bool ClassFlagQuery() const { return true; }

    // The per-filter copy behind MeshFilter.mesh: the mesh itself when it was
    // made for this filter, otherwise a copy (or, for a mesh without vertex
    // bytes or none, an empty mesh named after the filter).
    static Mesh* InstantiateForMeshFilter(Mesh* mesh, Object& filter);

    // Shared records. The acquired reference is released with
    // ThreadSharedObject::Release (kMemVertexData).
    SharedMeshData* AcquireSharedMeshData() const;
    SharedMeshRenderingData* AcquireSharedMeshRenderingData() const;
    void UnshareMeshData();
    void UnshareRenderingData();
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    const SharedMeshRenderingData& GetSharedMeshRenderingData() const { return *m_RenderingData; }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    std::uint32_t GetVertexCount() const { return m_SharedData->GetVertexCount(); }

    // Structure.
    void Clear(bool keepVertexLayout);
    unsigned GetSubMeshCount() const { return unsigned(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(unsigned index) const { return m_SharedData->m_SubMeshes[index]; }
    void SetSubMeshCount(unsigned count, bool recalculateBounds);
    void RecalculateBounds();
    void MarkDynamic() { m_StateFlags |= kDynamic; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    // 0 stores the raw geometry, 1 to 3 the quantised form of that level.
    void SetMeshCompression(std::uint8_t level) { m_MeshCompression = level; }
    std::uint8_t GetMeshCompression() const { return m_MeshCompression; }
    std::uint8_t GetStateFlags() const { return m_StateFlags; }
    // The text layout marks the meshes it makes as streamed.
    void SetStreamedHint() { m_StateFlags |= kStreamed; }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    // The serialized form and the deformation fill and read these.
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    void SetLocalAABB(const AABB& bounds) { m_LocalAABB = bounds; }
    std::uint32_t GetSortingID() const { return m_SortingID; }
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }
    const MeshCollisionData& GetCollisionData() const { return m_CollisionData; }
    void SetMeshUsageFlags(std::int32_t flags) { m_MeshUsageFlags = flags; }

    void ResizeVertices(std::uint32_t count, std::uint32_t wantedChannels, std::uint32_t recreateChannels,
                        const VertexFormatAndDimension formats[kVertexChannelCount],
                        const std::uint32_t streamMasks[kMaxVertexStreams]);
    // Default formats and the current stream layout.
    void ResizeVertices(std::uint32_t count, std::uint32_t wantedChannels);
    void ResizeVertices(std::uint32_t count, std::uint32_t wantedChannels, std::uint32_t recreateChannels);
    void GetStreamsLayout(std::uint32_t streamMasks[kMaxVertexStreams]) const;
    void FormatChannel(int channel, int format, int dimension);
    void RemoveChannel(int channel);
    void SetChannelsDirty(std::uint32_t changedChannels, bool indicesChanged);
    void UpdateSubMeshVertexRange(unsigned submesh);
    void RecalculateSubMeshBounds(unsigned submesh);
    const std::uint16_t* GetSubMeshIndexData(unsigned submesh) const;
    DrawBuffersRange GetSubMeshDrawRange(unsigned submesh, bool stripsAsTriangles) const;
    void ExtractVertices(dynamic_array<Vector3f>& out) const;
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    void SetColorsInDeviceOrder(bool convert);
    void RestoreColorOrder(bool convert);

    // Influences. The two caches are filled on first request.
    void SetBoneInfluences(const BoneInfluence* influences, std::uint32_t count);
    void SetBindPoses(const Matrix4x4f* poses, std::uint32_t count);
    // The name hash of each bone's path, one per bind pose: what skinning
    // from an Animator's skeleton maps the bones by.
    void SetBoneNameHashes(const std::uint32_t* hashes, std::uint32_t count);
    const void* GetSkinData(int influencesPerVertex);
    GfxBuffer* GetSkinBuffer(int influencesPerVertex);
    bool VerifyBoneIndices(int boneCount);
    void ClearSkinCache();
    const dynamic_array<std::uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    std::uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }

    // Device side.
    void UploadMeshData();
    void UnloadFromDevice();
    bool GetMeshBuffers(MeshBuffers& out, std::uint32_t neededChannels, const Mesh* additional, int flags);

    // Script operations. Each reports what is wrong and changes nothing then.
    void SetVertices(const Vector3f* positions, std::uint32_t count);
    void SetNormals(const Vector3f* normals, std::uint32_t count);
    void SetTangents(const Vector4f* tangents, std::uint32_t count);
    void SetUv(int set, const float* values, int dimension, std::uint32_t count);
    void SetColors32(const ColorRGBA32* colors, std::uint32_t count);
    void SetColors(const ColorRGBAf* colors, std::uint32_t count);
    void GetColors32(ColorRGBA32* out) const;
    void GetColors(ColorRGBAf* out) const;
    void GetIndices(dynamic_array<std::uint32_t>& out, int submesh) const;
    bool SetIndices(const void* indices, std::uint32_t count, int submesh, int topology, int flags);
    bool SetTriangles(const std::uint32_t* indices, std::uint32_t count, int submesh, int topology,
                      bool calculateBounds);

    // Users.
    void AddObjectUser(MeshObjectUserNode& node) { node.InsertBefore(m_ObjectUsers); }
    void AddIntermediateUser(MeshIntermediateUserNode& node) { node.InsertBefore(m_IntermediateUsers); }

protected:
    friend class CompressedMesh;
    explicit Mesh(MemoryLabel label);
    ~Mesh() override;

private:
    void NotifyObjectUsers(const MessageIdentifier& message);
    void NotifyBoundsChanged();
    void MarkCollisionStale();
    void ReleaseSkinBuffers();
    void ReleaseCollisionData();
    void ConvertForDevice();
    void CopyChannelIn(int channel, const void* values, VertexFormatAndDimension format);
    void SetFloatChannel(int channel, const float* values, int dimension, std::uint32_t count);
    void SetColorChannel(const void* colors, VertexFormatAndDimension format, std::uint32_t count);
    void GetColorChannel(void* out, VertexFormatAndDimension format) const;
    template <class TransferFunction>
    void TransferVertexBlock(TransferFunction& transfer, bool raw);
    void TakeBakedCollisionMeshes(dynamic_array<std::uint8_t>& convex, dynamic_array<std::uint8_t>& triangles);
    // Loaded data that would make readers leave their arrays is emptied.
    void RepairLoadedData();

    // What every edit and upload reads comes first, on as few cache lines
    // as it fits: a script editing many meshes a frame finds each of them
    // cold.
    SharedMeshData* m_SharedData;
    SharedMeshRenderingData* m_RenderingData;
    std::uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    std::uint8_t m_StateFlags = kVerticesDirty | kIndicesDirty;
    MeshObjectUserNode m_ObjectUsers;
    MeshCollisionData m_CollisionData;
    GfxBuffer* m_SkinBuffers[3] = {};
    dynamic_array<std::uint8_t> m_DerivedCache;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<std::uint32_t> m_BoneNameHashes;
    std::uint32_t m_RootBoneNameHash = 0;
    std::int32_t m_MaxBoneIndex = -1;
    std::int32_t m_MeshUsageFlags = 0;
    std::uint32_t m_SortingID = 0;
    MeshIntermediateUserNode m_IntermediateUsers;
    int m_OwnerInstanceID = 0;
};

// The name scripts know a vertex channel by ("vertices", "normals",
// "colors", "uv" to "uv4", "tangents"); null outside channels 0 to 7.
const char* GetScriptChannelName(int channel);

// The script call that sets triangles: submesh -1 first leaves exactly one
// submesh and fills it.
bool SetTrianglesFromScript(Mesh& mesh, const std::uint32_t* indices, std::uint32_t count, int submesh,
                            bool calculateBounds);

// Enters Mesh into the class registration table.
void RegisterMeshesClasses();
