/*
 * Follows a graphics device from the choice of mode to its destruction. Command-line switches
 * become a requested threading mode, which is combined with processor count, batch mode and API
 * into a plan of renderer and creation flags; other tests then create devices and look at what is
 * published globally. The command line, requested mode, current device and id counters belong to
 * the process, so the tests reset or tear down what they change. A device that gets published is
 * destroyed before its test ends.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxShellQueries.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace
{
// Sets the process's command line for one test and restores an empty one.
class ScopedArgv
{
public:
    // The list is kept as a member so that the pointers handed over stay valid for the whole
    // scope. The program name goes in front because argument 0 is not a switch. The requested mode
    // is a separate global, so it is cleared too.
    explicit ScopedArgv(std::vector<const char*> arguments) : m_Arguments(std::move(arguments))
    {
        m_Arguments.insert(m_Arguments.begin(), "orvan-test");
        SetupArgv(int(m_Arguments.size()), m_Arguments.data());
        SetRequestedGfxThreadingMode(kGfxRequestNone);
    }
    ~ScopedArgv()
    {
        // Static storage keeps this array valid after the destructor has returned.
        static const char* s_Empty[] = {"orvan-test"};
        SetupArgv(1, s_Empty);
        SetRequestedGfxThreadingMode(kGfxRequestNone);
    }

private:
    std::vector<const char*> m_Arguments;
};

// One row of the table: a label for failure messages, the inputs to the plan, then the expected
// renderer and the exact flag mask.
struct ModeCase
{
    const char* name;
    std::vector<const char*> switches;
    int processors;
    bool interactive;
    int api;
    int renderer;
    std::uint32_t flags;
};

// What the creation flags mean for the device that is made.
const char* DeviceKind(std::uint32_t flags)
{
    // Direct has to be tested first, since a direct plan can carry the threaded bit as well. T | D
    // reads as "direct", not as a client with a worker.
    if ((flags & kGfxCreateDirect) != 0)
        return "direct";
    return (flags & kGfxCreateThreaded) != 0 ? "client with worker" : "client without worker thread";
}

TEST(GfxDeviceSetup, ModesAndFlagsFromSwitchesProcessorsBatchModeAndApi)
{
    const std::uint32_t T = kGfxCreateThreaded;
    const std::uint32_t D = kGfxCreateDirect;
    // Without a switch, the threaded bit needs several processors and an interactive session;
    // losing either one clears it, and -force-gfx-mt brings it back. The direct bit is added on
    // top and does not clear the threaded one, so es3 gives T | D by default but only D with
    // -force-gfx-st. An API with no renderer still gets its flags computed.
    const ModeCase kCases[] = {
        // Metal may run behind the threaded client.
        {"metal, no switch", {}, 4, true, 4, kGfxRendererMetal, T},
        {"metal, st", {"-force-gfx-st"}, 4, true, 4, kGfxRendererMetal, 0},
        {"metal, direct", {"-force-gfx-direct"}, 4, true, 4, kGfxRendererMetal, T | D},
        {"metal, direct beats mt", {"-force-gfx-mt", "-force-gfx-direct"}, 4, true, 4, kGfxRendererMetal, T | D},
        {"metal, one processor", {}, 1, true, 4, kGfxRendererMetal, 0},
        {"metal, one processor, mt", {"-force-gfx-mt"}, 1, true, 4, kGfxRendererMetal, T},
        {"metal, batch mode", {}, 4, false, 4, kGfxRendererMetal, 0},
        {"metal, batch mode, mt", {"-force-gfx-mt"}, 4, false, 4, kGfxRendererMetal, T},
        // OpenGL ES is always direct.
        {"es3, no switch", {}, 4, true, 3, kGfxRendererOpenGLES3x, T | D},
        {"es3, mt", {"-force-gfx-mt"}, 4, true, 3, kGfxRendererOpenGLES3x, T | D},
        {"es3, st", {"-force-gfx-st"}, 4, true, 3, kGfxRendererOpenGLES3x, D},
        {"es2, batch mode", {}, 4, false, 2, kGfxRendererOpenGLES20, D},
        // No renderer.
        {"api 7", {}, 4, true, 7, kGfxRendererNone, T | D},
    };
    for (const ModeCase& c : kCases)
    {
        ScopedArgv argv(c.switches);
        // Has to come after the scoped command line, whose constructor clears the requested mode.
        // The scope ends with each row, so no request leaks into the next.
        ReadGfxThreadingSwitches();
        const GfxDeviceCreationPlan plan =
            PlanGfxDeviceCreation(GetRequestedGfxThreadingMode(), c.processors, c.interactive, c.api, 0);
        EXPECT_EQ(plan.renderer, c.renderer) << c.name;
        EXPECT_EQ(plan.flags, c.flags) << c.name << ": " << DeviceKind(plan.flags) << " instead of "
                                       << DeviceKind(c.flags);
    }
}

TEST(GfxDeviceSetup, SwitchOrderAndCallerFlags)
{
    {
        // Contradicting switches do not cancel out: this pair ends as a single-threaded request.
        ScopedArgv argv({"-force-gfx-mt", "-force-gfx-st"});
        ReadGfxThreadingSwitches();
        EXPECT_EQ(GetRequestedGfxThreadingMode(), kGfxRequestSingleThreaded);
    }
    {
        ScopedArgv argv({});
        ReadGfxThreadingSwitches();
        EXPECT_EQ(GetRequestedGfxThreadingMode(), kGfxRequestNone);
    }
    // The mode is passed in directly, so no command line is needed. The caller's own flag must
    // come through beside the computed threaded bit.
    const GfxDeviceCreationPlan plan = PlanGfxDeviceCreation(kGfxRequestNone, 4, true, 4, kGfxCreateSecondary);
    EXPECT_EQ(plan.flags, kGfxCreateThreaded | kGfxCreateSecondary);
}

// The callback takes no argument, so the count is kept in a global and set to zero by the test
// that uses it.
int s_CreatingCalls = 0;
void CountCreating()
{
    ++s_CreatingCalls;
}

TEST(GfxDeviceSetup, BatchModeMakesThePublishedNullDevice)
{
    ScopedArgv argv({"-batchmode", "-force-gfx-jobs"});
    s_CreatingCalls = 0;
    GlobalCallbacks::Get().gfxDeviceCreating.Register(CountCreating);
    // A device left over from elsewhere would make the checks below meaningless, so the test stops
    // here if one exists.
    ASSERT_FALSE(IsGfxDevice());

    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetGfxDevice(), device);
    // In direct mode the published device and the real one are the same object, and the calling
    // thread owns it. There is no client in between.
    EXPECT_EQ(GetRealGfxDevice(), device);
    EXPECT_TRUE(IsRealGfxDeviceThread());
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirect);
    EXPECT_EQ(s_CreatingCalls, 1);
    EXPECT_TRUE(IsGfxJobsForcedByCommandLine());
    EXPECT_NE(TextureIdMap::Get(), nullptr);

    // A non-empty string is planted so that the clearing done by destruction becomes visible.
    GetGraphicsCaps().rendererString = "Null";
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(GetGfxDevice(), nullptr);
    EXPECT_EQ(TextureIdMap::Get(), nullptr);
    EXPECT_TRUE(GetGraphicsCaps().rendererString.empty());
    // Left registered, the callback would go on counting devices made by later tests.
    GlobalCallbacks::Get().gfxDeviceCreating.Unregister(CountCreating);
}

int NoRendererApi()
{
    return 9;
}

TEST(GfxDeviceSetup, UnknownRenderersCreateNothing)
{
    ScopedArgv argv({"-batchmode"});
    for (int renderer : {0, kGfxRendererNone, 12, 99})
        EXPECT_EQ(CreateRealGfxDevice(renderer), nullptr) << renderer;

    // Makes the API query answer 9, for which no renderer exists. Initialization then has to
    // return null and publish nothing.
    SetGfxShellQueries(NoRendererApi, nullptr);
    EXPECT_EQ(InitializeGfxDevice(0), nullptr);
    EXPECT_FALSE(IsGfxDevice());
    // The query is global, so it is taken out again before other tests plan a device.
    SetGfxShellQueries(nullptr, nullptr);
}

TEST(GfxDeviceSetup, AClientWithoutARealDeviceIsNoDevice)
{
    // No creator makes the renderer here: the client's worker gets no device.
    EXPECT_EQ(CreateGfxDevice(kGfxRendererMetal, kGfxCreateThreaded), nullptr);
    // A failed creation must not leave half of the threaded setup behind: the mode reads as direct
    // and no real device remains.
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirect);
    EXPECT_EQ(GetRealGfxDevice(), nullptr);
}

TEST(GfxDeviceSetup, RealDeviceBelongsToTheThreadThatSetIt)
{
    ScopedArgv argv({"-batchmode"});
    GfxDevice* client = CreateRealGfxDevice(kGfxRendererOpenGLES3x);
    ASSERT_NE(client, nullptr);
    SetGfxDevice(client);
    // Both flags start at the value that fails their check, so a thread that never ran could not
    // pass the test.
    bool workerOwns = false;
    bool mainOwnsWhileWorkerHolds = true;
    std::thread worker([&] {
        SetRealGfxDevice(CreateRealGfxDevice(kGfxRendererOpenGLES3x));
        workerOwns = IsRealGfxDeviceThread();
    });
    // Joining first makes the worker's plain bool safe to read here. Ownership outlasts the thread
    // that took it, so the main thread is still not the owner.
    worker.join();
    mainOwnsWhileWorkerHolds = IsRealGfxDeviceThread();
    EXPECT_TRUE(workerOwns);
    EXPECT_FALSE(mainOwnsWhileWorkerHolds);
    EXPECT_NE(GetRealGfxDevice(), client);
    // The worker has ended, so the main thread takes ownership over before it destroys the real
    // device.
    SetRealGfxDeviceOwnerThread();
    EXPECT_TRUE(IsRealGfxDeviceThread());
    DestroyRealGfxDevice();
    // With the separate real device gone, the query falls back to the published client, which is
    // destroyed last.
    EXPECT_EQ(GetRealGfxDevice(), client);
    DestroyGfxDevice();
}

TEST(GfxDeviceSetup, TextureIdsStartAtElevenAndThreadsNeverShare)
{
    ScopedArgv argv({"-batchmode"});
    // The counters are shared by the whole process. Without the reset, the exact ids below would
    // depend on which tests ran before.
    ResetGfxDeviceIdCountersForTesting();
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->CreateTextureID(), 11u);
    EXPECT_EQ(device->CreateComputeBufferID(), 1u);

    constexpr int kPerThread = 10000;
    // Each thread fills its own vector, so the device's id counter is the only thing they contend
    // for. Four threads draw 40000 ids in total.
    std::vector<TextureID> ids[4];
    std::vector<std::thread> threads;
    for (std::vector<TextureID>& out : ids)
        threads.emplace_back([&out, device] {
            for (int i = 0; i < kPerThread; ++i)
                out.push_back(device->CreateTextureID());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<TextureID> all;
    for (const std::vector<TextureID>& out : ids)
        all.insert(all.end(), out.begin(), out.end());
    // Sorting puts equal ids side by side, so one pass over neighbours finds a duplicate from any
    // pair of threads. The smallest must be 12, as 11 was taken above.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.front(), 12u);
    EXPECT_EQ(std::find(all.begin(), all.end(), 0u), all.end());
    // This device was never published, so it is deleted directly and not through the global
    // teardown.
    delete device;
}
} // namespace
