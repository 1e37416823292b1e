#pragma once
// The object model with an audio manager in its slot, the audio library on
// the capture output, and links that record what the manager asks of them.

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioSystem.h"
#include "Runtime/Audio/AudioManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // FinishLoad, as after loading the global managers.
    void Start();
    AudioKit::System* System() const { return m_Manager->GetFMODSystem(); }
    void Advance(unsigned frames);
    // A fresh manager with reset settings in the slot.
    void RecreateManager();

    AudioManager* m_Manager = nullptr;
};

class RecordingSource final : public AudioSourceLink
{
public:
    void AudioUpdate() override { ++updates; }
    void AudioFixedUpdate() override { ++fixedUpdates; }
    void SetScheduledStartClock(std::uint64_t dspClock) override { startClocks.push_back(dspClock); }
    void ApplyBufferedParameters() override { ++applied; }
    void UpdatePauseState() override { ++pauseUpdates; }
    void ApplyVirtualizeEffects(bool virtualize) override { virtualizeCalls.push_back(virtualize); }

    int updates = 0;
    int fixedUpdates = 0;
    int applied = 0;
    int pauseUpdates = 0;
    std::vector<std::uint64_t> startClocks;
    std::vector<bool> virtualizeCalls;
};

class RecordingListener final : public AudioListenerLink
{
public:
    void AudioUpdate() override { ++updates; }
    void AudioFixedUpdate() override { ++fixedUpdates; }
    int updates = 0;
    int fixedUpdates = 0;
};
