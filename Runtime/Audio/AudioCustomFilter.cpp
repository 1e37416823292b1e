#include "Runtime/Audio/AudioCustomFilter.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/DSP.h"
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

AudioKit::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    if (m_PlayingSource != nullptr)
        m_PlayingSource->Stop(true);
    m_PlayingSource = nullptr;
    ORVAN_AUDIO_REPORT(m_DSP->release(), "m_DSP->release()");
    m_DSP = nullptr;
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
    MonoBehaviour* behaviour = filter->m_Behaviour;
    if (!behaviour->GetEnabled())
        return AudioKit::OK;
    filter->m_InCallback.store(1, std::memory_order_relaxed);
    {
        ScriptingThreadAttach attach(filter->m_Domain);
        AudioManager* manager = GetAudioManagerPtr();
        ScriptSampleBuffers* buffers = manager != nullptr ? manager->GetScriptSampleBuffers() : nullptr;
        if (buffers != nullptr)
        {
            Mutex::AutoLock lock(buffers->GetDSPMutex());
            const std::int32_t count = static_cast<std::int32_t>(length) * inChannels;
            ScriptingArrayPtr array = count > 0 ? buffers->GetDSPArray(count) : nullptr;
            ScriptingObjectPtr instance = behaviour->GetInstance();
            if (array != nullptr && instance != nullptr)
            {
                float* samples = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
                const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(count);
                std::memcpy(samples, inBuffer, bytes);
                ScriptingInvocation invocation(instance, behaviour->GetMethod(kScriptingMethodOnAudioFilterRead));
                invocation.m_Arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
                invocation.m_Arguments.AddInt(inChannels);
                invocation.m_InstanceIDForExceptionLog = behaviour->GetInstanceID();
                ScriptingExceptionPtr exception = nullptr;
                invocation.Invoke(&exception);
                if (exception == nullptr)
                    std::memcpy(outBuffer, samples, bytes);
            }
        }
    }
    filter->m_InCallback.store(0, std::memory_order_relaxed);
    return AudioKit::OK;
}

void SaveAndReleaseScriptFilters()
{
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
        AudioKit::DSP* dsp = behaviour.GetOrCreateAudioCustomFilter();
        if (dsp == nullptr)
            return;
        AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp);
        if (filter != nullptr && filter->m_HasSavedBypassState)
        {
            filter->m_HasSavedBypassState = false;
            ORVAN_AUDIO_REPORT(dsp->setBypass(filter->m_SavedBypassState),
                               "dsp->setBypass(customFilter->m_SavedBypassState)");
        }
        else
            ORVAN_AUDIO_REPORT(dsp->setBypass(!behaviour.GetEnabled()), "dsp->setBypass(!behaviour->GetEnabled())");
    });
}
