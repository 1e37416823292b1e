// One update pass over 10,000 listed behaviours, beside a plain loop of
// 10,000 virtual calls: the pass's own cost is the difference (each node is
// moved back to the main list before its call).

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "bench/CountingBehaviour.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kBehaviourCount = 10000;

std::vector<CountingBehaviour*> MakeBehaviours()
{
    std::vector<CountingBehaviour*> behaviours;
    for (int i = 0; i < kBehaviourCount; ++i)
        behaviours.push_back(CountingBehaviour::Make());
    return behaviours;
}

void FreeBehaviours(std::vector<CountingBehaviour*>& behaviours)
{
    for (CountingBehaviour* behaviour : behaviours)
    {
        behaviour->node.Unlink();
        DeleteUnregisteredObject(behaviour);
    }
    behaviours.clear();
}

void BM_UpdatePass10000(benchmark::State& state)
{
    std::vector<CountingBehaviour*> behaviours = MakeBehaviours();
    {
        BehaviourManager manager;
        for (int i = 0; i < kBehaviourCount; ++i)
            manager.AddBehaviour(behaviours[i]->node, i % 4 - 2);
        for (auto _ : state)
            manager.Update();
    }
    benchmark::DoNotOptimize(behaviours.front()->calls);
    FreeBehaviours(behaviours);
}
BENCHMARK(BM_UpdatePass10000);

void BM_PlainVirtualCalls10000(benchmark::State& state)
{
    std::vector<CountingBehaviour*> behaviours = MakeBehaviours();
    std::vector<Behaviour*> targets(behaviours.begin(), behaviours.end());
    for (auto _ : state)
    {
        for (Behaviour* behaviour : targets)
            behaviour->Update();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(behaviours.front()->calls);
    FreeBehaviours(behaviours);
}
BENCHMARK(BM_PlainVirtualCalls10000);
} // namespace
