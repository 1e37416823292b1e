/*
 * Drives recorded command streams through preparation, execution and the replay of global state,
 * and checks the outcome in the shader context, the node queue, the log and a recording graphics
 * device. A test writes commands into a buffer through a CommandRecorder, often damages the bytes
 * by hand, then prepares and executes the buffer against the fixture's context and queue.
 * Preparation appends nodes to the queue and execution follows on the same queue, so the queue may
 * be cleared only after both. Malformed streams must stop at the bad command with one message that
 * names it.
 */
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/RendererTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/RenderLoops/CommandBuffers/CommandBufferExecution.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Support/CommandRecorder.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <memory>

namespace
{
// Context and queue live for a whole test, so values and nodes left by one buffer are still there
// when the next one runs.
class CommandBufferExecution : public testing::Test
{
protected:
    void SetUp() override
    {
        // The device is installed before any buffer exists and taken away last in TearDown, so
        // buffer resources and queue nodes are let go while it is still current.
        SetGfxDevice(&m_Device);
        m_Buffer = RenderingCommandBuffer::Create();
    }
    void TearDown() override
    {
        // Has to come before Release, which drops the single reference Create gave and may free
        // the buffer.
        ReleaseCommandBufferResources(*m_Buffer);
        m_Buffer->Release();
        m_Queue.Clear();
        SetGfxDevice(nullptr);
    }

    // Float property 7's value in the context, or -1.
    float GlobalFloat(int id) const
    {
        // Find gives a negative index for an absent property. A stored -1 would look the same as a
        // missing one, so tests compare with other values.
        const int index = m_Context.properties.Find(0, id);
        return index >= 0 ? m_Context.properties.GetFloatValue(index) : -1.0f;
    }

    RecordingGfxDevice m_Device;
    RenderingCommandBuffer* m_Buffer = nullptr;
    ShaderPassContext m_Context{kMemTempAlloc};
    RenderNodeQueue m_Queue{kMemTempAlloc};
};

TEST_F(CommandBufferExecution, GlobalValuesReachTheContextAndTheReplayNeedsTheFlag)
{
    CommandRecorder recorder(*m_Buffer);
    recorder.GlobalFloat(7, 2.5f);
    const float values[3] = {1, 2, 3};
    recorder.GlobalArray(RenderCommandType::GlobalFloatArray, 8, values, 3);
    PrepareCommandBuffer(*m_Buffer, m_Context, m_Queue);
    ExecuteCommandBuffer(*m_Buffer, m_Context, m_Queue);
    EXPECT_EQ(GlobalFloat(7), 2.5f);

    // A fresh context, so property 7 can get here only through ApplyGlobalState and not from the
    // execution above.
    ShaderPassContext main(kMemTempAlloc);
    // The same stream is replayed with the flag off and then on. With it off the buffer is passed
    // over although it holds a global float.
    m_Buffer->m_SetsGlobalState = false;
    ApplyGlobalState(*m_Buffer, main);
    EXPECT_LT(main.properties.Find(0, 7), 0);
    m_Buffer->m_SetsGlobalState = true;
    ApplyGlobalState(*m_Buffer, main);
    EXPECT_GE(main.properties.Find(0, 7), 0);
}

TEST_F(CommandBufferExecution, MalformedStreamsStopWithTheUnknownCommandError)
{
    // Each case records its bad command after a GlobalFloat on property 6 and, except for the
    // truncated one, before a GlobalFloat on property 7. The two properties then show how far
    // execution got.
    struct Case
    {
        const char* name;
        std::function<void(CommandRecorder&)> record;
        const char* expected;  // previous command text, or null for none
    };
    // The previous id is that of the last command before the bad one: 10 is the leading
    // GlobalFloat, and 9 the NoOp that "later" puts in between. 19 equals Count, the first value
    // that is no command.
    const Case cases[] = {
        {"first", [](CommandRecorder& r) { r.UnknownCommand(19, 0); }, "command: 19 (previous command: 10)"},
        {"later", [](CommandRecorder& r) { r.NoOp(0); r.UnknownCommand(40, 4); }, "command: 40 (previous command: 9)"},
        {"overrun",
         [](CommandRecorder& r) {
             // A count whose elements pass the stream's end.
             const float v[4] = {1, 2, 3, 4};
             // An array command holds its id at 0, the property at 4, the count at 8 and the
             // elements from 12. Here the count claims 1000 vectors, 16000 bytes, where 16 were
             // recorded.
             const std::size_t at = r.GlobalArray(RenderCommandType::GlobalVectorArray, 8, v, 1);
             std::int32_t count = 1000;
             std::memcpy(r.Buffer().m_Commands.data + at + 8, &count, 4);
         },
         "command: 15 (previous command: 10)"},
        {"negative",
         [](CommandRecorder& r) {
             // A negative count has to be refused as such, not turned into a huge unsigned size or
             // taken for an empty array.
             const float v[1] = {1};
             const std::size_t at = r.GlobalArray(RenderCommandType::GlobalFloatArray, 8, v, 1);
             std::int32_t count = -1;
             std::memcpy(r.Buffer().m_Commands.data + at + 8, &count, 4);
         },
         "command: 14 (previous command: 10)"},
        {"truncated payload",
         [](CommandRecorder& r) {
             // The id stays whole and the payload ends 4 bytes short, so the command is known but
             // cannot be decoded.
             r.SetRenderTarget(RenderTargetRef{0, 0, -1}, 0, -1, 0);
             r.Truncate(r.Buffer().m_Commands.size - 4);
         },
         "command: 4 (previous command: 10)"},
    };
    for (const Case& c : cases)
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
        buffer->m_Name = c.name;
        CommandRecorder recorder(*buffer);
        recorder.GlobalFloat(6, 1.0f);
        c.record(recorder);
        // Another command after the cut would append 12 bytes and so supply the 4 missing ones,
        // and the payload would no longer run past the end.
        if (std::string(c.name) != "truncated payload")
            recorder.GlobalFloat(7, 1.0f);
        ScopedLogCapture capture;
        // Runs without preparation, which reports a bad stream as well, so exactly one message can
        // be expected.
        ExecuteCommandBuffer(*buffer, m_Context, m_Queue);
        const std::vector<std::string> messages = capture.GetMessages();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_NE(messages[0].find(c.expected), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(std::string("in ") + c.name), std::string::npos) << messages[0];
        // Nothing after the bad command ran.
        EXPECT_LT(m_Context.properties.Find(0, 7), 0) << c.name;
        // Commands ahead of the bad one still take effect: the stream is not checked as a whole
        // before execution starts.
        EXPECT_GE(m_Context.properties.Find(0, 6), 0) << c.name;
        buffer->Release();
    }
}

TEST_F(CommandBufferExecution, ColourTargetCountsOutsideOneToEightAreRejected)
{
    // The values lie just below and just above the accepted range, plus a negative one.
    for (std::int32_t count : {0, 9, -3})
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
        buffer->m_Name = "targets " + std::to_string(count);
        CommandRecorder recorder(*buffer);
        // The 4 extra bytes cover the gap between id and payload. With the id at 0 the payload
        // starts at 8 and its 272 bytes end at 280, which is 4 + 272 + 4, so the command is
        // complete and the count alone is wrong.
        const std::size_t id = recorder.UnknownCommand(std::uint32_t(RenderCommandType::SetRenderTargetBuffers),
                                                       GetFixedCommandSize(RenderCommandType::SetRenderTargetBuffers) + 4);
        // The count is the first field of the payload.
        std::memcpy(buffer->m_Commands.data + CommandPayloadOffset(id), &count, 4);
        CommandView view;
        EXPECT_FALSE(DecodeCommand(buffer->m_Commands.data, buffer->m_Commands.size, id, view)) << count;
        ScopedLogCapture capture;
        PrepareCommandBuffer(*buffer, m_Context, m_Queue);
        EXPECT_EQ(capture.GetMessages().size(), 1u) << count;
        buffer->Release();
    }
}

TEST_F(CommandBufferExecution, PreparationAddsANodePerDrawInTheStreamWhateverTheRecordedCount)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CommandRecorder recorder(*m_Buffer);
    // No object has these instance ids, so neither draw can be resolved, yet both take a node.
    recorder.DrawRenderer(123, 456, 0, -1);
    recorder.DrawMesh(identity, 11, 12, 0, -1);
    // Overwrites the recorded count without touching the stream. Sizing the nodes by it would give
    // 1000 here and none after the second change below.
    recorder.SetRenderNodeCount(1000);
    PrepareCommandBuffer(*m_Buffer, m_Context, m_Queue);
    EXPECT_EQ(m_Queue.GetNodeCount(), 2);
    // Missing renderers and meshes draw nothing.
    ExecuteCommandBuffer(*m_Buffer, m_Context, m_Queue);

    recorder.SetRenderNodeCount(0);
    // The queue was not cleared, so the second preparation appends two more nodes to the first
    // two.
    PrepareCommandBuffer(*m_Buffer, m_Context, m_Queue);
    EXPECT_EQ(m_Queue.GetNodeCount(), 4);
    EXPECT_EQ(CountDrawCommands(*m_Buffer), 2u);
}

// A buffer's nodes go after the nodes an extraction wrote into the same
// queue, the ones it cannot fill neutralised: clearing the queue still
// gives back each extracted node's sheet reference once.
TEST_F(CommandBufferExecution, DrawsAfterAnExtractionLeaveItsReferencesExact)
{
    // Starts with the one reference this test owns, which the final Release gives back.
    ShaderPropertySheet* sheet = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<RendererSceneEntry> entries;
    std::vector<std::int32_t> visible;
    for (int i = 0; i < 300; ++i)
    {
        renderers.push_back(std::make_unique<TestRenderer>(2, i));
        renderers.back()->SetPropertySheet(sheet);
        // Entries hold plain pointers, so the vector of renderers has to outlive the extraction.
        entries.push_back(RendererSceneEntry{renderers.back().get(), 0, -1, 0, 0, 0, 0, 0, 0});
        visible.push_back(i);
    }
    RendererCullingList lists[kRendererListCount];
    VisibleIndexList visibleLists[kRendererListCount];
    lists[0] = {entries.data(), nullptr, 300};
    visibleLists[0] = {visible.data(), 300};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CommandRecorder recorder(*m_Buffer);
    recorder.DrawRenderer(123, 456, 0, -1);
    recorder.DrawMesh(identity, 11, 12, 0, -1);
    // The second frame refills the cleared queue. A reference lost or dropped twice in the first
    // would shift the counts of the second.
    for (int frame = 0; frame < 2; ++frame)
    {
        FinishRenderNodeExtraction(ScheduleRenderNodeExtraction(m_Queue, lists, visibleLists, nullptr, 0));
        ASSERT_EQ(m_Queue.GetNodeCount(), 300);
        // 601 in all: 1 for this test, 300 held by the renderers and 300 by the extracted nodes.
        EXPECT_EQ(sheet->GetRefCount(), 1 + 2 * 300);
        PrepareCommandBuffer(*m_Buffer, m_Context, m_Queue);
        // The 300 extracted nodes and one for each of the two draws, though neither draw finds its
        // object.
        EXPECT_EQ(m_Queue.size(), 302);
        ExecuteCommandBuffer(*m_Buffer, m_Context, m_Queue);
        m_Queue.Clear();
        // Clearing gives back the nodes' 300 references, and the two unfilled nodes must not give
        // back any.
        EXPECT_EQ(sheet->GetRefCount(), 1 + 300);
    }
    renderers.clear();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release(kMemShader);
}

TEST_F(CommandBufferExecution, AnEmptyBufferIsSkippedAndMissingTargetsWarn)
{
    ScopedLogCapture capture;
    PrepareCommandBuffer(*m_Buffer, m_Context, m_Queue);
    ExecuteCommandBuffer(*m_Buffer, m_Context, m_Queue);
    ApplyGlobalState(*m_Buffer, m_Context);
    EXPECT_TRUE(capture.GetMessages().empty());
    // An empty buffer makes no device call at all, not even to save and restore state.
    EXPECT_EQ(m_Device.GetLog().size(), 0u);

    m_Buffer->m_Name = "missing";
    CommandRecorder recorder(*m_Buffer);
    // Nothing in this buffer creates a temporary named 77, and its slot for built-in type 3 was
    // never set, so each command fails on a different kind of lookup.
    recorder.SetRenderTarget(RenderTargetRef{0, 0, 77}, 0, -1, 0);
    recorder.SetRenderTarget(RenderTargetRef{0, 3, -1}, 0, -1, 0);
    PrepareCommandBuffer(*m_Buffer, m_Context, m_Queue);
    ExecuteCommandBuffer(*m_Buffer, m_Context, m_Queue);
    const std::vector<std::string> messages = capture.GetMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("temporary render texture"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("while executing missing (SetRenderTarget)"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("built-in render texture type 3 not found"), std::string::npos) << messages[1];
}

// A render texture destroyed after recording: its commands are skipped with a
// warning each (a once-only warning), rather than drawing into the camera's
// target.
TEST_F(CommandBufferExecution, ADestroyedRenderTextureSkipsItsCommandsWithOneWarning)
{
    m_Buffer->m_Name = "gone";
    CommandRecorder recorder(*m_Buffer);
    recorder.SetRenderTarget(RenderTargetRef{424242, 0, -1}, 0, -1, 0);
    // The destination names no texture, so the missing source is the one thing reported for this
    // command.
    recorder.Blit(RenderTargetRef{424243, 0, -1}, RenderTargetRef{0, 0, -1}, 0, -1);
    ScopedLogCapture capture;
    PrepareCommandBuffer(*m_Buffer, m_Context, m_Queue);
    ExecuteCommandBuffer(*m_Buffer, m_Context, m_Queue);
    const std::vector<std::string> messages = capture.GetMessages();
    // Two passes walked two commands and two messages came out, so a missing texture is reported
    // by one pass and not by both.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("CommandBuffer: render texture 424242 not found while executing gone (SetRenderTarget)"),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[1].find("CommandBuffer: render texture 424243 not found while executing gone (Blit source)"),
              std::string::npos)
        << messages[1];
    // The state is saved and put back around the buffer; no target changes
    // and nothing draws.
    const std::string log = m_Device.GetLogText();
    EXPECT_EQ(log.find("SetRenderTargets"), std::string::npos) << log;
    EXPECT_EQ(log.find("Draw"), std::string::npos) << log;
}
} // namespace

namespace
{
// With nothing before the bad command the message gives 19, the Count value, as the previous id.
// The other 19 is the id recorded here.
TEST_F(CommandBufferExecution, AnUnknownFirstCommandNamesNineteenAsThePrevious)
{
    m_Buffer->m_Name = "first of all";
    CommandRecorder recorder(*m_Buffer);
    recorder.UnknownCommand(19, 0);
    ScopedLogCapture capture;
    ExecuteCommandBuffer(*m_Buffer, m_Context, m_Queue);
    const std::vector<std::string> messages = capture.GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("command: 19 (previous command: 19) in first of all"), std::string::npos)
        << messages[0];
}
} // namespace

namespace
{
// The walks on streams of every recorded command with random bytes flipped,
// cut or appended: nothing may read past the stream or add more nodes than
// the draws it holds.
TEST_F(CommandBufferExecution, DamagedStreamsNeverReadPastTheirEnd)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    RenderingCommandBuffer* source = RenderingCommandBuffer::Create();
    {
        CommandRecorder recorder(*source);
        recorder.DrawRenderer(1, 2, 0, -1);
        const std::uint8_t block[6] = {1, 2, 3, 4, 5, 6};
        // Six bytes are padded to eight, so the undamaged stream already contains bytes that
        // belong to no field.
        recorder.DrawMesh(identity, 3, 4, 0, -1, block, sizeof(block));
        recorder.SetRenderTarget(RenderTargetRef{0, 0, -1}, 0, -1, 0);
        recorder.GlobalFloat(7, 1.0f);
        const float values[8] = {};
        // An array of no elements, which ends right after its count.
        recorder.GlobalArray(RenderCommandType::GlobalMatrixArray, 8, values, 0);
        recorder.GlobalArray(RenderCommandType::GlobalVectorArray, 9, values, 2);
        recorder.NoOp(1);
    }
    // A fixed seed gives the same damage in each run, so a failing round can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a few steps, the lowest one simply
        // alternating, and the small remainders taken below would repeat with them.
        return seed >> 8;
    };
    ScopedLogCapture capture;
    for (int round = 0; round < 2000; ++round)
    {
        // Damage is done to a fresh copy, so it does not pile up from round to round.
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::CreateCopy(*source);
        const std::size_t size = std::size_t(buffer->m_Commands.size);
        // Counts down to zero inclusive, so one to four bytes are overwritten. A byte may be hit
        // twice or get its old value again.
        for (int flips = int(next() % 4); flips >= 0; --flips)
            buffer->m_Commands.data[next() % size] = std::uint8_t(next());
        // About one round in three is cut, possibly to nothing. Only the size shrinks; the old
        // bytes stay in storage behind it.
        if (next() % 3 == 0)
            buffer->m_Commands.size = next() % size;
        // Makes the recorded count unrelated to the stream, so the check below would catch nodes
        // added on its word.
        buffer->m_RenderNodeCount = next() % 5000;
        buffer->m_SetsGlobalState = true;
        // A queue for this round alone, so its node count can be compared with this buffer's
        // draws.
        RenderNodeQueue queue(kMemTempAlloc);
        PrepareCommandBuffer(*buffer, m_Context, queue);
        EXPECT_LE(std::uint32_t(queue.GetNodeCount()), CountDrawCommands(*buffer));
        // Plug-in callbacks are trusted in-process pointers; a damaged one
        // cannot be, so the damaged rounds keep them out.
        ExecuteCommandBuffer(*buffer, m_Context, queue);
        ApplyGlobalState(*buffer, m_Context);
        ReleaseCommandBufferResources(*buffer);
        queue.Clear();
        buffer->Release();
    }
    source->Release();
}
} // namespace
