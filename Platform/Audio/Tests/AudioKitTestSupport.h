#pragma once
// A system on the capture output with fake drivers, and custom units for
// graph tests.

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/DSP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>

namespace AudioKitTest
{
using namespace AudioKit;

inline GUID MakeGuid(std::uint32_t first)
{
    GUID guid = {};
    guid.Data1 = first;
    guid.Data4[7] = static_cast<std::uint8_t>(first);
    return guid;
}

// A unit that applies out = in * scale + offset and counts its calls.
struct AffineUnit
{
    float scale = 1.0f;
    float offset = 0.0f;
    std::atomic<int> calls{0};
    std::atomic<int> releases{0};
    RESULT answer = OK;

    static RESULT Read(DSP_STATE* state, float* in, float* out, unsigned length, int inchannels, int outchannels)
    {
        void* userData = nullptr;
        state->instance->getUserData(&userData);
        AffineUnit* self = static_cast<AffineUnit*>(userData);
        ++self->calls;
        (void)outchannels;
        for (unsigned i = 0; i < length * static_cast<unsigned>(inchannels); ++i)
            out[i] = in[i] * self->scale + self->offset;
        return self->answer;
    }

    static RESULT Release(DSP_STATE* state)
    {
        void* userData = nullptr;
        state->instance->getUserData(&userData);
        ++static_cast<AffineUnit*>(userData)->releases;
        return OK;
    }

    DSP* Create(System* system, const char* name = "Affine")
    {
        DSP_DESCRIPTION description = {};
        std::strncpy(description.name, name, sizeof(description.name) - 1);
        description.read = &AffineUnit::Read;
        description.release = &AffineUnit::Release;
        description.userdata = this;
        DSP* dsp = nullptr;
        EXPECT_EQ(system->createDSP(&description, &dsp), OK);
        return dsp;
    }
};
// Each test starts from the capture output with one built-in driver.
class CaptureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatformOutputSettings settings;
        settings.outputType = OUTPUTTYPE_CAPTURE;
        SetPlatformOutput(settings);
        ClearPlatformFakeDrivers();
        ASSERT_EQ(System_Create(&m_System), OK);
    }

    void TearDown() override
    {
        if (m_System != nullptr)
            m_System->release();
        ClearPlatformFakeDrivers();
        SetPlatformOutput(PlatformOutputSettings());
    }

    void Init(unsigned bufferLength = 256)
    {
        ASSERT_EQ(m_System->setDSPBufferSize(bufferLength, 4), OK);
        ASSERT_EQ(m_System->init(32, 0, nullptr), OK);
        ASSERT_EQ(m_System->getMasterChannelGroup(&m_Master), OK);
    }

    // The last frame's left sample of what was captured.
    float LastLeft() const
    {
        const std::vector<float>& samples = m_System->getOutputHandle()->captured();
        return samples.empty() ? -99.0f : samples[samples.size() - 2];
    }

    // Units live until the system is released: its release calls them.
    AffineUnit& NewUnit() { return m_Units.emplace_back(); }

    std::deque<AffineUnit> m_Units;
    System* m_System = nullptr;
    ChannelGroup* m_Master = nullptr;
};

} // namespace AudioKitTest
