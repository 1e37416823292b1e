/*
 * Turns calls on the audio script classes into calls to native functions found by class and method
 * name, and describes those classes to a scripting image. Create is the one member with a longer
 * path: it checks its arguments, has the native side make the clip, attaches the callbacks and
 * only then initialises the clip. The callback fields are the state shared with the audio system,
 * which comes back in through the Invoke methods. RegisterAudioClasses reads the script classes of
 * the base types while it runs, so those have to be registered first.
 */
#include "Scripts/EngineApi/Audio/AudioApi.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

#include <atomic>

// The two strings select the native at run time, so the compiler can't catch a misspelt one.
// CLIP_ICALL("GetData"), for instance, has to meet a native registered as
// "OrvanEngine.AudioClip::GetData".
#define CLIP_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.AudioClip", method)
#define SETTINGS_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.AudioSettings", method)
#define SOURCE_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.AudioSource", method)

namespace OrvanEngine
{
    using Scripting::Ref;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    namespace
    {
        // The mixer thread reads what the main thread writes.
        template <class T>
        Ref<T> LoadShared(Ref<T>& field)
        {
            // Acquire pairs with the release in StoreShared: a thread that sees a new delegate
            // also sees everything written to it before it was stored. std::atomic_ref accepts
            // only trivially copyable types, so Ref has to remain one.
            return std::atomic_ref<Ref<T>>(field).load(std::memory_order_acquire);
        }
        template <class T>
        void StoreShared(Ref<T>& field, Ref<T> value)
        {
            // Release keeps the writes that built the delegate ahead of its publication. With a
            // relaxed store the mixer thread could get the reference before the contents.
            std::atomic_ref<Ref<T>>(field).store(value, std::memory_order_release);
        }
    }

    // ---- AudioClip

    Ref<AudioClip> AudioClip::Create(Ref<System::String> name, std::int32_t lengthSamples, std::int32_t channels,
                                     std::int32_t frequency, bool stream, Ref<PCMReaderCallback> pcmreadercallback,
                                     Ref<PCMSetPositionCallback> pcmsetpositioncallback)
    {
        // No return follows the raising calls; the checks rely on them leaving the function by an
        // exception, so only the first failure is reported.
        if (name == nullptr)
            ThrowScriptingNullReference();
        if (lengthSamples <= 0)
            RaiseArgumentException("%s", "Length of created clip must be larger than 0");
        if (channels <= 0)
            RaiseArgumentException("%s", "Number of channels in created clip must be greater than 0");
        if (frequency <= 0)
            RaiseArgumentException("%s", "Frequency in created clip must be greater than 0");
        // This is the first native call, so it has to stay below the checks: a rejected argument
        // then leaves no half-made clip behind.
        Ref<AudioClip> clip = Construct_Internal();
        // Callbacks go in before Init_Internal, so a request for samples made during or after it
        // already finds them. A new clip's field is null, and combining null with one callback
        // gives just that callback. The load and the store are two separate atomic steps, not one,
        // so two threads must not add callbacks to the same clip at once.
        if (pcmreadercallback != nullptr)
            StoreShared(clip->m_PCMReaderCallback,
                        Scripting::Combine(LoadShared(clip->m_PCMReaderCallback), pcmreadercallback));
        if (pcmsetpositioncallback != nullptr)
            StoreShared(clip->m_PCMSetPositionCallback,
                        Scripting::Combine(LoadShared(clip->m_PCMSetPositionCallback), pcmsetpositioncallback));
        clip->Init_Internal(name, lengthSamples, channels, frequency, stream);
        return clip;
    }

    void AudioClip::InvokePCMReaderCallback_Internal(Scripting::ArrayRef<float> data)
    {
        // The test and the Invoke share this one reference. Reading the field again for the Invoke
        // could give a different value from the one tested.
        const Ref<PCMReaderCallback> callbacks = LoadShared(m_PCMReaderCallback);
        if (callbacks != nullptr)
            callbacks->Invoke(data);
    }

    void AudioClip::InvokePCMSetPositionCallback_Internal(std::int32_t position)
    {
        // The two callback fields are loaded independently, so a callback stored in one says
        // nothing about whether the other has been set yet.
        const Ref<PCMSetPositionCallback> callbacks = LoadShared(m_PCMSetPositionCallback);
        if (callbacks != nullptr)
            callbacks->Invoke(position);
    }

    // Native booleans cross as 32-bit words.
    float AudioClip::get_length() { return CLIP_ICALL("get_length").Call<float>(Raw(this)); }
    std::int32_t AudioClip::get_samples() { return CLIP_ICALL("get_samples").Call<std::int32_t>(Raw(this)); }
    std::int32_t AudioClip::get_channels() { return CLIP_ICALL("get_channels").Call<std::int32_t>(Raw(this)); }
    std::int32_t AudioClip::get_frequency() { return CLIP_ICALL("get_frequency").Call<std::int32_t>(Raw(this)); }
    // Any nonzero word counts as true, so a native may answer 1 or 2 alike.
    bool AudioClip::get_isReadyToPlay() { return CLIP_ICALL("get_isReadyToPlay").Call<std::int32_t>(Raw(this)) != 0; }
    bool AudioClip::GetData(Scripting::ArrayRef<float> data, std::int32_t offsetSamples)
    {
        // The array object itself crosses, not a copy of its samples, so what the native writes
        // into it is what the caller reads afterwards.
        return CLIP_ICALL("GetData").Call<std::int32_t>(Raw(this), data.Get(), offsetSamples) != 0;
    }
    bool AudioClip::SetData(Scripting::ArrayRef<float> data, std::int32_t offsetSamples)
    {
        return CLIP_ICALL("SetData").Call<std::int32_t>(Raw(this), data.Get(), offsetSamples) != 0;
    }
    Ref<AudioClip> AudioClip::Construct_Internal()
    {
        // The native returns an untyped object pointer; As gives it the AudioClip type that Create
        // needs to reach the fields.
        return As<AudioClip>(CLIP_ICALL("Construct_Internal").Call<ScriptingObjectPtr>());
    }
    void AudioClip::Init_Internal(Ref<System::String> name, std::int32_t lengthSamples, std::int32_t channels,
                                  std::int32_t frequency, bool stream)
    {
        // The argument types written here are the call's signature, so their order and widths must
        // match the native's parameters. The flag is widened for that reason: true crosses as 1
        // and false as 0.
        CLIP_ICALL("Init_Internal")
            .Call<void>(Raw(this), name.Get(), lengthSamples, channels, frequency, std::int32_t(stream));
    }

    // ---- AudioSettings

    std::int32_t AudioSettings::get_outputSampleRate()
    {
        // A static member has no object to pass, so the native takes no leading instance argument.
        return SETTINGS_ICALL("get_outputSampleRate").Call<std::int32_t>();
    }
    void AudioSettings::GetDSPBufferSize(std::int32_t& bufferLength, std::int32_t& numBuffers)
    {
        // The native writes both results through these addresses, which point at the caller's own
        // variables.
        SETTINGS_ICALL("GetDSPBufferSize").Call<void>(&bufferLength, &numBuffers);
    }
    void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
    {
        // Unlike the clip callbacks, this field is read and written without the atomic helpers, so
        // setting, clearing and invoking it belong on one thread. The local copy lets a handler
        // replace or clear the field while the current list is still running.
        const Ref<AudioConfigurationChangeHandler> handlers = OnAudioConfigurationChanged;
        if (handlers != nullptr)
            handlers->Invoke(deviceWasChanged);
    }

    // ---- AudioSource

    float AudioSource::get_volume() { return SOURCE_ICALL("get_volume").Call<float>(Raw(this)); }
    // The setters pass their value on as given; no range is applied on this side.
    void AudioSource::set_volume(float value) { SOURCE_ICALL("set_volume").Call<void>(Raw(this), value); }
    void AudioSource::set_pitch(float value) { SOURCE_ICALL("set_pitch").Call<void>(Raw(this), value); }
    float AudioSource::get_time() { return SOURCE_ICALL("get_time").Call<float>(Raw(this)); }
    void AudioSource::set_time(float value) { SOURCE_ICALL("set_time").Call<void>(Raw(this), value); }
    Ref<AudioClip> AudioSource::get_clip()
    {
        return As<AudioClip>(SOURCE_ICALL("get_clip").Call<ScriptingObjectPtr>(Raw(this)));
    }
    void AudioSource::set_clip(Ref<AudioClip> value)
    {
        SOURCE_ICALL("set_clip").Call<void>(Raw(this), Raw(value.Get()));
    }
    // The delay keeps its full unsigned 64 bits. The form without arguments arrives here with 0.
    void AudioSource::Play(std::uint64_t delay) { SOURCE_ICALL("Play").Call<void>(Raw(this), delay); }
    void AudioSource::Stop() { SOURCE_ICALL("Stop").Call<void>(Raw(this)); }
    bool AudioSource::get_isPlaying() { return SOURCE_ICALL("get_isPlaying").Call<std::int32_t>(Raw(this)) != 0; }
    void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale)
    {
        // A null clip is not tested for here and goes on to the native, as does the volume scale
        // unchanged.
        SOURCE_ICALL("PlayOneShot").Call<void>(Raw(this), Raw(clip.Get()), volumeScale);
    }
    void AudioSource::set_priority(std::int32_t value) { SOURCE_ICALL("set_priority").Call<void>(Raw(this), value); }
    void AudioSource::set_mute(bool value) { SOURCE_ICALL("set_mute").Call<void>(Raw(this), std::int32_t(value)); }

    // ---- Registration

    void RegisterAudioClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        using StringRef = Ref<System::String>;
        using Samples = Scripting::ArrayRef<float>;
        // Kept outside the builder's block because the nested delegate classes below need this
        // handle as their declaring type.
        ScriptingClassPtr clip;
        {
            Scripting::ClassBuilder<AudioClip> builder(image, kNamespace, "AudioClip", Object::s_ScriptingClass);
            // Scripts see the callback fields as private, although the C++ members are public.
            builder.Field("m_PCMReaderCallback", &AudioClip::m_PCMReaderCallback, kFieldAttributePrivate);
            builder.Field("m_PCMSetPositionCallback", &AudioClip::m_PCMSetPositionCallback, kFieldAttributePrivate);
            using Full = Ref<AudioClip> (*)(StringRef, std::int32_t, std::int32_t, std::int32_t, bool,
                                            Ref<AudioClip::PCMReaderCallback>, Ref<AudioClip::PCMSetPositionCallback>);
            using Five = Ref<AudioClip> (*)(StringRef, std::int32_t, std::int32_t, std::int32_t, bool);
            using Six = Ref<AudioClip> (*)(StringRef, std::int32_t, std::int32_t, std::int32_t, bool, bool);
            // All three overloads share one script name, and the bare address of Create would be
            // ambiguous, so a cast picks each one by its parameter list.
            builder.Method<static_cast<Full>(&AudioClip::Create)>("Create", kStatic);
            builder.Method<static_cast<Five>(&AudioClip::Create)>("Create", kStatic);
            // The attribute is chained to this overload alone, so scripts calling the other two
            // forms get no deprecation notice.
            builder.Method<static_cast<Six>(&AudioClip::Create)>("Create", kStatic)
                .Attribute<System::ObsoleteAttribute>(AudioClip::k3DDeprecation);
            ORVAN_SCRIPTING_METHOD(builder, get_length);
            ORVAN_SCRIPTING_METHOD(builder, get_samples);
            ORVAN_SCRIPTING_METHOD(builder, get_channels);
            ORVAN_SCRIPTING_METHOD(builder, get_frequency);
            ORVAN_SCRIPTING_METHOD(builder, get_isReadyToPlay)
                .Attribute<System::ObsoleteAttribute>(AudioClip::kReadyDeprecation);
            builder.Method<static_cast<bool (AudioClip::*)(Samples, std::int32_t)>(&AudioClip::GetData)>("GetData");
            builder.Method<static_cast<bool (AudioClip::*)(Samples, std::int32_t)>(&AudioClip::SetData)>("SetData");
            // Both entry points are private to scripts but public in C++, where native code can
            // call them directly.
            builder.Method<&AudioClip::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal",
                                                                         kMethodAttributePrivate);
            builder.Method<&AudioClip::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal",
                                                                              kMethodAttributePrivate);
            // Accessors are tied to a property by name, so each string has to repeat a method name
            // registered above. With no setter named, these properties are read-only.
            builder.Property("length", "get_length")
                .Property("samples", "get_samples")
                .Property("channels", "get_channels")
                .Property("frequency", "get_frequency")
                .Property("isReadyToPlay", "get_isReadyToPlay");
            clip = builder.Register();
        }
        {
            Scripting::ClassBuilder<AudioClip::PCMReaderCallback> builder(
                image, kNamespace, "PCMReaderCallback", System::MulticastDelegate::s_ScriptingClass);
            // Makes the delegate a nested type of AudioClip for scripts, as it is in C++. This is
            // why the clip class has to be registered first.
            builder.DeclaringType(clip);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<AudioClip::PCMSetPositionCallback> builder(
                image, kNamespace, "PCMSetPositionCallback", System::MulticastDelegate::s_ScriptingClass);
            builder.DeclaringType(clip);
            builder.Register();
        }
        ScriptingClassPtr settings;
        {
            // The parent is the core library's object class, not the engine's Object, matching the
            // C++ base: there is no engine object behind the settings.
            Scripting::ClassBuilder<AudioSettings> builder(image, kNamespace, "AudioSettings",
                                                           GetScriptingCorlibClasses().m_Object);
            // Hands over the address of the C++ static itself, the same variable that
            // InvokeOnAudioConfigurationChanged reads.
            builder.StaticField("OnAudioConfigurationChanged", &AudioSettings::OnAudioConfigurationChanged);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_outputSampleRate);
            // GetDSPBufferSize stays off the method table: the invoker
            // passes no value-type out parameters; scripts call it directly.
            builder.Method<&AudioSettings::InvokeOnAudioConfigurationChanged>(
                "InvokeOnAudioConfigurationChanged", kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Property("outputSampleRate", "get_outputSampleRate");
            settings = builder.Register();
        }
        {
            Scripting::ClassBuilder<AudioSettings::AudioConfigurationChangeHandler> builder(
                image, kNamespace, "AudioConfigurationChangeHandler", System::MulticastDelegate::s_ScriptingClass);
            builder.DeclaringType(settings);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<AudioSource> builder(image, kNamespace, "AudioSource", Behaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, get_volume);
            ORVAN_SCRIPTING_METHOD(builder, set_volume);
            ORVAN_SCRIPTING_METHOD(builder, set_pitch);
            ORVAN_SCRIPTING_METHOD(builder, get_time);
            ORVAN_SCRIPTING_METHOD(builder, set_time);
            ORVAN_SCRIPTING_METHOD(builder, get_clip);
            ORVAN_SCRIPTING_METHOD(builder, set_clip);
            // The short forms with defaults are registered as methods of their own, since the
            // defaults live in C++ overloads and not in the script signature.
            builder.Method<static_cast<void (AudioSource::*)()>(&AudioSource::Play)>("Play");
            builder.Method<static_cast<void (AudioSource::*)(std::uint64_t)>(&AudioSource::Play)>("Play");
            ORVAN_SCRIPTING_METHOD(builder, Stop);
            ORVAN_SCRIPTING_METHOD(builder, get_isPlaying);
            builder.Method<static_cast<void (AudioSource::*)(Ref<AudioClip>)>(&AudioSource::PlayOneShot)>(
                "PlayOneShot");
            builder.Method<static_cast<void (AudioSource::*)(Ref<AudioClip>, float)>(&AudioSource::PlayOneShot)>(
                "PlayOneShot");
            ORVAN_SCRIPTING_METHOD(builder, set_priority);
            ORVAN_SCRIPTING_METHOD(builder, set_mute);
            // A null getter makes the property write-only: the class has no get_pitch,
            // get_priority or get_mute to name.
            builder.Property("volume", "get_volume", "set_volume")
                .Property("pitch", nullptr, "set_pitch")
                .Property("time", "get_time", "set_time")
                .Property("clip", "get_clip", "set_clip")
                .Property("isPlaying", "get_isPlaying")
                .Property("priority", nullptr, "set_priority")
                .Property("mute", nullptr, "set_mute");
            builder.Register();
        }
        // With no members to describe, one call replaces the builder. Sealed means that no script
        // class can derive from the listener.
        Scripting::RegisterClass<AudioListener>(image, kNamespace, "AudioListener", Behaviour::s_ScriptingClass,
                                                {.m_Flags = kTypeAttributePublic | kTypeAttributeSealed});
    }
}
