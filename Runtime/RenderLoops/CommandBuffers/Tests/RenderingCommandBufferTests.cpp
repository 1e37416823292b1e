/*
 * Pins down the byte layout of the command stream and the reference counting of the per-event
 * buffer lists. The stream tests record commands through CommandRecorder and read fields back at
 * computed offsets. The list tests put buffers into CommandBufferEventLists and follow their
 * reference counts through copying, clearing, destroying and creating again.
 */
#include "Runtime/RenderLoops/CommandBuffers/RenderingCommandBuffer.h"

#include "Tests/Support/CommandRecorder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Copies the bytes out, so any type can be read at any offset without alignment or aliasing
// trouble. The offset is not checked against the stream's size.
template <typename T>
T Read(const RenderingCommandBuffer& buffer, std::size_t offset)
{
    T value;
    std::memcpy(&value, buffer.m_Commands.data + offset, sizeof(T));
    return value;
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(CommandStream, InlineCommandsKeepFourByteAlignment)
{
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    CommandRecorder recorder(*buffer);
    recorder.NoOp(5);
    ASSERT_EQ(buffer->m_Commands.size, 8u);
    // The recorder returns the offset of the id. The command takes 12 bytes: id at 8, property at
    // 12, value at 16, which ends the stream at 20.
    EXPECT_EQ(recorder.GlobalFloat(7, 2.5f), 8u);
    EXPECT_EQ(buffer->m_Commands.size, 20u);
    EXPECT_EQ(Read<float>(*buffer, 16), 2.5f);
    // The id lands at 20, its payload at the next 8-byte boundary.
    EXPECT_EQ(recorder.SetRenderTarget(RenderTargetRef{3, 0, -1}, 1, -1, 0), 20u);
    EXPECT_EQ(CommandPayloadOffset(20), 24u);
    // The target reference opens the payload: texture id at 24, built-in type at 28, name id at
    // 32.
    EXPECT_EQ(Read<std::int32_t>(*buffer, 24), 3);
    EXPECT_EQ(Read<std::int32_t>(*buffer, 32), -1);
    // A pointer slot, which recording leaves zero for the later passes to fill.
    EXPECT_EQ(Read<std::uint64_t>(*buffer, 48), 0u);
    EXPECT_EQ(buffer->m_Commands.size, 24u + GetFixedCommandSize(RenderCommandType::SetRenderTarget));
    // Offsets that are multiples of 8 give aligned addresses only because the storage itself is
    // aligned.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->m_Commands.data) % 64, 0u);
    buffer->Release();
}

TEST(CommandStream, PropertyBlocksFollowTheFixedPayload)
{
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    CommandRecorder recorder(*buffer);
    recorder.DrawMesh(kIdentity, 11, 12, 0, -1);
    // The id at 0 puts the payload at 8, and its 104 bytes end the stream at 112.
    EXPECT_EQ(buffer->m_Commands.size, 8u + 104u);
    EXPECT_EQ(Read<std::uint32_t>(*buffer, 8 + 76), 0u);

    const std::uint8_t block[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::size_t id = recorder.DrawMesh(kIdentity, 11, 12, 0, -1, block, sizeof(block));
    // Here the id is at 112, the payload at 120 and the block at 224. Its 10 bytes are padded to
    // 12, so the next command starts at 236.
    const std::size_t blockStart = CommandPayloadOffset(id) + 104;
    EXPECT_EQ(Read<std::uint32_t>(*buffer, CommandPayloadOffset(id) + 76), 10u);
    EXPECT_EQ(std::memcmp(buffer->m_Commands.data + blockStart, block, 10), 0);
    EXPECT_EQ(recorder.NoOp(0), blockStart + 12);
    // Each draw counts one node and the NoOp none.
    EXPECT_EQ(buffer->m_RenderNodeCount, 2u);
    EXPECT_EQ(Read<std::int16_t>(*buffer, CommandPayloadOffset(id) + 74), -1);
    buffer->Release();
}

TEST(CommandStream, CommandKindsAndSizes)
{
    int payload = 0;
    for (std::uint32_t id = 0; id < static_cast<std::uint32_t>(RenderCommandType::Count); ++id)
        payload += IsPayloadCommand(static_cast<RenderCommandType>(id)) ? 1 : 0;
    EXPECT_EQ(payload, 11);
    EXPECT_EQ(GetFixedCommandSize(RenderCommandType::SetRenderTargetBuffers), 272u);
    EXPECT_EQ(GetFixedCommandSize(RenderCommandType::Clear), 32u);
    // 19 is no command. The result is the same 0 that array commands give, so a zero size alone
    // does not tell the two apart.
    EXPECT_EQ(GetFixedCommandSize(static_cast<RenderCommandType>(19)), 0u);

    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    CommandRecorder recorder(*buffer);
    const float vectors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::size_t at = recorder.GlobalArray(RenderCommandType::GlobalVectorArray, 9, vectors, 2);
    // 12 bytes of id, property and count, then two vectors of 16 bytes.
    EXPECT_EQ(buffer->m_Commands.size, at + 12 + 32);
    EXPECT_EQ(Read<std::int32_t>(*buffer, at + 8), 2);
    const std::size_t unknown = recorder.UnknownCommand(99, 6);
    EXPECT_EQ(Read<std::uint32_t>(*buffer, unknown), 99u);
    recorder.Truncate(unknown + 2);
    // Sets the count directly; this buffer holds no draw that would account for it.
    recorder.SetRenderNodeCount(3);
    EXPECT_EQ(buffer->m_RenderNodeCount, 3u);
    buffer->Release();
}

class EventListsTest : public testing::Test
{
protected:
    // The caller gets the one reference from Create. Pushing the buffer into a list hands that
    // reference over, so a test that keeps using the buffer afterwards adds its own.
    RenderingCommandBuffer* MakeBuffer(const char* name)
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
        buffer->m_Name = name;
        CommandRecorder(*buffer).GlobalFloat(1, 1.0f);
        buffer->m_SetsGlobalState = true;
        return buffer;
    }
};

TEST_F(EventListsTest, CopyFromLeavesFreshCopiesInTheSource)
{
    CommandBufferEventLists light;
    light.Create(static_cast<int>(LightCommandEvent::Count));
    RenderingCommandBuffer* shared = MakeBuffer("shared");
    // The list will hold the buffer twice, and each entry needs a reference of its own.
    shared->AddRef();
    light.lists[0].push_back(shared);
    light.lists[0].push_back(shared);
    light.lists[3].push_back(nullptr);

    CommandBufferEventLists taken;
    taken.CopyFrom(light);
    ASSERT_EQ(taken.count, 4);
    ASSERT_EQ(taken.lists[0].size(), 2u);
    EXPECT_EQ(taken.lists[0][0], shared);
    EXPECT_EQ(taken.lists[0][1], shared);
    // The originals move over with their references, so the count neither rises nor falls.
    EXPECT_EQ(shared->GetRefCount(), 2);

    RenderingCommandBuffer* first = light.lists[0][0];
    RenderingCommandBuffer* second = light.lists[0][1];
    EXPECT_NE(first, shared);
    EXPECT_NE(second, shared);
    // A buffer listed twice gets a separate copy for each entry, so the two entries stop sharing
    // an object.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(first->m_Name, "shared");
    EXPECT_TRUE(first->m_SetsGlobalState);
    ASSERT_EQ(first->m_Commands.size, shared->m_Commands.size);
    EXPECT_NE(first->m_Commands.data, shared->m_Commands.data);
    EXPECT_EQ(std::memcmp(first->m_Commands.data, shared->m_Commands.data, shared->m_Commands.size), 0);
    // An empty entry is carried along as null.
    EXPECT_EQ(light.lists[3][0], nullptr);

    // Clearing comes before Destroy, which would free the lists and leave the copies' references
    // held.
    light.ClearAll();
    EXPECT_TRUE(light.lists[0].empty());
    light.Destroy();
    taken.ClearEvent(0);
    taken.Destroy();
}

TEST_F(EventListsTest, DestroyWithoutClearKeepsReferences)
{
    CommandBufferEventLists camera;
    camera.Create(static_cast<int>(CameraCommandEvent::Count));
    EXPECT_EQ(camera.count, 23);
    RenderingCommandBuffer* buffer = MakeBuffer("kept");
    buffer->AddRef();
    camera.lists[static_cast<int>(CameraCommandEvent::CameraRenderEnd)].push_back(buffer);
    camera.Destroy();
    EXPECT_EQ(buffer->GetRefCount(), 2);
    // One release for the reference from MakeBuffer and one for the reference the list had been
    // given.
    buffer->Release();
    buffer->Release();
}

TEST_F(EventListsTest, CreatingAgainLetsTheEarlierListsGoWithTheirReferences)
{
    CommandBufferEventLists light;
    light.Create(static_cast<int>(LightCommandEvent::Count));
    RenderingCommandBuffer* buffer = MakeBuffer("earlier");
    // This reference stays with the test, so the buffer survives for its count to be read after
    // the second Create.
    buffer->AddRef();
    light.lists[0].push_back(buffer);
    light.Create(static_cast<int>(CameraCommandEvent::Count));
    EXPECT_EQ(light.count, 23);
    EXPECT_TRUE(light.lists[0].empty());
    EXPECT_EQ(buffer->GetRefCount(), 1);
    buffer->Release();
    light.Destroy();
}
} // namespace
