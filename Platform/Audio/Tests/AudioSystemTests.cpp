/*
 * Checks the system object from its settings before init, through drivers, faults and 3D values,
 * to close and a second start, and also the error texts and the memory hooks. The fixture tests
 * receive m_System before init, so they can try settings and drivers first; they then call init
 * directly when its result matters, or the fixture's Init() when they only need a running mixer.
 * Fake drivers, the list hook and the output choice are set by free functions outside the system,
 * so they have to be in place before the call that reads them. Rendering happens when a test calls
 * advance() on the output handle.
 */
#include "Platform/Audio/AudioSystem.h"

#include "Platform/Audio/Tests/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AudioKit
{
struct SystemTestAccess
{
    // Whether another thread (the mixer) could take the model lock now.
    static bool ModelLockFree(System& system)
    {
        if (!system.m_Lock.try_lock())
            return false;
        // The lock was taken only to learn that it was free. It goes back before the answer, since
        // the listing call that ran the hook continues afterwards.
        system.m_Lock.unlock();
        return true;
    }
};
} // namespace AudioKit

namespace
{
using namespace AudioKitTest;

TEST(AudioKitResult, TextsOfTheCodesCallersQuote)
{
    struct Case
    {
        RESULT code;
        const char* text;
    };
    // 96 and -1 lie just outside the valid codes 0 to 95 and must share the fallback text. A new
    // code 96 would need both this table and the loop bound below changed.
    constexpr Case kCases[] = {
        {OK, "No errors."},
        {ERR_CHANNEL_ALLOC, "Error trying to allocate a channel."},
        {ERR_FILE_BAD, "Error loading file."},
        {ERR_FILE_NOTFOUND, "File not found."},
        {ERR_FORMAT, "Unsupported file or audio format."},
        {ERR_INVALID_PARAM, "An invalid parameter was passed to this function."},
        {ERR_NOTREADY, "Operation could not be performed because specified sound/DSP connection is not ready."},
        {96, "Unknown error."},
        {-1, "Unknown error."},
    };
    for (const Case& c : kCases)
        EXPECT_STREQ(ErrorString(c.code), c.text) << c.code;
    // Each code from 0 to 95 needs a text of its own kind: the fallback is reserved for numbers
    // outside the range, so a gap in the table of texts shows up here.
    for (RESULT code = 0; code <= 95; ++code)
        EXPECT_STRNE(ErrorString(code), "Unknown error.") << code;
}

using AudioSystemTest = CaptureFixture;

TEST_F(AudioSystemTest, SettingsBeforeInitAreCheckedAndRefusedAfterIt)
{
    struct Case
    {
        const char* name;
        RESULT (*call)(System*);
        RESULT expected;
    };
    // The cases run in this order on one system, and accepted settings stay in force for the later
    // cases and for the read-back below. The lambdas capture nothing, which lets them convert to
    // the plain function pointer in Case.
    const Case kCases[] = {
        // Speaker modes: stereo mixing only.
        {"stereo", [](System* s) { return s->setSpeakerMode(SPEAKERMODE_STEREO); }, OK},
        {"mono", [](System* s) { return s->setSpeakerMode(SPEAKERMODE_MONO); }, ERR_INVALID_SPEAKER},
        {"5.1", [](System* s) { return s->setSpeakerMode(SPEAKERMODE_5POINT1); }, ERR_INVALID_SPEAKER},
        {"mode 9", [](System* s) { return s->setSpeakerMode(9); }, ERR_INVALID_PARAM},
        // Software format: 8000..192000 Hz, stereo output.
        {"rate 7999", [](System* s) { return s->setSoftwareFormat(7999, SOUND_FORMAT_PCMFLOAT, 0, 8, 1); }, ERR_INVALID_PARAM},
        {"rate 192001", [](System* s) { return s->setSoftwareFormat(192001, SOUND_FORMAT_PCMFLOAT, 0, 8, 1); }, ERR_INVALID_PARAM},
        {"rate 8000", [](System* s) { return s->setSoftwareFormat(8000, SOUND_FORMAT_PCMFLOAT, 0, 8, 1); }, OK},
        {"six outputs", [](System* s) { return s->setSoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 6, 8, 1); }, ERR_INVALID_SPEAKER},
        {"buffer 0", [](System* s) { return s->setDSPBufferSize(0, 4); }, ERR_INVALID_PARAM},
        {"buffer 512", [](System* s) { return s->setDSPBufferSize(512, 2); }, OK},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.call(m_System), c.expected) << c.name;

    // The last accepted format was 8000 Hz; the later call with 48000 Hz and six outputs was
    // refused. Reading 8000 therefore shows that a refused call leaves the old format whole. The
    // output count passed as 0 reads back as 2.
    int rate = 0;
    int outputs = 0;
    int inputs = 0;
    ASSERT_EQ(m_System->getSoftwareFormat(&rate, nullptr, &outputs, &inputs, nullptr, nullptr), OK);
    EXPECT_EQ(rate, 8000);
    EXPECT_EQ(outputs, 2);
    EXPECT_EQ(inputs, 8);

    // Stereo was accepted before init, so its refusal now comes from the running state and not
    // from the value. A second init is refused in the same way.
    ASSERT_EQ(m_System->init(16, 0, nullptr), OK);
    EXPECT_EQ(m_System->setSpeakerMode(SPEAKERMODE_STEREO), ERR_INITIALIZED);
    EXPECT_EQ(m_System->setDSPBufferSize(1024, 4), ERR_INITIALIZED);
    EXPECT_EQ(m_System->setSoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 0, 8, 1), ERR_INITIALIZED);
    EXPECT_EQ(m_System->init(16, 0, nullptr), ERR_INITIALIZED);
}

TEST_F(AudioSystemTest, AdvanceMovesTheDSPClockByWholeBlocks)
{
    // With blocks of 1024 frames, advancing by 4096 renders exactly four blocks.
    Init(1024);
    ASSERT_EQ(m_System->getOutputHandle()->advance(4096), OK);
    // Starts at 1 so that the 0 expected below must have been written by the call.
    unsigned hi = 1;
    unsigned lo = 0;
    ASSERT_EQ(m_System->getDSPClock(&hi, &lo), OK);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 4096u);
    // The clock counts frames, but the capture holds interleaved samples: 4096 stereo frames give
    // 8192 values.
    EXPECT_EQ(m_System->getOutputHandle()->captured().size(), 4096u * 2);
}

TEST_F(AudioSystemTest, CloseKeepsTheObjectForAnotherInit)
{
    Init();
    ChannelGroup* group = nullptr;
    ASSERT_EQ(m_System->createChannelGroup("a", &group), OK);
    ASSERT_EQ(group->release(), OK);
    ASSERT_EQ(m_System->close(), OK);
    ChannelGroup* master = nullptr;
    EXPECT_EQ(m_System->getMasterChannelGroup(&master), ERR_UNINITIALIZED);
    EXPECT_EQ(m_System->update(), ERR_UNINITIALIZED);
    // The output goes away with close, so a handle fetched earlier must not be kept; ask for it
    // again after the next init.
    EXPECT_EQ(m_System->getOutputHandle(), nullptr);
    // Settings are open again, and a second start runs.
    EXPECT_EQ(m_System->setOutput(OUTPUTTYPE_NOSOUND), OK);
    EXPECT_EQ(m_System->init(16, 0, nullptr), OK);
    int output = 0;
    m_System->getOutput(&output);
    EXPECT_EQ(output, OUTPUTTYPE_NOSOUND);
}

TEST_F(AudioSystemTest, FakeDriversAnswerNamesGuidsCapsAndOpenFailures)
{
    // The position in the list is the driver index: 0 is Speakers, 1 is Broken. The last field is
    // the result that opening the driver gives.
    SetPlatformFakeDrivers({
        {"Speakers", MakeGuid(1), CAPS_OUTPUT_FORMAT_PCMFLOAT, SPEAKERMODE_STEREO, 48000, OK},
        {"Broken", MakeGuid(2), CAPS_NONE, SPEAKERMODE_MONO, 44100, ERR_OUTPUT_INIT},
    });
    int count = 0;
    ASSERT_EQ(m_System->getNumDrivers(&count), OK);
    ASSERT_EQ(count, 2);
    char name[64];
    GUID guid = {};
    ASSERT_EQ(m_System->getDriverInfo(1, name, sizeof(name), &guid), OK);
    EXPECT_STREQ(name, "Broken");
    EXPECT_EQ(guid.Data1, 2u);
    // Both start at -1, so values left unwritten could not pass for a real answer.
    int caps = -1;
    int speakerMode = -1;
    ASSERT_EQ(m_System->getDriverCaps(1, &caps, nullptr, &speakerMode), OK);
    EXPECT_EQ(caps, CAPS_NONE);
    EXPECT_EQ(speakerMode, SPEAKERMODE_MONO);
    EXPECT_EQ(m_System->getDriverInfo(2, name, sizeof(name), &guid), ERR_INVALID_PARAM);

    // Opening the broken driver fails with 60; the no-sound output still runs.
    ASSERT_EQ(m_System->setDriver(1), OK);
    EXPECT_EQ(m_System->init(16, 0, nullptr), ERR_OUTPUT_INIT);
    ASSERT_EQ(m_System->setOutput(OUTPUTTYPE_NOSOUND), OK);
    EXPECT_EQ(m_System->init(16, 0, nullptr), OK);
}

// Listing devices can take long on a real device layer: the mixer thread
// must not wait on the model lock meanwhile, before init or while running.
TEST_F(AudioSystemTest, DriverQuestionsListDevicesWithoutTheModelLock)
{
    SetPlatformFakeDrivers({{"Speakers", MakeGuid(1)}});
    struct Listing
    {
        System* system = nullptr;
        int calls = 0;
        int locked = 0;
    } listing{m_System};
    // The hook is a plain function pointer and cannot capture, so the counters travel through the
    // context pointer.
    const auto hook = [](void* context) {
        auto& seen = *static_cast<Listing*>(context);
        ++seen.calls;
        if (!SystemTestAccess::ModelLockFree(*seen.system))
            ++seen.locked;
    };
    // Sets the hook only around the three questions and removes it before returning. The hook
    // points at a local of this test, so it must not stay set once the test ends.
    const auto ask = [&] {
        SetPlatformDriverListHook(hook, &listing);
        int count = 0;
        char name[32];
        int caps = 0;
        EXPECT_EQ(m_System->getNumDrivers(&count), OK);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(m_System->getDriverInfo(0, name, sizeof(name), nullptr), OK);
        EXPECT_EQ(m_System->getDriverCaps(0, &caps, nullptr, nullptr), OK);
        SetPlatformDriverListHook(nullptr, nullptr);
    };
    ask();
    Init();
    ask();
    // Three questions asked twice make at least 6 listings; a question may list more than once.
    // Init() runs between the two rounds with no hook set, so its own listings are not counted.
    EXPECT_GE(listing.calls, 6);
    EXPECT_EQ(listing.locked, 0);
}

TEST_F(AudioSystemTest, RunningDriverChangeAndDeviceListCallback)
{
    SetPlatformFakeDrivers({
        {"One", MakeGuid(1)},
        {"Two", MakeGuid(2), CAPS_NONE, SPEAKERMODE_STEREO, 48000, ERR_OUTPUT_INIT},
        {"Three", MakeGuid(3)},
    });
    Init();
    // The callback captures nothing, so it can reach only static counters. Statics outlive the
    // test body, hence the explicit reset for repeated runs.
    static int s_Calls;
    static int s_LastType;
    s_Calls = 0;
    s_LastType = -1;
    m_System->setCallback([](System*, int type, void*, void*) -> RESULT {
        ++s_Calls;
        s_LastType = type;
        return OK;
    });
    // While running, setDriver opens the device at once, so the open failure comes back from this
    // call and not from init. The valid changes after it must still work, and advance shows that
    // the mixer survived them.
    EXPECT_EQ(m_System->setDriver(1), ERR_OUTPUT_INIT);
    EXPECT_EQ(m_System->setDriver(0), OK);
    EXPECT_EQ(m_System->setDriver(2), OK);
    int driver = -1;
    m_System->getDriver(&driver);
    EXPECT_EQ(driver, 2);
    EXPECT_EQ(m_System->getOutputHandle()->advance(256), OK);

    // Changing the driver is no change of the device list, so this update must stay silent.
    ASSERT_EQ(m_System->update(), OK);
    EXPECT_EQ(s_Calls, 0);
    // Hot-plug: the list changes, the next update tells, once.
    SetPlatformFakeDrivers({{"One", MakeGuid(1)}});
    ASSERT_EQ(m_System->update(), OK);
    ASSERT_EQ(m_System->update(), OK);
    EXPECT_EQ(s_Calls, 1);
    EXPECT_EQ(s_LastType, SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED);
}

TEST_F(AudioSystemTest, NoDriverFailsInit)
{
    SetPlatformFakeDrivers({});
    // Starts at -1 to tell a written 0 from an untouched variable. An empty list is a valid answer
    // to the count, but init has nothing to open.
    int count = -1;
    ASSERT_EQ(m_System->getNumDrivers(&count), OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m_System->init(16, 0, nullptr), ERR_OUTPUT_INIT);
}

TEST_F(AudioSystemTest, InjectedFaultsAnswerOnceThenClear)
{
    // Without a count, a fault answers one call: this init fails and the Init() below succeeds.
    // With a count of 2, the first two createChannelGroup calls fail and the third works.
    m_System->injectFault(FaultPoint::Init, ERR_MEMORY);
    EXPECT_EQ(m_System->init(16, 0, nullptr), ERR_MEMORY);
    Init();
    m_System->injectFault(FaultPoint::CreateChannelGroup, ERR_INTERNAL, 2);
    ChannelGroup* group = nullptr;
    EXPECT_EQ(m_System->createChannelGroup("a", &group), ERR_INTERNAL);
    EXPECT_EQ(m_System->createChannelGroup("a", &group), ERR_INTERNAL);
    EXPECT_EQ(m_System->createChannelGroup("a", &group), OK);
}

TEST_F(AudioSystemTest, ThreeDSettingsListenerAndReverbKeepTheirValues)
{
    Init();
    ASSERT_EQ(m_System->set3DSettings(2.0f, 1.0f, 3.0f), OK);
    float doppler = 0, distance = 0, rolloff = 0;
    m_System->get3DSettings(&doppler, &distance, &rolloff);
    EXPECT_EQ(doppler, 2.0f);
    EXPECT_EQ(rolloff, 3.0f);
    EXPECT_EQ(m_System->set3DSettings(-1.0f, 1.0f, 1.0f), ERR_INVALID_PARAM);

    const VECTOR position = {1, 2, 3};
    ASSERT_EQ(m_System->set3DListenerAttributes(0, &position, nullptr, nullptr, nullptr), OK);
    VECTOR read = {};
    m_System->get3DListenerAttributes(0, &read, nullptr, nullptr, nullptr);
    EXPECT_EQ(read.z, 3.0f);

    Reverb* reverb = nullptr;
    ASSERT_EQ(m_System->createReverb(&reverb), OK);
    REVERB_PROPERTIES properties = {};
    properties.Room = -1000;
    ASSERT_EQ(reverb->setProperties(&properties), OK);
    // Reads into a second, zeroed struct, so -1000 can only come from the reverb itself.
    REVERB_PROPERTIES back = {};
    reverb->getProperties(&back);
    EXPECT_EQ(back.Room, -1000);
    EXPECT_EQ(reverb->release(), OK);
}

// Memory hooks: the library's blocks go through them with their types.
std::vector<unsigned> s_HookTypes;
// Blocks handed out and not yet freed. It stands at namespace scope because the hooks are plain
// functions without a context argument.
int s_Outstanding = 0;

TEST(AudioKitMemory, HooksServeTheLibraryWithItsTypes)
{
    s_HookTypes.clear();
    s_Outstanding = 0;
    // An allocate hook without its realloc and free partners is refused, since blocks from one
    // allocator could not be returned to it.
    EXPECT_EQ(Memory_Initialize(nullptr, 0, [](unsigned size, unsigned, const char*) { return std::malloc(size); },
                                nullptr, nullptr, MEMORY_ALL),
              ERR_INVALID_PARAM);
    ASSERT_EQ(Memory_Initialize(
                  nullptr, 0,
                  [](unsigned size, unsigned type, const char*) {
                      s_HookTypes.push_back(type);
                      ++s_Outstanding;
                      return std::malloc(size);
                  },
                  [](void* p, unsigned size, unsigned, const char*) { return std::realloc(p, size); },
                  [](void* p, unsigned, const char*) {
                      --s_Outstanding;
                      std::free(p);
                  },
                  MEMORY_ALL),
              OK);
    // This test has no fixture, so it selects the capture output itself, before System_Create.
    PlatformOutputSettings settings;
    settings.outputType = OUTPUTTYPE_CAPTURE;
    SetPlatformOutput(settings);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), OK);
    ASSERT_EQ(system->init(16, 0, nullptr), OK);
    // The order matters: the system has to free its blocks while the hooks are still set. With the
    // hooks taken away first, those frees would bypass the counter and it would not return to 0.
    system->release();
    Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, MEMORY_ALL);
    SetPlatformOutput(PlatformOutputSettings());

    EXPECT_EQ(s_Outstanding, 0);
    EXPECT_NE(std::find(s_HookTypes.begin(), s_HookTypes.end(), MEMORY_DSP_OUTPUTBUFFER), s_HookTypes.end());
    EXPECT_NE(std::find(s_HookTypes.begin(), s_HookTypes.end(), MEMORY_NORMAL), s_HookTypes.end());
}
} // namespace
