// 1,000 Animators, each playing a three-state controller that cycles on
// exit times over clips of 10 transforms and 5 floats (positions streamed,
// rotations and floats dense): both passes of a frame (state machines,
// evaluation jobs, root motion, writes into the hierarchy) beside a plain
// loop that samples the same clips into arrays. Binding is done before the
// timing starts; each runs on 1 and 2 workers.

#include "ObjectModelBench.h"
#include "RatioReporter.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/ClipSampling.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Support/ClipBuilder.h"
#include "Tests/Support/ControllerBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// These sizes fix the work of a frame: 1,000 animators with 10 transforms and 5 floats each.
constexpr int kAnimators = 1000;
constexpr int kTransforms = 10;
constexpr int kFloats = 5;
constexpr int kStates = 3;
constexpr double kFrame = 1.0 / 60.0;

// Builds one clip; variant shifts the phase of the curves, so the three states play different data
// with the same layout and the same number of keys.
AnimationClip& MakeClip(int variant)
{
    using Encoding = ClipBuilder::Encoding;
    ClipBuilder builder;
    builder.SetTiming(0.f, 1.f, true);
    for (int t = 0; t < kTransforms; ++t)
    {
        // The curve is bound by the hash of the child's name. GetRig names its children "T0" to
        // "T9" in the same way; a change to either side alone would leave the curves without their
        // transforms.
        const std::uint32_t path = rotavex::CRC32(("T" + std::to_string(t)).c_str());
        std::vector<std::pair<float, Vector3f>> positions;
        std::vector<std::pair<float, Quaternionf>> rotations;
        // Five keys, at 0, 0.25, 0.5, 0.75 and 1 second.
        for (int k = 0; k <= 4; ++k)
        {
            const float time = float(k) / 4.f;
            const float angle = 0.3f * float(k + t + variant);
            positions.push_back({time, Vector3f(std::sin(angle), float(k), std::cos(angle))});
            // Half the angle goes into the sine and cosine, the usual form of a rotation about one
            // axis. As the squares of the two add up to 1, every key is already a unit quaternion.
            rotations.push_back({time, Quaternionf(0.f, std::sin(angle * 0.5f), 0.f, std::cos(angle * 0.5f))});
        }
        builder.AddPosition(Encoding::Streamed, path, positions);
        builder.AddRotation(Encoding::Dense, path, rotations);
    }
    for (int f = 0; f < kFloats; ++f)
    {
        GenericBinding binding;
        // The float curves are bound to the Animator and not to a child; MakeController declares
        // parameters with the same "F0" to "F4" hashes to receive them.
        binding.classID = Animator::kClassID;
        binding.attribute = rotavex::CRC32(("F" + std::to_string(f)).c_str());
        // Three keys go from f to variant and back: for f = 3 and variant = 1 the value runs 3, 1,
        // 3. Where f equals variant the curve is constant but is still sampled.
        builder.AddFloat(Encoding::Dense, binding, {{0.f, float(f)}, {0.5f, float(variant)}, {1.f, float(f)}});
    }
    auto& clip = *static_cast<AnimationClip*>(
        Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    builder.Build(clip);
    return clip;
}

// Expects kStates clips; state s plays clips[s], and a single layer and state machine hold all the
// states.
AnimatorController& MakeController(AnimationClip* const* clips)
{
    ControllerBuilder builder;
    // The clips' float curves animate these parameters, as curves bound to
    // the Animator itself do: without them the floats would have no target.
    for (int f = 0; f < kFloats; ++f)
        builder.parameters.push_back({rotavex::CRC32(("F" + std::to_string(f)).c_str()), 1, 0.f});
    builder.machines.push_back({});
    for (int s = 0; s < kStates; ++s)
    {
        ControllerBuilder::State state;
        state.nameID = std::uint32_t(s + 1);
        state.loop = true;
        // clipID is an index into the controller's clip list, which is filled below in the same
        // order, so the two loops have to agree.
        state.trees = {{ControllerBuilder::Node{.clipID = std::uint32_t(s)}}};
        ControllerBuilder::Transition next;
        // The states form a ring: 0 leads to 1, 1 to 2, and 2 wraps back to 0, so the controller
        // never comes to rest.
        next.destination = std::uint32_t((s + 1) % kStates);
        next.hasExitTime = true;
        // The clips last one second, so a state is left near its end after a short blend. During
        // the blend two states contribute, which the plain sampling loop has no counterpart for.
        next.exitTime = 0.9f;
        next.duration = 0.1f;
        state.transitions.push_back(next);
        builder.machines[0].states.push_back(state);
    }
    builder.layers.push_back({});
    auto& controller = *static_cast<AnimatorController*>(
        Produce(AnimatorController::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    // The constant is built with the controller's own allocator, since the controller keeps it
    // from here on.
    controller.SetControllerConstant(builder.Build(controller.GetAllocator()));
    for (int s = 0; s < kStates; ++s)
        controller.GetAnimationClips().push_back(PPtr<AnimationClip>(clips[s]->GetInstanceID()));
    // Called last, once both the constant and the clip list are in place.
    controller.FinishLoad(AwakeFromLoadMode::Default);
    return controller;
}

// The objects shared by both benchmarks; clips[s] is the clip of state s, which lets the plain
// loop pick the same data by index.
struct Rig
{
    AnimationClip* clips[kStates] = {};
    std::vector<Animator*> animators;
};

// Builds the scene on the first call and returns the same one afterwards. The library may call a
// benchmark body several times while it settles the iteration count, and two bodies use the rig,
// so rebuilding would add another 1,000 animators each time. The object model and director module
// must already be running.
Rig& GetRig()
{
    static Rig* s_Rig = [] {
        auto* rig = new Rig();
        for (int s = 0; s < kStates; ++s)
            rig->clips[s] = &MakeClip(s);
        AnimatorController& controller = MakeController(rig->clips);
        for (int a = 0; a < kAnimators; ++a)
        {
            GameObject& root = CreateGameObject("Root", {"Transform", "Animator"});
            for (int t = 0; t < kTransforms; ++t)
            {
                GameObject& child = CreateGameObject(("T" + std::to_string(t)).c_str(), {"Transform"});
                child.QueryTransform()->SetParent(root.QueryTransform(), TransformParentMode::LocalPositionStays);
            }
            auto* animator = root.QueryComponent<Animator>();
            animator->SetRuntimeAnimatorController(&controller);
            // Done after the children are attached and the controller is set, because binding
            // matches the clips' hashed paths with the hierarchy as it stands.
            animator->BuildBindings();
            rig->animators.push_back(animator);
        }
        return rig;
    }();
    return *s_Rig;
}

// What the director does for a frame of these Animators.
void RunFrame()
{
    DirectorModule& director = GetDirectorModule();
    // All clocks move before either stage runs, so both stages of the frame work with the same
    // time.
    for (PlayerRecord* record : director.GetFrameRecords())
        record->AdvanceTime(kFrame);
    director.ProcessStage(3);
    director.ProcessStage(4);
}

void BM_Animators(benchmark::State& state)
{
    Rig& rig = GetRig();
    // The queue is made anew for each run with the number of workers given by Arg and destroyed at
    // the end, so the runs with 1 and 2 workers share the rig but not the threads.
    CreateJobQueue(unsigned(state.range(0)));
    // One untimed frame takes up the work that only a first evaluation does.
    RunFrame();
    for (auto _ : state)
        RunFrame();
    state.SetItemsProcessed(state.iterations() * std::int64_t(rig.animators.size()));
    DestroyJobQueue();
}
// Wall time is used because work done on job threads would not show in the CPU time of the
// benchmark's own thread.
BENCHMARK(BM_Animators)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Each Animator's clip of the moment sampled into its own value array.
void BM_PlainSampling(benchmark::State& state)
{
    Rig& rig = GetRig();
    rotavex::memory::RotavexAllocator alloc(kMemAnimation);
    // One memory per clip and animator, stored clip by clip: the entry for clip s and animator a
    // is at s * 1000 + a, so clip 2 and animator 5 use entry 2005 of 3,000.
    std::vector<rotavex::ClipMemory*> memories;
    std::vector<rotavex::ClipOutput*> outputs;
    for (int s = 0; s < kStates; ++s)
    {
        const rotavex::Clip& clip = *rig.clips[s]->GetMuscleClip()->m_Clip;
        // A single output per clip is enough, since its values are copied out before the next
        // animator samples into it.
        outputs.push_back(rotavex::CreateClipOutput(clip, alloc));
        for (int a = 0; a < kAnimators; ++a)
            memories.push_back(rotavex::CreateClipMemory(clip, clip.GetCurveCount(), alloc));
    }
    // Each transform has 3 position and 4 rotation values, so an animator's slice is 10 * 7 + 5 =
    // 75 floats and the whole array 75,000.
    std::vector<float> values(std::size_t(kAnimators) * (kTransforms * 7 + kFloats));
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        // Whole seconds select the clip and the fraction is the time within it: at 4.25 seconds, 4
        // % 3 gives clip 1, sampled at 0.25.
        const int s = int(std::floor(time)) % kStates;
        const float local = float(time - std::floor(time));
        const rotavex::Clip& clip = *rig.clips[s]->GetMuscleClip()->m_Clip;
        rotavex::ClipOutput& output = *outputs[std::size_t(s)];
        const std::uint32_t count = clip.GetCurveCount();
        for (int a = 0; a < kAnimators; ++a)
        {
            rotavex::SampleClipCurves(clip, local, *memories[std::size_t(s * kAnimators + a)], output);
            float* out = &values[std::size_t(a) * (kTransforms * 7 + kFloats)];
            // The second bound keeps a clip with more curves than expected from writing into the
            // next animator's slice.
            for (std::uint32_t c = 0; c < count && c < kTransforms * 7 + kFloats; ++c)
                out[c] = output.values[c];
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kAnimators);
    // Memories and outputs go back through the allocator that made them, while it is still in
    // scope.
    for (rotavex::ClipMemory* memory : memories)
        rotavex::DestroyClipMemory(memory, alloc);
    for (rotavex::ClipOutput* output : outputs)
        rotavex::DestroyClipOutput(output, alloc);
}
BENCHMARK(BM_PlainSampling)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    BenchObjectModel::Start();
    CreateDirectorModule();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    // The plain loop runs on one thread, so it is the common base for both worker counts.
    reporter.PrintRatio("BM_Animators/1/real_time", "BM_PlainSampling/real_time", "aim within 2x");
    reporter.PrintRatio("BM_Animators/2/real_time", "BM_PlainSampling/real_time", "aim within 2x");
    // The animators are destroyed while the director module still exists, and the object model
    // ends after both.
    BenchObjectModel::DestroyRemainingObjects();
    DestroyDirectorModule();
    BenchObjectModel::End();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
