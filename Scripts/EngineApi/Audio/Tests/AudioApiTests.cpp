// The audio script classes over stand-in natives registered under the
// engine's names (instead of the engine's own) before the script runtime
// starts: a clip the stand-in creates reads its samples from the script
// reader, as the audio system does for a clip whose samples scripts supply.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    // What the stand-in natives saw.
    struct Natives
    {
        int constructed = 0;
        std::string initName;
        std::vector<std::int32_t> initArguments;
        // Starts at a value the tests never pass, so a recorded 0 proves that Play() reached the
        // native.
        std::uint64_t playDelay = 99;
        float oneShotScale = 0.0f;
        // Neither 0 nor 1, which tells "never called" apart from both flag values.
        std::int32_t mute = -1;
    };
    Natives s_Natives;

    ScriptingObjectPtr ConstructClip()
    {
        // The count shows whether Create got past its checks, since this native is the first one
        // it calls.
        ++s_Natives.constructed;
        return NewScriptingObject(AudioClip::s_ScriptingClass);
    }
    // The parameters repeat the argument list in AudioClip::Init_Internal, with the stream flag as
    // a 32-bit integer. AsCall hides any mismatch from the compiler, so the two have to be changed
    // together.
    void InitClip(ScriptingObjectPtr, ScriptingStringPtr name, std::int32_t length, std::int32_t channels,
                  std::int32_t frequency, std::int32_t stream)
    {
        s_Natives.initName = ScriptingStringToUTF8(name);
        s_Natives.initArguments = {length, channels, frequency, stream};
    }
    // A script-fed clip: the audio system asks the reader for the block.
    std::int32_t GetClipData(ScriptingObjectPtr self, ScriptingArrayPtr data, std::int32_t offset)
    {
        auto* clip = static_cast<AudioClip*>(self);
        // The position goes first, so a reader that keeps its own cursor could move it before
        // filling the block.
        clip->InvokePCMSetPositionCallback_Internal(offset);
        clip->InvokePCMReaderCallback_Internal(Scripting::ArrayRef<float>(static_cast<System::Array*>(data)));
        // Becomes true in AudioClip::GetData, which tests for a nonzero word.
        return 1;
    }
    void Play(ScriptingObjectPtr, std::uint64_t delay) { s_Natives.playDelay = delay; }
    void PlayOneShot(ScriptingObjectPtr, ScriptingObjectPtr, float scale) { s_Natives.oneShotScale = scale; }
    void SetMute(ScriptingObjectPtr, std::int32_t mute) { s_Natives.mute = mute; }

    template <class Function>
    InternalCallFunction AsCall(Function function)
    {
        // Erases the signature so that every native fits one table. The function may only be
        // called after a cast back to its real type.
        return reinterpret_cast<InternalCallFunction>(function);
    }

    // Runs once around the whole test program, so all the tests share one runtime and one set of
    // natives.
    class AudioEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            // Only the stand-ins: the engine's own natives would replace them.
            RegisterInternalCall("OrvanEngine.AudioClip::Construct_Internal", AsCall(&ConstructClip));
            RegisterInternalCall("OrvanEngine.AudioClip::Init_Internal", AsCall(&InitClip));
            RegisterInternalCall("OrvanEngine.AudioClip::GetData", AsCall(&GetClipData));
            RegisterInternalCall("OrvanEngine.AudioSource::Play", AsCall(&Play));
            RegisterInternalCall("OrvanEngine.AudioSource::PlayOneShot", AsCall(&PlayOneShot));
            RegisterInternalCall("OrvanEngine.AudioSource::set_mute", AsCall(&SetMute));
            static const char* const kArguments[] = {"EngineApiAudioTests"};
            // A fatal assertion returns from SetUp at once, so the assembly is not loaded into a
            // runtime that failed to start.
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
            ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        }
        void TearDown() override { CleanupScriptingRuntime(); }
    };

    // GoogleTest takes ownership of the environment, so it must not be deleted here. The variable
    // exists to make the registration happen during static initialisation, before the tests run.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new AudioEnvironment);

    // Runs the call and reduces its outcome to text: the class name of the script exception
    // without its namespace, or a marker that can't be a class name. Other C++ exceptions pass
    // through and fail the test.
    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            return ScriptingClassGetName(GetScriptingObjectClass(thrown.GetException()));
        }
        return "<nothing raised>";
    }

    Ref<System::String> Text(const char* text) { return Scripting::NewString(text); }

    class AudioApiTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Both resets are needed because the record and the handler field are static and would
            // otherwise carry over from the previous test.
            s_Natives = Natives{};
            AudioSettings::ResetStatics();
        }
    };
}

TEST_F(AudioApiTest, CreateChecksInOrderAndCreatesNothingOnFailure)
{
    struct Case
    {
        bool named;
        std::int32_t length;
        std::int32_t channels;
        std::int32_t frequency;
        const char* raised;
    };
    // The first row breaks every rule at once and must raise the exception for the name. Further
    // down, {true, 1, 0, 0} passes the length check and stops at the channels.
    const Case cases[] = {
        {false, 0, 0, 0, "NullReferenceException"},
        {true, 0, 0, 0, "ArgumentException"},
        {true, -1, 1, 1, "ArgumentException"},
        {true, 1, 0, 0, "ArgumentException"},
        {true, 1, 1, 0, "ArgumentException"},
        {true, 1, 1, -5, "ArgumentException"},
        {true, 1, 1, 1, "<nothing raised>"},
    };
    for (const Case& c : cases)
    {
        // SetUp runs once for the whole table, so each row clears the record itself to count only
        // its own clip.
        s_Natives = Natives{};
        const Ref<System::String> name = c.named ? Text("clip") : nullptr;
        // Raised returns a std::string, so this compares text and not pointers.
        EXPECT_EQ(Raised([&] { AudioClip::Create(name, c.length, c.channels, c.frequency, false); }), c.raised)
            << c.length << " " << c.channels << " " << c.frequency;
        const bool made = std::string(c.raised) == "<nothing raised>";
        EXPECT_EQ(s_Natives.constructed, made ? 1 : 0);
    }
}

TEST_F(AudioApiTest, TheDeprecatedFormIgnoresTheSpatialFlagAndPassesTheStreamFlag)
{
    // The last two arguments are the spatial flag and then the stream flag. They differ on
    // purpose: if the two were swapped, the fourth recorded number would be 1 instead of 0.
    const Ref<AudioClip> clip = AudioClip::Create(Text("tone"), 22050, 2, 44100, true, false);
    EXPECT_EQ(s_Natives.initName, "tone");
    EXPECT_EQ(s_Natives.initArguments, (std::vector<std::int32_t>{22050, 2, 44100, 0}));
    EXPECT_EQ(clip->m_PCMReaderCallback, nullptr);
    EXPECT_EQ(clip->m_PCMSetPositionCallback, nullptr);
    // The same check with the flags reversed, so a stream value fixed at 0 would not pass either.
    AudioClip::Create(Text("stream"), 8, 1, 8000, false, true);
    EXPECT_EQ(s_Natives.initArguments.back(), 1);
}

TEST_F(AudioApiTest, AReaderCallbackFeedsGetData)
{
    struct Seen
    {
        std::int32_t position = -1;
    };
    // Static because the callback lambda captures nothing; it is reset below so that a repeated
    // run starts from -1 again.
    static Seen s_Seen;
    s_Seen = Seen{};
    const auto ramp = Scripting::NewClosureDelegate<AudioClip::PCMReaderCallback>([](Scripting::ArrayRef<float> data) {
        // Dividing by 8 is exact in binary floating point, so the samples can be compared with
        // plain equality: index 5 gives 0.625.
        for (std::int32_t i = 0; i < data.Length(); ++i)
            data[i] = static_cast<float>(i) / 8.0f;
    });
    const auto position = Scripting::NewClosureDelegate<AudioClip::PCMSetPositionCallback>(
        [](std::int32_t frame) { s_Seen.position = frame; });
    const Ref<AudioClip> clip = AudioClip::Create(Text("ramp"), 8, 1, 22050, false, ramp, position);

    Scripting::ArrayRef<float> samples = Scripting::ArrayRef<float>::New(8);
    // The offset of 3 reaches only the position callback. The ramp counts from the start of the
    // block, so samples[0] is still 0.
    EXPECT_TRUE(clip->GetData(samples, 3));
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(samples[i], static_cast<float>(i) / 8.0f) << i;
    EXPECT_EQ(s_Seen.position, 3);

    // A reader alone leaves the position callbacks empty.
    const Ref<AudioClip> readerOnly = AudioClip::Create(Text("r"), 8, 1, 22050, false, ramp, nullptr);
    EXPECT_NE(readerOnly->m_PCMReaderCallback, nullptr);
    EXPECT_EQ(readerOnly->m_PCMSetPositionCallback, nullptr);
}

TEST_F(AudioApiTest, AClipWithoutCallbacksIgnoresTheAudioSystemsRequests)
{
    const Ref<AudioClip> clip = AudioClip::Create(Text("silent"), 4, 2, 48000, false);
    Scripting::ArrayRef<float> samples = Scripting::ArrayRef<float>::New(4);
    // A nonzero marker, so a block that was cleared would be noticed as well as one that was
    // filled.
    samples[0] = 0.5f;
    // Calls the entry points directly, without going through a native, as the audio system would.
    EXPECT_EQ(Raised([&] {
                  clip->InvokePCMReaderCallback_Internal(samples);
                  clip->InvokePCMSetPositionCallback_Internal(2);
              }),
              "<nothing raised>");
    EXPECT_EQ(samples[0], 0.5f);
}

TEST_F(AudioApiTest, ConfigurationChangesReachEveryHandlerInOrder)
{
    // SetUp has cleared the field, so this covers the case without handlers.
    EXPECT_EQ(Raised([] { AudioSettings::InvokeOnAudioConfigurationChanged(true); }), "<nothing raised>");

    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    using Handler = AudioSettings::AudioConfigurationChangeHandler;
    const auto first = Scripting::NewClosureDelegate<Handler>(
        [](bool changed) { s_Calls.push_back(std::string("first ") + (changed ? "device" : "format")); });
    const auto second = Scripting::NewClosureDelegate<Handler>(
        [](bool changed) { s_Calls.push_back(std::string("second ") + (changed ? "device" : "format")); });
    // Combine keeps the argument order, so first runs before second in each notification.
    AudioSettings::OnAudioConfigurationChanged = Scripting::Combine(first, second);
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    AudioSettings::InvokeOnAudioConfigurationChanged(false);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first device", "second device", "first format", "second format"}));

    AudioSettings::ResetStatics();
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    // Two handlers times two notifications make 4; the call after the reset must add nothing.
    EXPECT_EQ(s_Calls.size(), 4u);
}

TEST_F(AudioApiTest, SourceFormsApplyTheirDefaults)
{
    const Ref<AudioSource> source(static_cast<AudioSource*>(NewScriptingObject(AudioSource::s_ScriptingClass)));
    source->Play();
    EXPECT_EQ(s_Natives.playDelay, 0u);
    source->Play(44100);
    EXPECT_EQ(s_Natives.playDelay, 44100u);
    source->PlayOneShot(nullptr);
    EXPECT_EQ(s_Natives.oneShotScale, 1.0f);
    source->PlayOneShot(nullptr, 0.25f);
    EXPECT_EQ(s_Natives.oneShotScale, 0.25f);
    source->set_mute(true);
    EXPECT_EQ(s_Natives.mute, 1);
    // Natives without a stand-in here are missing methods.
    EXPECT_EQ(Raised([&] { source->get_volume(); }), "MissingMethodException");
}
