// Managed allocation and collection beside the system allocator: small
// objects, short strings, and a full collection with 1,000,000 live objects.
// Method invocation through a registered method's invoker beside a direct
// C++ call of the same method (aim: within 3x).

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include "bench/RatioReporter.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
    // Sets managed allocation, string creation, full collection and method invocation beside plain
    // C++ or malloc counterparts. BenchNode is the object they share: it is allocated by the
    // object benchmarks, linked into a large live set for the collection, and called through its
    // two methods for the invocation costs. Benchmarks are registered during static initialisation
    // but run from main, which first starts the runtime, registers the class and looks up both
    // method handles. Ratios are printed only for the invocation benchmarks.
    class BenchNode final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(BenchNode)
    public:
        Scripting::Ref<BenchNode> m_Next;
        Scripting::Ref<System::Object> m_Payload;
        std::int32_t m_Value;

        // Not inlined, so both forms pay for one real call of the body.
        [[gnu::noinline]] std::int32_t Accumulate(std::int32_t amount, Scripting::Ref<System::Object> payload)
        {
            m_Value += amount;
            m_Payload = payload;
            return m_Value;
        }
        [[gnu::noinline]] void Touch() { ++m_Value; }
    };

    // Both handles stay null until main has registered the class, so the invoker benchmarks may
    // only run after that.
    ScriptingMethodPtr s_Accumulate = nullptr;
    ScriptingMethodPtr s_Touch = nullptr;

    constexpr const char kShortText[] = "Bass boost on L1";  // 16 characters
    constexpr int kLiveObjects = 1000000;

    void ManagedNewObject(benchmark::State& state)
    {
        // Nothing keeps the new object, so it is garbage at once, and the loop also bears any
        // collections that the allocations set off.
        for (auto _ : state)
            benchmark::DoNotOptimize(NewScriptingObject(BenchNode::s_ScriptingClass));
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(ManagedNewObject);

    void MallocZeroedObject(benchmark::State& state)
    {
        for (auto _ : state)
        {
            // calloc gives zeroed memory of the same object size. The free is part of each
            // iteration, so the whole life of a block is timed here.
            void* block = std::calloc(1, sizeof(BenchNode));
            benchmark::DoNotOptimize(block);
            std::free(block);
        }
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(MallocZeroedObject);

    void ManagedNewString(benchmark::State& state)
    {
        // sizeof counts the terminator, so 17 - 1 passes the 16 characters.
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
        // Widening runs over all 17 chars, terminator included, and happens before the loop, so
        // only allocation, copying and freeing are timed.
        for (std::size_t i = 0; i < sizeof(kShortText); ++i)
            units[i] = char16_t(kShortText[i]);
        for (auto _ : state)
        {
            // 4 bytes for the length plus 17 units of 2 bytes make a block of 38 bytes.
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
            // The node is held in a local while its payload is allocated, and it enters the array
            // only once both exist.
            Scripting::Ref<BenchNode> node = static_cast<BenchNode*>(NewScriptingObject(BenchNode::s_ScriptingClass));
            node->m_Payload = NewScriptingObject(BenchNode::s_ScriptingClass);
            roots[i] = node;
        }
        for (auto _ : state)
            CollectScriptingGarbage();
        // Using the array after the loop keeps its reference in use through the last collection;
        // otherwise the optimiser could drop it early and leave the collector less to mark.
        benchmark::DoNotOptimize(roots.Get());
        state.counters["live"] = kLiveObjects;
    }
    BENCHMARK(FullCollectionWithOneMillionLiveObjects)->Unit(benchmark::kMillisecond);

    void MallocAndFreeOneMillionBlocks(benchmark::State& state)
    {
        // The pointer table is allocated once, outside the timing.
        std::vector<void*> blocks(kLiveObjects);
        for (auto _ : state)
        {
            // All blocks are allocated before any is freed, so the allocator really holds a
            // million at once and cannot keep handing back the same one.
            for (void*& block : blocks)
                block = std::calloc(1, sizeof(BenchNode));
            benchmark::DoNotOptimize(blocks.data());
            for (void* block : blocks)
                std::free(block);
        }
    }
    BENCHMARK(MallocAndFreeOneMillionBlocks)->Unit(benchmark::kMillisecond);
}

namespace
{
    void DirectMethodCall(benchmark::State& state)
    {
        auto* node = static_cast<BenchNode*>(NewScriptingObject(BenchNode::s_ScriptingClass));
        ScriptingObjectPtr payload = NewScriptingObject(BenchNode::s_ScriptingClass);
        std::int32_t amount = 1;
        for (auto _ : state)
        {
            // Makes the compiler assume that amount may have changed, so it cannot build the call
            // around a known constant.
            benchmark::DoNotOptimize(amount);
            benchmark::DoNotOptimize(node->Accumulate(amount, payload));
        }
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(DirectMethodCall);

    void MethodCallThroughInvoker(benchmark::State& state)
    {
        // The arguments as the invocation layer passes them: the int by
        // address, the reference as itself; the result comes back boxed.
        ScriptingObjectPtr node = NewScriptingObject(BenchNode::s_ScriptingClass);
        ScriptingObjectPtr payload = NewScriptingObject(BenchNode::s_ScriptingClass);
        std::int32_t amount = 1;
        void* arguments[] = {&amount, payload};
        // The invoker is read once before the loop, so the timing covers the call and the boxing
        // of its result, not the lookup.
        ScriptingInvoker invoker = s_Accumulate->m_Invoker;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(arguments);
            benchmark::DoNotOptimize(invoker(node, arguments));
        }
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(MethodCallThroughInvoker);

    void MethodCallThroughValueInvoker(benchmark::State& state)
    {
        // The same call through the typed invoke: the int lands in place.
        ScriptingObjectPtr node = NewScriptingObject(BenchNode::s_ScriptingClass);
        ScriptingObjectPtr payload = NewScriptingObject(BenchNode::s_ScriptingClass);
        std::int32_t amount = 1;
        std::int32_t result = 0;
        void* arguments[] = {&amount, payload};
        ScriptingExceptionPtr exception = nullptr;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(arguments);
            // The result is written straight into the 32-bit integer, whose type has to match what
            // Accumulate returns.
            benchmark::DoNotOptimize(InvokeScriptingMethodValue(s_Accumulate, node, arguments, &result, &exception));
            benchmark::DoNotOptimize(result);
        }
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(MethodCallThroughValueInvoker);

    void VoidMethodCallThroughInvoker(benchmark::State& state)
    {
        // Without the boxed result: what per-frame messages pay.
        ScriptingObjectPtr node = NewScriptingObject(BenchNode::s_ScriptingClass);
        ScriptingExceptionPtr exception = nullptr;
        // Touch takes no parameters, so no argument array is passed.
        for (auto _ : state)
            benchmark::DoNotOptimize(InvokeScriptingMethod(s_Touch, node, nullptr, &exception));
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(VoidMethodCallThroughInvoker);

    void DirectVoidMethodCall(benchmark::State& state)
    {
        auto* node = static_cast<BenchNode*>(NewScriptingObject(BenchNode::s_ScriptingClass));
        for (auto _ : state)
        {
            // Hides the pointer's origin from the optimiser, so each Touch stays a real call on an
            // object it knows nothing about.
            benchmark::DoNotOptimize(node);
            node->Touch();
        }
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(DirectVoidMethodCall);
}

int main(int argc, char** argv)
{
    static const char* const kArgs[] = {"bench_managed_runtime"};
    if (!InitializeScriptingRuntime("", "", 1, kArgs))
        return 1;
    // Registration has to come before any benchmark runs, since they create objects through
    // BenchNode::s_ScriptingClass.
    Scripting::ClassBuilder<BenchNode> builder(CreateScriptingImage("Bench.dll"), "Bench", "BenchNode",
                                               GetScriptingCorlibClasses().m_Object);
    ORVAN_SCRIPTING_FIELD(builder, m_Next);
    ORVAN_SCRIPTING_FIELD(builder, m_Payload);
    ORVAN_SCRIPTING_FIELD(builder, m_Value);
    // The order of these two registrations matters, because the handles are fetched by position
    // below: Accumulate is 0 and Touch is 1.
    ORVAN_SCRIPTING_METHOD(builder, Accumulate);
    ORVAN_SCRIPTING_METHOD(builder, Touch);
    ScriptingClassPtr klass = builder.Register();
    std::vector<ScriptingMethodPtr> methods;
    GetScriptingClassMethods(klass, methods);
    // at() throws if the class reports fewer methods than expected, rather than handing out an
    // invalid handle.
    s_Accumulate = methods.at(0);
    s_Touch = methods.at(1);
    {
        // The reporter lives in its own scope, so it is gone before the runtime is cleaned up.
        RatioReporter reporter;
        // A failed run returns here, so no ratios are printed from incomplete results.
        if (RunWithRatios(argc, argv, reporter) != 0)
            return 1;
        std::printf("\nCost relative to the direct call (lower is faster):\n");
        reporter.PrintRatio("MethodCallThroughInvoker", "DirectMethodCall", "for reference");
        reporter.PrintRatio("MethodCallThroughValueInvoker", "DirectMethodCall", "for reference");
        // The void call gets its own baseline, because Touch does less work than Accumulate and
        // takes no arguments.
        reporter.PrintRatio("VoidMethodCallThroughInvoker", "DirectVoidMethodCall", "for reference");
    }
    CleanupScriptingRuntime();
    return 0;
}
