#pragma once
// Dynamic batching of the base device: small meshes that share a material
// transformed on the CPU into one dynamic-buffer chunk and drawn at once. The
// state lives in the device's GfxDeviceState; the thread that drives the
// device uses it. The two tests here are what mesh renderers and vertex data
// ask before a mesh may join a batch.

#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"

#include <cstdint>

class VertexData;

struct DynamicBatchState
{
    bool open = false;  // set when the chunk was granted
    std::uint64_t startTicks = 0;
    ChannelAssignments channels;
    std::uint32_t channelMask = 0;
    std::uint32_t vertexCapacity = 0;
    std::uint32_t indexCapacity = 0;
    std::uint32_t verticesWritten = 0;
    std::uint32_t indicesWritten = 0;
    std::uint32_t meshesAdded = 0;
    int topology = kPrimitiveTriangles;
    std::uint32_t stride = 0;
    DynamicVBOChunkHandle chunk;
    std::uint8_t* vertexWrite = nullptr;
    std::uint16_t* indexWrite = nullptr;
    VertexChannelLayout layout{};
    bool hasLayout = false;
    // A mesh too large for what is left was reported in this batch.
    bool reportedOverflow = false;
    bool reportedBadRange = false;
};

// Position, normal and tangent absent or 32-bit floats, and the texture
// coordinates' bytes together a multiple of 4 (so they copy as words).
bool IsVertexLayoutBatchable(const VertexChannelLayout& layout);

constexpr std::uint32_t kDynamicBatchMaxVertices = 300;
constexpr std::uint32_t kDynamicBatchMaxChannelVertices = 900;
// Null data, more than 300 vertices, or more than 900 vertices times the
// channels of the batch's mask: the mesh is drawn on its own.
bool CanDynamicBatchMesh(const VertexData* vertexData, std::uint32_t batchChannelMask);
