#pragma once
// The native audio effect host: turns an AudioEffectDefinition (from a
// native plug-in, or the engine's own "MasterDSP") into units of the audio
// library whose callbacks forward to the definition's, with an
// AudioEffectState kept up to date from the shared DSP state.
//
// The records below are a binary contract with plug-ins: field offsets and
// sizes are fixed (checked by static_assert).
//
// Thread contract: definitions are refreshed and instances created and
// released on the main thread; the read callback runs on the mixer thread
// and reads the shared DSP state without a lock (atomics). A unit whose user
// data is missing answers 36 without calling the plug-in; a plug-in callback
// that answers non-zero gives the library 80.

#include "Platform/Audio/Forward.h"
#include "Runtime/Core/Containers/dynamic_array.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct AudioEffectState;
struct AudioPluginDescription;

using AudioEffectCallback = int (*)(AudioEffectState* state);
using AudioEffectProcessCallback = int (*)(AudioEffectState* state, float* inBuffer, float* outBuffer,
                                           unsigned length, int inChannels, int outChannels);
using AudioEffectSetPositionCallback = int (*)(AudioEffectState* state, unsigned position);
using AudioEffectSetFloatParameterCallback = int (*)(AudioEffectState* state, int index, float value);
using AudioEffectGetFloatParameterCallback = int (*)(AudioEffectState* state, int index, float* value,
                                                     char* valueText);
using AudioEffectGetFloatBufferCallback = int (*)(AudioEffectState* state, const char* name, float* buffer,
                                                  int numSamples);
// (state, out gain, distance, engine gain) -> 0 when the out gain is valid.
using AudioEffectDistanceAttenuationCallback = int (*)(AudioEffectState* state, float* outGain, float distance,
                                                       float engineGain);

// 64 bytes.
struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    float displayScale;     // not read by the host
    float displayExponent;  // not read by the host
    std::uint32_t reserved; // not read by the host
};

constexpr std::uint64_t kAudioEffectFlagSideChainTarget = 1;
constexpr std::uint64_t kAudioEffectFlagSpatializer = 2;

// 136 bytes.
struct AudioEffectDefinition
{
    std::uint32_t structSize;
    std::uint32_t parameterStructSize;
    std::uint32_t apiVersion;     // not read by the host
    std::uint32_t pluginVersion;  // not read by the host
    std::uint32_t channels;       // not read by the host
    std::uint32_t numParameters;
    std::uint64_t flags;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameterDefinitions;
    AudioEffectSetFloatParameterCallback setFloatParameter;
    AudioEffectGetFloatParameterCallback getFloatParameter;
    AudioEffectGetFloatBufferCallback getFloatBuffer;  // not called by the host
};

// The audio manager's record of the running mix: frames mixed so far
// (advanced by "MasterDSP" on the mixer thread), the flags (bit 0 set once
// the manager has updated, bit 1 while the player is paused), the output
// rate and the DSP buffer length (written by the main thread). Atomics: the
// two threads meet here without a lock; relaxed, each value stands alone.
struct AudioSharedDSPState
{
    std::atomic<std::uint64_t> dspTick{0};
    std::atomic<std::uint32_t> flags{0};
    std::atomic<std::uint32_t> sampleRate{0};
    std::atomic<std::uint32_t> dspBufferSize{0};
};

AudioSharedDSPState& GetAudioSharedDSPState();

// 152 bytes, one per spatializer instance.
struct SpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend;
    float reverbZoneMix;
    float spread;
    float stereoPan;
    AudioEffectDistanceAttenuationCallback distanceAttenuationCallback;
};

constexpr std::uint32_t kAudioEffectHostAPIVersion = 0x10300;
constexpr std::uint32_t kAudioEffectStateFlagIsPlaying = 1;
constexpr std::uint32_t kAudioEffectStateFlagIsPaused = 2;
constexpr std::uint32_t kAudioEffectStateFlagSideChainTarget = 8;

// 128 bytes; the first 80 are the plug-in's view.
struct AudioEffectState
{
    std::uint32_t structSize;
    std::uint32_t sampleRate;
    std::uint64_t currentDSPTick;
    std::uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    std::uint32_t flags;
    std::uint32_t reserved0;
    AudioSharedDSPState* sharedState;
    SpatializerData* spatializerData;
    std::uint32_t dspBufferSize;
    std::uint32_t hostAPIVersion;
    std::uint64_t reserved1;
    // The host's own.
    AudioPluginDescription* description;
    AudioKit::DSP* dsp;
    // Floats in sideChainBuffer: a block may hold more samples than the
    // buffer was made for, and nothing writes past it.
    std::uint32_t sideChainLength;
    std::uint8_t reserved2[28];
};

// One entry of the manager's list of definitions: a reference to a shared
// description, and the seen flag of the last refresh.
class AudioPluginDefinition
{
public:
    // Builds a new description (reference count 1) from a copy of the
    // definition and its parameters.
    explicit AudioPluginDefinition(const AudioEffectDefinition& definition);
    AudioPluginDefinition(const AudioPluginDefinition& other);
    AudioPluginDefinition& operator=(const AudioPluginDefinition& other);
    ~AudioPluginDefinition();

    const AudioEffectDefinition& GetDefinition() const;
    AudioPluginDescription* GetDescription() const { return m_Description; }
    // The library's description built from the definition.
    const AudioKit::DSP_DESCRIPTION& GetDSPDescription() const;

    bool m_Seen = false;

private:
    AudioPluginDescription* m_Description;
};

// A new unit of the definition on system, or null when the library refuses
// it. spatializerData (optional) receives the instance's SpatializerData;
// sideChainLength is the number of floats in sideChainBuffer.
AudioKit::DSP* CreateDSPInstance(const AudioPluginDefinition& entry, AudioKit::System* system, void* effectData,
                                 float* sideChainBuffer, SpatializerData** spatializerData,
                                 std::uint32_t sideChainLength = 0);

// Refreshes the audio manager's list from the registered native plug-ins;
// count receives the number of entries; null when none (or audio disabled).
AudioPluginDefinition** UpdateAudioPluginDefinitions(int& count);

// Appends every refreshed entry flagged as spatializer.
void GetSpatializerDefinitions(dynamic_array<AudioPluginDefinition*>& out);
