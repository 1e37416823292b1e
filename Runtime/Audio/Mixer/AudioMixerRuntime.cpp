/*
 * Builds a running mixer from a checked layout record and keeps it up to date. CreateMixerRuntime
 * makes the channel groups, effect units and faders, then runs a first update. UpdateMixerRuntime
 * blends snapshot values, lays exposed overrides on top, writes the parameters that changed and
 * finally resumes or suspends the master group. The IAudioMixer methods sit above this, create the
 * runtime on demand through EnsureRuntime and handle mute, bypass and routing between mixers.
 * Gains, levels and the suspend countdown are passed to and from the processing units through
 * relaxed atomics.
 */
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/DSP.h"
#include "Platform/Audio/Sound.h"
#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/Mixer/AudioMixerEffects.h"
#include "Runtime/Audio/Mixer/AudioMixerLayout.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr const char* kSourceFile = "Runtime/Audio/Mixer/AudioMixerRuntime";
// Marks an exposed parameter without an override. It also seeds lastWrittenValues, where it
// differs from every finite value and so forces a first write.
constexpr float kNotOverridden = -std::numeric_limits<float>::infinity();
// Mixers routed into one another form a chain; a chain that comes back to
// itself is cut here.
constexpr int kMaxMixerChain = 64;
// The bit of an effect's state flags that tells it its group is muted.
constexpr std::uint32_t kEffectStateMuted = 4;

using AudioKit::RESULT;

// Reports a failed call and lets the caller carry on, which is why callers initialise their out
// pointers to null and test them afterwards.
void PrintFailure(RESULT result, int line)
{
    if (result != AudioKit::OK)
        ConsolePrint("FMOD error in %s line %d: code=%s (%d)\n", kSourceFile, line, AudioKit::ErrorString(result),
                     result);
}
// Evaluates the call once and reports the line where the macro is used.
#define MIXER_CHECK(call) PrintFailure((call), __LINE__)

void LogError(const char* message)
{
    ReportLogEntry(message, 0, kSourceFile, __LINE__, kLogModeError, 0);
}

// Gives null both when there is no manager and when audio is disabled, so callers need one test
// for either case.
AudioManager* RunningManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled() ? manager : nullptr;
}

// Splits x into a whole part n and a fraction f, approximates 2^f by a quadratic and scales by
// 2^n. The quadratic gives 1 at f = 0 and about 2 at f = 1, so neighbouring pieces join. For x =
// 1.5 it yields about 2.841, against the exact 2.828.
float FastPow2(float x)
{
    // The lower limit keeps the conversion of n to int valid for very low input, including
    // negative infinity.
    x = std::max(x, -127.0f);
    const float n = std::floor(x);
    const float f = x - n;
    return std::ldexp(1.0f + 0.6822701f * f + 0.31772992f * f * f, static_cast<int>(n));
}

// Returns zeroed, value-initialised elements, or null when memory runs out. Blocks are later
// handed back without running destructors, so T must not need one.
template <class T>
T* AllocateArray(IAudioMixer& memory, std::size_t count)
{
    // Room for at least one element is requested even for a count of 0, so null can be read as
    // failure for a mixer without effects or exposed parameters.
    const std::size_t size = std::max<std::size_t>(count, 1) * sizeof(T);
    void* block = memory.AllocateRuntimeMemory(size, std::max<std::size_t>(alignof(T), 16));
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, size);
    T* items = static_cast<T*>(block);
    for (std::size_t i = 0; i < count; ++i)
        new (&items[i]) T();
    return items;
}

// Accepting null lets the clean-up run over a runtime whose arrays were only partly allocated.
void FreeBlock(IAudioMixer& memory, void* block)
{
    if (block != nullptr)
        memory.FreeRuntimeMemory(block);
}

// These two kinds get a side-chain buffer of their own; a Send borrows the buffer of its target
// instead.
bool IsEngineSideChainTarget(std::int32_t kind)
{
    return kind == kMixerEffectDuckVolume || kind == kMixerEffectReceive;
}

bool IsEngineEffect(std::int32_t kind)
{
    return kind == kMixerEffectDuckVolume || kind == kMixerEffectReceive || kind == kMixerEffectSend ||
           kind == kMixerEffectEmbeddedFader;
}

// The registered native definition the effect names, or null.
const AudioPluginDefinition* FindNativeDefinition(const MixerLayout& layout, const MixerEffectRecord& effect)
{
    // The names are stored without the kind offset, so kind 1000 takes name 0 and kind 1003 takes
    // name 3.
    const char* name = MixerLayout::NameAt(layout.effectNames, static_cast<std::uint32_t>(effect.kind - kMixerEffectFirstNative));
    int count = 0;
    AudioPluginDefinition** entries = UpdateAudioPluginDefinitions(count);
    // The comparison stops at the size of the definition's name array, so a name that fills the
    // array needs no terminator. The first matching definition wins.
    for (int i = 0; i < count; ++i)
        if (std::strncmp(entries[i]->GetDefinition().name, name, sizeof(AudioEffectDefinition::name)) == 0)
            return entries[i];
    return nullptr;
}

void ReportMissingEffect(const char* name)
{
    const std::string message = std::string("Audio effect ") + name +
                                " could not be found. Check that the project contains the correct native audio plugin "
                                "libraries and that the importer settings are set up correctly.";
    LogError(message.c_str());
}

float EffectLevelMix(const MixerRuntime& runtime, const MixerEffectRecord& effect)
{
    if (effect.linkedEffect == kMixerNoIndex || runtime.effects[effect.linkedEffect].dryConnection == nullptr)
        return 1.0f;
    return MixerDbToLinear(runtime.effects[effect.linkedEffect].level.load(std::memory_order_relaxed));
}

// Works out whether the unit should be bypassed from its level, the group's flag and its own flag.
// Both WriteEffects and UpdateBypass end here, so the two paths cannot disagree.
void ApplyBypass(const MixerRuntime& runtime, std::uint32_t index, float level)
{
    const MixerLayout& layout = *runtime.layout;
    const MixerEffectRecord& effect = layout.Effect(index);
    AudioKit::DSP* dsp = runtime.effects[index].dsp;
    if (dsp == nullptr)
        return;
    const bool silenced = level == 0.0f || layout.Group(effect.group).bypassEffects != 0 || effect.bypass != 0;
    // Library and native effects follow all three conditions, while a Send is bypassed only at
    // level 0. The remaining engine kinds are never bypassed here; bypassing an embedded fader
    // would drop its group's gain.
    const bool bypassable = effect.kind >= 0 || (effect.kind == kMixerEffectSend && level == 0.0f);
    const bool bypass = silenced && bypassable;
    bool current = false;
    // The present state is read first so that an unchanged setting causes no write.
    MIXER_CHECK(dsp->getBypass(&current));
    if (current != bypass)
        MIXER_CHECK(dsp->setBypass(bypass));
}

// Searches the group's own channels and then its child groups depth first, stopping at the first
// playing channel. The depth limit ends the recursion even if the groups were linked in a ring.
bool AnyChannelPlaying(AudioKit::ChannelGroup* group, int depth)
{
    if (group == nullptr || depth > 1024)
        return false;
    int channels = 0;
    MIXER_CHECK(group->getNumChannels(&channels));
    for (int i = 0; i < channels; ++i)
    {
        AudioKit::Channel* channel = nullptr;
        bool playing = false;
        if (group->getChannel(i, &channel) == AudioKit::OK && channel != nullptr &&
            channel->isPlaying(&playing) == AudioKit::OK && playing)
            return true;
    }
    int groups = 0;
    MIXER_CHECK(group->getNumGroups(&groups));
    for (int i = 0; i < groups; ++i)
    {
        AudioKit::ChannelGroup* child = nullptr;
        if (group->getGroup(i, &child) == AudioKit::OK && AnyChannelPlaying(child, depth + 1))
            return true;
    }
    return false;
}

// Brings the master group's head unit back into processing. If it is already active, the suspend
// countdown is refilled instead, which postpones the next suspension.
void Resume(MixerRuntime& runtime)
{
    AudioKit::DSP* head = nullptr;
    if (runtime.groupChannelGroups[0] == nullptr)
        return;
    MIXER_CHECK(runtime.groupChannelGroups[0]->getDSPHead(&head));
    if (head == nullptr)
        return;
    bool active = false;
    MIXER_CHECK(head->getActive(&active));
    if (active)
    {
        AudioKit::System* system = nullptr;
        int rate = 0;
        MIXER_CHECK(head->getSystemObject(&system));
        if (system != nullptr)
            MIXER_CHECK(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
        // The countdown is set to the sample rate, which equals one second's worth of sample
        // frames. An update may suspend only when it finds this value at exactly 0.
        runtime.meterStates[0].suspendCountdown.store(rate, std::memory_order_relaxed);
    }
    MIXER_CHECK(head->setActive(true));
}

// Switches only the master group's head unit; the other groups feed into it through their parent
// chains.
void Suspend(MixerRuntime& runtime)
{
    AudioKit::DSP* head = nullptr;
    if (runtime.groupChannelGroups[0] == nullptr)
        return;
    MIXER_CHECK(runtime.groupChannelGroups[0]->getDSPHead(&head));
    if (head != nullptr)
        MIXER_CHECK(head->setActive(false));
}

// Blends from a to b along the curve chosen by type; p is linear progress and s its smoothed form.
// With a = 0, b = -20 and p = 0.25, s is 0.15625, so types 0 to 3 give -5, -3.125, -1.25 and -10.
float TransitionValue(int type, float a, float b, float p, float s)
{
    // Equal ends return the exact value, free of rounding. This also covers two equal infinities,
    // whose difference would not be a number.
    if (a == b)
        return b;
    switch (type)
    {
    case 0:
        return a + p * (b - a);
    case 1:
        return a + s * (b - a);
    case 2:
        return a + p * p * (b - a);
    case 3:
        return a + std::sqrt(p) * (b - a);
    case 4:
        // Jumps to the target as soon as the transition has made any real progress.
        return p > 1e-9f ? b : a;
    case 5:
        // Holds the start value until the transition is complete.
        return p < 1.0f ? a : b;
    default:
        return 0.0f;
    }
}

// Derives every value afresh from startValues and the target, never from the previous result, so
// rounding does not build up over a transition.
void ComputeCurrentValues(MixerRuntime& runtime)
{
    const MixerLayout& layout = *runtime.layout;
    const float p = std::clamp(runtime.transitionProgress, 0.0f, 1.0f);
    // Smoothstep: it rises from 0 to 1 with no slope at either end, so p = 0.5 stays 0.5 while p =
    // 0.25 becomes 0.15625.
    const float s = 3.0f * p * p - 2.0f * p * p * p;
    const std::uint32_t count = runtime.parameterCount;
    // In blend mode the targets come from blendTargetValues and always move linearly; the
    // snapshot's transition types and overrides play no part.
    if (runtime.blendMode)
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const float a = runtime.startValues[i];
            const float b = runtime.blendTargetValues[i];
            runtime.currentValues[i] = a == b ? b : a + p * (b - a);
        }
        return;
    }
    const MixerSnapshotRecord& snapshot = layout.Snapshot(static_cast<std::uint32_t>(runtime.targetSnapshot));
    const float* targets = ResolveMixerOffset<float>(snapshot.values);
    for (std::uint32_t i = 0; i < count; ++i)
        runtime.currentValues[i] = TransitionValue(snapshot.transitionType, runtime.startValues[i], targets[i], p, s);
    const std::int32_t* types = ResolveMixerOffset<std::int32_t>(snapshot.overrideTypes);
    const std::uint32_t* indices = ResolveMixerOffset<std::uint32_t>(snapshot.overrideParameters);
    // Overridden parameters are computed again with their own curve and replace the result of the
    // loop above. If a parameter is listed twice, the last entry counts.
    for (std::uint32_t i = 0; i < snapshot.overrideCount; ++i)
    {
        const std::uint32_t parameter = indices[i];
        runtime.currentValues[parameter] =
            TransitionValue(types[i], runtime.startValues[parameter], targets[parameter], p, s);
    }
}

void WriteGroups(MixerRuntime& runtime)
{
    const MixerLayout& layout = *runtime.layout;
    for (std::uint32_t g = 0; g < layout.groupCount; ++g)
    {
        const MixerGroupRecord& group = layout.Group(g);
        if (runtime.changedFlags[group.volumeParameter] != 0)
        {
            // The group's fader applies the gain; the group's own volume stays
            // at 1, so the gain is heard once.
            const float gain = MixerDbToLinear(runtime.currentValues[group.volumeParameter]);
            // Both faders of the group are offered the gain, and the flag selects the one that
            // applies it. CreateEffectUnit moves that flag when the group has an embedded fader.
            for (FaderState* fader : {&runtime.meterStates[g], &runtime.embeddedFaderStates[g]})
                if ((fader->flags.load(std::memory_order_relaxed) & kFaderApplyGain) != 0)
                    fader->targetGain.store(gain, std::memory_order_relaxed);
        }
        if (runtime.changedFlags[group.pitchParameter] != 0 && runtime.groupChannelGroups[g] != nullptr)
            MIXER_CHECK(runtime.groupChannelGroups[g]->setPitch(runtime.currentValues[group.pitchParameter]));
    }
}

// Sends changed values to the units that exist. The flags are only read here, because one
// parameter may drive several effects and groups.
void WriteEffects(MixerRuntime& runtime)
{
    const MixerLayout& layout = *runtime.layout;
    for (std::uint32_t e = 0; e < layout.effectCount; ++e)
    {
        const MixerEffectRecord& effect = layout.Effect(e);
        MixerEffectEntry& entry = runtime.effects[e];
        if (entry.dsp == nullptr)
            continue;
        if (effect.wetLevelParameter != kMixerNoIndex && runtime.changedFlags[effect.wetLevelParameter] != 0)
        {
            const float level = MixerDbToLinear(runtime.currentValues[effect.wetLevelParameter]);
            // The stored level outlives this update: a Send unit was created with this entry as
            // its data, and UpdateBypass reads the level again later.
            entry.level.store(level, std::memory_order_relaxed);
            if (entry.wetConnection != nullptr)
                MIXER_CHECK(entry.wetConnection->setMix(level));
            // The dry path takes what the wet path leaves: a level of 0.25 gives a dry mix of 0.75
            // when no linked effect scales it.
            if (entry.dryConnection != nullptr)
                MIXER_CHECK(entry.dryConnection->setMix((1.0f - level) * EffectLevelMix(runtime, effect)));
            ApplyBypass(runtime, e, level);
        }
        // The position i is the unit's own parameter number, while the stored element is the index
        // into the mixer's parameter values.
        const std::uint32_t* parameters = ResolveMixerOffset<std::uint32_t>(effect.parameters);
        for (std::uint32_t i = 0; i < effect.parameterCount; ++i)
        {
            if (runtime.changedFlags[parameters[i]] == 0)
                continue;
            const RESULT result = entry.dsp->setParameter(static_cast<int>(i), runtime.currentValues[parameters[i]]);
            // Result 35 is passed over without a message; any other failure is printed.
            if (result != 35)
                MIXER_CHECK(result);
        }
    }
}

// Releases the effect units, then the meter units and channel groups, and the mute group last.
// Missing arrays and null entries are skipped, so it also serves a creation that stopped halfway.
void ReleaseLibraryObjects(MixerRuntime& runtime)
{
    const MixerLayout& layout = *runtime.layout;
    if (runtime.effects != nullptr)
        for (std::uint32_t e = 0; e < layout.effectCount; ++e)
            if (runtime.effects[e].dsp != nullptr)
            {
                MIXER_CHECK(runtime.effects[e].dsp->release());
                runtime.effects[e].dsp = nullptr;
            }
    for (std::uint32_t g = 0; g < layout.groupCount; ++g)
    {
        if (runtime.meterUnits != nullptr && runtime.meterUnits[g] != nullptr)
            MIXER_CHECK(runtime.meterUnits[g]->release());
        if (runtime.groupChannelGroups != nullptr && runtime.groupChannelGroups[g] != nullptr)
            MIXER_CHECK(runtime.groupChannelGroups[g]->release());
    }
    AudioKit::System* system = nullptr;
    if (runtime.muteGroup != nullptr)
    {
        // The system has to be asked for while the mute group still exists, since it is needed for
        // the update after the last release.
        MIXER_CHECK(runtime.muteGroup->getSystemObject(&system));
        MIXER_CHECK(runtime.muteGroup->release());
    }
    if (system != nullptr)
        MIXER_CHECK(system->update());
}

// Creates one of the engine's own units and adds it to the group, if there is one. effectData and
// sideChain point into the runtime's arrays, so those arrays must outlive the unit.
AudioKit::DSP* AddEngineUnit(MixerEngineEffect kind, AudioKit::System* system, AudioKit::ChannelGroup* group,
                             void* effectData, float* sideChain, std::uint32_t sideChainLength)
{
    AudioKit::DSP* dsp =
        CreateDSPInstance(GetMixerEffectDefinition(kind), system, effectData, sideChain, nullptr, sideChainLength);
    if (dsp == nullptr)
        return nullptr;
    // The unit starts bypassed so that it does not process while the mixer is still being put
    // together; CreateMixerRuntime lifts this at the end.
    MIXER_CHECK(dsp->setBypass(true));
    if (group != nullptr)
        MIXER_CHECK(group->addDSP(dsp, nullptr));
    return dsp;
}

// Step 7 of creation: the effect's unit, or null (with its messages).
void CreateEffectUnit(MixerRuntime& runtime, AudioKit::System* system, std::uint32_t index,
                      const AudioPluginDefinition* native, float sampleRate)
{
    const MixerLayout& layout = *runtime.layout;
    const MixerEffectRecord& effect = layout.Effect(index);
    MixerEffectEntry& entry = runtime.effects[index];
    AudioKit::ChannelGroup* group = runtime.groupChannelGroups[effect.group];
    const std::uint32_t length = runtime.sideChainLength;
    switch (effect.kind)
    {
    case kMixerEffectDuckVolume:
    case kMixerEffectReceive:
        entry.dsp = AddEngineUnit(effect.kind == kMixerEffectDuckVolume ? MixerEngineEffect::DuckVolume
                                                                        : MixerEngineEffect::Receive,
                                  system, group, nullptr, entry.sideChainBuffer, length);
        break;
    case kMixerEffectSend:
        // A Send with nowhere to write gets no unit, and returning here also skips the failure
        // message below.
        if (effect.sendTarget == kMixerNoIndex || runtime.effects[effect.sendTarget].sideChainBuffer == nullptr)
            return;
        // Buffers are handed out to all targets before any unit is created, so a Send may stand
        // before its target in effect order.
        entry.sideChainBuffer = runtime.effects[effect.sendTarget].sideChainBuffer;
        entry.dsp = AddEngineUnit(MixerEngineEffect::Send, system, group, &entry, entry.sideChainBuffer, length);
        break;
    case kMixerEffectEmbeddedFader:
    {
        FaderState& fader = runtime.embeddedFaderStates[effect.group];
        ComputeFaderCoefficients(fader, sampleRate);
        // The gain flag moves from the group's meter fader to the embedded one. If both kept it,
        // the group's volume would be applied twice.
        fader.flags.fetch_or(kFaderApplyGain, std::memory_order_relaxed);
        runtime.meterStates[effect.group].flags.fetch_and(~kFaderApplyGain, std::memory_order_relaxed);
        entry.dsp = AddEngineUnit(MixerEngineEffect::EmbeddedFader, system, group, &fader, nullptr, 0);
        break;
    }
    default:
        if (effect.kind < kMixerEffectFirstNative)
        {
            // Kinds from 0 to 999 are passed on as the library's own type number. A negative kind
            // without a case above becomes type 1.
            const int type = effect.kind < 0 ? 1 : effect.kind;
            AudioKit::DSP* dsp = nullptr;
            const RESULT result = system->createDSPByType(type, &dsp);
            if (result != AudioKit::OK || dsp == nullptr)
                LogError("Could not initialise internal audio effect");
            else
            {
                entry.dsp = dsp;
                if (group != nullptr)
                    MIXER_CHECK(group->addDSP(dsp, nullptr));
            }
            break;
        }
        // The name alone is reported when no definition was found; returning avoids a second,
        // general message.
        if (native == nullptr)
        {
            ReportMissingEffect(
                MixerLayout::NameAt(layout.effectNames, static_cast<std::uint32_t>(effect.kind - kMixerEffectFirstNative)));
            return;
        }
        // Without a side-chain buffer the length is given as 0, so pointer and length always
        // agree.
        entry.dsp = CreateDSPInstance(*native, system, nullptr, entry.sideChainBuffer, nullptr,
                                      entry.sideChainBuffer != nullptr ? length : 0);
        if (entry.dsp == nullptr)
            ReportMissingEffect(native->GetDefinition().name);
        else if (group != nullptr)
            MIXER_CHECK(group->addDSP(entry.dsp, nullptr));
        break;
    }
    if (entry.dsp == nullptr)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem "
                      "to support it.\n",
                      effect.kind);
        LogError(message);
    }
}

// Requests every array before testing any of them. On failure the caller passes the runtime to
// FreeRuntimeBlocks, which skips the null ones. The side-chain memory is not included because its
// size depends on the output format.
bool AllocateRuntimeArrays(MixerRuntime& runtime, IAudioMixer& memory, const MixerLayout& layout)
{
    const std::uint32_t groups = layout.groupCount;
    const std::uint32_t parameters = layout.ParameterCount();
    runtime.groupChannelGroups = AllocateArray<AudioKit::ChannelGroup*>(memory, groups);
    runtime.meterUnits = AllocateArray<AudioKit::DSP*>(memory, groups);
    runtime.embeddedFaderStates = AllocateArray<FaderState>(memory, groups);
    runtime.meterStates = AllocateArray<FaderState>(memory, groups);
    runtime.mutedFlags = AllocateArray<std::uint8_t>(memory, groups);
    runtime.effects = AllocateArray<MixerEffectEntry>(memory, layout.effectCount);
    runtime.parameterCount = parameters;
    runtime.startValues = AllocateArray<float>(memory, parameters);
    runtime.currentValues = AllocateArray<float>(memory, parameters);
    runtime.lastWrittenValues = AllocateArray<float>(memory, parameters);
    runtime.blendTargetValues = AllocateArray<float>(memory, parameters);
    runtime.changedFlags = AllocateArray<std::uint8_t>(memory, parameters);
    runtime.exposedOverrides = AllocateArray<float>(memory, layout.exposedParameterCount);
    return runtime.groupChannelGroups != nullptr && runtime.meterUnits != nullptr &&
           runtime.embeddedFaderStates != nullptr && runtime.meterStates != nullptr && runtime.mutedFlags != nullptr &&
           runtime.effects != nullptr && runtime.startValues != nullptr && runtime.currentValues != nullptr &&
           runtime.lastWrittenValues != nullptr && runtime.blendTargetValues != nullptr &&
           runtime.changedFlags != nullptr && runtime.exposedOverrides != nullptr;
}

// Must list each array that AllocateRuntimeArrays fills, plus the side-chain buffers. The runtime
// itself goes last because it holds the pointers, and the layout record is left alone since the
// runtime only refers to it.
void FreeRuntimeBlocks(MixerRuntime* runtime, IAudioMixer& memory)
{
    for (void* block :
         {static_cast<void*>(runtime->groupChannelGroups), static_cast<void*>(runtime->meterUnits),
          static_cast<void*>(runtime->embeddedFaderStates), static_cast<void*>(runtime->meterStates),
          static_cast<void*>(runtime->mutedFlags), static_cast<void*>(runtime->effects),
          static_cast<void*>(runtime->startValues), static_cast<void*>(runtime->currentValues),
          static_cast<void*>(runtime->lastWrittenValues), static_cast<void*>(runtime->blendTargetValues),
          static_cast<void*>(runtime->changedFlags), static_cast<void*>(runtime->exposedOverrides),
          static_cast<void*>(runtime->sideChainBuffers)})
        FreeBlock(memory, block);
    FreeBlock(memory, runtime);
}
} // namespace

// Converts to an amplitude factor as 2^(dB / 20 * 3.322996), so 0 dB gives 1 and -20 dB about
// 0.1005.
float MixerDbToLinear(float dB)
{
    // The cut at -80 dB yields an exact zero, which the level == 0 tests in ApplyBypass depend on.
    if (dB <= -80.0f)
        return 0.0f;
    return FastPow2(dB * 0.05f * 3.322996f);
}

// Divides by 10 rather than 20 because the result is a power: -20 dB gives about 0.01. There is no
// cut to zero for low values.
float MixerDbToPower(float dB)
{
    return FastPow2(dB * 0.1f * 3.322996f);
}

// Returns null without a system or when memory runs out, with everything made so far released. A
// failed library call is only reported, so single groups or units may be missing in the result.
// The layout must already be checked and must outlive the runtime, which keeps a pointer to it.
MixerRuntime* CreateMixerRuntime(const MixerLayout& layout, AudioKit::System* system, IAudioMixer& memory,
                                 int startSnapshot, bool enableSuspend)
{
    if (system == nullptr)
        return nullptr;
    MixerRuntime* runtime = AllocateArray<MixerRuntime>(memory, 1);
    if (runtime == nullptr)
        return nullptr;
    runtime->layout = &layout;
    if (!AllocateRuntimeArrays(*runtime, memory, layout))
    {
        FreeRuntimeBlocks(runtime, memory);
        return nullptr;
    }

    // The muted group serves two ends: it holds the master group until RouteOutput attaches it to
    // a real output, and it stands in for muted groups in GetGroupChannelGroup.
    MIXER_CHECK(system->createChannelGroup("MuteGroup", &runtime->muteGroup));
    if (runtime->muteGroup != nullptr)
        MIXER_CHECK(runtime->muteGroup->setMute(true));

    int sampleRate = 0;
    int outputChannels = 0;
    if (system->getSoftwareFormat(&sampleRate, nullptr, &outputChannels, nullptr, nullptr, nullptr) != AudioKit::OK)
    {
        sampleRate = 48000;
        outputChannels = 8;
    }
    unsigned bufferLength = 0;
    int bufferCount = 0;
    MIXER_CHECK(system->getDSPBufferSize(&bufferLength, &bufferCount));
    const float rate = static_cast<float>(sampleRate);

    // Every meter fader starts out applying its group's gain; only the master group is also
    // metered, so only it needs the coefficients here.
    for (std::uint32_t g = 0; g < layout.groupCount; ++g)
    {
        FaderState& meter = runtime->meterStates[g];
        if (g == 0)
        {
            ComputeFaderCoefficients(meter, rate);
            meter.flags.fetch_or(kFaderMetering, std::memory_order_relaxed);
        }
        meter.flags.fetch_or(kFaderApplyGain, std::memory_order_relaxed);
        MIXER_CHECK(system->createChannelGroup(MixerLayout::NameAt(layout.groupNames, g), &runtime->groupChannelGroups[g]));
    }
    // A second pass is needed because a parent may have a higher index than its child, so all
    // channel groups must exist before they are linked.
    for (std::uint32_t g = 0; g < layout.groupCount; ++g)
    {
        const std::int32_t parent = layout.Group(g).parent;
        AudioKit::ChannelGroup* above = g == 0 ? runtime->muteGroup : runtime->groupChannelGroups[parent];
        if (above != nullptr && runtime->groupChannelGroups[g] != nullptr)
            MIXER_CHECK(above->addGroup(runtime->groupChannelGroups[g]));
    }

    // Side-chain buffers, handed out in effect order to every side-chain target.
    std::vector<const AudioPluginDefinition*> natives(layout.effectCount, nullptr);
    // One buffer holds a full block of interleaved output: 1024 frames on 2 channels make 2048
    // floats. If the block size is unknown the length is 0 and no buffers are handed out.
    runtime->sideChainLength = bufferLength * static_cast<std::uint32_t>(std::max(outputChannels, 0));
    const std::size_t sideChainFloats = std::size_t{layout.sideChainBufferCount} * runtime->sideChainLength;
    if (sideChainFloats != 0)
    {
        runtime->sideChainBuffers = AllocateArray<float>(memory, sideChainFloats);
        if (runtime->sideChainBuffers == nullptr)
        {
            // The channel groups already exist at this point, so they have to be released before
            // the memory is freed.
            ReleaseLibraryObjects(*runtime);
            FreeRuntimeBlocks(runtime, memory);
            return nullptr;
        }
    }
    std::uint32_t nextBuffer = 0;
    for (std::uint32_t e = 0; e < layout.effectCount; ++e)
    {
        const MixerEffectRecord& effect = layout.Effect(e);
        bool target = IsEngineSideChainTarget(effect.kind);
        if (effect.kind >= kMixerEffectFirstNative)
        {
            // The definition found here is kept for CreateEffectUnit, which saves a second search
            // by name.
            natives[e] = FindNativeDefinition(layout, effect);
            target = natives[e] != nullptr &&
                     (natives[e]->GetDefinition().flags & kAudioEffectFlagSideChainTarget) != 0;
        }
        // Once the record's buffer count is used up, further targets keep a null buffer, and a
        // Send aimed at one of them gets no unit.
        if (target && nextBuffer < layout.sideChainBufferCount && runtime->sideChainLength != 0)
            runtime->effects[e].sideChainBuffer =
                runtime->sideChainBuffers + std::size_t{nextBuffer++} * runtime->sideChainLength;
    }

    const int lastSnapshot = static_cast<int>(layout.snapshotCount) - 1;
    // A checked record has at least one snapshot, so the range is valid and any requested index
    // lands on a real snapshot.
    startSnapshot = std::clamp(startSnapshot, 0, lastSnapshot);
    for (std::uint32_t e = 0; e < layout.effectCount; ++e)
        CreateEffectUnit(*runtime, system, e, natives[e], rate);

    // This has to follow effect creation, which may have taken the gain flag away. A group with an
    // embedded fader then needs no unit here, except the master group, which is still metered.
    for (std::uint32_t g = 0; g < layout.groupCount; ++g)
        if ((runtime->meterStates[g].flags.load(std::memory_order_relaxed) & (kFaderApplyGain | kFaderMetering)) != 0)
            runtime->meterUnits[g] = AddEngineUnit(MixerEngineEffect::VUFader, system, runtime->groupChannelGroups[g],
                                                   &runtime->meterStates[g], nullptr, 0);

    for (std::uint32_t e = 0; e < layout.effectCount; ++e)
    {
        const MixerEffectRecord& effect = layout.Effect(e);
        MixerEffectEntry& entry = runtime->effects[e];
        // An effect without a wet level parameter keeps level 1, so ApplyBypass then depends only
        // on the bypass flags.
        entry.level.store(entry.dsp != nullptr ? 1.0f : 0.0f, std::memory_order_relaxed);
        if (entry.dsp == nullptr || effect.wetLevelParameter == kMixerNoIndex ||
            IsEngineSideChainTarget(effect.kind) || effect.kind == kMixerEffectSend)
            continue;
        // A parallel dry path beside the effect: its input feeds its output too.
        AudioKit::DSP* input = nullptr;
        AudioKit::DSP* output = nullptr;
        // The neighbours are looked up only after the effect and meter units have joined their
        // groups, because adding a unit changes who is connected to whom. Both connections are
        // kept so that WriteEffects can set the wet and dry mix.
        MIXER_CHECK(entry.dsp->getInput(0, &input, nullptr));
        MIXER_CHECK(entry.dsp->getOutput(0, &output, &entry.wetConnection));
        if (input != nullptr && output != nullptr)
            MIXER_CHECK(output->addInput(input, &entry.dryConnection));
    }

    const float* start = ResolveMixerOffset<float>(layout.Snapshot(static_cast<std::uint32_t>(startSnapshot)).values);
    for (std::uint32_t i = 0; i < runtime->parameterCount; ++i)
    {
        runtime->startValues[i] = start[i];
        runtime->lastWrittenValues[i] = kNotOverridden;
    }
    for (std::uint32_t i = 0; i < layout.exposedParameterCount; ++i)
        runtime->exposedOverrides[i] = kNotOverridden;
    runtime->targetSnapshot = startSnapshot;
    // The mixer starts as a finished transition onto its start snapshot, with start and target
    // values equal.
    runtime->transitionProgress = 1.0f;
    runtime->transitionTime = 0.0f;
    runtime->blendMode = false;

    // Bypass is lifted before the first update, because that update may bypass units again
    // according to their level and flags.
    for (std::uint32_t e = 0; e < layout.effectCount; ++e)
        if (runtime->effects[e].dsp != nullptr)
            MIXER_CHECK(runtime->effects[e].dsp->setBypass(false));
    for (std::uint32_t g = 0; g < layout.groupCount; ++g)
        if (runtime->meterUnits[g] != nullptr)
            MIXER_CHECK(runtime->meterUnits[g]->setBypass(false));
    if (enableSuspend)
        runtime->meterStates[0].flags.fetch_or(kFaderLevelDetection, std::memory_order_relaxed);
    // With no time passing, this writes all parameters once. The high threshold lets a mixer with
    // level detection suspend at once if nothing is playing and its countdown is 0.
    UpdateMixerRuntime(*runtime, 0.0f, 10000.0f);
    return runtime;
}

// Advances the transition and then works in a fixed order: compute, override, compare, write,
// remember. deltaTime and transitionTime share one unit, so a step of 0.5 in a transition of 2
// adds 0.25 to the progress.
void UpdateMixerRuntime(MixerRuntime& runtime, float deltaTime, float suspendThreshold)
{
    const MixerLayout& layout = *runtime.layout;
    // A time of zero or less completes the transition at once and keeps the division below away
    // from zero.
    if (runtime.transitionTime <= 0.0f)
        runtime.transitionProgress = 1.0f;
    else
        runtime.transitionProgress = std::min(runtime.transitionProgress + deltaTime / runtime.transitionTime, 1.0f);
    ComputeCurrentValues(runtime);
    // Applied after the blend, so an override wins over both the snapshot value and a running
    // transition.
    for (std::uint32_t i = 0; i < layout.exposedParameterCount; ++i)
        if (runtime.exposedOverrides[i] != kNotOverridden)
            runtime.currentValues[layout.ExposedParameter(i)] = runtime.exposedOverrides[i];
    // Comparing after the overrides means that setting or clearing one is noticed as an ordinary
    // change of value.
    for (std::uint32_t i = 0; i < runtime.parameterCount; ++i)
        runtime.changedFlags[i] = runtime.currentValues[i] != runtime.lastWrittenValues[i] ? 1 : 0;

    WriteGroups(runtime);
    WriteEffects(runtime);
    // Copied only after both write passes, so the next update compares against what was sent last.
    std::copy(runtime.currentValues, runtime.currentValues + runtime.parameterCount, runtime.lastWrittenValues);

    // A playing channel keeps the mixer awake whatever its measured level, so silence within a
    // sound does not suspend it.
    if (AnyChannelPlaying(runtime.groupChannelGroups[0], 0))
    {
        Resume(runtime);
        return;
    }
    FaderState& master = runtime.meterStates[0];
    if ((master.flags.load(std::memory_order_relaxed) & kFaderLevelDetection) != 0 &&
        suspendThreshold > master.levelEnvelope.load(std::memory_order_relaxed) &&
        master.suspendCountdown.load(std::memory_order_relaxed) == 0)
    {
        // The value -1 no longer equals 0, so the suspension is not repeated on later updates
        // until Resume has refilled the countdown.
        master.suspendCountdown.store(-1, std::memory_order_relaxed);
        Suspend(runtime);
    }
}

void ReleaseMixerRuntime(MixerRuntime* runtime, IAudioMixer& memory)
{
    if (runtime == nullptr)
        return;
    // The units refer to fader states, effect entries and side-chain buffers, so they must be gone
    // before that memory is freed.
    ReleaseLibraryObjects(*runtime);
    FreeRuntimeBlocks(runtime, memory);
}

// ---- Operations on a mixer

bool IAudioMixer::EnsureRuntime()
{
    if (m_Runtime != nullptr)
        return true;
    AudioManager* manager = RunningManager();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return false;
    std::size_t size = 0;
    const void* record = LoadLayout(size);
    // A record that does not hold together is never read.
    if (record == nullptr || !CheckMixerLayout(record, size))
        return false;
    // The mixer itself supplies the memory, and the loaded record has to stay valid for as long as
    // the runtime exists.
    MixerRuntime* runtime = CreateMixerRuntime(*static_cast<const MixerLayout*>(record), manager->GetFMODSystem(),
                                               *this, GetStartSnapshot(), GetEnableSuspend());
    if (runtime == nullptr)
        return false;
    // Stored before the calls below because UpdateMuteSolo leads to RouteOutput, which calls
    // EnsureRuntime again; with the pointer still null that would start a second creation.
    m_Runtime = runtime;
    ApplyRuntimeSettings(*runtime);
    UpdateMuteSolo();
    UpdateBypass();
    return true;
}

// Works out the audible groups and then refreshes the routing. As soon as any group is soloed,
// mute settings are ignored and only soloed groups and their descendants stay audible.
void IAudioMixer::UpdateMuteSolo()
{
    if (RunningManager() == nullptr || m_Runtime == nullptr)
        return;
    const MixerLayout& layout = *m_Runtime->layout;
    bool anySolo = false;
    for (std::uint32_t g = 0; g < layout.groupCount; ++g)
        anySolo = anySolo || layout.Group(g).solo != 0;
    for (std::uint32_t g = 0; g < layout.groupCount; ++g)
    {
        bool soloed = false;
        bool muted = false;
        // Checked records: every chain reaches the master group.
        for (std::int32_t at = static_cast<std::int32_t>(g); at >= 0; at = layout.Group(static_cast<std::uint32_t>(at)).parent)
        {
            soloed = soloed || layout.Group(static_cast<std::uint32_t>(at)).solo != 0;
            muted = muted || layout.Group(static_cast<std::uint32_t>(at)).mute != 0;
        }
        const bool groupMuted = anySolo ? !soloed : muted;
        // The flag does not silence the channel group itself; it makes GetGroupChannelGroup hand
        // out the mute group. With solo on a child, its parent is flagged too, yet the child's
        // sound still passes through the parent.
        m_Runtime->mutedFlags[g] = groupMuted ? 1 : 0;
        for (std::uint32_t e = 0; e < layout.effectCount; ++e)
        {
            const MixerEffectRecord& effect = layout.Effect(e);
            AudioKit::DSP* dsp = m_Runtime->effects[e].dsp;
            if (effect.group != g || dsp == nullptr || IsEngineEffect(effect.kind))
                continue;
            // Units without user data hold no state to inform, so they are passed over.
            void* userData = nullptr;
            if (dsp->getUserData(&userData) != AudioKit::OK || userData == nullptr)
                continue;
            // The mixer thread refreshes other bits of the word (see the host).
            std::atomic_ref<std::uint32_t> flags(static_cast<AudioEffectState*>(userData)->flags);
            if (groupMuted)
                flags.fetch_or(kEffectStateMuted, std::memory_order_relaxed);
            else
                flags.fetch_and(~kEffectStateMuted, std::memory_order_relaxed);
        }
    }
    // The group lookup depends on the flags just written, so outputs and sources have to be
    // resolved again.
    RouteOutputs();
}

void IAudioMixer::UpdateBypass()
{
    if (RunningManager() == nullptr || m_Runtime == nullptr)
        return;
    // Uses the level stored by the last write, so the bypass flags can be applied again without
    // waiting for a parameter to change.
    for (std::uint32_t e = 0; e < m_Runtime->layout->effectCount; ++e)
        ApplyBypass(*m_Runtime, e, m_Runtime->effects[e].level.load(std::memory_order_relaxed));
}

void IAudioMixer::RouteOutputs()
{
    if (RunningManager() == nullptr)
        return;
    const AudioMixerGroupLink* output = GetOutputGroup();
    // The mixer this one feeds into is routed first, and a link back to this mixer is ignored.
    if (output != nullptr && output->mixer != nullptr && output->mixer != this)
        output->mixer->RouteOutput();
    RouteOutput();
}

void IAudioMixer::RouteOutput()
{
    AudioManager* manager = RunningManager();
    if (manager == nullptr)
        return;
    if (!EnsureRuntime())
    {
        LogError("Mixer is not initialized");
        return;
    }
    // The manager's own group is the default output and also the fallback when the linked group
    // cannot be found.
    AudioKit::ChannelGroup* output = manager->GetChannelGroup_FX_UseVolume();
    const AudioMixerGroupLink* link = GetOutputGroup();
    if (link != nullptr && link->mixer != nullptr)
    {
        // This also creates the other mixer's runtime if needed. If the linked group is muted, the
        // result is that mixer's mute group, so this mixer falls silent with it.
        AudioKit::ChannelGroup* group = link->mixer->GetGroupChannelGroup(link->identifier);
        if (group == nullptr)
        {
            const std::string message = std::string("Invalid AudioMixerGroup output for mixer: ") + GetMixerName() +
                                        ", routing directly to device output.";
            LogError(message.c_str());
        }
        else
            output = group;
    }
    // Adding the master group to a new parent takes it out of its former one, which after creation
    // is the mute group.
    if (output != nullptr)
        MIXER_CHECK(output->addGroup(m_Runtime->groupChannelGroups[0]));
    manager->UpdateSourcesOfMixer(this);
}

// Finds a group by its 16-byte identifier and returns the channel group that sound should be sent
// to. Null means that the identifier is unknown, the runtime is not available or the group could
// not be created.
AudioKit::ChannelGroup* IAudioMixer::GetGroupChannelGroup(const std::uint32_t identifier[4])
{
    if (RunningManager() == nullptr)
        return nullptr;
    if (!EnsureRuntime())
    {
        LogError("Mixer is not initialized");
        return nullptr;
    }
    const MixerLayout& layout = *m_Runtime->layout;
    for (std::uint32_t g = 0; g < layout.groupCount; ++g)
        if (std::memcmp(layout.GroupIdentifier(g), identifier, 16) == 0)
            return m_Runtime->mutedFlags[g] != 0 ? m_Runtime->muteGroup : m_Runtime->groupChannelGroups[g];
    return nullptr;
}

// Resumes this mixer and each one along its output path, since a suspended mixer further down
// would keep the sound from getting through.
void IAudioMixer::WakeMixerChain()
{
    if (RunningManager() == nullptr)
        return;
    IAudioMixer* mixer = this;
    for (int hop = 0; mixer != nullptr && hop < kMaxMixerChain; ++hop)
    {
        if (!mixer->EnsureRuntime())
        {
            LogError("Mixer is not initialized");
            return;
        }
        Resume(*mixer->m_Runtime);
        const AudioMixerGroupLink* output = mixer->GetOutputGroup();
        mixer = output != nullptr ? output->mixer : nullptr;
        // Ends a ring that leads back to the start. A ring further along, such as A to B to C and
        // back to B, never meets the start and is ended by the hop limit.
        if (mixer == this)
            return;
    }
}

void IAudioMixer::UpdateMixer(float deltaTime)
{
    if (RunningManager() == nullptr)
        return;
    if (!EnsureRuntime())
    {
        LogError("Mixer is not initialized");
        return;
    }
    // With suspension disabled the threshold is 0, which only a negative envelope could fall
    // below.
    const float threshold = GetEnableSuspend() ? MixerDbToPower(GetSuspendThresholdDb()) : 0.0f;
    UpdateMixerRuntime(*m_Runtime, deltaTime, threshold);
}

void IAudioMixer::ReleaseRuntime()
{
    if (RunningManager() == nullptr || m_Runtime == nullptr)
        return;
    MixerRuntime* runtime = m_Runtime;
    // Cleared before the release, so the mixer never points at a runtime that is being taken
    // apart, and a later EnsureRuntime builds a new one.
    m_Runtime = nullptr;
    ReleaseMixerRuntime(runtime, *this);
}
