/*
 * Turns managed calls into calls on native objects: the wrapper is resolved to its AudioClip or
 * AudioSource, the arguments are checked or converted, and the work is forwarded. The clip's
 * sample calls first ask for the channel count, since array lengths are divided by it to get
 * frames. The AudioSettings queries go to the running sound system instead and log an error when
 * audio is switched off. Apart from that, a lazily filled record of managed methods is published
 * through one atomic pointer, which a class unload sets back to null and the next request fills
 * again.
 */
#include "Runtime/Audio/AudioBindings.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioErrorReport.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/ScriptingLookups.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Objects/Object.h"

#include <atomic>
#include <cmath>
#include <string>

namespace
{
constexpr const char* kSourceFile = "artifacts/generated/common/modules/Audio/AudioBindings.gen";
constexpr const char* kEngineAssembly = "OrvanEngine.dll";

// The record lives for the process; a reload of the managed classes only
// unpublishes it, so a reader on the mixer thread never sees freed memory.
AudioScriptingClasses s_ClassesStorage;
// Non-null only while the record is completely filled: the getter stores it last with release
// order, so a thread that loads it with acquire order also sees the fields.
std::atomic<const AudioScriptingClasses*> s_Classes{nullptr};

void DropAudioScriptingClasses()
{
    s_Classes.store(nullptr, std::memory_order_release);
}

// Null covers both a missing manager and a manager without a sound system; callers ask
// IsAudioDisabledInSettings to tell whether an error should be logged.
AudioKit::System* RunningSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

// A missing manager counts as not disabled here, so a query made without one returns quietly
// instead of blaming the project settings.
bool IsAudioDisabledInSettings()
{
    const AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->IsAudioDisabled();
}

void LogError(const std::string& message, int instanceID)
{
    ReportLogEntry(message.c_str(), 0, kSourceFile, 0, kLogModeError, instanceID);
}

void LogWarning(const char* message, int instanceID)
{
    ReportLogEntry(message, 0, kSourceFile, 0, kLogModeWarning, instanceID);
}

// The instance id for a warning logged before the receiver is resolved.
int InstanceIDOf(ScriptingObjectPtr wrapper)
{
    // The argument form of the lookup is used because it may give null, so a warning about a dead
    // receiver is logged with id 0 rather than raising.
    const Object* object = ResolveScriptingArgument<Object>(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

// The clip's channel count, or 0 after logging that it has no data.
std::int32_t ChannelsOrLog(AudioClip& clip, const char* operation)
{
    const std::int32_t channels = clip.GetChannelCount();
    // Callers must stop on a result of 0 or less, because they divide the array length by it.
    if (channels <= 0)
        LogError(std::string(operation) + " failed; AudioClip " + clip.GetName() + " contains no data",
                 clip.GetInstanceID());
    return channels;
}

// Callers check for a length above zero first, since an empty array has no element 0 to point at.
float* Floats(ScriptingArrayPtr data)
{
    return static_cast<float*>(ScriptingArrayElementAddress(data, 0, sizeof(float)));
}
} // namespace

const AudioScriptingClasses* GetAudioScriptingClasses()
{
    if (const AudioScriptingClasses* classes = s_Classes.load(std::memory_order_acquire))
        return classes;
    // Returns without publishing anything, so a later call tries again once the runtime is up.
    if (!IsScriptingRuntimeInitialized())
        return nullptr;
    static bool s_Registered = false;
    // The drop function stays registered across reloads, so this happens one time only; the
    // lookups below run again after a drop.
    if (!s_Registered)
    {
        RegisterScriptingClassLookups(&DropAudioScriptingClasses, &DropAudioScriptingClasses);
        s_Registered = true;
    }
    AudioScriptingClasses& classes = s_ClassesStorage;
    classes.invokePCMReaderCallback =
        FindScriptingMethodOrLog(kEngineAssembly, "OrvanEngine", "AudioClip", "InvokePCMReaderCallback_Internal");
    classes.invokePCMSetPositionCallback =
        FindScriptingMethodOrLog(kEngineAssembly, "OrvanEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal");
    classes.invokeOnAudioConfigurationChanged =
        FindScriptingMethodOrLog(kEngineAssembly, "OrvanEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged");
    classes.webCamDeviceClass = FindScriptingClassByName(kEngineAssembly, "OrvanEngine", "WebCamDevice");
    s_Classes.store(&classes, std::memory_order_release);
    return &classes;
}

// ---- AudioSettings

std::int32_t AudioSettings_get_outputSampleRate()
{
    if (AudioKit::System* system = RunningSystem())
    {
        int rate = 0;
        system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        return rate;
    }
    if (IsAudioDisabledInSettings())
        LogError("Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the "
                 "audio project settings.",
                 0);
    return 0;
}

// Without a running system both outputs keep the values the caller put in them.
void AudioSettings_GetDSPBufferSize(std::int32_t* bufferLength, std::int32_t* numBuffers)
{
    if (AudioKit::System* system = RunningSystem())
    {
        ORVAN_AUDIO_REPORT(system->getDSPBufferSize(reinterpret_cast<unsigned*>(bufferLength), numBuffers),
                           "system->getDSPBufferSize((unsigned int*)bufferLength, numBuffers)");
        return;
    }
    if (IsAudioDisabledInSettings())
        LogError("Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check the "
                 "audio project settings.",
                 0);
}

// ---- AudioClip

float AudioClip_get_length(ScriptingObjectPtr self)
{
    return ResolveScriptingReceiver<AudioClip>(self)->GetLengthSeconds();
}

std::int32_t AudioClip_get_samples(ScriptingObjectPtr self)
{
    return static_cast<std::int32_t>(ResolveScriptingReceiver<AudioClip>(self)->GetSampleCount());
}

std::int32_t AudioClip_get_channels(ScriptingObjectPtr self)
{
    return ResolveScriptingReceiver<AudioClip>(self)->GetChannelCount();
}

std::int32_t AudioClip_get_frequency(ScriptingObjectPtr self)
{
    return ResolveScriptingReceiver<AudioClip>(self)->GetFrequency();
}

std::int32_t AudioClip_get_isReadyToPlay(ScriptingObjectPtr self)
{
    return ResolveScriptingReceiver<AudioClip>(self)->IsReadyToPlay() ? 1 : 0;
}

std::int32_t AudioClip_GetData(ScriptingObjectPtr self, ScriptingArrayPtr data, std::int32_t offsetSamples)
{
    AudioClip& clip = *ResolveScriptingReceiver<AudioClip>(self);
    const std::int32_t channels = ChannelsOrLog(clip, "AudioClip.GetData");
    if (channels <= 0)
        return 0;
    // A frame is one float per channel: 4096 floats for a stereo clip ask for 2048 frames, and 5
    // floats ask for 2, the odd one not being counted. An empty array is passed on as null with 0
    // frames.
    const std::int32_t length = GetScriptingArrayLength(data);
    // The offset is the sound layer's to check.
    return clip.GetData(length > 0 ? Floats(data) : nullptr, static_cast<std::uint32_t>(length / channels),
                        static_cast<std::uint32_t>(offsetSamples))
               ? 1
               : 0;
}

// Stricter than GetData: a bad offset or an empty array raises an argument exception, while a clip
// without data is only logged and gives 0.
std::int32_t AudioClip_SetData(ScriptingObjectPtr self, ScriptingArrayPtr data, std::int32_t offsetSamples)
{
    AudioClip& clip = *ResolveScriptingReceiver<AudioClip>(self);
    const std::int32_t channels = ChannelsOrLog(clip, "AudioClip.SetData");
    if (channels <= 0)
        return 0;
    // The offset counts frames and the end is exclusive: a clip of 1000 accepts 0 to 999. The sign
    // is tested first, because the cast would turn -1 into 4294967295.
    if (offsetSamples < 0 || static_cast<std::uint32_t>(offsetSamples) >= clip.GetSampleCount())
        RaiseArgumentException("%s", "AudioClip.SetData failed; invalid offsetSamples");
    const std::int32_t length = GetScriptingArrayLength(data);
    if (length <= 0)
        RaiseArgumentException("%s", "AudioClip.SetData failed; invalid data");
    return clip.SetData(Floats(data), static_cast<std::uint32_t>(length / channels),
                        static_cast<std::uint32_t>(offsetSamples))
               ? 1
               : 0;
}

// Makes an empty clip and hands back its managed wrapper; the sound is described later, when
// AudioClip_Init_Internal runs on it.
ScriptingObjectPtr AudioClip_Construct_Internal()
{
    Object* clip = Produce(AudioClip::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default);
    return clip != nullptr ? clip->GetCachedScriptingObject() : nullptr;
}

void AudioClip_Init_Internal(ScriptingObjectPtr self, ScriptingStringPtr name, std::int32_t lengthSamples,
                             std::int32_t channels, std::int32_t frequency, std::int32_t stream)
{
    AudioClip& clip = *ResolveScriptingReceiver<AudioClip>(self);
    const std::string text = ScriptingStringToUTF8(name);
    clip.CreateUserSound(text.c_str(), lengthSamples, static_cast<std::int16_t>(channels), frequency, stream != 0);
}

// ---- AudioSource

float AudioSource_get_volume(ScriptingObjectPtr self)
{
    return ResolveScriptingReceiver<AudioSource>(self)->GetVolume();
}

void AudioSource_set_volume(ScriptingObjectPtr self, float value)
{
    ResolveScriptingReceiver<AudioSource>(self)->SetVolume(value);
}

void AudioSource_set_pitch(ScriptingObjectPtr self, float value)
{
    // Non-finite values are stopped before the receiver is resolved, so here even a dead source
    // gives a warning and no exception. A finite value goes on to SetPitch as it is.
    if (std::isinf(value))
    {
        LogWarning("Attempt to set pitch to infinite value from script ignored!", InstanceIDOf(self));
        return;
    }
    if (std::isnan(value))
    {
        LogWarning("Attempt to set pitch to NaN value from script ignored!", InstanceIDOf(self));
        return;
    }
    ResolveScriptingReceiver<AudioSource>(self)->SetPitch(value);
}

float AudioSource_get_time(ScriptingObjectPtr self)
{
    return ResolveScriptingReceiver<AudioSource>(self)->GetTime();
}

void AudioSource_set_time(ScriptingObjectPtr self, float value)
{
    ResolveScriptingReceiver<AudioSource>(self)->SetTime(value);
}

ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    AudioClip* clip = ResolveScriptingReceiver<AudioSource>(self)->GetClip();
    return clip != nullptr ? clip->GetCachedScriptingObject() : nullptr;
}

// A null clip is a valid argument and reaches SetClip as a null pointer, whereas a dead source
// raises.
void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    ResolveScriptingReceiver<AudioSource>(self)->SetClip(ResolveScriptingArgument<AudioClip>(clip));
}

void AudioSource_Play(ScriptingObjectPtr self, std::uint64_t delay)
{
    // The warning does not cancel the delay, which is still honoured below. The rate is fixed at
    // 44100, whatever the clip's own frequency: 22050 becomes -0.5, half a second from now.
    if (delay != 0)
        LogWarning("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                   InstanceIDOf(self));
    // A negative time is a delay from now for the manager's scheduling.
    ResolveScriptingReceiver<AudioSource>(self)->Play(static_cast<double>(delay) * (-1.0 / 44100.0));
}

void AudioSource_Stop(ScriptingObjectPtr self)
{
    ResolveScriptingReceiver<AudioSource>(self)->Stop(true);
}

std::int32_t AudioSource_get_isPlaying(ScriptingObjectPtr self)
{
    return ResolveScriptingReceiver<AudioSource>(self)->IsPlaying() ? 1 : 0;
}

void AudioSource_PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    AudioClip* native = ResolveScriptingArgument<AudioClip>(clip);
    // Having nothing to play is not an error: the call ends before the source is looked up, so a
    // dead source raises nothing in this case.
    if (native == nullptr)
        return;
    ResolveScriptingReceiver<AudioSource>(self)->PlayOneShot(*native, volumeScale);
}

void AudioSource_set_priority(ScriptingObjectPtr self, std::int32_t value)
{
    ResolveScriptingReceiver<AudioSource>(self)->SetPriority(value);
}

void AudioSource_set_mute(ScriptingObjectPtr self, std::int32_t value)
{
    ResolveScriptingReceiver<AudioSource>(self)->SetMute(value != 0);
}
