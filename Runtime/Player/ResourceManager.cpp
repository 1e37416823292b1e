/*
 * Resolves resource paths to loaded objects for scripts. Reading sorts two tables, paths to
 * objects and objects to their dependencies, and the binary searches here rely on that order. A
 * script call normalises its path, collects candidate instance ids, then for each one loads the
 * object, preloads its dependencies and tests it against the requested class. Both script entry
 * points wait for the substance system before handing anything back.
 */
#include "Runtime/Player/ResourceManager.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Substance/SubstanceSystem.h"

#include <algorithm>

namespace
{
// Changes the bytes A to Z only, so the result does not depend on the locale and the multi-byte
// characters of UTF-8 text pass through untouched.
std::string ToLowerASCII(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool ComesBefore(const ResourceManager::Dependency& dependency, int instanceID)
{
    // Compares an entry with a bare id, so that std::lower_bound can search the dependency table
    // without building a Dependency to look for.
    return dependency.m_Object.GetInstanceID() < instanceID;
}

// The class of a loaded object, else the one its file records.
int ClassOfInstance(int instanceID)
{
    if (Object* object = FindObjectInIDMap(instanceID))
        return object->GetClassID();
    return GetPersistentManager().GetClassIDFromInstanceID(instanceID);
}
} // namespace

template <class TransferFunction>
void ResourceManager::Dependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}

ResourceManager::ResourceManager(MemoryLabel label) : GlobalGameManager(label) {}

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Held as an array of pairs, stored as a map.
    transfer.TransferWithTypeString(m_Container, "m_Container", "map");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    // Sorting happens on reading only; writing leaves the lists in the order they have.
    if constexpr (TransferFunction::kIsReading)
    {
        // Paths are looked up by halving; equal paths keep their order.
        std::stable_sort(m_Container.begin(), m_Container.end(),
                         [](const ContainerEntry& a, const ContainerEntry& b) { return a.first < b.first; });
        // PreloadPass finds an object's entry by binary search on the instance id, which fails
        // without this order.
        std::sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const Dependency& a, const Dependency& b) {
            return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
        });
    }
}

ORVAN_IMPLEMENT_SERIALIZE(ResourceManager)

ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    // Only the requested path is lowered: "Sprites/Hero" is looked up as "sprites/hero". Stored
    // paths are compared as they stand, so an entry is found only if its path is held in lower
    // case.
    const std::string key = ToLowerASCII(path);
    return std::equal_range(m_Container.begin(), m_Container.end(), ContainerEntry(key, PPtr<Object>()),
                            [](const ContainerEntry& a, const ContainerEntry& b) { return a.first < b.first; });
}

// Walks the dependency graph twice: the first pass loads scripts alone, the second loads
// everything, so that objects loaded by the second pass find their scripts already there. The
// object itself is not loaded here, only what it depends on.
void ResourceManager::PreloadDependencies(int instanceID)
{
    std::vector<int> visited;
    PreloadPass(instanceID, true, visited);
    // Without this the second pass would find the root already visited and return at once.
    visited.clear();
    PreloadPass(instanceID, false, visited);
}

void ResourceManager::PreloadPass(int instanceID, bool scriptsOnly, std::vector<int>& visited)
{
    // The list is kept sorted, so this position serves both the membership test and the insertion
    // below.
    const auto at = std::lower_bound(visited.begin(), visited.end(), instanceID);
    if (at != visited.end() && *at == instanceID)
        return;
    const auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID, &ComesBefore);
    // An object without an entry has no recorded dependencies and ends this branch.
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return;
    // Marked before the recursion, so a cycle ends: with A needing B and B needing A, the second
    // arrival at A returns above.
    visited.insert(at, instanceID);
    // Copied: loading may run code that changes this manager's lists.
    const std::vector<PPtr<Object>> dependencies = found->m_Dependencies;
    for (const PPtr<Object>& dependency : dependencies)
    {
        const int id = dependency.GetInstanceID();
        // The class is asked by id, so the script pass need not load another object merely to
        // learn what it is.
        if (!scriptsOnly || ClassOfInstance(id) == kMonoScriptClassID)
            (void)DereferenceInstanceID(id);
        // Descends even when the dependency was not loaded, since a script may sit below an object
        // that is not one.
        PreloadPass(id, scriptsOnly, visited);
    }
}

ResourceManager* GetResourceManagerPointer()
{
    // Checked: the slot may hold another class of the same id (a test's stand-in).
    return dynamic_cast<ResourceManager*>(GetGlobalManager(ManagerContext::kResourceManager));
}

ResourceManager& GetResourceManager()
{
    ResourceManager* manager = GetResourceManagerPointer();
    ASSERT(manager != nullptr, "ResourceManager: the global managers are not loaded");
    return *manager;
}

namespace
{
bool WrapperIsOf(Object& object, ScriptingClassPtr klass)
{
    // An object without a cached wrapper matches no class.
    ScriptingObjectPtr wrapper = object.GetCachedScriptingObject();
    return wrapper != nullptr && ScriptingClassHasParent(GetScriptingObjectClass(wrapper), klass);
}
} // namespace

namespace
{
// The object itself when its wrapper is of klass, else for a game object its
// first component that is; 0 when neither.
int MatchingInstanceID(Object& object, ScriptingClassPtr klass)
{
    if (WrapperIsOf(object, klass))
        return object.GetInstanceID();
    if (GameObject* gameObject = ObjectCast<GameObject>(&object))
    {
        // The lowest index wins when several components match.
        for (std::size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Orvan::Component& component = gameObject->GetComponentAtIndex(i);
            if (WrapperIsOf(component, klass))
                return component.GetInstanceID();
        }
    }
    return 0;
}

// Matched as a folder: "sprites" takes "sprites" and "sprites/a", never
// "spritesheet". Both paths are already lower case.
bool IsInResourceFolder(const std::string& entry, const std::string& folder)
{
    // An entry shorter than the folder fails here, so the index below stays inside the entry. An
    // empty folder takes every entry; "sprites/" takes "sprites/a" but not "sprites".
    if (entry.compare(0, folder.size(), folder) != 0)
        return false;
    return folder.empty() || entry.size() == folder.size() || entry[folder.size()] == '/' || folder.back() == '/';
}

std::string NormalizeResourcePath(ScriptingStringPtr path)
{
    // A null path becomes an empty one. Letter case is left to the loaders, which lower it
    // themselves.
    std::string text = path != nullptr ? ScriptingStringToUTF8(path) : std::string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

ScriptingClassPtr ResourceClassOrRaise(ScriptingObjectPtr systemType)
{
    if (systemType == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    return ScriptingClassFromTypeOf(systemType);
}
} // namespace

// Tries the entries stored under the path in their order and stops at the first match, so later
// candidates are not loaded.
ScriptingObjectPtr LoadResourceForScript(const std::string& path, ScriptingClassPtr klass)
{
    ResourceManager* manager = GetResourceManagerPointer();
    if (manager == nullptr || klass == nullptr)
        return nullptr;
    // Ids first: loading runs code that may change the container.
    std::vector<int> candidates;
    const ResourceManager::Range range = manager->GetPathRange(path);
    for (auto entry = range.first; entry != range.second; ++entry)
        candidates.push_back(entry->second.GetInstanceID());
    for (int instanceID : candidates)
    {
        Object* object = DereferenceInstanceID(instanceID);
        if (object == nullptr)
            continue;
        manager->PreloadDependencies(instanceID);
        if (const int match = MatchingInstanceID(*object, klass))
            return InstanceIDToScriptingObject(match);
    }
    return nullptr;
}

// Results follow the container's order. Ids are not filtered for repeats: two entries that lead to
// the same component give its id twice.
std::vector<int> LoadAllResourcesForScript(const std::string& folder, ScriptingClassPtr klass)
{
    std::vector<int> found;
    ResourceManager* manager = GetResourceManagerPointer();
    if (manager == nullptr || klass == nullptr)
        return found;
    const std::string key = ToLowerASCII(folder);
    std::vector<int> candidates;
    for (const ResourceManager::ContainerEntry& entry : manager->m_Container)
    {
        // Goes through the whole container, lowering each stored path as well, unlike the exact
        // lookup in GetPathRange.
        if (IsInResourceFolder(ToLowerASCII(entry.first), key))
            candidates.push_back(entry.second.GetInstanceID());
    }
    for (int instanceID : candidates)
    {
        Object* object = DereferenceInstanceID(instanceID);
        if (object == nullptr)
            continue;
        manager->PreloadDependencies(instanceID);
        if (const int match = MatchingInstanceID(*object, klass))
            found.push_back(match);
    }
    return found;
}

ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr systemType)
{
    // A null type raises before anything is loaded.
    ScriptingClassPtr klass = ResourceClassOrRaise(systemType);
    ScriptingObjectPtr found = LoadResourceForScript(NormalizeResourcePath(path), klass);
    // Procedural textures among what loaded are generated before the call returns.
    if (SubstanceSystem* substances = GetSubstanceSystem())
        substances->WaitForAll();
    return found;
}

ScriptingArrayPtr Resources_LoadAll(ScriptingStringPtr path, ScriptingObjectPtr systemType)
{
    if (path == nullptr)
        RaiseArgumentException("%s", "Input path is null.");
    ScriptingClassPtr klass = ResourceClassOrRaise(systemType);
    const std::vector<int> found = LoadAllResourcesForScript(NormalizeResourcePath(path), klass);
    if (SubstanceSystem* substances = GetSubstanceSystem())
        substances->WaitForAll();
    std::vector<ScriptingObjectPtr> wrappers;
    wrappers.reserve(found.size());
    for (int instanceID : found)
        wrappers.push_back(InstanceIDToScriptingObject(instanceID));
    // The element class is m_Object whatever class was asked for, and finding nothing passes a
    // length of 0.
    return NewScriptingArrayFromObjects(wrappers.data(), int(wrappers.size()), GetCoreScriptingClasses().m_Object);
}

void RegisterResourceManagerClass()
{
    RegisterEngineClassCallbacks(ResourceManager::kClassID, &ObjectClass<ResourceManager>::RegisterRTTI, nullptr,
                                 nullptr, nullptr);
}
