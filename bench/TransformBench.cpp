// Cost of the transform queries that renderers, cameras and physics make
// every frame (world position and matrix of a node 1, 8 and 32 levels deep:
// nothing is cached, so each walks the parent chain), and of one change
// dispatch over a 10,000-node hierarchy (the marking walk, the propagation of
// the pending bits and the delivery to every interested node).

#include "bench/RatioReporter.h"
#include "ObjectModelBench.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
Transform* NewTransform()
{
    Transform* transform =
        static_cast<Transform*>(Produce(Transform::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    transform->Reset();
    transform->FinishLoad(AwakeFromLoadMode::Created);
    return transform;
}

// A chain of depth + 1 transforms with rotations, offsets and scales; the
// deepest one is returned.
Transform* MakeChain(int depth)
{
    Transform* node = NewTransform();
    for (int i = 0; i < depth; ++i)
    {
        Transform* child = NewTransform();
        child->SetLocalTRSAndNotify(Vector3f(1.0f, 0.5f * i, -0.25f),
                                    EulerToQuaternion(Vector3f(0.1f * i, 0.2f, -0.05f * i)),
                                    Vector3f(1.01f, 0.99f, 1.0f));
        child->SetParent(node, TransformParentMode::LocalPositionStays);
        node = child;
    }
    return node;
}

void BM_WorldPosition(benchmark::State& state)
{
    const Transform* leaf = MakeChain(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetPosition());
}
BENCHMARK(BM_WorldPosition)->Arg(1)->Arg(8)->Arg(32);

void BM_LocalToWorldMatrix(benchmark::State& state)
{
    const Transform* leaf = MakeChain(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetLocalToWorldMatrix());
}
BENCHMARK(BM_LocalToWorldMatrix)->Arg(1)->Arg(8)->Arg(32);

// 1 root, 99 children with 100 children each: 10,000 nodes. With argument 1
// every node takes an interest in "OnTransformChanged" and is delivered the
// message; with 0 only the bookkeeping runs.
void BM_DispatchOver10000Nodes(benchmark::State& state)
{
    Transform* root = NewTransform();
    std::vector<Transform*> nodes{root};
    for (int i = 0; i < 99; ++i)
    {
        Transform* branch = NewTransform();
        branch->SetParent(root, TransformParentMode::LocalPositionStays);
        nodes.push_back(branch);
        for (int j = 0; j < 100; ++j)
        {
            Transform* leaf = NewTransform();
            leaf->SetParent(branch, TransformParentMode::LocalPositionStays);
            nodes.push_back(leaf);
        }
    }
    for (Transform* node : nodes)
        node->SupportedMessagesDidChange(state.range(0) != 0 ? 8 : 0);

    for (auto _ : state)
        root->SendTransformChanged(kPositionChanged);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nodes.size()));
}
BENCHMARK(BM_DispatchOver10000Nodes)->Arg(0)->Arg(1);
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    BenchObjectModel::Start();
    benchmark::Initialize(&argc, argv);
    {
        // Records a run that errors as a failed figure.
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    BenchObjectModel::Stop();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return 0;
}
