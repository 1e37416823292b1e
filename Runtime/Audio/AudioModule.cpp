/*
 * Connects the engine's audio interface to the audio manager, the clip code and the script
 * filters, mostly through thin forwards. Manager calls look the manager up each time, so they keep
 * working when it appears or goes away, and fall back to doing nothing or to a neutral result. A
 * separate list of video textures is walked by the texture methods and does not depend on the
 * manager. Creation publishes one module and the filter hooks, and destruction withdraws them
 * before freeing it; registration enters that pair in the module callbacks.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Platform/Audio/DSP.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilterUnits.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/WWWAudio.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/ModuleCallbacks.h"

#include <algorithm>
#include <new>

namespace
{
// Null whenever no module exists, which lets creation and destruction be called repeatedly.
AudioModule* s_Module = nullptr;

// Built on first use rather than at program start, so its memory label is not used before
// something needs the list. The list does not own the textures.
dynamic_array<VideoTextureLink*>& VideoTextures()
{
    static dynamic_array<VideoTextureLink*> s_Textures(kMemTexture);
    return s_Textures;
}

// The walk re-reads the end after each call: a texture may leave.
template <class Function>
void ForEachVideoTexture(Function function)
{
    dynamic_array<VideoTextureLink*>& textures = VideoTextures();
    for (std::size_t i = 0; i < textures.size(); ++i)
        function(*textures[i]);
}

// Components that are not script behaviours give null. Without create, only a unit that already
// exists is returned, so a mere query builds nothing.
AudioKit::DSP* ScriptFilterUnit(Orvan::Component& component, bool create)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(&component);
    if (behaviour == nullptr)
        return nullptr;
    return create ? behaviour->GetOrCreateAudioCustomFilter() : behaviour->GetAudioCustomFilter();
}

// Cleans up the filter but does not delete it; that is left to DestroyAudioCustomFilter.
void ReleaseScriptFilterUnit(Orvan::Component& component)
{
    if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(&component))
        if (AudioCustomFilter* filter = behaviour->GetCustomFilter())
            filter->Cleanup();
}
} // namespace

// Player data without an audio manager plays no sound: the loop's audio
// steps then have nothing to do.
void AudioModule::SetPause(bool paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(paused);
}

void AudioModule::SetPlayerPause(bool paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPlayerPause(paused);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        RunAudioFrameUpdate(*manager);
}

void AudioModule::RefreshVideoTextures()
{
    ForEachVideoTexture([](VideoTextureLink& texture) { texture.RefreshAfterDeviceLoss(); });
}

void AudioModule::UpdateVideoTextures()
{
    ForEachVideoTexture([](VideoTextureLink& texture) {
        // Reset for stopped textures too, and before UpdateVideo, so that a value set during the
        // update survives until the next walk.
        texture.m_UpdatedThisFrame = false;
        if (texture.m_Playing)
            texture.UpdateVideo();
    });
}

void AudioModule::NotifyVideoTexturesSceneLoad()
{
    ForEachVideoTexture([](VideoTextureLink& texture) { texture.OnSceneLoad(); });
}

void AudioModule::NotifyVideoTexturesA()
{
    ForEachVideoTexture([](VideoTextureLink& texture) { texture.NotifyA(); });
}

void AudioModule::NotifyVideoTexturesB()
{
    ForEachVideoTexture([](VideoTextureLink& texture) { texture.NotifyB(); });
}

AudioClip* AudioModule::CreateAudioClipFromWWW(WWW* www, bool stream, bool compressed, int audioType)
{
    // The leading :: selects the free function. Without it the name would find this method, which
    // would call itself without end.
    return ::CreateAudioClipFromWWW(www, stream, compressed, audioType);
}

bool AudioModule::IsFormatSupportedByPlatform(const char* extension)
{
    return AudioClip::IsFormatSupportedByURL(extension);
}

// The filter must not be null; it is used without a check.
AudioKit::DSP* AudioModule::GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter)
{
    return filter->GetOrCreateDSP();
}

// The caller receives ownership and gives the filter back through DestroyAudioCustomFilter, which
// matches this new with a delete.
AudioCustomFilter* AudioModule::CreateAudioCustomFilter(MonoBehaviour* behaviour)
{
    return new AudioCustomFilter(behaviour);
}

void AudioModule::DestroyAudioCustomFilter(AudioCustomFilter* filter)
{
    delete filter;
}

AudioKit::DSP* AudioModule::GetDSPFromAudioCustomFilter(AudioCustomFilter* filter)
{
    return filter->GetDSP();
}

// The library's result code is passed on as a plain integer.
int AudioModule::SetBypassOnDSP(AudioKit::DSP* dsp, bool bypass)
{
    return dsp->setBypass(bypass);
}

// The mode must hold an AwakeFromLoadMode value; the cast does not check it.
void AudioModule::ApplyAudioSettings(int mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FinishLoad(static_cast<AwakeFromLoadMode>(mode));
}

bool AudioModule::SetOutputDevice(const void* deviceGuid)
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->SetOutputDevice(deviceGuid);
}

void AudioModule::SetInputDeviceId(const void* deviceId)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetInputDeviceId(deviceId);
}

int AudioModule::GetNumDrivers()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetNumDrivers() : 0;
}

// Having no manager counts as disabled, so callers need no separate test for it.
bool AudioModule::IsAudioDisabled()
{
    const AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled();
}

// Duplicates are not filtered: a texture registered twice is walked twice. It must be unregistered
// before it is destroyed, because the list keeps a raw pointer.
void RegisterVideoTexture(VideoTextureLink* texture)
{
    VideoTextures().push_back(texture);
}

void UnregisterVideoTexture(VideoTextureLink* texture)
{
    dynamic_array<VideoTextureLink*>& textures = VideoTextures();
    // Removes every entry for the texture and keeps the order of the rest; an unknown texture
    // changes nothing.
    textures.erase(std::remove(textures.begin(), textures.end(), texture), textures.end());
}

void CreateAudioModule()
{
    if (s_Module != nullptr)
        return;
    // The memory comes from the labelled allocator and the object is constructed in place, so
    // plain delete must not be used on it.
    void* memory = LabelledNew(sizeof(AudioModule), kMemAudio, 16, __FILE__, __LINE__);
    s_Module = new (memory) AudioModule();
    // Published only after construction, so callers never get a half-built module.
    SetIAudio(s_Module);
    AudioFilterHooks hooks;
    hooks.getDSP = &ScriptFilterUnit;
    hooks.cleanup = &ReleaseScriptFilterUnit;
    SetAudioFilterHooks(hooks);
}

void DestroyAudioModule()
{
    // Hooks and interface are withdrawn first, so nothing can reach the module through them while
    // it is torn down. This happens even if no module exists.
    SetAudioFilterHooks(AudioFilterHooks());
    SetIAudio(nullptr);
    if (s_Module == nullptr)
        return;
    // Mirrors the in-place construction: destructor by hand, then a free under the same label.
    s_Module->~AudioModule();
    LabelledFree(s_Module, kMemAudio);
    s_Module = nullptr;
}

void RegisterAudioModule(ModuleCallbacks& callbacks)
{
    // Both callbacks are entered together, so finding the first one shows that the pair is already
    // there.
    if (callbacks.initializeModule.IsRegistered(&CreateAudioModule))
        return;
    callbacks.initializeModule.Register(&CreateAudioModule);
    callbacks.cleanupModule.Register(&DestroyAudioModule);
}
