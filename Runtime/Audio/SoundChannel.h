#pragma once
// One playback of a sound: SoundChannelInstance exists from the play request
// on, before the library may give a channel. Values a source sets go into a
// parameter buffer with pending marks and are written at once when bound,
// or all together in a fixed order at binding. Volume, pitch and pause are
// kept apart and recomputed into the channel whenever they change. When the
// library reports the channel's end, the object destroys itself.
//
// SoundChannel is a weak handle: it reads null once the object is gone.
// Thread contract: main thread only (AudioMainThreadGuard).

#include "Runtime/Audio/SoundManager.h"

#include <cstdint>
#include <list>

class AudioSource;

// The source side of a channel, set by the source layer: dropping a channel
// it holds, and refreshing its spatializer. Null hooks do nothing.
struct SoundChannelSourceHooks
{
    void (*dropChannel)(AudioSource* source, SoundChannelInstance* channel) = nullptr;
    void (*updateSpatializerActive)(AudioSource* source, bool force) = nullptr;
};
void SetSoundChannelSourceHooks(const SoundChannelSourceHooks& hooks);

using SoundChannelReverbProperties = AudioKit::REVERB_CHANNELPROPERTIES;

class SoundChannelSharedDefs
{
};

class SoundChannelInstance : public SoundChannelSharedDefs
{
public:
    struct ParameterBuffer
    {
        AudioKit::VECTOR position = {0, 0, 0};
        AudioKit::VECTOR velocity = {0, 0, 0};
        float dopplerLevel = 0.0f;
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
        float panLevel = 0.0f;
        float spread = 0.0f;
        AudioKit::ChannelGroup* group = nullptr;
        std::uint32_t delayHigh[4] = {};
        std::uint32_t delayLow[4] = {};
        float pan = 0.0f;
        std::uint32_t positionPCM = 0;
        std::int32_t priority = 0;
        SoundChannelReverbProperties reverbProperties;
        bool mute = false;
        bool loop = false;
        std::uint16_t marks3D = 0;
        std::uint16_t marks = 0;

        void Apply(AudioKit::Channel* channel);
    };

    enum : std::uint16_t
    {
        kMarkPan = 1u << 8,
        kMarkPosition = 1u << 9,
        kMarkPriority = 1u << 11,
        kMarkReverb = 1u << 12,
        kMarkMute = 1u << 13,
        kMarkLoop = 1u << 14,
        kMarkAnyPending = 1u << 15,
        kMark3DPosition = 1u << 0,
        kMark3DVelocity = 1u << 1,
        kMark3DDoppler = 1u << 6,
        kMark3DMinDistance = 1u << 7,
        kMark3DMaxDistance = 1u << 8,
        kMark3DPanLevel = 1u << 9,
        kMark3DSpread = 1u << 10,
        kMark3DGroup = 1u << 12,
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    AudioKit::RESULT set3DAttributes(const AudioKit::VECTOR* pos, const AudioKit::VECTOR* vel);
    AudioKit::RESULT set3DDopplerLevel(float level);
    AudioKit::RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    AudioKit::RESULT set3DPanLevel(float level);
    AudioKit::RESULT set3DSpread(float spread);
    AudioKit::RESULT setChannelGroup(AudioKit::ChannelGroup* group);
    AudioKit::RESULT setDelay(unsigned delayType, unsigned delayHigh, unsigned delayLow);
    AudioKit::RESULT setMute(bool mute);
    AudioKit::RESULT setPan(float pan);
    AudioKit::RESULT setPriority(int priority);
    AudioKit::RESULT setReverbProperties(const SoundChannelReverbProperties* properties);
    AudioKit::RESULT SetPositionPCM(unsigned frames);
    AudioKit::RESULT SetLoop(bool loop);

    AudioKit::RESULT getDelay(unsigned delayType, unsigned* delayHigh, unsigned* delayLow);
    AudioKit::RESULT getReverbProperties(SoundChannelReverbProperties* properties);
    AudioKit::RESULT isPlaying(bool* playing);
    AudioKit::RESULT isVirtual(bool* isVirtual);
    AudioKit::RESULT GetPositionMS(unsigned* position);

    void SetFMODChannel(AudioKit::Channel* channel);
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void Stop();
    void Update();

    static AudioKit::RESULT FMODChannelCallback(AudioKit::Channel* channel, int type, void* data1, void* data2);

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    AudioKit::Channel* m_FMODChannel = nullptr;
    SoundHandle m_SoundHandle;
    std::list<SoundChannelInstance*>::iterator m_SoundLink;
    std::list<SoundChannelInstance*>::iterator m_PendingLink;
    std::list<SoundChannelInstance*>::iterator m_ManagerLink;
    SoundManager* m_Manager = nullptr;
    SoundHandle::Instance* m_Owner = nullptr;  // the instance whose lists hold it
    bool m_InSound = false;
    bool m_InPending = false;
    float m_Volume = 1.0f;
    float m_OneShotScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused = false;
    bool m_Stopped = false;
    AudioSource* m_Source = nullptr;
    std::uint32_t m_ChannelFlags = 0;
    SoundWeakData* m_WeakData = nullptr;

    // List bookkeeping for the sound instance (Runtime/Audio/SoundManager).
    void LinkInto(SoundHandle::Instance* instance, bool pending);
    void UnlinkPending();

private:
    void DropFromSource();
};

class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    static SoundChannel Create(const SoundHandle& sound, bool paused);
    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const;
    bool IsNull() const { return GetInstance() == nullptr; }

private:
    void Drop();
    SoundWeakData* m_Data = nullptr;
};
