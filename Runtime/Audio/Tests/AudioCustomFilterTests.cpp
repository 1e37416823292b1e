// Script filters on the capture output: blocks pass the script's
// OnAudioFilterRead on the mixer thread in one shared array, bypass follows
// the component, a throwing script leaves the block as it was, a source
// without a clip plays its first filter, and bypass states survive a
// restart of the library.

#include "Runtime/Audio/AudioCustomFilter.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/DSP.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioScriptTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace FilterScripts
{
// What the filter script does and saw; written on the mixer thread, read by
// the test after each advance has returned.
struct State
{
    float gain = 0.5f;
    bool throws = false;
    // Throws after scaling the block.
    bool throwsLate = false;
    // Writes this value into every sample instead of scaling.
    bool generates = false;
    float generated = 0.25f;
    int calls = 0;
    std::int32_t channels = 0;
    std::int32_t length = 0;
    std::array<System::Array*, 64> arrays = {};
    // The mixer thread's managed allocations as each call returned.
    std::array<std::uint64_t, 64> allocations = {};
};
inline State s_State;

class GainFilter : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(GainFilter)
public:
    void OnAudioFilterRead(Scripting::ArrayRef<float> data, std::int32_t channels)
    {
        State& state = s_State;
        if (state.calls < static_cast<int>(state.arrays.size()))
            state.arrays[static_cast<std::size_t>(state.calls)] = data.Get();
        ++state.calls;
        state.channels = channels;
        state.length = data.Length();
        if (state.throws)
            RaiseInvalidOperationException("%s", "filter failed");
        float* samples = data.Data();
        for (std::int32_t i = 0; i < state.length; ++i)
            samples[i] = state.generates ? state.generated : samples[i] * state.gain;
        if (state.throwsLate)
            RaiseInvalidOperationException("%s", "filter failed late");
        if (state.calls <= static_cast<int>(state.allocations.size()))
            state.allocations[static_cast<std::size_t>(state.calls - 1)] = GetThreadScriptingAllocationCount();
    }
};

ScriptingClassPtr GainFilterClass()
{
    static const ScriptingClassPtr s_Class = [] {
        const ScriptingImagePtr image = CreateScriptingImage("AudioFilterScripts.dll");
        Scripting::ClassBuilder<GainFilter> builder(image, "AudioFilterScripts", "GainFilter",
                                                    OrvanEngine::MonoBehaviour::s_ScriptingClass);
        ORVAN_SCRIPTING_METHOD(builder, OnAudioFilterRead);
        return builder.Register();
    }();
    return s_Class;
}
} // namespace FilterScripts

namespace
{
using FilterScripts::s_State;

class AudioCustomFilterTest : public AudioScriptTest
{
protected:
    void SetUp() override
    {
        AudioScriptTest::SetUp();
        s_State = FilterScripts::State();
    }

    std::vector<std::int16_t> Tone(std::size_t frames)
    {
        std::vector<std::int16_t> samples(frames);
        for (std::size_t i = 0; i < frames; ++i)
            samples[i] = static_cast<std::int16_t>(static_cast<int>((i * 37) % 2001) - 1000);
        return samples;
    }

    // A source playing the tone, with a gain filter after it.
    MonoBehaviour* PlayThroughFilter(const std::vector<std::int16_t>& tone, bool enabled = true)
    {
        AudioSource& source = MakeSource();
        MonoBehaviour* filter = AddScript(*source.GetGameObjectPtr(), FilterScripts::GainFilterClass());
        filter->SetEnabled(enabled);
        source.SetClip(MakeWavClip(tone, 48000));
        source.Play(0.0);
        AudioUpdate();
        m_Source = &source;
        return filter;
    }

    const std::vector<float>& Captured() const { return System()->getOutputHandle()->captured(); }

    AudioSource* m_Source = nullptr;
};

TEST_F(AudioCustomFilterTest, HalvedBlocksReachTheOutputExactlyInOneSharedArray)
{
    const std::vector<std::int16_t> tone = Tone(8192);
    MonoBehaviour* filter = PlayThroughFilter(tone);
    ASSERT_NE(filter->GetCustomFilter(), nullptr);
    bool bypassed = true;
    filter->GetAudioCustomFilter()->getBypass(&bypassed);
    EXPECT_FALSE(bypassed);

    // The first block attaches the mixer thread to the runtime; the blocks
    // after it allocate nothing managed on that thread (the count is the
    // thread's own: other threads of the process allocate when they will).
    Advance(4096);
    ASSERT_GE(s_State.calls, 4);
    for (int i = 1; i < s_State.calls; ++i)
        EXPECT_EQ(s_State.allocations[static_cast<std::size_t>(i)], s_State.allocations[0]) << i;
    // A stereo block of 1024 frames, interleaved.
    EXPECT_EQ(s_State.channels, 2);
    EXPECT_EQ(s_State.length, 2048);
    for (int i = 1; i < s_State.calls; ++i)
        EXPECT_EQ(s_State.arrays[static_cast<std::size_t>(i)], s_State.arrays[0]) << i;
    EXPECT_EQ(filter->GetCustomFilter()->m_InCallback.load(), 0);

    const std::vector<float>& captured = Captured();
    ASSERT_GE(captured.size(), 2u * 4096u);
    for (std::size_t i = 0; i < 4096; ++i)
    {
        ASSERT_EQ(captured[2 * i], 0.5f * (tone[i] / 32768.0f)) << i;
        ASSERT_EQ(captured[2 * i + 1], 0.5f * (tone[i] / 32768.0f)) << i;
    }
}

TEST_F(AudioCustomFilterTest, DisabledFilterPassesBlocksUntilEnabled)
{
    const std::vector<std::int16_t> tone = Tone(8192);
    MonoBehaviour* filter = PlayThroughFilter(tone, false);
    // Asked for by the source, the unit exists but stays bypassed.
    ASSERT_NE(filter->GetAudioCustomFilter(), nullptr);
    Advance(2048);
    EXPECT_EQ(s_State.calls, 0);

    filter->SetEnabled(true);
    Advance(2048);
    EXPECT_GT(s_State.calls, 0);
    filter->SetEnabled(false);
    const int calls = s_State.calls;
    Advance(2048);
    EXPECT_EQ(s_State.calls, calls);

    const std::vector<float>& captured = Captured();
    ASSERT_GE(captured.size(), 2u * 6144u);
    for (std::size_t i = 0; i < 6144; ++i)
    {
        const float gain = i >= 2048 && i < 4096 ? 0.5f : 1.0f;
        ASSERT_EQ(captured[2 * i], gain * (tone[i] / 32768.0f)) << i;
    }
}

TEST_F(AudioCustomFilterTest, ThrowingScriptLogsEachBlockWithItsIdAndPassesTheBlock)
{
    const std::vector<std::int16_t> tone = Tone(8192);
    s_State.throws = true;
    ScopedLogCapture log;
    MonoBehaviour* filter = PlayThroughFilter(tone);
    log.Clear();
    Advance(3072);

    ASSERT_EQ(s_State.calls, 3);
    // One exception entry per block, carrying the component's id.
    int logged = 0;
    for (const ScopedLogCapture::Entry& entry : log.GetEntries())
        logged += entry.instanceID == filter->GetInstanceID() && entry.type == LogType::Exception ? 1 : 0;
    EXPECT_EQ(logged, 3);
    const std::vector<float>& captured = Captured();
    for (std::size_t i = 0; i < 3072; ++i)
        ASSERT_EQ(captured[2 * i], tone[i] / 32768.0f) << i;
}

// The script works on the block the mixer built in the filter's own array:
// what it wrote before it threw must not reach the output.
TEST_F(AudioCustomFilterTest, ScriptThrowingAfterWritingPassesTheBlockAsItCame)
{
    const std::vector<std::int16_t> tone = Tone(8192);
    s_State.throwsLate = true;
    ScopedLogCapture log;
    PlayThroughFilter(tone);
    Advance(2048);

    ASSERT_EQ(s_State.calls, 2);
    EXPECT_EQ(s_State.length, 2048);
    const std::vector<float>& captured = Captured();
    ASSERT_GE(captured.size(), 2u * 2048u);
    for (std::size_t i = 0; i < 2048; ++i)
    {
        ASSERT_EQ(captured[2 * i], tone[i] / 32768.0f) << i;
        ASSERT_EQ(captured[2 * i + 1], tone[i] / 32768.0f) << i;
    }
}

TEST_F(AudioCustomFilterTest, SourceWithoutClipPlaysItsFirstFilterUntilTheFilterGoes)
{
    s_State.generates = true;
    AudioSource& source = MakeSource();
    MonoBehaviour* filter = AddScript(*source.GetGameObjectPtr(), FilterScripts::GainFilterClass());
    source.Play(0.0);
    AudioUpdate();
    AudioCustomFilter* custom = filter->GetCustomFilter();
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->m_PlayingSource, &source);
    EXPECT_TRUE(source.IsPlaying());
    Advance(2048);
    EXPECT_GT(s_State.calls, 0);
    bool sounded = false;
    for (float sample : Captured())
        sounded = sounded || sample != 0.0f;
    EXPECT_TRUE(sounded);

    DestroyObjectHighLevel(filter);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioCustomFilterTest, ListenerKeepsAUnitASourceWithoutClipWouldPlay)
{
    AudioListener& listener = MakeListener();
    GameObject& holder = *listener.GetGameObjectPtr();
    MonoBehaviour* filter = AddScript(holder, FilterScripts::GainFilterClass());
    listener.ApplyFilters();
    ASSERT_NE(filter->GetCustomFilter(), nullptr);
    EXPECT_EQ(filter->GetCustomFilter()->m_Listener, &listener);

    auto* source = static_cast<AudioSource*>(AddComponent(holder, AudioSource::kClassID));
    ScopedLogCapture log;
    source->Play(0.0);
    EXPECT_TRUE(log.Contains(kScriptFilterSharedWarning));
    EXPECT_EQ(filter->GetCustomFilter()->m_PlayingSource, nullptr);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioCustomFilterTest, BypassStatesSurviveALibraryRestart)
{
    GameObject& holder = CreateGameObject("Filters", {"Transform"});
    MonoBehaviour* switchedOff = AddScript(holder, FilterScripts::GainFilterClass());
    MonoBehaviour* running = AddScript(holder, FilterScripts::GainFilterClass());
    MonoBehaviour* disabled = AddScript(holder, FilterScripts::GainFilterClass());
    disabled->SetEnabled(false);
    // Switched off on the unit itself, though its component is enabled.
    GetIAudio()->SetBypassOnDSP(switchedOff->GetAudioCustomFilter(), true);

    m_Manager->ReloadFMOD();
    auto bypassOf = [](MonoBehaviour* behaviour) {
        AudioKit::DSP* dsp = behaviour->GetAudioCustomFilter();
        bool bypass = false;
        EXPECT_NE(dsp, nullptr);
        if (dsp != nullptr)
            dsp->getBypass(&bypass);
        return bypass;
    };
    EXPECT_TRUE(bypassOf(switchedOff));
    EXPECT_FALSE(bypassOf(running));
    EXPECT_TRUE(bypassOf(disabled));
    EXPECT_NE(running->GetCustomFilter()->m_DSP, nullptr);
}

TEST_F(AudioCustomFilterTest, DisabledAudioMakesNoUnit)
{
    m_Manager->SetDisableAudio(true);
    GameObject& holder = CreateGameObject("Filters", {"Transform"});
    MonoBehaviour* filter = AddScript(holder, FilterScripts::GainFilterClass());
    ASSERT_NE(filter->GetCustomFilter(), nullptr);
    EXPECT_EQ(filter->GetAudioCustomFilter(), nullptr);
    EXPECT_EQ(filter->GetOrCreateAudioCustomFilter(), nullptr);
    m_Manager->SetDisableAudio(false);
}
} // namespace
