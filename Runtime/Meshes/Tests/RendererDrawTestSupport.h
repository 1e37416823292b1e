/*
 * Records what the renderers under test ask of the graphics device, so that tests can assert on it
 * afterwards. Each override of the device notes its arguments or result and also calls the base
 * version, so the null device's buffers hold the written vertices and can be read back. A test
 * flattens renderers into the queue, draws nodes alone or batched, and then looks at the recorded
 * lists. Records pile up over the whole test unless they are cleared between steps.
 */
#pragma once
// The mesh tests' world with a device that records the draws the renderers
// make (draw ranges, dynamic batches, geometry jobs on the dynamic buffer)
// and a render node queue to flatten renderers into.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <initializer_list>
#include <vector>

class DrawRecordingDevice : public GfxDeviceNull
{
public:
    // One DrawBuffers call. The world matrix is the one set at the moment of the draw, which tells
    // a draw placed by the device from one whose vertices were already written in world space.
    struct Draw
    {
        std::vector<DrawBuffersRange> ranges;
        int streamCount = 0;
        Matrix4x4f world;
    };
    // One BeginDynamicBatch call, with the capacities it asked for and the number of meshes
    // appended since.
    struct Batch
    {
        std::uint32_t vertexCapacity = 0;
        std::uint32_t indexCapacity = 0;
        int meshes = 0;
    };

    void DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssignments* channels) override
    {
        // The ranges are copied, because the pointer belongs to the caller and the test reads them
        // after the call has returned.
        draws.push_back(Draw{std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), streamCount, GetWorldMatrix()});
        lastStreams.assign(streams, streams + streamCount);
        GfxDeviceNull::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
    }
    void BeginDynamicBatch(const ChannelAssignments* channels, std::uint32_t channelMask, std::uint32_t stride,
                           const VertexChannelLayout* layout, std::uint32_t vertexCapacity,
                           std::uint32_t indexCapacity, int topology) override
    {
        batches.push_back(Batch{vertexCapacity, indexCapacity, 0});
        GfxDevice::BeginDynamicBatch(channels, channelMask, stride, layout, vertexCapacity, indexCapacity, topology);
    }
    void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexData* vertexData, std::uint32_t firstVertex,
                          std::uint32_t vertexCount, const std::uint16_t* indices, std::uint32_t indexCount,
                          int transformOption) override
    {
        // Meshes count towards the newest batch. With no batch recorded, for example right after
        // Forget, the mesh is forwarded but not counted.
        if (!batches.empty())
            ++batches.back().meshes;
        GfxDevice::DynamicBatchMesh(matrix, vertexData, firstVertex, vertexCount, indices, indexCount,
                                    transformOption);
    }
    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobData* records, int recordCount,
                                        int topology, DynamicVBOChunkHandle* chunk) override
    {
        // One entry per scheduled round, holding the vertex count of each job record in order: two
        // records of 256 and 176 vertices give {256, 176}.
        std::vector<std::uint32_t> counts;
        for (int i = 0; i < recordCount; ++i)
            counts.push_back(records[i].vertexCount);
        jobRounds.push_back(counts);
        GfxDevice::ScheduleDynamicVBOGeometryJobs(function, records, recordCount, topology, chunk);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, std::uint32_t offset, std::uint32_t size) override
    {
        void* pointer = GfxDeviceNull::BeginBufferWrite(buffer, offset, size);
        lastWrite = static_cast<std::uint8_t*>(pointer);
        return pointer;
    }

    // Drops the draws, batches and job rounds. lastStreams and lastWrite keep their values, so
    // they may still describe a call made before this one.
    void Forget()
    {
        draws.clear();
        batches.clear();
        jobRounds.clear();
    }

    std::vector<Draw> draws;
    std::vector<Batch> batches;
    std::vector<std::vector<std::uint32_t>> jobRounds;
    // Streams of the latest draw only; each draw replaces them, so read them before drawing again.
    std::vector<GfxVertexStream> lastStreams;
    std::uint8_t* lastWrite = nullptr;
};

// A pass's channel assignments: input i fed from the i-th listed channel.
inline ChannelAssignments PassReading(std::initializer_list<int> channels)
{
    // Inputs are numbered by position in the list: {kShaderChannelVertex, kShaderChannelColor}
    // binds the vertex channel to input 0 and the colour channel to input 1.
    ChannelAssignments assignments;
    int input = 0;
    for (int channel : channels)
        assignments.Bind(channel, input++);
    return assignments;
}

// An empty engine mesh, reset and loaded.
Mesh* NewTestMesh();

class RendererDrawTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Nodes of the renderers, in order, in m_Queue (renderers without a
    // node are left out).
    void Flatten(std::initializer_list<BaseRenderer*> renderers);
    // Every node of the queue with its first subset, drawn as one batch.
    void DrawAllBatched(const ChannelAssignments& channels, bool allowDynamicBatching = true);


    // Members are destroyed in reverse order, so the device outlives the queue, pages and context
    // declared after it.
    DrawRecordingDevice m_Device;
    RenderNodeQueue m_Queue{kMemRenderer};
    PageBuffer m_Pages;
    ShaderPassContext m_Context{kMemRenderer};
};
