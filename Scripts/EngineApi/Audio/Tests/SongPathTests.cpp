// The song's way in from a script: a behaviour's coroutine downloads a WAV
// file, waits for it, asks for a streamed clip and plays it on the audio
// source beside it. At a 22050 Hz output nothing is resampled, so the
// capture must hold the file's samples, to the bit, in both channels.

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioSystem.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioScriptTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/TimeManager.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/WWW.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace SongScripts
{
    using Scripting::Ref;

    // What the coroutine reached, for the test to check.
    struct Progress
    {
        std::string url;
        bool resumedDone = false;
        std::string error = "<not reached>";
        bool gotClip = false;
        bool playing = false;
    };
    inline Progress s_Progress;

    class SongLoader : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(SongLoader)
    public:
        Ref<System::Object> LoadSong() { return LoadSongBody(Ref<SongLoader>(this)); }

        static Scripting::Enumerator LoadSongBody(Ref<SongLoader> self)
        {
            const Ref<OrvanEngine::WWW> download = OrvanEngine::WWW::New(Scripting::NewString(s_Progress.url.c_str()));
            co_yield download;
            s_Progress.resumedDone = download->get_isDone();
            const Ref<System::String> error = download->get_error();
            s_Progress.error = error == nullptr ? "" : Scripting::ToUTF8(error);
            const Ref<OrvanEngine::AudioClip> clip = download->GetAudioClip(false, true, 0);
            s_Progress.gotClip = clip != nullptr;
            const Ref<OrvanEngine::AudioSource> source = OrvanEngine::CastStrict<OrvanEngine::AudioSource>(
                self->GetComponent(OrvanEngine::TypeOf<OrvanEngine::AudioSource>()));
            source->set_clip(clip);
            source->Play();
            s_Progress.playing = source->get_isPlaying();
            // A script done with its download disposes of it; the collector would only
            // finalise it after the test has ended.
            download->Dispose();
        }
    };

    void Register()
    {
        static const bool s_Done = [] {
            const ScriptingImagePtr image = CreateScriptingImage("SongScripts.dll");
            Scripting::ClassBuilder<SongLoader> builder(image, "SongScripts", "SongLoader",
                                                        OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, LoadSong).ReturnsEnumerator();
            builder.Register();
            return true;
        }();
        (void)s_Done;
    }
}

namespace
{
    using SongScripts::s_Progress;
    using SongScripts::SongLoader;
    using Scripting::NewString;
    using Scripting::Ref;

    class SongPathTest : public AudioScriptTest
    {
    protected:
        int OutputRate() const override { return 22050; }
        void SetUp() override
        {
            s_Progress = SongScripts::Progress{};
            AudioScriptTest::SetUp();
            // The engine's classes exist once the runtime has started.
            SongScripts::Register();
            // A download wakes its coroutine from the delayed calls of a
            // later frame.
            m_Time = static_cast<TimeManager*>(ProduceObjectOfClass(TimeManager::kClassID));
            m_Calls = static_cast<DelayedCallManager*>(ProduceObjectOfClass(DelayedCallManager::kClassID));
            SetGlobalManager(ManagerContext::kTimeManager, m_Time);
            SetGlobalManager(ManagerContext::kDelayedCallManager, m_Calls);
            m_Calls->Update(kRunStartupFrame);
        }
        void TearDown() override
        {
            DestroyObjectHighLevel(m_Calls);
            AudioScriptTest::TearDown();
        }

        // The frame stages the coroutine's wait runs in.
        void Frame()
        {
            m_Time->AdvanceFrame();
            m_Calls->Update(kRunDynamicFrameRate);
            m_Calls->Update(kEndOfFrame);
        }

        TimeManager* m_Time = nullptr;
        DelayedCallManager* m_Calls = nullptr;
    };

    TEST_F(SongPathTest, ACoroutinePlaysADownloadedWavOnItsSource)
    {
        // Two seconds of mono 16-bit song that starts at once with a
        // sample no silence could be mistaken for.
        constexpr int kFrames = 22050 * 2;
        std::vector<std::int16_t> song(kFrames);
        for (int i = 0; i < kFrames; ++i)
            song[std::size_t(i)] =
                std::int16_t(std::lround(20000.0 * std::sin(i * 0.037 + 0.5) + 3000.0 * std::sin(i * 0.0013)));
        s_Progress.url = "file://" + WriteTempFile("song.wav", MakeWavBytes(song, 22050));

        AudioSource& source = MakeSource();
        MonoBehaviour* behaviour = AddScript(*source.GetGameObjectPtr(), SongLoader::s_ScriptingClass);
        ASSERT_NE(behaviour, nullptr);
        const Ref<SongLoader> script(static_cast<SongLoader*>(behaviour->GetInstance()));
        ASSERT_NE(script, nullptr);
        EXPECT_NE(script->StartCoroutine(NewString("LoadSong")), nullptr);
        EXPECT_EQ(s_Progress.error, "<not reached>") << "the wait lasts until a later frame";
        for (int frame = 0; frame < 3 && s_Progress.error == "<not reached>"; ++frame)
            Frame();

        EXPECT_TRUE(s_Progress.resumedDone);
        EXPECT_EQ(s_Progress.error, "");
        ASSERT_TRUE(s_Progress.gotClip);
        EXPECT_TRUE(s_Progress.playing);
        EXPECT_TRUE(source.IsPlaying());

        AudioUpdate();
        for (int block = 0; block < kFrames / 1024 + 8; ++block)
        {
            Advance(1024);
            AudioUpdate();
        }

        // A streamed clip may take a few blocks to start; from its first
        // frame on, the capture is the song in both channels.
        const std::vector<float>& captured = System()->getOutputHandle()->captured();
        const float first = song[0] / 32768.0f;
        std::size_t start = 0;
        while (start < captured.size() && captured[start] == 0.0f)
            start += 2;
        ASSERT_LT(start, captured.size());
        EXPECT_EQ(captured[start], first);
        ASSERT_GE(captured.size(), start + 2 * std::size_t(kFrames));
        for (int i = 0; i < kFrames; ++i)
        {
            const float expected = song[std::size_t(i)] / 32768.0f;
            ASSERT_EQ(captured[start + 2 * std::size_t(i)], expected) << i;
            ASSERT_EQ(captured[start + 2 * std::size_t(i) + 1], expected) << i;
        }
    }
}
