#pragma once
// RuntimeInitializeOnLoadManager: the global manager (table slot 19, class
// 300) that lists the static script methods marked to run when the game
// starts, resolved down to assembly, namespace, class and method names, in
// four run-order lists: the engine's and the project's methods to run
// before the first scene's objects wake, and those to run after.
//
// Its class initialisation hooks two handlers into the scene-load callback
// arrays; they run the lists for the player's first-scene load (load mode 2)
// only. The engine's list always runs completely before the project's.
//
// Bad input: a class or method that cannot be found is skipped silently; an
// exception in a called method is logged and the run goes on; an index
// outside its table (stored data) is skipped.
//
// Main thread only.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>
#include <vector>

class AwakeFromLoadQueue;

// The first-scene load of the player: the only load mode that runs the
// methods.
constexpr int kInitializeOnLoadSceneLoadMode = 2;

struct ClassInfo
{
    static const char* GetTypeString() { return "ClassInfo"; }

    std::int32_t m_AssemblyNameIndex = 0;
    std::int32_t m_NamespaceIndex = 0;
    std::string m_ClassName;
    // Stored with the class, not used when running.
    std::int32_t m_NumOfMethods = 0;
    std::int32_t m_MethodIndex = 0;
    bool m_IsOrvanClass = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
        transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
        transfer.Align();
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Align();
        transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
        transfer.Transfer(m_MethodIndex, "m_MethodIndex");
        transfer.Align();
        transfer.Transfer(m_IsOrvanClass, "m_IsOrvanClass");
        transfer.Align();
    }
};

struct ClassMethodInfo
{
    static const char* GetTypeString() { return "ClassMethodInfo"; }

    std::int32_t m_ClassIndex = 0;
    std::string m_MethodName;
    // Not used when running: the order lists hold the run order.
    std::int32_t m_OrderNumber = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ClassIndex, "m_ClassIndex");
        transfer.Transfer(m_MethodName, "m_MethodName");
        transfer.Align();
        transfer.Transfer(m_OrderNumber, "m_OrderNumber");
        transfer.Align();
    }
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager, 300, "RuntimeInitializeOnLoadManager", false)
    // Class version 1.
    ORVAN_DECLARE_SERIALIZE(RuntimeInitializeOnLoadManager)

public:
    // Runs the engine's list and then the project's list of the chosen
    // moment, each over a copy taken before its first call, so the called
    // methods cannot disturb the run.
    void ExecuteInitializeOnLoad(bool beforeSceneWakes);

    std::vector<std::string> m_AssemblyNames;
    std::vector<std::string> m_NamespaceNames;
    std::vector<ClassInfo> m_ClassInfos;
    std::vector<ClassMethodInfo> m_ClassMethodInfos;
    dynamic_array<std::int32_t> m_BeforeOrvanMethodExecutionOrders;
    dynamic_array<std::int32_t> m_AfterOrvanMethodExecutionOrders;
    dynamic_array<std::int32_t> m_BeforeMethodExecutionOrders;
    dynamic_array<std::int32_t> m_AfterMethodExecutionOrders;

protected:
    explicit RuntimeInitializeOnLoadManager(MemoryLabel label);
    ~RuntimeInitializeOnLoadManager() override = default;

private:
    void ExecuteList(const dynamic_array<std::int32_t>& order) const;
};

// Slot 19, or null before the global managers are loaded.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();

// The scene-load handlers (registered by the class initialisation): each
// runs its lists for load mode 2 and returns at once for every other mode.
void RuntimeInitializeOnLoadBeforeSceneWakes(int sceneHandle, AwakeFromLoadQueue& loadedObjects, int loadMode);
void RuntimeInitializeOnLoadAfterSceneWakes(int sceneHandle, AwakeFromLoadQueue& loadedObjects, int loadMode);

// Enters the class into the class registration table (unless the id has an
// entry already) with its class initialisation and clean-up.
void RegisterRuntimeInitializeOnLoadManagerClass();
