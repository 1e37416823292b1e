#pragma once
// The voice table: one slot per channel the system was initialised with.
//
// Each slot has three parts. Control is written by the main thread under the
// model lock; the mixer copies it into its own part at the start of a block
// (Publish) and reports position and state back at the end (Report), both
// under the lock for a few instructions. Reading, resampling and mixing run
// without the lock and without allocation.

#include "Platform/Audio/Sound.h"

#include <cstdint>
#include <vector>

namespace AudioKit
{
struct VoiceParams
{
    Sound* sound = nullptr;
    ChannelGroup* group = nullptr;
    float volume = 1.0f;
    float pan = 0.0f;
    float frequency = 44100.0f;
    bool paused = false;
    bool mute = false;
    bool loop = false;
    bool isReal = true;
    std::uint64_t delay[DELAYTYPE_MAX] = {};
    bool hasDelay[DELAYTYPE_MAX] = {};
    // Worked out by System::update on the main thread for 3D voices: the
    // side gains lerp(1, rolloff x panning, pan level) and the doppler
    // factor of the resampler's ratio. 2D voices keep 1.
    float left3D = 1.0f;
    float right3D = 1.0f;
    float doppler = 1.0f;
    // The generator unit a playDSP voice reads instead of a sound.
    DSP* generator = nullptr;
};

// The 3D state of a channel; main thread, under the lock.
struct Voice3D
{
    VECTOR position = {0, 0, 0};
    VECTOR velocity = {0, 0, 0};
    float dopplerLevel = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
};

struct Voice
{
    // Main thread, under the lock.
    unsigned generation = 1;
    bool active = false;
    unsigned serial = 0;  // bumped by every play into the slot
    VoiceParams control;
    int priority = 128;
    MODE mode = 0;
    CHANNEL_CALLBACK callback = nullptr;
    void* userData = nullptr;
    bool wasReal = true;
    bool stopping = false;
    bool positionSet = false;
    double newPosition = 0.0;
    std::uint64_t order = 0;
    Voice3D spatial;
    REVERB_CHANNELPROPERTIES reverb;

    // Mixer thread.
    unsigned mixSerial = 0;
    VoiceParams mix;
    double position = 0.0;
    bool ended = false;
    bool pausedByDelay = false;

    // Reported by the mixer at the end of a block, under the lock.
    double reportedPosition = 0.0;
    bool reportedEnded = false;
    bool reportedPause = false;
};

class VoiceTable
{
public:
    VoiceTable(System* system, int slots);

    // Model lock held.
    RESULT PlayLocked(Sound* sound, bool paused, ChannelGroup* group, Channel** channel);
    Voice* FindLocked(const Channel* channel, int* slot);
    void PublishLocked();
    void ReportLocked();
    // Voices of a destroyed group move to the master group.
    void OnGroupDestroyedLocked(ChannelGroup* group, ChannelGroup* master);
    // Picks the real voices; the rest go virtual.
    void ChooseRealLocked(int realCount, float (*audibility)(const Voice&));
    RESULT PlayGeneratorLocked(DSP* generator, bool paused, ChannelGroup* group, Channel** channel);
    // Voices playing the unit lose it and end at the next block.
    void ForgetGeneratorLocked(const DSP* generator);
    // Works out the 3D gains and doppler of every 3D voice. The distance
    // gain comes from rolloff (per voice, the channel handle and its
    // distance) when given, else the inverse rolloff of the min and max
    // distances. Runs without the lock around the callback.
    void Collect3DLocked(std::vector<int>& slots, std::vector<float>& distances) const;
    void Apply3DLocked(const std::vector<int>& slots, const std::vector<float>& rolloff);
    // Frees the slot; the handle turns stale.
    void FreeLocked(int slot);
    // The voices that ended or play the sound; model lock held.
    void CollectEndedLocked(std::vector<int>& ended, std::vector<int>& becameVirtual);
    void CollectForSoundLocked(const Sound* sound, std::vector<int>& slots);
    Channel* HandleOf(int slot) const;
    static float Audibility(const Voice& voice);
    // min / (min + scale x (distance - min)), the distance held to [min, max].
    static float InverseRolloff(const Voice3D& spatial, float distance, float rolloffScale);
    Voice& At(int slot) { return m_Voices[static_cast<std::size_t>(slot)]; }
    int Count() const { return static_cast<int>(m_Voices.size()); }

    // Mixer thread: adds the group's real voices into block (frames x 2).
    // A blank block holds nothing yet: it is written over, as if cleared
    // first.
    void MixGroup(const ChannelGroup* group, float* block, unsigned frames, std::uint64_t clock, int outputRate,
                  bool blank);

private:
    // A free slot made ready for a play; null when none is free.
    Voice* ClaimLocked(bool paused, ChannelGroup* group, Channel** channel);
    // Over: the block is blank and this audible voice writes all of it.
    template <bool Over>
    void RenderVoice(Voice& voice, float* block, unsigned frames, std::uint64_t clock, int outputRate, bool audible);
    void RenderGenerator(Voice& voice, float* block, unsigned frames, std::uint64_t from, std::uint64_t to,
                         float left, float right, bool audible);

    System* m_System;
    std::vector<Voice> m_Voices;
    std::uint64_t m_NextOrder = 0;
    unsigned m_SystemId;
};

// Channel handles name their system by a small id.
unsigned RegisterSystemId(System* system);
void UnregisterSystemId(unsigned id);
System* SystemFromChannel(const Channel* channel);
} // namespace AudioKit
