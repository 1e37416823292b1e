#pragma once
// AudioSource (class id 82): the component that plays sound in a scene. It
// plays its clip on a main channel and any number of one-shot channels on
// top, all routed through its own pair of channel groups: the dry group
// ("ASrcDryGroup") holds the channels (and a spatializer unit), the wet group
// ("ASrcWetGroup") the script filter units of its game object and feeds the
// output group (a mixer group or one of the audio manager's four groups).
// Play creates the main channel paused; the audio manager's next update
// starts it. Every setting is pushed to all channels when it changes; the 3D
// settings are applied per channel by UpdateChannel (AudioSourceSpatial.cpp).
//
// The source owns its groups, spatializer unit, one-shot records and channel
// handles; not the clip nor the filters. With audio disabled Play and
// PlayOneShot do nothing. Main thread only.

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/AnimationCurve.h"
#include "Runtime/Objects/ListElement.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/SerializeTraits.h"

#include <array>
#include <cstdint>

class AudioClip;
class AudioListener;
class AudioMixerGroup;

// The stored reference type name of the mixer group, which is declared here
// only; the class's own name gives the same text once it exists.
template <>
struct PPtrTypeName<AudioMixerGroup>
{
    static constexpr std::array<char, 22> kValue = {'P', 'P', 't', 'r', '<', 'A', 'u', 'd', 'i', 'o', 'M',
                                                    'i', 'x', 'e', 'r', 'G', 'r', 'o', 'u', 'p', '>', 0};
};

class AudioSource : public AudioBehaviour, public AudioSourceLink
{
    ORVAN_OBJECT_CLASS(AudioSource, AudioBehaviour, 82, "AudioSource", false)
    ORVAN_DECLARE_SERIALIZE(AudioSource)

public:
    // A playing one-shot: its link in m_OneShots and its channel.
    struct OneShot
    {
        explicit OneShot(AudioSource* source) : m_Node(this), m_Source(source) {}
        ListElement<OneShot> m_Node;
        AudioSource* m_Source;
        SoundChannel m_Channel;
    };

    // Object and behaviour operations.
    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Playback.
    void Play(double delay);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    bool IsPlaying() const;
    void Pause();
    void SetClip(AudioClip* clip);
    AudioClip* GetClip() const;
    float GetTime() const;
    void SetTime(float seconds);
    std::uint32_t GetSamplePosition() const { return m_SamplePosition; }

    // Settings.
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetPriority(int priority);
    int GetPriority() const { return Priority; }
    void SetMute(bool mute);
    bool GetMute() const { return Mute; }
    void SetLoop(bool loop);
    bool GetLoop() const { return Loop; }
    void SetDopplerLevel(float level);
    float GetDopplerLevel() const { return DopplerLevel; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return MaxDistance; }
    void SetSpatialize(bool spatialize);
    bool GetSpatialize() const { return Spatialize; }
    void SetPan2D(float pan) { Pan2D = pan; }
    float GetPan2D() const { return Pan2D; }
    void SetRolloffMode(int mode) { rolloffMode = mode; }
    int GetRolloffMode() const { return rolloffMode; }
    void SetBypassEffects(bool bypass) { BypassEffects = bypass; }
    void SetBypassListenerEffects(bool bypass) { BypassListenerEffects = bypass; }
    void SetBypassReverbZones(bool bypass) { BypassReverbZones = bypass; }
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    void SetIgnoreListenerVolume(bool ignore) { m_IgnoreListenerVolume = ignore; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    AnimationCurve& GetRolloffCurve() { return rolloffCustomCurve; }
    AnimationCurve& GetPanLevelCurve() { return panLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return spreadCustomCurve; }
    AnimationCurve& GetReverbZoneMixCurve() { return reverbZoneMixCustomCurve; }

    // The output mixer group (not owned; must outlive the source's use of
    // it) and its mixer; null routes to the audio manager's groups.
    void SetOutputMixerGroup(const AudioMixerGroupLink* group);
    IAudioMixer* GetOutputMixer() const;

    // Channels and groups.
    void CreateGroups();
    void SetupGroups();
    void ApplyFilters();
    // Plays the script filter unit as the main channel (no clip); false
    // when it was refused or could not play.
    bool PlayFilterUnit(AudioManager& manager, AudioKit::DSP* unit);
    void ApplyParameters();
    void UpdatePause();
    void UpdateSpatializerActive(bool force);
    void UpdateChannels();
    void Cleanup();
    const SoundChannel& GetMainChannel() const { return m_Channel; }
    int GetOneShotCount() const;
    AudioKit::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    AudioKit::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    bool HasScheduledStartDelay() const { return m_HasScheduledStartDelay; }
    bool IsPausedBySource() const { return m_Paused; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

    // Spatial settings (AudioSourceSpatial.cpp).
    void UpdateChannel(SoundChannelInstance* channel);
    void ApplySpatialSettings(SoundChannelInstance* channel, float distance);
    void ApplyReverbZoneMix(SoundChannelInstance* channel, float distance);
    void UpdateSpatializerMatrices();
    float GetAttenuation();
    // Distance from the source to the active listener (0 without one).
    float GetListenerDistance() const;
    // The library's 3D rolloff callback: the source's attenuation for a
    // channel of a source without spatializer, else 1.
    static float RolloffCallback(void* channel, float distance);
    // The channel-ended path: the source drops the channel it held.
    static void DropChannel(AudioSource* source, SoundChannelInstance* channel);

    // What the audio manager asks of a source.
    void AudioUpdate() override { Update(); }
    void AudioFixedUpdate() override { FixedUpdate(); }
    void SetScheduledStartClock(std::uint64_t dspClock) override;
    void ApplyBufferedParameters() override;
    void UpdatePauseState() override { UpdatePause(); }
    void ApplyVirtualizeEffects(bool) override { UpdateSpatializerActive(true); }

    // The object's links into main-thread state go here, on the main
    // thread: its destructor may run on the batch deleter's.
    void CleanupBeforeDestroy() override;

protected:
    explicit AudioSource(MemoryLabel label);
    ~AudioSource() override;
    // Leaves the manager's lists and lets go of the channels and one-shots.
    void LetGoOfChannels();

private:
    friend class AudioSourceTestAccess;
    template <class Function>
    void ForEachChannel(Function function);
    // The volume handed to the channels (with a spatializer's attenuation).
    float GetChannelVolume();
    void ResolveVelocityUpdateMode();
    void ConvertVersion1Rolloff(float minVolume, float maxVolume, float rolloffFactor);
    void RescaleVersion2Curves();
    void FreeOneShot(OneShot* oneShot);
    Vector3f GetWorldPosition() const;

    // Stored fields, in declaration order.
    AnimationCurve panLevelCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve rolloffCustomCurve;
    std::int32_t Priority = 128;
    float DopplerLevel = 1.0f;
    float MinDistance = 1.0f;
    float MaxDistance = 500.0f;
    float Pan2D = 0.0f;
    float m_Pitch = 1.0f;
    float m_Volume = 1.0f;
    std::int32_t rolloffMode = 0;
    bool Loop = false;
    bool Mute = false;
    bool Spatialize = false;
    bool BypassEffects = false;
    bool BypassListenerEffects = false;
    bool BypassReverbZones = false;
    bool m_IgnoreListenerPause = false;
    ListElement<OneShot> m_OneShots;
    PPtr<AudioClip> m_audioClip;
    PPtr<AudioMixerGroup> OutputAudioMixerGroup;
    // What the output group resolves to: no mixer-group asset class exists,
    // so a mixer's owner hands the source its group here.
    const AudioMixerGroupLink* m_OutputMixerGroup = nullptr;

    // Run-time state.
    SoundChannel m_Channel;
    double m_ScheduledDelay = 0.0;
    AudioKit::ChannelGroup* m_dryGroup = nullptr;
    AudioKit::ChannelGroup* m_wetGroup = nullptr;
    bool m_IgnoreListenerVolume = false;
    bool m_PlayOnAwake = true;
    bool m_HasScheduledStartDelay = false;
    std::int32_t m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition = Vector3f::zero;
    std::uint64_t m_PauseStartTick = 0;
    std::uint32_t m_SamplePosition = 0;
    bool m_Paused = true;
    AudioKit::DSP* m_PlayingDSP = nullptr;
    AudioKit::DSP* m_SpatializerDSP = nullptr;
    SpatializerData* m_SpatializerData = nullptr;
    bool m_NeedsUpgrade = false;
};

// Enters AudioBehaviour and AudioSource into the class registration table and
// hands the channel layer the source's hooks.
void RegisterAudioSourceClasses();
