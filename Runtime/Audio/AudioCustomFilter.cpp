/*
 * Runs script audio filters inside the mixer's DSP graph and carries them across a restart of the
 * audio library. Init makes a managed float array first and then a unit that outputs into it, with
 * the filter itself as user data. On the mixer thread ReadCallback finds the filter through that
 * user data, picks an array of the right length and lets CallScript invoke the script. Cleanup
 * undoes Init in reverse order. Around a restart, SaveAndReleaseScriptFilters must run while the
 * old library is still open and RestoreScriptFilters once the new one runs; the bypass state waits
 * in the filter in between.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/DSP.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Audio/AudioErrorReport.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Objects/ClassRegistry.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr const char* kSourceFile = "Runtime/Audio/AudioCustomFilter";

// The running manager, or null while audio is disabled.
AudioManager* EnabledManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled() ? manager : nullptr;
}

// Collects the components before the first call, so function works on a fixed list, in instance ID
// order.
template <class Function>
void ForEachScriptComponent(Function function)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClassID(MonoBehaviour::kClassID, objects, ObjectOrder::ByInstanceID);
    for (Object* object : objects)
        function(*static_cast<MonoBehaviour*>(object));
}
} // namespace

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour) : m_Behaviour(behaviour)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

// Can be called repeatedly: an existing unit is kept, and only the scripting domain is read again.
// While audio is disabled even the domain stays as it was.
void AudioCustomFilter::Init()
{
    AudioManager* manager = EnabledManager();
    if (manager == nullptr)
        return;
    // A unit needs a running library; the next request tries again.
    AudioKit::System* system = manager->GetFMODSystem();
    if (m_DSP == nullptr && system != nullptr)
    {
        AudioKit::DSP_DESCRIPTION dspdesc = {};
        dspdesc.read = &AudioCustomFilter::ReadCallback;
        dspdesc.userdata = this;
        // Must come before createDSP, because the description takes the array's address and
        // length. Without an array the output buffer fields stay zero and the unit is still
        // created.
        MakeBlockArray(*system);
        if (m_Block != nullptr)
        {
            dspdesc.outputbuffer = static_cast<float*>(ScriptingArrayElementAddress(m_Block, 0, sizeof(float)));
            dspdesc.outputbuffersamples = static_cast<unsigned>(GetScriptingArrayLength(m_Block));
        }
        ORVAN_AUDIO_REPORT(system->createDSP(&dspdesc, &m_DSP),
                           "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)");
        // Only the component's enabled state switches a new unit on.
        if (m_DSP != nullptr)
            m_DSP->setBypass(true);
        // The buffers are made here, on the main thread, never by a callback.
        manager->GetScriptSampleBuffers();
    }
    m_Domain = IsScriptingRuntimeInitialized() ? GetScriptingDomain() : nullptr;
}

// Replaces any array left by an earlier attempt, for instance one whose createDSP failed. On each
// early return m_Block stays null.
void AudioCustomFilter::MakeBlockArray(AudioKit::System& system)
{
    FreeBlockArray();
    if (!IsScriptingRuntimeInitialized())
        return;
    // The mixer mixes every block in the output's layout.
    unsigned bufferLength = 0;
    int outputChannels = 0;
    system.getDSPBufferSize(&bufferLength, nullptr);
    system.getSoftwareFormat(nullptr, nullptr, &outputChannels, nullptr, nullptr, nullptr);
    // Widened to 64 bits before multiplying, so the product cannot wrap ahead of the range check.
    // A buffer of 1024 frames with 2 output channels gives 2048 floats; a length or channel count
    // still at zero gives no array.
    const std::int64_t samples = std::int64_t{bufferLength} * outputChannels;
    if (samples <= 0 || samples > INT32_MAX)
        return;
    m_Block = NewScriptingArray(GetScriptingCorlibClasses().m_Single, sizeof(float), static_cast<std::int32_t>(samples));
    if (m_Block != nullptr)
        m_BlockHandle = NewGCHandle(m_Block);
}

// A handle of 0 means none is held, so a second call does nothing.
void AudioCustomFilter::FreeBlockArray()
{
    if (m_BlockHandle != 0)
        FreeGCHandle(m_BlockHandle);
    m_BlockHandle = 0;
    m_Block = nullptr;
}

AudioKit::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    // An array can exist without a unit when createDSP failed, so it is freed here too.
    if (m_DSP == nullptr)
    {
        FreeBlockArray();
        return;
    }
    // The source is stopped while the unit still exists; releasing first would leave it playing
    // through a released unit.
    if (m_PlayingSource != nullptr)
        m_PlayingSource->Stop(true);
    m_PlayingSource = nullptr;
    ORVAN_AUDIO_REPORT(m_DSP->release(), "m_DSP->release()");
    m_DSP = nullptr;
    // Only now: the mixer builds blocks in the array until the unit is gone.
    FreeBlockArray();
}

AudioCustomFilter* AudioCustomFilter::FromDSP(AudioKit::DSP* dsp)
{
    void* userData = nullptr;
    if (dsp == nullptr || dsp->getUserData(&userData) != AudioKit::OK)
        return nullptr;
    return static_cast<AudioCustomFilter*>(userData);
}

AudioKit::RESULT AudioCustomFilter::ReadCallback(AudioKit::DSP_STATE* state, float* inBuffer, float* outBuffer,
                                                 unsigned length, int inChannels, int)
{
    AudioCustomFilter* filter = FromDSP(state->instance);
    if (filter == nullptr)
        return AudioKit::OK;
    // Used without a null check, so a filter must be constructed with a component that outlives
    // its unit.
    MonoBehaviour* behaviour = filter->m_Behaviour;
    if (!behaviour->GetEnabled())
        return AudioKit::OK;
    filter->m_InCallback.store(1, std::memory_order_relaxed);
    {
        // The inner scope ends the thread attachment before m_InCallback returns to 0, so the flag
        // covers all the scripting work.
        ScriptingThreadAttach attach(filter->m_Domain);
        const std::int32_t count = static_cast<std::int32_t>(length) * inChannels;
        ScriptingObjectPtr instance = behaviour->GetInstance();
        ScriptingArrayPtr own = filter->m_Block;
        // The length must match exactly, because CallScript takes its byte count from the array
        // and not from the callback. With 1024 frames and 2 channels, count is 2048, and an array
        // of 4096 floats would make it copy past the end of the block.
        if (instance != nullptr && count > 0 && own != nullptr && GetScriptingArrayLengthUnchecked(own) == count)
            filter->CallScript(instance, own, inBuffer, outBuffer, inChannels);
        else if (instance != nullptr && count > 0)
        {
            // A block of another length than the mixer's goes through the
            // shared arrays.
            AudioManager* manager = GetAudioManagerPtr();
            ScriptSampleBuffers* buffers = manager != nullptr ? manager->GetScriptSampleBuffers() : nullptr;
            if (buffers != nullptr)
            {
                // Held through the whole script call, since the shared array carries this block
                // from the copy in until the copy out.
                Mutex::AutoLock lock(buffers->GetDSPMutex());
                if (ScriptingArrayPtr array = buffers->GetDSPArray(count))
                    filter->CallScript(instance, array, inBuffer, outBuffer, inChannels);
            }
        }
    }
    filter->m_InCallback.store(0, std::memory_order_relaxed);
    return AudioKit::OK;
}

void AudioCustomFilter::CallScript(ScriptingObjectPtr instance, ScriptingArrayPtr array, const float* inBuffer,
                                   float* outBuffer, int inChannels)
{
    float* samples = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(GetScriptingArrayLengthUnchecked(array));
    // The mixer builds the block in the filter's own array, holding the
    // input already: the script works on it in place.
    const bool inPlace = samples == outBuffer;
    // For 2048 floats this copies 8192 bytes. In place, the script's writes land directly in the
    // output, so neither copy is needed.
    if (!inPlace)
        std::memcpy(samples, inBuffer, bytes);
    ScriptingInvocation invocation(instance, m_Behaviour->GetMethod(kScriptingMethodOnAudioFilterRead));
    invocation.m_Arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
    invocation.m_Arguments.AddInt(inChannels);
    invocation.m_InstanceIDForExceptionLog = m_Behaviour->GetInstanceID();
    // Receives what the script threw; it decides below whether the script's samples or the input
    // are used.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    // A script that threw passes the block as it came, whatever it wrote.
    if (exception != nullptr)
    {
        // The script may have overwritten part of the block before throwing, so the input is
        // copied back over it. When input and output are the same buffer there is no separate copy
        // to restore from.
        if (inPlace && inBuffer != outBuffer)
            std::memcpy(outBuffer, inBuffer, bytes);
    }
    else if (!inPlace)
        std::memcpy(outBuffer, samples, bytes);
}

void SaveAndReleaseScriptFilters()
{
    // Every state is read in this first pass, before any Cleanup stops a source or releases a
    // unit. The state is kept in the filter, which outlives its unit.
    ForEachScriptComponent([](MonoBehaviour& behaviour) {
        AudioCustomFilter* filter = behaviour.GetCustomFilter();
        if (filter == nullptr || filter->m_DSP == nullptr)
            return;
        filter->m_HasSavedBypassState = true;
        ORVAN_AUDIO_REPORT(filter->m_DSP->getBypass(&filter->m_SavedBypassState),
                           "result = dsp->getBypass(&customFilter->m_SavedBypassState)");
    });
    // Also the filters of game objects without a source or listener: no
    // filter may keep a unit of the closed library.
    ForEachScriptComponent([](MonoBehaviour& behaviour) {
        if (AudioCustomFilter* filter = behaviour.GetCustomFilter())
            filter->Cleanup();
    });
}

void RestoreScriptFilters()
{
    ForEachScriptComponent([](MonoBehaviour& behaviour) {
        // Creates the unit again if the component needs one; null means there is nothing to
        // restore.
        AudioKit::DSP* dsp = behaviour.GetOrCreateAudioCustomFilter();
        if (dsp == nullptr)
            return;
        AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp);
        if (filter != nullptr && filter->m_HasSavedBypassState)
        {
            // Cleared so that a saved state is applied once. A filter saved as bypassed comes back
            // bypassed even if its component is enabled, whereas an enabled component without a
            // saved state gets setBypass(false).
            filter->m_HasSavedBypassState = false;
            ORVAN_AUDIO_REPORT(dsp->setBypass(filter->m_SavedBypassState),
                               "dsp->setBypass(customFilter->m_SavedBypassState)");
        }
        else
            ORVAN_AUDIO_REPORT(dsp->setBypass(!behaviour.GetEnabled()), "dsp->setBypass(!behaviour->GetEnabled())");
    });
}
