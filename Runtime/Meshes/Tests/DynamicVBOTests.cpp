/*
 * Runs the dynamic vertex buffer against a null device that records draws and counts buffer
 * creations and updates. A test takes a chunk with GetChunk, may write through the handle's
 * pointers, hands it back with ReleaseChunk and the counts really used, and then draws it with
 * DrawChunk. A handle carries an id and the frame it was made in; advancing the shared frame
 * counter expires handles of main-thread buffers. The tests therefore draw before EndFrame, except
 * where expiry itself is under test.
 */
#include "Runtime/Meshes/GenericDynamicVBO.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// The null device, with the draws and buffer traffic kept for inspection.
class CaptureDevice : public GfxDeviceNull
{
public:
    GfxBuffer* CreateIndexBuffer() override
    {
        // Counted before the refusal, so a failed creation still shows up as buffer traffic.
        ++bufferCalls;
        return refuseIndexBuffers ? nullptr : GfxDeviceNull::CreateIndexBuffer();
    }
    GfxBuffer* CreateVertexBuffer() override
    {
        ++bufferCalls;
        return GfxDeviceNull::CreateVertexBuffer();
    }
    void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, std::uint32_t size, const void* data,
                      std::uint32_t flags) override
    {
        ++bufferCalls;
        GfxDeviceNull::UpdateBuffer(buffer, usage, mode, size, data, flags);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*, const ChannelAssignments*) override
    {
        Draw draw;
        draw.streamCount = streamCount;
        // The ranges and indices belong to the caller, so they are copied while the call lasts;
        // the checks run after later chunks may have reused the memory.
        draw.ranges.assign(ranges, ranges + rangeCount);
        draw.indexed = indexBuffer != nullptr;
        if (indexBuffer != nullptr)
        {
            // Just the first range's indices are kept. firstIndexByte is a byte offset, so it is
            // added before the cast to 16-bit indices.
            const auto* indices = reinterpret_cast<const std::uint16_t*>(GetBufferData(indexBuffer) +
                                                                         ranges[0].firstIndexByte);
            draw.indices.assign(indices, indices + ranges[0].indexCount);
        }
        (void)streams;
        draws.push_back(draw);
    }

    struct Draw
    {
        int streamCount = 0;
        bool indexed = false;
        std::vector<DrawBuffersRange> ranges;
        std::vector<std::uint16_t> indices;
    };
    std::vector<Draw> draws;
    int bufferCalls = 0;
    bool refuseIndexBuffers = false;
};

void EndFrame(DynamicVBO& buffer)
{
    // NextFrame advances the counter shared by the buffers, and the buffer is given the new
    // number. Handles made before this call are stale afterwards.
    buffer.EndFrame(DynamicVBO::NextFrame());
}

class DynamicVBOTest : public ::testing::Test
{
protected:
    // Each test starts a fresh frame so counters and records begin empty.
    void SetUp() override { DynamicVBO::NextFrame(); }
    CaptureDevice m_Device;
};

TEST_F(DynamicVBOTest, SubAllocationPlacesChunksAndMovesOn)
{
    GenericDynamicVBO buffer(m_Device, 2, 0x100000, 0x10000);
    DynamicVBOChunkHandle first, second, rest;
    ASSERT_TRUE(buffer.GetChunk(10, 10, 0, kPrimitiveTriangles, &first));
    buffer.ReleaseChunk(first, 10, 0);
    ASSERT_TRUE(buffer.GetChunk(24, 1, 0, kPrimitiveTriangles, &second));
    // The first chunk ends at byte 10 * 10 = 100. The second has a stride of 24, so its start
    // moves up to 120, the next multiple of 24, which lets it be addressed by a whole first
    // vertex. The position still reads 120 here because it advances at the release.
    EXPECT_EQ(buffer.GetVertexWritePosition(), 120u);
    buffer.ReleaseChunk(second, 1, 0);
    EXPECT_EQ(buffer.GetChunkRecord(second, false)->vertexByteOffset, 120u);

    // 144 + the rest reaches the end exactly: the chunk goes to a new buffer.
    ASSERT_TRUE(buffer.GetChunk(8, (0x100000 - 144) / 8, 0, kPrimitiveTriangles, &rest));
    EXPECT_EQ(buffer.GetVertexBufferCount(), 2u);
    EXPECT_EQ(buffer.GetVertexWritePosition(), 0u);
    buffer.ReleaseChunk(rest, 0, 0);
    EndFrame(buffer);

    GenericDynamicVBO growing(m_Device, 2, 0, 0);
    DynamicVBOChunkHandle big;
    ASSERT_TRUE(growing.GetChunk(1, 1500000, 0, kPrimitiveTriangles, &big));
    // With no fixed size given, the buffer grows to the request with room to spare: 1500000 bytes
    // lead to 2097152, which is 2 to the power 21.
    EXPECT_EQ(growing.GetVertexBuffer(0)->size, 2097152u);
    growing.ReleaseChunk(big, 1500000, 0);
    EndFrame(growing);
}

TEST_F(DynamicVBOTest, OwnBufferModeSizesExactly)
{
    DynamicVBO* buffer = m_Device.GetDynamicVBO();
    ASSERT_NE(buffer, nullptr);
    auto& generic = static_cast<GenericDynamicVBO&>(*buffer);
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(buffer->GetChunk(12, 3, 0, kPrimitiveTriangles, &a));
    // Taken while the first chunk is still unreleased, so the two need separate buffers: 3 * 12 =
    // 36 and 5 * 12 = 60 bytes.
    ASSERT_TRUE(buffer->GetChunk(12, 5, 0, kPrimitiveTriangles, &b));
    EXPECT_EQ(generic.GetVertexBuffer(0)->size, 36u);
    EXPECT_EQ(generic.GetVertexBuffer(1)->size, 60u);
    buffer->ReleaseChunk(a, 3, 0);
    buffer->ReleaseChunk(b, 5, 0);
    m_Device.EndDynamicVBOFrame(std::uint16_t(DynamicVBO::NextFrame()));

    DynamicVBOChunkHandle c;
    // The new frame starts again at the first buffer, which shrinks from 36 to 16 bytes to fit
    // exactly.
    ASSERT_TRUE(buffer->GetChunk(16, 1, 0, kPrimitiveTriangles, &c));
    EXPECT_EQ(generic.GetVertexBuffer(0)->size, 16u) << "a later frame's chunk resizes the first buffer";
    buffer->ReleaseChunk(c, 1, 0);
}

TEST_F(DynamicVBOTest, HandlesExpireOnTheMainSideOnly)
{
    GenericDynamicVBO buffer(m_Device, 1, 0, 0);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(buffer.GetChunk(4, 1, 0, kPrimitiveTriangles, &handle));
    buffer.ReleaseChunk(handle, 1, 0);
    const std::uint32_t made = handle.frame;
    EndFrame(buffer);
    // The handle passed in is stale, so it gets a new record and the current frame number.
    ASSERT_TRUE(buffer.GetChunk(4, 1, 0, kPrimitiveTriangles, &handle));
    EXPECT_NE(handle.frame, made);
    EXPECT_EQ(handle.frame, DynamicVBO::GetCurrentFrame());
    buffer.ReleaseChunk(handle, 1, 0);
    EndFrame(buffer);

    std::unique_ptr<GenericDynamicVBO> offMain;
    // The thread that constructs the buffer decides its side. Joining at once means the object is
    // complete before the main thread uses it.
    std::thread([&] { offMain = std::make_unique<GenericDynamicVBO>(m_Device, 1, 0, 0); }).join();
    ASSERT_TRUE(offMain->IsOffMainThread());
    DynamicVBOChunkHandle kept;
    ASSERT_TRUE(offMain->GetChunk(4, 1, 0, kPrimitiveTriangles, &kept));
    EXPECT_EQ(kept.frame, kDynamicVBOOffMainFrame);
    offMain->ReleaseChunk(kept, 1, 0);
    const std::int32_t id = kept.id;
    DynamicVBO::NextFrame();
    // A buffer made off the main thread stamps its handles with a fixed frame value, so advancing
    // the counter does not expire them and the same record is used again.
    ASSERT_TRUE(offMain->GetChunk(4, 1, 0, kPrimitiveTriangles, &kept));
    EXPECT_EQ(kept.id, id);
    offMain->ReleaseChunk(kept, 1, 0);
    // The counter was already advanced above, so the current number is passed instead of advancing
    // it twice.
    offMain->EndFrame(DynamicVBO::GetCurrentFrame());
}

TEST_F(DynamicVBOTest, QuadsBecomeTriangles)
{
    GenericDynamicVBO buffer(m_Device, 1, 0, 0);
    DynamicVBOChunkHandle plain, indexed;
    // Eight vertices without indices are two quads. Each is split along its first and third
    // corner, so 0 1 2 3 becomes 0 1 2 and 0 2 3, and 8 vertices give 12 indices.
    ASSERT_TRUE(buffer.GetChunk(12, 8, 0, kPrimitiveQuads, &plain));
    buffer.ReleaseChunk(plain, 8, 0);
    buffer.DrawChunk(plain, nullptr, 0x01, nullptr);

    // Five indices hold one whole quad, 5 / 4 = 1, so the draw has 6 indices made from the first
    // four.
    ASSERT_TRUE(buffer.GetChunk(12, 14, 5, kPrimitiveQuads, &indexed));
    const std::uint16_t corners[5] = {10, 11, 12, 13, 9};  // the fifth corner is dropped
    std::copy(corners, corners + 5, indexed.indexPointer);
    buffer.ReleaseChunk(indexed, 14, 5);
    buffer.DrawChunk(indexed, nullptr, 0x01, nullptr);

    // A handle kept for the next chunk (as immediate mode keeps its own):
    // plain triangles after the quads draw without the quads' indices.
    ASSERT_TRUE(buffer.GetChunk(12, 3, 0, kPrimitiveTriangles, &plain));
    buffer.ReleaseChunk(plain, 3, 0);
    buffer.DrawChunk(plain, nullptr, 0x01, nullptr);

    ASSERT_EQ(m_Device.draws.size(), 3u);
    EXPECT_EQ(m_Device.draws[0].indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(m_Device.draws[0].ranges[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(m_Device.draws[1].indices, (std::vector<std::uint16_t>{10, 11, 12, 10, 12, 13}));
    // The reused handle's record must have forgotten the generated quad indices, or this draw
    // would still be indexed.
    EXPECT_FALSE(m_Device.draws[2].indexed);
    EXPECT_EQ(m_Device.draws[2].ranges[0].vertexCount, 3u);
    EndFrame(buffer);
}

TEST_F(DynamicVBOTest, EmptyAndRefusedChunksDrawNothing)
{
    GenericDynamicVBO buffer(m_Device, 1, 0, 0);
    DynamicVBOChunkHandle empty;
    // A request for no vertices succeeds, so callers need no special case; the draw is what gets
    // skipped.
    EXPECT_TRUE(buffer.GetChunk(12, 0, 0, kPrimitiveTriangles, &empty));
    buffer.ReleaseChunk(empty, 0, 0);
    buffer.DrawChunk(empty, nullptr, 0x01, nullptr);

    m_Device.refuseIndexBuffers = true;
    DynamicVBOChunkHandle quads;
    // Vertices alone are granted even though quads need generated indices later. When their index
    // buffer cannot be made, the chunk draws nothing.
    ASSERT_TRUE(buffer.GetChunk(12, 4, 0, kPrimitiveQuads, &quads));
    buffer.ReleaseChunk(quads, 4, 0);
    buffer.DrawChunk(quads, nullptr, 0x01, nullptr);

    DynamicVBOChunkHandle indexed;
    // Here the caller wants to write indices itself, so the refusal fails the request at once.
    // Both pointers are null, and the handle must still be harmless to draw.
    EXPECT_FALSE(buffer.GetChunk(12, 4, 6, kPrimitiveTriangles, &indexed));
    EXPECT_EQ(indexed.vertexPointer, nullptr);
    EXPECT_EQ(indexed.indexPointer, nullptr);
    buffer.DrawChunk(indexed, nullptr, 0x01, nullptr);
    EXPECT_TRUE(m_Device.draws.empty());
    EndFrame(buffer);
}

TEST_F(DynamicVBOTest, DrawsRangesWithDefaultStreamsAndClampsCounts)
{
    GenericDynamicVBO buffer(m_Device, 2, 4096, 4096);
    DynamicVBOChunkHandle pad, chunk;
    // Two vertices of 16 bytes put the next chunk at byte 32, so its first vertex is 32 / 16 = 2
    // and not 0, which makes a lost offset visible.
    ASSERT_TRUE(buffer.GetChunk(16, 2, 0, kPrimitiveTriangles, &pad));
    buffer.ReleaseChunk(pad, 2, 0);
    ASSERT_TRUE(buffer.GetChunk(16, 6, 0, kPrimitiveTriangles, &chunk));
    {
        ScopedLogCapture log;
        // Claiming 9 vertices of a chunk of 6 is reported once and cut back to 6.
        buffer.ReleaseChunk(chunk, 9, 0);
        EXPECT_EQ(log.GetMessages().size(), 1u);
    }
    EXPECT_EQ(buffer.GetChunkRecord(chunk, false)->vertexCount, 6u);

    ChannelAssignments readsColour;
    readsColour.Bind(0, 0);
    // The pass reads channel 2, which the mask 0x01 of the chunk does not include, so a second
    // stream has to be bound for it.
    readsColour.Bind(2, 1);
    buffer.DrawChunk(chunk, &readsColour, 0x01, nullptr);
    // The offsets count from the chunk's start: byte 48 is vertex 3 of the chunk, and with the
    // chunk starting at vertex 2 the draw begins at 5.
    const ChunkDrawRange ranges[2] = {{16, 0, 3, 0, 0}, {16, 48, 3, 0, 0}};
    buffer.DrawChunk(chunk, nullptr, 0x01, nullptr, ranges, 2);
    ASSERT_EQ(m_Device.draws.size(), 2u);
    EXPECT_EQ(m_Device.draws[0].streamCount, 2) << "colour comes from the white default stream";
    EXPECT_EQ(m_Device.draws[0].ranges[0].firstVertex, 2u);
    EXPECT_EQ(m_Device.draws[0].ranges[0].vertexCount, 6u);
    EXPECT_EQ(m_Device.draws[1].streamCount, 1);
    EXPECT_EQ(m_Device.draws[1].ranges[1].firstVertex, 5u);
    EndFrame(buffer);
    buffer.DrawChunk(chunk, nullptr, 0x01, nullptr);
    EXPECT_EQ(m_Device.draws.size(), 2u) << "an expired handle draws nothing";
}

TEST_F(DynamicVBOTest, SteadyFramesAllocateNothing)
{
    GenericDynamicVBO buffer(m_Device, 1, 0, 0);
    auto frame = [&buffer] {
        for (int i = 0; i < 1000; ++i)
        {
            DynamicVBOChunkHandle handle;
            ASSERT_TRUE(buffer.GetChunk(12, 4, 6, kPrimitiveTriangles, &handle));
            buffer.ReleaseChunk(handle, 4, 6);
        }
    };
    // Builds a handle for record 0 of the current frame by hand to get at the start of the record
    // array. It has to be called before EndFrame, while that frame number is still valid.
    auto firstRecord = [&buffer] {
        DynamicVBOChunkHandle probe;
        probe.id = 0;
        probe.frame = DynamicVBO::GetCurrentFrame();
        return buffer.GetChunkRecord(probe, false);
    };
    // Two frames go by before the calls are counted, giving buffers and records time to reach
    // their size. The same load afterwards must create and update nothing.
    frame();
    const DynamicVBOChunk* records = firstRecord();
    EndFrame(buffer);
    frame();
    EndFrame(buffer);

    const int callsBefore = m_Device.bufferCalls;
    frame();
    EXPECT_EQ(firstRecord(), records) << "the record array was not reallocated";
    EndFrame(buffer);
    frame();
    EndFrame(buffer);
    EXPECT_EQ(m_Device.bufferCalls, callsBefore);
}
}  // namespace
