#pragma once
// The audio mixer runtime: turns a mixer's layout record into objects of the
// audio library (one channel group per mixer group nested like the mixer's
// tree, one unit per effect, a "VUFader" meter and fader unit per group
// unless an embedded fader takes over its gain, and the muted "MuteGroup"
// where muted groups and unrouted mixers are parked), moves the parameters
// toward the target snapshot every frame and writes the changed ones into
// the library, routes the mixer's master group, applies mute, solo and
// bypass, and suspends a mixer that has been silent.
//
// No mixer asset class exists in this system: a mixer is whatever
// implements IAudioMixer (its memory, layout record, output group, name,
// start snapshot and suspend settings); sources name a group through an
// AudioMixerGroupLink.
//
// Threads: the operations run on the main thread. The engine's effects
// ("Duck Volume", "Receive", "Send", "EmbeddedFader", "VUFader") run on the
// library's mixer thread; what the two threads share (fader targets and
// flags, send levels, the fader's level envelope and suspend countdown,
// ducking parameters) is read and written as relaxed atomics, one value at
// a time. Nothing on the mixer thread allocates.

#include "Platform/Audio/Forward.h"
#include "Runtime/Audio/AudioManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct MixerLayout;
class IAudioMixer;

// A mixer group as sources and other mixers name it: its mixer and its
// identifier (four words).
struct AudioMixerGroupLink
{
    IAudioMixer* mixer = nullptr;
    std::uint32_t identifier[4] = {};
};

constexpr int kFaderMaxChannels = 8;

enum : std::uint32_t
{
    kFaderApplyGain = 1,
    kFaderMetering = 2,
    kFaderLevelDetection = 4,
};

// The state a fader unit works on (mixer thread) and the main thread sets.
struct FaderState
{
    struct Meter
    {
        float value;
        float held;
        std::int32_t holdCounter;
    };
    struct ChannelMeters
    {
        Meter rms;
        Meter peak;
    };

    std::atomic<float> targetGain;
    float currentGain;
    float rmsCoefficient;
    float peakRelease;
    float holdRelease;
    std::atomic<float> levelEnvelope;
    std::int32_t holdLength;
    std::atomic<std::uint32_t> flags;
    // Samples until the mixer may suspend; -1 while suspended.
    std::atomic<std::int32_t> suspendCountdown;
    ChannelMeters channels[kFaderMaxChannels];
    float maxPeakHeld;
    float maxPeak;
    float maxRmsHeld;
    float maxRms;
};

struct MixerEffectEntry
{
    AudioKit::DSP* dsp;
    AudioKit::DSPConnection* wetConnection;
    AudioKit::DSPConnection* dryConnection;
    std::atomic<float> level;  // linear
    float previousSendLevel;   // the Send's, mixer thread
    float* sideChainBuffer;
};

struct MixerRuntime
{
    AudioKit::ChannelGroup** groupChannelGroups;
    AudioKit::DSP** meterUnits;
    FaderState* embeddedFaderStates;
    FaderState* meterStates;
    MixerEffectEntry* effects;
    std::uint32_t parameterCount;
    float* startValues;
    float* currentValues;
    float* lastWrittenValues;
    std::uint8_t* changedFlags;
    float* exposedOverrides;  // negative infinity: not overridden
    float transitionProgress;
    float transitionTime;
    float* blendTargetValues;
    bool blendMode;
    std::int32_t targetSnapshot;
    const MixerLayout* layout;
    AudioKit::ChannelGroup* muteGroup;
    float* sideChainBuffers;
    std::uint32_t sideChainLength;  // floats per side-chain buffer
    std::uint8_t* mutedFlags;
};

// What the runtime needs of a mixer.
class IAudioMixer : public AudioMixerLink
{
public:
    // The memory interface through which every runtime block comes and goes.
    virtual void* AllocateRuntimeMemory(std::size_t size, std::size_t alignment) = 0;
    virtual void FreeRuntimeMemory(void* block) = 0;
    // The layout record (size in bytes), loaded on demand; null when none.
    virtual const void* LoadLayout(std::size_t& size) = 0;
    virtual const AudioMixerGroupLink* GetOutputGroup() const = 0;
    virtual const char* GetMixerName() const = 0;
    virtual int GetStartSnapshot() const = 0;
    virtual bool GetEnableSuspend() const = 0;
    virtual float GetSuspendThresholdDb() const = 0;  // dB
    // The mixer's own settings for a new runtime (exposed values, transitions).
    virtual void ApplyRuntimeSettings(MixerRuntime&) {}

    bool EnsureRuntime();
    void UpdateMuteSolo();
    void UpdateBypass();
    void RouteOutputs();
    void RouteOutput();
    AudioKit::ChannelGroup* GetGroupChannelGroup(const std::uint32_t identifier[4]);
    void WakeMixerChain();
    void UpdateMixer(float deltaTime);
    void ReleaseRuntime();
    void MixerUpdate(float deltaTime) override { UpdateMixer(deltaTime); }
    void MixerReleaseRuntime() override { ReleaseRuntime(); }

    MixerRuntime* GetRuntime() const { return m_Runtime; }

private:
    MixerRuntime* m_Runtime = nullptr;
};

// dB to linear: -80 dB or less gives exactly 0; otherwise 10^(dB / 20)
// through the engine's fast power of two.
float MixerDbToLinear(float dB);
// 10^(dB / 10) through the same routine (the suspend threshold as a power).
float MixerDbToPower(float dB);

// The runtime's pieces, for the operations above and for tests and fuzzing
// (the layout must have passed CheckMixerLayout). Creation reports failed
// library calls on the console and goes on; it fails only without memory.
MixerRuntime* CreateMixerRuntime(const MixerLayout& layout, AudioKit::System* system, IAudioMixer& memory,
                                 int startSnapshot, bool enableSuspend);
void UpdateMixerRuntime(MixerRuntime& runtime, float deltaTime, float suspendThreshold);
void ReleaseMixerRuntime(MixerRuntime* runtime, IAudioMixer& memory);
