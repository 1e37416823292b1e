/*
 * Sends geometry to the graphics device for a pass whose channel assignments the caller passes in.
 * The mesh paths narrow down to one submesh: DrawMeshWithMatrix swaps the world matrix and calls
 * DrawMeshSubmesh, which fetches the buffers for the channels the pass reads and hands them to
 * DrawSubmeshWithBuffers for the device call. DrawMeshImmediate takes that route too, except on
 * two renderers, where it copies the mesh into a dynamic chunk using a registered vertex format.
 * The procedural draws involve no mesh and add to the frame statistics themselves.
 */
#include "Runtime/Shaders/Renderers/MeshDrawing.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

#include <algorithm>
#include <cstring>

namespace
{
// Channels 0, 2 and 3: position, colour, first texture coordinates.
constexpr std::uint32_t kPositionColorUVChannels = 13;
// The renderers (0 and 18) that draw immediate meshes from the dynamic
// vertex buffer.
constexpr int kDynamicBufferRendererA = 0;
constexpr int kDynamicBufferRendererB = 18;

// One object at file scope, because the registry is given its address and callers receive a
// reference to it.
StaticVertexFormat s_PositionColorUVFormat;

void LogDrawError(const char* message)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

// The last argument goes to primitives and vertices alike, whatever the topology.
void CountDraw(GfxDevice& device, std::uint32_t perCall, std::uint32_t perVertex)
{
    GfxDeviceStats::Counters& counters = device.GetFrameStats().counters;
    counters.batches += perCall;
    counters.drawCalls += perCall;
    counters.primitives += perVertex;
    counters.primitivesSecond += perVertex;
    counters.vertices += perVertex;
}
} // namespace

void DrawMeshSubmesh(const ChannelAssignments& channels, Mesh& mesh, int subMeshIndex, const Mesh* additionalStreams)
{
    MeshBuffers buffers;
    if (!mesh.GetMeshBuffers(buffers, channels.m_SourceMask, additionalStreams, 0))
        return;
    DrawSubmeshWithBuffers(buffers, mesh, channels, subMeshIndex);
}

void DrawSubmeshWithBuffers(const MeshBuffers& buffers, Mesh& mesh, const ChannelAssignments& channels,
                            int subMeshIndex)
{
    GfxDevice& device = *GetGfxDevice();
    const int count = int(mesh.GetSubMeshCount());
    // The inner max keeps the upper bound at 0 for a mesh without submeshes, since std::clamp is
    // undefined when high is below low. With three submeshes, index 7 becomes 2 and -1 becomes 0.
    const int index = std::clamp(subMeshIndex, 0, std::max(count - 1, 0));
    if (count == 0)
        return;
    const SubMesh& subMesh = mesh.GetSubMesh(unsigned(index));
    // Tessellation changes only how strips and quads are drawn, so the device
    // is asked only for those.
    const bool reshapes = subMesh.topology == kPrimitiveTriangleStrip || subMesh.topology == kPrimitiveQuads;
    const bool tessellation = reshapes && (device.IsShaderStageActive(4) || device.IsShaderStageActive(5));
    const DrawBuffersRange range = subMesh.GetDrawRange(tessellation);
    if (range.indexCount == 0)
        return;
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams.streams, buffers.vertexStreams.streamCount, &range,
                       1, buffers.vertexDecl, &channels);
}

void DrawMeshWithMatrix(const ChannelAssignments& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                        int matrixType)
{
    GfxDevice& device = *GetGfxDevice();
    // Held by value, so that the next call cannot change what is restored at the end.
    const Matrix4x4f saved = device.GetWorldMatrix();
    device.SetWorldMatrixAndType(matrix, matrixType);
    // -1 has to be caught here: further down it would be clamped to 0 and draw just the first
    // submesh.
    if (subMeshIndex == -1)
    {
        for (int i = 0; i < int(mesh.GetSubMeshCount()); ++i)
            DrawMeshSubmesh(channels, mesh, i);
    }
    else
        DrawMeshSubmesh(channels, mesh, subMeshIndex);
    device.SetWorldMatrix(saved);
}

void DrawMeshWithMatrix(const ChannelAssignments& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    DrawMeshWithMatrix(channels, mesh, matrix, subMeshIndex, 1);
}

void DrawMeshImmediate(const ChannelAssignments& channels, Mesh& mesh, const StaticVertexFormat& format)
{
    GfxDevice& device = *GetGfxDevice();
    const int renderer = device.GetRenderer();
    if (renderer != kDynamicBufferRendererA && renderer != kDynamicBufferRendererB)
    {
        DrawMeshSubmesh(channels, mesh, 0);
        return;
    }
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr || format.format == nullptr)
        return;
    // The stride is the plain sum of the selected channels' default sizes, without padding. Mask
    // 13 is binary 1101, so channels 0, 2 and 3 contribute.
    std::uint32_t vertexSize = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if ((format.channelMask & (1u << channel)) != 0)
            vertexSize += GetChannelFormatSize(kDefaultChannelFormats[channel].format) *
                          kDefaultChannelFormats[channel].dimension;
    }
    const SharedMeshData& data = mesh.GetSharedMeshData();
    const std::uint32_t vertexCount = data.GetVertexCount();
    const std::uint32_t indexCount = data.GetIndexCount();
    // The layout is the caller's promise; reading past the mesh's bytes is
    // refused rather than trusted.
    const std::uint64_t vertexBytes = std::uint64_t(vertexSize) * vertexCount;
    // The product is 64 bits wide because two 32-bit factors could wrap to a small number and pass
    // this test.
    if (vertexBytes > data.m_VertexData.GetDataSize())
        return;
    DynamicVBOChunkHandle chunk;
    // The chunk covers all the mesh's vertices and indices as one triangle list, so submesh
    // boundaries play no part on this path.
    if (!vbo->GetChunk(vertexSize, vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    if (vertexBytes != 0)
        std::memcpy(chunk.vertexPointer, data.m_VertexData.GetData(), std::size_t(vertexBytes));
    // Indices are 16 bits wide: 36 of them copy 72 bytes.
    if (indexCount != 0)
        std::memcpy(chunk.indexPointer, data.GetIndices(), std::size_t(indexCount) * 2);
    // Releasing comes after both copies and before the draw; the chunk's pointers must not be
    // written past this point.
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);
    vbo->DrawChunk(chunk, &channels, format.channelMask, format.format->GetVertexDeclaration(channels.m_SourceMask));
}

StaticVertexFormat& GetPositionColorUVVertexFormat()
{
    return s_PositionColorUVFormat;
}

void RegisterMeshDrawingVertexFormats()
{
    StaticObjectRegistry::Register(&s_PositionColorUVFormat, kPositionColorUVChannels);
}

void DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    // One instance needs no instancing support, so only larger counts are refused.
    if (instanceCount > 1 && !GetGraphicsCaps().hasInstancing)
    {
        LogDrawError("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    // Both factors are cast first so that the product is unsigned, where overflow wraps instead of
    // being undefined. 6 vertices in 2 instances count as 12.
    CountDraw(device, 1, std::uint32_t(vertexCount) * std::uint32_t(instanceCount));
}

void DrawProceduralIndirect(int topology, ComputeBufferID argumentBuffer, std::uint32_t argumentOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasInstancing || !caps.gles.hasDrawIndirect)
    {
        LogDrawError("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argumentBuffer == 0)
    {
        LogDrawError("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, argumentBuffer, argumentOffset);
    // The real counts sit in the device-side argument buffer, so the statistics record one
    // primitive and one vertex per call.
    CountDraw(device, 1, 1);
}
