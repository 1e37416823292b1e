/*
 * Implements the mixer's built-in effects: a side-chain ducker, a send and receive pair, and a
 * fader with metering. Each is a process callback over interleaved samples, wrapped in a
 * definition that GetMixerEffectDefinition hands out by index. Settings cross from other threads
 * as relaxed atomics, while envelopes and ramp positions stay in the effect's state from one block
 * to the next. The ducker allocates its own state; send and fader expect the mixer to have put
 * theirs in effectData. ComputeFaderCoefficients must fill the fader's time constants before its
 * meters can work.
 */
#include "Runtime/Audio/Mixer/AudioMixerEffects.h"

#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

// Sizes both the state's array and the definition table, so it must equal the number of
// DuckParameter entries.
constexpr int kDuckParameterCount = 7;

// The "Duck Volume" state: level envelope and current gain (mixer thread),
// then the seven parameters, stored by the main thread and read by the
// mixer thread block by block (relaxed: each value stands alone).
struct DuckVolumeState
{
    // Mean square of the detected signal, so a power and not an amplitude; DuckProcess compares it
    // with a threshold in the same terms.
    float level;
    // Linear factor last applied to a sample, make-up gain included.
    float gain;
    std::atomic<float> parameters[kDuckParameterCount];
};
// DuckCreate allocates and clears exactly 64 bytes, so a state that outgrew them would be written
// past the block.
static_assert(sizeof(DuckVolumeState) <= 64, "the effect's 64-byte state");

namespace
{
// The values index both the stored parameters and the rows of DuckParameters; the two orders must
// stay the same.
enum DuckParameter
{
    kThreshold,
    kRatio,
    kAttackTime,
    kReleaseTime,
    kMakeupGain,
    kKnee,
    kSidechainMix,
};

AudioEffectParameterDefinition DuckParameterDefinition(const char* name, const char* unit, const char* description,
                                                       float min, float max, float defaultValue, float scale,
                                                       float exponent)
{
    AudioEffectParameterDefinition parameter = {};
    // Copying one character less than the array holds leaves the last byte zero from the
    // initialisation above, so a name that is too long is cut but still terminated. The
    // description is kept as a pointer and must outlive the table, as a string literal does.
    std::strncpy(parameter.name, name, sizeof(parameter.name) - 1);
    std::strncpy(parameter.unit, unit, sizeof(parameter.unit) - 1);
    parameter.description = description;
    parameter.min = min;
    parameter.max = max;
    parameter.defaultValue = defaultValue;
    parameter.displayScale = scale;
    parameter.displayExponent = exponent;
    return parameter;
}

AudioEffectParameterDefinition* DuckParameters()
{
    static AudioEffectParameterDefinition s_Parameters[kDuckParameterCount] = {
        DuckParameterDefinition("Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f,
                                -10.0f, 1.0f, 1.0f),
        DuckParameterDefinition("Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f),
        DuckParameterDefinition("Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f,
                                1.0f, 3.0f),
        DuckParameterDefinition("Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f,
                                1.0f, 3.0f),
        DuckParameterDefinition("Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f),
        DuckParameterDefinition("Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f),
        DuckParameterDefinition("Sidechain Mix", "%",
                                "Sidechain/source mix. If set to 100% the compressor detects level entirely from "
                                "sidechain signal.",
                                0.0f, 1.0f, 1.0f, 100.0f, 1.0f),
    };
    return s_Parameters;
}

std::size_t SampleCount(unsigned length, int channels)
{
    // A negative channel count becomes 0; cast directly, it would wrap to a huge size. 512 frames
    // of 2 channels give 1024 samples.
    return std::size_t{length} * static_cast<std::size_t>(std::max(channels, 0));
}

// ---- Duck Volume

int DuckCreate(AudioEffectState* state)
{
    void* memory = LabelledNew(64, kMemAudio, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return 1;
    std::memset(memory, 0, 64);
    DuckVolumeState* duck = new (memory) DuckVolumeState();
    duck->level = 0.0f;
    duck->gain = 0.0f;
    // The defaults until the mixer writes its values: a zero ratio would
    // make every gain infinite.
    const AudioEffectParameterDefinition* parameters = DuckParameters();
    for (int i = 0; i < kDuckParameterCount; ++i)
        duck->parameters[i].store(parameters[i].defaultValue, std::memory_order_relaxed);
    state->effectData = duck;
    return 0;
}

// Destroys and frees in two steps because DuckCreate built the object in labelled memory. Clearing
// effectData makes a second release harmless, and the other callbacks test for null.
int DuckRelease(AudioEffectState* state)
{
    if (DuckVolumeState* duck = static_cast<DuckVolumeState*>(state->effectData))
    {
        duck->~DuckVolumeState();
        LabelledFree(duck, kMemAudio);
    }
    state->effectData = nullptr;
    return 0;
}

int DuckSetParameter(AudioEffectState* state, int index, float value)
{
    DuckVolumeState* duck = static_cast<DuckVolumeState*>(state->effectData);
    // An index out of range is ignored and still reports 0, unlike DuckGetParameter, which returns
    // 1 for it.
    if (duck != nullptr && index >= 0 && index < kDuckParameterCount)
        duck->parameters[index].store(value, std::memory_order_relaxed);
    return 0;
}

int DuckGetParameter(AudioEffectState* state, int index, float* value, char* valueText)
{
    DuckVolumeState* duck = static_cast<DuckVolumeState*>(state->effectData);
    if (duck == nullptr || index < 0 || index >= kDuckParameterCount)
        return 1;
    // Both outputs are optional, and the text is left empty because this effect formats none of
    // its own.
    if (value != nullptr)
        *value = duck->parameters[index].load(std::memory_order_relaxed);
    if (valueText != nullptr)
        valueText[0] = '\0';
    return 0;
}

int DuckGetFloatBuffer(AudioEffectState* state, const char*, float* buffer, int numSamples)
{
    DuckVolumeState* duck = static_cast<DuckVolumeState*>(state->effectData);
    if (duck == nullptr || buffer == nullptr)
        return 1;
    // Level is a power and gain an amplitude, hence the factors 10 and 20: a level of 0.01 reads
    // -20 dB and a gain of 0.5 about -6 dB. A buffer of one value gets the level alone.
    if (numSamples > 0)
        buffer[0] = 10.0f * std::log10(duck->level);
    if (numSamples > 1)
        buffer[1] = 20.0f * std::log10(duck->gain);
    return 0;
}

float DetectorCoefficient(float time, int channels, float sampleRate)
{
    // The number of interleaved samples in the given time, counting channels because one envelope
    // runs through all of them. The coefficient closes about 99% of a gap in that many steps: 0.1
    // s of stereo at 48000 Hz is 9600 samples and gives about 0.00048. A time of zero gives 1, so
    // the level follows at once.
    const float product = static_cast<float>(channels) * time * sampleRate;
    return product > 0.0f ? 1.0f - std::pow(0.00999999f, 1.0f / product) : 1.0f;
}

int DuckProcess(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    DuckVolumeState* duck = static_cast<DuckVolumeState*>(state->effectData);
    if (duck == nullptr)
        return 0;
    // The parameters are copied once, so a change made during the block takes effect in the next
    // one.
    float p[kDuckParameterCount];
    for (int i = 0; i < kDuckParameterCount; ++i)
        p[i] = duck->parameters[i].load(std::memory_order_relaxed);
    const float rate = static_cast<float>(state->sampleRate);
    const float attack = DetectorCoefficient(p[kAttackTime], inChannels, rate);
    const float release = DetectorCoefficient(p[kReleaseTime], inChannels, rate);
    const float makeup = std::pow(10.0f, p[kMakeupGain] * 0.05f);
    // The reciprocal of the threshold as a power, so that u below is 1 exactly at the threshold:
    // -10 dB gives a factor of 10.
    const float threshold = std::pow(10.0f, -0.1f * p[kThreshold]);
    const float kneeStart = std::pow(10.0f, -0.1f * p[kKnee]);
    // Only avoids dividing by zero: with a knee of 0, kneeStart is 1 and the knee branch below
    // cannot be reached.
    const float knee = p[kKnee] > 0.0f ? p[kKnee] : 1.0f;
    // The halving turns a power into an amplitude. Ratio 2 gives -0.25, so a level 20 dB over the
    // threshold (u = 100) gets a gain of about 0.316, or -10 dB. A ratio below 1 makes the
    // exponent positive and raises the gain instead.
    const float exponent = (1.0f / p[kRatio] - 1.0f) * 0.5f;
    const float mix = p[kSidechainMix];
    const float* side = state->sideChainBuffer;
    const std::size_t sideLength = side != nullptr ? state->sideChainLength : 0;
    float level = duck->level;
    float gain = duck->gain;
    const std::size_t count = SampleCount(length, inChannels);
    for (std::size_t i = 0; i < count; ++i)
    {
        const float x = in[i];
        const float y = i < sideLength ? side[i] : 0.0f;
        // Mix 1 listens to the side chain alone and 0 to the input alone; samples beyond the side
        // chain's length count as silence. The gain is applied to the input in either case.
        const float detected = x + (y - x) * mix;
        // The tiny terms keep the level above zero in silence, so its logarithm in
        // DuckGetFloatBuffer stays finite once a block has run.
        const float v = detected * detected + 1e-11f;
        level += (v - level) * (v > level ? attack : release) + 1e-16f;
        const float u = threshold * level;
        if (u < kneeStart)
            gain = makeup;
        else if (u < 1.0f / kneeStart)
        {
            // The distance in dB above the start of the knee, from 0 to twice the knee width. The
            // square joins both neighbours without a jump: with knee 10 and exponent -0.25, d = 20
            // gives 10^-0.25, about 0.562, the same as u = 10 in the last branch.
            const float d = 10.0f * std::log10(u) + p[kKnee];
            gain = makeup * std::pow(10.0f, d * d * exponent * 0.025f / knee);
        }
        else
            gain = makeup * std::pow(u, exponent);
        out[i] = x * gain;
    }
    duck->level = level;
    duck->gain = gain;
    return 0;
}

// ---- Receive and Send

int ReceiveProcess(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    // The input passes through, with the side chain added for as many samples as it holds.
    const std::size_t count = SampleCount(length, inChannels);
    const float* side = state->sideChainBuffer;
    const std::size_t sideLength = side != nullptr ? state->sideChainLength : 0;
    for (std::size_t i = 0; i < count; ++i)
        out[i] = in[i] + (i < sideLength ? side[i] : 0.0f);
    return 0;
}

// The input goes to the output unchanged; the scaled copy is added to the side chain, not written
// over it, so what is already there is kept.
int SendProcess(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    const std::size_t count = SampleCount(length, inChannels);
    std::copy(in, in + count, out);
    MixerEffectEntry* entry = static_cast<MixerEffectEntry*>(state->effectData);
    float* side = state->sideChainBuffer;
    if (entry == nullptr || side == nullptr || count == 0)
        return 0;
    const float target = entry->level.load(std::memory_order_relaxed);
    float g = entry->previousSendLevel;
    // The level glides to its target over the block to avoid a step. A count of zero has already
    // returned, so the division is valid.
    const float step = (target - g) / static_cast<float>(count);
    const std::size_t writable = std::min<std::size_t>(count, state->sideChainLength);
    for (std::size_t i = 0; i < count; ++i)
    {
        if (i < writable)
            side[i] += g * in[i];
        // Advances past the writable part too, so the stored level reaches the target even if the
        // side chain is shorter than the block.
        g += step;
    }
    entry->previousSendLevel = g;
    return 0;
}

// ---- Faders

void UpdateHeld(FaderState::Meter& meter, const FaderState& state)
{
    // A new maximum restarts the hold; then the counter runs down one frame at a time, and only at
    // zero does the held value decay.
    if (meter.value > meter.held)
    {
        meter.held = meter.value;
        meter.holdCounter = state.holdLength;
    }
    else if (meter.holdCounter > 0)
        --meter.holdCounter;
    else
        meter.held = meter.held * state.holdRelease + 1e-16f;
}

void Meter(FaderState& state, const float* out, unsigned length, int channels)
{
    // Channels beyond the limit are processed but not metered; the index below still steps by the
    // full channel count.
    const int metered = std::min(channels, kFaderMaxChannels);
    for (unsigned f = 0; f < length; ++f)
        for (int c = 0; c < metered; ++c)
        {
            const float x = out[std::size_t{f} * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            FaderState::ChannelMeters& meters = state.channels[c];
            // Smooths the square without taking a root, so the rms values are powers while the
            // peak values are amplitudes.
            meters.rms.value += (x * x - meters.rms.value) * state.rmsCoefficient + 1e-16f;
            const float magnitude = std::fabs(x);
            meters.peak.value =
                magnitude >= meters.peak.value ? magnitude : meters.peak.value * state.peakRelease + 1e-16f;
            UpdateHeld(meters.rms, state);
            UpdateHeld(meters.peak, state);
        }
    float maxPeakHeld = 0.0f, maxPeak = 0.0f, maxRmsHeld = 0.0f, maxRms = 0.0f;
    for (int c = 0; c < metered; ++c)
    {
        const FaderState::ChannelMeters& meters = state.channels[c];
        maxPeakHeld = std::max(maxPeakHeld, meters.peak.held);
        maxPeak = std::max(maxPeak, meters.peak.value);
        maxRmsHeld = std::max(maxRmsHeld, meters.rms.held);
        maxRms = std::max(maxRms, meters.rms.value);
    }
    state.maxPeakHeld = maxPeakHeld;
    state.maxPeak = maxPeak;
    state.maxRmsHeld = maxRmsHeld;
    state.maxRms = maxRms;
}

void DetectLevel(FaderState& state, const float* out, unsigned length, int channels)
{
    float level = state.levelEnvelope.load(std::memory_order_relaxed);
    for (unsigned f = 0; f < length; ++f)
    {
        float m = 0.0f;
        // The loudest channel of each frame drives the single envelope, so sound in one channel is
        // enough to raise it.
        for (int c = 0; c < channels; ++c)
            m = std::max(m, std::fabs(out[std::size_t{f} * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)]));
        level += (m * m - level) * state.rmsCoefficient + 1e-16f;
    }
    state.levelEnvelope.store(level, std::memory_order_relaxed);
    const std::int32_t countdown = state.suspendCountdown.load(std::memory_order_relaxed);
    // Counts frames and stops at zero: 300 left with a block of 512 gives 0, not a negative
    // number.
    if (countdown > 0)
        state.suspendCountdown.store(std::max<std::int32_t>(countdown - static_cast<std::int32_t>(length), 0),
                                     std::memory_order_relaxed);
}

int FaderProcess(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    FaderState* fader = static_cast<FaderState*>(state->effectData);
    const std::size_t count = SampleCount(length, inChannels);
    if (fader == nullptr)
    {
        std::copy(in, in + count, out);
        return 0;
    }
    const std::uint32_t flags = fader->flags.load(std::memory_order_relaxed);
    const float target = fader->targetGain.load(std::memory_order_relaxed);
    // A target within 0.001 of 1 is treated as unity and the block is copied.
    if ((flags & kFaderApplyGain) != 0 && std::fabs(target - 1.0f) >= 0.001f && length > 0)
    {
        const float start = fader->currentGain;
        const float step = (target - start) / static_cast<float>(length);
        for (unsigned f = 0; f < length; ++f)
        {
            // The gain changes per frame, so all channels of a frame share it. From 1 to 0.5 over
            // 500 frames the step is -0.001 and the last frame gets 0.501; the next block starts
            // at 0.5.
            const float gain = start + step * static_cast<float>(f);
            for (int c = 0; c < inChannels; ++c)
            {
                const std::size_t i = std::size_t{f} * static_cast<std::size_t>(inChannels) + static_cast<std::size_t>(c);
                out[i] = in[i] * gain;
            }
        }
    }
    else
        std::copy(in, in + count, out);
    // A later ramp starts where this block ended.
    fader->currentGain = target;
    // Metering and detection read the output, so they see the signal after the gain.
    if ((flags & kFaderMetering) != 0)
        Meter(*fader, out, length, inChannels);
    if ((flags & kFaderLevelDetection) != 0)
        DetectLevel(*fader, out, length, inChannels);
    return 0;
}

AudioEffectDefinition EngineDefinition(const char* name, std::uint64_t flags, AudioEffectProcessCallback process)
{
    // Zeroed first, so callbacks that are not set stay null; DuckDefinition adds its own
    // afterwards.
    AudioEffectDefinition definition = {};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    definition.apiVersion = kAudioEffectHostAPIVersion;
    definition.flags = flags;
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.process = process;
    return definition;
}

AudioEffectDefinition DuckDefinition()
{
    AudioEffectDefinition definition = EngineDefinition("Duck Volume", kAudioEffectFlagSideChainTarget, &DuckProcess);
    definition.create = &DuckCreate;
    definition.release = &DuckRelease;
    definition.setFloatParameter = &DuckSetParameter;
    definition.getFloatParameter = &DuckGetParameter;
    definition.getFloatBuffer = &DuckGetFloatBuffer;
    definition.numParameters = kDuckParameterCount;
    definition.parameterDefinitions = DuckParameters();
    return definition;
}

AudioPluginDefinition* MakeDefinition(const AudioEffectDefinition& definition)
{
    void* memory = LabelledNew(sizeof(AudioPluginDefinition), kMemAudio, 16, __FILE__, __LINE__);
    return new (memory) AudioPluginDefinition(definition);
}
} // namespace

// The enumerator is used directly as an index, so the table must follow the order of
// MixerEngineEffect. Both faders share one process function, and the flags in their state decide
// what it does.
const AudioPluginDefinition& GetMixerEffectDefinition(MixerEngineEffect effect)
{
    // Made once, on the main thread, and kept for the process.
    static const AudioPluginDefinition* s_Definitions[] = {
        MakeDefinition(DuckDefinition()),
        MakeDefinition(EngineDefinition("Receive", kAudioEffectFlagSideChainTarget, &ReceiveProcess)),
        MakeDefinition(EngineDefinition("Send", 0, &SendProcess)),
        MakeDefinition(EngineDefinition("EmbeddedFader", 0, &FaderProcess)),
        MakeDefinition(EngineDefinition("VUFader", 0, &FaderProcess)),
    };
    return *s_Definitions[static_cast<int>(effect)];
}

void ComputeFaderCoefficients(FaderState& state, float sampleRate)
{
    state.rmsCoefficient = AudioManager::ComputeSmoothingFactor(0.99f, sampleRate * 0.3f);
    // Stored as the factor kept per frame, while rmsCoefficient is the fraction moved, hence the
    // subtraction from 1.
    state.peakRelease = 1.0f - AudioManager::ComputeSmoothingFactor(0.9f, sampleRate * 1.7f);
    // After one second of frames the factor multiplies up to 10^-0.5, about 0.316. The sample rate
    // must be above zero.
    state.holdRelease = std::pow(10.0f, -0.5f / sampleRate);
    // Two seconds of frames: 96000 at 48000 Hz.
    state.holdLength = static_cast<std::int32_t>(sampleRate * 2.0f);
}
