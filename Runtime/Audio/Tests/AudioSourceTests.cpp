/*
 * Checks audio sources and listeners against a running mixer whose clock the tests move by hand.
 * The usual path is to make a source, give it a clip, call Play, and run AudioUpdate, which starts
 * the waiting channel; Advance then lets the mixer produce frames. Results are read from the
 * source, its channel's buffered settings, the mixer's clock and groups, or the captured output.
 * Filter and spatializer tests install callbacks through file-level globals and take them out
 * again at the end. The later tests write older stored layouts with stand-alone structs and read
 * them into real sources, and the last one deletes objects on another thread.
 */
#include "AudioTestSupport.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/DSP.h"
#include "Platform/Audio/Sound.h"
#include "Runtime/Audio/AudioFilterUnits.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BatchDelete.h"
#include "Runtime/Player/NativePlugins.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Fixture for the tests at the default output rate. The clock values expected below come out at
// 48000 ticks a second, so a clip from Clip() with its defaults lasts one second.
class AudioSourceTest : public AudioSceneTest
{
protected:
    // Blocks that divide the clock spans the tests wait for.
    int BlockFrames() const override { return 1000; }

    AudioClip* Clip(int rate = 48000, std::size_t frames = 48000)
    {
        // A constant signal keeps the expected mix simple: 1000 in 16 bits is 1000 / 32768 of full
        // scale at every frame, wherever playback stands.
        return MakeWavClip(std::vector<std::int16_t>(frames, 1000), rate);
    }

    // A playing source: played and started by one audio update.
    AudioSource& Playing(AudioClip* clip)
    {
        // The order matters to callers: after Play alone the channel exists but is still paused,
        // and the audio update is what sets it going.
        AudioSource& source = MakeSource();
        source.SetClip(clip);
        source.Play(0.0);
        AudioUpdate();
        return source;
    }

    // Answers the mixer clock tick at which the source's main channel is due to start. The source
    // must have a main channel, as the handle is dereferenced unchecked.
    static std::uint64_t StartClock(const AudioSource& source)
    {
        unsigned high = 0;
        unsigned low = 0;
        source.GetMainChannel()->getDelay(AudioKit::DELAYTYPE_DSPCLOCK_START, &high, &low);
        // The clock comes in two 32-bit halves. The high one is widened before the shift, since
        // shifting a 32-bit value by 32 is undefined.
        return (static_cast<std::uint64_t>(high) << 32) | low;
    }
};

// Same fixture at another output rate, so that sample positions computed from the clip's 44100 Hz
// are tested without a rate difference between clip and output.
class AudioSourceAt44100 : public AudioSourceTest
{
protected:
    int OutputRate() const override { return 44100; }
};
} // namespace

TEST_F(AudioSourceTest, PlayingADisabledSourceOnlyWarns)
{
    AudioSource& source = MakeSource();
    source.SetClip(Clip());
    source.SetEnabled(false);
    ScopedLogCapture log;
    source.Play(0.0);
    EXPECT_TRUE(log.Contains("Can not play a disabled audio source"));
    // The refusal comes before anything is built: neither a channel nor a channel group is left
    // behind by the call.
    EXPECT_TRUE(source.GetMainChannel().IsNull());
    EXPECT_EQ(source.GetDryGroup(), nullptr);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, PlayWithoutClipOrFiltersWarns)
{
    AudioSource& source = MakeSource();
    ScopedLogCapture log;
    source.Play(0.0);
    // The text in brackets is the name of the game object, which MakeSource leaves as "Source";
    // the filter test further down relies on the same name.
    EXPECT_TRUE(log.Contains("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                             "audiosource (Source)."));
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, ASecondPlayInTheFrameResumesTheWaitingChannel)
{
    AudioSource& source = MakeSource();
    source.SetClip(Clip());
    source.Play(0.0);
    SoundChannelInstance* first = source.GetMainChannel().GetInstance();
    ASSERT_NE(first, nullptr);
    // Play only prepares the channel. It waits paused for the next audio update, yet the source
    // already counts as playing.
    EXPECT_TRUE(first->m_Paused);
    EXPECT_EQ(first->m_Source, &source);
    EXPECT_TRUE(source.IsPlaying());
    AudioKit::ChannelGroup* group = nullptr;
    first->m_FMODChannel->getChannelGroup(&group);
    EXPECT_EQ(group, source.GetDryGroup());

    source.Play(0.0);
    // The second call reuses the same instance and lets it run at once, where a restart would have
    // replaced it.
    EXPECT_EQ(source.GetMainChannel().GetInstance(), first);
    EXPECT_FALSE(first->m_Paused);
    AudioUpdate();
    Advance(1024);
    unsigned position = 0;
    first->m_FMODChannel->getPosition(&position, AudioKit::TIMEUNIT_PCM);
    // The check is a lower bound because 1024 is not a multiple of the 1000-frame block.
    EXPECT_GE(position, 1024u);
    source.Stop(true);
}

TEST_F(AudioSourceTest, PlayWhilePlayingRestartsTheMainChannelAndKeepsOneShots)
{
    AudioClip* clip = Clip();
    AudioSource& source = Playing(clip);
    // A copy of the handle is kept instead of the instance pointer: after the restart the handle
    // can still be asked whether its channel is gone.
    const SoundChannel first = source.GetMainChannel();
    ASSERT_FALSE(first.IsNull());
    EXPECT_FALSE(first->m_Paused);

    source.PlayOneShot(*clip, 0.5f);
    ASSERT_EQ(source.GetOneShotCount(), 1);
    source.Play(0.0);
    // Unlike a second Play in the same frame, a Play on a running channel ends it and makes a new
    // one, which the old handle shows by turning null.
    EXPECT_TRUE(first.IsNull());
    EXPECT_FALSE(source.GetMainChannel().IsNull());
    EXPECT_EQ(source.GetOneShotCount(), 1);

    // Stopping the main channel only keeps the one-shot going.
    source.Stop(false);
    // IsPlaying covers one-shots too, so the source still reports playing here although its main
    // channel has been stopped.
    EXPECT_EQ(source.GetOneShotCount(), 1);
    EXPECT_TRUE(source.IsPlaying());
    source.Stop(true);
    EXPECT_EQ(source.GetOneShotCount(), 0);
    EXPECT_FALSE(source.IsPlaying());
    // A source with nothing left to play must be in neither of the manager's lists, or later
    // updates would go on visiting it.
    EXPECT_FALSE(source.m_SourceNode.IsLinked());
    EXPECT_FALSE(source.m_ScheduledNode.IsLinked());
}

TEST_F(AudioSourceTest, AChannelThatEndsLeavesTheSource)
{
    // 1000 frames at 48000 Hz last about 21 ms, so the 2048 frames advanced below run past the end
    // of both the main channel and the one-shot.
    AudioClip* clip = Clip(48000, 1000);
    AudioSource& source = Playing(clip);
    source.PlayOneShot(*clip, 1.0f);
    Advance(2048);
    // The handles are checked after an audio update, which gives the source the chance to let go
    // of channels that have ended.
    AudioUpdate();
    EXPECT_TRUE(source.GetMainChannel().IsNull());
    EXPECT_EQ(source.GetOneShotCount(), 0);
    EXPECT_FALSE(source.HasScheduledStartDelay());
}

TEST_F(AudioSourceTest, SetClipStopsEverythingOnlyForAnotherClip)
{
    AudioClip* clip = Clip();
    AudioSource& source = Playing(clip);
    source.PlayOneShot(*clip, 1.0f);
    // Setting the clip that is already set must not interrupt playback. The next call passes a new
    // clip, and that stops the one-shot as well as the main channel.
    source.SetClip(clip);
    EXPECT_FALSE(source.GetMainChannel().IsNull());
    source.SetClip(Clip());
    EXPECT_TRUE(source.GetMainChannel().IsNull());
    EXPECT_EQ(source.GetOneShotCount(), 0);
}

TEST_F(AudioSourceAt44100, TimeIsStoredInSamplesBeforePlay)
{
    AudioSource& source = MakeSource();
    // Without a clip there is no sample rate to convert with, so the position stays at zero and
    // the second is not remembered for later.
    source.SetTime(1.0f);
    EXPECT_EQ(source.GetSamplePosition(), 0u);
    source.SetClip(Clip(44100, 100000));
    source.SetTime(1.5f);
    // 1.5 seconds at the clip's 44100 Hz are 66150 samples, which lies inside the 100000 frames of
    // the clip.
    EXPECT_EQ(source.GetSamplePosition(), 66150u);
    EXPECT_FLOAT_EQ(source.GetTime(), 1.5f);
    // Negative and NaN times both go to the start. NaN needs care because it compares false with
    // everything, so a plain "less than zero" test lets it through.
    for (float bad : {-2.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        source.SetTime(bad);
        EXPECT_EQ(source.GetSamplePosition(), 0u);
    }
    source.SetTime(1e30f);
    // 1e30 seconds are far beyond what 32 bits can count. The position saturates at the largest
    // value, as converting such a float directly would be undefined.
    EXPECT_EQ(source.GetSamplePosition(), 0xFFFFFFFFu);

    source.SetTime(1.5f);
    source.Play(0.0);
    // The position set before Play is handed to the new channel, so playback begins there and not
    // at zero.
    EXPECT_EQ(source.GetMainChannel()->m_Buffer.positionPCM, 66150u);
    AudioUpdate();
    EXPECT_NEAR(source.GetTime(), 1.5f, 0.001f);
    source.Stop(true);
}

TEST_F(AudioSourceTest, SettersGuardAndClamp)
{
    AudioClip* stream = Clip();
    // With these load settings the clip does not accept a negative pitch, which the table below
    // depends on; the plain clip set later does.
    stream->SetLoadSettings(2, true, false, 1);
    AudioSource& source = MakeSource();
    source.SetClip(stream);
    struct PitchCase
    {
        float pitch;
        float stored;
        const char* warning;
    };
    // The rows depend on their order. The first stores 2, and each refused value must leave that 2
    // in place. The last shows that the setter itself has no upper limit.
    const PitchCase cases[] = {
        {2.0f, 2.0f, nullptr},
        {std::numeric_limits<float>::infinity(), 2.0f, "Attempt to set pitch to infinite value"},
        {-std::numeric_limits<float>::infinity(), 2.0f, "Attempt to set pitch to infinite value"},
        {std::numeric_limits<float>::quiet_NaN(), 2.0f, "Attempt to set pitch to NaN value"},
        {-1.0f, 2.0f, "Attempt to set pitch to a negative value"},
        {4.0f, 4.0f, nullptr},
    };
    for (const PitchCase& c : cases)
    {
        ScopedLogCapture log;
        source.SetPitch(c.pitch);
        EXPECT_EQ(source.GetPitch(), c.stored) << c.pitch;
        if (c.warning != nullptr)
            EXPECT_TRUE(log.Contains(c.warning)) << c.pitch;
        else
            EXPECT_TRUE(log.GetMessages().empty()) << c.pitch;
    }
    source.CheckConsistency();
    // The upper limit of 3 is applied by the consistency check, so the 4 stored by the setter is
    // cut here.
    EXPECT_EQ(source.GetPitch(), 3.0f);
    // A clip decompressed on load may play backwards.
    source.SetClip(Clip());
    source.SetPitch(-1.0f);
    EXPECT_EQ(source.GetPitch(), -1.0f);

    source.SetPriority(300);
    // The setters clamp out-of-range values to the nearest limit: priority to 0 and 256, volume to
    // 1 at the top, Doppler level to 5, minimum distance to 0 at the bottom.
    EXPECT_EQ(source.GetPriority(), 256);
    source.SetPriority(-5);
    EXPECT_EQ(source.GetPriority(), 0);
    source.SetVolume(2.0f);
    EXPECT_EQ(source.GetVolume(), 1.0f);
    source.SetDopplerLevel(9.0f);
    EXPECT_EQ(source.GetDopplerLevel(), 5.0f);
    source.SetMinDistance(-1.0f);
    EXPECT_EQ(source.GetMinDistance(), 0.0f);
    source.SetMinDistance(10.0f);
    source.SetMaxDistance(5.0f);
    // The maximum distance cannot fall below the minimum, so asking for 5 with a minimum of 10
    // gives 10.
    EXPECT_EQ(source.GetMaxDistance(), 10.0f);

    // Values reach a playing channel.
    source.SetClip(Clip());
    // No audio update follows, so the channel is still waiting. The setters have to reach it all
    // the same.
    source.Play(0.0);
    source.SetPriority(17);
    source.SetMute(true);
    source.SetLoop(true);
    SoundChannelInstance* main = source.GetMainChannel().GetInstance();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_Buffer.priority, 17);
    EXPECT_TRUE(main->m_Buffer.mute);
    EXPECT_TRUE(main->m_Buffer.loop);
    // The pitch was set before this channel existed, so it must have been copied over when Play
    // made the channel.
    EXPECT_EQ(main->m_Pitch, -1.0f);
    source.Stop(true);
}

// One source's volume reaches the shared mix: a value that is not finite
// must not make every sample of it NaN.
TEST_F(AudioSourceTest, VolumesThatAreNotFiniteSilenceOnlyTheirSource)
{
    // One volume to try: what the source stores and adds to the mix, and whether a warning is
    // expected. Finite values out of range are clamped silently.
    struct Case
    {
        const char* name;
        float volume;
        float heard; // the source's volume in the mix
        bool warns;
    };
    const Case cases[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f, true},
        {"infinity", std::numeric_limits<float>::infinity(), 0.0f, true},
        {"minus infinity", -std::numeric_limits<float>::infinity(), 0.0f, true},
        {"negative", -1.0f, 0.0f, false},
        {"huge", 1e30f, 1.0f, false},
    };
    // What one source at full volume contributes to every captured value.
    const float sample = 1000.0f / 32768.0f;
    for (const Case& c : cases)
    {
        // Both sources play the same constant clip, so their sum is easy to predict: the steady
        // one gives one share, the changed one "heard" shares. A huge volume clamps to 1 and
        // doubles the signal; NaN must leave the steady share untouched.
        AudioSource& steady = Playing(Clip());
        AudioSource& changed = Playing(Clip());
        ScopedLogCapture log;
        changed.SetVolume(c.volume);
        EXPECT_EQ(changed.GetVolume(), c.heard) << c.name;
        EXPECT_EQ(log.Contains("Attempt to set volume to"), c.warns) << c.name;
        // Output from before the volume change is thrown away, so the comparison sees only the new
        // volume.
        System()->getOutputHandle()->clearCaptured();
        Advance(2000);
        const std::vector<float>& captured = System()->getOutputHandle()->captured();
        // 2000 frames give at least 4000 values, two for each frame. The clip is 48000 frames
        // long, so neither source ends within the span.
        ASSERT_GE(captured.size(), 4000u) << c.name;
        // The fatal form of the check stops at the first wrong value instead of reporting
        // thousands.
        for (std::size_t i = 0; i < 4000; ++i)
            ASSERT_EQ(captured[i], sample * (1.0f + c.heard)) << c.name << " sample " << i;
        steady.Stop(true);
        changed.Stop(true);
    }
}

TEST_F(AudioSourceTest, ResetAndConsistency)
{
    AudioSource& source = MakeSource();
    // A fresh source has a one-key blend of 0, a full reverb zone mix and a two-key rolloff that
    // ends in silence at time 1, where time is a share of the maximum distance.
    EXPECT_EQ(source.GetPanLevelCurve().GetKeyCount(), 1);
    EXPECT_EQ(source.GetPanLevelCurve().GetKey(0).value, 0.0f);
    EXPECT_EQ(source.GetReverbZoneMixCurve().GetKey(0).value, 1.0f);
    ASSERT_EQ(source.GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_EQ(source.GetRolloffCurve().GetKey(1).time, 1.0f);
    EXPECT_EQ(source.GetRolloffCurve().GetKey(1).value, 0.0f);
    EXPECT_EQ(source.GetMaxDistance(), 500.0f);

    // The curve has one key by default. It is removed first so that the new key is the one at
    // index 0.
    source.GetSpreadCurve().RemoveKeys(0, 1);
    source.GetSpreadCurve().AddKey(Keyframe(0.0f, 3.0f));
    source.GetReverbZoneMixCurve().RemoveKeys(0, 1);
    source.GetReverbZoneMixCurve().AddKey(Keyframe(0.0f, 3.0f));
    source.CheckConsistency();
    // Direct edits of a curve bypass the setters, so the consistency check has to bound the keys:
    // 3 becomes 1 for the spread and 1.1 for the reverb zone mix.
    EXPECT_EQ(source.GetSpreadCurve().GetKey(0).value, 1.0f);
    EXPECT_EQ(source.GetReverbZoneMixCurve().GetKey(0).value, 1.1f);
}

TEST_F(AudioSourceTest, ScheduledStartAddsThePausedTicks)
{
    // These ticks run before the pause and must not be counted as paused.
    Advance(1000);
    m_Manager->SetPause(true);
    Advance(24000);
    m_Manager->SetPause(false);
    ASSERT_EQ(m_Manager->GetAccumulatedPauseTicks(), 24000u);

    AudioSource& source = MakeSource();
    source.SetClip(Clip());
    source.Play(2.0);
    AudioUpdate();
    EXPECT_TRUE(source.HasScheduledStartDelay());
    // A positive time is a point on the audio clock, not a delay: 2.0 * 48000 = 96000, plus the
    // 24000 paused ticks, makes 120000. The 1000 ticks already played do not enter into it.
    EXPECT_EQ(StartClock(source), 120000u);
    source.Stop(true);
}

TEST_F(AudioSourceTest, AListenerPauseMovesAPendingStart)
{
    Advance(1000);
    AudioSource& source = MakeSource();
    source.SetClip(Clip());
    // A negative time is a delay from now, so one second after tick 1000 is tick 49000.
    source.Play(-1.0);
    AudioUpdate();
    const std::uint64_t start = StartClock(source);
    EXPECT_EQ(start, 1000u + 48000u);

    m_Manager->SetPause(true);
    EXPECT_TRUE(source.GetMainChannel()->m_Paused);
    Advance(96000);
    m_Manager->SetPause(false);
    // The mixer clock runs on during the pause. Without the shift from 49000 to 145000 the start
    // would have passed by the time the pause ends, and the delay would be lost.
    EXPECT_EQ(StartClock(source), start + 96000u);
    EXPECT_FALSE(source.GetMainChannel()->m_Paused);

    // A source that ignores the listener pause keeps playing.
    source.SetIgnoreListenerPause(true);
    m_Manager->SetPause(true);
    EXPECT_FALSE(source.GetMainChannel()->m_Paused);
    m_Manager->SetPause(false);
    source.Stop(true);
}

namespace
{
// The callback below gets no context argument, so the test passes it the unit and the game
// object's name through these two globals.
AudioKit::DSP* g_FilterUnit = nullptr;
std::string g_FilterObjectName;

// The filter layer's answer: the unit belongs to the transform of the game
// object of that name.
AudioKit::DSP* FilterUnitOf(Orvan::Component& component, bool)
{
    // Matching on the transform lets one component per game object answer. If several did, the
    // same unit would be offered more than once for one chain.
    return component.GetClassID() == Transform::kClassID && component.GetGameObjectPtr() != nullptr &&
                   g_FilterObjectName == component.GetGameObjectPtr()->GetName()
               ? g_FilterUnit
               : nullptr;
}

// Gives the unit that this one feeds, or null when it is not connected. The count is asked first
// so that output 0 is requested only if there is one.
AudioKit::DSP* OutputOf(AudioKit::DSP* unit)
{
    AudioKit::DSP* output = nullptr;
    int outputs = 0;
    unit->getNumOutputs(&outputs);
    if (outputs > 0)
        unit->getOutput(0, &output, nullptr);
    return output;
}

// The head is where a group's inputs arrive, so a unit chained into a group has this as its
// output.
AudioKit::DSP* HeadOf(AudioKit::ChannelGroup* group)
{
    AudioKit::DSP* head = nullptr;
    group->getDSPHead(&head);
    return head;
}
} // namespace

TEST_F(AudioSourceTest, ScriptFilterUnitsChainIntoTheWetGroupOrTheListenersGroup)
{
    AudioKit::DSP_DESCRIPTION description = {};
    std::strcpy(description.name, "filter");
    ASSERT_EQ(System()->createDSP(&description, &g_FilterUnit), AudioKit::OK);
    AudioFilterHooks hooks;
    hooks.getDSP = &FilterUnitOf;
    SetAudioFilterHooks(hooks);

    // The name has to be set before the source plays, since the callback compares it at the time
    // it is asked.
    g_FilterObjectName = "Source";
    AudioSource& source = MakeSource();
    source.SetClip(Clip());
    source.Play(0.0);
    EXPECT_EQ(OutputOf(g_FilterUnit), HeadOf(source.GetWetGroup()));
    // A stop that leaves no one-shot takes the units out.
    source.Stop(true);
    EXPECT_EQ(OutputOf(g_FilterUnit), nullptr);

    // Beside a listener, the filter processes the whole mix.
    g_FilterObjectName = "Listener";
    MakeListener();
    // Creating the listener is enough to connect the unit; no audio update is needed in between.
    EXPECT_EQ(OutputOf(g_FilterUnit), HeadOf(m_Manager->GetChannelGroup_FX_IgnoreVolume()));
    g_FilterObjectName.clear();

    // The hooks go first and the unit after them, so the engine cannot be handed a unit that has
    // already been released.
    SetAudioFilterHooks(AudioFilterHooks());
    g_FilterUnit->release();
    g_FilterUnit = nullptr;
}

// ---- Spatial settings and the listener

TEST_F(AudioSourceTest, RolloffCallbackAnswersTheEngineDistanceGain)
{
    MakeListener(5.0f, 0.0f, 0.0f);
    AudioSource& source = Playing(Clip());
    SoundChannelInstance* main = source.GetMainChannel().GetInstance();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->m_FMODChannel, nullptr);
    // The distance the mixer passes in is ignored: 123 would give far less. The engine uses its
    // own 5 units between source and listener, and with a minimum distance of 1 the gain is 1 / 5.
    EXPECT_FLOAT_EQ(AudioSource::RolloffCallback(main->m_FMODChannel, 123.0f), 0.2f);
    source.SetRolloffMode(1);
    // Mode 1 falls in a straight line from the minimum distance 1 to the maximum 500, so at 5
    // units the gain is (500 - 5) / (500 - 1).
    EXPECT_NEAR(AudioSource::RolloffCallback(main->m_FMODChannel, 0.0f), 495.0f / 499.0f, 1e-6f);
    // A missing channel gets full gain instead of a crash or silence.
    EXPECT_EQ(AudioSource::RolloffCallback(nullptr, 1.0f), 1.0f);
    source.Stop(true);
}

TEST_F(AudioSourceTest, SpreadPanAndReverbFollowTheCurves)
{
    AudioSource& source = Playing(Clip());
    SoundChannelInstance* main = source.GetMainChannel().GetInstance();
    ASSERT_NE(main, nullptr);
    struct Case
    {
        float spread;
        float expectedSpread;
        float mix;
        int room;
    };
    // The spread curve is bounded to 0..1 and scaled to degrees: 0.5 gives 180, 1.2 gives 360. The
    // room level is in hundredths of a decibel: a mix of 0.5 is 2000 * log10(0.5), about -602, and
    // a mix of 0 is the floor of -10000.
    const Case cases[] = {
        {0.5f, 180.0f, 1.1f, 1000},
        {1.2f, 360.0f, 0.5f, -602},
        {-1.0f, 0.0f, 0.0f, -10000},
    };
    for (const Case& c : cases)
    {
        source.GetSpreadCurve().RemoveKeys(0, 1);
        source.GetSpreadCurve().AddKey(Keyframe(0.0f, c.spread));
        source.GetReverbZoneMixCurve().RemoveKeys(0, 1);
        source.GetReverbZoneMixCurve().AddKey(Keyframe(0.0f, c.mix));
        // The curves are read when the channels are updated, so an edit reaches the channel's
        // buffer through this call.
        source.UpdateChannels();
        EXPECT_EQ(main->m_Buffer.spread, c.expectedSpread) << c.spread;
        EXPECT_EQ(main->m_Buffer.reverbProperties.Room, c.room) << c.mix;
    }
    source.SetBypassReverbZones(true);
    source.GetReverbZoneMixCurve().RemoveKeys(0, 1);
    source.GetReverbZoneMixCurve().AddKey(Keyframe(0.0f, 1.0f));
    source.UpdateChannels();
    // The bypass wins over the curve: a full mix of 1 still ends at the floor.
    EXPECT_EQ(main->m_Buffer.reverbProperties.Room, -10000);

    // A single-key blend holds at every distance.
    source.GetPanLevelCurve().RemoveKeys(0, 1);
    source.GetPanLevelCurve().AddKey(Keyframe(0.0f, 0.3f));
    // Out of range on purpose: the channel must get -1, the left end.
    source.SetPan2D(-4.0f);
    source.SetMaxDistance(0.0f);
    source.UpdateChannels();
    EXPECT_FLOAT_EQ(main->m_Buffer.panLevel, 0.3f);
    EXPECT_EQ(main->m_Buffer.pan, -1.0f);
    source.Stop(true);
}

namespace
{
// A spatializer plug-in whose distance callback halves the engine's gain.
int HalfGain(AudioEffectState*, float* outGain, float, float engineGain)
{
    *outGain = engineGain * 0.5f;
    return 0;
}

// Runs when the effect is created for a source and installs the distance callback, which the
// engine then asks for the gain.
int CreateSpatializer(AudioEffectState* state)
{
    state->spatializerData->distanceAttenuationCallback = &HalfGain;
    return 0;
}

AudioEffectDefinition g_Spatializer;
// The plug-in hands out a pointer to an array of pointers. Both have static storage, so they stay
// valid after the offering function returns.
AudioEffectDefinition* g_OfferedSpatializer[1] = {&g_Spatializer};

int OfferSpatializer(AudioEffectDefinition*** definitions)
{
    *definitions = g_OfferedSpatializer;
    // The number of definitions in the array.
    return 1;
}
} // namespace

TEST_F(AudioSourceTest, SpatializerTakesOverPanningAndDistanceGain)
{
    // Filled anew on every run, so repeating the test does not inherit changes from an earlier
    // one.
    g_Spatializer = {};
    g_Spatializer.structSize = sizeof(AudioEffectDefinition);
    g_Spatializer.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    std::strcpy(g_Spatializer.name, "Spatial");
    g_Spatializer.flags = kAudioEffectFlagSpatializer;
    g_Spatializer.create = &CreateSpatializer;
    // Leftover plug-ins are cleared first, since the test expects exactly one definition.
    ClearNativePlugins();
    RegisterNativePlugin(&OfferSpatializer);
    int count = 0;
    UpdateAudioPluginDefinitions(count);
    ASSERT_EQ(count, 1);
    // The manager picks the spatializer by name, so this must match the definition's name, and the
    // definitions must have been updated before.
    m_Manager->SetSpatializerPlugin("Spatial");

    MakeListener(5.0f, 0.0f, 0.0f);
    AudioSource& source = MakeSource();
    source.GetPanLevelCurve().RemoveKeys(0, 1);
    source.GetPanLevelCurve().AddKey(Keyframe(0.0f, 1.0f));
    source.SetClip(Clip());
    // Set before Play, so the channel is made with the spatializer in place.
    source.SetSpatialize(true);
    source.Play(0.0);
    AudioUpdate();
    SoundChannelInstance* main = source.GetMainChannel().GetInstance();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_Buffer.panLevel, 1.0f);
    EXPECT_EQ(main->m_Buffer.spread, 180.0f);
    EXPECT_EQ(main->m_Buffer.pan, 0.0f);
    // The distance gain reaches the sound through the volume, not the rolloff.
    EXPECT_EQ(AudioSource::RolloffCallback(main->m_FMODChannel, 5.0f), 1.0f);
    // The engine's gain at 5 units is 0.2, and the plug-in's callback halves it to 0.1. With the
    // source's volume at 1, the channel's volume is the same 0.1.
    EXPECT_FLOAT_EQ(source.GetAttenuation(), 0.1f);
    EXPECT_FLOAT_EQ(main->m_Volume, 0.1f);

    source.SetSpatialize(false);
    // Without the spatializer the rolloff callback carries the distance gain again, this time not
    // halved.
    EXPECT_FLOAT_EQ(AudioSource::RolloffCallback(main->m_FMODChannel, 5.0f), 0.2f);
    source.Stop(true);
    // The manager still names "Spatial" after this, which sets up the failing case below.
    ClearNativePlugins();

    // A named spatializer that no plug-in offers only warns.
    ScopedLogCapture log;
    source.SetSpatialize(true);
    EXPECT_TRUE(log.Contains("Audio source failed to initialize audio spatializer. An audio spatializer is specified"));
}

TEST_F(AudioSourceTest, ListenerReportsVelocityAndOrientation)
{
    TimeManager* time = static_cast<TimeManager*>(ProduceObjectOfClass(5, kMemManager));
    time->Reset();
    time->FinishLoad(AwakeFromLoadMode::Default);
    time->ResetTime(true);
    // The time manager has to be in place before the listener exists, because velocity is a
    // distance divided by the frame's time step.
    SetGlobalManager(ManagerContext::kTimeManager, time);

    AudioListener& listener = MakeListener(1.0f, 2.0f, 3.0f);
    AudioKit::VECTOR position;
    AudioKit::VECTOR velocity;
    AudioKit::VECTOR forward;
    AudioKit::VECTOR up;
    System()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    EXPECT_EQ(position.x, 1.0f);
    // A new listener has no earlier position to compare with, so appearing at x = 1 must not count
    // as movement.
    EXPECT_EQ(velocity.x, 0.0f);

    Transform* transform = listener.GetGameObject().QueryTransform();
    transform->SetPosition(Vector3f(2.0f, 2.0f, 3.0f));
    // A quarter turn about the y axis: forward swings from +z to +x while up stays as it was.
    transform->SetRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    AudioUpdate();
    EXPECT_EQ(listener.GetVelocityUpdateMode(), 2);
    System()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    // The listener moved one unit in x within a step of 0.02 seconds, and 1 / 0.02 is 50.
    EXPECT_NEAR(velocity.x, 50.0f, 1e-3f);
    EXPECT_NEAR(forward.x, 1.0f, 1e-6f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-6f);
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);
}

TEST_F(AudioSourceTest, TheLastAddedListenerIsActive)
{
    AudioListener& first = MakeListener(3.0f, 0.0f, 0.0f);
    AudioListener& second = MakeListener(4.0f, 0.0f, 0.0f);
    AudioSource& source = MakeSource();
    // The newest enabled listener wins. Disabling it hands the role back to the one before, and
    // the source's distance follows from 4 to 3.
    EXPECT_EQ(GetActiveAudioListener(), &second);
    EXPECT_FLOAT_EQ(source.GetListenerDistance(), 4.0f);
    second.SetEnabled(false);
    EXPECT_EQ(GetActiveAudioListener(), &first);
    EXPECT_FLOAT_EQ(source.GetListenerDistance(), 3.0f);
    first.SetEnabled(false);
    EXPECT_EQ(GetActiveAudioListener(), nullptr);
    // With no listener left the distance is 0, so there is no stale position to measure from.
    EXPECT_FLOAT_EQ(source.GetListenerDistance(), 0.0f);
}

TEST_F(AudioSourceTest, RestartRebuildsThePlayingSources)
{
    AudioSource& source = Playing(Clip());
    // Restarting the audio library ends every channel and group of the old system, so the source
    // must drop its own. It does not resume by itself; the next Play builds both again.
    m_Manager->ReloadFMOD();
    EXPECT_TRUE(source.GetMainChannel().IsNull());
    EXPECT_EQ(source.GetDryGroup(), nullptr);
    source.Play(0.0);
    AudioUpdate();
    EXPECT_NE(source.GetDryGroup(), nullptr);
    EXPECT_FALSE(source.GetMainChannel().IsNull());
    source.Stop(true);
}

// ---- Stored form

namespace
{
// Writes an animation curve in its stored form without the engine's curve class. The type string
// and field names belong to the format and have to stay as they are for the reader to recognise
// them.
struct StoredCurve
{
    static const char* GetTypeString() { return "AnimationCurve"; }
    // Times are plain numbers here, so a test can store them in units of distance as well as in
    // shares of a maximum.
    std::vector<Keyframe> keys;
    int pre = 2;
    int post = 2;
    int order = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(keys, "m_Curve");
        transfer.Transfer(pre, "m_PreInfinity");
        transfer.Transfer(post, "m_PostInfinity");
        transfer.Transfer(order, "m_RotationOrder");
    }
};

// The stored layouts of versions 1 and 2.
struct StoredSource
{
    static const char* GetTypeString() { return "AudioSource"; }
    // Selects the layout that Transfer writes, so it has to be set before the struct is handed to
    // SafeRead.
    int version = 1;
    std::uint8_t enabled = 1;
    PPtr<Object> clip;
    bool playOnAwake = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    float minVolume = 0.0f;
    float maxVolume = 1.0f;
    float rolloffFactor = 1.0f;
    bool loop = true;
    float maxDistance = 100.0f;
    StoredCurve rolloff;
    StoredCurve reverb;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(enabled, "m_Enabled");
        // The flag takes a single byte. Alignment pads after it so that the next field starts on
        // its boundary.
        transfer.Align();
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        // Version 1 has volume limits and a rolloff factor where version 2 has a maximum distance
        // and curves. It ends with the loop flag.
        if (version == 1)
        {
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(loop, "Loop");
            return;
        }
        transfer.Transfer(loop, "Loop");
        transfer.Align();
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(reverb, "reverbZoneMixCustomCurve");
    }
};
} // namespace

TEST_F(AudioSourceTest, Version1RebuildsTheRolloffCurve)
{
    StoredSource stored;
    stored.version = 1;
    AudioSource& source = MakeSource();
    // Version 1 stores no maximum distance, so the source keeps this one. With a maximum of 1, key
    // times and distances are the same numbers.
    source.SetMaxDistance(1.0f);
    SafeRead(stored, source);
    // The stored data names no rolloff mode. Reading it switches the source to mode 2 along with
    // building the curve.
    EXPECT_EQ(source.GetRolloffMode(), 2);
    EXPECT_TRUE(source.GetLoop());
    // After the key at zero the times double from 0.1 to 0.8, and the last key sits at the maximum
    // distance.
    const float times[] = {0.0f, 0.1f, 0.2f, 0.4f, 0.8f, 1.0f};
    AnimationCurve& curve = source.GetRolloffCurve();
    ASSERT_EQ(curve.GetKeyCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(curve.GetKey(i).time, times[i]) << i;
    EXPECT_EQ(curve.GetKey(0).value, 1.0f);
    // Within a distance of 1 the gain is held at the maximum volume.
    EXPECT_EQ(curve.GetKey(2).value, 1.0f);
    EXPECT_EQ(curve.GetKey(5).value, 1.0f);
    EXPECT_EQ(curve.GetKey(5).inSlope, 0.0f);
}

TEST_F(AudioSourceTest, Version2RescalesTheDistanceCurves)
{
    StoredSource stored;
    stored.version = 2;
    // Times are distances in this version. The stored maximum is 100, so the key at 50 is expected
    // at 0.5 after reading.
    stored.rolloff.keys = {Keyframe(0.0f, 1.0f), Keyframe(50.0f, 0.5f)};
    stored.rolloff.keys[1].inSlope = 2.0f;
    stored.reverb.keys = {Keyframe(0.0f, 1.0f), Keyframe(50.0f, 0.5f)};
    AudioSource& source = MakeSource();
    SafeRead(stored, source);
    ASSERT_EQ(source.GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(source.GetRolloffCurve().GetKey(1).time, 0.5f);
    // A slope is value per unit of time. Dividing the times by 100 therefore multiplies the slope
    // by 100, from 2 to 200, and keeps the curve's shape.
    EXPECT_FLOAT_EQ(source.GetRolloffCurve().GetKey(1).inSlope, 200.0f);
    // The reverb zone mix curve is left as stored; only the rolloff is rescaled here.
    EXPECT_FLOAT_EQ(source.GetReverbZoneMixCurve().GetKey(1).time, 50.0f);

    // Older data of a 2D clip with a one-key blend becomes 2D.
    AudioClip* clip = Clip();
    source.SetClip(clip);
    source.GetPanLevelCurve().RemoveKeys(0, 1);
    source.GetPanLevelCurve().AddKey(Keyframe(0.0f, 1.0f));
    source.CheckConsistency();
    EXPECT_EQ(source.GetPanLevelCurve().GetKey(0).value, 0.0f);
    // The reverb zone mix is taken to 0 together with the blend.
    EXPECT_EQ(source.GetReverbZoneMixCurve().GetKey(0).value, 0.0f);

    // A stored maximum that cannot divide keeps the curves as read.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity()})
    {
        // Dividing by zero has no useful result, -1 would turn the times negative, and infinity
        // would collapse them all to 0. In these cases the key stays at 50.
        stored.maxDistance = bad;
        SafeRead(stored, source);
        EXPECT_FLOAT_EQ(source.GetRolloffCurve().GetKey(1).time, 50.0f) << bad;
    }
}

TEST_F(AudioSourceTest, Version4RoundTripsThroughTheWriter)
{
    AudioSource& source = MakeSource();
    source.SetVolume(0.25f);
    source.SetPriority(7);
    source.SetMaxDistance(42.0f);
    source.SetPan2D(0.5f);
    source.SetRolloffMode(1);
    source.SetBypassReverbZones(true);
    // A second key beside the default one, so the test also covers a curve whose length changes
    // when it is read.
    source.GetSpreadCurve().AddKey(Keyframe(0.5f, 0.75f));

    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(source, 1));
    EXPECT_FALSE(writer.Build().empty());

    // Without the component's link to its game object: the copies stay on
    // their own game objects.
    const TransferInstructionFlags flags = kSkipComponentLinksTransferFlag;
    // The tree describes the layout of the bytes. It must be built with the same flags as the
    // bytes are written with, or the two would not agree on which fields are present.
    TypeTree tree;
    {
        TypeTreeBuildTransfer build(tree, flags);
        build.Transfer(source, "Base");
    }
    const Bytes bytes = WriteToBytes(source, flags);
    AudioSource& copy = MakeSource();
    // This reader goes by the tree, while the streamed one further down gets none and depends on
    // the bytes being in the current layout. Both must restore the same values.
    SafeReadBytes(tree, bytes, copy, flags);
    EXPECT_EQ(copy.GetVolume(), 0.25f);
    EXPECT_EQ(copy.GetPriority(), 7);
    EXPECT_EQ(copy.GetMaxDistance(), 42.0f);
    EXPECT_EQ(copy.GetPan2D(), 0.5f);
    EXPECT_EQ(copy.GetRolloffMode(), 1);
    EXPECT_EQ(copy.GetSpreadCurve().GetKeyCount(), 2);

    AudioSource& streamed = MakeSource();
    ReadFromBytes<StreamReadTransfer>(bytes, streamed, flags);
    EXPECT_EQ(streamed.GetMaxDistance(), 42.0f);
    EXPECT_EQ(streamed.GetSpreadCurve().GetKey(1).value, 0.75f);
}

// Unused assets die in batches: the main thread unregisters them and the
// batch deleter's thread runs their destructors. What a source and a
// listener share with the main thread (the manager's lists, the channels
// and one-shots) is let go of before the batch leaves the main thread, so
// the audio updates right after neither find them nor race the
// destructors (the race detector's build shows the second).
TEST_F(AudioSourceTest, BatchDeletedSourcesAndListenersLeaveTheManagerOnTheMainThread)
{
    AudioClip* clip = Clip();
    AudioSource& source = Playing(clip);
    source.PlayOneShot(*clip, 0.5f);
    AudioListener& listener = MakeListener();
    AudioUpdate();
    // The manager holds listeners through their link base, so the pointer is converted before it
    // is compared.
    ASSERT_EQ(GetAudioManager().GetAudioListener(), static_cast<AudioListenerLink*>(&listener));
    int playing = 0;
    ASSERT_EQ(GetAudioManager().GetFMODSystem()->getChannelsPlaying(&playing), AudioKit::OK);
    // The main channel and the one-shot.
    ASSERT_EQ(playing, 2);

    std::vector<int> ids;
    for (GameObject* gameObject : {&source.GetGameObject(), &listener.GetGameObject()})
    {
        // The batch has to name the components as well as the game object, so the ids are
        // collected while the objects are still alive. After the deletion neither reference may be
        // used.
        for (std::size_t i = 0; i < gameObject->GetComponentCount(); ++i)
            ids.push_back(gameObject->GetComponentAtIndex(i).GetInstanceID());
        ids.push_back(gameObject->GetInstanceID());
    }
    StartBatchDeleteThread();
    BatchDeleteObjects(ids.data(), static_cast<std::uint32_t>(ids.size()));
    // Checked without waiting for the deleting thread: the listener has to be gone by the time the
    // call returns.
    EXPECT_EQ(GetAudioManager().GetAudioListener(), nullptr);
    // The channels play on, no longer telling the source.
    AudioUpdate();
    AudioUpdate();
    // Stopped after the updates, not before, so that those updates can overlap with the
    // destructors running on the other thread.
    StopBatchDeleteThread();
}
