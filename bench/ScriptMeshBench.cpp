// A mesh's positions set from script code out of a list of 10,000 items (the
// list's own item array and count handed to the engine, no copy) beside the
// native channel copy of the same items alone, in one run; aim: within 1.2x.
// The main of this program starts the script runtime with the engine API and
// the object model.

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// The list, the native array and both item rates use this one count, which keeps the two
// benchmarks comparable.
constexpr std::int32_t kItems = 10000;

// Both benchmarks write to this one mesh, one through the wrapper and one through the native
// object behind it. StartEngine fills it and StopEngine lets it go while the script runtime is
// still up.
Scripting::Ref<OrvanEngine::Mesh> s_Mesh;
Scripting::Ref<System::Collections::Generic::List<OrvanEngine::Vector3>> s_List;
// The same positions as in s_List, held as the native vector type.
std::vector<Vector3f> s_Positions;

// The list itself is passed on each iteration, so the wrapper's work and the step into the engine
// are timed together with the copy.
void BM_ScriptSetVerticesFromList(benchmark::State& state)
{
    OrvanEngine::Mesh& mesh = *s_Mesh;
    for (auto _ : state)
    {
        mesh.SetVertices(s_List);
        // Makes the compiler assume that memory has been read, so the mesh writes of one iteration
        // cannot be dropped in favour of the next.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kItems);
}
BENCHMARK(BM_ScriptSetVerticesFromList);

void BM_NativeChannelCopy(benchmark::State& state)
{
    ::Mesh& mesh = *ResolveScriptingArgument<::Mesh>(s_Mesh.Get());
    // The native mesh is looked up before this loop, which keeps the cost of resolving the wrapper
    // out of the baseline.
    for (auto _ : state)
    {
        mesh.SetVertices(s_Positions.data(), std::uint32_t(kItems));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kItems);
}
BENCHMARK(BM_NativeChannelCopy);

// The order matters: the registry and the classes have to exist before Produce can make a
// MonoManager from its class ID, and the wrapper and the list are made only after the manager has
// finished loading.
bool StartEngine()
{
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    auto* manager =
        static_cast<MonoManager*>(Produce(MonoManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    // The manager takes its global slot before FinishLoad, so code reached from the load can
    // already find it there.
    SetGlobalManager(ManagerContext::kMonoManager, manager);
    manager->SetAssemblyNames({"OrvanEngine.dll"});
    manager->FinishLoad(AwakeFromLoadMode(0));
    s_Mesh = OrvanEngine::Mesh::New();
    // A capacity above the count, as lists grow.
    s_List = Scripting::NewList<OrvanEngine::Vector3>(kItems + kItems / 2);
    for (std::int32_t i = 0; i < kItems; ++i)
    {
        // Lays the items out as a 100 by 100 grid, with the remainder as x and the integer
        // quotient as y. Item 1234 becomes (34, 12, 0.5).
        const float x = float(i % 100), y = float(i / 100);
        s_List->Add(OrvanEngine::Vector3(x, y, 0.5f));
        s_Positions.emplace_back(x, y, 0.5f);
    }
    // The benchmarks dereference both the wrapper and its native mesh without a check, so start-up
    // counts as failed if either is null.
    return s_Mesh != nullptr && ResolveScriptingArgument<::Mesh>(s_Mesh.Get()) != nullptr;
}

// Takes things down from the top: script references first, then the managers, the classes and the
// tables, with the object registry that was created first going last.
void StopEngine()
{
    s_List = nullptr;
    s_Mesh = nullptr;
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
    StartMainThreadMemory();
    InstallEngineInternalCallRegistration();
    static const char* const kArgs[] = {"bench_script_mesh"};
    if (!InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs))
        return 1;
    bool started = false;
    {
        // The capture lives only inside these braces, so it covers start-up and has ended before
        // the benchmarks print.
        ScopedLogCapture quiet;
        started = StartEngine();
    }
    if (!started)
        return 1;
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_ScriptSetVerticesFromList", "BM_NativeChannelCopy", "aim: within 1.2x");
    // Has to come before the runtime's cleanup, because it releases references to script objects
    // that the runtime owns.
    StopEngine();
    CleanupScriptingRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
