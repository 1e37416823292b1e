/*
 * Turns a mesh asset into the data the physics kit collides with. Extraction gathers one welded
 * 16-bit triangle list, cooking writes it to a stream, and the stream then either becomes a kit
 * mesh at once or is copied out as bytes for a target platform. Bytes cooked that way come back
 * through CreateCollisionMeshFromCookedData, which skips extraction and cooking. The convex flag
 * has to stay the same from cooking to creation. The cooking object is shared state, so a change
 * to its parameters affects later cooks until it is undone.
 */
#include "Runtime/Physics/CollisionMeshes.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/IndexStrip.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/WeldVertices.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr std::uint32_t kLogError = 1;

// Puts the mesh description after the message and passes the mesh's instance ID along, so the
// entry is tied to that mesh.
void LogMeshError(const std::string& message, Mesh& mesh)
{
    const std::string text = message + " " + DescribeMeshForMessage(mesh);
    ReportLogEntry(text.c_str(), 0, "Runtime/Physics/CollisionMeshes.cpp", 0, kLogError, mesh.GetInstanceID());
}

} // namespace

const char* GetMeshTopologyName(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return "Triangles";
    case kPrimitiveTriangleStrip: return "TriangleStrip";
    case kPrimitiveQuads: return "Quads";
    case kPrimitiveLines: return "Lines";
    case kPrimitiveLineStrip: return "LineStrip";
    case kPrimitivePoints: return "Points";
    default: return "Unknown type";
    }
}

std::string MeshAssetPathText(Object* object)
{
    if (object == nullptr)
        return std::string();
    // A player keeps no asset paths.
    return "Mesh asset path \"\"";
}

// With owner path "Level/Rock" and mesh name "RockMesh" the text reads: Level/Rock, Mesh asset
// path "" Mesh name "RockMesh".
std::string DescribeMeshForMessage(Mesh& mesh)
{
    std::string text = GetSceneHierarchyPathText(DereferenceInstanceID(mesh.GetOwnerInstanceID()));
    text += ", ";
    text += MeshAssetPathText(&mesh);
    text += " Mesh name \"";
    text += mesh.GetName();
    text += '"';
    return text;
}

// Checks run from cheap to costly and the first failure ends the call, so after false the output
// arrays may be partly filled and must not be used.
bool ExtractCollisionMeshData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<std::uint16_t>& indices,
                              dynamic_array<std::uint16_t>& remap)
{
    const std::uint32_t vertexCount = mesh.GetVertexCount();
    // A mesh with no vertices returns false without a log entry, unlike the failures below.
    if (vertexCount == 0)
        return false;
    if (!mesh.GetIsReadable())
    {
        LogMeshError("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.",
                     mesh);
        return false;
    }
    mesh.ExtractVertices(vertices);
    // One NaN or infinite coordinate rejects the whole mesh; the message names the first such
    // vertex only.
    for (std::uint32_t i = 0; i < vertices.size(); ++i)
        if (!IsFinite(vertices[i]))
        {
            const Vector3f& v = vertices[i];
            LogMeshError(Format("Failed extracting collision mesh because vertex at index %i contains a non-finite "
                                "value (%f, %f, %f).",
                                static_cast<int>(i), v.x, v.y, v.z),
                         mesh);
            return false;
        }

    // Submeshes are appended one after another into a single list, so whatever the caller left in
    // it has to go first.
    indices.clear();
    const std::size_t indexBufferCount = mesh.GetSharedMeshData().GetIndexCount();
    for (unsigned s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& submesh = mesh.GetSubMesh(s);
        const std::uint16_t* data = mesh.GetSubMeshIndexData(s);
        // firstByte counts bytes and an index takes two, hence the division. With firstByte 12 and
        // 6 indices the range ends at 6 + 6 = 12, which fits a buffer of 12 indices but not one of
        // 11. Widening to size_t keeps the sum from being done in 32 bits on 64-bit targets.
        if (data == nullptr || submesh.indexCount == 0 ||
            submesh.firstByte / 2 + std::size_t(submesh.indexCount) > indexBufferCount)
        {
            LogMeshError(Format("Failed getting triangles. Submesh %u has no indices.", s), mesh);
            return false;
        }
        // Marks where this submesh's indices begin, for the strip output and for the range check
        // below.
        const std::size_t start = indices.size();
        if (submesh.topology == kPrimitiveTriangles)
            indices.insert(indices.end(), data, data + submesh.indexCount);
        else if (submesh.topology == kPrimitiveTriangleStrip)
        {
            const int count = static_cast<int>(submesh.indexCount);
            // The new space is left uninitialized, so the conversion has to write exactly the
            // number of triangles counted here, three indices for each.
            indices.resize_uninitialized(start + std::size_t(3 * CountStripTriangles(data, count)));
            ConvertStripToTriangles(data, count, indices.data() + start);
        }
        else
        {
            std::string message =
                Format("Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please "
                       "use either \"%s\" or \"%s\".",
                       s, GetMeshTopologyName(submesh.topology), "TriangleStrip", "Triangles");
            if (submesh.topology == kPrimitiveQuads)
                message += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            LogMeshError(message, mesh);
            return false;
        }
        // Mesh files are not checked on load: an index past the vertices
        // would reach the cooker.
        for (std::size_t i = start; i < indices.size(); ++i)
            if (indices[i] >= vertexCount)
            {
                LogMeshError(Format("Failed getting triangles. Submesh %u has index %u past the %u vertices.", s,
                                    static_cast<unsigned>(indices[i]), static_cast<unsigned>(vertexCount)),
                             mesh);
                return false;
            }
    }
    // Collision needs no skinning, so the weld gets an empty weight list. It runs after the range
    // checks and therefore sees only indices below the vertex count.
    dynamic_array<BoneInfluence> noWeights;
    WeldVertices(vertices, noWeights, indices, remap);
    return true;
}

// Convex cooking goes through the same extraction, so a mesh with an unsupported topology or a bad
// index fails here even though the hull uses points alone.
bool CookCollisionMeshToStream(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformFlags,
                               MemoryStream& stream)
{
    PhysicsKit::Cooking* cooking = GetPhysicsCooking();
    dynamic_array<Vector3f> vertices;
    dynamic_array<std::uint16_t> indices;
    dynamic_array<std::uint16_t> remap;
    if (cooking == nullptr || !ExtractCollisionMeshData(mesh, vertices, indices, remap))
        return false;
    // With flags 0 the matrix is ignored altogether, so a caller with a real transform must pass a
    // nonzero value. The points are moved after welding, in mesh space order.
    if (transformFlags != 0)
        for (Vector3f& v : vertices)
            v = transform.MultiplyPoint3(v);
    if (convex)
    {
        // Only the points are handed over; the kit computes the hull itself and the index list is
        // not used.
        PhysicsKit::ConvexMeshDesc desc;
        desc.points = vertices.data();
        desc.pointCount = static_cast<std::uint32_t>(vertices.size());
        desc.pointStride = sizeof(Vector3f);
        desc.flags = PhysicsKit::kConvexComputeHull;
        desc.vertexLimit = 256;
        return cooking->cookConvexMesh(desc, stream);
    }
    PhysicsKit::TriangleMeshDesc desc;
    desc.points = vertices.data();
    desc.pointCount = static_cast<std::uint32_t>(vertices.size());
    desc.pointStride = sizeof(Vector3f);
    desc.triangles = indices.data();
    // Extraction yields whole triangles, so the division leaves no rest: 12 indices make 4
    // triangles, each 6 bytes apart.
    desc.triangleCount = static_cast<std::uint32_t>(indices.size() / 3);
    desc.triangleStride = 3 * sizeof(std::uint16_t);
    // Flags of 16 move the points and flip the triangles; a nonzero value without that bit, such
    // as 4, only moves them.
    desc.flags = PhysicsKit::kMesh16BitIndices |
                 ((transformFlags & kCollisionMeshFlipNormals) != 0 ? PhysicsKit::kMeshFlipNormals : 0u);
    desc.convexEdgeThreshold = 0.001f;
    return cooking->cookTriangleMesh(desc, stream);
}

namespace
{
// The result type depends on convex and is lost in the void pointer, so the caller has to remember
// the flag to cast it back.
void* CreateFromStream(bool convex, MemoryStream& stream)
{
    PhysicsKit::Physics* physics = GetPxPhysics();
    if (physics == nullptr)
        return nullptr;
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}
} // namespace

void* CreateCollisionMeshFromMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformFlags)
{
    // No buffer is given, so the stream owns its memory and frees it on each return path.
    MemoryStream stream(nullptr, 0);
    if (!CookCollisionMeshToStream(mesh, convex, transform, transformFlags, stream))
        return nullptr;
    // The stream keeps separate read and write positions, so reading starts at the first cooked
    // byte without a rewind.
    return CreateFromStream(convex, stream);
}

void* CreateCollisionMeshFromCookedData(bool convex, const void* bytes, std::uint32_t byteCount)
{
    if (bytes == nullptr)
        return nullptr;
    // The cast only satisfies the constructor's parameter type. The stream is read from here, and
    // a wrapped buffer is not freed by its destructor.
    MemoryStream stream(static_cast<std::uint8_t*>(const_cast<void*>(bytes)), byteCount);
    return CreateFromStream(convex, stream);
}

void CookCollisionMeshForPlatform(Mesh& mesh, bool convex, std::uint32_t targetPlatform,
                                  dynamic_array<std::uint8_t>& bytes)
{
    PhysicsKit::Cooking* cooking = GetPhysicsCooking();
    if (cooking == nullptr)
    {
        bytes.clear();
        return;
    }
    // The cook below fetches the cooking object itself, so the platform reaches it through these
    // parameters and not as an argument. They are restored after success and failure alike;
    // otherwise later cooks would keep this target.
    const PhysicsKit::CookingParams saved = cooking->getParams();
    PhysicsKit::CookingParams params = saved;
    params.targetPlatform = targetPlatform;
    cooking->setParams(params);
    MemoryStream stream(nullptr, 0);
    if (CookCollisionMeshToStream(mesh, convex, Matrix4x4f::identity, 0, stream))
    {
        // The length written is used, not the capacity, which is usually larger because the stream
        // grows in steps.
        bytes.resize_uninitialized(stream.GetWrittenLength());
        std::memcpy(bytes.data(), stream.GetData(), stream.GetWrittenLength());
    }
    else
    {
        bytes.clear();
        bytes.shrink_to_fit();
    }
    cooking->setParams(saved);
}
