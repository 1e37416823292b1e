// One update pass over 10,000 listed behaviours, beside a plain loop of
// 10,000 virtual calls: the pass's own cost is the difference (each node is
// moved back to the main list before its call).

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"

#include <benchmark/benchmark.h>

#include <new>
#include <vector>

namespace
{
constexpr int kBehaviourCount = 10000;

// A behaviour outside the registry: the pass needs nothing but the object
// and its node.
class CountingBehaviour final : public Behaviour
{
public:
    static CountingBehaviour* Make()
    {
        void* memory = LabelledNew(sizeof(CountingBehaviour), kMemBaseObject, 16, "", 0);
        return new (memory) CountingBehaviour(kMemBaseObject);
    }

    void Update() override { ++calls; }
    void AddToManager() override {}
    void RemoveFromManager() override { node.Unlink(); }

    BehaviourListNode node{this};
    int calls = 0;

private:
    explicit CountingBehaviour(MemoryLabel label) : Behaviour(label) {}
};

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
