// Immediate mode of the base device: small primitives written vertex by
// vertex into mapped memory and drawn every kImmediateBatchVertices vertices,
// and the two fixed shapes drawn through it.

#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"

#include <cstddef>
#include <cstring>

namespace
{
// Six indices make the two triangles of a quad. Indices are 16-bit, so the table can address at
// most 65536 vertices, that is 16384 quads.
constexpr int kQuadIndexCount = int(kImmediateQuadIndexQuads) * 6;

// Where each channel lives in an immediate vertex.
VertexChannelLayout ImmediateLayout(std::uint32_t channelMask)
{
    // Value-initialised, so a channel missing from channelMask keeps a zeroed entry. Offsets are
    // narrowed to eight bits below, so each must stay under 256.
    VertexChannelLayout layout{};
    auto put = [&](int channel, std::size_t offset, std::uint8_t dimension) {
        if ((channelMask & (1u << channel)) != 0)
            layout.channels[channel] = ChannelInfo{0, std::uint8_t(offset), kVertexFormatFloat, dimension};
    };
    put(0, offsetof(ImmediateVertexData, position), 3);
    put(1, offsetof(ImmediateVertexData, normal), 3);
    put(2, offsetof(ImmediateVertexData, color), 4);
    // Texture units take channels 3 to 6, three floats apart: unit 2 becomes channel 5, 24 bytes
    // past the start of texCoords.
    for (int unit = 0; unit < 4; ++unit)
        put(3 + unit, offsetof(ImmediateVertexData, texCoords) + std::size_t(unit) * 12, 3);
    return layout;
}

// Built on first need and kept in the state for later batches. When creation fails the state still
// holds null, so the next call tries again.
GfxBuffer* QuadIndexBuffer(GfxDevice& device, ImmediateModeState& state)
{
    if (state.quadIndexBuffer != nullptr)
        return state.quadIndexBuffer;
    state.quadIndexBuffer = device.CreateIndexBuffer();
    if (state.quadIndexBuffer == nullptr)
        return nullptr;
    std::uint16_t indices[kQuadIndexCount];
    for (std::uint32_t q = 0; q < kImmediateQuadIndexQuads; ++q)
    {
        const std::uint16_t first = std::uint16_t(q * 4);
        // Quad 1 has first = 4 and yields 5, 6, 4 and 6, 7, 4; both triangles run in the same
        // direction as the quad's own corners.
        const std::uint16_t quad[6] = {std::uint16_t(first + 1), std::uint16_t(first + 2), first,
                                       std::uint16_t(first + 2), std::uint16_t(first + 3), first};
        std::memcpy(indices + q * 6, quad, sizeof(quad));
    }
    device.UpdateBuffer(state.quadIndexBuffer, 0, 1, sizeof(indices), indices, 0);
    return state.quadIndexBuffer;
}

// Maps room for a whole batch; leaves the write pointer null when refused.
void MapBatch(GfxDevice& device, ImmediateModeState& state)
{
    // Cleared before either path is tried, because ImmediateVertex and ImmediateEnd take a null
    // pointer to mean that no batch is open.
    state.writePointer = nullptr;
    state.vertexCount = 0;
    if (state.useDynamicVBO)
    {
        DynamicVBO* vbo = device.GetDynamicVBO();
        // Room for the full batch is requested up front, since WriteVertex does no bounds check
        // and the final count is not known yet.
        if (vbo != nullptr && vbo->GetChunk(kImmediateVertexSize, kImmediateBatchVertices, 0, state.topology, &state.chunk))
            state.writePointer = static_cast<std::uint8_t*>(state.chunk.vertexPointer);
    }
    else if (state.vertexBuffer != nullptr)
        state.writePointer = static_cast<std::uint8_t*>(device.BeginBufferWrite(state.vertexBuffer, 0, kImmediateBufferBytes));
}

// Draws what was written since the batch was mapped and closes the batch.
void DrawBatch(GfxDevice& device, ImmediateModeState& state)
{
    const std::uint32_t count = state.vertexCount;
    // Zero primitives, as with two vertices of a triangle list, skips the draw, but the mapped
    // memory is still given back on both paths.
    const std::uint32_t primitives = CountPrimitives(state.topology, count);
    // Declares just the channels the assignments read; the vertices in memory hold all of them at
    // the same fixed stride.
    VertexDeclaration* declaration = device.GetVertexDeclaration(ImmediateLayout(state.channels.m_SourceMask));
    if (state.useDynamicVBO)
    {
        DynamicVBO* vbo = device.GetDynamicVBO();
        vbo->ReleaseChunk(state.chunk, count, 0);
        if (primitives > 0)
            vbo->DrawChunk(state.chunk, &state.channels, kImmediateChannelMask, declaration);
    }
    else
    {
        device.EndBufferWrite(state.vertexBuffer, count * kImmediateVertexSize);
        if (primitives > 0)
        {
            const GfxVertexStream stream{state.vertexBuffer, kImmediateVertexSize};
            DrawBuffersRange range;
            range.topology = state.topology;
            range.vertexCount = count;
            GfxBuffer* indexBuffer = nullptr;
            // Without native quads the draw becomes indexed triangles: 8 vertices give 8 / 4 * 6 =
            // 12 indices, and 10 vertices give 12 as well, dropping the incomplete quad. The index
            // table must cover count / 4 quads.
            if (state.topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads)
            {
                indexBuffer = QuadIndexBuffer(device, state);
                range.topology = kPrimitiveTriangles;
                range.indexCount = count / 4 * 6;
            }
            // The topologies differ only after the switch to triangles, so this skips the draw
            // exactly when quads needed the index buffer and it could not be created.
            if (range.topology == state.topology || indexBuffer != nullptr)
                device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, &state.channels);
        }
    }
    // A null pointer marks the batch as closed, which lets the next ImmediateBegin go ahead.
    state.writePointer = nullptr;
    state.vertexCount = 0;
}

// Copies the whole vertex whatever the channel mask. The caller guarantees a mapped batch with
// room left; ImmediateVertex does so by flushing as soon as the batch is full.
void WriteVertex(ImmediateModeState& state, const ImmediateVertexData& vertex)
{
    std::memcpy(state.writePointer, &vertex, kImmediateVertexSize);
    state.writePointer += kImmediateVertexSize;
    ++state.vertexCount;
}

// Corner signs of the cube, face by face (-Z, +Z, -X, +X, -Y, +Y).
constexpr signed char kCubeCorners[24][3] = {
    {1, -1, -1},  {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1},   //
    {-1, -1, 1},  {1, -1, 1},   {1, 1, 1},   {-1, 1, 1},   //
    {-1, 1, -1},  {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1},   //
    {1, -1, -1},  {1, 1, -1},   {1, 1, 1},   {1, -1, 1},   //
    {-1, -1, -1}, {1, -1, -1},  {1, -1, 1},  {-1, -1, 1},  //
    {1, 1, -1},   {-1, 1, -1},  {-1, 1, 1},  {1, 1, 1},
};

// Unit directions of the dodecahedron's corners.
constexpr float kDodecahedronDirections[20][3] = {
    {-0.982f, 0.0f, -0.188f},   {-0.795f, -0.577f, 0.188f}, {-0.795f, 0.577f, 0.188f}, {-0.607f, 0.0f, -0.795f},
    {-0.491f, -0.357f, 0.795f}, {-0.491f, 0.357f, 0.795f},  {-0.304f, -0.934f, -0.188f}, {-0.304f, 0.934f, -0.188f},
    {-0.188f, -0.577f, -0.795f}, {-0.188f, 0.577f, -0.795f}, {0.188f, -0.577f, 0.795f}, {0.188f, 0.577f, 0.795f},
    {0.304f, -0.934f, 0.188f},  {0.304f, 0.934f, 0.188f},   {0.491f, -0.357f, -0.795f}, {0.491f, 0.357f, -0.795f},
    {0.607f, 0.0f, 0.795f},     {0.795f, -0.577f, -0.188f}, {0.795f, 0.577f, -0.188f},  {0.982f, 0.0f, 0.188f},
};

// Faces counter-clockwise seen from outside, each drawn as a fan.
constexpr unsigned char kDodecahedronFaces[12][5] = {
    {16, 11, 5, 4, 10}, {16, 19, 18, 13, 11}, {11, 13, 7, 2, 5}, {5, 2, 0, 1, 4},      {4, 1, 6, 12, 10},
    {10, 12, 17, 19, 16}, {15, 9, 7, 13, 18}, {9, 3, 0, 2, 7},   {3, 8, 6, 1, 0},      {8, 14, 17, 12, 6},
    {14, 15, 18, 19, 17}, {15, 14, 8, 3, 9},
};

// The ratio of the circumscribed to the inscribed radius, so that the faces
// enclose the sphere of the given radius.
constexpr float kDodecahedronCircumscribedScale = 1.258408f;
} // namespace

// Incomplete primitives are rounded away. The strip cases test the count first because the
// subtraction is unsigned and would wrap for one vertex. quadsDivisor must not be zero: 8 quad
// vertices count as 2 with a divisor of 4 and as 4 triangles with 2.
std::uint32_t CountPrimitives(int topology, std::uint32_t vertexCount, std::uint32_t quadsDivisor)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return vertexCount / 3;
    case kPrimitiveTriangleStrip: return vertexCount >= 2 ? vertexCount - 2 : 0;
    case kPrimitiveQuads: return vertexCount / quadsDivisor;
    case kPrimitiveLines: return vertexCount / 2;
    case kPrimitiveLineStrip: return vertexCount >= 1 ? vertexCount - 1 : 0;
    case kPrimitivePoints: return vertexCount;
    default: return 0;
    }
}

void ImmediateModeState::Initialize()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    useDynamicVBO = caps.useDynamicVBOForImmediateMode;
    // Position, normal, colour, texture coordinates 0 to 3, by input numbering.
    static constexpr int kFixedInputs[7] = {0, 2, 1, 4, 5, 6, 7};
    static constexpr int kGenericInputs[7] = {12, 13, 14, 15, 16, 17, 18};
    // Entry n of either table is the input for channel n, in the channel order ImmediateLayout
    // uses, so the tables and that layout must change together.
    const int* inputs = caps.usesGenericVertexInputs ? kGenericInputs : kFixedInputs;
    defaultChannels.Clear();
    for (int channel = 0; channel < 7; ++channel)
        defaultChannels.Bind(channel, inputs[channel]);
    channels = defaultChannels;
    ResetCurrentVertex();
}

// Everything becomes zero except the colour, which becomes opaque white, so vertices written
// without an ImmediateColor call are not black and transparent.
void ImmediateModeState::ResetCurrentVertex()
{
    current = ImmediateVertexData{};
    for (float& component : current.color)
        component = 1.0f;
}

// A call while a batch is open is ignored, and the open batch keeps its topology and channels. If
// mapping fails, the vertex and end calls that follow do nothing.
void GfxDevice::ImmediateBegin(int primitiveType, const ChannelAssignments* channels)
{
    ImmediateModeState& state = m_State->immediate;
    if (state.writePointer != nullptr)
        return;
    // The fallback buffer is created on first use and then reused by later batches; a failed
    // creation is tried again at the next begin.
    if (!state.useDynamicVBO && state.vertexBuffer == nullptr)
    {
        state.vertexBuffer = CreateVertexBuffer();
        if (state.vertexBuffer != nullptr)
            UpdateBuffer(state.vertexBuffer, 1, 1, kImmediateBufferBytes, nullptr, 0);
    }
    state.channels = channels != nullptr ? *channels : state.defaultChannels;
    state.topology = primitiveType;
    MapBatch(*this, state);
    // Attributes set before the begin are lost here, so normal, colour and texture coordinates
    // belong between ImmediateBegin and the vertices they apply to.
    state.ResetCurrentVertex();
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeState& state = m_State->immediate;
    if (state.writePointer == nullptr)
        return;
    state.current.position[0] = x;
    state.current.position[1] = y;
    state.current.position[2] = z;
    // The position completes the vertex; the other attributes stay in current and carry over to
    // the following vertices until they are set again.
    WriteVertex(state, state.current);
    const bool strip = state.topology == kPrimitiveTriangleStrip;
    // At this count the vertex just written is the next-to-last of the batch. It is saved because
    // current will hold the last one by the time the batch is flushed.
    if (state.vertexCount == kImmediateBatchVertices - 1 && strip)
        state.kept = state.current;
    // Lists are cut here too, so the batch size has to be a multiple of 3 and of 4 for triangles
    // and quads to stay whole.
    if (state.vertexCount < kImmediateBatchVertices)
        return;
    DrawBatch(*this, state);
    MapBatch(*this, state);
    // The last two vertices open the next batch so that the strip continues.
    if (strip && state.writePointer != nullptr)
    {
        // Order matters: for a batch of N vertices the next one opens with N-2, then N-1. If the
        // strip ends right there, two vertices make no primitive and nothing is drawn twice.
        WriteVertex(state, state.kept);
        WriteVertex(state, state.current);
    }
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    float* normal = m_State->immediate.current.normal;
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    float* color = m_State->immediate.current.color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (float* texCoord : m_State->immediate.current.texCoords)
    {
        texCoord[0] = x;
        texCoord[1] = y;
        texCoord[2] = z;
    }
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // Other units are ignored, as they would write outside texCoords.
    if (unit < 0 || unit > 3)
        return;
    float* texCoord = m_State->immediate.current.texCoords[unit];
    texCoord[0] = x;
    texCoord[1] = y;
    texCoord[2] = z;
}

// Draws the remainder that did not fill a batch. Without an open batch, for instance after a
// failed mapping, it does nothing.
void GfxDevice::ImmediateEnd()
{
    ImmediateModeState& state = m_State->immediate;
    if (state.writePointer == nullptr)
        return;
    DrawBatch(*this, state);
}

// Size is half the cube's edge but the inscribed radius of the dodecahedron: a cube at x = 5 with
// size 2 spans 3 to 7. An unknown shape only logs an error.
void GfxDevice::DrawImmediateShape(int shape, float x, float y, float z, float size)
{
    if (shape == int(ImmediateShape::Cube))
    {
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        for (const signed char* corner : kCubeCorners)
            ImmediateVertex(x + size * corner[0], y + size * corner[1], z + size * corner[2]);
        ImmediateEnd();
    }
    else if (shape == int(ImmediateShape::Dodecahedron))
    {
        const float radius = size * kDodecahedronCircumscribedScale;
        auto corner = [&](int index) {
            const float* direction = kDodecahedronDirections[index];
            ImmediateVertex(x + radius * direction[0], y + radius * direction[1], z + radius * direction[2]);
        };
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        // Each five-cornered face becomes three triangles around its first corner: the first face
        // gives 16, 11, 5, then 16, 5, 4, then 16, 4, 10. Twelve faces make 108 vertices.
        for (const unsigned char* face : kDodecahedronFaces)
            for (int k = 1; k < 4; ++k)
            {
                corner(face[0]);
                corner(face[k]);
                corner(face[k + 1]);
            }
        ImmediateEnd();
    }
    else
        ReportLogEntry("Unknown ImmediateShape", 0, "", 0, kLogModeError, 0);
}
