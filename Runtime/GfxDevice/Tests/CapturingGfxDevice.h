#pragma once
// The recording device that also keeps each draw as the device saw it: the
// range, the channel assignments, and copies of the vertex bytes and indices
// the draw reads from the null device's buffers.

#include "Tests/Support/RecordingGfxDevice.h"

#include "Runtime/GfxDevice/ChannelAssignments.h"

#include <cstring>
#include <vector>

struct CapturedDraw
{
    DrawBuffersRange range;
    ChannelAssignments channels;
    std::uint32_t stride = 0;
    std::vector<std::uint8_t> vertexBytes;
    std::vector<std::uint16_t> indices;

    // Vertex i read as a record of the draw's layout.
    template <typename Vertex>
    Vertex VertexAt(std::size_t i) const
    {
        Vertex vertex;
        std::memcpy(&vertex, vertexBytes.data() + i * stride, sizeof(Vertex));
        return vertex;
    }
    std::size_t VertexCount() const { return stride != 0 ? vertexBytes.size() / stride : 0; }
};

class CapturingGfxDevice : public RecordingGfxDevice
{
public:
    void DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssignments* channels) override
    {
        for (int i = 0; i < rangeCount; ++i)
        {
            CapturedDraw draw{ranges[i], channels != nullptr ? *channels : ChannelAssignments{}, streams[0].stride, {}, {}};
            const std::uint8_t* bytes = GetBufferData(streams[0].buffer);
            const std::uint32_t first = ranges[i].firstVertex + ranges[i].baseVertex;
            draw.vertexBytes.assign(bytes + std::size_t(first) * draw.stride,
                                    bytes + std::size_t(first + ranges[i].vertexCount) * draw.stride);
            if (indexBuffer != nullptr)
            {
                draw.indices.resize(ranges[i].indexCount);
                std::memcpy(draw.indices.data(), GetBufferData(indexBuffer) + ranges[i].firstIndexByte,
                            draw.indices.size() * 2);
            }
            draws.push_back(std::move(draw));
        }
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
    }

    std::vector<CapturedDraw> draws;
};
