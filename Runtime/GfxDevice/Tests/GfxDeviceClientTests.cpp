/*
 * Checks the client that turns device calls into records in a ring, from both ends. Clients with
 * no reader leave their bytes in place, and these are compared with records typed by hand or read
 * back through ThreadedCommandReader. The other tests run one script on a RecordingGfxDevice
 * directly and once more through a client, with or without a worker thread, and compare the two
 * call logs after Canonical has removed the expected differences. The device factory has to be set
 * before such a client is initialised, since that is when the real device is made.
 */
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Streams/ThreadedByteStream.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Small on purpose of the tests: an upload above 32 KiB no longer counts as small, and two uploads
// of 40000 bytes are more than the ring holds.
constexpr std::int32_t kRingSize = 64 * 1024;

// A client that writes its records into a ring nobody reads: what it wrote is
// looked at in place.
std::unique_ptr<GfxDeviceClient> MakeRecordingClient()
{
    // With nobody reading, the ring is not drained, so what a test writes through this client has
    // to fit into kRingSize.
    auto client = std::make_unique<GfxDeviceClient>(kGfxCreateThreaded | kGfxCreateClientOnly, kRingSize);
    // Initialize comes before the fill, so the buffer exists and the tests start from an untouched
    // pattern.
    EXPECT_TRUE(client->Initialize(kGfxRendererMetal));
    // Padding the writer skips shows as ee.
    std::memset(client->GetWorkerStream().GetBuffer(), 0xee, kRingSize);
    return client;
}

std::string Ring(GfxDeviceClient& client, std::size_t size)
{
    // Two characters stand for one byte, so offsets into the result are doubled: substr(48) starts
    // at byte 24.
    return BytesToHex(client.GetWorkerStream().GetBuffer(), size);
}

std::string Le32(std::uint32_t value)
{
    // The bytes are taken as they lie in memory, which is little-endian order only on a
    // little-endian machine.
    return BytesToHex(&value, 4);
}

std::string Le64(const void* address)
{
    // Widened to 64 bits first, as the records hold addresses in 8 bytes.
    const std::uint64_t value = reinterpret_cast<std::uintptr_t>(address);
    return BytesToHex(&value, 8);
}

std::string Repeat(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// The ids of the records in the ring, read back with the format's reader.
std::vector<std::uint32_t> ReadIds(GfxDeviceClient& client, int count)
{
    ThreadedCommandReader reader(client.GetWorkerStream());
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < count; ++i)
    {
        ids.push_back(reader.ReadCommand());
        // This record carries an address after its id, which must be consumed before the next id
        // can be read. Payloads of other records are not skipped, so another kind of record can
        // only come last unless it has none.
        if (ids.back() == kGfxCmd_CreateBlendState)
            reader.ReadAddress();
    }
    return ids;
}

// Sets nothing but the kind, which is what the client needs to tell the active shader stages.
class TestProgram : public GpuProgram
{
public:
    explicit TestProgram(int kind) { m_Kind = kind; }
};
} // namespace

// Records typed byte by byte from the format's table.
TEST(GfxDeviceClient, GoldenRecords)
{
    {
        auto client = MakeRecordingClient();
        const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
        client->Clear(kGfxClearAll, color, 1.0f, 3);
        // Eight words of 4 bytes: id 10004 (0x2714, low byte first), the flags, four colour
        // floats, 1.0 and 3. 0.5 shows as 0000003f because its bits are 0x3f000000.
        EXPECT_EQ(Ring(*client, 32), "14270000" "07000000" "0000803f" "0000003f" "0000803e" "0000803f" "0000803f"
                                     "03000000");
    }
    {
        auto client = MakeRecordingClient();
        ClientRenderSurface* surface = static_cast<ClientRenderSurface*>(client->AllocRenderSurface(true));
        // Made over bytes that are not zero: the record must not carry what
        // the memory held before (the stack's, in the engine's own callers).
        alignas(RenderTargetSetup) std::uint8_t dirty[sizeof(RenderTargetSetup)];
        // The new expression below has no parentheses, so members without an initialiser, and
        // padding, keep the 0x25 bytes. If the client copied the object as it is, 25 would show up
        // in the record where zeros are expected.
        std::memset(dirty, 0x25, sizeof(dirty));
        RenderTargetSetup& setup = *new (dirty) RenderTargetSetup;
        setup.color[0] = surface;
        setup.colorCount = 1;
        setup.colorLoadAction[0] = 2;
        client->SetRenderTargets(setup);
        // 10124 first (id, 4 padding, address, flag), then 10061 at 20, its setup at 24.
        EXPECT_EQ(Ring(*client, 24), "8c270000" "eeeeeeee" + Le64(surface) + "01000000" "4d270000");
        // The parts add up to 112 bytes: the surface address, 64 zero bytes for the remaining
        // pointers, five words, 18 bytes that begin with the load action 2, and 2 bytes that round
        // 110 up to a multiple of 8.
        const std::string setupHex = Le64(surface) + Repeat("00", 7 * 8 + 8) + "01000000" "00000000" "ffffffff" +
                                     "00000000" "00000000" "02" + Repeat("00", 17) + "0000";
        // Character 48 is byte 24, where the setup begins after the id at byte 20.
        EXPECT_EQ(Ring(*client, 24 + 112).substr(48), setupHex);
        LabelledFree(surface, kMemGfxThread);
    }
    {
        // UploadTexture2D: by address, inline, streamed.
        const std::string head = "0b000000" "02000000";
        // One description serves the three uploads below; only uploadFlags and the amount of data
        // change between them.
        GfxTextureUploadDesc desc;
        desc.width = 4;
        desc.height = 2;
        desc.format = 4;
        desc.mipCount = 1;
        desc.usageMode = 5;
        desc.colorSpace = 1;
        const std::string tail = "04000000" "02000000" "04000000" "01000000";

        auto byAddress = MakeRecordingClient();
        std::vector<std::uint8_t> pixels(32, 0xab);
        // With this flag the record holds the address of the pixels, not the pixels, so they have
        // to live until the record is read. The fields end at byte 44, 4 bytes are skipped to
        // align the address at 48, and the record ends at 56.
        desc.uploadFlags = 1;
        byAddress->UploadTexture2D(11, 2, pixels.data(), 32, desc);
        EXPECT_EQ(Ring(*byAddress, 56), "53270000" + head + "20000000" + tail + "01000000" "05000000" "01000000"
                                            "eeeeeeee" + Le64(pixels.data()));

        auto inlined = MakeRecordingClient();
        // Without the flag a small upload is copied into the ring. Pixels need no alignment and
        // follow the fields at byte 44, so 44 + 32 = 76 and no ee appears.
        desc.uploadFlags = 0;
        inlined->UploadTexture2D(11, 2, pixels.data(), 32, desc);
        EXPECT_EQ(Ring(*inlined, 76), "53270000" + head + "20000000" + tail + "00000000" "05000000" "01000000" +
                                          Repeat("ab", 32));

        auto streamed = MakeRecordingClient();
        // 32769 bytes, 0x8001, is one more than half the ring and so the smallest size that is
        // streamed. It still fits into the ring as a whole, which matters because no reader would
        // make room.
        std::vector<std::uint8_t> large(kRingSize / 2 + 1, 0xcd);
        streamed->UploadTexture2D(11, 2, large.data(), static_cast<std::uint32_t>(large.size()), desc);
        const std::string start = Ring(*streamed, 48 + 4096 + 8);
        // The size appears twice: among the fields, and again at byte 44 in front of the data,
        // which starts at byte 48.
        EXPECT_EQ(start.substr(0, 96), "53270000" + head + "01800000" + tail + "00000000" "05000000" "01000000" +
                                           "01800000");
        EXPECT_EQ(start.substr(96, 8), "cdcdcdcd");
        // Looks at the last 4 bytes of the first 4096-byte chunk and at the word that follows it,
        // before more data. That word shows that the data is cut up and not written in one run.
        EXPECT_EQ(start.substr(2 * (48 + 4096 - 4), 16), "cdcdcdcd" "d2040000");
    }
    {
        auto client = MakeRecordingClient();
        client->PresentFrame();
        client->PresentFrame();
        // Each record is three words. The last one counts the calls, 1 and then 2; the middle one
        // is 1 for the first call and 0 for the second.
        EXPECT_EQ(Ring(*client, 24), "60270000" "01000000" "01000000" "60270000" "00000000" "02000000");
    }
    {
        auto client = MakeRecordingClient();
        GfxBuffer* buffer = client->CreateVertexBuffer();
        client->UpdateBuffer(buffer, 1, 2, 16, nullptr, 0);
        // Writes no record itself: it hands out memory to fill, and the bytes travel with the
        // record of EndBufferWrite. In the expected text that record therefore follows directly on
        // the one of UpdateBuffer.
        std::uint8_t* staging = static_cast<std::uint8_t*>(client->BeginBufferWrite(buffer, 4, 8));
        ASSERT_NE(staging, nullptr);
        std::memset(staging, 0x5a, 8);
        client->EndBufferWrite(buffer, 8);
        // The creation takes 16 bytes, the update 4 + 4 + 32 = 40, and the write 4 + 4 + 24 + 8 =
        // 40, which makes 96. UpdateBuffer was given null data, so its record has no bytes after
        // the head.
        const std::string expected = "7b270000" "eeeeeeee" + Le64(buffer) +
                                     // 10109 at 16: 4 padding, then the 32-byte head
                                     "7d270000" "eeeeeeee" + Le64(buffer) + "01000000" "02000000" +
                                     "1000000000000000" "00000000" "00000000" +
                                     // 10110 at 56: 4 padding, 24-byte head, bytes(8)
                                     "7e270000" "eeeeeeee" + Le64(buffer) + "0400000000000000" "0800000000000000" +
                                     Repeat("5a", 8);
        EXPECT_EQ(Ring(*client, 96), expected);
        client->DeleteBuffer(buffer);
    }
    {
        auto client = MakeRecordingClient();
        GfxBuffer* index = client->CreateIndexBuffer();
        GfxBuffer* vertex = client->CreateVertexBuffer();
        ChannelAssignments channels;
        channels.Bind(0, 0);
        GfxVertexStream stream{vertex, 12};
        DrawBuffersRange range;
        range.indexCount = 6;
        range.vertexCount = 4;
        client->DrawBuffers(index, &stream, 1, &range, 1, nullptr, &channels);
        // Two creations (16 bytes each), then 10112 at 32: id, padding, 64-byte head.
        const std::string channelsHex = BytesToHex(&channels, sizeof(channels));
        // The two arrays follow the 64-byte head: one stream of 16 bytes, address and stride 12
        // with zeros behind, then one range of 32 bytes with 6 indices in its third word and 4
        // vertices in its sixth.
        const std::string expected = "80270000" "eeeeeeee" + Le64(index) + "01000000" "01000000" +
                                     Repeat("00", 8) + channelsHex + "00000000" +
                                     // streams, 8-aligned (already), then ranges
                                     Le64(vertex) + "0c000000" "00000000" + "00000000" "00000000" "06000000" +
                                     "00000000" "00000000" "04000000" "00000000" + Repeat("00", 4);
        // Skips 64 characters, the 32 bytes of the two creations.
        EXPECT_EQ(Ring(*client, 32 + 8 + 64 + 16 + 32).substr(64), expected);
        client->DeleteBuffer(index);
        client->DeleteBuffer(vertex);
    }
    {
        auto client = MakeRecordingClient();
        ClientComputeProgram handle;
        // Plain byte arrays stand in for the three binding objects. That works because the client
        // records their addresses and does not look inside; the objects themselves have to live
        // until the record is read.
        std::uint8_t kernel[8] = {}, buffers[8] = {}, uniforms[8] = {};
        client->ResolveComputeProgramResources(reinterpret_cast<ComputeProgram*>(&handle),
                                               *reinterpret_cast<ComputeKernelBindings*>(kernel),
                                               *reinterpret_cast<ComputeConstantBufferList*>(buffers),
                                               *reinterpret_cast<ComputeUniformList*>(uniforms), true);
        // The flag takes one byte, and the 7 after it are written as zeros. Bytes skipped for
        // alignment, such as those after the id, stay ee.
        EXPECT_EQ(Ring(*client, 48), "a5270000" "eeeeeeee" + Le64(&handle) + Le64(kernel) + Le64(buffers) +
                                         Le64(uniforms) + "01" + Repeat("00", 7));
    }
    {
        auto client = MakeRecordingClient();
        GpuProgramParameters parameters;
        parameters.AddVectorParam("_Tint", 0, 1, kShaderParamFloat, 4, -1, nullptr);
        parameters.MakeReady();
        TestProgram program(6);
        GpuProgramSet programs;
        // Programs and parameters are matched by slot, so both use index 1. In the record each
        // table is six addresses of 8 bytes, with zeros in the unused slots.
        programs.programs[1] = &program;
        GpuProgramParameterRecords records;
        records.parameters[1] = &parameters;
        client->SetShadersMainThread(programs, &records);
        dynamic_array<std::uint8_t> values(kMemTempAlloc);
        // The expected bytes come from a second run of the same preparation with defaults only.
        // The test thus fixes their size, place and equality, not the value layout.
        parameters.PrepareValues(GetDefaultsOnlyPropertySource(), values, nullptr, nullptr);
        const std::string table = Repeat("00", 8) + Le64(&program) + Repeat("00", 32) + Repeat("00", 8) +
                                  Le64(&parameters) + Repeat("00", 32);
        EXPECT_EQ(Ring(*client, 8 + 96 + 4 + values.size()),
                  "34270000" "eeeeeeee" + table + Le32(static_cast<std::uint32_t>(values.size())) +
                      BytesToHex(values.data(), values.size()));
        // One program of kind 6 makes stages 1 and 2 active, although only slot 1 is filled: the
        // kind decides, not the slot.
        EXPECT_TRUE(client->IsShaderStageActive(1));
        EXPECT_TRUE(client->IsShaderStageActive(2));
        EXPECT_FALSE(client->IsShaderStageActive(3));
    }
}

// The client's own rules, each on a fresh client.
TEST(GfxDeviceClient, ClientCases)
{
    // The first record would begin at byte 0 with its id, so ee in the first 4 bytes means that no
    // record was made.
    const auto nothingWritten = [](GfxDeviceClient& client) { return Ring(client, 4) == "eeeeeeee"; };
    {
        auto client = MakeRecordingClient();
        GfxBlendState blend;
        DeviceBlendState* first = client->CreateBlendState(blend);
        // State objects are kept by description: an equal one gives back the same pointer, and
        // changing one field gives another.
        EXPECT_EQ(client->CreateBlendState(blend), first);
        blend.alphaToMask = 1;
        DeviceBlendState* other = client->CreateBlendState(blend);
        EXPECT_NE(other, first);
        EXPECT_EQ(ReadIds(*client, 2), (std::vector<std::uint32_t>{kGfxCmd_CreateBlendState, kGfxCmd_CreateBlendState}));
        // The address at byte 8, after id and padding, is the handle the client returned, so later
        // records can name the state by it.
        EXPECT_EQ(Ring(*client, 16).substr(16), Le64(first));
    }
    {
        auto client = MakeRecordingClient();
        // These calls leave the fresh client's values as they are, and EndFrame has nothing to
        // tell the worker either. A value that does change, stereo mode 2, is written.
        client->SetInvertProjectionMatrix(false);
        client->SetStereoMode(0, 1.0f);
        client->EndFrame();
        EXPECT_TRUE(nothingWritten(*client));
        client->SetStereoMode(2, 1.0f);
        EXPECT_EQ(Ring(*client, 8), "b4270000" "02000000");
    }
    {
        auto client = MakeRecordingClient();
        // Puts the counter at its highest value. The next fence is 1, not 0, because 0 is what a
        // client without a thread returns and so cannot name a real fence.
        client->SetLastCPUFenceForTesting(0xFFFFFFFFu);
        EXPECT_EQ(client->GetNextCPUFence(), 1u);
        EXPECT_EQ(client->InsertCPUFence(), 1u);
        EXPECT_EQ(client->GetNextCPUFence(), 2u);
        ScopedLogCapture log;
        // Fence 2 is the next one and has not been inserted yet. The wait must report this and
        // return; blocking would hang the test, as no worker is there to reach the fence.
        client->WaitOnCPUFence(2);
        EXPECT_TRUE(log.Contains("CPU fence is invalid or very old!"));

        // Without a thread there is nothing to wait for, and both calls give 0.
        GfxDeviceClient unthreaded(kGfxCreateClientOnly, kRingSize);
        ASSERT_TRUE(unthreaded.Initialize(kGfxRendererMetal));
        EXPECT_EQ(unthreaded.InsertCPUFence(), 0u);
        EXPECT_EQ(unthreaded.GetNextCPUFence(), 0u);
    }
    {
        auto client = MakeRecordingClient();
        EXPECT_FALSE(client->IsScissorEnabled());
        client->SetScissorRect(RectInt{1, 2, 3, 4});
        // Setting a rectangle also turns the scissor on; there is no separate call to enable it.
        EXPECT_TRUE(client->IsScissorEnabled());
        client->DisableScissor();
        EXPECT_FALSE(client->IsScissorEnabled());
    }
    {
        auto client = MakeRecordingClient();
        EXPECT_TRUE(client->BeginRecording());
        // Recordings do not nest: the second call is refused and the first recording goes on.
        EXPECT_FALSE(client->BeginRecording());
        // This call cannot be kept in a list that is played again, so EndRecording reports failure
        // further down.
        client->SetTextureName(12, "albedo");
        // Starts as a value other than null, so that null afterwards proves EndRecording stored
        // it.
        ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(1);
        EXPECT_FALSE(client->EndRecording(&list, nullptr));
        EXPECT_EQ(list, nullptr);
        // A failed end still closes the recording, which lets the next BeginRecording succeed.
        EXPECT_FALSE(client->IsRecording());
        EXPECT_TRUE(client->BeginRecording());
        client->SetViewport(RectInt{0, 0, 8, 8});
        EXPECT_TRUE(client->EndRecording(&list, nullptr));
        ASSERT_NE(list, nullptr);
        EXPECT_GT(list->GetSize(), 0u);
        // Each recording ran once: the worker's stream calls both lists, and
        // holds nothing else of them.
        const auto* ring = static_cast<const std::uint8_t*>(client->GetWorkerStream().GetBuffer());
        // The first call record has its id at byte 0, the list address at 8 and a word at 16. It
        // ends at byte 20, where the second id follows, and byte 24 is already aligned for the
        // second address. Character offsets are twice these.
        EXPECT_EQ(Ring(*client, 20).substr(0, 8), "84270000");
        EXPECT_EQ(Ring(*client, 20).substr(32, 8), "00000000");
        EXPECT_EQ(Ring(*client, 48).substr(40, 8), "84270000");
        EXPECT_EQ(Ring(*client, 32).substr(48, 16), Le64(list));
        // The worker would drop the references the calls took.
        for (std::size_t at : {8u, 24u})
        {
            // The first list was not handed out by EndRecording, so the ring is the only place
            // where the test can find its address.
            const ThreadedDisplayList* called = nullptr;
            std::memcpy(&called, ring + at, sizeof(called));
            called->Release();
        }
        // Gives up the reference from EndRecording, which is separate from the one the call record
        // held.
        list->Release();
    }
    {
        auto client = MakeRecordingClient();
        auto other = MakeRecordingClient();
        RenderSurfaceBase* color = client->AllocRenderSurface(true);
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        other->SetRenderTargets(setup);
        // Copying a client onto itself has to keep its state; a version that cleared the target
        // first would lose the count of 1.
        other->CopyStateFromClient(*other);
        EXPECT_EQ(other->GetActiveRenderTargetCount(), 1);
        // The source has no targets set, so the copy has to clear the old ones, the surface
        // pointer as well as the count.
        other->CopyStateFromClient(*client);
        EXPECT_EQ(other->GetActiveRenderTargetCount(), 0);
        EXPECT_EQ(other->GetActiveRenderColorSurface(0), nullptr);
        LabelledFree(color, kMemGfxThread);
    }
    {
        auto client = MakeRecordingClient();
        ScopedLogCapture log;
        RenderSurfaceBase* color = client->AllocRenderSurface(true);
        RenderSurfaceBase* depth = client->AllocRenderSurface(false);
        color->width = 64;
        color->height = 64;
        // Only the widths differ, 64 against 32, which is enough for the message. The targets are
        // set all the same: the depth surface becomes active and the width is taken from the
        // colour surface.
        depth->width = 32;
        depth->height = 64;
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        client->SetRenderTargets(setup);
        EXPECT_TRUE(log.Contains("Dimensions of color surface does not match dimensions of depth surface"));
        EXPECT_EQ(client->GetActiveRenderDepthSurface(), depth);
        EXPECT_EQ(client->GetCurrentTargetWidth(), 64);

        // One stream more than the limit of 4. The call must be reported even though the buffers
        // are null and there are no ranges.
        GfxVertexStream streams[5] = {};
        client->DrawBuffers(nullptr, streams, 5, nullptr, 0, nullptr, nullptr);
        EXPECT_TRUE(log.Contains("at most 4 vertex streams"));
        LabelledFree(color, kMemGfxThread);
        LabelledFree(depth, kMemGfxThread);
    }
    {
        auto client = MakeRecordingClient();
        GfxBuffer* buffer = client->CreateVertexBuffer();
        client->BeginBufferWrite(buffer, 0, 8);
        ScopedLogCapture log;
        // Claims 100 bytes where 8 were handed out. The client logs this and cuts the size down to
        // 8; writing 100 would copy memory beyond the staging block into the ring.
        client->EndBufferWrite(buffer, 100);
        EXPECT_TRUE(log.Contains("more bytes written than BeginBufferWrite handed out"));
        ThreadedCommandReader reader(client->GetWorkerStream());
        // Steps over the creation record, id and address, to reach the write.
        reader.ReadCommand();
        reader.ReadAddress();
        EXPECT_EQ(reader.ReadCommand(), kGfxCmd_EndBufferWrite);
        const auto* head = static_cast<const std::uint8_t*>(reader.ReadItem(24, 8));
        ASSERT_NE(head, nullptr);
        // The 24-byte head is buffer address, offset and size, so the size starts at byte 16.
        EXPECT_EQ(BytesToHex(head + 16, 8), "0800000000000000");
        client->DeleteBuffer(buffer);
    }
    {
        ScopedLogCapture log;
        // Null is a possible result of this function, here for a secondary client, so callers have
        // to check for it.
        EXPECT_EQ(CreateGfxDeviceClient(kGfxRendererMetal, kGfxCreateSecondary, false), nullptr);
    }
}

namespace
{
// Matches the factory type the worker expects. The argument is ignored, so a recording device is
// made whatever renderer is asked for.
GfxDevice* MakeRecordingDevice(int)
{
    return new RecordingGfxDevice();
}

// Removes what differs by design: the client resolves vertex declarations on
// first draw, interns state objects itself (a repeated creation reaches the
// device once), answers the back buffers from its own records, copies the
// device's hook value at each frame, and its own transform keeping asks the
// device for its projection convention.
std::vector<std::string> Canonical(std::vector<std::string> log)
{
    // Comparisons run both logs through here, since the direct log also holds lines that the
    // client answers itself. The projection test looks for the prefix t0, so a log from another
    // thread has to be renamed first.
    std::vector<std::string> kept;
    std::set<std::string> created;
    for (std::string& line : log)
    {
        if (line.find("GetVertexDeclaration") != std::string::npos || line.find("QueryHookB") != std::string::npos ||
            line.find("GetBackBuffer") != std::string::npos ||
            line.rfind("t0 CalculateDeviceProjectionMatrix", 0) == 0)
            continue;
        // Only lines that create a state reach the set. The first one with a given text is kept
        // and later equal ones are dropped; a creation with other arguments is another text and
        // stays.
        if (line.find("State(") != std::string::npos && line.find(" Create") != std::string::npos &&
            !created.insert(line).second)
            continue;
        kept.push_back(std::move(line));
    }
    return kept;
}

// One frame as a render loop draws it.
void DrawScriptedFrame(GfxDevice& device)
{
    // Covers the calls of a whole frame in the order a device expects them: targets before the
    // clear, states and buffers before the draws, and the buffers deleted after the frame is
    // presented.
    device.BeginFrame();
    RenderTargetSetup setup;
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.depth = device.GetBackBufferDepthSurface();
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt{0, 0, 64, 48});
    const float color[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    device.Clear(kGfxClearAll, color, 1.0f, 0);
    GfxBlendState blendDesc;
    GfxDepthState depthDesc;
    GfxRasterState rasterDesc;
    GfxStencilState stencilDesc;
    device.SetBlendState(device.CreateBlendState(blendDesc));
    device.SetDepthState(device.CreateDepthState(depthDesc));
    device.SetRasterState(device.CreateRasterState(rasterDesc));
    device.SetStencilState(device.CreateStencilState(stencilDesc), 1);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    device.SetViewMatrix(matrix);
    device.SetProjectionMatrix(matrix);
    GfxBuffer* vertices = device.CreateVertexBuffer();
    GfxBuffer* indices = device.CreateIndexBuffer();
    std::vector<float> vertexData(4 * 3, 0.5f);
    const std::uint16_t indexData[6] = {0, 1, 2, 2, 1, 3};
    // 4 vertices of 3 floats make 48 bytes, which matches the stride of 12 used by the draws.
    device.UpdateBuffer(vertices, 0, 0, static_cast<std::uint32_t>(vertexData.size() * 4), vertexData.data(), 0);
    device.UpdateBuffer(indices, 0, 0, sizeof(indexData), indexData, 0);
    VertexChannelLayout layout;
    layout.channels[0] = {0, 0, kVertexFormatFloat, 3};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    ChannelAssignments channels;
    channels.Bind(0, 0);
    const GfxTextureBinding binding{0, -1, 17};
    device.SetTextures(1, 1, &binding);
    for (int i = 0; i < 3; ++i)
    {
        // The three draws differ only in the world matrix, moved along x by 0, 1 and 2.
        matrix.Get(0, 3) = static_cast<float>(i);
        device.SetWorldMatrix(matrix);
        GfxVertexStream stream{vertices, 12};
        DrawBuffersRange range;
        range.indexCount = 6;
        range.vertexCount = 4;
        device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, &channels);
    }
    // Write and end belong together: if no memory is handed out, both are left out.
    if (void* mapped = device.BeginBufferWrite(vertices, 0, 12))
    {
        std::memset(mapped, 0x11, 12);
        device.EndBufferWrite(vertices, 12);
    }
    device.DisableScissor();
    device.EndFrame();
    device.PresentFrame();
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
}

// Calls of a seeded generator, with arguments it draws.
void DrawGeneratedCalls(GfxDevice& device, unsigned seed)
{
    // The same seed gives the same numbers, and nothing the device returns has an influence on
    // them. That is why two devices receive identical calls.
    std::mt19937 random(seed);
    std::vector<GfxBuffer*> buffers;
    for (int i = 0; i < 600; ++i)
    {
        // Drawn for each step even if the chosen call does not use it, which keeps the sequence
        // independent of the branches below.
        const int value = static_cast<int>(random() % 1000);
        switch (random() % 13)
        {
            case 0: device.SetViewport(RectInt{value, value / 2, 64, 32}); break;
            case 1: device.SetScissorRect(RectInt{0, 0, value, value}); break;
            case 2: device.DisableScissor(); break;
            case 3:
            {
                GfxRasterState raster;
                raster.cullMode = value % 3;
                device.SetRasterState(device.CreateRasterState(raster));
                break;
            }
            // Gives -1, 0 or 1.
            case 4: device.SetForceCullMode(value % 3 - 1); break;
            case 5: device.SetGlobalDepthBias(static_cast<float>(value), 1.0f); break;
            case 6: buffers.push_back(device.CreateVertexBuffer()); break;
            case 7:
                if (!buffers.empty())
                {
                    // The size can be 0, so empty updates are covered as well. Updates go to the
                    // newest buffer and are left out while none exists.
                    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(value), static_cast<std::uint8_t>(i));
                    device.UpdateBuffer(buffers.back(), 0, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data(), 0);
                }
                break;
            case 8:
                if (!buffers.empty())
                {
                    device.DeleteBuffer(buffers.back());
                    buffers.pop_back();
                }
                break;
            case 9: device.SetWireframe(value % 2 == 0); break;
            case 10: device.InsertCustomMarker(value); break;
            case 11:
                // More than half of a 64 KiB ring: streamed in chunks.
                if (!buffers.empty())
                {
                    std::vector<std::uint8_t> bytes(40000 + static_cast<std::size_t>(value), static_cast<std::uint8_t>(value));
                    device.UpdateBuffer(buffers.back(), 1, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data(), 0);
                }
                break;
            // Number 12, the one value without a case of its own.
            default:
            {
                const float color[4] = {0.0f, 0.0f, 0.0f, static_cast<float>(value)};
                device.Clear(kGfxClearColor, color, 1.0f, 0);
                break;
            }
        }
    }
    // Buffers still open are deleted, so the real device sees an end to each creation.
    for (GfxBuffer* buffer : buffers)
        device.DeleteBuffer(buffer);
}

template <typename Script>
void ExpectSameLogs(Script script)
{
    RecordingGfxDevice direct;
    // The client asks for the back buffers when it starts.
    direct.GetBackBufferColorSurface();
    direct.GetBackBufferDepthSurface();
    // Drops the two queries just made, so the log starts with the script.
    direct.ClearLog();
    script(static_cast<GfxDevice&>(direct));

    // Has to be in place before Initialize, which makes the real device through it.
    GfxDeviceWorker::SetRealDeviceFactory(&MakeRecordingDevice);
    // With no flags set there is no worker thread. The calls reach the real device on this thread,
    // so its log can be read right after the script.
    auto client = std::make_unique<GfxDeviceClient>(0u, kRingSize);
    ASSERT_TRUE(client->Initialize(kGfxRendererMetal));
    auto* real = static_cast<RecordingGfxDevice*>(client->GetRealDevice());
    // Drops the calls made during start-up, the counterpart of the cleared log on the direct side.
    real->ClearLog();
    script(static_cast<GfxDevice&>(*client));
    // Copied before the client is destroyed, because the real device is not to be used after that.
    const std::vector<std::string> throughClient = Canonical(real->GetLog());
    client.reset();
    GfxDeviceWorker::SetRealDeviceFactory(nullptr);
    EXPECT_EQ(Canonical(direct.GetLog()), throughClient);
}
} // namespace

// Through a worker thread: the same calls, all made on the one thread that
// owns the device, after the ring has wrapped and made the client wait.
template <typename Script>
void ExpectSameLogsThroughTheWorker(Script script)
{
    RecordingGfxDevice direct;
    direct.GetBackBufferColorSurface();
    direct.GetBackBufferDepthSurface();
    direct.ClearLog();
    script(static_cast<GfxDevice&>(direct));

    GfxDeviceWorker::SetRealDeviceFactory(&MakeRecordingDevice);
    auto client = std::make_unique<GfxDeviceClient>(kGfxCreateThreaded, kRingSize);
    ASSERT_TRUE(client->Initialize(kGfxRendererMetal));
    // The device exists by now, so the factory can be taken back before the script runs.
    GfxDeviceWorker::SetRealDeviceFactory(nullptr);
    // Without a running thread the comparison would prove nothing about the worker.
    ASSERT_TRUE(client->GetWorker()->IsRunningThread());
    auto* real = static_cast<RecordingGfxDevice*>(client->GetRealDevice());
    real->ClearLog();
    script(static_cast<GfxDevice&>(*client));
    // Waits until the worker has carried out what is still in the ring. Without it the log could
    // be read while the worker is adding to it, and its last calls would be missing.
    client->FinishRendering();
    std::vector<std::string> lines = real->GetLog();
    client.reset();

    std::vector<std::string> throughWorker;
    std::string thread;
    for (std::string& line : lines)
    {
        // A log line starts with a tag for the thread that made the call, such as t0, followed by
        // a space. The lines skipped below are left out before the tag is compared, as they may
        // come from another thread.
        const std::string prefix = line.substr(0, line.find(' '));
        // The client's transform keeping asks the device for its projection
        // convention, a computation that touches no device state.
        if (line.find("ThreadOwnership") != std::string::npos || line.find("FinishRendering") != std::string::npos ||
            line.compare(prefix.size(), 33, " CalculateDeviceProjectionMatrix(") == 0)
            continue;
        // The first line that is kept decides which thread counts as the owner, and the others
        // have to match it.
        if (thread.empty())
            thread = prefix;
        EXPECT_EQ(prefix, thread) << line;
        // Renamed to t0, the tag of the direct log, so that the texts can be equal and Canonical
        // recognises its prefix.
        throughWorker.push_back("t0" + line.substr(prefix.size()));
    }
    // t0 is the thread of the test itself; seeing it here would mean that the device was called
    // without the worker.
    EXPECT_NE(thread, "t0");
    EXPECT_EQ(Canonical(direct.GetLog()), Canonical(throughWorker));
}

TEST(GfxDeviceClient, DirectAndThroughTheWorkerThreadLogTheSameCalls)
{
    // The scripted frame covers the usual order of calls, the generated ones unusual orders and
    // uploads that make the ring wrap.
    ExpectSameLogsThroughTheWorker([](GfxDevice& device) { DrawScriptedFrame(device); });
    for (unsigned seed : {1u, 7u, 42u})
        ExpectSameLogsThroughTheWorker([seed](GfxDevice& device) { DrawGeneratedCalls(device, seed); });
}

TEST(GfxDeviceClient, DirectAndThroughTheClientLogTheSameCalls)
{
    // The same scripts without a thread. If this test passes and the threaded one fails, the fault
    // lies in the hand-over between threads, not in how calls are translated.
    ExpectSameLogs([](GfxDevice& device) { DrawScriptedFrame(device); });
    for (unsigned seed : {1u, 7u, 42u})
        ExpectSameLogs([seed](GfxDevice& device) { DrawGeneratedCalls(device, seed); });
}
