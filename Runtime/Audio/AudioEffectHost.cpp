/*
 * Wraps plug-in effect definitions as units of the audio library. UpdateAudioPluginDefinitions
 * keeps the manager's entries in step with the registered plug-ins, and BuildDescription copies a
 * definition into a reference-counted description that carries the library callbacks.
 * CreateDSPInstance gives a unit its own AudioEffectState as user data; the callbacks find that
 * state through StateOf and call the plug-in's matching function pointer. Entries and states each
 * hold a reference to the description, so a running unit keeps its description even after its
 * entry is dropped from the list.
 */
#include "Runtime/Audio/AudioEffectHost.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/DSP.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/NativePlugins.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

static_assert(sizeof(AudioEffectParameterDefinition) == 64, "plug-in record");
static_assert(offsetof(AudioEffectParameterDefinition, description) == 32, "plug-in record");
static_assert(offsetof(AudioEffectParameterDefinition, min) == 40, "plug-in record");
static_assert(sizeof(AudioEffectDefinition) == 136, "plug-in record");
static_assert(offsetof(AudioEffectDefinition, flags) == 24, "plug-in record");
static_assert(offsetof(AudioEffectDefinition, name) == 32, "plug-in record");
static_assert(offsetof(AudioEffectDefinition, create) == 64, "plug-in record");
static_assert(offsetof(AudioEffectDefinition, parameterDefinitions) == 104, "plug-in record");
static_assert(offsetof(AudioEffectDefinition, getFloatBuffer) == 128, "plug-in record");
static_assert(sizeof(AudioEffectState) == 128, "plug-in record");
static_assert(offsetof(AudioEffectState, sideChainBuffer) == 24, "plug-in record");
static_assert(offsetof(AudioEffectState, flags) == 40, "plug-in record");
static_assert(offsetof(AudioEffectState, sharedState) == 48, "plug-in record");
static_assert(offsetof(AudioEffectState, dspBufferSize) == 64, "plug-in record");
static_assert(offsetof(AudioEffectState, description) == 80, "plug-in record");
static_assert(sizeof(SpatializerData) == 152, "plug-in record");
static_assert(offsetof(SpatializerData, distanceAttenuationCallback) == 144, "plug-in record");
static_assert(sizeof(AudioKit::DSP_PARAMETERDESC) == 56, "library record");

// Shared by the entries and the instances of one definition.
struct AudioPluginDescription
{
    AudioKit::DSP_DESCRIPTION dspDescription = {};
    AudioEffectDefinition definition = {};
    // These vectors must not grow or shrink once BuildDescription has run: definition points into
    // parameters, dspDescription into dspParameters, and each dspParameters element into a string
    // of descriptionTexts.
    std::vector<AudioEffectParameterDefinition> parameters;
    std::vector<AudioKit::DSP_PARAMETERDESC> dspParameters;
    std::vector<std::string> descriptionTexts;
    // Starts at 1 for the AudioPluginDefinition that builds it; copies of that entry and each
    // AudioEffectState add their own.
    std::atomic<int> references{1};
};

namespace
{
using AudioKit::DSP;
using AudioKit::DSP_STATE;
using AudioKit::RESULT;

AudioPluginDescription* NewDescription()
{
    void* memory = LabelledNew(sizeof(AudioPluginDescription), kMemAudio, 16, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) AudioPluginDescription() : nullptr;
}

void Retain(AudioPluginDescription* description)
{
    // Relaxed is enough because the caller already reaches the description through a live
    // reference, so the count cannot fall to zero meanwhile.
    if (description != nullptr)
        description->references.fetch_add(1, std::memory_order_relaxed);
}

void Release(AudioPluginDescription* description)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the other holders' earlier writes visible before the
    // destructor runs.
    if (description == nullptr || description->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    description->~AudioPluginDescription();
    LabelledDelete(description, kMemAudio);
}

// Copies the shared state's clock, rate, buffer length and flag bits 0-1.
void RefreshState(AudioEffectState& state)
{
    AudioSharedDSPState& shared = *state.sharedState;
    const std::uint32_t flags = shared.flags.load(std::memory_order_relaxed) & 3u;
    // The main thread sets other bits of the same word (the mixer's muted
    // bit): both sides change only their own bits, atomically (relaxed: each
    // bit stands alone).
    std::atomic_ref<std::uint32_t> stateFlags(state.flags);
    // The AND drops bits 0-1 that are clear in the shared flags and the OR adds those that are
    // set; higher bits pass through both. With state flags 9 and shared flags 2, the AND gives 8
    // and the OR gives 10, so bit 3, the side-chain target, survives.
    stateFlags.fetch_and(~3u | flags, std::memory_order_relaxed);
    stateFlags.fetch_or(flags, std::memory_order_relaxed);
    state.currentDSPTick = shared.dspTick.load(std::memory_order_relaxed);
    state.sampleRate = shared.sampleRate.load(std::memory_order_relaxed);
    state.dspBufferSize = shared.dspBufferSize.load(std::memory_order_relaxed);
}

RESULT StateOf(DSP_STATE* dspState, AudioEffectState*& state)
{
    void* userData = nullptr;
    const RESULT result = dspState->instance->getUserData(&userData);
    if (result != AudioKit::OK)
        return result;
    // Null after ReleaseCallback has cleared the user data, so a late callback gets an error
    // instead of a freed state.
    state = static_cast<AudioEffectState*>(userData);
    return state != nullptr ? AudioKit::OK : AudioKit::ERR_INVALID_HANDLE;
}

RESULT Answer(int pluginResult)
{
    // The plug-in's own error number is not passed on: 1 and -5 both become ERR_UNSUPPORTED.
    return pluginResult == 0 ? AudioKit::OK : AudioKit::ERR_UNSUPPORTED;
}

bool IsSpatializer(const AudioEffectState& state)
{
    return (state.description->definition.flags & kAudioEffectFlagSpatializer) != 0;
}

void FreeState(AudioEffectState* state)
{
    // The reference goes first because the description pointer is read from the state. The state
    // is raw zeroed memory, so no destructor is run; its spatializer data must already have been
    // freed by the caller.
    Release(state->description);
    LabelledDelete(state, kMemAudio);
}

RESULT CreateCallback(DSP_STATE* dspState)
{
    AudioEffectState* state = nullptr;
    if (const RESULT result = StateOf(dspState, state); result != AudioKit::OK)
        return result;
    // The plug-in's create function may size its buffers from the sample rate and DSP buffer
    // length, so they are filled in before it runs.
    RefreshState(*state);
    if (IsSpatializer(*state))
    {
        void* memory = LabelledNew(sizeof(SpatializerData), kMemAudio, 16, __FILE__, __LINE__);
        SpatializerData* data = static_cast<SpatializerData*>(memory);
        std::memset(data, 0, sizeof(SpatializerData));
        for (int i = 0; i < 4; ++i)
        {
            // Steps of 5 walk the diagonal of a 4x4 matrix: elements 0, 5, 10 and 15 become 1,
            // which makes both matrices identity.
            data->listenerMatrix[i * 5] = 1.0f;
            data->sourceMatrix[i * 5] = 1.0f;
        }
        // Set before the plug-in's create function is called, so that function can already reach
        // the matrices. CreateDSPInstance later hands the same pointer to its caller.
        state->spatializerData = data;
    }
    const AudioEffectDefinition& definition = state->description->definition;
    // A callback the definition leaves null counts as success; the other forwarding callbacks
    // follow the same rule.
    const int result = definition.create != nullptr ? definition.create(state) : 0;
    dspState->plugindata = state;
    return Answer(result);
}

RESULT ReleaseCallback(DSP_STATE* dspState)
{
    AudioEffectState* state = nullptr;
    if (const RESULT result = StateOf(dspState, state); result != AudioKit::OK)
        return result;
    // Cleared before anything is freed, so the unit no longer leads to the state. The local
    // pointer carries the rest of the release.
    dspState->instance->setUserData(nullptr);
    const AudioEffectDefinition& definition = state->description->definition;
    // Must run before FreeState: definition refers into the description, which FreeState may
    // destroy, and the plug-in still needs its state and spatializer data here.
    const int result = definition.release != nullptr ? definition.release(state) : 0;
    if (state->spatializerData != nullptr)
        LabelledDelete(state->spatializerData, kMemAudio);
    FreeState(state);
    return Answer(result);
}

RESULT ResetCallback(DSP_STATE* dspState)
{
    AudioEffectState* state = nullptr;
    if (const RESULT result = StateOf(dspState, state); result != AudioKit::OK)
        return result;
    const AudioEffectDefinition& definition = state->description->definition;
    return Answer(definition.reset != nullptr ? definition.reset(state) : 0);
}

RESULT ReadCallback(DSP_STATE* dspState, float* inBuffer, float* outBuffer, unsigned length, int inChannels,
                    int outChannels)
{
    AudioEffectState* state = nullptr;
    if (const RESULT result = StateOf(dspState, state); result != AudioKit::OK)
        return result;
    RefreshState(*state);
    bool clearSideChain = false;
    // The smaller of the block's sample count and the buffer's own size. 1024 frames of 2 channels
    // make 2048 samples, but a buffer of 1024 floats is cleared only up to 1024. A negative
    // channel count is taken as 0 so that it cannot turn into a huge unsigned number.
    const std::size_t sideChainSamples = std::min<std::size_t>(
        std::size_t{length} * static_cast<std::size_t>(std::max(inChannels, 0)), state->sideChainLength);
    if (state->sideChainBuffer != nullptr && (state->flags & kAudioEffectStateFlagSideChainTarget) != 0)
    {
        // The producer did not run for this block: its old samples go.
        if (state->currentDSPTick - state->previousDSPTick != length)
            std::memset(state->sideChainBuffer, 0, sizeof(float) * sideChainSamples);
        else
            clearSideChain = true;
    }
    const AudioEffectDefinition& definition = state->description->definition;
    const int result = definition.process != nullptr
                           ? definition.process(state, inBuffer, outBuffer, length, inChannels, outChannels)
                           : 0;
    // Moved on even when the plug-in reports an error, so one failed block does not make the next
    // one look like a gap.
    state->previousDSPTick = state->currentDSPTick;
    // Samples the plug-in has just consumed are wiped after the call, so they are not heard again
    // in the next block.
    if (clearSideChain)
        std::memset(state->sideChainBuffer, 0, sizeof(float) * sideChainSamples);
    return Answer(result);
}

RESULT SetPositionCallback(DSP_STATE* dspState, unsigned position)
{
    AudioEffectState* state = nullptr;
    if (const RESULT result = StateOf(dspState, state); result != AudioKit::OK)
        return result;
    const AudioEffectDefinition& definition = state->description->definition;
    return Answer(definition.setPosition != nullptr ? definition.setPosition(state, position) : 0);
}

RESULT SetParameterCallback(DSP_STATE* dspState, int index, float value)
{
    AudioEffectState* state = nullptr;
    if (const RESULT result = StateOf(dspState, state); result != AudioKit::OK)
        return result;
    const AudioEffectDefinition& definition = state->description->definition;
    return Answer(definition.setFloatParameter != nullptr ? definition.setFloatParameter(state, index, value) : 0);
}

RESULT GetParameterCallback(DSP_STATE* dspState, int index, float* value, char* valueText)
{
    AudioEffectState* state = nullptr;
    if (const RESULT result = StateOf(dspState, state); result != AudioKit::OK)
        return result;
    const AudioEffectDefinition& definition = state->description->definition;
    return Answer(definition.getFloatParameter != nullptr ? definition.getFloatParameter(state, index, value, valueText)
                                                          : 0);
}

AudioPluginDescription* BuildDescription(const AudioEffectDefinition& source)
{
    AudioPluginDescription* description = NewDescription();
    if (description == nullptr)
        return nullptr;
    description->definition = source;
    // A null parameter table gives 0 parameters whatever numParameters says, so the loop below
    // never reads through a null pointer.
    const std::uint32_t count = source.parameterDefinitions != nullptr ? source.numParameters : 0;
    description->parameters.assign(source.parameterDefinitions, source.parameterDefinitions + count);
    // Redirects the copied definition from the plug-in's table to the description's own copy, so
    // the two stay together for as long as the description lives.
    description->definition.parameterDefinitions = description->parameters.data();
    description->definition.numParameters = count;
    // Reserving keeps the strings in place. If the vector grew inside the loop, short strings
    // stored within their objects would move, and the c_str pointers already handed out would
    // dangle.
    description->descriptionTexts.reserve(count);
    description->dspParameters.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const AudioEffectParameterDefinition& parameter = description->parameters[i];
        // A missing description becomes an empty string, so the library's record gets a valid
        // pointer for every parameter.
        description->descriptionTexts.emplace_back(parameter.description != nullptr ? parameter.description : "");
        AudioKit::DSP_PARAMETERDESC& dspParameter = description->dspParameters[i];
        dspParameter.min = parameter.min;
        dspParameter.max = parameter.max;
        dspParameter.defaultval = parameter.defaultValue;
        std::memcpy(dspParameter.name, parameter.name, sizeof(dspParameter.name));
        // Plug-in names need not be terminated. A name that fills the whole array loses its last
        // character to the terminator; the label and the unit name below are treated alike.
        dspParameter.name[sizeof(dspParameter.name) - 1] = '\0';
        std::memcpy(dspParameter.label, parameter.unit, sizeof(dspParameter.label));
        dspParameter.label[sizeof(dspParameter.label) - 1] = '\0';
        dspParameter.description = description->descriptionTexts[i].c_str();
    }
    AudioKit::DSP_DESCRIPTION& dsp = description->dspDescription;
    std::memcpy(dsp.name, source.name, sizeof(dsp.name));
    dsp.name[sizeof(dsp.name) - 1] = '\0';
    dsp.channels = 0;
    dsp.create = &CreateCallback;
    dsp.release = &ReleaseCallback;
    dsp.reset = &ResetCallback;
    dsp.read = &ReadCallback;
    dsp.setposition = &SetPositionCallback;
    dsp.numparameters = static_cast<int>(count);
    dsp.paramdesc = description->dspParameters.data();
    dsp.setparameter = &SetParameterCallback;
    dsp.getparameter = &GetParameterCallback;
    return description;
}
} // namespace

AudioSharedDSPState& GetAudioSharedDSPState()
{
    // Built on the first call, which the language makes thread-safe, and shared by every state
    // through its sharedState pointer.
    static AudioSharedDSPState s_State;
    return s_State;
}

AudioPluginDefinition::AudioPluginDefinition(const AudioEffectDefinition& definition)
    : m_Description(BuildDescription(definition))
{
}

AudioPluginDefinition::AudioPluginDefinition(const AudioPluginDefinition& other)
    : m_Seen(other.m_Seen), m_Description(other.m_Description)
{
    Retain(m_Description);
}

AudioPluginDefinition& AudioPluginDefinition::operator=(const AudioPluginDefinition& other)
{
    // Retain comes before Release so that self-assignment works: a count of 1 goes to 2 and back
    // to 1, where the opposite order would destroy the description and then keep using it.
    Retain(other.m_Description);
    Release(m_Description);
    m_Description = other.m_Description;
    m_Seen = other.m_Seen;
    return *this;
}

AudioPluginDefinition::~AudioPluginDefinition()
{
    Release(m_Description);
}

const AudioEffectDefinition& AudioPluginDefinition::GetDefinition() const
{
    return m_Description->definition;
}

const AudioKit::DSP_DESCRIPTION& AudioPluginDefinition::GetDSPDescription() const
{
    return m_Description->dspDescription;
}

AudioKit::DSP* CreateDSPInstance(const AudioPluginDefinition& entry, AudioKit::System* system, void* effectData,
                                 float* sideChainBuffer, SpatializerData** spatializerData,
                                 std::uint32_t sideChainLength)
{
    AudioPluginDescription* description = entry.GetDescription();
    if (system == nullptr || description == nullptr)
        return nullptr;
    void* memory = LabelledNew(sizeof(AudioEffectState), kMemAudio, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    AudioEffectState* state = static_cast<AudioEffectState*>(memory);
    // Zeroing leaves spatializerData null, which the release and failure paths test, and starts
    // both tick fields and the flags at 0.
    std::memset(state, 0, sizeof(AudioEffectState));
    state->structSize = 80;
    state->effectData = effectData;
    // The side-chain buffer and effectData are only borrowed. No path here frees them, so they
    // must stay valid for as long as the unit uses them.
    state->sideChainBuffer = sideChainBuffer;
    state->sideChainLength = sideChainBuffer != nullptr ? sideChainLength : 0;
    state->description = description;
    // The state's own reference, given back by FreeState. A refresh that drops the entry therefore
    // leaves this unit's description in place.
    Retain(description);
    state->sharedState = &GetAudioSharedDSPState();
    state->hostAPIVersion = kAudioEffectHostAPIVersion;
    // The definition's flag and the state's flag are different bits: 1 in the definition becomes 8
    // in the state. Bits 0-1 are left to RefreshState.
    if ((description->definition.flags & kAudioEffectFlagSideChainTarget) != 0)
        state->flags |= kAudioEffectStateFlagSideChainTarget;

    // Each instance gets its own copy of the library description with its
    // state as the user data.
    AudioKit::DSP_DESCRIPTION dspDescription = description->dspDescription;
    dspDescription.userdata = state;
    AudioKit::DSP* dsp = nullptr;
    // The state must be complete by now, because CreateCallback reads its description and shared
    // state and fills in spatializerData.
    if (system->createDSP(&dspDescription, &dsp) == AudioKit::OK && dsp != nullptr)
    {
        state->dsp = dsp;
        // For an effect that is no spatializer the caller's pointer is left untouched, so the
        // caller should set it to null beforehand.
        if (spatializerData != nullptr && state->spatializerData != nullptr)
            *spatializerData = state->spatializerData;
        return dsp;
    }
    if (state->spatializerData != nullptr)
        LabelledDelete(state->spatializerData, kMemAudio);
    FreeState(state);
    return nullptr;
}

AudioPluginDefinition** UpdateAudioPluginDefinitions(int& count)
{
    // Set first so that the early return leaves a valid count of 0 beside the null pointer.
    count = 0;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    dynamic_array<AudioPluginDefinition*>& entries = manager->GetAudioPluginDefinitions();
    // Mark and sweep: every entry starts unseen, the plug-in loop marks those still offered, and
    // the last loop deletes the rest.
    for (AudioPluginDefinition* entry : entries)
        entry->m_Seen = false;
    const int plugins = GetNativePluginCount();
    for (int plugin = 0; plugin < plugins; ++plugin)
    {
        AudioEffectDefinition** definitions = nullptr;
        const int definitionCount = GetNativePluginAudioEffectDefinitions(plugin, &definitions);
        for (int i = 0; i < definitionCount; ++i)
        {
            const AudioEffectDefinition* definition = definitions[i];
            if (definition == nullptr)
                continue;
            bool found = false;
            // Entries are matched by name alone, over at most 32 characters. If two plug-ins offer
            // the same name the first one wins, and an existing entry keeps its earlier copy of
            // the definition.
            for (AudioPluginDefinition* entry : entries)
                if (std::strncmp(entry->GetDefinition().name, definition->name, sizeof(definition->name)) == 0)
                {
                    entry->m_Seen = true;
                    found = true;
                    break;
                }
            if (found)
                continue;
            void* memory = LabelledNew(sizeof(AudioPluginDefinition), kMemAudio, 16, __FILE__, __LINE__);
            AudioPluginDefinition* entry = new (memory) AudioPluginDefinition(*definition);
            // Without this mark the sweep below would delete the entry it has just been given.
            entry->m_Seen = true;
            entries.push_back(entry);
        }
    }
    for (std::size_t i = 0; i < entries.size();)
    {
        if (entries[i]->m_Seen)
        {
            ++i;
            continue;
        }
        entries[i]->~AudioPluginDefinition();
        LabelledDelete(entries[i], kMemAudio);
        // The last entry fills the gap and i stays put so that it is tested too. If B is unseen in
        // A, B, C, the list becomes A, C; with more entries after B the order changes, so indices
        // do not survive a refresh.
        entries[i] = entries.back();
        entries.pop_back();
    }
    count = static_cast<int>(entries.size());
    // Points into the manager's own array, so it holds only until that list next changes.
    return entries.empty() ? nullptr : entries.data();
}

void GetSpatializerDefinitions(dynamic_array<AudioPluginDefinition*>& out)
{
    int count = 0;
    // This refreshes the list as well, which can delete entries, so pointers collected by an
    // earlier call may no longer be valid. The manager's list keeps ownership of those appended to
    // out, and out is not cleared.
    AudioPluginDefinition** entries = UpdateAudioPluginDefinitions(count);
    for (int i = 0; i < count; ++i)
        if ((entries[i]->GetDefinition().flags & kAudioEffectFlagSpatializer) != 0)
            out.push_back(entries[i]);
}
