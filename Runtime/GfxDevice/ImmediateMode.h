#pragma once
// The state of a device's immediate mode: vertices written one by one straight
// into mapped memory (a dynamic-buffer chunk, or a vertex buffer of the
// device's own) and drawn in batches of up to kImmediateBatchVertices. One
// per device, kept in its GfxDeviceState; touched by the thread that drives
// the device.

#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

struct GfxBuffer;

// The one vertex layout of immediate mode: 88 bytes, every attribute a float.
struct ImmediateVertexData
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertexData) == 88, "immediate vertices are 88 bytes");

constexpr std::uint32_t kImmediateVertexSize = sizeof(ImmediateVertexData);
constexpr std::uint32_t kImmediateBatchVertices = 768;
constexpr std::uint32_t kImmediateBufferBytes = kImmediateBatchVertices * kImmediateVertexSize;
// Position, normal, colour and the four texture coordinates.
constexpr std::uint32_t kImmediateChannelMask = 0x7F;
constexpr std::uint32_t kImmediateQuadIndexQuads = 192;

struct ImmediateModeState
{
    ChannelAssignments channels;
    ChannelAssignments defaultChannels;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* quadIndexBuffer = nullptr;
    // Null while no primitive is open.
    std::uint8_t* writePointer = nullptr;
    DynamicVBOChunkHandle chunk;
    ImmediateVertexData current{};
    ImmediateVertexData kept{};
    int topology = kPrimitiveTriangles;
    std::uint32_t vertexCount = 0;
    bool useDynamicVBO = true;

    // Copies the caps' choices; the current vertex starts reset.
    void Initialize();
    void ResetCurrentVertex();
};

// Whole primitives of a topology drawn from vertexCount vertices (or indices);
// quads count as given by quadsDivisor (4 for corners, 3 for expanded indices
// drawn as two triangles each).
std::uint32_t CountPrimitives(int topology, std::uint32_t vertexCount, std::uint32_t quadsDivisor = 4);
