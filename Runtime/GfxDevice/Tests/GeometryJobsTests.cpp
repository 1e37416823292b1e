// Geometry jobs on the recording device, run by workers of the global job
// queue: mapped buffer ranges, the shared dynamic-buffer chunk with its
// common stride, and stale handles.

#include "Runtime/GfxDevice/GeometryJobs.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/Tests/CapturingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Fills every byte it was given with the value in its job data.
void FillJob(GeometryJobData* record)
{
    const int value = *static_cast<const int*>(record->jobData);
    GeometryJobOutput& output = *record->output;
    if (output.vertexPointer != nullptr)
        std::memset(output.vertexPointer, value, record->vertexStride != 0 ? record->vertexStride * output.vertexSize
                                                                           : output.vertexSize);
    for (std::uint32_t i = 0; output.indexPointer != nullptr && i < output.indexSize / (record->vertexStride != 0 ? 1 : 2); ++i)
        output.indexPointer[i] = std::uint16_t(value);
}

class GeometryJobsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (GetJobQueue() == nullptr)
        {
            CreateJobQueue();
            m_MadeQueue = true;
        }
    }
    void TearDown() override
    {
        if (m_MadeQueue)
            DestroyJobQueue();
    }

    CapturingGfxDevice m_Device;
    bool m_MadeQueue = false;
};

TEST_F(GeometryJobsTest, BufferRangesAreMappedForTheJobAndUnmappedAtItsEnd)
{
    GfxBuffer* vertices = m_Device.CreateVertexBuffer();
    GfxBuffer* indices = m_Device.CreateIndexBuffer();
    m_Device.UpdateBuffer(vertices, 1, 1, 64, nullptr, 0);
    m_Device.UpdateBuffer(indices, 1, 1, 16, nullptr, 0);

    const int value = 7;
    GeometryJobOutput output;
    GeometryJobData record;
    record.fence = m_Device.AllocateGeometryJobFence();
    record.output = &output;
    record.jobData = const_cast<int*>(&value);
    record.vertexBuffer = vertices;
    record.vertexOffset = 16;
    record.vertexBytes = 32;
    record.indexBuffer = indices;
    record.indexBytes = 8;
    m_Device.ScheduleGeometryJobs(&FillJob, &record, 1);
    m_Device.ClearLog();
    m_Device.EndGeometryJob(record.fence);

    const std::uint8_t* bytes = CapturingGfxDevice::GetBufferData(vertices);
    EXPECT_EQ(bytes[15], 0);
    EXPECT_EQ(bytes[16], 7);
    EXPECT_EQ(bytes[47], 7);
    EXPECT_EQ(bytes[48], 0);
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(CapturingGfxDevice::GetBufferData(indices))[3], 7);
    EXPECT_EQ(output.vertexSize, 32u);
    const std::string log = m_Device.GetLogText();
    EXPECT_NE(log.find("EndBufferWrite"), std::string::npos);

    // Ended once: the handle is stale now, and a second end does nothing.
    m_Device.ClearLog();
    m_Device.EndGeometryJob(record.fence);
    m_Device.EndGeometryJob(0);
    EXPECT_EQ(m_Device.GetLogText().find("EndBufferWrite"), std::string::npos);

    // Scheduled again under the stale handle: skipped, and the output no
    // longer points into the buffers mapped for the first run.
    ASSERT_NE(output.vertexPointer, nullptr);
    m_Device.ScheduleGeometryJobs(&FillJob, &record, 1);
    EXPECT_EQ(output.vertexPointer, nullptr);
    EXPECT_EQ(output.indexPointer, nullptr);
    EXPECT_EQ(output.vertexSize, 0u);
    m_Device.DeleteBuffer(vertices);
    m_Device.DeleteBuffer(indices);
}

TEST_F(GeometryJobsTest, DynamicJobsShareOneChunkOfTheCommonStride)
{
    const int first = 1;
    const int second = 2;
    GeometryJobOutput outputs[2];
    GeometryJobData records[2];
    const GeometryJobFenceID fence = m_Device.AllocateGeometryJobFence();
    records[0] = GeometryJobData{fence, &outputs[0], const_cast<int*>(&first)};
    records[0].vertexStride = 12;
    records[0].vertexCount = 3;
    records[0].indexCount = 3;
    records[1] = GeometryJobData{fence, &outputs[1], const_cast<int*>(&second)};
    records[1].vertexStride = 16;
    records[1].vertexCount = 4;
    records[1].indexCount = 6;
    DynamicVBOChunkHandle chunk;
    m_Device.ScheduleDynamicVBOGeometryJobs(&FillJob, records, 2, kPrimitiveTriangles, &chunk);

    ASSERT_NE(outputs[0].vertexPointer, nullptr);
    const std::uint8_t* base = static_cast<const std::uint8_t*>(outputs[0].vertexPointer);
    // 36 bytes of the first record, then the next multiple of 16.
    EXPECT_EQ(static_cast<const std::uint8_t*>(outputs[1].vertexPointer) - base, 48);
    EXPECT_EQ(outputs[1].indexPointer - outputs[0].indexPointer, 3);
    EXPECT_EQ(outputs[1].vertexSize, 4u);
    EXPECT_EQ(outputs[1].indexSize, 6u);
    const DynamicVBOChunk* record = m_Device.GetDynamicVBO()->GetChunkRecord(chunk, false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->vertexStride, 48u);
    EXPECT_EQ(record->vertexCount, 3u);  // 112 bytes in whole strides of 48
    EXPECT_EQ(record->indexCount, 9u);

    m_Device.EndAllGeometryJobs();
    EXPECT_EQ(base[35], 1);
    EXPECT_EQ(base[48], 2);
    EXPECT_EQ(base[48 + 63], 2);
    EXPECT_EQ(LeastCommonStride(12, 16), 48u);
    EXPECT_EQ(LeastCommonStride(16, 16), 16u);

    // Freed by the end of all jobs: a stale handle.
    m_Device.EndGeometryJob(fence);
}
} // namespace
