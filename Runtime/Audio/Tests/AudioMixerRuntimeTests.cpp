/*
 * Builds mixer records in memory, turns them into running mixers and checks the result both in the
 * runtime's fields and in the samples the audio system captures. A test shapes a layout, hands it
 * to the fixture, plays constant-valued sources into its groups and alternates frame updates with
 * blocks of audio until the output is steady. Because the sources are constant, an expected output
 * is plain arithmetic on gains. The runtime has to exist before a test reaches into it, so tests
 * either create it explicitly or let some audio run first. Other tests damage records, inject a
 * library failure, register a small native effect or call the effect callbacks directly.
 */
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/DSP.h"
#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Mixer/AudioMixerEffects.h"
#include "Runtime/Audio/Mixer/AudioMixerLayout.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/Tests/Support/MixerTestSupport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Player/NativePlugins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// As an amplitude this is 10^(-6.0206 / 20), very close to 0.5, so a constant 0.5 behind such a
// fader comes out near 0.25.
constexpr float kHalfGainDb = -6.0206f;

// Group g: volume parameter 2g (0 dB), pitch parameter 2g + 1 (1).
TestMixerLayout Groups(const std::vector<std::int32_t>& parents, std::size_t extraParameters = 0)
{
    TestMixerLayout layout;
    TestMixerSnapshot snapshot;
    // The snapshot values are appended in the same order as the parameter indices are given out,
    // so values[2g] is a group's volume and values[2g + 1] its pitch. Changing one without the
    // other would make tests set the wrong parameter.
    for (std::size_t g = 0; g < parents.size(); ++g)
    {
        TestMixerGroup group;
        group.parent = parents[g];
        group.volumeParameter = static_cast<std::uint32_t>(2 * g);
        group.pitchParameter = static_cast<std::uint32_t>(2 * g + 1);
        group.name = "Group" + std::to_string(g);
        layout.groups.push_back(group);
        snapshot.values.insert(snapshot.values.end(), {0.0f, 1.0f});
    }
    // Extra parameters follow those of the groups and start at 0. With three groups and eight
    // extras they are indices 6 to 13, the numbers the tests write into their effects.
    snapshot.values.resize(snapshot.values.size() + extraParameters, 0.0f);
    layout.snapshots.push_back(snapshot);
    return layout;
}

class MixerTest : public AudioSceneTest
{
protected:
    // Matches the 256 frames that Settle and the tests advance by, so one Advance(256) is one
    // block and a ramp over a block can be checked frame by frame.
    int BlockFrames() const override { return 256; }
    void TearDown() override
    {
        // Registered plugins outlive a single test, so they are dropped here; otherwise a later
        // test could find an effect that it expects to be missing.
        ClearNativePlugins();
        AudioSceneTest::TearDown();
    }

    TestMixer& AddMixer(const TestMixerLayout& layout, const char* name = "Mixer")
    {
        // The fixture owns the mixer and the manager gets a raw pointer. The object sits behind a
        // unique_ptr, so the returned reference stays valid when further mixers are added.
        m_Mixers.push_back(std::make_unique<TestMixer>(layout, name));
        m_Manager->AddAudioMixer(m_Mixers.back().get());
        return *m_Mixers.back();
    }

    const AudioMixerGroupLink* Link(IAudioMixer& mixer, std::uint32_t group)
    {
        // Appending to a deque does not move its elements, so pointers handed out earlier stay
        // valid. A vector could reallocate and leave them dangling.
        m_Links.push_back(GroupLink(&mixer, group));
        return &m_Links.back();
    }

    // A looping source of a constant value playing into the group (null:
    // the audio manager's groups).
    AudioSource& PlayConstant(float value, const AudioMixerGroupLink* group)
    {
        // The value must stay below 1, as 1.0 would give 32768, one more than a 16-bit sample
        // holds. The tests use fractions such as 0.5 (16384) that convert exactly, which permits
        // tight comparisons. The clip lasts 0.1 s, hence the loop.
        AudioClip* clip = MakeWavClip(std::vector<std::int16_t>(4800, static_cast<std::int16_t>(value * 32768.0f)), 48000);
        AudioSource& source = MakeSource();
        source.SetClip(clip);
        source.SetLoop(true);
        source.SetOutputMixerGroup(group);
        source.Play(0.0);
        return source;
    }

    // Runs blocks of audio with a frame update (the manager's and every
    // mixer's) before each; answers the left sample of the last frame.
    float Settle(unsigned blocks = 16)
    {
        // The update comes before the audio so that changed parameters act on the block that
        // follows. The time step equals the length of that block, about 5.3 ms, which keeps mixer
        // time and audio time together; the default 16 blocks are about 85 ms.
        for (unsigned i = 0; i < blocks; ++i)
        {
            AudioUpdate();
            for (const std::unique_ptr<TestMixer>& mixer : m_Mixers)
                mixer->UpdateMixer(256.0f / 48000.0f);
            Advance(256);
        }
        return LastLeft();
    }

    float LastLeft() const
    {
        // The capture is interleaved stereo, so the last frame's left sample is second from the
        // end. An empty capture answers 0.
        const std::vector<float>& captured = System()->getOutputHandle()->captured();
        return captured.empty() ? 0.0f : captured[captured.size() - 2];
    }

    std::deque<std::unique_ptr<TestMixer>> m_Mixers;
    std::deque<AudioMixerGroupLink> m_Links;
};

TEST(MixerDecibels, MinusEightyIsExactSilenceAndTheFastPowerIsClose)
{
    EXPECT_EQ(MixerDbToLinear(-80.0f), 0.0f);
    EXPECT_EQ(MixerDbToLinear(-200.0f), 0.0f);
    EXPECT_GT(MixerDbToLinear(-79.9f), 0.0f);
    EXPECT_EQ(MixerDbToLinear(0.0f), 1.0f);
    // The tolerance is relative, 0.6 % of the exact value: about 0.003 at kHalfGainDb but 0.06 at
    // 20 dB.
    for (float dB : {-60.0f, -20.0f, kHalfGainDb, -0.5f, 6.0f, 20.0f})
        EXPECT_NEAR(MixerDbToLinear(dB), std::pow(10.0f, dB / 20.0f), 0.006f * std::pow(10.0f, dB / 20.0f)) << dB;
    // Power divides the decibels by 10 where amplitude divides by 20, so -60 dB is 1e-6 here and
    // would be 1e-3 as an amplitude.
    EXPECT_NEAR(MixerDbToPower(-60.0f), 1e-6f, 1e-8f);
}

// ---- Parameters and transitions

class MixerTransitionTest : public MixerTest
{
protected:
    // Parameter 2 goes from 0 in snapshot 0 to 8 in snapshot 1 by the type.
    TestMixer& TwoSnapshots(std::int32_t type, std::vector<std::int32_t> overrideTypes = {})
    {
        // One group takes parameters 0 and 1, so the two extras are 2 and 3. The target snapshot
        // starts as a copy, which leaves 0 and 1 equal in both snapshots.
        TestMixerLayout layout = Groups({-1}, 2);
        TestMixerSnapshot target = layout.snapshots[0];
        target.values[2] = 8.0f;
        target.values[3] = 8.0f;
        target.transitionType = type;
        for (std::int32_t overrideType : overrideTypes)
        {
            // Types and parameters are parallel lists. Parameter 3 gets the override while
            // parameter 2 keeps the snapshot's own type, so one transition can show both.
            target.overrideTypes.push_back(overrideType);
            target.overrideParameters.push_back(3);
        }
        layout.snapshots.push_back(target);
        // Exposed slot 0 stands for parameter 2, so a test that writes exposedOverrides[0] drives
        // currentValues[2].
        layout.exposedParameters = {2};
        TestMixer& mixer = AddMixer(layout);
        EXPECT_TRUE(mixer.EnsureRuntime());
        return mixer;
    }
};

TEST_F(MixerTransitionTest, EveryTypeAtAQuarterOfTheTransition)
{
    struct Case
    {
        // With progress t = 0.25 and a span of 8, the expected values are 8t = 2 for type 0, 8(3t²
        // - 2t³) = 1.25 for type 1, 8t² = 0.5 for type 2 and 8√t = 4 for type 3. Type 4 is already
        // at the target; type 5 and the unknown type 9 are still at the start.
        std::int32_t type;
        float expected;
    } cases[] = {{0, 2.0f}, {1, 8.0f * 0.15625f}, {2, 0.5f}, {3, 4.0f}, {4, 8.0f}, {5, 0.0f}, {9, 0.0f}};
    for (const Case& c : cases)
    {
        TestMixer& mixer = TwoSnapshots(c.type);
        MixerRuntime& runtime = *mixer.GetRuntime();
        BeginTransition(runtime, 1, 2.0f);
        // Half a second of a two-second transition gives the progress of 0.25 that the table is
        // computed for.
        mixer.UpdateMixer(0.5f);
        EXPECT_FLOAT_EQ(runtime.transitionProgress, 0.25f);
        EXPECT_FLOAT_EQ(runtime.currentValues[2], c.expected) << c.type;
        // Parameters equal in both snapshots keep the target, whatever the type.
        EXPECT_EQ(runtime.currentValues[0], 0.0f) << c.type;
    }
}

TEST_F(MixerTransitionTest, JumpsOfTypesFourAndFiveAndOfTimeZero)
{
    TestMixer& mixer = TwoSnapshots(4, {5});
    MixerRuntime& runtime = *mixer.GetRuntime();
    BeginTransition(runtime, 1, 10.0f);
    mixer.UpdateMixer(1e-6f);
    EXPECT_EQ(runtime.currentValues[2], 8.0f);  // type 4 at any progress
    EXPECT_EQ(runtime.currentValues[3], 0.0f);  // type 5 (override) waits for the end
    // This brings the elapsed time to about 9.9 of 10 seconds, just short of the end, so type 5
    // must still hold its start value. The next second overshoots, and progress has to stop at
    // exactly 1.
    mixer.UpdateMixer(9.9f);
    EXPECT_EQ(runtime.currentValues[3], 0.0f);
    mixer.UpdateMixer(1.0f);
    EXPECT_EQ(runtime.transitionProgress, 1.0f);
    EXPECT_EQ(runtime.currentValues[3], 8.0f);

    // Zero elapsed time over zero transition time must not become 0 / 0: a single update has to
    // land on the target snapshot, for both types.
    BeginTransition(runtime, 0, 0.0f);
    mixer.UpdateMixer(0.0f);
    EXPECT_EQ(runtime.currentValues[2], 0.0f);
    EXPECT_EQ(runtime.currentValues[3], 0.0f);
}

TEST_F(MixerTransitionTest, BlendModeAndExposedOverrides)
{
    TestMixer& mixer = TwoSnapshots(0);
    MixerRuntime& runtime = *mixer.GetRuntime();
    // The blend is set up by writing the runtime's fields directly instead of starting a snapshot
    // transition. The values then move from startValues to blendTargetValues, so halfway from 0 to
    // 4 gives 2.
    runtime.blendMode = true;
    runtime.blendTargetValues[2] = 4.0f;
    // With target equal to start, this parameter does not move, and its changed flag must stay 0
    // while that of parameter 2 is set.
    runtime.blendTargetValues[3] = runtime.startValues[3];
    runtime.transitionTime = 1.0f;
    runtime.transitionProgress = 0.0f;
    mixer.UpdateMixer(0.5f);
    EXPECT_FLOAT_EQ(runtime.currentValues[2], 2.0f);
    EXPECT_EQ(runtime.currentValues[3], runtime.startValues[3]);
    EXPECT_EQ(runtime.changedFlags[2], 1);
    EXPECT_EQ(runtime.changedFlags[3], 0);

    // The blend alone would have reached 3 at progress 0.75. The override replaces that value, and
    // lastWrittenValues must follow the override too.
    runtime.exposedOverrides[0] = -3.0f;
    mixer.UpdateMixer(0.25f);
    EXPECT_EQ(runtime.currentValues[2], -3.0f);
    EXPECT_EQ(runtime.lastWrittenValues[2], -3.0f);
}

// ---- Creation

TEST_F(MixerTest, CreationLogsUnsupportedAndMissingEffectsAndSkipsSendsWithoutTarget)
{
    TestMixerLayout layout = Groups({-1, 0}, 1);
    TestMixerEffect builtIn;
    builtIn.kind = 3;
    TestMixerEffect missing;
    // Kind 1000 selects effectNames[0], which is how the name "Missing" gets into the third
    // message.
    missing.kind = 1000;
    TestMixerEffect noTarget;
    noTarget.kind = kMixerEffectSend;
    TestMixerEffect toSend = noTarget;
    toSend.sendTarget = 2;  // another Send: no side-chain buffer
    TestMixerEffect fader;
    fader.kind = kMixerEffectEmbeddedFader;
    fader.group = 1;
    // The order matters: sendTarget is an index into this list, so 2 means the untargeted Send,
    // and the checks below address runtime.effects by the same positions.
    layout.effects = {builtIn, missing, noTarget, toSend, fader};
    layout.effectNames = {"Missing"};
    layout.sideChainBuffers = 1;
    TestMixer& mixer = AddMixer(layout);

    // The capture opens just before creation, so the count of three covers creation only. The
    // unsupported effect accounts for two messages and the missing plugin for one; the two Sends
    // add none.
    ScopedLogCapture log;
    ASSERT_TRUE(mixer.EnsureRuntime());
    const std::vector<std::string> messages = log.GetMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Could not initialise internal audio effect");
    EXPECT_EQ(messages[1],
              "AudioMixer: Instantiation of DSP effect of type 3 failed. The target platform does not seem to support "
              "it.\n");
    EXPECT_EQ(messages[2], "Audio effect Missing could not be found. Check that the project contains the correct native "
                           "audio plugin libraries and that the importer settings are set up correctly.");
    const MixerRuntime& runtime = *mixer.GetRuntime();
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(runtime.effects[e].dsp, nullptr) << e;
    // The embedded fader takes the group's gain; the group keeps no meter unit.
    EXPECT_NE(runtime.effects[4].dsp, nullptr);
    EXPECT_EQ(runtime.meterUnits[1], nullptr);
    EXPECT_NE(runtime.meterUnits[0], nullptr);
    // The flag sits in the state of group 1, the fader's group, not under the effect's index 4.
    EXPECT_EQ(runtime.embeddedFaderStates[1].flags.load() & kFaderApplyGain, kFaderApplyGain);

    mixer.ReleaseRuntime();
    EXPECT_EQ(mixer.GetRuntime(), nullptr);
    // The count has to return to zero once the runtime is released. Tests where creation fails
    // check the same count, so a half-built runtime may not leave anything behind either.
    EXPECT_EQ(mixer.m_Outstanding, 0);
}

TEST_F(MixerTest, BadRecordsNeverMakeARuntime)
{
    // Three groups give parameters 0 to 5, and there are two effects. The bad values below are
    // mostly the first index past the end: parameter 6, group 3, effect 2.
    TestMixerLayout good = Groups({-1, 0, 1});
    TestMixerEffect send;
    send.kind = kMixerEffectSend;
    send.group = 1;
    send.sendTarget = 1;
    send.wetLevelParameter = 0;
    send.parameters = {1};
    TestMixerEffect receive;
    receive.kind = kMixerEffectReceive;
    receive.group = 2;
    good.effects = {send, receive};
    good.sideChainBuffers = 1;
    good.exposedParameters = {0};
    // The unchanged record must pass first; otherwise the refusals below would prove nothing about
    // the single change made in each case. The size is in bytes, hence the 8 per 64-bit word.
    ASSERT_TRUE(CheckMixerLayout(good.Build().data(), good.Build().size() * 8));

    struct Case
    {
        const char* what;
        void (*change)(TestMixerLayout&);
    } cases[] = {
        {"parent cycle", [](TestMixerLayout& l) { l.groups[1].parent = 2; }},
        {"parent out of range", [](TestMixerLayout& l) { l.groups[2].parent = 9; }},
        {"volume parameter out of range", [](TestMixerLayout& l) { l.groups[1].volumeParameter = 6; }},
        {"no snapshot", [](TestMixerLayout& l) { l.snapshots.clear(); }},
        {"snapshots of different lengths",
         [](TestMixerLayout& l) {
             l.snapshots.push_back(l.snapshots[0]);
             l.snapshots[1].values.pop_back();
         }},
        {"override parameter out of range",
         [](TestMixerLayout& l) {
             l.snapshots[0].overrideTypes = {1};
             l.snapshots[0].overrideParameters = {6};
         }},
        {"effect group out of range", [](TestMixerLayout& l) { l.effects[0].group = 3; }},
        {"send target out of range", [](TestMixerLayout& l) { l.effects[0].sendTarget = 2; }},
        {"effect parameter out of range", [](TestMixerLayout& l) { l.effects[0].parameters = {6}; }},
        {"more side-chain buffers than effects", [](TestMixerLayout& l) { l.sideChainBuffers = 3; }},
        {"exposed parameter out of range", [](TestMixerLayout& l) { l.exposedParameters = {6}; }},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a fresh copy, so changes do not add up and a refusal belongs to
        // the case named in the message.
        TestMixerLayout layout = good;
        c.change(layout);
        const std::vector<std::uint64_t> record = layout.Build();
        EXPECT_FALSE(CheckMixerLayout(record.data(), record.size() * 8)) << c.what;
    }

    // Offsets and sizes that leave the record.
    std::vector<std::uint64_t> record = good.Build();
    EXPECT_FALSE(CheckMixerLayout(record.data(), sizeof(MixerLayout) - 1));
    EXPECT_FALSE(CheckMixerLayout(record.data(), record.size() * 8 - 8));  // the last array cut short
    // The header is edited in place inside the record, so the writes below are seen by the next
    // check without building again.
    MixerLayout& header = *reinterpret_cast<MixerLayout*>(record.data());
    for (MixerOffset MixerLayout::*field : {&MixerLayout::groups, &MixerLayout::effects, &MixerLayout::snapshots,
                                           &MixerLayout::groupNames, &MixerLayout::exposedParameters})
    {
        const MixerOffset kept = header.*field;
        // Names need no alignment; the arrays do.
        const MixerOffset misaligned = field == &MixerLayout::groupNames ? MixerOffset{-1024} : kept + 2;
        // The candidates are a negative offset, one far beyond the record and the smallest
        // representable value, where careless arithmetic on the offset would overflow.
        for (MixerOffset bad : {MixerOffset{-1024}, MixerOffset{1} << 40, std::numeric_limits<MixerOffset>::min(),
                                misaligned})
        {
            header.*field = bad;
            EXPECT_FALSE(CheckMixerLayout(record.data(), record.size() * 8)) << bad;
        }
        // The good offset goes back before the next field is tried, so one bad field at a time is
        // responsible for the refusal.
        header.*field = kept;
    }
    // A huge but positive count passes a sign test. Multiplied by an element size in 32 bits it
    // could wrap to something small, so the check has to hold against that as well.
    header.groupCount = 0x7FFFFFFF;
    EXPECT_FALSE(CheckMixerLayout(record.data(), record.size() * 8));

    // A mixer with such a record has no runtime, and says so when used.
    TestMixer& mixer = AddMixer(good);
    // The record itself stays intact and only its stated size shrinks, so the refusal must come
    // from comparing against the size.
    mixer.m_RecordSize = 40;
    ScopedLogCapture log;
    EXPECT_FALSE(mixer.EnsureRuntime());
    mixer.UpdateMixer(0.1f);
    EXPECT_TRUE(log.Contains("Mixer is not initialized"));
    EXPECT_EQ(mixer.m_Outstanding, 0);
}

// ---- On the capture

TEST_F(MixerTest, FaderRampsFromCurrentToTargetWithinOneBlock)
{
    TestMixerLayout layout = Groups({-1});
    TestMixerSnapshot quieter = layout.snapshots[0];
    quieter.values[0] = kHalfGainDb;
    layout.snapshots.push_back(quieter);
    TestMixer& mixer = AddMixer(layout);
    PlayConstant(0.5f, Link(mixer, 0));
    ASSERT_FLOAT_EQ(Settle(), 0.5f);

    // A transition time of 0 puts the new volume in place within one update. The single block that
    // follows then contains the whole ramp.
    BeginTransition(*mixer.GetRuntime(), 1, 0.0f);
    mixer.UpdateMixer(0.0f);
    const float gain = MixerDbToLinear(kHalfGainDb);
    Advance(256);
    const std::vector<float>& captured = System()->getOutputHandle()->captured();
    // Dividing by two channels gives frames, and stepping back 256 finds the start of the newest
    // block. Frame 0 should still be 0.5, frame 128 about 0.375 and the last one just above 0.25.
    const std::size_t first = captured.size() / 2 - 256;
    for (std::size_t f = 0; f < 256; ++f)
        ASSERT_NEAR(captured[2 * (first + f)], 0.5f * (1.0f + (gain - 1.0f) * static_cast<float>(f) / 256.0f), 1e-6f)
            << f;
    Advance(256);
    // captured is a reference and has grown by the second block. Its size minus 512 samples is
    // therefore the first left sample of that block, which must already be at the full target
    // gain.
    EXPECT_NEAR(captured[captured.size() - 512], 0.5f * gain, 1e-6f);
    EXPECT_NEAR(LastLeft(), 0.5f * gain, 1e-6f);
    EXPECT_GT(mixer.GetRuntime()->meterStates[0].maxPeak, 0.0f);
}

TEST_F(MixerTest, SendAddsItsLevelOfTheInputToTheReceive)
{
    // The three groups use parameters 0 to 5, so the extra one, 6, is the level of the Send.
    TestMixerLayout layout = Groups({-1, 0, 0}, 1);
    TestMixerEffect receive;
    receive.kind = kMixerEffectReceive;
    receive.group = 2;
    TestMixerEffect send;
    send.kind = kMixerEffectSend;
    send.group = 1;
    // The target is the Receive's position in the effects list, not its group. Group 2 has no
    // source, so what it adds comes through the side chain: 0.25 directly from group 1 plus about
    // 0.125 sent gives about 0.375.
    send.sendTarget = 0;
    send.wetLevelParameter = 6;
    layout.effects = {receive, send};
    layout.sideChainBuffers = 1;
    layout.snapshots[0].values[6] = kHalfGainDb;
    TestMixerSnapshot off = layout.snapshots[0];
    // At -80 dB the linear level is exactly 0, which makes the Send silent and lets it be
    // bypassed.
    off.values[6] = -80.0f;
    layout.snapshots.push_back(off);
    TestMixer& mixer = AddMixer(layout);
    PlayConstant(0.25f, Link(mixer, 1));
    EXPECT_NEAR(Settle(), 0.25f + 0.25f * MixerDbToLinear(kHalfGainDb), 1e-6f);

    // A silent Send is bypassed; the Receive never is.
    BeginTransition(*mixer.GetRuntime(), 1, 0.0f);
    EXPECT_NEAR(Settle(), 0.25f, 1e-6f);
    bool bypass = false;
    mixer.GetRuntime()->effects[1].dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    mixer.GetRuntime()->effects[0].dsp->getBypass(&bypass);
    EXPECT_FALSE(bypass);
}

TEST_F(MixerTest, EngineEffectsIgnoreTheBypassOfTheirGroup)
{
    TestMixerLayout layout = Groups({-1, 0}, 1);
    layout.groups[1].bypassEffects = true;
    TestMixerEffect duck;
    duck.kind = kMixerEffectDuckVolume;
    duck.group = 1;
    duck.bypass = true;
    // The copy keeps bypass = true, so the Receive, like the ducking, is bypassed both by its own
    // setting and by its group.
    TestMixerEffect receive = duck;
    receive.kind = kMixerEffectReceive;
    TestMixerEffect send;
    send.kind = kMixerEffectSend;
    send.sendTarget = 1;
    send.wetLevelParameter = 4;  // 0 dB
    layout.effects = {duck, receive, send};
    layout.sideChainBuffers = 2;
    TestMixer& mixer = AddMixer(layout);
    ASSERT_TRUE(mixer.EnsureRuntime());
    for (int e = 0; e < 3; ++e)
    {
        // Starting from true means that a query which wrote nothing would fail the check below
        // instead of passing by accident.
        bool bypass = true;
        ASSERT_NE(mixer.GetRuntime()->effects[e].dsp, nullptr);
        mixer.GetRuntime()->effects[e].dsp->getBypass(&bypass);
        EXPECT_FALSE(bypass) << e;
    }
}

TEST_F(MixerTest, DuckVolumeSettlesAtTheGainOfItsCurve)
{
    // Parameters 6..12 are the ducking's, 13 the send level.
    TestMixerLayout layout = Groups({-1, 0, 0}, 8);
    TestMixerEffect duck;
    duck.kind = kMixerEffectDuckVolume;
    duck.group = 2;
    // The three groups end at parameter 5. The list written into the snapshot below fills 6 to 13
    // in this order, so the last value, 0 dB, is the level of the Send.
    duck.parameters = {6, 7, 8, 9, 10, 11, 12};
    TestMixerEffect send;
    send.kind = kMixerEffectSend;
    send.group = 1;
    send.sendTarget = 0;
    send.wetLevelParameter = 13;
    layout.effects = {duck, send};
    layout.sideChainBuffers = 1;
    const float threshold = -20.0f, ratio = 4.0f, knee = 10.0f;
    std::vector<float>& values = layout.snapshots[0].values;
    std::copy_n(std::vector<float>{threshold, ratio, 0.001f, 0.001f, 0.0f, knee, 1.0f, 0.0f}.begin(), 8,
                values.begin() + 6);
    TestMixer& mixer = AddMixer(layout);
    PlayConstant(0.5f, Link(mixer, 1));   // the side chain
    PlayConstant(0.25f, Link(mixer, 2));  // ducked
    // The detector works on power: a constant 0.5 has a mean square of 0.25. The tiny addend keeps
    // the level above zero.
    const float level = 0.5f * 0.5f + 1e-11f;
    // With the threshold at -20 dB this is 100 * 0.25 = 25. The end of the knee is at 10, so the
    // plain ratio part of the curve applies.
    const float u = std::pow(10.0f, -0.1f * threshold) * level;
    ASSERT_GE(u, 1.0f / std::pow(10.0f, -0.1f * knee));  // above the knee
    // The exponent is (1/4 - 1) / 2 = -0.375, where the half turns power into amplitude. 25^-0.375
    // is about 0.299, so the output is about 0.5 + 0.25 * 0.299 = 0.575.
    const float gain = std::pow(u, (1.0f / ratio - 1.0f) * 0.5f);
    EXPECT_NEAR(Settle(32), 0.5f + 0.25f * gain, 1e-5f);
}

TEST_F(MixerTest, MuteAndSoloDecideWhichGroupsAreHeard)
{
    // Groups: master, A, A's child, B; a source plays into each.
    struct Case
    {
        const char* what;
        void (*flags)(TestMixerLayout&);
        float expected;
    } cases[] = {
        {"none", [](TestMixerLayout&) {}, 0.9375f},
        {"solo A", [](TestMixerLayout& l) { l.groups[1].solo = true; }, 0.125f + 0.25f},
        {"solo A's child and B", [](TestMixerLayout& l) { l.groups[2].solo = l.groups[3].solo = true; }, 0.75f},
        {"mute A", [](TestMixerLayout& l) { l.groups[1].mute = true; }, 0.0625f + 0.5f},
    };
    for (const Case& c : cases)
    {
        TestMixerLayout layout = Groups({-1, 0, 1, 0});
        c.flags(layout);
        TestMixer& mixer = AddMixer(layout);
        std::vector<AudioSource*> sources;
        // The values are distinct powers of two, so a sum identifies exactly which sources are
        // heard; 0.375, for example, can only be 0.125 + 0.25.
        const float values[] = {0.0625f, 0.125f, 0.25f, 0.5f};
        for (std::uint32_t g = 0; g < 4; ++g)
            sources.push_back(&PlayConstant(values[g], Link(mixer, g)));
        EXPECT_NEAR(Settle(), c.expected, 1e-6f) << c.what;
        // Mixers and sources stay in the fixture between cases, so sources left playing would add
        // to the next sum.
        for (AudioSource* source : sources)
            source->Stop(true);
        Settle(2);
    }
}

TEST_F(MixerTest, MixersRouteIntoGroupsOfOtherMixersOrTheEngineOutput)
{
    TestMixerLayout quiet = Groups({-1, 0});
    // Index 2 is the volume of group 1, the group the inner mixer is routed into. The 0.5 played
    // into the inner mixer arrives at about 0.25 only if it really passes through that fader.
    quiet.snapshots[0].values[2] = kHalfGainDb;
    TestMixer& outer = AddMixer(quiet, "Outer");
    TestMixer& inner = AddMixer(Groups({-1}), "Inner");
    inner.SetOutput(GroupLink(&outer, 1));
    PlayConstant(0.5f, Link(inner, 0));
    EXPECT_NEAR(Settle(), 0.5f * MixerDbToLinear(kHalfGainDb), 1e-6f);

    // A mixer whose output mixer cannot answer plays through "FX_UseVol".
    TestMixerLayout none = Groups({-1});
    TestMixer& broken = AddMixer(none, "Broken");
    // This must be set before the dependent mixer is created, since creation is when the output
    // group is looked up. The lookup failing does not fail the creation: the mixer is made and
    // attached to the fallback group.
    broken.m_HasLayout = false;
    TestMixer& lost = AddMixer(Groups({-1}), "Lost");
    lost.SetOutput(GroupLink(&broken, 0));
    ScopedLogCapture log;
    ASSERT_TRUE(lost.EnsureRuntime());
    EXPECT_TRUE(log.Contains("Mixer is not initialized"));
    EXPECT_TRUE(log.Contains("Invalid AudioMixerGroup output for mixer: Lost, routing directly to device output."));
    AudioKit::ChannelGroup* parent = nullptr;
    lost.GetRuntime()->groupChannelGroups[0]->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume());
}

TEST_F(MixerTest, SilentMixerSuspendsAndASourceWakesIt)
{
    TestMixer& mixer = AddMixer(Groups({-1}));
    // Both suspend settings go in before the runtime is created, because the test expects a mixer
    // without sources to be inactive straight after creation.
    mixer.m_EnableSuspend = true;
    mixer.m_SuspendThresholdDb = -60.0f;
    ASSERT_TRUE(mixer.EnsureRuntime());
    AudioKit::DSP* head = nullptr;
    mixer.GetRuntime()->groupChannelGroups[0]->getDSPHead(&head);
    bool active = true;
    head->getActive(&active);
    EXPECT_FALSE(active);

    AudioSource& source = PlayConstant(0.5f, Link(mixer, 0));
    // No update or audio has run since the source started, so starting it must wake the mixer by
    // itself. Otherwise the first block could be lost.
    head->getActive(&active);
    EXPECT_TRUE(active);
    EXPECT_FLOAT_EQ(Settle(), 0.5f);

    source.Stop(true);
    // 72000 / 256 truncates to 281 blocks, about 1.5 seconds of silence, enough for the suspend
    // countdown to run out. The countdown then rests at -1.
    Settle(48000 * 3 / 2 / 256);
    head->getActive(&active);
    EXPECT_FALSE(active);
    EXPECT_EQ(mixer.GetRuntime()->meterStates[0].suspendCountdown.load(), -1);
}
} // namespace

namespace
{
// Damaged copies of a full record go through the check and, when it passes,
// through creation, an update, a block of audio and release; nothing may
// crash or reach outside the record (run under the address checker).
TEST_F(MixerTest, DamagedRecordsAreRefusedOrRunSafely)
{
    // Four groups use parameters 0 to 7. The eight extras cover the ducking (8 to 14) and the
    // level of the Send (15).
    TestMixerLayout layout = Groups({-1, 0, 1, 0}, 8);
    layout.groups[2].solo = true;
    layout.snapshots[0].overrideTypes = {4};
    layout.snapshots[0].overrideParameters = {0};
    layout.snapshots.push_back(layout.snapshots[0]);
    TestMixerEffect duck;
    duck.kind = kMixerEffectDuckVolume;
    duck.group = 1;
    duck.parameters = {8, 9, 10, 11, 12, 13, 14};
    TestMixerEffect send;
    send.kind = kMixerEffectSend;
    send.group = 2;
    send.sendTarget = 0;
    send.wetLevelParameter = 15;
    TestMixerEffect receive;
    receive.kind = kMixerEffectReceive;
    receive.group = 3;
    TestMixerEffect fader;
    fader.kind = kMixerEffectEmbeddedFader;
    fader.group = 2;
    TestMixerEffect native;
    native.kind = 1000;
    native.group = 3;
    layout.effects = {duck, send, receive, fader, native};
    layout.effectNames = {"Echo"};
    layout.sideChainBuffers = 2;
    layout.exposedParameters = {6};
    const std::vector<std::uint64_t> original = layout.Build();

    // The fixed seed repeats the same damage on every run, so a failure can be reproduced.
    // Unsigned arithmetic wraps by definition, and the shift drops the low bits, which repeat
    // soonest in a generator of this kind.
    std::uint32_t random = 12345;
    auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    };
    int accepted = 0;
    ScopedLogCapture log;
    for (int round = 0; round < 400; ++round)
    {
        TestMixer& mixer = AddMixer(layout);
        std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(mixer.m_Record.data());
        const std::size_t size = original.size() * 8;
        // One to four bytes are overwritten in this mixer's own record; the layout stays whole for
        // the next round.
        for (std::uint32_t n = 1 + next() % 4; n > 0; --n)
            bytes[next() % size] = static_cast<std::uint8_t>(next());
        // In about a quarter of the rounds the stated size is also cut, to anything from 0 to one
        // byte less than the full size.
        if (next() % 4 == 0)
            mixer.m_RecordSize = next() % size;
        // This gives -1 to 3 while the layout has snapshots 0 and 1, so start snapshots outside
        // the valid range are tried as well.
        mixer.m_StartSnapshot = static_cast<int>(next() % 5) - 1;
        mixer.m_EnableSuspend = (next() & 1) != 0;
        if (CheckMixerLayout(mixer.m_Record.data(), mixer.m_RecordSize))
            ++accepted;
        if (mixer.EnsureRuntime())
        {
            mixer.UpdateMixer(0.02f);
            mixer.WakeMixerChain();
            // A block has to run while the runtime exists, so that damaged values which passed the
            // check also reach the audio processing and not just creation.
            Advance(256);
            mixer.ReleaseRuntime();
        }
        EXPECT_EQ(mixer.m_Outstanding, 0);
        // Without this the manager would still hold the mixers of earlier rounds. The object
        // itself lives on in m_Mixers until the fixture goes.
        m_Manager->RemoveAudioMixer(&mixer);
    }
    // If every damaged record were refused, the loop would pass without once exercising a runtime
    // built from one.
    EXPECT_GT(accepted, 0);
}
} // namespace

namespace
{
// A native effect that silences its input and keeps its parameter 0.
float s_SilencerParameter = 0.0f;

int Silence(AudioEffectState*, float*, float* out, unsigned length, int channels, int)
{
    // The length counts frames, so the buffer holds length times channels samples.
    std::fill(out, out + length * static_cast<unsigned>(channels), 0.0f);
    return 0;
}

int KeepParameter(AudioEffectState*, int index, float value)
{
    if (index == 0)
        s_SilencerParameter = value;
    return 0;
}

int OfferSilencer(AudioEffectDefinition*** definitions)
{
    // The caller is given pointers to these objects and uses them after this function returns, so
    // they must be static; locals would be gone by then.
    static AudioEffectParameterDefinition s_Parameter = {"Amount", "", "", 0.0f, 10.0f, 0.0f, 1.0f, 1.0f, 0};
    static AudioEffectDefinition s_Definition = [] {
        AudioEffectDefinition definition = {};
        definition.structSize = sizeof(AudioEffectDefinition);
        definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
        // The structure was zeroed before, and copying at most size - 1 characters leaves the
        // terminating zero in place.
        std::strncpy(definition.name, "Silencer", sizeof(definition.name) - 1);
        definition.numParameters = 1;
        definition.parameterDefinitions = &s_Parameter;
        definition.process = &Silence;
        definition.setFloatParameter = &KeepParameter;
        return definition;
    }();
    static AudioEffectDefinition* s_List[] = {&s_Definition};
    *definitions = s_List;
    // The number of entries in the list just handed out.
    return 1;
}

// Group 1 holds an embedded fader and then the native effect, whose wet
// level is parameter 4 and own parameter parameter 5.
TestMixerLayout SilencerLayout(float wetLevel)
{
    TestMixerLayout layout = Groups({-1, 0}, 2);
    TestMixerEffect fader;
    fader.kind = kMixerEffectEmbeddedFader;
    fader.group = 1;
    TestMixerEffect silencer;
    silencer.kind = 1000;
    silencer.group = 1;
    silencer.wetLevelParameter = 4;
    silencer.parameters = {5};
    layout.effects = {fader, silencer};
    layout.effectNames = {"Silencer"};
    layout.snapshots[0].values[4] = wetLevel;
    layout.snapshots[0].values[5] = 7.0f;
    // Exposed slot 0 is the wet level, which lets a test change it at run time without a second
    // snapshot.
    layout.exposedParameters = {4};
    return layout;
}

TEST_F(MixerTest, NativeEffectSitsBetweenItsWetAndDryPaths)
{
    // Registration has to come before the runtime is created, because creation is when effects are
    // looked up by name.
    RegisterNativePlugin(&OfferSilencer);
    s_SilencerParameter = 0.0f;
    TestMixer& mixer = AddMixer(SilencerLayout(kHalfGainDb));
    PlayConstant(0.5f, Link(mixer, 1));
    const float level = MixerDbToLinear(kHalfGainDb);
    // The wet path carries silence and the dry path the input at 1 - level, so about 0.5 * 0.5 =
    // 0.25 remains. An effect placed without a dry path would give 0.
    EXPECT_NEAR(Settle(), 0.5f * (1.0f - level), 1e-6f);
    // The snapshot holds 7 for parameter 5, so this shows that the value travelled through the
    // effect's parameter list to the plugin's callback at index 0.
    EXPECT_EQ(s_SilencerParameter, 7.0f);
    const MixerEffectEntry& entry = mixer.GetRuntime()->effects[1];
    ASSERT_NE(entry.wetConnection, nullptr);
    ASSERT_NE(entry.dryConnection, nullptr);

    // The exposed wet level at -80 dB bypasses the effect: the dry path alone
    // is heard.
    mixer.GetRuntime()->exposedOverrides[0] = -80.0f;
    EXPECT_NEAR(Settle(), 0.5f, 1e-6f);
    bool bypass = false;
    entry.dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
}

TEST_F(MixerTest, MutedGroupsMarkTheStateOfTheirNativeEffects)
{
    RegisterNativePlugin(&OfferSilencer);
    TestMixerLayout layout = SilencerLayout(0.0f);
    layout.groups[1].mute = true;
    TestMixer& mixer = AddMixer(layout);
    ASSERT_TRUE(mixer.EnsureRuntime());
    void* userData = nullptr;
    ASSERT_EQ(mixer.GetRuntime()->effects[1].dsp->getUserData(&userData), AudioKit::OK);
    // The unit's user data is the effect state that the plugin's callbacks receive, so a native
    // effect can read the mark from its flags.
    EXPECT_EQ(static_cast<AudioEffectState*>(userData)->flags & 4u, 4u);
    // A muted group answers the parked "MuteGroup".
    const AudioMixerGroupLink link = GroupLink(&mixer, 1);
    EXPECT_EQ(mixer.GetGroupChannelGroup(link.identifier), mixer.GetRuntime()->muteGroup);
    // The master is not muted and serves as the counter-case: it answers its own channel group.
    const AudioMixerGroupLink master = GroupLink(&mixer, 0);
    EXPECT_EQ(mixer.GetGroupChannelGroup(master.identifier), mixer.GetRuntime()->groupChannelGroups[0]);
}
} // namespace

namespace
{
std::vector<std::string> s_ConsoleLines;

bool KeepConsoleLine(int, const char* format, va_list args)
{
    char line[512];
    // vsnprintf cuts longer lines at 511 characters and still terminates them.
    std::vsnprintf(line, sizeof(line), format, args);
    s_ConsoleLines.emplace_back(line);
    return false;
}

// A library call that fails during creation is printed on the console and
// the creation goes on.
TEST_F(MixerTest, LibraryFailuresArePrintedAndPassedOver)
{
    TestMixer& mixer = AddMixer(Groups({-1, 0}));
    s_ConsoleLines.clear();
    const ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&KeepConsoleLine);
    System()->injectFault(AudioKit::FaultPoint::AddGroup, AudioKit::ERR_INTERNAL);
    const bool made = mixer.EnsureRuntime();
    // The hook is put back before the first ASSERT, because a failing ASSERT leaves the test at
    // once and would keep this hook installed for later tests. That is why the result is held in a
    // variable.
    SetConsoleHook(previous);
    ASSERT_TRUE(made);
    ASSERT_EQ(s_ConsoleLines.size(), 1u);
    const std::string& line = s_ConsoleLines[0];
    // rfind with position 0 tests for a prefix. The source line number that follows is left
    // unchecked, so edits to the mixer code do not break this test.
    EXPECT_EQ(line.rfind("FMOD error in Runtime/Audio/Mixer/AudioMixerRuntime line ", 0), 0u) << line;
    EXPECT_NE(line.find(std::string(": code=") + AudioKit::ErrorString(AudioKit::ERR_INTERNAL) + " (33)\n"),
              std::string::npos)
        << line;
    // The child's meter unit shows that creation carried on after the failed call.
    EXPECT_NE(mixer.GetRuntime()->meterUnits[1], nullptr);
}
} // namespace

namespace
{
// The Send ramps its level across the block from where the last block
// ended, and neither it nor the Receive reaches past a side-chain buffer
// shorter than the block.
TEST_F(MixerTest, SendRampsItsLevelAndSideChainsStayInTheirBuffers)
{
    const AudioPluginDefinition& sendDefinition = GetMixerEffectDefinition(MixerEngineEffect::Send);
    const AudioPluginDefinition& receiveDefinition = GetMixerEffectDefinition(MixerEngineEffect::Receive);
    // Zeroing the entry makes the previous level 0, so storing 1 as the new level produces a full
    // ramp in the first call.
    MixerEffectEntry entry = {};
    entry.level.store(1.0f);
    std::vector<float> sideChain(12, 0.0f);
    // Both units are told that the buffer holds 8 samples while the vector has 12. The last four
    // act as a guard area where a write past the end becomes visible.
    AudioKit::DSP* send = CreateDSPInstance(sendDefinition, System(), &entry, sideChain.data(), nullptr, 8);
    AudioKit::DSP* receive = CreateDSPInstance(receiveDefinition, System(), nullptr, sideChain.data(), nullptr, 8);
    ASSERT_NE(send, nullptr);
    ASSERT_NE(receive, nullptr);
    std::vector<float> in(8, 1.0f), out(8, 0.0f);
    // The callbacks are called directly with a hand-made state, which allows blocks of 4 and 6
    // frames instead of the fixture's 256.
    AudioKit::DSP_STATE sendState = {send, nullptr, 0};
    // Four frames of two channels: the level moves from 0 to 1 by 1/8 a sample.
    ASSERT_EQ(sendDefinition.GetDSPDescription().read(&sendState, in.data(), out.data(), 4, 2, 2), AudioKit::OK);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(sideChain[i], static_cast<float>(i) / 8.0f) << i;
    EXPECT_EQ(out, in);
    // The level reached is kept for the next block. The following call therefore starts at 1 and
    // writes a constant level, which is why sample 7 is exactly 1 there.
    EXPECT_FLOAT_EQ(entry.previousSendLevel, 1.0f);

    // Six frames: the buffer holds eight samples, the rest stay untouched.
    sideChain.assign(12, 0.0f);
    sideChain[8] = sideChain[11] = 5.0f;
    std::vector<float> longIn(12, 1.0f), longOut(12, 0.0f);
    ASSERT_EQ(sendDefinition.GetDSPDescription().read(&sendState, longIn.data(), longOut.data(), 6, 2, 2),
              AudioKit::OK);
    EXPECT_EQ(sideChain[7], 1.0f);
    EXPECT_EQ(sideChain[8], 5.0f);
    EXPECT_EQ(sideChain[11], 5.0f);
    // The Receive's own processing reads no further than the buffer...
    AudioEffectState state = {};
    state.sideChainBuffer = sideChain.data();
    state.sideChainLength = 8;
    // Calling the effect's own process function leaves out the host around it, so the side chain
    // is not cleared and can be used again below. Sample 7 is input 1 plus side chain 1; sample 8
    // lies past the stated length and is the input alone, without the guard's 5.
    ASSERT_EQ(receiveDefinition.GetDefinition().process(&state, longIn.data(), longOut.data(), 6, 2, 2), 0);
    EXPECT_EQ(longOut[7], 2.0f);
    EXPECT_EQ(longOut[8], 1.0f);
    // ...and the host clears no further for it.
    AudioKit::DSP_STATE receiveState = {receive, nullptr, 0};
    ASSERT_EQ(receiveDefinition.GetDSPDescription().read(&receiveState, longIn.data(), longOut.data(), 6, 2, 2),
              AudioKit::OK);
    // Through the host, the part of the side chain within the stated length is zeroed after use,
    // so the next block does not add the same signal again. The guard value at 8 must survive
    // this.
    EXPECT_EQ(sideChain[7], 0.0f);
    EXPECT_EQ(sideChain[8], 5.0f);
    // The units were given pointers to entry and sideChain, so they are released while those
    // locals still exist.
    EXPECT_EQ(send->release(), AudioKit::OK);
    EXPECT_EQ(receive->release(), AudioKit::OK);
}
} // namespace
