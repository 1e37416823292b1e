/*
 * Renders small DSP graphs and judges them by the captured samples and by counters in the units'
 * callbacks. Most sources are units with scale 0, which put out a constant, so each expected
 * sample can be worked out by hand from the volumes, mixes and units on its way to the output.
 * Graph changes are made between renders, except where a release is deliberately started from the
 * mixer thread or raced against it. The last tests cover that race and a unit kept across close
 * and init.
 */
#include "Platform/Audio/DSP.h"

#include "Platform/Audio/Tests/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using namespace AudioKitTest;

class DSPGraphTest : public CaptureFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to create the system before Init() can start it.
        CaptureFixture::SetUp();
        Init();
    }

    // A new group is already heard through the master: the tests render its units without
    // attaching it anywhere.
    ChannelGroup* Group(const char* name)
    {
        ChannelGroup* group = nullptr;
        EXPECT_EQ(m_System->createChannelGroup(name, &group), OK);
        return group;
    }

    // Renders one block of 256 frames and returns the last left sample. One call therefore runs
    // each reachable unit once, which the call counts in the tests rely on.
    float Render()
    {
        EXPECT_EQ(m_System->getOutputHandle()->advance(256), OK);
        return LastLeft();
    }
};

TEST_F(DSPGraphTest, GroupTreeVolumesAndMute)
{
    ChannelGroup* parent = Group("parent");
    ChannelGroup* child = Group("child");
    ASSERT_EQ(parent->addGroup(child), OK);
    AffineUnit& source = NewUnit();
    // The unit computes in * scale + offset. Scale 0 drops the input, so the unit becomes a source
    // of constant 1.0 and the rendered sample equals the total gain.
    source.scale = 0.0f;
    source.offset = 1.0f;
    ASSERT_EQ(child->addDSP(source.Create(m_System), nullptr), OK);

    ChannelGroup* found = nullptr;
    ASSERT_EQ(parent->getGroup(0, &found), OK);
    EXPECT_EQ(found, child);
    ASSERT_EQ(child->getParentGroup(&found), OK);
    EXPECT_EQ(found, parent);
    char name[16];
    child->getName(name, sizeof(name));
    EXPECT_STREQ(name, "child");
    // No loops.
    EXPECT_EQ(child->addGroup(parent), ERR_INVALID_PARAM);

    struct Case
    {
        const char* name;
        float parentVolume, childVolume, masterVolume;
        bool childMute;
        float expected;
    };
    // Volumes multiply along the path from child through parent to master: 0.5 * 0.5 * 0.5 =
    // 0.125. The muted case keeps all volumes at 1, so its silence can come only from the mute.
    constexpr Case kCases[] = {
        {"gain one", 1.0f, 1.0f, 1.0f, false, 1.0f},
        {"product", 0.5f, 0.5f, 0.5f, false, 0.125f},
        {"muted child", 1.0f, 1.0f, 1.0f, true, 0.0f},
    };
    for (const Case& c : kCases)
    {
        // Every case sets all four values, so nothing carries over from the case before.
        parent->setVolume(c.parentVolume);
        child->setVolume(c.childVolume);
        m_Master->setVolume(c.masterVolume);
        child->setMute(c.childMute);
        EXPECT_FLOAT_EQ(Render(), c.expected) << c.name;
    }
}

TEST_F(DSPGraphTest, UnitsRunInInsertionOrderBelowTheHead)
{
    ChannelGroup* group = Group("fx");
    ChannelGroup* below = Group("below");
    ASSERT_EQ(group->addGroup(below), OK);
    // The numbers reveal the order: adding first gives (0.25 + 1) * 2 = 2.5, while doubling first
    // would give 0.25 * 2 + 1 = 1.5.
    AffineUnit& source = NewUnit();  // x = 0.25
    source.scale = 0.0f;
    source.offset = 0.25f;
    ASSERT_EQ(below->addDSP(source.Create(m_System), nullptr), OK);
    AffineUnit& plusOne = NewUnit();
    plusOne.offset = 1.0f;
    AffineUnit& timesTwo = NewUnit();
    timesTwo.scale = 2.0f;
    ASSERT_EQ(group->addDSP(plusOne.Create(m_System, "A"), nullptr), OK);
    ASSERT_EQ(group->addDSP(timesTwo.Create(m_System, "B"), nullptr), OK);
    EXPECT_FLOAT_EQ(Render(), (0.25f + 1.0f) * 2.0f);

    // The head sits above the units; the walk down reaches them in reverse.
    DSP* head = nullptr;
    ASSERT_EQ(group->getDSPHead(&head), OK);
    DSP* unit = nullptr;
    // Input 0 of the head is the unit added last. B runs after A and feeds the head, so the walk
    // meets B first.
    ASSERT_EQ(head->getInput(0, &unit, nullptr), OK);
    char name[32];
    unit->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "B");
}

TEST_F(DSPGraphTest, BypassInactiveAndPassThrough)
{
    ChannelGroup* group = Group("fx");
    AffineUnit& source = NewUnit();
    source.scale = 0.0f;
    source.offset = 0.5f;
    ASSERT_EQ(group->addDSP(source.Create(m_System), nullptr), OK);
    AffineUnit& doubler = NewUnit();
    doubler.scale = 2.0f;
    DSP* dsp = doubler.Create(m_System);
    ASSERT_EQ(group->addDSP(dsp, nullptr), OK);

    // Bypass skips the callback and hands the input on, so 0.5 arrives. An inactive unit also
    // skips the callback but lets nothing through, so what feeds it falls silent too.
    ASSERT_EQ(dsp->setBypass(true), OK);
    EXPECT_FLOAT_EQ(Render(), 0.5f);
    EXPECT_EQ(doubler.calls, 0);
    ASSERT_EQ(dsp->setBypass(false), OK);
    ASSERT_EQ(dsp->setActive(false), OK);
    EXPECT_FLOAT_EQ(Render(), 0.0f);
    EXPECT_EQ(doubler.calls, 0);
    ASSERT_EQ(dsp->setActive(true), OK);
    EXPECT_FLOAT_EQ(Render(), 1.0f);
    // Three renders have passed, but only the last one reached the callback.
    EXPECT_EQ(doubler.calls, 1);

    // A unit that writes nothing passes its input: its output block was
    // filled with the input.
    DSP_DESCRIPTION silent = {};
    silent.read = [](DSP_STATE*, float*, float*, unsigned, int, int) -> RESULT { return OK; };
    DSP* quiet = nullptr;
    ASSERT_EQ(m_System->createDSP(&silent, &quiet), OK);
    ASSERT_EQ(group->addDSP(quiet, nullptr), OK);
    EXPECT_FLOAT_EQ(Render(), 1.0f);
}

TEST_F(DSPGraphTest, ConnectionMixRemoveAndReadErrors)
{
    ChannelGroup* group = Group("fx");
    AffineUnit& source = NewUnit();
    source.scale = 0.0f;
    source.offset = 1.0f;
    DSPConnection* connection = nullptr;
    ASSERT_EQ(group->addDSP(source.Create(m_System), &connection), OK);
    // The mix belongs to the connection and not to the unit: the source still puts out 1.0 and
    // 0.25 of it arrives.
    ASSERT_EQ(connection->setMix(0.25f), OK);
    EXPECT_FLOAT_EQ(Render(), 0.25f);

    AffineUnit& failing = NewUnit();
    failing.answer = ERR_UNSUPPORTED;
    DSP* dsp = failing.Create(m_System);
    ASSERT_EQ(group->addDSP(dsp, nullptr), OK);
    // The callback's error is counted on the unit and does not fail the render, as advance still
    // answers OK.
    Render();
    EXPECT_EQ(dsp->getReadErrorCount(), 1u);

    // remove hands the unit's input on; the mix of its output connection stays.
    ASSERT_EQ(dsp->remove(), OK);
    int outputs = -1;
    dsp->getNumOutputs(&outputs);
    EXPECT_EQ(outputs, 0);
    // The count stays at 1 from the render before the removal. Removing only detaches the unit; it
    // remains valid and still has to be released.
    Render();
    EXPECT_EQ(failing.calls, 1);
    EXPECT_EQ(dsp->release(), OK);
}

TEST_F(DSPGraphTest, AfterReleaseReturnsTheCallbackNeverRuns)
{
    ChannelGroup* group = Group("fx");
    AffineUnit& unit = NewUnit();
    DSP* dsp = unit.Create(m_System);
    ASSERT_EQ(group->addDSP(dsp, nullptr), OK);
    Render();
    EXPECT_EQ(unit.calls, 1);
    // Called from the test's thread, release runs the unit's release callback before it returns.
    // From the mixer thread that step waits for update, as the next test shows.
    ASSERT_EQ(dsp->release(), OK);
    EXPECT_EQ(unit.releases, 1);
    Render();
    EXPECT_EQ(unit.calls, 1);
}

// A unit that releases another one from its callback, on the mixer thread.
struct Releaser
{
    // The result starts at -1, so OK proves that the callback ran and made the call.
    DSP* victim = nullptr;
    RESULT result = -1;
};

TEST_F(DSPGraphTest, ReleaseFromTheMixerThreadIsFinishedByUpdate)
{
    ChannelGroup* group = Group("fx");
    AffineUnit& victim = NewUnit();
    DSP* victimDSP = victim.Create(m_System);
    // Static because the read callback captures nothing; it is set anew on each run so that no
    // pointer from an earlier run remains.
    static Releaser s_Releaser;
    s_Releaser = {victimDSP, -1};
    DSP_DESCRIPTION description = {};
    description.read = [](DSP_STATE*, float*, float*, unsigned, int, int) -> RESULT {
        if (s_Releaser.victim != nullptr)
        {
            s_Releaser.result = s_Releaser.victim->release();
            // Cleared after the first block; the second Render would otherwise release the same
            // unit again.
            s_Releaser.victim = nullptr;
        }
        return OK;
    };
    DSP* releaser = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &releaser), OK);
    // The releaser goes in first and so runs first. When it releases the victim, the victim's turn
    // in that same block is still to come.
    ASSERT_EQ(group->addDSP(releaser, nullptr), OK);
    ASSERT_EQ(group->addDSP(victimDSP, nullptr), OK);

    Render();
    EXPECT_EQ(s_Releaser.result, OK);
    EXPECT_EQ(victim.calls, 0);     // released earlier in the same block
    EXPECT_EQ(victim.releases, 0);  // not yet finished
    ASSERT_EQ(m_System->update(), OK);
    EXPECT_EQ(victim.releases, 1);
    Render();
    EXPECT_EQ(victim.calls, 0);
}

// A unit that names memory of its own for its output block gets its
// blocks built there, holding the input, when the memory holds a whole
// block; otherwise the library's own block, and the library frees only
// its own.
TEST_F(DSPGraphTest, OutputBlocksAreBuiltInTheUnitsOwnMemoryWhenItHoldsABlock)
{
    struct Seen
    {
        float* out = nullptr;
        float firstSample = 0.0f;
    };
    static Seen s_Seen[2];
    const auto read = [](DSP_STATE* state, float* in, float* out, unsigned length, int channels, int) -> RESULT {
        void* userData = nullptr;
        state->instance->getUserData(&userData);
        Seen& seen = *static_cast<Seen*>(userData);
        seen.out = out;
        // Read before the loop writes anything, so it shows what the block held when the callback
        // started.
        seen.firstSample = out[0];
        for (unsigned i = 0; i < length * static_cast<unsigned>(channels); ++i)
            out[i] = in[i] * 2.0f;
        return OK;
    };
    // 256 frames of stereo make a block of 512 samples.
    std::vector<float> whole(512, -1.0f);
    // One sample short of a block, which is enough for the library to turn this memory down.
    std::vector<float> partial(511, -1.0f);
    std::vector<float>* memory[2] = {&whole, &partial};
    // The chain is 0.25 from the source, then 0.5 after the first unit and 1.0 after the second.
    ChannelGroup* group = Group("fx");
    AffineUnit& source = NewUnit();
    source.scale = 0.0f;
    source.offset = 0.25f;
    ASSERT_EQ(group->addDSP(source.Create(m_System), nullptr), OK);
    DSP* units[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        s_Seen[i] = Seen();
        DSP_DESCRIPTION description = {};
        description.read = read;
        description.userdata = &s_Seen[i];
        description.outputbuffer = memory[i]->data();
        description.outputbuffersamples = static_cast<unsigned>(memory[i]->size());
        ASSERT_EQ(m_System->createDSP(&description, &units[i]), OK);
        ASSERT_EQ(group->addDSP(units[i], nullptr), OK);
    }

    // Each unit doubles what reaches it, whichever block it writes.
    EXPECT_FLOAT_EQ(Render(), 1.0f);
    EXPECT_EQ(s_Seen[0].out, whole.data());
    EXPECT_NE(s_Seen[1].out, partial.data());
    // Still the fill value, so the memory that was turned down was not written at its start
    // either.
    EXPECT_EQ(partial[0], -1.0f);
    for (const Seen& seen : s_Seen)
        EXPECT_NE(seen.out, nullptr);
    // Its block held the input before the callback ran.
    EXPECT_FLOAT_EQ(s_Seen[0].firstSample + s_Seen[1].firstSample, 0.25f + 0.5f);
    // The units are released while whole and partial still exist, because the first unit renders
    // into whole. Afterwards the source alone remains, at 0.25.
    for (DSP* unit : units)
        EXPECT_EQ(unit->release(), OK);
    EXPECT_FLOAT_EQ(Render(), 0.25f);
}

TEST_F(DSPGraphTest, ParametersUserDataAndInfo)
{
    // Each entry gives minimum, maximum and default, then name, label and description. Indices
    // start at 0, so parameter 2 is Cutoff.
    DSP_PARAMETERDESC parameters[3] = {
        {0.0f, 1.0f, 0.5f, "Mix", "%", "Dry and wet"},
        {-10.0f, 10.0f, 0.0f, "Gain", "dB", "Level"},
        {20.0f, 20000.0f, 1000.0f, "Cutoff", "Hz", "Corner"},
    };
    DSP_DESCRIPTION description = {};
    std::strcpy(description.name, "Three");
    description.numparameters = 3;
    description.paramdesc = parameters;
    DSP* dsp = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &dsp), OK);
    int count = 0;
    dsp->getNumParameters(&count);
    EXPECT_EQ(count, 3);
    char name[16];
    char label[16];
    char text[32];
    float min = 0;
    float max = 0;
    ASSERT_EQ(dsp->getParameterInfo(2, name, label, text, sizeof(text), &min, &max), OK);
    EXPECT_STREQ(name, "Cutoff");
    EXPECT_STREQ(label, "Hz");
    EXPECT_STREQ(text, "Corner");
    EXPECT_EQ(min, 20.0f);
    EXPECT_EQ(max, 20000.0f);
    float value = 0;
    // Nothing has been set yet, so this is the default from the description.
    ASSERT_EQ(dsp->getParameter(0, &value, nullptr, 0), OK);
    EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(dsp->setParameter(1, 5.0f), OK);
    dsp->getParameter(1, &value, nullptr, 0);
    EXPECT_EQ(value, 5.0f);
    // 11 exceeds the maximum of 10 and is refused, not clamped. Index 3 is one past the last
    // parameter.
    EXPECT_EQ(dsp->setParameter(1, 11.0f), ERR_INVALID_PARAM);
    EXPECT_EQ(dsp->setParameter(3, 0.0f), ERR_INVALID_PARAM);

    int marker = 0;
    dsp->setUserData(&marker);
    void* userData = nullptr;
    dsp->getUserData(&userData);
    EXPECT_EQ(userData, &marker);
    EXPECT_EQ(dsp->release(), OK);
}

TEST_F(DSPGraphTest, ConnectionsAnswerTheWalkAndRefuseLoops)
{
    AffineUnit& a = NewUnit();
    AffineUnit& b = NewUnit();
    DSP* first = a.Create(m_System);
    DSP* second = b.Create(m_System);
    DSPConnection* connection = nullptr;
    // This makes second an input of first, and so first an output of second. The reverse
    // connection would close a loop and is refused.
    ASSERT_EQ(first->addInput(second, &connection), OK);
    EXPECT_EQ(second->addInput(first, nullptr), 13);
    DSP* found = nullptr;
    ASSERT_EQ(second->getOutput(0, &found, nullptr), OK);
    EXPECT_EQ(found, first);
    ASSERT_EQ(connection->getInput(&found), OK);
    EXPECT_EQ(found, second);
    // The first flag drops the inputs and the second would drop the outputs; here second is cut
    // off from first.
    ASSERT_EQ(first->disconnectAll(true, false), OK);
    int inputs = -1;
    first->getNumInputs(&inputs);
    EXPECT_EQ(inputs, 0);
    // The index is out of range now. found still held second, so the null below shows that a
    // failing call clears the pointer.
    EXPECT_EQ(first->getInput(0, &found, nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(found, nullptr);
}
} // namespace

namespace
{
using namespace AudioKitTest;

// Shared by the mixer's callback and the releasing thread, hence atomic. late counts callbacks
// that ran although release had already returned; it must stay 0.
struct Probe
{
    std::atomic<int> calls{0};
    std::atomic<bool> released{false};
    std::atomic<int> late{0};
};

class DSPReleaseRaceTest : public CaptureFixture
{
};

// Another thread releases the unit while the mixer thread renders: once
// release has returned, no callback may run.
TEST_F(DSPReleaseRaceTest, NoCallbackAfterReleaseReturnsWhileTheMixerRuns)
{
    // Small blocks mean many callbacks, and 20 rounds vary the moment at which release meets one,
    // since the outcome depends on timing.
    Init(64);
    for (int round = 0; round < 20; ++round)
    {
        // Lives for one round only. The callback holds a pointer to it, so the unit has to be
        // released before the round ends.
        Probe probe;
        DSP_DESCRIPTION description = {};
        description.userdata = &probe;
        description.read = [](DSP_STATE* state, float*, float*, unsigned, int, int) -> RESULT {
            void* userData = nullptr;
            state->instance->getUserData(&userData);
            Probe* self = static_cast<Probe*>(userData);
            ++self->calls;
            if (self->released.load())
                ++self->late;
            return OK;
        };
        DSP* dsp = nullptr;
        ASSERT_EQ(m_System->createDSP(&description, &dsp), OK);
        ASSERT_EQ(m_Master->addDSP(dsp, nullptr), OK);
        // Waits for the first callback, so that release meets a mixer already using the unit. The
        // flag is set only after release has returned; set any earlier, it would count permitted
        // callbacks as late.
        std::thread releaser([&] {
            while (probe.calls.load() == 0)
                std::this_thread::yield();
            EXPECT_EQ(dsp->release(), OK);
            probe.released.store(true);
        });
        ASSERT_EQ(m_System->getOutputHandle()->advance(64 * 200), OK);
        // The unit was called before release, so the releaser has finished
        // or is finishing; the next blocks no longer reach the unit.
        releaser.join();
        // Four more blocks give a callback that survived the release a chance to show itself.
        ASSERT_EQ(m_System->getOutputHandle()->advance(64 * 4), OK);
        EXPECT_EQ(probe.late.load(), 0) << round;
        // Each round captures 204 blocks of 64 stereo frames, 26112 samples, which nothing here
        // reads; dropping them keeps the capture from growing.
        m_System->getOutputHandle()->clearCaptured();
        ASSERT_EQ(m_System->update(), OK);
    }
}
} // namespace

namespace
{
using namespace AudioKitTest;

using DSPRestartTest = CaptureFixture;

// A unit that outlives close and init renders in the new mixer's first block.
TEST_F(DSPRestartTest, UnitKeptAcrossARestartRendersAtOnce)
{
    // The first run uses blocks of 128 frames and the second uses 64, so the kept unit also has to
    // cope with a new block size.
    Init(128);
    AffineUnit& source = NewUnit();
    source.scale = 0.0f;
    source.offset = 0.75f;
    DSP* dsp = source.Create(m_System);
    ASSERT_EQ(m_Master->addDSP(dsp, nullptr), OK);
    ASSERT_EQ(m_System->getOutputHandle()->advance(128), OK);
    EXPECT_FLOAT_EQ(LastLeft(), 0.75f);

    ASSERT_EQ(m_System->close(), OK);
    ASSERT_EQ(m_System->setDSPBufferSize(64, 4), OK);
    ASSERT_EQ(m_System->init(32, 0, nullptr), OK);
    // The master group is fetched again, because the pointer from the first run does not carry
    // over. The unit itself is kept, but it must be added to the new master.
    ASSERT_EQ(m_System->getMasterChannelGroup(&m_Master), OK);
    ASSERT_EQ(m_Master->addDSP(dsp, nullptr), OK);
    ASSERT_EQ(m_System->getOutputHandle()->advance(64), OK);
    EXPECT_FLOAT_EQ(LastLeft(), 0.75f);
    // One block in each run, 128 / 128 and 64 / 64, makes two calls. A unit that missed the new
    // mixer's first block would leave the count at 1.
    EXPECT_EQ(source.calls, 2);
}
} // namespace
