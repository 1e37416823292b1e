/*
 * Runs the marked script methods around the player's first scene load. Class registration supplies
 * two hooks that add and remove a pair of scene-load handlers; each handler checks the load mode,
 * fetches the manager and asks it for the run that belongs to its moment. A run walks lists of
 * indices, and each index is followed through the method, class, assembly and namespace tables
 * until there are names to look up in the scripting runtime. The tables come from serialization,
 * so an index is checked before it is followed.
 */
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Core/Scripting/ScriptingLookups.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"

namespace
{
// The entry at a stored index, or null when the index lies outside the
// table: the lists come from outside data.
template <class Table>
const typename Table::value_type* EntryAt(const Table& table, std::int32_t index)
{
    // The sign is tested before the cast, because a negative index would become a huge unsigned
    // value. With a table of 3 entries, 0 to 2 pass, while -1 and 3 give null.
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return nullptr;
    // Points into the table itself, so the result holds only as long as the table is not changed.
    return &table[static_cast<std::size_t>(index)];
}

// Runs as the class initialisation hook. Both functions must be taken out again with the same
// pointers, which UnregisterSceneLoadHandlers does at clean-up.
void RegisterSceneLoadHandlers()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedBeforeWake.Register(&RuntimeInitializeOnLoadBeforeSceneWakes);
    callbacks.sceneLoadedAfterWake.Register(&RuntimeInitializeOnLoadAfterSceneWakes);
}

void UnregisterSceneLoadHandlers()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedBeforeWake.Unregister(&RuntimeInitializeOnLoadBeforeSceneWakes);
    callbacks.sceneLoadedAfterWake.Unregister(&RuntimeInitializeOnLoadAfterSceneWakes);
}

// Shared gate of both handlers: a load in another mode ends here before the manager is even looked
// up.
void ExecuteForSceneLoad(int loadMode, bool beforeSceneWakes)
{
    if (loadMode != kInitializeOnLoadSceneLoadMode)
        return;
    // Every build's global-manager file holds the manager; a player started
    // without one has nothing to run.
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteInitializeOnLoad(beforeSceneWakes);
}
} // namespace

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemoryLabel label)
    : GlobalGameManager(label),
      m_BeforeOrvanMethodExecutionOrders(kMemManager),
      m_AfterOrvanMethodExecutionOrders(kMemManager),
      m_BeforeMethodExecutionOrders(kMemManager),
      m_AfterMethodExecutionOrders(kMemManager)
{
}

// The order of the fields and of the Align calls is the stored layout, so a change here must be
// matched by the data that is read. The four index tables must be read along with the order lists,
// which mean nothing without them.
template <class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeOrvanMethodExecutionOrders, "m_BeforeOrvanMethodExecutionOrders");
    transfer.Transfer(m_AfterOrvanMethodExecutionOrders, "m_AfterOrvanMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
    transfer.Align();
}

ORVAN_IMPLEMENT_SERIALIZE(RuntimeInitializeOnLoadManager)

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(bool beforeSceneWakes)
{
    // Copies: a called method may change the manager.
    const dynamic_array<std::int32_t> engineList(
        beforeSceneWakes ? m_BeforeOrvanMethodExecutionOrders : m_AfterOrvanMethodExecutionOrders, kMemTempAlloc);
    ExecuteList(engineList);
    // This copy is taken after the engine's methods have run, so a change they make to the
    // project's list still counts for this run.
    const dynamic_array<std::int32_t> projectList(
        beforeSceneWakes ? m_BeforeMethodExecutionOrders : m_AfterMethodExecutionOrders, kMemTempAlloc);
    ExecuteList(projectList);
}

// Resolves each entry afresh just before its call. No table pointer is used after the invocation,
// so a method that changes the tables cannot leave this loop with a stale one.
void RuntimeInitializeOnLoadManager::ExecuteList(const dynamic_array<std::int32_t>& order) const
{
    for (const std::int32_t methodIndex : order)
    {
        // A failed lookup passes null down the chain. For index 2, method 2 names its class by
        // m_ClassIndex, and that class names its assembly and namespace by two more indices.
        const ClassMethodInfo* method = EntryAt(m_ClassMethodInfos, methodIndex);
        const ClassInfo* classInfo = method != nullptr ? EntryAt(m_ClassInfos, method->m_ClassIndex) : nullptr;
        const std::string* assembly =
            classInfo != nullptr ? EntryAt(m_AssemblyNames, classInfo->m_AssemblyNameIndex) : nullptr;
        const std::string* nameSpace =
            classInfo != nullptr ? EntryAt(m_NamespaceNames, classInfo->m_NamespaceIndex) : nullptr;
        // Past this test method and classInfo are non-null too, since both names are only looked
        // up through them.
        if (assembly == nullptr || nameSpace == nullptr)
            continue;
        // A class stripped from the build, or a method missing from it, is
        // skipped without a message.
        ScriptingClassPtr klass =
            FindScriptingClassByName(assembly->c_str(), nameSpace->c_str(), classInfo->m_ClassName.c_str());
        if (klass == nullptr)
            continue;
        ScriptingMethodPtr scriptMethod = ScriptingFindMethod(klass, method->m_MethodName.c_str(), -1);
        if (scriptMethod == nullptr)
            continue;
        // The invocation logs an exception the method throws; the run goes
        // on with the next method.
        ScriptingInvocation invocation(scriptMethod);
        invocation.InvokeDefault();
    }
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    // The cast also passes over a test's stand-in in slot 19.
    return dynamic_cast<RuntimeInitializeOnLoadManager*>(
        GetGlobalManager(ManagerContext::kRuntimeInitializeOnLoadManager));
}

// Called while the loaded objects have not woken yet, so it selects the two "before" lists.
void RuntimeInitializeOnLoadBeforeSceneWakes(int sceneHandle, AwakeFromLoadQueue& loadedObjects, int loadMode)
{
    (void)sceneHandle;
    (void)loadedObjects;
    ExecuteForSceneLoad(loadMode, true);
}

void RuntimeInitializeOnLoadAfterSceneWakes(int sceneHandle, AwakeFromLoadQueue& loadedObjects, int loadMode)
{
    (void)sceneHandle;
    (void)loadedObjects;
    ExecuteForSceneLoad(loadMode, false);
}

void RegisterRuntimeInitializeOnLoadManagerClass()
{
    // The initialisation and clean-up hooks form a pair; the null between them leaves that
    // callback slot unused.
    RegisterEngineClassCallbacks(RuntimeInitializeOnLoadManager::kClassID,
                                 &ObjectClass<RuntimeInitializeOnLoadManager>::RegisterRTTI,
                                 &RegisterSceneLoadHandlers, nullptr, &UnregisterSceneLoadHandlers);
}
