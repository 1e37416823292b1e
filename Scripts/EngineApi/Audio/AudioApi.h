#pragma once
// The script classes of audio ("OrvanEngine.dll"): AudioClip (clip data and
// clips whose samples scripts supply), AudioSettings (output format and the
// configuration-change notification), the AudioSource component and the
// AudioListener component (the scene's ear, reached by type only). Most
// members are internal calls into the audio system; an unbound call raises
// System.MissingMethodException.
//
// The audio system calls InvokePCMReaderCallback_Internal and
// InvokePCMSetPositionCallback_Internal from the mixer thread while the main
// thread may be adding callbacks, so the callback fields are stored and
// loaded atomically, once per call, and the reader path allocates nothing.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

namespace OrvanEngine
{
    class AudioClip : public Object
    {
        ORVAN_SCRIPTING_CLASS(AudioClip)
    public:
        // Interleaved samples to fill.
        class PCMReaderCallback final : public Scripting::Delegate<void(Scripting::ArrayRef<float>)>
        {
            ORVAN_SCRIPTING_CLASS(PCMReaderCallback)
        };
        // The new read position in sample frames.
        class PCMSetPositionCallback final : public Scripting::Delegate<void(std::int32_t)>
        {
            ORVAN_SCRIPTING_CLASS(PCMSetPositionCallback)
        };

        static constexpr char k3DDeprecation[] =
            "The _3D argument of AudioClip is deprecated. Use the spatialBlend property of AudioSource instead to "
            "morph between 2D and 3D playback.";
        static constexpr char kReadyDeprecation[] =
            "Use AudioClip.loadState instead to get more detailed information about the loading process.";

        // Checks, in order: a null name (System.NullReferenceException),
        // then length, channels and frequency (System.ArgumentException
        // when not above zero); nothing is created when one fails.
        static Scripting::Ref<AudioClip> Create(Scripting::Ref<System::String> name, std::int32_t lengthSamples,
                                                std::int32_t channels, std::int32_t frequency, bool stream,
                                                Scripting::Ref<PCMReaderCallback> pcmreadercallback,
                                                Scripting::Ref<PCMSetPositionCallback> pcmsetpositioncallback);
        static Scripting::Ref<AudioClip> Create(Scripting::Ref<System::String> name, std::int32_t lengthSamples,
                                                std::int32_t channels, std::int32_t frequency, bool stream)
        {
            return Create(name, lengthSamples, channels, frequency, stream, nullptr, nullptr);
        }
        // The deprecated form; _3D is ignored.
        static Scripting::Ref<AudioClip> Create(Scripting::Ref<System::String> name, std::int32_t lengthSamples,
                                                std::int32_t channels, std::int32_t frequency, bool _3D, bool stream)
        {
            static_cast<void>(_3D);
            return Create(name, lengthSamples, channels, frequency, stream, nullptr, nullptr);
        }

        float get_length();
        std::int32_t get_samples();
        std::int32_t get_channels();
        std::int32_t get_frequency();
        bool get_isReadyToPlay();
        bool GetData(Scripting::ArrayRef<float> data, std::int32_t offsetSamples);
        bool SetData(Scripting::ArrayRef<float> data, std::int32_t offsetSamples);

        // Called by the audio system; each does nothing without a handler.
        void InvokePCMReaderCallback_Internal(Scripting::ArrayRef<float> data);
        void InvokePCMSetPositionCallback_Internal(std::int32_t position);

        Scripting::Ref<PCMReaderCallback> m_PCMReaderCallback;
        Scripting::Ref<PCMSetPositionCallback> m_PCMSetPositionCallback;

    private:
        static Scripting::Ref<AudioClip> Construct_Internal();
        void Init_Internal(Scripting::Ref<System::String> name, std::int32_t lengthSamples, std::int32_t channels,
                           std::int32_t frequency, bool stream);
    };

    class AudioSettings : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AudioSettings)
    public:
        class AudioConfigurationChangeHandler final : public Scripting::Delegate<void(bool)>
        {
            ORVAN_SCRIPTING_CLASS(AudioConfigurationChangeHandler)
        };

        static std::int32_t get_outputSampleRate();
        static void GetDSPBufferSize(std::int32_t& bufferLength, std::int32_t& numBuffers);
        // Called by the audio system; does nothing without a handler.
        static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
        // Back to no handler, as at start-up.
        static void ResetStatics() { OnAudioConfigurationChanged = nullptr; }

        inline static Scripting::Ref<AudioConfigurationChangeHandler> OnAudioConfigurationChanged;
    };

    class AudioSource : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(AudioSource)
    public:
        float get_volume();
        void set_volume(float value);
        void set_pitch(float value);
        float get_time();
        void set_time(float value);
        Scripting::Ref<AudioClip> get_clip();
        void set_clip(Scripting::Ref<AudioClip> value);
        void Play() { Play(0); }
        void Play(std::uint64_t delay);
        void Stop();
        bool get_isPlaying();
        void PlayOneShot(Scripting::Ref<AudioClip> clip) { PlayOneShot(clip, 1.0F); }
        void PlayOneShot(Scripting::Ref<AudioClip> clip, float volumeScale);
        void set_priority(std::int32_t value);
        void set_mute(bool value);
    };

    // The scene's ear: scripts find, add and test it by type; it has no
    // members of its own.
    class AudioListener : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(AudioListener)
    };

    void RegisterAudioClasses(ScriptingImagePtr image);
}
