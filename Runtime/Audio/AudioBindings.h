#pragma once
// The native side of the audio classes' internal calls (AudioSettings,
// AudioClip, AudioSource), and the managed methods the audio layer calls
// back (a clip's PCM reader and set-position callbacks, the configuration
// callback), found once by name and dropped when the managed core classes
// are unloaded.
//
// Booleans cross as 32-bit words. A receiver without a live engine object
// raises System.NullReferenceException. Main thread; the callback record is
// read by the mixer thread too (made and dropped on the main thread only).

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Mono/ScriptingMethod.h"

#include <cstdint>

struct AudioScriptingClasses
{
    ScriptingMethod invokePCMReaderCallback;
    ScriptingMethod invokePCMSetPositionCallback;
    ScriptingMethod invokeOnAudioConfigurationChanged;
    ScriptingClassPtr webCamDeviceClass = nullptr;
};
// The record, found on first use; null without a running script runtime.
const AudioScriptingClasses* GetAudioScriptingClasses();

std::int32_t AudioSettings_get_outputSampleRate();
void AudioSettings_GetDSPBufferSize(std::int32_t* bufferLength, std::int32_t* numBuffers);
float AudioClip_get_length(ScriptingObjectPtr self);
std::int32_t AudioClip_get_samples(ScriptingObjectPtr self);
std::int32_t AudioClip_get_channels(ScriptingObjectPtr self);
std::int32_t AudioClip_get_frequency(ScriptingObjectPtr self);
std::int32_t AudioClip_get_isReadyToPlay(ScriptingObjectPtr self);
// frames = array length / channels.
std::int32_t AudioClip_GetData(ScriptingObjectPtr self, ScriptingArrayPtr data, std::int32_t offsetSamples);
std::int32_t AudioClip_SetData(ScriptingObjectPtr self, ScriptingArrayPtr data, std::int32_t offsetSamples);
ScriptingObjectPtr AudioClip_Construct_Internal();
void AudioClip_Init_Internal(ScriptingObjectPtr self, ScriptingStringPtr name, std::int32_t lengthSamples,
                             std::int32_t channels, std::int32_t frequency, std::int32_t stream);
float AudioSource_get_volume(ScriptingObjectPtr self);
void AudioSource_set_volume(ScriptingObjectPtr self, float value);
void AudioSource_set_pitch(ScriptingObjectPtr self, float value);
float AudioSource_get_time(ScriptingObjectPtr self);
void AudioSource_set_time(ScriptingObjectPtr self, float value);
ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self);
void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip);
// The delay counts samples at 44100 Hz.
void AudioSource_Play(ScriptingObjectPtr self, std::uint64_t delay);
void AudioSource_Stop(ScriptingObjectPtr self);
std::int32_t AudioSource_get_isPlaying(ScriptingObjectPtr self);
void AudioSource_PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale);
void AudioSource_set_priority(ScriptingObjectPtr self, std::int32_t value);
void AudioSource_set_mute(ScriptingObjectPtr self, std::int32_t value);
