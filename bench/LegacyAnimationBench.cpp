// The legacy Animation component's Sample of one clip that drives 1,000
// position curves on 1,000 child transforms, beside a plain loop that
// evaluates the same curves into the same positions: what the component
// adds (binding checks, state masks, weights, change notifications) over
// the bare evaluation and write.

#include "ObjectModelBench.h"
#include "RatioReporter.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Samples a clip through the Animation component and, for comparison, evaluates the clip's curves
// directly and writes the results to the same transforms. Both benchmarks share one rig, which
// GetRig builds on first use, and both step time by 0.016 from zero. The object model must be
// running before the rig is built, so main starts it ahead of the benchmarks and stops it after
// the ratio is printed.
constexpr int kChildren = 1000;

// children[i] is the transform driven by position curve i of the clip; the plain loop pairs them
// by index alone, so both must be filled in the same order.
struct Rig
{
    Animation* animation = nullptr;
    AnimationState* state = nullptr;
    AnimationClip* clip = nullptr;
    std::vector<Transform*> children;
};

Rig& GetRig()
{
    // The static initialiser runs once. The benchmark library may call a benchmark function
    // several times while it settles the iteration count, and those calls all get this rig instead
    // of adding another root and clip.
    static Rig* s_Rig = [] {
        auto* rig = new Rig();
        GameObject& root = CreateGameObject("Root", {"Transform", "Animation"});
        rig->animation = root.QueryComponent<Animation>();
        rig->clip = static_cast<AnimationClip*>(
            Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
        rig->clip->SetName("Wave");
        rig->clip->SetLegacy(true);
        rig->clip->SetWrapMode(2);
        for (int i = 0; i < kChildren; ++i)
        {
            const std::string name = "C" + std::to_string(i);
            GameObject& child = CreateGameObject(name.c_str(), {"Transform"});
            child.QueryTransform()->SetParent(root.QueryTransform(), TransformParentMode::LocalPositionStays);
            rig->children.push_back(child.QueryTransform());
            AnimationClip::Vector3Curve& curve = rig->clip->GetPositionCurves().emplace_back();
            // The path is the child's own name, such as "C7", because the children hang directly
            // below the root that holds the Animation.
            curve.path = name;
            for (int k = 0; k <= 4; ++k)
            {
                // Keys sit at times 0 to 4. Only x varies irregularly: y equals the key's time,
                // and z keeps the same value across a child's keys.
                KeyframeTpl<Vector3f> key(float(k), Vector3f(std::sin(float(i + k)), float(k), std::cos(float(i))));
                // The slopes suit y and z exactly: y rises by 1 per unit of time and z stays flat,
                // so those two are a straight line and a constant.
                key.inSlope = key.outSlope = Vector3f(0.5f, 1.0f, 0.0f);
                curve.curve.AddKey(key);
            }
        }
        // The clip is finished only after its curves are in, and adding it yields the state that
        // both benchmarks use.
        rig->clip->FinishLoad(AwakeFromLoadMode::Default);
        rig->state = rig->animation->AddClip(*rig->clip);
        rig->animation->PlayNow(*rig->state, true);
        return rig;
    }();
    return *s_Rig;
}

void BM_Sample(benchmark::State& state)
{
    Rig& rig = GetRig();
    double t = 0.0;
    for (auto _ : state)
    {
        // The time is set by hand, so sampling does not depend on a running frame clock.
        rig.state->SetTime(t);
        rig.animation->Sample();
        t += 0.016;
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}

void BM_PlainLoop(benchmark::State& state)
{
    Rig& rig = GetRig();
    AnimationClip::Vector3Curves& curves = rig.clip->GetPositionCurves();
    double t = 0.0;
    for (auto _ : state)
    {
        // t keeps growing, while the keys end at 4, which is reached after 250 steps. The state's
        // own wrapping is therefore applied before the curves are evaluated.
        const float time = rig.state->WrapTime(t);
        for (int i = 0; i < kChildren; ++i)
            rig.children[std::size_t(i)]->SetLocalPosition(curves[std::size_t(i)].curve.Evaluate(time));
        t += 0.016;
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    BenchObjectModel::Start();
    benchmark::RegisterBenchmark("LegacyAnimation/sample_1000_positions", BM_Sample)->UseRealTime();
    benchmark::RegisterBenchmark("LegacyAnimation/plain_curve_loop", BM_PlainLoop)->UseRealTime();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    // The names must match those registered above plus the "/real_time" that UseRealTime adds.
    reporter.PrintRatio("LegacyAnimation/sample_1000_positions/real_time", "LegacyAnimation/plain_curve_loop/real_time",
                        "within 1.5");
    BenchObjectModel::Stop();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
