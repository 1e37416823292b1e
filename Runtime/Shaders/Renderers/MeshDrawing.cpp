#include "Runtime/Shaders/Renderers/MeshDrawing.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>

namespace
{
void LogDrawError(const char* message)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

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
    const int index = std::clamp(subMeshIndex, 0, std::max(count - 1, 0));
    if (count == 0)
        return;
    const bool tessellation = device.IsShaderStageActive(4) || device.IsShaderStageActive(5);
    const DrawBuffersRange range = mesh.GetSubMesh(unsigned(index)).GetDrawRange(tessellation);
    if (range.indexCount == 0)
        return;
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams.streams, buffers.vertexStreams.streamCount, &range,
                       1, buffers.vertexDecl, &channels);
}

void DrawMeshWithMatrix(const ChannelAssignments& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                        int matrixType)
{
    GfxDevice& device = *GetGfxDevice();
    const Matrix4x4f saved = device.GetWorldMatrix();
    device.SetWorldMatrixAndType(matrix, matrixType);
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

void DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    if (instanceCount > 1 && !GetGraphicsCaps().hasInstancing)
    {
        LogDrawError("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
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
    CountDraw(device, 1, 1);
}
