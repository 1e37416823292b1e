// Draw calls of the OpenGL ES device: vertex streams bound to the program's
// attribute locations per call, then the GL draw and the statistics.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace
{
DataBufferGLES* DataOf(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer() : nullptr;
}

GLuint NameOf(GfxBuffer* buffer)
{
    const DataBufferGLES* data = DataOf(buffer);
    return data != nullptr ? data->GetName() : 0;
}

template <typename Memo>
bool SameStreams(const Memo& memo, const GfxVertexStream* streams, int streamCount)
{
    for (int s = 0; s < streamCount; ++s)
        if (memo.names[s] != NameOf(streams[s].buffer) || memo.strides[s] != streams[s].stride)
            return false;
    return true;
}

// The attribute location of a shader input and whether it is normalised;
// -1 for the input no channel ever feeds.
int LocationOfInput(int input, bool& normalised)
{
    normalised = input == 1 || input >= 12;
    if (input <= 2)
        return input;
    if (input == 3)
        return -1;
    if (input <= 11)
        return input - 1;
    return input - 12;
}
}  // namespace

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    return m_VertexDeclarations->GetVertexDeclaration(layout);
}

void GfxDeviceGLES::SetupVertexAttributes(const ChannelAssignments& channels, const VertexDeclaration& declaration,
                                          const GfxVertexStream* streams, int streamCount, int baseVertex,
                                          int maxVertexCount)
{
    const VertexChannelLayout& layout = static_cast<const VertexDeclarationGLES&>(declaration).GetLayout();
    static_assert(sizeof(ChannelAssignments) == sizeof(AttributeSetupMemo::channels));
    static_assert(sizeof(VertexChannelLayout) == sizeof(AttributeSetupMemo::layout));
    // A run of draws of one mesh with one program finds its attributes as
    // the first draw set them: nothing touched them since, and the same
    // channels read the same layout from the same buffers.
    AttributeSetupMemo& memo = m_AttributeMemo;
    if (memo.generation == m_Api->AttributeGeneration() && memo.streamCount == streamCount &&
        memo.baseVertex == baseVertex && std::memcmp(memo.channels, &channels, sizeof(memo.channels)) == 0 &&
        std::memcmp(memo.layout, &layout, sizeof(memo.layout)) == 0 && SameStreams(memo, streams, streamCount))
        return;
    SetUpVertexAttributesAfresh(channels, layout, streams, streamCount, baseVertex, maxVertexCount);
}

// Out of line, so that the draws that find their attributes set run only
// the check above.
__attribute__((noinline)) void GfxDeviceGLES::SetUpVertexAttributesAfresh(const ChannelAssignments& channels,
                                                                          const VertexChannelLayout& layout,
                                                                          const GfxVertexStream* streams,
                                                                          int streamCount, int baseVertex,
                                                                          int maxVertexCount)
{
    AttributeSetupMemo& memo = m_AttributeMemo;
    // Default streams are sized per draw and warnings are said per draw:
    // setups that use or say them are made afresh every time.
    bool memorable = streamCount <= int(std::size(memo.names));
    const int maxAttributes = std::min(m_Caps->gles.maxAttributes, 32);
    std::uint32_t set = 0;
    // Only the fed inputs, lowest first.
    for (std::uint32_t fed = channels.m_TargetMask & ((1u << kShaderInputSlotCount) - 1u); fed != 0; fed &= fed - 1u)
    {
        const int input = std::countr_zero(fed);
        const int channel = channels.m_Channels[input];
        if (channel < 0 || channel >= kVertexChannelCount)
            continue;
        const ChannelInfo& info = layout.channels[channel];
        if (!info.IsValid() || info.stream > streamCount)
            continue;
        GfxBuffer* buffer = nullptr;
        int stride = 0;
        // Every vertex of a default stream is the same, and it holds only as
        // many as one record draws: a base vertex would read past its end.
        int firstVertex = baseVertex;
        if (info.stream == streamCount)
        {
            if (maxVertexCount == 0)
                continue;
            // Direction channels read an upward default; every other channel
            // reads ones (opaque white).
            buffer = GetDefaultVertexStream(channel == 1 || channel == 7 ? 1 : 0, maxVertexCount);
            stride = int(kDefaultVertexStreamStride);
            firstVertex = 0;
            memorable = false;
        }
        else
        {
            buffer = streams[info.stream].buffer;
            stride = int(streams[info.stream].stride);
        }
        DataBufferGLES* data = DataOf(buffer);
        if (data == nullptr)
            continue;
        bool normalised = false;
        const int location = LocationOfInput(input, normalised);
        if (location < 0)
        {
            ConsolePrint("Warning: unspecified texcoord bound\n");
            memorable = false;
            continue;
        }
        if (location >= maxAttributes)
        {
            ConsolePrint("Warning: Exceeds maximum vertex attributes.\n");
            memorable = false;
            continue;
        }
        const int kind = info.format == kVertexFormatUInt32 ? 2 : (normalised ? 1 : 0);
        const int components = info.format == kVertexFormatColor ? 4 : info.dimension;
        const std::uintptr_t offset = std::uintptr_t(info.offset) + std::uintptr_t(firstVertex) * std::uintptr_t(stride);
        m_Api->EnableVertexAttrib(location, data->GetName(), kind, components, info.format, stride, offset);
        set |= 1u << location;
    }
    m_Api->DisableVertexAttribsExcept(set, maxAttributes);
    memo.generation = 0;
    if (!memorable)
        return;
    std::memcpy(memo.channels, &channels, sizeof(memo.channels));
    std::memcpy(memo.layout, &layout, sizeof(memo.layout));
    for (int s = 0; s < streamCount; ++s)
    {
        memo.names[s] = NameOf(streams[s].buffer);
        memo.strides[s] = streams[s].stride;
    }
    memo.streamCount = streamCount;
    memo.baseVertex = baseVertex;
    memo.generation = m_Api->AttributeGeneration();
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                const ChannelAssignments* channels)
{
    if (declaration == nullptr)
        return;
    // Built once (its destructor is trivial) rather than cleared every draw.
    static const ChannelAssignments noChannels;
    const ChannelAssignments& assigned = channels != nullptr ? *channels : noChannels;
    const GraphicsCaps& caps = *m_Caps;
    int maxVertexCount = 0;
    for (int i = 0; i < rangeCount; ++i)
        maxVertexCount = std::max(maxVertexCount, int(ranges[i].vertexCount));
    const bool baseVertexDraws = caps.gles.hasDrawBaseVertex;
    if (baseVertexDraws)
        SetupVertexAttributes(assigned, *declaration, streams, streamCount, 0, maxVertexCount);
    BeforeDrawCall();

    auto& gl = m_Api->api;
    DataBufferGLES* indexData = DataOf(indexBuffer);
    const bool es3OrDesktop = m_Level >= 2;
    std::int64_t previousBase = -1;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        int baseVertex = int(range.baseVertex);
        if (!baseVertexDraws)
        {
            if (previousBase != std::int64_t(range.baseVertex))
                SetupVertexAttributes(assigned, *declaration, streams, streamCount, baseVertex, maxVertexCount);
            previousBase = range.baseVertex;
            baseVertex = 0;
        }
        if (m_CurrentProgram != nullptr && m_CurrentProgram->HasGeometry() &&
            m_CurrentProgram->GetGeometryInputTopology() != range.topology)
            ReportLogEntryOnce("The given primitive topology does not match with the topology expected by the "
                               "geometry shader",
                               kLogModeError, int(m_CurrentProgram->GetGLProgram()));
        const bool points = range.topology == kPrimitivePoints && es3OrDesktop && m_Level != 5;
        if (points)
            gl.glEnable(GL_PROGRAM_POINT_SIZE);
        const int instances = std::max<int>(int(range.instanceCount), 1);
        if (indexData != nullptr)
        {
            m_Api->BindElementArrayBuffer(indexData->GetName());
            m_Api->DrawElements(range.topology, std::uintptr_t(range.firstIndexByte), int(range.indexCount),
                                baseVertex, instances);
        }
        else
            m_Api->DrawArrays(range.topology, int(range.firstVertex), int(range.vertexCount), instances);
        if (points)
            gl.glDisable(GL_PROGRAM_POINT_SIZE);
        GetFrameStats().AddDrawRecord(range, indexData != nullptr, i == 0);
    }

    if (indexData != nullptr)
        indexData->MarkUsed();
    m_ConstantBuffers->MarkUsed();
    for (int i = 0; i < streamCount; ++i)
        if (DataBufferGLES* data = DataOf(streams[i].buffer))
            data->MarkUsed();
}

void GfxDeviceGLES::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    BeforeDrawCall();
    m_Api->DrawArrays(topology, 0, vertexCount, instanceCount);
}
