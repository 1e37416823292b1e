#pragma once
// Mixers for tests: a layout record built in code and a mixer that serves it
// through a counting memory interface.

#include "Runtime/Audio/Mixer/AudioMixerLayout.h"
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"

#include <cstdint>
#include <string>
#include <vector>

struct TestMixerGroup
{
    std::int32_t parent = 0;
    std::uint32_t volumeParameter = 0;
    std::uint32_t pitchParameter = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
    std::string name = "Group";
};

struct TestMixerEffect
{
    std::int32_t kind = 0;
    std::uint32_t group = 0;
    std::uint32_t sendTarget = kMixerNoIndex;
    std::uint32_t wetLevelParameter = kMixerNoIndex;
    std::uint32_t linkedEffect = kMixerNoIndex;
    bool bypass = false;
    std::vector<std::uint32_t> parameters;
};

struct TestMixerSnapshot
{
    std::vector<float> values;
    std::int32_t transitionType = 0;
    std::vector<std::int32_t> overrideTypes;
    std::vector<std::uint32_t> overrideParameters;
};

struct TestMixerLayout
{
    std::vector<TestMixerGroup> groups;
    std::vector<TestMixerEffect> effects;
    std::vector<TestMixerSnapshot> snapshots;
    std::uint32_t sideChainBuffers = 0;
    std::vector<std::string> effectNames;
    std::vector<std::uint32_t> exposedParameters;

    // The record, 8-byte aligned; group g's identifier is {g + 1, 2, 3, 4}.
    std::vector<std::uint64_t> Build() const;
};

// The identifier of group g in a built layout.
AudioMixerGroupLink GroupLink(IAudioMixer* mixer, std::uint32_t group);

class TestMixer : public IAudioMixer
{
public:
    explicit TestMixer(const TestMixerLayout& layout, const char* name = "TestMixer");
    ~TestMixer() override;

    void* AllocateRuntimeMemory(std::size_t size, std::size_t alignment) override;
    void FreeRuntimeMemory(void* block) override;
    const void* LoadLayout(std::size_t& size) override;
    const AudioMixerGroupLink* GetOutputGroup() const override { return m_HasOutput ? &m_Output : nullptr; }
    const char* GetMixerName() const override { return m_Name.c_str(); }
    int GetStartSnapshot() const override { return m_StartSnapshot; }
    bool GetEnableSuspend() const override { return m_EnableSuspend; }
    float GetSuspendThresholdDb() const override { return m_SuspendThresholdDb; }

    void SetOutput(const AudioMixerGroupLink& output)
    {
        m_Output = output;
        m_HasOutput = true;
    }

    std::vector<std::uint64_t> m_Record;
    std::size_t m_RecordSize = 0;  // bytes; defaults to the whole record
    bool m_HasLayout = true;
    int m_StartSnapshot = 0;
    bool m_EnableSuspend = false;
    float m_SuspendThresholdDb = -80.0f;
    int m_Outstanding = 0;

private:
    std::string m_Name;
    AudioMixerGroupLink m_Output;
    bool m_HasOutput = false;
    std::vector<void*> m_Blocks;
};

// Starts a transition of every parameter from its current value to the
// snapshot's over time seconds, as the mixer asset would.
void BeginTransition(MixerRuntime& runtime, int snapshot, float time);
