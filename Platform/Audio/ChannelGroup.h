#pragma once
// Channel groups: a tree of mix nodes below the system's master group. A
// group mixes its child groups (and, later, its channels), runs its inserted
// units in insertion order, then its head (volume, mute) and feeds its
// parent.
//
// Thread contract as DSP.h. Releasing a group hands its child groups to the
// master group; the master group is the system's and cannot be released.

#include "Platform/Audio/AudioKitTypes.h"

#include <atomic>
#include <string>
#include <vector>

namespace AudioKit
{
class ChannelGroup
{
public:
    RESULT release();
    RESULT getSystemObject(System** system);

    RESULT addGroup(ChannelGroup* group);
    RESULT getNumGroups(int* numgroups);
    RESULT getGroup(int index, ChannelGroup** group);
    RESULT getParentGroup(ChannelGroup** group);
    // The live channels whose group this is, in voice-slot order.
    RESULT getNumChannels(int* numchannels);
    RESULT getChannel(int index, Channel** channel);

    // Puts the unit directly below the head, after the units added before.
    RESULT addDSP(DSP* dsp, DSPConnection** connection);
    RESULT getDSPHead(DSP** dsp);

    RESULT setVolume(float volume);
    RESULT getVolume(float* volume);
    RESULT setPitch(float pitch);
    RESULT getPitch(float* pitch);
    RESULT setMute(bool mute);
    RESULT getMute(bool* mute);

    RESULT getName(char* name, int namelen);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);

private:
    friend class System;
    friend class DSP;
    friend class Mixer;
    friend class VoiceTable;
    AUDIOKIT_ALLOCATED_BY_LIBRARY();

    ChannelGroup(System* system, const char* name);
    ~ChannelGroup();
    // The unit that receives child groups: the first inserted unit, else the head.
    DSP* Bottom() const;

    System* m_System;
    std::string m_Name;
    DSP* m_Head = nullptr;
    ChannelGroup* m_Parent = nullptr;
    std::vector<ChannelGroup*> m_Children;
    std::vector<DSP*> m_Inserted;
    void* m_UserData = nullptr;
    // Read by the mixer without the lock (relaxed: a value, nothing else
    // depends on it).
    std::atomic<float> m_Volume{1.0f};
    std::atomic<float> m_Pitch{1.0f};
    std::atomic<bool> m_Mute{false};
};
} // namespace AudioKit
