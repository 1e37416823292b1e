// The typed component getter of the script API over a game object with
// eight components (a transform and seven scripts, the wanted one last),
// beside the engine's native search for the same managed type
// (BM_NativeComponentSearch, same program, same run; aim: within 2x).

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

namespace
{
// Compares two ways to find one script on a game object, using seven distinct script classes
// stamped out of this template. StartEngine registers them in an image of their own and attaches
// them to s_Holder, and both benchmarks then search that holder for Wanted. The script runtime and
// the engine assembly have to be loaded before StartEngine, because the parts derive from the
// engine's MonoBehaviour class. Teardown runs the other way round, objects first and the runtime
// after them.
template <int N>
class Part : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(Part)
};

using Wanted = Part<6>;
// Not owned here: StopEngine destroys the holder together with the other remaining objects.
GameObject* s_Holder = nullptr;

// Expands to one RegisterClass call per N, with N also picking the name, so a longer sequence
// needs more entries in kNames. It has to run before AddParts, which uses the registered classes.
template <int... N>
void RegisterParts(ScriptingImagePtr image, std::integer_sequence<int, N...>)
{
    static const char* const kNames[] = {"Part0", "Part1", "Part2", "Part3", "Part4", "Part5", "Part6"};
    (Scripting::RegisterClass<Part<N>>(image, "Bench", kNames[N], OrvanEngine::MonoBehaviour::s_ScriptingClass), ...);
}

// A comma fold runs left to right, so Part 0 is added first and Part 6 last. That order puts
// Wanted behind every other component.
template <int... N>
void AddParts(GameObject& holder, std::integer_sequence<int, N...>)
{
    (AddComponentFromScript(holder, Part<N>::s_ScriptingClass), ...);
}

void StartEngine()
{
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    auto* manager =
        static_cast<MonoManager*>(Produce(MonoManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    SetGlobalManager(ManagerContext::kMonoManager, manager);
    // The manager gets its global slot and its assembly names before FinishLoad completes its
    // loading.
    manager->SetAssemblyNames({"OrvanEngine.dll"});
    manager->FinishLoad(AwakeFromLoadMode(0));
    RegisterParts(CreateScriptingImage("BenchParts.dll"), std::make_integer_sequence<int, 7>());
    s_Holder = &CreateGameObject("Holder", {"Transform"});
    AddParts(*s_Holder, std::make_integer_sequence<int, 7>());
}

void StopEngine()
{
    // The objects are gathered into a list first, so destroying them does not disturb the search.
    dynamic_array<Object*> remaining(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
    for (Object* object : remaining)
        DestroyObjectHighLevel(object);
    // Empties every slot, so none keeps pointing at a manager destroyed above.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetGlobalManager(slot, nullptr);
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
}

void BM_ScriptGetComponent(benchmark::State& state)
{
    const Scripting::Ref<OrvanEngine::GameObject> holder(
        static_cast<OrvanEngine::GameObject*>(s_Holder->GetCachedScriptingObject()));
    // One untimed lookup proves that the component can be found; otherwise the loop would time a
    // failing search. After SkipWithError the function returns without entering the loop.
    if (holder->GetComponent<Wanted>() == nullptr)
    {
        state.SkipWithError("the wanted component was not found");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(holder->GetComponent<Wanted>().Get());
}
BENCHMARK(BM_ScriptGetComponent);

void BM_NativeComponentSearch(benchmark::State& state)
{
    // The managed type is looked up once outside the loop, so the timing covers the search alone.
    const ScriptingObjectPtr type = ScriptingClassGetSystemType(Wanted::s_ScriptingClass);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindComponentOfManagedTypeFast(*s_Holder, type));
}
BENCHMARK(BM_NativeComponentSearch);
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    InstallEngineInternalCallRegistration();
    static const char* const kArgs[] = {"bench_component_query"};
    if (!InitializeScriptingRuntime("", "", 1, kArgs))
        return 1;
    if (LoadScriptingAssembly("OrvanEngine") == nullptr)
        return 1;
    {
        // The program has no player data: what the manager misses is of no
        // concern here.
        ScopedLogCapture quiet;
        // The log capture ends with this block, so messages from the benchmarks themselves are not
        // held back.
        StartEngine();
    }
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    // These names carry no /real_time suffix because neither benchmark asks for wall-clock time.
    reporter.PrintRatio("BM_ScriptGetComponent", "BM_NativeComponentSearch", "aim: within 2x");
    StopEngine();
    CleanupScriptingRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
