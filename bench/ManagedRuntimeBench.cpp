// Managed allocation and collection beside the system allocator: small
// objects, short strings, and a full collection with 1,000,000 live objects.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    class BenchNode final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(BenchNode)
    public:
        Scripting::Ref<BenchNode> m_Next;
        Scripting::Ref<System::Object> m_Payload;
        std::int32_t m_Value;
    };

    constexpr const char kShortText[] = "Bass boost on L1";  // 16 characters
    constexpr int kLiveObjects = 1000000;

    void ManagedNewObject(benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize(NewScriptingObject(BenchNode::s_ScriptingClass));
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(ManagedNewObject);

    void MallocZeroedObject(benchmark::State& state)
    {
        for (auto _ : state)
        {
            void* block = std::calloc(1, sizeof(BenchNode));
            benchmark::DoNotOptimize(block);
            std::free(block);
        }
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(MallocZeroedObject);

    void ManagedNewString(benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize(NewScriptingStringWithLength(kShortText, sizeof(kShortText) - 1));
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(ManagedNewString);

    void MallocStringCopy(benchmark::State& state)
    {
        // The same UTF-16 payload (length, units, terminator) copied into a
        // malloc block.
        char16_t units[sizeof(kShortText)];
        for (std::size_t i = 0; i < sizeof(kShortText); ++i)
            units[i] = char16_t(kShortText[i]);
        for (auto _ : state)
        {
            auto* block = static_cast<char*>(std::malloc(4 + sizeof(units)));
            std::int32_t length = sizeof(kShortText) - 1;
            std::memcpy(block, &length, 4);
            std::memcpy(block + 4, units, sizeof(units));
            benchmark::DoNotOptimize(block);
            std::free(block);
        }
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(MallocStringCopy);

    void FullCollectionWithOneMillionLiveObjects(benchmark::State& state)
    {
        // Half the objects sit in one array, the other half hang off them as
        // payloads, so marking follows both array slots and fields.
        auto roots = Scripting::ArrayRef<Scripting::Ref<BenchNode>>::New(kLiveObjects / 2);
        for (int i = 0; i < kLiveObjects / 2; ++i)
        {
            Scripting::Ref<BenchNode> node = static_cast<BenchNode*>(NewScriptingObject(BenchNode::s_ScriptingClass));
            node->m_Payload = NewScriptingObject(BenchNode::s_ScriptingClass);
            roots[i] = node;
        }
        for (auto _ : state)
            CollectScriptingGarbage();
        benchmark::DoNotOptimize(roots.Get());
        state.counters["live"] = kLiveObjects;
    }
    BENCHMARK(FullCollectionWithOneMillionLiveObjects)->Unit(benchmark::kMillisecond);

    void MallocAndFreeOneMillionBlocks(benchmark::State& state)
    {
        std::vector<void*> blocks(kLiveObjects);
        for (auto _ : state)
        {
            for (void*& block : blocks)
                block = std::calloc(1, sizeof(BenchNode));
            benchmark::DoNotOptimize(blocks.data());
            for (void* block : blocks)
                std::free(block);
        }
    }
    BENCHMARK(MallocAndFreeOneMillionBlocks)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    static const char* const kArgs[] = {"bench_managed_runtime"};
    if (!InitializeScriptingRuntime("", "", 1, kArgs))
        return 1;
    Scripting::RegisterClass<BenchNode>(CreateScriptingImage("Bench.dll"), "Bench", "BenchNode",
                                        GetScriptingCorlibClasses().m_Object);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupScriptingRuntime();
    return 0;
}
