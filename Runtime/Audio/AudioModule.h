#pragma once
// AudioModule: the audio layer's implementation of the module interface
// (IAudio), through which the rest of the engine reaches audio. Every
// operation forwards to the audio manager, the clip code or the script
// filters. Created by CreateAudioModule (the module's initialisation) and
// freed by DestroyAudioModule; both also install and clear the hooks
// through which sources and listeners find the script filter units.
//
// The video-texture registry: textures that play video would register here
// and slots 4 to 8 walk them. No class of this system registers one.
//
// Main thread only.

#include "Runtime/Player/ModuleInterfaces.h"

struct ModuleCallbacks;

class AudioModule final : public IAudio
{
public:
    AudioModule() = default;
    virtual ~AudioModule() = default;

    void SetPause(bool paused) override;
    void SetPlayerPause(bool paused) override;
    void FixedUpdate() override;
    void Update() override;
    void RefreshVideoTextures() override;
    void UpdateVideoTextures() override;
    void NotifyVideoTexturesSceneLoad() override;
    void NotifyVideoTexturesA() override;
    void NotifyVideoTexturesB() override;
    AudioClip* CreateAudioClipFromWWW(WWW* www, bool stream, bool compressed, int audioType) override;
    bool IsFormatSupportedByPlatform(const char* extension) override;
    AudioKit::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override;
    void DestroyAudioCustomFilter(AudioCustomFilter* filter) override;
    AudioKit::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override;
    int SetBypassOnDSP(AudioKit::DSP* dsp, bool bypass) override;
    void ApplyAudioSettings(int mode) override;
    bool SetOutputDevice(const void* deviceGuid) override;
    void SetInputDeviceId(const void* deviceId) override;
    int GetNumDrivers() override;
    bool IsAudioDisabled() override;
};

// A texture that plays video, as the registry walks it.
class VideoTextureLink
{
public:
    virtual ~VideoTextureLink() = default;
    virtual void UpdateVideo() = 0;
    virtual void OnSceneLoad() = 0;
    // After the graphics device went away: re-create the device texture.
    virtual void RefreshAfterDeviceLoss() = 0;
    virtual void NotifyA() = 0;
    virtual void NotifyB() = 0;

    bool m_Playing = false;
    bool m_UpdatedThisFrame = false;
};
void RegisterVideoTexture(VideoTextureLink* texture);
void UnregisterVideoTexture(VideoTextureLink* texture);

// Makes the module and publishes it (nothing when it exists); the clean-up
// frees it and clears the registry's audio interface.
void CreateAudioModule();
void DestroyAudioModule();
// Enters both into the module callbacks.
void RegisterAudioModule(ModuleCallbacks& callbacks);
