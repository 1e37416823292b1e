#pragma once
// Small routines between the renderers and the device: looking up a render
// node's mesh, drawing a list of a mesh's submeshes in one DrawBuffers call, appending a sprite's geometry to
// a sprite batch, and filing newly gathered render items into their kind's
// bucket. None keeps state; each reads and writes only what its caller owns.
// Thread contract: the thread that drives the device (the draw), any (the
// others).

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

struct ChannelAssignments;
class GfxDevice;
class Matrix4x4f;
class RenderNodeQueue;
class SharedMeshData;
struct RenderNode;
class VertexDeclaration;

// The device buffers of a mesh, prepared by the caller.
struct MeshDrawBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    const GfxVertexStream* streams = nullptr;
    int streamCount = 0;
    VertexDeclaration* declaration = nullptr;
};

// One entry of a batched mesh draw: the second word is the submesh.
struct SubMeshDrawEntry
{
    std::uint32_t nodeIndex = 0;
    std::uint32_t subMeshIndex = 0;
};

// Up to this many entries keep their draw ranges on the stack.
constexpr int kSubMeshRangesOnStack = 62;

// The mesh of a node: a mesh renderer's node gives its mesh, its extra
// vertex-stream mesh and its static-batch index; the renderer kinds from 9
// on give their mesh alone; every other kind (and a node without draw data)
// gives nulls and 0.
void GetRenderNodeMeshInfo(const RenderNodeQueue& queue, int nodeIndex, SharedMeshData*& mesh,
                           std::int32_t& staticBatchIndex, SharedMeshData*& extraStreamMesh);

// Draws the listed submeshes of the mesh with the node's world matrix.
// Submesh indices past the end draw the last submesh; a mesh without
// submeshes draws nothing.
void DrawRenderNodeSubMeshes(GfxDevice& device, const RenderNode& node, const SharedMeshData& mesh,
                             const MeshDrawBuffers& buffers, const SubMeshDrawEntry* list, int listLength,
                             const ChannelAssignments* channels);

// Channel bits of a sprite batch's vertices: a normal (bit 1) and a tangent
// (bit 7).
constexpr std::uint32_t kSpriteChannelNormal = 1u << 1;
constexpr std::uint32_t kSpriteChannelTangent = 1u << 7;

// Appends a sprite's 20-byte vertices (position, texture coordinates),
// transformed and coloured (24, 36, 40 or 52 bytes each), and its indices plus
// indexOffset; both cursors advance.
void CopySpriteBatchGeometry(std::uint8_t*& vertexCursor, std::uint16_t*& indexCursor, std::uint32_t channelFlags,
                             const Matrix4x4f& matrix, const void* spriteVertices, std::uint32_t vertexCount,
                             const std::uint16_t* spriteIndices, std::uint32_t indexCount, std::uint32_t color,
                             std::uint16_t indexOffset);

constexpr int kRenderItemKindCount = 4;

struct PendingRenderItem
{
    std::int32_t kind = 0;  // 0 to 3; others are dropped
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// Two parallel arrays partitioned into four buckets by kind, in kind order:
// bucket k holds the indices [bucketStarts[k], bucketStarts[k + 1]).
struct RenderItemBuckets
{
    RenderItemBuckets() : first(kMemRenderer), second(kMemRenderer), pending(kMemRenderer) {}

    dynamic_array<std::uint32_t> first;
    dynamic_array<std::uint32_t> second;
    std::uint32_t bucketStarts[kRenderItemKindCount + 1] = {};
    dynamic_array<PendingRenderItem> pending;
};

// Appends the pending items at the end of their buckets, in pending order,
// moving each existing value at most once; empties the pending list.
void InsertPendingItemsByKind(RenderItemBuckets& buckets);
