#pragma once
// Collision meshes made from Mesh assets: the vertices and triangles are
// extracted and checked, welded, cooked by the kit into a MemoryStream and
// the kit mesh is made from that stream. Failures are logged as errors that
// name the mesh (DescribeMeshForMessage); callers then get false or null and
// make no collider shape. Main thread only.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <string>

class Matrix4x4f;
class MemoryStream;
class Mesh;
class Object;

// Bit of the transform flags: the transform mirrors, so the triangles flip.
constexpr int kCollisionMeshFlipNormals = 16;

// "Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points" or
// "Unknown type".
const char* GetMeshTopologyName(int topology);

bool ExtractCollisionMeshData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<std::uint16_t>& indices,
                              dynamic_array<std::uint16_t>& remap);
bool CookCollisionMeshToStream(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformFlags,
                               MemoryStream& stream);
// A kit TriangleMesh or ConvexMesh (by convex), or null.
void* CreateCollisionMeshFromMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformFlags);
// The cooked bytes for the platform, or an empty array on failure.
void CookCollisionMeshForPlatform(Mesh& mesh, bool convex, std::uint32_t targetPlatform,
                                  dynamic_array<std::uint8_t>& bytes);
// A kit mesh from cooked bytes (not kept), or null.
void* CreateCollisionMeshFromCookedData(bool convex, const void* bytes, std::uint32_t byteCount);

// The owner's scene path text, ", ", the asset path text, " ", and
// "Mesh name" with the name quoted.
std::string DescribeMeshForMessage(Mesh& mesh);
// Empty for null; else "Mesh asset path" and the (in a player, empty) asset
// path quoted.
std::string MeshAssetPathText(Object* object);

// The kit's cooking object, made on first use while the kit is up.
PhysicsKit::Cooking* GetPhysicsCooking();
