#pragma once
// The object model with an audio manager in its slot, the audio library on
// the capture output, and links that record what the manager asks of them.

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioSystem.h"
#include "Runtime/Audio/AudioManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the object model; tests of script components start it with
    // the scripting bridge's behaviours.
    virtual void StartModel();

    // FinishLoad, as after loading the global managers.
    void Start();
    AudioKit::System* System() const { return m_Manager->GetFMODSystem(); }
    void Advance(unsigned frames);
    // A fresh manager with reset settings in the slot.
    void RecreateManager();

    AudioManager* m_Manager = nullptr;
};

// A 16-bit PCM WAV file's bytes holding the samples (interleaved when
// channels > 1).
std::vector<std::uint8_t> MakeWavBytes(const std::vector<std::int16_t>& samples, unsigned rate, unsigned channels = 1);

class AudioClip;
class AudioSource;
class AudioListener;
class GameObject;

// A running library on the capture output at OutputRate(), the file system
// for the library's file callbacks, and helpers that make clips over WAV
// files and game objects with audio components.
class AudioSceneTest : public AudioManagerTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    virtual int OutputRate() const { return 48000; }
    // The mixer's block length; 0 leaves the library's default.
    virtual int BlockFrames() const { return 0; }

    // Writes the bytes to a temporary file removed at tear-down.
    std::string WriteTempFile(const char* name, const std::vector<std::uint8_t>& bytes);
    // A clip (load type 0, preloading) over size bytes at offset of path.
    AudioClip* MakeClip(const std::string& path, std::uint64_t offset, std::uint64_t size, int rate, int channels,
                        unsigned frames);
    // A clip over a fresh mono WAV file of the samples.
    AudioClip* MakeWavClip(const std::vector<std::int16_t>& samples, int rate);
    // An active game object at the position with a Transform and an audio
    // source (reset, no clip, not playing).
    AudioSource& MakeSource(float x = 0.0f, float y = 0.0f, float z = 0.0f);
    AudioListener& MakeListener(float x = 0.0f, float y = 0.0f, float z = 0.0f);
    // The audio manager's update, as the audio stage runs it.
    void AudioUpdate();

    std::vector<std::string> m_TempFiles;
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
