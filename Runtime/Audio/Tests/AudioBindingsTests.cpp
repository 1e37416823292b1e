// The audio classes' internal calls through the engine's own script
// classes: clip data, script-made clips, the settings queries, source
// playback with its warnings, and the callbacks the audio layer makes into
// scripts.

#include "Runtime/Audio/AudioBindings.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/Sound.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Audio/Tests/AudioScriptTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/GameObject.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Scripting::Ref;

// Runs the call and turns a scripting exception into "Class: message", so that one comparison
// checks both type and text. A null message becomes an empty one, which leaves
// "NullReferenceException: " with its trailing space. Exceptions of other types pass through
// uncaught, and a call that returns normally gives the marker text.
std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const ThrownScriptingException& thrown)
    {
        const ScriptingExceptionPtr exception = thrown.GetException();
        const std::string message =
            exception->m_Message.Get() != nullptr ? ScriptingStringToUTF8(exception->m_Message.Get()) : "";
        return std::string(ScriptingClassGetName(GetScriptingObjectClass(exception))) + ": " + message;
    }
    return "<nothing raised>";
}

Ref<System::String> Text(const char* text)
{
    return Scripting::NewString(text);
}

// The reader writes 0.125 into every sample and counts its calls.
struct ReaderState
{
    int reads = 0;
};
// Kept at namespace scope because the reader's lambda captures nothing. SetUp puts it back to
// zero, so a test sees only its own reads.
ReaderState s_Reader;

Ref<OrvanEngine::AudioClip::PCMReaderCallback> CountingReader()
{
    return Scripting::NewClosureDelegate<OrvanEngine::AudioClip::PCMReaderCallback>([](Scripting::ArrayRef<float> data) {
        ++s_Reader.reads;
        for (std::int32_t i = 0; i < data.Length(); ++i)
            data[i] = 0.125f;
    });
}

class AudioBindingsTest : public AudioScriptTest
{
protected:
    void SetUp() override
    {
        AudioScriptTest::SetUp();
        s_Reader = ReaderState();
        // Statics of the script class outlive a single test, so they are reset before and after
        // each one; a handler or value set by one test must not reach the next.
        OrvanEngine::AudioSettings::ResetStatics();
    }
    void TearDown() override
    {
        OrvanEngine::AudioSettings::ResetStatics();
        AudioScriptTest::TearDown();
    }

    // Returns the script object that the native source already caches, so calls through it act on
    // that same source. The cast is unchecked: the cached object must be an AudioSource wrapper.
    static Ref<OrvanEngine::AudioSource> Wrapper(AudioSource& source)
    {
        return Ref<OrvanEngine::AudioSource>(
            static_cast<OrvanEngine::AudioSource*>(source.GetCachedScriptingObject()));
    }
};

TEST_F(AudioBindingsTest, GetDataReadsWholeFramesAndSetDataChecksItsArguments)
{
    // The length counts frames, not floats: 2000 frames of two channels are 4000 floats, yet
    // get_samples answers 2000.
    const Ref<OrvanEngine::AudioClip> clip =
        OrvanEngine::AudioClip::Create(Text("stereo"), 2000, 2, 48000, false, CountingReader(), nullptr);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->get_channels(), 2);
    EXPECT_EQ(clip->get_samples(), 2000);
    EXPECT_EQ(clip->get_frequency(), 48000);
    EXPECT_TRUE(clip->get_isReadyToPlay());

    // An even and an odd length that both hold 500 whole stereo frames: 1001 / 2 is 500 with one
    // float over.
    for (std::int32_t length : {1000, 1001})
    {
        auto data = Scripting::ArrayRef<float>::New(length);
        // The reader writes 0.125, so a remaining -1 marks a float that GetData did not touch.
        for (std::int32_t i = 0; i < length; ++i)
            data[i] = -1.0f;
        EXPECT_TRUE(clip->GetData(data, 0));
        // 500 frames of two channels; an odd last float is left alone.
        EXPECT_EQ(data[999], 0.125f) << length;
        if (length == 1001)
            EXPECT_EQ(data[1000], -1.0f);
    }

    auto one = Scripting::ArrayRef<float>::New(2);
    // The offset is checked against the frame count, and 2000 is the first value past the last
    // frame, 1999.
    EXPECT_EQ(Raised([&] { clip->SetData(one, 2000); }),
              "ArgumentException: AudioClip.SetData failed; invalid offsetSamples");
    EXPECT_EQ(Raised([&] { clip->SetData(one, -1); }),
              "ArgumentException: AudioClip.SetData failed; invalid offsetSamples");
    // An empty array is refused even at a valid offset, and with a different message from the
    // offset errors.
    EXPECT_EQ(Raised([&] { clip->SetData(Scripting::ArrayRef<float>::New(0), 0); }),
              "ArgumentException: AudioClip.SetData failed; invalid data");
    // Neither value is the reader's 0.125, so reading them back proves that SetData wrote them.
    // Both are exact in binary, which allows an exact comparison.
    one[0] = 0.5f;
    one[1] = -0.5f;
    EXPECT_TRUE(clip->SetData(one, 10));
    auto back = Scripting::ArrayRef<float>::New(2);
    EXPECT_TRUE(clip->GetData(back, 10));
    EXPECT_EQ(back[0], 0.5f);
    EXPECT_EQ(back[1], -0.5f);
}

TEST_F(AudioBindingsTest, ScriptReaderFillsThroughTheSharedArrayAndHearsSeeks)
{
    // Static so that the lambdas, which capture nothing, can reach them. The calls below overwrite
    // each one before it is checked.
    static System::Array* s_LastArray = nullptr;
    static std::int32_t s_LastLength = 0;
    static std::int32_t s_Position = -1;
    const auto reader =
        Scripting::NewClosureDelegate<OrvanEngine::AudioClip::PCMReaderCallback>([](Scripting::ArrayRef<float> data) {
            s_LastArray = data.Get();
            s_LastLength = data.Length();
            // The pattern repeats 0, 0.25, 0.5, 0.75, so block[3] must be 0.75 once the script's
            // samples have been copied out.
            for (std::int32_t i = 0; i < data.Length(); ++i)
                data[i] = 0.25f * static_cast<float>(i % 4);
        });
    const auto position = Scripting::NewClosureDelegate<OrvanEngine::AudioClip::PCMSetPositionCallback>(
        [](std::int32_t frame) { s_Position = frame; });
    const Ref<OrvanEngine::AudioClip> clip =
        OrvanEngine::AudioClip::Create(Text("scripted"), 8192, 1, 48000, false, reader, position);
    auto* native = static_cast<AudioClip*>(GetCachedPtrFromScriptingObject(clip.Get()));
    ASSERT_NE(native, nullptr);
    EXPECT_FALSE(native->GetLegacyData()->m_PCMReaderMethod.IsEmpty());

    // A block of 4096 floats reads into the shared array.
    AudioKit::Sound* sound = native->GetSoundHandle()->m_Sound;
    std::vector<float> block(4096, -1.0f);
    // The callback takes its size in bytes: 4096 floats of 4 bytes are 16384, and the script must
    // see an array of 4096 elements again. It is called directly here, without a mixer.
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, block.data(), 4096 * 4), AudioKit::OK);
    EXPECT_EQ(s_LastLength, 4096);
    {
        ScriptSampleBuffers* buffers = m_Manager->GetScriptSampleBuffers();
        // The shared array is looked up under its mutex. Equal pointers show that the script was
        // handed that very array and not a copy.
        Mutex::AutoLock lock(buffers->GetPCMMutex());
        EXPECT_EQ(s_LastArray, buffers->GetPCMArray(4096));
    }
    EXPECT_EQ(block[3], 0.75f);
    // The third argument is the position, given in PCM frames, and it must reach the script's
    // delegate unchanged.
    EXPECT_EQ(AudioClip::ScriptPCMSetPositionCallback(sound, 0, 1234, AudioKit::TIMEUNIT_PCM), AudioKit::OK);
    EXPECT_EQ(s_Position, 1234);
}

TEST_F(AudioBindingsTest, ChannelCountsAreCutToSixteenBits)
{
    // 65538 is 65536 + 2, so its low sixteen bits are 2 and the clip is made as stereo.
    const Ref<OrvanEngine::AudioClip> clip = OrvanEngine::AudioClip::Create(Text("wide"), 100, 65538, 48000, false);
    EXPECT_EQ(clip->get_channels(), 2);
}

TEST_F(AudioBindingsTest, StreamedScriptClipPlaysWhatItsReaderWrites)
{
    const Ref<OrvanEngine::AudioClip> clip =
        OrvanEngine::AudioClip::Create(Text("streamed"), 48000, 1, 48000, true, CountingReader(), nullptr);
    AudioSource& source = MakeSource();
    Ref<OrvanEngine::AudioSource> wrapper = Wrapper(source);
    wrapper->set_clip(clip);
    EXPECT_EQ(wrapper->get_clip(), clip);
    wrapper->Play();
    // The update comes before the advance so that the source is playing when the output is mixed.
    AudioUpdate();
    Advance(4096);
    EXPECT_TRUE(wrapper->get_isPlaying());
    EXPECT_GT(s_Reader.reads, 0);
    // The capture is interleaved stereo, so frame i of the mono clip is found at 2 * i and 4096
    // frames take 8192 floats.
    const std::vector<float>& captured = System()->getOutputHandle()->captured();
    ASSERT_GE(captured.size(), 2u * 4096u);
    for (std::size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(captured[2 * i], 0.125f) << i;
    wrapper->Stop();
    EXPECT_FALSE(wrapper->get_isPlaying());
}

TEST_F(AudioBindingsTest, DelayedPlayStartsOneSecondAfterTheNextUpdate)
{
    AudioSource& source = MakeSource();
    source.SetClip(MakeWavClip(std::vector<std::int16_t>(96000, 1000), 48000));
    Ref<OrvanEngine::AudioSource> wrapper = Wrapper(source);
    {
        ScopedLogCapture log;
        // The argument counts samples at 44100 Hz whatever the output rate is: 44100 of them are
        // one second, or 48000 ticks of the clock checked below.
        wrapper->Play(44100);
        EXPECT_TRUE(log.Contains("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed "
                                 "instead!"));
    }
    // Moves the clock on between Play and the update. Without this step a delay counted from the
    // Play call could not be told from one counted from the update.
    Advance(1024);
    const std::uint64_t clock = m_Manager->GetDSPClock();
    AudioUpdate();
    unsigned high = 0;
    unsigned low = 0;
    // The channel exists as soon as the update has run; the delay lies in its start clock, not in
    // making the channel later.
    ASSERT_NE(source.GetMainChannel().GetInstance(), nullptr);
    source.GetMainChannel()->getDelay(AudioKit::DELAYTYPE_DSPCLOCK_START, &high, &low);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ((static_cast<std::uint64_t>(high) << 32) | low, clock + 48000);

    AudioSource& other = MakeSource();
    other.SetClip(MakeWavClip(std::vector<std::int16_t>(480, 1000), 48000));
    ScopedLogCapture log;
    // Play without an argument must stay silent: the deprecation warning hangs on the delay being
    // passed.
    Wrapper(other)->Play();
    EXPECT_TRUE(log.GetEntries().empty());
}

TEST_F(AudioBindingsTest, InvalidPitchesWarnAndChangeNothing)
{
    AudioSource& source = MakeSource();
    Ref<OrvanEngine::AudioSource> wrapper = Wrapper(source);
    // A valid pitch set first gives the refused calls something to leave unchanged.
    wrapper->set_pitch(1.5f);
    ScopedLogCapture log;
    wrapper->set_pitch(std::numeric_limits<float>::infinity());
    wrapper->set_pitch(std::nanf(""));
    EXPECT_EQ(source.GetPitch(), 1.5f);
    const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Attempt to set pitch to infinite value from script ignored!");
    EXPECT_EQ(entries[1].message, "Attempt to set pitch to NaN value from script ignored!");
    // The entry carries the source's id, which ties the warning to that object.
    EXPECT_EQ(entries[0].instanceID, source.GetInstanceID());
    EXPECT_EQ(entries[0].type, LogType::Warning);
}

TEST_F(AudioBindingsTest, DestroyedObjectsRaiseExceptOneShotsOfNoClip)
{
    AudioSource& source = MakeSource();
    Ref<OrvanEngine::AudioSource> wrapper = Wrapper(source);
    wrapper->set_volume(0.25f);
    EXPECT_EQ(wrapper->get_volume(), 0.25f);
    // The script wrapper outlives the native source, so the calls below go through a wrapper with
    // nothing behind it.
    DestroyObjectHighLevel(&source);
    EXPECT_EQ(Raised([&] { wrapper->get_volume(); }), "NullReferenceException: ");
    // A null clip ends the call before the destroyed source matters, so nothing is raised.
    EXPECT_EQ(Raised([&] { wrapper->PlayOneShot(nullptr, 1.0f); }), "<nothing raised>");
    // The warnings come first, with no id to name.
    ScopedLogCapture log;
    // The NaN test comes before the native object is looked up: the call warns and returns instead
    // of raising.
    EXPECT_EQ(Raised([&] { wrapper->set_pitch(std::nanf("")); }), "<nothing raised>");
    // With at(), an empty log fails the test by throwing, where an index would read out of range.
    EXPECT_EQ(log.GetEntries().at(0).instanceID, 0);
}

TEST_F(AudioBindingsTest, SettingsAnswerTheLibraryOrReportDisabledAudio)
{
    EXPECT_EQ(OrvanEngine::AudioSettings::get_outputSampleRate(), 48000);
    std::int32_t length = 0;
    std::int32_t buffers = 0;
    OrvanEngine::AudioSettings::GetDSPBufferSize(length, buffers);
    EXPECT_EQ(length, 1024);
    EXPECT_EQ(buffers, 4);

    RecreateManager();
    m_Manager->SetDisableAudio(true);
    ScopedLogCapture log;
    // Asked twice on purpose: the message is logged for each query, not just once.
    EXPECT_EQ(OrvanEngine::AudioSettings::get_outputSampleRate(), 0);
    EXPECT_EQ(OrvanEngine::AudioSettings::get_outputSampleRate(), 0);
    // With audio disabled the call leaves its reference arguments alone, so the 7 must survive.
    length = 7;
    OrvanEngine::AudioSettings::GetDSPBufferSize(length, buffers);
    EXPECT_EQ(length, 7);
    const std::vector<std::string> messages = log.GetMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please "
                           "check the audio project settings.");
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_EQ(messages[2], "Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please "
                           "check the audio project settings.");
}

TEST_F(AudioBindingsTest, ConfigurationChangesReachTheScriptHandler)
{
    static std::vector<bool> s_Changes;
    // The vector is static and keeps its content when the test is repeated in one process.
    s_Changes.clear();
    OrvanEngine::AudioSettings::OnAudioConfigurationChanged =
        Scripting::NewClosureDelegate<OrvanEngine::AudioSettings::AudioConfigurationChangeHandler>(
            [](bool deviceWasChanged) { s_Changes.push_back(deviceWasChanged); });
    // The flag is set before each invoke and arrives as the handler's argument, so the order true,
    // false shows that each call delivers the current value.
    m_Manager->SetConfigurationChanged(true);
    m_Manager->InvokeOnAudioConfigurationChanged();
    m_Manager->SetConfigurationChanged(false);
    m_Manager->InvokeOnAudioConfigurationChanged();
    EXPECT_EQ(s_Changes, (std::vector<bool>{true, false}));
    ASSERT_NE(GetAudioScriptingClasses(), nullptr);
    EXPECT_FALSE(GetAudioScriptingClasses()->invokePCMReaderCallback.IsEmpty());
}
} // namespace
