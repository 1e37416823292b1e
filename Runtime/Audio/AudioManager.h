#pragma once
// AudioManager: the global audio manager (class id 11, slot 3 of the global
// manager table). Its serialized fields are the project's audio settings. It
// owns the audio library's system object, starts the library with those
// settings, builds the channel-group tree below the library's master group
// ("FX_IgnoreVol" with "FX_UseVol", "NoFX_IgnoreVol" with "NoFX_UseVol"),
// shuts it down and restarts it, keeps the lists of playing sources,
// enabled listeners and mixers and drives their per-frame work, accounts
// for paused time on the DSP clock, starts scheduled playbacks at an exact
// DSP clock, follows output-device changes and runs the audio-configuration
// callback. It also owns the script sample buffers and the list of native
// effect definitions.
//
// With "m_DisableAudio" set the library is never started and every
// operation returns at once. A failed start-up leaves what was made; the
// last library error stays in m_LastErrorString / m_LastErrorCode and later
// operations find the missing pieces null.
//
// Main thread only (the library's mixer thread touches only the shared DSP
// state, through "MasterDSP").

#include "Platform/Audio/AudioKitTypes.h"
#include "Runtime/Audio/Forward.h"
#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ListElement.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

class GameObject;

// What the manager's lists need of a source; the audio source embeds it.
class AudioSourceLink
{
public:
    AudioSourceLink() : m_SourceNode(this), m_ScheduledNode(this) {}
    virtual ~AudioSourceLink() = default;

    // Behaviour::Update and FixedUpdate of the source.
    virtual void AudioUpdate() = 0;
    virtual void AudioFixedUpdate() = 0;
    // The channel's start moves to this DSP clock.
    virtual void SetScheduledStartClock(std::uint64_t dspClock) = 0;
    // Applies the buffered channel parameters and the pause state.
    virtual void ApplyBufferedParameters() = 0;
    // Pauses or resumes the channel as GetSourcePaused answers.
    virtual void UpdatePauseState() = 0;
    virtual void ApplyVirtualizeEffects(bool virtualize) = 0;

    ListElement<AudioSourceLink> m_SourceNode;
    ListElement<AudioSourceLink> m_ScheduledNode;
    // Seconds: > 0 an absolute time on the pause-free DSP clock, < 0 a delay
    // from now, 0 at once.
    double m_ScheduledTime = 0.0;
};

// What the manager's list needs of an enabled listener.
class AudioListenerLink
{
public:
    AudioListenerLink() : m_ListenerNode(this) {}
    virtual ~AudioListenerLink() = default;
    virtual void AudioUpdate() = 0;
    virtual void AudioFixedUpdate() = 0;

    ListElement<AudioListenerLink> m_ListenerNode;
};

// What the manager's list needs of a mixer.
class AudioMixerLink
{
public:
    AudioMixerLink() : m_MixerNode(this) {}
    virtual ~AudioMixerLink() = default;
    virtual void MixerUpdate(float deltaTime) = 0;
    // Releases the mixer's library objects (before the library closes).
    virtual void MixerReleaseRuntime() = 0;

    ListElement<AudioMixerLink> m_MixerNode;
    bool m_UpdateWithUnscaledTime = false;
};

class AudioManager : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(AudioManager, GlobalGameManager, 11, "AudioManager", false)
    ORVAN_DECLARE_SERIALIZE(AudioManager)

public:
    // Settings -------------------------------------------------------------
    void Reset() override;
    void CheckConsistency() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;

    bool IsAudioDisabled() const { return m_DisableAudio; }
    AudioKit::System* GetFMODSystem() const { return m_FMODSystem; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }

    // Library life cycle ---------------------------------------------------
    bool InitFMOD();
    bool InitOutput();
    void CloseFMOD();
    void ReloadFMOD();
    void RerouteSFXReverb();
    bool CheckFMODResult(AudioKit::RESULT result, const char* message);
    // Keeps the library's error text and code in the last-error fields,
    // without a log entry.
    void SetLastError(AudioKit::RESULT result);

    AudioKit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVol; }
    AudioKit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVol; }
    AudioKit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVol; }
    AudioKit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVol; }
    AudioKit::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    AudioKit::DSP* GetMasterDSP() const { return m_MasterDSP; }

    // Lists ------------------------------------------------------------------
    void AddAudioSource(AudioSourceLink* source);
    void RemoveAudioSource(AudioSourceLink* source);
    void AddAudioListener(AudioListenerLink* listener);
    void RemoveAudioListener(AudioListenerLink* listener);
    void AddAudioMixer(AudioMixerLink* mixer);
    void RemoveAudioMixer(AudioMixerLink* mixer);
    // Re-applies the output routing of every source whose output group
    // belongs to the mixer, or of every source for null.
    void UpdateSourcesOfMixer(const IAudioMixer* mixer);
    // The most recently added listener; null when none.
    AudioListenerLink* GetAudioListener() const;

    // Frame update, scheduling and pausing --------------------------------
    void Update();
    void FixedUpdate();
    void SetPause(bool pause);
    void SetPlayerPause(bool pause);
    bool GetSourcePaused(bool ignoreListenerPause) const;
    void UpdatePausing();
    std::uint64_t GetDSPClock() const;
    void ScheduleSource(AudioSourceLink* source, double time);
    void UnscheduleSource(AudioSourceLink* source);
    void ProcessScheduledSources();
    void SetListenerAttributes(const AudioKit::VECTOR& position, const AudioKit::VECTOR& velocity,
                               const AudioKit::VECTOR& forward, const AudioKit::VECTOR& up);
    // 1 (fixed) when the game object or an ancestor has a rigid body, else 2.
    static int GetVelocityUpdateMode(const GameObject& gameObject);

    // Devices and the configuration callback --------------------------------
    static AudioKit::RESULT SystemCallback(AudioKit::System* system, int type, void* commandData1,
                                           void* commandData2);
    bool SetOutputDevice(const void* deviceGuid);
    void SetInputDeviceId(const void* deviceId);
    int GetNumDrivers();
    void InvokeOnAudioConfigurationChanged();
    // A script's reconfiguration and the device-change path set it.
    void SetConfigurationChanged(bool deviceWasChanged);

    // Helpers used by sources and the mixer runtime -------------------------
    // Rolloff modes: 0 logarithmic, 1 linear, 2 custom (curve at distance /
    // maximum); curve may be null for the other modes.
    float CalculateRolloffGain(int rolloffMode, float minDistance, float maxDistance, float distance,
                               float (*curve)(void* userData, float t), void* curveUserData) const;
    static float ComputeSmoothingFactor(float a, float b);

    // Native effects and script buffers -----------------------------------
    dynamic_array<AudioPluginDefinition*>& GetAudioPluginDefinitions();
    bool HasSpatializer() const { return !m_SpatializerPlugin.empty(); }
    AudioPluginDefinition* GetSpatializerDefinition();
    ScriptSampleBuffers* GetScriptSampleBuffers();

    // Accessors of the stored settings and the state tests look at.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    void SetSampleRate(int rate) { m_SampleRate = rate; }
    int GetSampleRate() const { return m_SampleRate; }
    void SetDSPBufferSize(int size) { m_DSPBufferSize = size; }
    void SetSpeakerMode(int mode) { m_DefaultSpeakerMode = mode; }
    int GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    void SetVoiceCounts(int virtualVoices, int realVoices)
    {
        m_VirtualVoiceCount = virtualVoices;
        m_RealVoiceCount = realVoices;
    }
    void SetDisableAudio(bool disable) { m_DisableAudio = disable; }
    void SetVirtualizeEffects(bool virtualize) { m_VirtualizeEffects = virtualize; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    void SetRolloffScale(float scale) { m_RolloffScale = scale; }
    void SetDopplerFactor(float factor) { m_DopplerFactor = factor; }
    void SetSpatializerPlugin(const char* name) { m_SpatializerPlugin = name; }
    const LabelledString& GetLastErrorString() const { return m_LastErrorString; }
    int GetLastErrorCode() const { return m_LastErrorCode; }
    std::uint64_t GetAccumulatedPauseTicks() const { return m_AccumulatedPauseDSPTicks; }
    bool IsConfigurationChanged() const { return m_ConfigurationChanged; }
    bool IsResetRequested() const { return m_ResetRequested; }
    const std::uint8_t* GetOutputDeviceId() const { return m_OutputDeviceId; }
    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }

protected:
    explicit AudioManager(MemoryLabel label);
    ~AudioManager() override;

private:
    void ApplyVolume();
    void ReleaseMixerRuntimes();
    void CopySettingsToActive();
    void ApplyVirtualizeEffectsToSources();
    static void ReinitializeScriptSampleBuffers();

    // Runtime state.
    float m_ActiveVolume = 1.0f;
    bool m_IsPaused = false;
    bool m_IsPausedByPlayer = false;
    ListElement<AudioSourceLink> m_Sources;
    ListElement<AudioListenerLink> m_Listeners;
    ListElement<AudioSourceLink> m_ScheduledSources;
    ListElement<AudioMixerLink> m_Mixers;
    AudioKit::System* m_FMODSystem = nullptr;
    SoundManager* m_SoundManager = nullptr;  // owned; made by a successful start-up
    AudioKit::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_FX_IgnoreVol = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_FX_UseVol = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVol = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_NoFX_UseVol = nullptr;
    int m_DriverCaps = 0;
    int m_DriverSpeakerMode = 2;

    // Settings, in stored order.
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_DopplerFactor = 1.0f;
    int m_DefaultSpeakerMode = 2;
    int m_SampleRate = 0;
    int m_DSPBufferSize = 0;
    int m_VirtualVoiceCount = 512;
    int m_RealVoiceCount = 32;
    LabelledString m_SpatializerPlugin;
    bool m_DisableAudio = false;
    bool m_VirtualizeEffects = true;

    int m_ActiveSpeakerMode = 2;
    int m_ActiveSampleRate = 0;
    int m_ActiveDSPBufferSize = 0;
    int m_ActiveVirtualVoiceCount = 512;
    int m_ActiveRealVoiceCount = 32;
    bool m_ActiveVirtualizeEffects = true;
    LabelledString m_LastErrorString;
    int m_LastErrorCode = 0;
    std::uint64_t m_AccumulatedPauseDSPTicks = 0;
    std::uint64_t m_PauseStartDSPClock = 0;
    int m_DefaultDSPBufferLength = 0;
    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    int m_ConfigurationCallbackDepth = 0;
    AudioKit::DSP* m_MasterDSP = nullptr;
    AudioPluginDefinition* m_MasterDefinition = nullptr;
    dynamic_array<AudioPluginDefinition*> m_AudioPluginDefinitions;
    std::uint8_t m_InputDeviceId[16] = {};
    std::uint8_t m_OutputDeviceId[16] = {};
    ScriptSampleBuffers* m_ScriptSampleBuffers = nullptr;
};

// Slot 3 of the global manager table; GetAudioManagerPtr may answer null.
AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();

// The audio stage of a frame, what the audio module's per-frame update runs:
// the manager's update, then its sound manager's (which starts the plays
// that waited for a load or were deferred) when one exists. Main thread.
void RunAudioFrameUpdate(AudioManager& manager);

// Seconds on the DSP clock to an unsigned tick count: NaN and negative give
// 0, values beyond the range give the largest count.
std::uint64_t SecondsToDSPTicks(double seconds, int sampleRate);

// Enters AudioManager into the class registration table.
void RegisterAudioManagerClass();
