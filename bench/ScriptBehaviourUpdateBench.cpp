// An update pass over 10,000 script behaviours, each running its script's
// Update, beside the native pass of 10,000 plain behaviours
// (BM_UpdatePass10000, same program, same run; aim: within 3x). The main of
// this program starts the script runtime and the object model.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
constexpr int kBehaviourCount = 10000;

// The engine's managed bases: a wrapper holds its native object first.
class EngineObject : public System::Object
{
    ORVAN_SCRIPTING_CLASS(EngineObject)
public:
    void* m_CachedPtr;
};

class EngineComponent : public EngineObject
{
    ORVAN_SCRIPTING_CLASS(EngineComponent)
};

class EngineBehaviour : public EngineObject
{
    ORVAN_SCRIPTING_CLASS(EngineBehaviour)
};

class EngineMonoBehaviour : public EngineObject
{
    ORVAN_SCRIPTING_CLASS(EngineMonoBehaviour)
};

int s_ScriptUpdates = 0;

class CountingScript : public EngineObject
{
    ORVAN_SCRIPTING_CLASS(CountingScript)
public:
    [[gnu::noinline]] void Update() { ++s_ScriptUpdates; }
};

ScriptingClassPtr s_ScriptClass = nullptr;

void RegisterManagedClasses()
{
    ScriptingImagePtr engine = CreateScriptingImage("OrvanEngine.dll");
    ScriptingClassPtr object;
    {
        Scripting::ClassBuilder<EngineObject> builder(engine, "OrvanEngine", "Object",
                                                      GetScriptingCorlibClasses().m_Object);
        ORVAN_SCRIPTING_FIELD(builder, m_CachedPtr);
        object = builder.Register();
    }
    ScriptingClassPtr component = Scripting::RegisterClass<EngineComponent>(engine, "OrvanEngine", "Component", object);
    ScriptingClassPtr behaviour =
        Scripting::RegisterClass<EngineBehaviour>(engine, "OrvanEngine", "Behaviour", component);
    ScriptingClassPtr monoBehaviour =
        Scripting::RegisterClass<EngineMonoBehaviour>(engine, "OrvanEngine", "MonoBehaviour", behaviour);
    Scripting::ClassBuilder<CountingScript> builder(CreateScriptingImage("Assembly-CSharp.dll"), "Bench",
                                                    "CountingScript", monoBehaviour);
    ORVAN_SCRIPTING_METHOD(builder, Update);
    s_ScriptClass = builder.Register();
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
    manager->SetAssemblyNames({"OrvanEngine.dll", "Assembly-CSharp.dll"});
    manager->FinishLoad(AwakeFromLoadMode(0));
}

void StopEngine()
{
    dynamic_array<Object*> remaining(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
    for (Object* object : remaining)
        DestroyObjectHighLevel(object);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetGlobalManager(slot, nullptr);
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
}

void BM_ScriptUpdatePass10000(benchmark::State& state)
{
    // Game objects first, then their behaviours, as a scene load makes
    // them: each kind lies together in memory.
    std::vector<GameObject*> holders;
    for (int i = 0; i < kBehaviourCount; ++i)
        holders.push_back(&CreateGameObject("Holder", {"Transform"}));
    for (GameObject* holder : holders)
    {
        if (AddComponent(*holder, MonoBehaviour::kClassID, s_ScriptClass) == nullptr)
        {
            state.SkipWithError("the script behaviour could not be added");
            return;
        }
    }
    // The pass must walk these behaviours and no others: the benchmark
    // library runs this function several times, and behaviours an earlier
    // run left listed would be timed too.
    if (GetBehaviourManager().GetListedCount() != std::size_t(kBehaviourCount))
    {
        state.SkipWithError("the update list holds other behaviours than this run's");
        return;
    }
    // The first pass runs every Start; the measured ones only Update.
    GetBehaviourManager().Update();
    for (auto _ : state)
        GetBehaviourManager().Update();
    benchmark::DoNotOptimize(s_ScriptUpdates);
    // The whole game object with its components: destroying the game
    // object alone would leave its behaviour listed.
    for (GameObject* holder : holders)
        DestroyGameObject(*holder);
}
BENCHMARK(BM_ScriptUpdatePass10000);
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    static const char* const kArgs[] = {"bench_behaviour_update"};
    if (!InitializeScriptingRuntime("", "", 1, kArgs))
        return 1;
    RegisterManagedClasses();
    {
        // The engine library of this program is only the bases it needs;
        // what the manager misses in it is of no concern here.
        ScopedLogCapture quiet;
        StartEngine();
    }
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_ScriptUpdatePass10000", "BM_UpdatePass10000", "aim: within 3x");
    StopEngine();
    CleanupScriptingRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
