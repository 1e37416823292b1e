// An engine event with one float argument and four run-time listeners,
// invoked beside calling the same four callbacks directly (aim: within 2x,
// allocating nothing but the argument's box).

#include "bench/RatioReporter.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Scripts/EngineApi/Events/Events.h"

namespace
{
using OrvanEngine::OrvanAction;
using OrvanEngine::Events::OrvanEvent;
using Scripting::Ref;

// The callbacks of both benchmarks add into this one sum, and DoNotOptimize reads it after each
// loop so that their work can't be dropped. It isn't reset between benchmarks.
float s_Sum = 0.0f;

// The closure captures weight by value, so each delegate keeps its own. With weights 1 to 4, a
// value of 2 adds 2 + 4 + 6 + 8 = 20 to the sum.
Ref<OrvanAction<float>> MakeCallback(float weight)
{
    return Scripting::NewClosureDelegate<OrvanAction<float>>([weight](float value) { s_Sum += value * weight; });
}

void BM_EventInvokeFourListeners(benchmark::State& state)
{
    Ref<OrvanEvent<float>> event = OrvanEvent<float>::New();
    for (int i = 0; i < 4; ++i)
        event->AddListener(MakeCallback(float(i + 1)));
    float value = 0.0f;
    for (auto _ : state)
        event->Invoke(value += 1.0f);
    benchmark::DoNotOptimize(s_Sum);
}
BENCHMARK(BM_EventInvokeFourListeners);

void BM_FourDelegatesDirect(benchmark::State& state)
{
    // Made before the timed loop, as the listeners are above, so neither side pays for building
    // its closures.
    Ref<OrvanAction<float>> callbacks[4];
    for (int i = 0; i < 4; ++i)
        callbacks[i] = MakeCallback(float(i + 1));
    float value = 0.0f;
    for (auto _ : state)
    {
        value += 1.0f;
        for (const Ref<OrvanAction<float>>& callback : callbacks)
            callback->Invoke(value);
    }
    benchmark::DoNotOptimize(s_Sum);
}
BENCHMARK(BM_FourDelegatesDirect);
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    InstallEngineInternalCallRegistration();
    static const char* const kArgs[] = {"bench_engine_event"};
    // A failed start or assembly load ends the program with 1 before a benchmark runs, since both
    // need the runtime's types.
    if (!InitializeScriptingRuntime("", "", 1, kArgs))
        return 1;
    if (LoadScriptingAssembly("OrvanEngine") == nullptr)
        return 1;
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_EventInvokeFourListeners", "BM_FourDelegatesDirect", "aim: within 2x");
    CleanupScriptingRuntime();
    return result;
}
