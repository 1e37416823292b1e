/*
 * Checks the audio manager's settings, their stored form, and the starting and restarting of the
 * library on fake drivers. Settings are changed through setters and take effect in the library on
 * the next start, which either applies them to the running library or starts it again. The tests
 * tell the two apart by the DSP clock, which keeps its value in the first case and returns to 0 in
 * the second. Small helpers read names, parents and volumes from channel groups for comparison.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/DSP.h"
#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioErrorReport.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using AudioKit::ChannelGroup;

// A null group gives an empty string, so a comparison fails with a readable message instead of a
// crash.
std::string GroupName(ChannelGroup* group)
{
    char name[64] = {};
    if (group != nullptr)
        group->getName(name, sizeof(name));
    return name;
}

ChannelGroup* Parent(ChannelGroup* group)
{
    ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
}

// Starts from -1, which no group should report, so that a failed query is not taken for a real
// volume.
float Volume(ChannelGroup* group)
{
    float volume = -1.0f;
    group->getVolume(&volume);
    return volume;
}

// The allowed ranges follow from the rows: volume 0 to 1, rolloff and doppler 0 to 10, speaker
// mode 1 to 7, sample rate 0 to 96000, buffer 0 to 8192, virtual voices 1 to 4095 and real voices
// 1 to 255. Sample rate and buffer size may be 0, while speaker mode and voice counts are lifted
// to 1.
TEST_F(AudioManagerTest, CheckConsistencyClampsEverySetting)
{
    // Each row sets the stored fields, clamps and reads them back through the
    // stored form.
    struct Row
    {
        const char* name;
        float volume, rolloff, doppler;
        int speakerMode, sampleRate, dspBuffer, virtualVoices, realVoices;
        float expectVolume, expectRolloff, expectDoppler;
        int expectSpeakerMode, expectSampleRate, expectDSPBuffer, expectVirtual, expectReal;
    };
    constexpr Row kRows[] = {
        {"in range", 0.5f, 2.0f, 3.0f, 2, 44100, 512, 100, 10, 0.5f, 2.0f, 3.0f, 2, 44100, 512, 100, 10},
        {"low", -1.0f, -1.0f, -1.0f, 0, -1, -5, 0, 0, 0.0f, 0.0f, 0.0f, 1, 0, 0, 1, 1},
        {"high", 1.5f, 12.0f, 11.0f, 9, 100000, 10000, 5000, 300, 1.0f, 10.0f, 10.0f, 7, 96000, 8192, 4095, 255},
        {"speaker mode 8", 1.0f, 1.0f, 1.0f, 8, 0, 0, 512, 32, 1.0f, 1.0f, 1.0f, 7, 0, 0, 512, 32},
    };
    // Each row sets all eight values, so nothing is left over from the row before.
    for (const Row& r : kRows)
    {
        m_Manager->SetVolume(r.volume);
        m_Manager->SetRolloffScale(r.rolloff);
        m_Manager->SetDopplerFactor(r.doppler);
        m_Manager->SetSpeakerMode(r.speakerMode);
        m_Manager->SetSampleRate(r.sampleRate);
        m_Manager->SetDSPBufferSize(r.dspBuffer);
        m_Manager->SetVoiceCounts(r.virtualVoices, r.realVoices);
        m_Manager->CheckConsistency();
        // The stored form begins with eight fields of four bytes, so field n lies at offset 4n:
        // the doppler factor at 8, the real voice count at 28. The offsets below depend on the
        // field order that the next test pins down.
        const Bytes bytes = WriteToBytes(*m_Manager);
        auto floatAt = [&](std::size_t at) {
            float v;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        auto intAt = [&](std::size_t at) {
            std::int32_t v;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        EXPECT_EQ(floatAt(0), r.expectVolume) << r.name;
        EXPECT_EQ(floatAt(4), r.expectRolloff) << r.name;
        EXPECT_EQ(floatAt(8), r.expectDoppler) << r.name;
        EXPECT_EQ(intAt(12), r.expectSpeakerMode) << r.name;
        EXPECT_EQ(intAt(16), r.expectSampleRate) << r.name;
        EXPECT_EQ(intAt(20), r.expectDSPBuffer) << r.name;
        EXPECT_EQ(intAt(24), r.expectVirtual) << r.name;
        EXPECT_EQ(intAt(28), r.expectReal) << r.name;
    }
}

// Pins names, types, order and byte layout of the stored settings. Data already saved depends on
// them, so a change that breaks this test also changes how existing data is read.
TEST_F(AudioManagerTest, StoredFormInOrderWithAlignment)
{
    m_Manager->SetSpatializerPlugin("abc");
    m_Manager->SetDisableAudio(true);
    TypeTree tree;
    BuildTree(*m_Manager, tree);
    std::vector<std::string> names;
    // Name and type are joined into one text, so a single comparison covers both along with the
    // order.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Volume:float", "Rolloff Scale:float", "Doppler Factor:float",
                                               "Default Speaker Mode:int", "m_SampleRate:int", "m_DSPBufferSize:int",
                                               "m_VirtualVoiceCount:int", "m_RealVoiceCount:int",
                                               "m_SpatializerPlugin:string", "m_DisableAudio:bool",
                                               "m_VirtualizeEffects:bool"}));
    EXPECT_EQ(tree.Root().Children().GetNode().m_MetaFlag & 0x800u, 0x800u);  // "m_Volume"
    // 32 bytes of numbers, the string (4 + 3, aligned to 8), two bools,
    // aligned again.
    const Bytes bytes = WriteToBytes(*m_Manager);
    ASSERT_EQ(bytes.size(), 32u + 8u + 4u);
    // The numbers take 32 bytes and the aligned string 8, which puts the first bool at 40.
    EXPECT_EQ(bytes[40], 1);  // m_DisableAudio
    // The test never sets this one, so the 1 is its default value.
    EXPECT_EQ(bytes[41], 1);  // m_VirtualizeEffects

    // Puts the settings back first, so that the disabled flag seen after the read must come from
    // the bytes.
    m_Manager->Reset();
    EXPECT_FALSE(m_Manager->IsAudioDisabled());
    const ReadResult read = ReadFromBytes<StreamReadTransfer>(bytes, *m_Manager);
    EXPECT_FALSE(read.outOfBounds);
    // Ending exactly at the size shows that the read also skipped the padding after the string and
    // the bools.
    EXPECT_EQ(read.position, bytes.size());
    EXPECT_TRUE(m_Manager->IsAudioDisabled());
}

// Starting up must succeed even on poor devices, by falling back step by step: to stereo when the
// speaker mode is not available, to the library's own rate when the wanted one is refused, and to
// the no-sound output when the device fails or none exists.
TEST_F(AudioManagerTest, StartUpOnFakeDrivers)
{
    using AudioKit::FakeDriver;
    struct Case
    {
        const char* name;
        std::vector<FakeDriver> drivers;
        int sampleRate;
        bool expectStarted;
        int expectOutput;
        int expectRate;
        const char* expectLog;  // null: no log
    };
    const AudioKit::GUID guid = {1, 2, 3, {4}};
    // A rate of 0 leaves the choice to the library, which gives 48000 here. The rate of 4000 is
    // refused and also ends at 48000, without a log message, while 22050 is taken as it is.
    const Case kCases[] = {
        {"plain", {{"Speakers", guid}}, 0, true, AudioKit::OUTPUTTYPE_CAPTURE, 48000, nullptr},
        {"mono device: stereo fallback",
         {{"Mono", guid, AudioKit::CAPS_NONE, AudioKit::SPEAKERMODE_MONO}},
         0, true, AudioKit::OUTPUTTYPE_CAPTURE, 48000,
         "FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo."},
        {"failing init: no-sound retry",
         {{"Broken", guid, AudioKit::CAPS_NONE, AudioKit::SPEAKERMODE_STEREO, 48000, AudioKit::ERR_OUTPUT_INIT}},
         0, true, AudioKit::OUTPUTTYPE_NOSOUND, 48000,
         "FMOD failed to initialize the output device, attempting to initialize the null output."},
        {"rate refused with 37", {{"Speakers", guid}}, 4000, true, AudioKit::OUTPUTTYPE_CAPTURE, 48000, nullptr},
        {"rate taken", {{"Speakers", guid}}, 22050, true, AudioKit::OUTPUTTYPE_CAPTURE, 22050, nullptr},
        {"no driver", {}, 0, true, AudioKit::OUTPUTTYPE_NOSOUND, 48000, nullptr},
    };
    for (const Case& c : kCases)
    {
        AudioKit::SetPlatformFakeDrivers(c.drivers);
        // A new manager for each row keeps the library and settings of the row before out of the
        // result.
        RecreateManager();
        m_Manager->SetSampleRate(c.sampleRate);
        ScopedLogCapture log;
        EXPECT_EQ(m_Manager->InitFMOD(), c.expectStarted) << c.name;
        ASSERT_NE(System(), nullptr) << c.name;
        int output = -1;
        System()->getOutput(&output);
        EXPECT_EQ(output, c.expectOutput) << c.name;
        int rate = 0;
        System()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(rate, c.expectRate) << c.name;
        // Without an expected text the log must be empty, so an extra warning on a normal start
        // fails the test too.
        if (c.expectLog != nullptr)
            EXPECT_TRUE(log.Contains(c.expectLog)) << c.name;
        else
            EXPECT_TRUE(log.GetMessages().empty()) << c.name;
        // Stereo is the result in every row, including the mono device and the one without a
        // driver.
        EXPECT_EQ(m_Manager->GetActiveSpeakerMode(), 2) << c.name;
        EXPECT_NE(m_Manager->GetChannelGroup_FX_UseVolume(), nullptr) << c.name;
    }
}

// With audio disabled there is no library object, and callers do not check for that. Each call
// below must therefore cope with it and return null, 0 or false.
TEST_F(AudioManagerTest, DisabledAudioMakesNothingAndEveryCallReturns)
{
    m_Manager->SetDisableAudio(true);
    Start();
    EXPECT_FALSE(m_Manager->InitFMOD());
    EXPECT_EQ(System(), nullptr);
    EXPECT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume(), nullptr);
    EXPECT_EQ(m_Manager->GetMasterDSP(), nullptr);
    RecordingSource source;
    m_Manager->ScheduleSource(&source, 1.0);
    m_Manager->Update();
    m_Manager->FixedUpdate();
    m_Manager->SetPause(true);
    m_Manager->UpdatePausing();
    EXPECT_TRUE(source.startClocks.empty());
    EXPECT_EQ(m_Manager->GetDSPClock(), 0u);
    EXPECT_EQ(m_Manager->GetNumDrivers(), 0);
    EXPECT_FALSE(m_Manager->SetOutputDevice(nullptr));
    // Starts at -1, so that the 0 checked below must have been written by the call.
    int count = -1;
    EXPECT_EQ(UpdateAudioPluginDefinitions(count), nullptr);
    EXPECT_EQ(count, 0);
    m_Manager->UnscheduleSource(&source);
}

// The volume is set before the start, so this also shows that a new library picks up the stored
// setting.
TEST_F(AudioManagerTest, GroupTreeVolumesAndMasterUnitOnCapture)
{
    m_Manager->SetVolume(0.5f);
    Start();
    ASSERT_NE(System(), nullptr);
    ChannelGroup* master = m_Manager->GetChannelGroup_FMODMaster();
    ASSERT_NE(master, nullptr);

    struct Case
    {
        ChannelGroup* group;
        const char* name;
        ChannelGroup* parent;
        float volume;
    };
    // Each UseVolume group sits below its IgnoreVolume group, and the 0.5 is set on the UseVolume
    // group alone. Sound in the lower group is thus scaled once, and sound placed directly in the
    // upper one is not scaled.
    const Case kCases[] = {
        {m_Manager->GetChannelGroup_FX_IgnoreVolume(), "FX_IgnoreVol", master, 1.0f},
        {m_Manager->GetChannelGroup_FX_UseVolume(), "FX_UseVol", m_Manager->GetChannelGroup_FX_IgnoreVolume(), 0.5f},
        {m_Manager->GetChannelGroup_NoFX_IgnoreVolume(), "NoFX_IgnoreVol", master, 1.0f},
        {m_Manager->GetChannelGroup_NoFX_UseVolume(), "NoFX_UseVol", m_Manager->GetChannelGroup_NoFX_IgnoreVolume(), 0.5f},
    };
    for (const Case& c : kCases)
    {
        ASSERT_NE(c.group, nullptr) << c.name;
        EXPECT_EQ(GroupName(c.group), c.name);
        EXPECT_EQ(Parent(c.group), c.parent) << c.name;
        EXPECT_EQ(Volume(c.group), c.volume) << c.name;
    }
    // "MasterDSP" sits below the master head, where every block passes.
    AudioKit::DSP* head = nullptr;
    master->getDSPHead(&head);
    AudioKit::DSP* below = nullptr;
    // Must succeed before the unit is used, since the pointer would still be null.
    ASSERT_EQ(head->getInput(0, &below, nullptr), AudioKit::OK);
    EXPECT_EQ(below, m_Manager->GetMasterDSP());
    char name[32];
    below->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");

    // The shared tick is compared as a difference because it need not be 0 at this point, while
    // the manager's clock counts from the start of the library.
    const std::uint64_t before = GetAudioSharedDSPState().dspTick.load();
    Advance(4096);
    EXPECT_EQ(GetAudioSharedDSPState().dspTick.load() - before, 4096u);
    EXPECT_EQ(m_Manager->GetDSPClock(), 4096u);
}

// Restarting cuts off playing sound, so it should happen only for settings that a running library
// cannot take over. The three parts cover effect virtualization, the volume and the sample rate.
TEST_F(AudioManagerTest, OnlyVirtualizeEffectsDoesNotRestartSampleRateDoes)
{
    Start();
    RecordingSource source;
    m_Manager->AddAudioSource(&source);
    ChannelGroup* before = m_Manager->GetChannelGroup_FX_UseVolume();
    // Moves the clock away from 0, so that a restart can be recognised later.
    Advance(1024);

    m_Manager->SetVirtualizeEffects(false);
    Start();
    // Comparing the whole list shows that the source was told once, and with the new value.
    EXPECT_EQ(source.virtualizeCalls, std::vector<bool>{false});
    EXPECT_EQ(m_Manager->GetDSPClock(), 1024u);  // the same running library
    EXPECT_EQ(m_Manager->GetChannelGroup_FX_UseVolume(), before);

    // Volume, rolloff and doppler apply to the running library.
    m_Manager->SetVolume(0.25f);
    Start();
    EXPECT_EQ(Volume(m_Manager->GetChannelGroup_FX_UseVolume()), 0.25f);
    EXPECT_EQ(m_Manager->GetDSPClock(), 1024u);

    m_Manager->SetSampleRate(44100);
    Start();
    EXPECT_EQ(m_Manager->GetDSPClock(), 0u);  // started again
    int rate = 0;
    System()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 44100);
    // The restart made new groups, so the volume has to be applied to them again.
    EXPECT_EQ(Volume(m_Manager->GetChannelGroup_FX_UseVolume()), 0.25f);
    EXPECT_FALSE(m_Manager->IsConfigurationChanged());  // the callback ran
    // The source lives in this function, so it must leave the manager's list before it is
    // destroyed.
    m_Manager->RemoveAudioSource(&source);
}

// Each call takes a result code, a path, a line and the text of the failed call. OK logs nothing,
// so two messages come from three calls, and a code without a known text reads "Unknown error."
TEST_F(AudioManagerTest, ReportedCallsLogTheCommonForm)
{
    ScopedLogCapture log;
    ReportAudioLibraryError(AudioKit::ERR_FILE_NOTFOUND, "Runtime/Audio/AudioManager", 12, "x->y()");
    ReportAudioLibraryError(AudioKit::OK, "Runtime/Audio/AudioManager", 13, "x->z()");
    ReportAudioLibraryError(120, "Runtime/Audio/AudioManager", 14, "x->w()");
    EXPECT_EQ(log.GetMessages(),
              (std::vector<std::string>{"Runtime/Audio/AudioManager(12) : Error executing x->y() (File not found.)",
                                        "Runtime/Audio/AudioManager(14) : Error executing x->w() (Unknown error.)"}));
}
} // namespace
