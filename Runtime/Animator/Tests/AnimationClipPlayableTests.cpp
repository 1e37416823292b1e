#include "Runtime/Animator/AnimationClipPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipBindings.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/AnimationLayerMixerPlayable.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Animator/rotavex/Tests/ClipTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Tests/Support/ClipBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

using namespace rotavex;

namespace
{
using Encoding = ClipBuilder::Encoding;

// Clips of one float ("Speed" on the Animator) rising from 0 to 1 over the
// clip's second, bound like an Animator binds its controller's clips.
class ClipPlayableTest : public rotavex::test::ClipTest
{
protected:
    void SetUp() override
    {
        ClipTest::SetUp();
        CreateDirectorModule();
        m_Clip = new (m_Alloc.Allocate(sizeof(AnimationClipPlayable), alignof(AnimationClipPlayable)))
            AnimationClipPlayable();
        m_Input.avatarInput = &m_AvatarInput;
        m_BodyMask = FullHumanPoseMask();
        m_Input.bodyMask = &m_BodyMask;
    }

    void TearDown() override
    {
        m_Clip->DestroyWithAllocator(m_Alloc);
        DestroyNodeOutput(m_Result, m_Alloc);
        DestroyValueArray(m_Defaults, m_Alloc);
        DestroyAnimationSetBindings(m_Bindings, m_Alloc);
        DestroyDirectorModule();
        ClipTest::TearDown();
    }

    // Three floats on the Animator ("Speed", "Lean", "Turn"), dense, streamed
    // and constant: float i goes from first + i to last over the second, but
    // the constant one, which stays at first + i.
    AnimationClip& NewEncodingsClip(float first, float last)
    {
        AnimationClip& clip = *ProduceObject<AnimationClip>();
        ClipBuilder builder;
        builder.SetTiming(0.f, 1.f, true);
        const char* names[] = {"Speed", "Lean", "Turn"};
        const Encoding encodings[] = {Encoding::Dense, Encoding::Streamed, Encoding::Constant};
        for (int i = 0; i < 3; ++i)
        {
            GenericBinding binding;
            binding.classID = 95;
            binding.attribute = CRC32(names[i]);
            const float start = first + float(i);
            builder.AddFloat(encodings[i], binding,
                             {{0.f, start}, {1.f, encodings[i] == Encoding::Constant ? start : last}});
        }
        builder.Build(clip);
        return clip;
    }

    AnimationClip& NewClip(bool loop, float rise = 1.f)
    {
        GenericBinding speed;
        speed.classID = 95;
        speed.attribute = CRC32("Speed");
        ClipBuilder builder;
        builder.SetTiming(0.f, 1.f, loop);
        builder.AddFloat(Encoding::Streamed, speed, {{0.f, 0.f}, {1.f, rise}});
        AnimationClip& clip = *ProduceObject<AnimationClip>();
        builder.Build(clip);
        return clip;
    }

    void Bind(std::vector<AnimationClip*> clips)
    {
        m_Bindings = CreateAnimationSetBindings(clips.data(), clips.size(), 1, nullptr, m_Alloc);
        ASSERT_NE(m_Bindings, nullptr);
        const ClipBindingSet& set = *m_Bindings->clipSet;
        m_Constant.valueConstant = set.genericConstant;
        m_Defaults = CreateValueArray(set.genericConstant, m_Alloc);
        m_Defaults->m_FloatValues[0] = -1.f;
        m_Constant.defaultValues = m_Defaults;
        m_Constant.clipBindings = set.clipBindings;
        m_Constant.clipBindingCount = std::int32_t(set.clipCount);
        m_Constant.bindingCountsStored = true;
        m_Result = CreateNodeOutput(set.genericConstant, false, false, false, m_Alloc);
        m_Output.result = m_Result;
    }

    void Prepare(std::uint32_t id, double previous, double now)
    {
        FrameInfo frame;
        frame.updateId = id;
        frame.previousTime = previous;
        frame.time = now;
        m_Clip->PrepareFrame(frame);
    }

    void Process()
    {
        m_Clip->AllocateMemory(m_Constant);
        m_Clip->ProcessAnimation(m_Constant, m_Input, m_Output);
    }

    float Value() const { return m_Result->values->m_FloatValues[0]; }
    std::uint8_t Written() const { return m_Result->mask->m_FloatValues[0]; }

    ClipEventWindow Window(float weight = 1.f)
    {
        dynamic_array<ClipEventWindow> windows(kMemTempAlloc);
        m_Clip->CollectAnimationEvents(windows, weight);
        EXPECT_EQ(windows.size(), 1u);
        return windows.empty() ? ClipEventWindow() : windows[0];
    }

    memory::RotavexAllocator m_Alloc{kMemAnimation};
    AnimationSetBindings* m_Bindings = nullptr;
    ValueArray* m_Defaults = nullptr;
    EvaluationConstant m_Constant;
    AvatarInput m_AvatarInput;
    HumanPoseMask m_BodyMask;
    EvaluationInput m_Input;
    NodeOutput* m_Result = nullptr;
    EvaluationOutput m_Output;
    AnimationClipPlayable* m_Clip = nullptr;
};

TEST_F(ClipPlayableTest, FramesAdvanceAPlayingClipOncePerFrameAndMarkTheFirstStep)
{
    m_Clip->m_PlaySpeed = 2.f;
    struct Step
    {
        std::uint32_t id;
        double previous, now;
        std::int32_t playState;
        float time;
        std::int32_t mask;
        std::int32_t first;
    };
    const Step steps[] = {
        {1, 0.0, 0.0, 1, 0.f, 0x80, 0},    // a zero step is no first step
        {2, 0.0, 0.1, 1, 0.2f, 0x01, 1},   // the first real step: entered
        {2, 0.0, 0.1, 1, 0.2f, 0x01, 1},   // the same frame again: nothing
        {3, 0.1, 0.2, 1, 0.4f, 0x80, 2},   // entered only once
        {4, 0.2, 0.3, 0, 0.4f, 0x80, 2},   // paused
        {5, 0.3, 0.4, 1, 0.6f, 0x80, 2},
    };
    for (const Step& s : steps)
    {
        m_Clip->SetPlayState(s.playState);
        Prepare(s.id, s.previous, s.now);
        EXPECT_NEAR(m_Clip->m_Time, s.time, 1e-6f) << s.id;
        EXPECT_EQ(m_Clip->m_MessageMask, s.mask) << s.id;
        EXPECT_EQ(m_Clip->m_FirstEvaluation, s.first) << s.id;
    }
}

TEST_F(ClipPlayableTest, TheClipIsBoundSampledAndReboundWhenReplaced)
{
    AnimationClip& rising = NewClip(false);
    AnimationClip& steep = NewClip(false, 4.f);
    AnimationClip& unbound = NewClip(false);
    Bind({&rising, &steep});

    m_Clip->SetClip(&rising);
    EXPECT_DOUBLE_EQ(m_Clip->GetDuration(), 1.0);
    {
        ScopedLogCapture log;
        m_Clip->SetDuration(5.0);
        ASSERT_EQ(log.GetMessages().size(), 1u);
        EXPECT_EQ(log.GetMessages()[0],
                  "Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip");
    }
    EXPECT_DOUBLE_EQ(m_Clip->GetDuration(), 1.0);

    m_Clip->SetTime(0.5);
    Process();
    EXPECT_EQ(m_Clip->GetBoundClip(), rising.GetMuscleClip());
    EXPECT_NEAR(Value(), 0.5f, 1e-5f);
    EXPECT_EQ(Written(), 1);
    EXPECT_TRUE(m_Output.ikOnFeet);

    m_Clip->SetClip(&steep);
    Process();
    EXPECT_EQ(m_Clip->GetBoundClip(), steep.GetMuscleClip());
    EXPECT_NEAR(Value(), 2.f, 1e-5f);

    // A clip the Animator has not bound writes nothing, or every value from
    // the default source when its state keeps values.
    m_Clip->SetClip(&unbound);
    Process();
    EXPECT_EQ(m_Clip->GetBoundClip(), nullptr);
    EXPECT_EQ(Written(), 0);
    m_Clip->m_WriteDefaults = false;
    Process();
    EXPECT_EQ(Written(), 1);
    EXPECT_FLOAT_EQ(Value(), -1.f);

    m_Clip->ResetBindings();
    EXPECT_FALSE(m_Clip->IsPrepared());
}

// The playable keeps its clip memory from frame to frame: what it writes
// must stay what a playable bound afresh writes, through seeks back and
// clips of other curve counts and encodings swapped in and out.
TEST_F(ClipPlayableTest, AKeptPlayableWritesWhatAFreshOneWritesAcrossFramesAndClipChanges)
{
    AnimationClip& rising = NewClip(true);
    AnimationClip& wide = NewEncodingsClip(1.f, -2.f);
    Bind({&rising, &wide});
    NodeOutput* fresh = CreateNodeOutput(m_Constant.valueConstant, false, false, false, m_Alloc);
    EvaluationOutput freshOutput{fresh, false};

    const struct
    {
        AnimationClip* clip;
        double time;
    } steps[] = {{&rising, 0.25}, {&rising, 0.75}, {&wide, 0.5}, {&wide, 0.1}, {&wide, 0.9}, {&rising, 0.4}, {&wide, 0.3}};
    for (const auto& step : steps)
    {
        m_Clip->SetClip(step.clip);
        m_Clip->SetTime(step.time);
        Process();

        auto* other = new (m_Alloc.Allocate(sizeof(AnimationClipPlayable), alignof(AnimationClipPlayable)))
            AnimationClipPlayable();
        other->SetClip(step.clip);
        other->SetTime(step.time);
        other->AllocateMemory(m_Constant);
        other->ProcessAnimation(m_Constant, m_Input, freshOutput);
        other->DestroyWithAllocator(m_Alloc);

        ASSERT_EQ(m_Result->values->m_FloatCount, fresh->values->m_FloatCount);
        for (std::uint32_t i = 0; i < fresh->values->m_FloatCount; ++i)
        {
            EXPECT_EQ(m_Result->mask->m_FloatValues[i], fresh->mask->m_FloatValues[i]) << step.time << " " << i;
            EXPECT_EQ(m_Result->values->m_FloatValues[i], fresh->values->m_FloatValues[i]) << step.time << " " << i;
        }
    }
    DestroyNodeOutput(fresh, m_Alloc);
}

// A sample lives only for the call that writes it, in room every clip
// playable the thread evaluates reuses: each must still write what it writes
// evaluated alone, whichever playable ran before it on the thread, a clip
// too wide for the room on the thread's stack included, and on job workers
// as on the main thread.
TEST_F(ClipPlayableTest, PlayablesEvaluatedInTurnWriteWhatEachWritesAlone)
{
    AnimationClip& rising = NewClip(true);
    AnimationClip& mixed = NewEncodingsClip(7.f, -9.f);
    AnimationClip& wide = *ProduceObject<AnimationClip>();
    constexpr int kWideFloats = 300;
    {
        ClipBuilder builder;
        builder.SetTiming(0.f, 1.f, true);
        for (int i = 0; i < kWideFloats; ++i)
        {
            GenericBinding binding;
            binding.classID = 95;
            binding.attribute = CRC32(("Wide" + std::to_string(i)).c_str());
            builder.AddFloat(i % 2 == 0 ? Encoding::Dense : Encoding::Streamed, binding,
                             {{0.f, float(i + 1)}, {1.f, float(3 * (i + 1))}});
        }
        builder.Build(wide);
    }
    Bind({&rising, &mixed, &wide});
    ASSERT_GT(wide.GetMuscleClip()->m_Clip->GetCurveCount(), 256u);

    struct Step
    {
        AnimationClip* clip;
        double time;
    };
    // Wide before and after narrow, and a clip after itself at another time.
    const Step steps[] = {{&wide, 0.5},   {&rising, 0.25}, {&mixed, 0.5},  {&wide, 0.75}, {&mixed, 0.1},
                          {&rising, 0.9}, {&rising, 0.4},  {&wide, 0.25},  {&mixed, 0.8}, {&rising, 0.6}};
    constexpr std::size_t kSteps = std::size(steps);

    struct Evaluation
    {
        AnimationClipPlayable* playable = nullptr;
        NodeOutput* result = nullptr;
        EvaluationOutput output;
        const EvaluationConstant* constant = nullptr;
        const EvaluationInput* input = nullptr;
    };
    auto makeEvaluations = [&](Evaluation (&evaluations)[kSteps]) {
        for (std::size_t i = 0; i < kSteps; ++i)
        {
            Evaluation& e = evaluations[i];
            e.playable = new (m_Alloc.Allocate(sizeof(AnimationClipPlayable), alignof(AnimationClipPlayable)))
                AnimationClipPlayable();
            e.playable->SetClip(steps[i].clip);
            e.playable->SetTime(steps[i].time);
            e.playable->AllocateMemory(m_Constant);
            e.result = CreateNodeOutput(m_Constant.valueConstant, false, false, false, m_Alloc);
            // Stale values must not show through.
            for (std::uint32_t f = 0; f < e.result->values->m_FloatCount; ++f)
                e.result->values->m_FloatValues[f] = 99.f;
            e.output.result = e.result;
            e.constant = &m_Constant;
            e.input = &m_Input;
        }
    };
    auto evaluate = [](Evaluation& e) { e.playable->ProcessAnimation(*e.constant, *e.input, e.output); };
    auto destroy = [&](Evaluation (&evaluations)[kSteps]) {
        for (Evaluation& e : evaluations)
        {
            e.playable->DestroyWithAllocator(m_Alloc);
            DestroyNodeOutput(e.result, m_Alloc);
        }
    };

    // Alone: each evaluated right after a run of the widest clip, the case
    // most likely to leave values behind, is checked against the curves.
    Evaluation alone[kSteps];
    makeEvaluations(alone);
    for (Evaluation& e : alone)
    {
        Evaluation before[kSteps];
        makeEvaluations(before);
        evaluate(before[0]);
        destroy(before);
        evaluate(e);
    }
    const std::uint32_t floatCount = alone[0].result->values->m_FloatCount;
    ASSERT_EQ(floatCount, std::uint32_t(kWideFloats) + 3);
    {
        // The references themselves: every curve of the wide clip (streamed
        // ones first, then dense past the stack's room) and the rising one.
        for (int i = 0; i < kWideFloats; ++i)
        {
            const std::string name = "Wide" + std::to_string(i);
            const std::int32_t v = FindValueIndex(m_Constant.valueConstant, CRC32(name.c_str()));
            ASSERT_GE(v, 0) << i;
            const std::uint32_t f = m_Constant.valueConstant->m_ValueArray[v].m_Index;
            EXPECT_NEAR(alone[0].result->values->m_FloatValues[f], 2.f * float(i + 1), 1e-2f) << i;
            EXPECT_EQ(alone[0].result->mask->m_FloatValues[f], 1) << i;
            EXPECT_EQ(alone[1].result->mask->m_FloatValues[f], 0) << i;
        }
        const std::int32_t speed = FindValueIndex(m_Constant.valueConstant, CRC32("Speed"));
        ASSERT_GE(speed, 0);
        EXPECT_NEAR(alone[1].result->values->m_FloatValues[m_Constant.valueConstant->m_ValueArray[speed].m_Index],
                    0.25f, 1e-5f);
    }

    auto expectAsAlone = [&](const Evaluation (&evaluations)[kSteps], const char* where) {
        for (std::size_t i = 0; i < kSteps; ++i)
            for (std::uint32_t f = 0; f < floatCount; ++f)
            {
                EXPECT_EQ(evaluations[i].result->mask->m_FloatValues[f], alone[i].result->mask->m_FloatValues[f])
                    << where << " step " << i << " float " << f;
                EXPECT_EQ(evaluations[i].result->values->m_FloatValues[f], alone[i].result->values->m_FloatValues[f])
                    << where << " step " << i << " float " << f;
            }
    };

    // In turn on this thread.
    {
        Evaluation inTurn[kSteps];
        makeEvaluations(inTurn);
        for (Evaluation& e : inTurn)
            evaluate(e);
        expectAsAlone(inTurn, "main thread");
        destroy(inTurn);
    }

    // Spread over two workers, each taking several in turn.
    {
        const bool ownQueue = GetJobQueue() == nullptr;
        if (ownQueue)
            CreateJobQueue(2);
        Evaluation onWorkers[kSteps];
        makeEvaluations(onWorkers);
        JobFence fence;
        ScheduleJobForEach(
            fence,
            [](void* userData, unsigned index) {
                Evaluation& e = static_cast<Evaluation*>(userData)[index];
                e.playable->ProcessAnimation(*e.constant, *e.input, e.output);
            },
            onWorkers, int(kSteps), nullptr);
        SyncFence(fence);
        if (ownQueue)
            DestroyJobQueue();
        expectAsAlone(onWorkers, "workers");
        destroy(onWorkers);
    }
    destroy(alone);
}

// A binding that counts fewer curves than its clip samples (a trailing
// constant no value animates) leaves the sample's last values unwritten by
// the sampling: they must read as from a fresh buffer, whatever sample the
// thread's room held before.
TEST_F(ClipPlayableTest, ValuesPastWhatTheSamplingWritesDoNotShowTheSampleBefore)
{
    AnimationClip& counted = NewEncodingsClip(1.f, -2.f);
    AnimationClip& before = NewEncodingsClip(20.f, 30.f);
    AnimationClip& other = NewEncodingsClip(-40.f, -50.f);
    Bind({&counted, &before, &other});
    ClipBindingSet& set = *m_Bindings->clipSet;
    const std::uint32_t sampled = counted.GetMuscleClip()->m_Clip->GetCurveCount();
    for (std::uint32_t i = 0; i < set.clipCount; ++i)
        if (set.clipBindings[i].clip == &counted)
            set.clipBindings[i].curveCount = sampled - 1;

    auto evaluate = [&](AnimationClip& clip, EvaluationOutput& output) {
        auto* playable = new (m_Alloc.Allocate(sizeof(AnimationClipPlayable), alignof(AnimationClipPlayable)))
            AnimationClipPlayable();
        playable->SetClip(&clip);
        playable->SetTime(0.5);
        playable->AllocateMemory(m_Constant);
        playable->ProcessAnimation(m_Constant, m_Input, output);
        playable->DestroyWithAllocator(m_Alloc);
    };
    NodeOutput* results[2] = {};
    AnimationClip* const previous[2] = {&before, &other};
    for (int k = 0; k < 2; ++k)
    {
        results[k] = CreateNodeOutput(m_Constant.valueConstant, false, false, false, m_Alloc);
        EvaluationOutput scratch{results[k], false};
        evaluate(*previous[k], scratch);
        EvaluationOutput output{results[k], false};
        evaluate(counted, output);
    }
    for (std::uint32_t f = 0; f < results[0]->values->m_FloatCount; ++f)
    {
        EXPECT_EQ(results[0]->values->m_FloatValues[f], results[1]->values->m_FloatValues[f]) << f;
        EXPECT_EQ(results[0]->mask->m_FloatValues[f], results[1]->mask->m_FloatValues[f]) << f;
    }
    for (NodeOutput* result : results)
        DestroyNodeOutput(result, m_Alloc);
}

// The result step gives its defaults to exactly the values no curve
// reached: a clip reaching all of them leaves none, as does one whose state
// keeps values, and a layer's value mask over a clip that reached all of
// them still takes the masked ones back.
TEST_F(ClipPlayableTest, TheResultStepTakesDefaultsForExactlyTheValuesNoCurveReached)
{
    AnimationClip& rising = NewClip(false);
    AnimationClip& wide = *ProduceObject<AnimationClip>();
    {
        ClipBuilder builder;
        builder.SetTiming(0.f, 1.f, false);
        for (const char* name : {"Speed", "Lean", "Turn"})
        {
            GenericBinding binding;
            binding.classID = 95;
            binding.attribute = CRC32(name);
            builder.AddFloat(Encoding::Constant, binding, {{0.f, 5.f}, {1.f, 5.f}});
        }
        builder.Build(wide);
    }
    Bind({&rising, &wide});
    ASSERT_EQ(m_Defaults->m_FloatCount, 3u);
    // The floats by name, with defaults -1, -2 and -3.
    std::uint32_t floats[3] = {};
    const char* names[] = {"Speed", "Lean", "Turn"};
    for (std::uint32_t k = 0; k < 3; ++k)
    {
        const std::int32_t v = FindValueIndex(m_Constant.valueConstant, CRC32(names[k]));
        ASSERT_GE(v, 0) << names[k];
        floats[k] = m_Constant.valueConstant->m_ValueArray[v].m_Index;
        m_Defaults->m_FloatValues[floats[k]] = -float(k + 1);
    }
    ValueArrayMask* onlySpeed = CreateValueArrayMask(m_Constant.valueConstant, m_Alloc);
    ClearValueArrayMask(onlySpeed);
    onlySpeed->m_FloatValues[floats[0]] = 1;

    AnimationLayerMixerPlayable* layers =
        new (m_Alloc.Allocate(sizeof(AnimationLayerMixerPlayable), alignof(AnimationLayerMixerPlayable)))
            AnimationLayerMixerPlayable();
    ASSERT_TRUE(ConnectInternal(m_Clip, layers, 0, -1));
    layers->SetInputWeight(0, 1.f);

    struct Case
    {
        const char* what;
        AnimationClip* clip;
        bool writeDefaults;
        const ValueArrayMask* layerMask;
        float expected[3];  // by name
        std::uint8_t unwritten[3];
    };
    const Case cases[] = {
        {"every value from curves", &wide, true, nullptr, {5.f, 5.f, 5.f}, {0, 0, 0}},
        {"two values without curves", &rising, true, nullptr, {0.5f, -2.f, -3.f}, {0, 1, 1}},
        {"keeping values", &rising, false, nullptr, {0.5f, -2.f, -3.f}, {0, 0, 0}},
        {"a layer masks out two", &wide, true, onlySpeed, {5.f, -2.f, -3.f}, {0, 1, 1}},
        {"every value again", &wide, true, nullptr, {5.f, 5.f, 5.f}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        m_Clip->SetClip(c.clip);
        m_Clip->SetTime(0.5);
        m_Clip->m_WriteDefaults = c.writeDefaults;
        layers->GetLayerSettings(0).valueMask = c.layerMask;
        // Stale values from the case before must not show through.
        for (std::uint32_t i = 0; i < 3; ++i)
            m_Result->values->m_FloatValues[i] = 99.f;
        layers->BeginEvaluation(m_Constant, nullptr);
        BeginAnimationResult(m_Constant, m_Input, m_Output);
        layers->ProcessAnimation(m_Constant, m_Input, m_Output);
        FinishAnimationResult(m_Constant, m_Input, m_Output);
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(m_Result->values->m_FloatValues[floats[k]], c.expected[k], 1e-5f) << c.what << " " << names[k];
            EXPECT_EQ(m_Result->mask->m_FloatValues[floats[k]], c.unwritten[k]) << c.what << " " << names[k];
        }
    }
    DisconnectInternal(layers, 0);
    layers->DestroyWithAllocator(m_Alloc);
    DestroyValueArrayMask(onlySpeed, m_Alloc);
}

// With root motion the record carries the animated gravity weight when the
// Animator names a value for it, else 1 (no root-motion node); velocities
// come back as per-frame deltas for the mixers.
TEST_F(ClipPlayableTest, TheGravityWeightIsTheAnimatedValueWhenOneIsNamed)
{
    AnimationClip& clip = NewClip(false);
    Bind({&clip});
    DestroyNodeOutput(m_Result, m_Alloc);
    m_Result = CreateNodeOutput(m_Constant.valueConstant, true, false, false, m_Alloc);
    m_Output.result = m_Result;
    m_Constant.hasRootMotion = true;
    m_Clip->SetClip(&clip);
    m_Clip->SetTime(0.25);
    for (const auto& [index, expected] : {std::pair{0, 0.25f}, std::pair{-1, 1.f}})
    {
        m_Constant.gravityWeightIndex = index;
        Process();
        EXPECT_NEAR(m_Result->motion->m_GravityWeight, expected, 1e-5f) << index;
    }
}

// A humanoid clip on an additive layer: its pose, with the root put back
// onto the motion, relative to the clip's reference pose (its start here),
// identity goals and no motion of its own.
TEST_F(ClipPlayableTest, AnAdditiveHumanoidClipGivesItsPoseRelativeToItsReferencePose)
{
    // Root x and height, the left foot's x and the first muscle of a
    // looping second, and the Animator float the generic values hold.
    GenericBinding speed;
    speed.classID = 95;
    speed.attribute = CRC32("Speed");
    ClipBuilder builder;
    builder.SetTiming(0.f, 1.f, true)
        .AddRootSlot(Encoding::Streamed, 7, {{0.f, 0.f}, {1.f, 1.f}})
        .AddRootSlot(Encoding::Streamed, 8, {{0.f, 1.f}, {0.5f, 1.1f}, {1.f, 1.f}})
        .AddRootSlot(Encoding::Streamed, 14, {{0.f, -0.2f}, {0.5f, 0.2f}, {1.f, -0.2f}})
        .AddRootSlot(Encoding::Streamed, 42, {{0.f, 0.f}, {1.f, 0.5f}})
        .AddFloat(Encoding::Streamed, speed, {{0.f, 0.f}, {1.f, 1.f}});
    AnimationClip& clip = BuildClip(builder, {7, 8, 14, 42});
    ClipMuscleConstant& muscle = *clip.GetMuscleClip();
    muscle.m_StartX.t = {0.f, 1.f, 0.f, 0.f};
    muscle.m_DeltaPose.m_RootX.t = {-1.f, 0.f, 0.f, 0.f};
    muscle.m_KeepOriginalPositionY = false;
    Bind({&clip});
    DestroyNodeOutput(m_Result, m_Alloc);
    m_Constant.isHumanoid = true;
    m_Result = CreateNodeOutput(m_Constant.valueConstant, false, true, false, m_Alloc);
    m_Output.result = m_Result;
    m_Clip->SetClip(&clip);
    m_Clip->m_PreviousTime = 0.25f;
    m_Clip->m_Time = 0.5f;

    Process();
    const HumanPose absolute = *m_Result->humanPose;
    const xform motion = m_Result->motion->m_MotionX;
    EXPECT_NEAR(motion.t.x, 0.5f, 1e-5f);
    EXPECT_NEAR(absolute.m_GoalArray[0].m_X.t.x, 0.2f, 1e-5f);
    EXPECT_NE(m_Result->motion->m_Velocity.x, 0.f);

    m_Input.additive = true;
    Process();
    const HumanPose& pose = *m_Result->humanPose;
    // The root back on the motion, less the reference root at the start.
    EXPECT_NEAR(pose.m_RootX.t.x, motion.t.x + absolute.m_RootX.t.x, 1e-5f);
    EXPECT_NEAR(pose.m_RootX.t.y, motion.t.y + absolute.m_RootX.t.y - 1.f, 1e-5f);
    // The muscle less its reference value, 0 at the start.
    EXPECT_NEAR(pose.m_DoFArray[0], 0.25f, 1e-5f);
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        EXPECT_EQ(goal.m_X.t.x, 0.f);
        EXPECT_EQ(goal.m_X.t.y, 0.f);
        EXPECT_EQ(goal.m_X.t.z, 0.f);
        EXPECT_EQ(goal.m_X.q.w, 1.f);
        EXPECT_EQ(goal.m_X.s.x, 1.f);
    }
    EXPECT_EQ(m_Result->motion->m_Velocity.x, 0.f);
    EXPECT_EQ(m_Result->motion->m_MotionX.t.x, 0.f);
    // The base pose is the additive pose too.
    ASSERT_NE(m_Result->humanPoseBase, nullptr);
    EXPECT_EQ(m_Result->humanPoseBase->m_DoFArray[0], pose.m_DoFArray[0]);
    // Generic values are relative to the reference as well: 0.5 less 0.
    EXPECT_NEAR(Value(), 0.5f, 1e-5f);
}

TEST_F(ClipPlayableTest, EventWindowsCoverTheFrameUnwrappedAndCutAtTheTransitionEnd)
{
    AnimationClip& clip = NewClip(true);
    AnimationEvent event;
    event.time = 0.f;
    event.functionName = "Step";
    clip.GetEvents().push_back(event);
    Bind({&clip});
    m_Clip->SetClip(&clip);
    m_Clip->m_StateInfo.speedMultiplier = 1.f;
    m_Clip->AllocateMemory(m_Constant);

    dynamic_array<ClipEventWindow> none(kMemTempAlloc);
    m_Clip->CollectAnimationEvents(none, 1.f);
    EXPECT_TRUE(none.empty()) << "not evaluated yet";

    // The first frame opens the window just before the start.
    Prepare(1, 0.0, 0.1);
    ClipEventWindow first = Window();
    EXPECT_NEAR(first.previousTime, -0.000001f, 1e-7f);
    EXPECT_NEAR(first.time, 0.1f, 1e-6f);
    EXPECT_EQ(first.clip, &clip);
    EXPECT_EQ(first.clipInstanceID, clip.GetInstanceID());

    // A wrap during the frame runs on past the length.
    m_Clip->SetMessageMask(AnimationClipPlayable::kNoMessage);
    m_Clip->m_PreviousTime = 0.9f;
    m_Clip->m_Time = 1.2f;
    ClipEventWindow wrapped = Window(0.5f);
    EXPECT_NEAR(wrapped.previousTime, 0.9f, 1e-5f);
    EXPECT_NEAR(wrapped.time, 1.2f, 1e-5f);
    EXPECT_FLOAT_EQ(wrapped.weight, 0.5f);

    dynamic_array<ClipEventWindow> silent(kMemTempAlloc);
    m_Clip->CollectAnimationEvents(silent, 0.f);
    EXPECT_TRUE(silent.empty()) << "weight 0 and no message";

    // Left in a fixed 0.25 s transition that began at 0.8 s: the window ends
    // at 1.05 s, even for a weight of 0.
    StateMachineMemory machine;
    machine.m_TransitionStartTime = 0.8f;
    machine.m_TransitionDuration = 0.25f;
    machine.m_FixedTransition = 1;
    m_Clip->m_StateMachineMemory = &machine;
    m_Clip->SetMessageMask(AnimationClipPlayable::kLeftMessage);
    for (const auto& [previous, now] : {std::pair{0.9f, 1.2f}, std::pair{0.95f, 1.5f}})
    {
        m_Clip->m_PreviousTime = previous;
        m_Clip->m_Time = now;
        const ClipEventWindow left = Window(0.f);
        EXPECT_NEAR(left.time, 1.05f, 1e-5f) << previous;
        EXPECT_LE(left.previousTime, left.time) << previous;
    }
}
} // namespace
