/*
 * Drives the threaded graphics device on the test's own thread, so that each step can be checked
 * without races. A client either runs straight over a recording device, whose log shows which
 * calls arrived, or only writes its ring, which a hand-made worker then reads one command at a
 * time or the test compares byte by byte. Display lists are built from raw bytes or by recording
 * through the client. The factory for the real device and the clock are global hooks, so tests set
 * them just around the code that needs them.
 */
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Streams/ThreadedByteStream.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GpuProgramPropertySource.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::int32_t kRingSize = 64 * 1024;

GfxDevice* MakeRecordingDevice(int)
{
    return new RecordingGfxDevice();
}

// A client without a worker thread over a recording device.
struct DirectClient
{
    // The factory is needed only while Initialize creates the real device, and is cleared at once
    // so that later tests don't inherit it. The log is cleared last, which keeps calls made during
    // start-up out of the expected lists. EXPECT is used because the ASSERT macros return from the
    // function and can't be used in a constructor.
    DirectClient()
    {
        GfxDeviceWorker::SetRealDeviceFactory(&MakeRecordingDevice);
        client = std::make_unique<GfxDeviceClient>(0u, kRingSize);
        EXPECT_TRUE(client->Initialize(kGfxRendererMetal));
        GfxDeviceWorker::SetRealDeviceFactory(nullptr);
        Real().ClearLog();
    }
    // The cast is valid because MakeRecordingDevice made the device.
    RecordingGfxDevice& Real() { return *static_cast<RecordingGfxDevice*>(client->GetRealDevice()); }
    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        // Cuts the prefix up to the first space, so that expectations don't depend on it. A line
        // without a space stays whole, since npos + 1 wraps to 0.
        for (const std::string& line : Real().GetLog())
            calls.push_back(line.substr(line.find(' ') + 1));
        return calls;
    }

    std::unique_ptr<GfxDeviceClient> client;
};

// Bytes recorded with the format's writer, as a display list holds them.
struct ListBytes
{
    // The writer is given the stream before Create has run, so it is set again once the buffer
    // exists. The stream must stay declared before the writer, because members are built in that
    // order.
    ListBytes() : writer(stream) { stream.Create(kStreamModeGrowable, 0); writer.SetStream(stream, true); }
    // The caller owns the returned list and ends its use with Release. Call this after the last
    // write, since the size is taken from the stream at this moment.
    ThreadedDisplayList* Make()
    {
        RecordingContext context;
        return new ThreadedDisplayList(stream.GetBuffer(), static_cast<std::uint32_t>(stream.GetAllocatedSize()),
                                       context);
    }

    ThreadedByteStream stream;
    ThreadedCommandWriter writer;
};

// Answers three vectors for every name and nothing else.
class ThreeVectors final : public GpuProgramPropertySource
{
public:
    PropertyValues LookupFloats(std::int32_t) const override { return {}; }
    PropertyValues LookupVectors(std::int32_t) const override
    {
        // Three vectors are 12 floats. The result points into this object, so the source has to
        // outlive the use of it.
        return {m_Values, 3, PropertyLocation::LocalSheet};
    }
    PropertyValues LookupMatrices(std::int32_t) const override { return {}; }
    PropertyTexture LookupTexture(std::int32_t, int) const override { return {}; }
    PropertyBuffer LookupBuffer(std::int32_t) const override { return {}; }

private:
    float m_Values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
};

// Nanoseconds, as 20'000'000 reads back as 0.020 s.
std::uint64_t s_Ticks = 0;
std::uint64_t StepClock(void*)
{
    return s_Ticks;
}
} // namespace

TEST(GfxDeviceWorker, AnUnhandledIdEndsTheListAndTheCallerGoesOn)
{
    DirectClient direct;
    ListBytes inner;
    // The unhandled id is the first word of the inner list, so nothing in that list reaches the
    // device. The word after it must not be taken for a command either.
    inner.writer.WriteU32(10002);
    inner.writer.WriteU32(0xdeadbeef);
    inner.writer.WriteCommand(kGfxCmd_EndDisplayList);
    ThreadedDisplayList* innerList = inner.Make();

    ListBytes outer;
    outer.writer.WriteCommand(kGfxCmd_CallDisplayList);
    outer.writer.WriteAddress(innerList);
    outer.writer.WriteU32(0);
    // This call after the inner list shows that the outer list carries on: it is the one entry
    // expected in the log.
    outer.writer.WriteCommand(kGfxCmd_DisableScissor);
    outer.writer.WriteCommand(kGfxCmd_EndDisplayList);
    ThreadedDisplayList* outerList = outer.Make();

    // Inside a list the call takes a reference of its own and the abandoned
    // list lets it go: the two made here are the test's.
    ScopedLogCapture log;
    direct.client->GetWorker()->PlayDisplayList(*outerList);
    EXPECT_TRUE(log.Contains("Gfx command not handled: 10002 (Last command: 10116)"));
    EXPECT_EQ(direct.Calls(), (std::vector<std::string>{"DisableScissor()"}));
    innerList->Release();
    outerList->Release();
}

namespace
{
// Runs in the child process of the death test. DirectClient has already cleared the factory, so it
// is set again for the second worker. Leaving it set does no harm to later tests, because the
// child never returns to them.
void RunAReservedIdInTheQueue()
{
    DirectClient direct;
    std::uint32_t words[2] = {10002, 10031};
    ThreadedByteStream queue;
    queue.CreateFromMemory(words, sizeof(words));
    GfxDeviceWorker worker(*direct.client, queue);
    GfxDeviceWorker::SetRealDeviceFactory(&MakeRecordingDevice);
    worker.Startup(kGfxRendererMetal, false, false);
    worker.RunCommand();
}
} // namespace

TEST(GfxDeviceWorkerDeathTest, AnUnhandledIdInTheQueueEndsTheProcess)
{
    // In the queue an unhandled id is fatal, while in a display list it merely ends that list. The
    // text is matched against what the dying child wrote to its error output.
    EXPECT_DEATH(RunAReservedIdInTheQueue(), "Gfx command not handled: 10002");
}

TEST(GfxDeviceWorker, PresentsFencesAndFrameTimes)
{
    // A ring written by a client that has no worker, read here on this thread.
    auto writer = std::make_unique<GfxDeviceClient>(kGfxCreateThreaded | kGfxCreateClientOnly, kRingSize);
    ASSERT_TRUE(writer->Initialize(kGfxRendererMetal));
    writer->PresentFrame();
    writer->PresentFrame();
    writer->InsertCPUFence();
    writer->BeginFrameStats();
    writer->EndFrameStats();
    // Hands over the commands written so far, before the worker below starts to read the ring.
    writer->Flush();

    GfxDeviceWorker::SetRealDeviceFactory(&MakeRecordingDevice);
    GfxDeviceWorker worker(*writer, writer->GetWorkerStream());
    ASSERT_NE(worker.Startup(kGfxRendererMetal, false, false), nullptr);
    GfxDeviceWorker::SetRealDeviceFactory(nullptr);
    worker.RunCommand();
    worker.RunCommand();
    // Two presents were read, yet the signal count is 1 while the frame number is 2: signals do
    // not pile up, frame numbers do.
    EXPECT_EQ(worker.GetPresentSignalCount(), 1);
    EXPECT_EQ(worker.GetLastPresentedFrame(), 2u);
    worker.RunCommand();
    EXPECT_EQ(worker.GetCompletedFence(), 1u);

    // The start time has to be in place before the begin command is run, because the worker reads
    // the clock when it executes the command and not when the client wrote it.
    s_Ticks = 0;
    SetTimeSinceStartupClock(&StepClock, nullptr);
    worker.RunCommand();  // begin frame statistics
    // Time spent waiting for commands is not render work: of the 20 ms frame, 5 ms are taken off,
    // which leaves the 0.015 s expected below.
    worker.AddReaderWaitTime(0.005);
    s_Ticks = 20'000'000;
    worker.RunCommand();  // end frame statistics
    SetTimeSinceStartupClock(nullptr, nullptr);
    const GfxDeviceStats& stats = worker.GetRealDevice()->GetState().stats;
    EXPECT_FLOAT_EQ(stats.frameTime, 0.020f);
    EXPECT_FLOAT_EQ(stats.renderThreadFrameTime, 0.015f);
    worker.RunCommand();
}

TEST(GfxDeviceWorker, ARendererWithoutADeviceGivesNoDeviceAndNoThread)
{
    auto client = std::make_unique<GfxDeviceClient>(kGfxCreateThreaded | kGfxCreateClientOnly, kRingSize);
    GfxDeviceWorker worker(*client, client->GetWorkerStream());
    // A thread is asked for here, so the check below shows that a missing device stops Startup
    // before a thread is running.
    EXPECT_EQ(worker.Startup(99, true, false), nullptr);
    EXPECT_FALSE(worker.IsRunningThread());
}

TEST(ThreadedDisplayList, PatchValuesTakeWhatTheSheetHasAndDefaultTheRest)
{
    RecordingContext context;
    // A patch holds source, name, offset and count. Five vectors fill bytes 0 to 79, the matrix 80
    // to 143 and the float 144 to 147, which fits the 160 bytes of the list.
    context.patches.patches[PreparedValueRecorder::kVectors].push_back({0, 7, 0, 5});
    context.patches.patches[PreparedValueRecorder::kMatrices].push_back({0, 8, 80, 1});
    context.patches.patches[PreparedValueRecorder::kFloats].push_back({0, 9, 144, 1});
    std::vector<std::uint8_t> bytes(160, 0xee);
    ThreadedDisplayList list(bytes.data(), static_cast<std::uint32_t>(bytes.size()), context);
    dynamic_array<std::uint8_t> values(kMemTempAlloc);
    list.ComputePatchValues(nullptr, values);
    // Values are packed by kind and not by offset: 4 bytes of floats, then 80 of vectors, then 64
    // of matrices. That is why the matrix is looked for at 84. Without a source it defaults to
    // identity.
    ASSERT_EQ(values.size(), 4u + 80u + 64u);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(BytesToHex(values.data() + 84, 64), BytesToHex(identity, 64));

    ThreeVectors source;
    list.ComputePatchValues(&source, values);
    list.ApplyPatchValues(values.data(), static_cast<std::uint32_t>(values.size()));
    const auto* patched = reinterpret_cast<const float*>(list.GetData());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(patched[i], static_cast<float>(i + 1)) << i;
    // The source has three of the five vectors, so floats 12 to 19 get the default. The list was
    // filled with 0xee, so a zero here proves that the bytes were written and not just left alone.
    for (int i = 12; i < 20; ++i)
        EXPECT_EQ(patched[i], 0.0f) << i;
}

TEST(ThreadedDisplayList, ListsRunOnceWhenRecordedAndReturnToTheCaller)
{
    DirectClient direct;
    GfxDeviceClient& client = *direct.client;

    ThreadedDisplayList* inner = nullptr;
    ASSERT_TRUE(client.BeginRecording());
    client.SetViewport(RectInt{0, 0, 4, 4});
    ASSERT_TRUE(client.EndRecording(&inner, nullptr));
    ASSERT_NE(inner, nullptr);

    ThreadedDisplayList* outer = nullptr;
    ASSERT_TRUE(client.BeginRecording());
    // Calling a list while recording both runs it and records the call. The log therefore shows
    // the viewport once for recording the inner list, then viewport and scissor for recording the
    // outer one, and the same pair again when the outer list is played.
    inner->Call(client, nullptr);
    client.DisableScissor();
    ASSERT_TRUE(client.EndRecording(&outer, nullptr));
    outer->Call(client, nullptr);
    RecordingGfxDevice reference;
    reference.SetViewport(RectInt{0, 0, 4, 4});
    // Drops the three-character prefix of the first log line, which leaves the same text that
    // Calls() gives.
    const std::string viewport = reference.GetLog().at(0).substr(3);
    EXPECT_EQ(direct.Calls(),
              (std::vector<std::string>{viewport, viewport, "DisableScissor()", viewport, "DisableScissor()"}));

    // An upload cannot be replayed: it runs once and no list comes back.
    direct.Real().ClearLog();
    // A non-null marker that is never dereferenced: finding null afterwards proves that
    // EndRecording wrote the result even though it failed.
    ThreadedDisplayList* uploaded = reinterpret_cast<ThreadedDisplayList*>(1);
    ASSERT_TRUE(client.BeginRecording());
    const std::uint8_t pixels[4] = {1, 2, 3, 4};
    GfxTextureUploadDesc desc;
    desc.width = 1;
    desc.height = 1;
    client.UploadTexture2D(20, 2, pixels, 4, desc);
    EXPECT_FALSE(client.EndRecording(&uploaded, nullptr));
    EXPECT_EQ(uploaded, nullptr);
    const std::vector<std::string> calls = direct.Calls();
    ASSERT_EQ(calls.size(), 1u);
    // rfind with position 0 tests for a prefix, so the arguments of the call are left open.
    EXPECT_EQ(calls[0].rfind("UploadTexture2D(", 0), 0u);
    inner->Release();
    outer->Release();
}

TEST(ThreadedDynamicVBO, ChunksTravelStreamedAndEmptyOnesNotAtAll)
{
    auto client = std::make_unique<GfxDeviceClient>(kGfxCreateThreaded | kGfxCreateClientOnly, kRingSize);
    ASSERT_TRUE(client->Initialize(kGfxRendererMetal));
    // The fill makes untouched bytes visible: alignment gaps and anything never written stay ee in
    // the comparisons below.
    std::memset(client->GetWorkerStream().GetBuffer(), 0xee, kRingSize);
    ThreadedDynamicVBO vbo(*client);

    DynamicVBOChunkHandle empty;
    ASSERT_TRUE(vbo.GetChunk(8, 4, 0, kPrimitiveTriangles, &empty));
    vbo.ReleaseChunk(empty, 0, 0);
    vbo.DrawChunk(empty, nullptr, 0, nullptr);
    EXPECT_EQ(BytesToHex(client->GetWorkerStream().GetBuffer(), 4), "eeeeeeee");

    DynamicVBOChunkHandle handle;
    // Two vertices of 8 bytes and three 16-bit indices give the 16 and 6 bytes copied here.
    ASSERT_TRUE(vbo.GetChunk(8, 2, 3, kPrimitiveTriangles, &handle));
    std::memset(handle.vertexPointer, 0x11, 16);
    const std::uint16_t indices[3] = {0, 1, 1};
    std::memcpy(handle.indexPointer, indices, 6);
    vbo.ReleaseChunk(handle, 2, 3);
    ChannelAssignments channels;
    vbo.DrawChunk(handle, &channels, 1, nullptr);

    const std::string handleHex = BytesToHex(&handle, sizeof(handle));
    // Words are little-endian, so 81270000 is command 10113. Each block travels as its size, its
    // bytes and a closing word. The 6 index bytes need 2 bytes of padding to bring that word back
    // to a multiple of 4.
    const std::string release = "81270000" "eeeeeeee" "08000000" "02000000" "03000000" "00000000" + handleHex +
                                "10000000" + std::string(32, '1') + "d2040000" + "06000000" "000001000100" "eeee" +
                                "d2040000";
    const std::string ring = BytesToHex(client->GetWorkerStream().GetBuffer(), 256);
    ASSERT_EQ(ring.substr(0, release.size()), release);
    // 10114 follows at 88: id, padding, the 80-byte head, one 20-byte range.
    const std::string draw = "82270000" "eeeeeeee" + BytesToHex(&channels, sizeof(channels)) + "01000000" +
                             std::string(16, '0') + handleHex + "01000000" "00000000" +
                             "08000000" "00000000" "02000000" "00000000" "03000000";
    EXPECT_EQ(ring.substr(release.size(), draw.size()), draw);
}

TEST(ThreadedVertexDeclarationCache, ClientsShareOneCacheThatOutlivesTheFirst)
{
    auto first = std::make_unique<GfxDeviceClient>(kGfxCreateClientOnly, kRingSize);
    ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get();
    ASSERT_NE(cache, nullptr);
    VertexChannelLayout layout;
    layout.channels[0] = {0, 0, kVertexFormatFloat, 3};
    VertexDeclaration* declaration = first->GetVertexDeclaration(layout);
    auto second = std::make_unique<GfxDeviceClient>(kGfxCreateClientOnly, kRingSize);
    EXPECT_EQ(ThreadedVertexDeclarationCache::Get(), cache);
    // The cache lives as long as some client does, not just the one that created it. The second
    // client gets the same pointer for the same layout, so declarations must not be tied to the
    // client that first asked for them.
    first.reset();
    EXPECT_EQ(ThreadedVertexDeclarationCache::Get(), cache);
    EXPECT_EQ(second->GetVertexDeclaration(layout), declaration);
    second.reset();
    EXPECT_EQ(ThreadedVertexDeclarationCache::Get(), nullptr);
}
