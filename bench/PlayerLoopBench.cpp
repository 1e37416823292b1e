// One whole frame of the player loop with 1,000 behaviours listed for Update,
// beside the bare update pass over the same behaviours: what the frame adds
// around the scripts is the difference (aim: the frame within 2x).

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "bench/CountingBehaviour.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kBehaviourCount = 1000;

std::vector<CountingBehaviour*> s_Behaviours;

// The object model with the managers a frame reads (time, delayed calls,
// input, build settings) and the behaviours listed for Update.
void StartEngine()
{
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    for (int slot : {ManagerContext::kPlayerSettings, ManagerContext::kInputManager, ManagerContext::kTimeManager,
                     ManagerContext::kDelayedCallManager, ManagerContext::kBuildSettings})
    {
        auto* manager = static_cast<GameManager*>(
            Produce(GetManagerContext().m_ManagerClassIDs[slot], 0, kMemBaseObject, ObjectCreationMode::Default));
        manager->Reset();
        SetGlobalManager(slot, manager);
    }
    GetTimeManager()->ResetTime(true);
    for (int i = 0; i < kBehaviourCount; ++i)
    {
        s_Behaviours.push_back(CountingBehaviour::Make());
        GetBehaviourManager().AddBehaviour(s_Behaviours.back()->node, 0);
    }
}

void BM_FrameWith1000Behaviours(benchmark::State& state)
{
    for (auto _ : state)
        PlayerLoop(true);
    benchmark::DoNotOptimize(s_Behaviours.front()->calls);
}
BENCHMARK(BM_FrameWith1000Behaviours);

void BM_UpdatePass1000Behaviours(benchmark::State& state)
{
    for (auto _ : state)
        GetBehaviourManager().Update();
    benchmark::DoNotOptimize(s_Behaviours.front()->calls);
}
BENCHMARK(BM_UpdatePass1000Behaviours);
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    StartEngine();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_FrameWith1000Behaviours", "BM_UpdatePass1000Behaviours", "aim: at most 2x");
    return result;
}
