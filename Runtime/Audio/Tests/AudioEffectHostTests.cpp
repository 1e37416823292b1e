/*
 * Checks how effect plug-in definitions are hosted as units of the mixer. Each test fills in a
 * definition and, in most cases, wraps it in an entry and creates a unit from that. The unit is
 * then either inserted into a channel group and run by advancing the mixer, or driven by hand
 * through the callbacks in the entry's description. The refresh test goes another way: it
 * registers a function that offers definitions and checks which entries survive. Plug-in callbacks
 * are plain functions, so they report through file-level variables, which a test has to reset
 * before use.
 */
#include "Runtime/Audio/AudioEffectHost.h"

#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/DSP.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Player/NativePlugins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Zeroing the whole struct leaves callbacks, flags and parameter counts empty, so a test sets just
// the fields it is about. The copy stops one byte short of the name array, which keeps the final
// zero as terminator even for a name that is too long.
AudioEffectDefinition Definition(const char* name)
{
    AudioEffectDefinition definition = {};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    return definition;
}

// Runs the mixer in blocks of 256 frames, so that advancing by 256 calls an inserted unit once.
class EffectHostTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        // The block length is set before the start because the tests count on the started library
        // already using it.
        m_Manager->SetDSPBufferSize(256);
        Start();
        ASSERT_NE(System(), nullptr);
    }

    void TearDown() override
    {
        // Drops the registered plug-in functions, so that definitions offered by one test do not
        // turn up in the next.
        ClearNativePlugins();
        AudioManagerTest::TearDown();
    }

    // Inserts the unit on "FX_IgnoreVol" below a source of constant value.
    void Insert(AudioKit::DSP* dsp) { ASSERT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr), AudioKit::OK); }

    // Mixes one block and returns the left sample of its last frame. The captured output is
    // interleaved stereo, so the last two values are left and right and the left one is at size
    // minus 2.
    float RenderLeft()
    {
        Advance(256);
        const std::vector<float>& samples = System()->getOutputHandle()->captured();
        return samples[samples.size() - 2];
    }
};

// A plug-in's process: adds its parameter 0 to every sample, remembers what
// the host told it.
struct Seen
{
    int processCalls = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t bufferSize = 0;
    std::uint32_t flags = 0;
    std::uint64_t tick = 0;
};
// The process callback has no pointer to the test object, so what it sees goes through this
// variable.
Seen s_Seen;

// The length counts frames, not samples, so the loop runs over length times inChannels: 256 frames
// of stereo are 512 samples. The output channel count is ignored, which works as long as input and
// output have the same layout. Returning 0 reports success.
int AddConstant(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    ++s_Seen.processCalls;
    s_Seen.sampleRate = state->sampleRate;
    s_Seen.bufferSize = state->dspBufferSize;
    s_Seen.flags = state->flags;
    s_Seen.tick = state->currentDSPTick;
    for (unsigned i = 0; i < length * static_cast<unsigned>(inChannels); ++i)
        out[i] = in[i] + 0.5f;
    return 0;
}

// Nothing plays in the group, so the unit gets silence and 0 + 0.5 gives the expected 0.5. The
// call count of 1 shows that one block of 256 frames led to one process call.
TEST_F(EffectHostTest, InstanceRunsTheDefinitionWithTheSharedState)
{
    s_Seen = {};
    AudioEffectDefinition definition = Definition("Adder");
    definition.process = &AddConstant;
    AudioPluginDefinition entry(definition);
    AudioKit::DSP* dsp = CreateDSPInstance(entry, System(), nullptr, nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    Insert(dsp);
    m_Manager->Update();  // marks the state as updated (flag bit 0)
    EXPECT_FLOAT_EQ(RenderLeft(), 0.5f);
    EXPECT_EQ(s_Seen.processCalls, 1);
    EXPECT_EQ(s_Seen.sampleRate, 48000u);
    EXPECT_EQ(s_Seen.bufferSize, 256u);
    // The mask looks at bits 0 and 1 together: bit 0 must be set and bit 1 clear, while higher
    // bits may hold anything.
    EXPECT_EQ(s_Seen.flags & 3u, 1u);
    char name[32];
    dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "Adder");
    EXPECT_EQ(dsp->release(), AudioKit::OK);
}

// A definition with no process function must still answer every callback with OK, both when called
// by hand and when the mixer runs the unit.
TEST_F(EffectHostTest, DefinitionWithoutCallbacksPassesTheSoundThrough)
{
    AudioPluginDefinition entry(Definition("Nothing"));
    AudioKit::DSP* dsp = CreateDSPInstance(entry, System(), nullptr, nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    Insert(dsp);
    float in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    float out[8] = {};
    const AudioKit::DSP_DESCRIPTION& description = entry.GetDSPDescription();
    // The callbacks find their unit through this state, so a hand-made one with the unit in first
    // place is enough to call them outside the mixer.
    AudioKit::DSP_STATE state = {dsp, nullptr, 0};
    EXPECT_EQ(description.read(&state, in, out, 4, 2, 2), AudioKit::OK);
    EXPECT_EQ(out[0], 0.0f);  // the host's read writes nothing itself
    EXPECT_EQ(description.reset(&state), AudioKit::OK);
    EXPECT_EQ(description.setposition(&state, 10), AudioKit::OK);
    // The definition has no parameters, yet setting index 0 is accepted and answers OK.
    EXPECT_EQ(description.setparameter(&state, 0, 1.0f), AudioKit::OK);
    Advance(256);
    EXPECT_EQ(dsp->getReadErrorCount(), 0u);
    EXPECT_EQ(dsp->release(), AudioKit::OK);
}

// A side-chain target's buffer is cleared for each block, never past its
// own length, however long the block.
TEST_F(EffectHostTest, SideChainClearsStopAtTheBufferLength)
{
    AudioEffectDefinition definition = Definition("Target");
    definition.flags = kAudioEffectFlagSideChainTarget;
    AudioPluginDefinition entry(definition);
    // The buffer is twice as long as the length of 8 given to the host. The upper eight values act
    // as a guard: if a clear ran too far, a 7 would turn into 0.
    std::vector<float> sideChain(16, 7.0f);
    AudioKit::DSP* dsp = CreateDSPInstance(entry, System(), nullptr, sideChain.data(), nullptr, 8);
    ASSERT_NE(dsp, nullptr);
    std::vector<float> in(512, 1.0f), out(512, 0.0f);
    const AudioKit::DSP_DESCRIPTION& description = entry.GetDSPDescription();
    AudioKit::DSP_STATE state = {dsp, nullptr, 0};
    // 256 frames of two channels are 512 samples, far more than the 8 the side chain holds, so a
    // clear sized by the block would overrun it.
    EXPECT_EQ(description.read(&state, in.data(), out.data(), 256, 2, 2), AudioKit::OK);
    for (std::size_t i = 0; i < sideChain.size(); ++i)
        EXPECT_EQ(sideChain[i], i < 8 ? 0.0f : 7.0f) << i;
    EXPECT_EQ(dsp->release(), AudioKit::OK);
}

// Stands for a plug-in that refuses every block. The host turns its answer of 1 into
// ERR_UNSUPPORTED.
int Failing(AudioEffectState*, float*, float*, unsigned, int, int)
{
    return 1;
}

TEST_F(EffectHostTest, ProcessAnsweringOneGivesUnsupportedEveryBlock)
{
    AudioEffectDefinition definition = Definition("Failing");
    definition.process = &Failing;
    AudioPluginDefinition entry(definition);
    AudioKit::DSP* dsp = CreateDSPInstance(entry, System(), nullptr, nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    Insert(dsp);
    // Two frames of two channels, used as input and output at once.
    float buffer[4] = {};
    AudioKit::DSP_STATE state = {dsp, nullptr, 0};
    EXPECT_EQ(entry.GetDSPDescription().read(&state, buffer, buffer, 2, 2, 2), AudioKit::ERR_UNSUPPORTED);
    Advance(512);
    // 512 frames are two blocks of 256, each with one failed read. The read called by hand above
    // is not part of this count.
    EXPECT_EQ(dsp->getReadErrorCount(), 2u);

    // A unit whose user data is gone answers 36 and calls nothing.
    void* userData = nullptr;
    // The pointer is saved first because the unit needs it back before it is released.
    dsp->getUserData(&userData);
    dsp->setUserData(nullptr);
    EXPECT_EQ(entry.GetDSPDescription().read(&state, buffer, buffer, 2, 2, 2), AudioKit::ERR_INVALID_HANDLE);
    dsp->setUserData(userData);
    EXPECT_EQ(dsp->release(), AudioKit::OK);
}

// Covers the way from a plug-in's parameter table to what the library reports for the unit: name,
// label, description, range and default value. The third parameter has a null description, which
// must come out as an empty string.
TEST_F(EffectHostTest, ParameterDefinitionsBecomeLibraryParameters)
{
    AudioEffectParameterDefinition parameters[3] = {
        {"Gain", "dB", "Output level", -80.0f, 20.0f, 0.0f},
        {"Mix", "%", "Dry to wet", 0.0f, 100.0f, 50.0f},
        {"Time", "ms", nullptr, 1.0f, 2000.0f, 300.0f},
    };
    AudioEffectDefinition definition = Definition("Three");
    definition.numParameters = 3;
    definition.parameterDefinitions = parameters;
    AudioPluginDefinition entry(definition);
    std::strcpy(parameters[0].name, "Changed");  // the host keeps its own copy
    AudioKit::DSP* dsp = CreateDSPInstance(entry, System(), nullptr, nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    int count = 0;
    dsp->getNumParameters(&count);
    ASSERT_EQ(count, 3);
    struct Case
    {
        const char* name;
        const char* label;
        const char* description;
        float min, max, defaultValue;
    };
    // The expected values are spelled out again instead of being read from the table above, since
    // that table has been altered and holds a null text.
    const Case kCases[] = {
        {"Gain", "dB", "Output level", -80.0f, 20.0f, 0.0f},
        {"Mix", "%", "Dry to wet", 0.0f, 100.0f, 50.0f},
        {"Time", "ms", "", 1.0f, 2000.0f, 300.0f},
    };
    for (int i = 0; i < 3; ++i)
    {
        const Case& c = kCases[i];
        char name[16];
        char label[16];
        char text[64];
        float min = 0;
        float max = 0;
        float value = 0;
        // A failure ends the test here, because the text buffers below would otherwise be compared
        // without having been filled.
        ASSERT_EQ(dsp->getParameterInfo(i, name, label, text, sizeof(text), &min, &max), AudioKit::OK);
        // No value was ever set on this unit, so the value read back is the default.
        dsp->getParameter(i, &value, nullptr, 0);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(label, c.label);
        EXPECT_STREQ(text, c.description);
        EXPECT_EQ(min, c.min) << c.name;
        EXPECT_EQ(max, c.max) << c.name;
        EXPECT_EQ(value, c.defaultValue) << c.name;
    }
    EXPECT_EQ(dsp->release(), AudioKit::OK);
}

// Native plug-ins for the refresh.
AudioEffectDefinition s_Reverb = Definition("Reverb");
AudioEffectDefinition s_Spatial = Definition("Spatial");
// The order here is the order in which the refresh is expected to list the entries.
AudioEffectDefinition* s_Offered[2] = {&s_Reverb, &s_Spatial};
// Lowering this to 1 makes the second definition vanish without touching the array.
int s_OfferedCount = 2;

// Hands out the static array itself, so the pointers stay valid after the call.
int OfferDefinitions(AudioEffectDefinition*** definitions)
{
    *definitions = s_Offered;
    return s_OfferedCount;
}

// Entries must keep their identity over a refresh: other objects hold pointers to them, such as
// the manager's spatializer definition, so the same plug-in has to give the same entry and not an
// equal copy.
TEST_F(EffectHostTest, RefreshKeepsEntriesAndDropsVanishedOnes)
{
    s_Spatial.flags = kAudioEffectFlagSpatializer;
    s_OfferedCount = 2;
    // A null registration adds no definitions, as the count of 2 below shows.
    RegisterNativePlugin(nullptr);
    RegisterNativePlugin(&OfferDefinitions);
    int count = 0;
    AudioPluginDefinition** first = UpdateAudioPluginDefinitions(count);
    ASSERT_EQ(count, 2);
    AudioPluginDefinition* reverb = first[0];
    AudioPluginDefinition* spatial = first[1];
    EXPECT_STREQ(reverb->GetDefinition().name, "Reverb");
    EXPECT_GE(m_Manager->GetAudioPluginDefinitions().capacity(), 1024u);

    AudioPluginDefinition** second = UpdateAudioPluginDefinitions(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(second[0], reverb);
    EXPECT_EQ(second[1], spatial);

    m_Manager->SetSpatializerPlugin("Spatial");
    EXPECT_TRUE(m_Manager->HasSpatializer());
    EXPECT_EQ(m_Manager->GetSpatializerDefinition(), spatial);
    // "Reverb" is a known entry but lacks the spatializer flag, so the name alone does not select
    // it and the definition becomes null.
    m_Manager->SetSpatializerPlugin("Reverb");
    EXPECT_EQ(m_Manager->GetSpatializerDefinition(), nullptr);

    s_OfferedCount = 1;  // "Spatial" vanishes
    AudioPluginDefinition** third = UpdateAudioPluginDefinitions(count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(third[0], reverb);
}

// Two units made from one entry must not share their spatializer data, or one source's position
// would affect the other.
TEST_F(EffectHostTest, SpatializerInstancesGetTheirOwnIdentityData)
{
    AudioEffectDefinition definition = Definition("Spatial");
    definition.flags = kAudioEffectFlagSpatializer;
    AudioPluginDefinition entry(definition);
    SpatializerData* first = nullptr;
    SpatializerData* second = nullptr;
    AudioKit::DSP* a = CreateDSPInstance(entry, System(), nullptr, nullptr, &first);
    AudioKit::DSP* b = CreateDSPInstance(entry, System(), nullptr, nullptr, &second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    for (int i = 0; i < 16; ++i)
    {
        // In a 4x4 matrix stored as 16 values the diagonal lies at 0, 5, 10 and 15, which are the
        // multiples of 5.
        const float identity = i % 5 == 0 ? 1.0f : 0.0f;
        EXPECT_EQ(first->listenerMatrix[i], identity) << i;
        EXPECT_EQ(second->sourceMatrix[i], identity) << i;
    }
    EXPECT_EQ(first->distanceAttenuationCallback, nullptr);
    a->release();
    b->release();

    // The library refusing the unit gives null and frees the state.
    System()->injectFault(AudioKit::FaultPoint::CreateDSP, AudioKit::ERR_MEMORY);
    EXPECT_EQ(CreateDSPInstance(entry, System(), nullptr, nullptr, &first), nullptr);
}
} // namespace
