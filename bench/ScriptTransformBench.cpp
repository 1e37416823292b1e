// A transform's position read and written from script code (the wrapper's
// property through its internal call, a value by the address of a local)
// beside the same read and write on the native transform, in one run;
// aim: within 2x. The main of this program starts the script runtime with
// the engine API and the object model.

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Vectors.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

namespace
{
// Set by StartEngine and destroyed by StopEngine. Native and Script dereference it unchecked, so
// they may be called only between the two.
GameObject* s_Holder = nullptr;

::Transform& Native()
{
    return *s_Holder->QueryTransform();
}

// Reaches the wrapper through the native transform, so both sides work on the same object. The
// cast is unchecked; StartEngine has already refused to go on if the cached script object is null.
OrvanEngine::Transform& Script()
{
    return *static_cast<OrvanEngine::Transform*>(Native().GetCachedScriptingObject());
}

// The transform is resolved once before the loop, so that only the read itself is timed.
void BM_NativeGetPosition(benchmark::State& state)
{
    ::Transform& transform = Native();
    for (auto _ : state)
        benchmark::DoNotOptimize(transform.GetPosition());
}
BENCHMARK(BM_NativeGetPosition);

// The wrapper is also resolved up front. What remains is the property getter with its call into
// the engine, which is the cost set against the native read.
void BM_ScriptGetPosition(benchmark::State& state)
{
    OrvanEngine::Transform& transform = Script();
    for (auto _ : state)
        benchmark::DoNotOptimize(transform.get_position());
}
BENCHMARK(BM_ScriptGetPosition);

void BM_NativeSetPosition(benchmark::State& state)
{
    ::Transform& transform = Native();
    float x = 0.0f;
    for (auto _ : state)
    {
        // The step comes before the write, so the first position written is (1, 2, 3) and the
        // position the object started with plays no part.
        x += 1.0f;
        transform.SetPosition(Vector3f(x, 2.0f, 3.0f));
    }
    // Reads the last written position back once the timed loop is over, so the writes have a
    // visible use without adding to the measurement.
    benchmark::DoNotOptimize(transform.GetPosition());
}
BENCHMARK(BM_NativeSetPosition);

void BM_ScriptSetPosition(benchmark::State& state)
{
    OrvanEngine::Transform& transform = Script();
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        // The vector is built inside the loop here and in the native version, so its construction
        // counts on both sides.
        transform.set_position(OrvanEngine::Vector3(x, 2.0f, 3.0f));
    }
    benchmark::DoNotOptimize(transform.get_position());
}
BENCHMARK(BM_ScriptSetPosition);

// Builds from the bottom up: the registry, the event manager, the classes, and then the
// MonoManager, which Produce can make only once its class is known.
bool StartEngine()
{
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    auto* manager =
        static_cast<MonoManager*>(Produce(MonoManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    SetGlobalManager(ManagerContext::kMonoManager, manager);
    manager->SetAssemblyNames({"OrvanEngine.dll"});
    manager->FinishLoad(AwakeFromLoadMode(0));
    // Comes last, after the engine assembly has been loaded, since the check below expects the new
    // object's transform to have a script object already.
    s_Holder = &CreateGameObject("Moved", {"Transform"});
    return Native().GetCachedScriptingObject() != nullptr;
}

// The holder is destroyed first, while the managers, the class data and the object registry are
// all still in place. The pointer is not cleared, so nothing may use Native or Script after this.
void StopEngine()
{
    DestroyObjectHighLevel(s_Holder);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetGlobalManager(slot, nullptr);
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
}
} // namespace

int main(int argc, char** argv)
{
    // The thread's memory is set up before anything else runs, and EndThreadMemory is the last
    // call before the return.
    StartMainThreadMemory();
    // Installed ahead of the runtime's start. The script benchmarks reach the native transform
    // through these internal calls.
    InstallEngineInternalCallRegistration();
    static const char* const kArgs[] = {"bench_script_transform"};
    if (!InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs))
        return 1;
    bool started = false;
    {
        // Ends with this block, so the capture does not extend over the benchmark run and its
        // printed results.
        ScopedLogCapture quiet;
        started = StartEngine();
    }
    if (!started)
        return 1;
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_ScriptGetPosition", "BM_NativeGetPosition", "aim: within 2x");
    reporter.PrintRatio("BM_ScriptSetPosition", "BM_NativeSetPosition", "aim: within 2x");
    // The objects and managers go while the runtime still exists, and only then is the runtime
    // itself cleaned up.
    StopEngine();
    CleanupScriptingRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
