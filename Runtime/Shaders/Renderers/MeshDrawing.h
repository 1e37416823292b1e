#pragma once
// Drawing geometry after a pass was applied (Material::SetPass returns the
// pass's channel assignments): a submesh with the mesh's own buffers, a
// whole mesh under a temporary world matrix, and geometry without vertex
// buffers (procedural draws, direct or with device-side arguments).
//
// Thread contract: the main thread, which drives the device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Matrix4x4f;
class Mesh;
struct ChannelAssignments;
struct MeshBuffers;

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

void DrawProcedural(int topology, int vertexCount, int instanceCount);
void DrawProceduralIndirect(int topology, ComputeBufferID argumentBuffer, std::uint32_t argumentOffset);
