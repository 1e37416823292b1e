#pragma once
// Drawing geometry after a pass was applied (Material::SetPass returns the
// pass's channel assignments): a submesh with the mesh's own buffers, a
// whole mesh under a temporary world matrix, a mesh copied into the device's
// dynamic vertex buffer, and geometry without vertex buffers (procedural
// draws, direct or with device-side arguments).
//
// Thread contract: the main thread, which drives the device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Matrix4x4f;
class Mesh;
struct ChannelAssignments;
struct MeshBuffers;
struct StaticVertexFormat;

// Draws nothing when the mesh has no vertex buffer.
void DrawMeshSubmesh(const ChannelAssignments& channels, Mesh& mesh, int subMeshIndex,
                     const Mesh* additionalStreams = nullptr);
// An index past the end draws the last submesh.
void DrawSubmeshWithBuffers(const MeshBuffers& buffers, Mesh& mesh, const ChannelAssignments& channels,
                            int subMeshIndex);
// Index -1 draws every submesh in order; the device's world matrix is as it
// was afterwards.
void DrawMeshWithMatrix(const ChannelAssignments& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                        int matrixType);
void DrawMeshWithMatrix(const ChannelAssignments& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);

// Submesh 0 with the mesh's buffers, except on the renderers that draw such
// meshes from the dynamic vertex buffer; there the mesh's vertices must be
// laid out as the format says (one stream, default channel formats), and a
// mesh with fewer vertex bytes than that layout needs draws nothing.
void DrawMeshImmediate(const ChannelAssignments& channels, Mesh& mesh, const StaticVertexFormat& format);
// Position, colour and first texture coordinates (channel mask 13), for
// DrawMeshImmediate; registered once at start-up.
StaticVertexFormat& GetPositionColorUVVertexFormat();
void RegisterMeshDrawingVertexFormats();

void DrawProcedural(int topology, int vertexCount, int instanceCount);
void DrawProceduralIndirect(int topology, ComputeBufferID argumentBuffer, std::uint32_t argumentOffset);
