#include "Runtime/Mono/ScriptingManager.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ManagedFieldCommandCache.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"

#include <algorithm>

namespace
{
    // Constant-initialised: cleared at program start, before any
    // registration.
    CallbackArray<> s_RefreshCallbacks;
    CallbackArray<> s_ReleaseCallbacks;

    constexpr const char* kEngineNamespaces[] = {"OrvanEngine", "OrvanEngine.Audio",
                                                 "OrvanEngine.Experimental.Director", "OrvanEngine.VR"};
}

ScriptingManager::ScriptingManager(MemoryLabel label) : GlobalGameManager(label) {}

ScriptingManager::~ScriptingManager()
{
    // The map's references end with the manager. The map is emptied first:
    // a release looks the record up in it again.
    LabelledMap<ScriptingClassPtr, ScriptingMethodCache*, kMemScriptManager> caches;
    {
        Mutex::AutoLock lock(m_ScriptCacheLock);
        caches.swap(m_ScriptCaches);
    }
    for (auto& entry : caches)
    {
        if (entry.second != nullptr)
            entry.second->Release();
    }
}

ScriptingClassPtr ScriptingManager::ClassIDToScriptingClass(int classID) const
{
    if (classID < 0 || std::size_t(classID) >= m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[std::size_t(classID)];
}

int ScriptingManager::ScriptingClassToClassID(ScriptingClassPtr klass) const
{
    auto it = std::lower_bound(m_ClassToClassID.begin(), m_ClassToClassID.end(), klass,
                               [](const std::pair<ScriptingClassPtr, int>& entry, ScriptingClassPtr key) {
                                   return std::less<ScriptingClassPtr>()(entry.first, key);
                               });
    if (it == m_ClassToClassID.end() || it->first != klass)
        return -1;
    return it->second;
}

ScriptingObjectPtr ScriptingManager::CreateInstance(ScriptingClassPtr klass)
{
    return klass != nullptr ? NewScriptingObject(klass) : nullptr;
}

ScriptingMethodCache* ScriptingManager::FindScriptCache(ScriptingClassPtr klass) const
{
    Mutex::AutoLock lock(m_ScriptCacheLock);
    auto it = m_ScriptCaches.find(klass);
    return it != m_ScriptCaches.end() ? it->second : nullptr;
}

void ScriptingManager::RegisterScriptCache(ScriptingMethodCache* cache)
{
    if (cache == nullptr)
        return;
    Mutex::AutoLock lock(m_ScriptCacheLock);
    ScriptingMethodCache*& slot = m_ScriptCaches[cache->GetKeyClass()];
    if (slot == nullptr)
        slot = cache;
}

ScriptingMethodCache* ScriptingManager::AcquireScriptCache(ScriptingClassPtr klass, Object* behaviour)
{
    {
        Mutex::AutoLock lock(m_ScriptCacheLock);
        auto it = m_ScriptCaches.find(klass);
        if (it != m_ScriptCaches.end() && it->second != nullptr)
        {
            it->second->m_ReferenceCount.fetch_add(1);
            return it->second;
        }
    }
    // Built outside the lock: building resolves methods and logs.
    ScriptingMethodCache* built = ScriptingMethodCache::Build(klass, behaviour);
    ScriptingMethodCache* acquired = built;
    {
        Mutex::AutoLock lock(m_ScriptCacheLock);
        ScriptingMethodCache*& slot = m_ScriptCaches[built->GetKeyClass()];
        if (slot == nullptr)
            slot = built;
        acquired = slot;
        acquired->m_ReferenceCount.fetch_add(1);
    }
    // Another thread entered its record first: ours was never shared.
    if (acquired != built)
        built->Release();
    return acquired;
}

void ScriptingManager::RetainScriptCache(ScriptingMethodCache* cache)
{
    Mutex::AutoLock lock(m_ScriptCacheLock);
    cache->m_ReferenceCount.fetch_add(1);
    ScriptingMethodCache*& slot = m_ScriptCaches[cache->GetKeyClass()];
    if (slot == nullptr)
        slot = cache;
}

bool ScriptingManager::ReleaseScriptCache(ScriptingMethodCache* cache)
{
    Mutex::AutoLock lock(m_ScriptCacheLock);
    const std::int32_t left = cache->m_ReferenceCount.fetch_sub(1) - 1;
    if (left != 1)
        return left == 0;
    auto it = m_ScriptCaches.find(cache->GetKeyClass());
    if (it == m_ScriptCaches.end() || it->second != cache)
        return false;
    m_ScriptCaches.erase(it);
    cache->m_ReferenceCount.fetch_sub(1);
    return true;
}

void ScriptingManager::RebuildClassIDToScriptingClass()
{
    dynamic_array<int> classIDs(kMemTempAlloc);
    CollectDerivedClassIDs(0, classIDs, ClassFilter::All);
    int largest = 0;
    for (int classID : classIDs)
        largest = std::max(largest, classID);

    m_ClassIDToClass.clear();
    m_ClassIDToClass.resize_initialized(std::size_t(largest) + 1, nullptr);
    m_ClassToClassID.clear();

    ScriptingClassPtr objectClass = FindScriptingClassByName("OrvanEngine.dll", "OrvanEngine", "Object");
    dynamic_array<ScriptingClassPtr> ownClasses(kMemTempAlloc);
    ownClasses.resize_initialized(m_ClassIDToClass.size(), nullptr);
    for (int classID : classIDs)
        ownClasses[std::size_t(classID)] = FindEngineScriptingClassForClassID(classID, objectClass);

    for (int classID : classIDs)
    {
        ScriptingClassPtr own = ownClasses[std::size_t(classID)];
        ScriptingClassPtr klass = own;
        // The nearest base with a managed class of its own, class id 0
        // included.
        for (int current = classID; klass == nullptr && current > 0;)
        {
            current = GetBaseClassID(current);
            if (current < 0 || std::size_t(current) >= ownClasses.size())
                break;
            klass = ownClasses[std::size_t(current)];
        }
        m_ClassIDToClass[std::size_t(classID)] = klass;
        if (own != nullptr)
            m_ClassToClassID.push_back({own, classID});
    }

    const std::pair<ScriptingClassPtr, int> pseudo[] = {
        {FindEngineScriptingClassByName("Collision"), kScriptingPseudoClassIDCollision},
        {FindEngineScriptingClassByName("Collision2D"), kScriptingPseudoClassIDCollision2D},
        {m_CommonClasses.boolean, kScriptingPseudoClassIDBoolean},
        {m_CommonClasses.int32, kScriptingPseudoClassIDInt32},
        {m_CommonClasses.floatSingle, kScriptingPseudoClassIDSingle},
    };
    for (const auto& entry : pseudo)
    {
        if (entry.first != nullptr)
            m_ClassToClassID.push_back(entry);
    }

    std::stable_sort(m_ClassToClassID.begin(), m_ClassToClassID.end(),
                     [](const std::pair<ScriptingClassPtr, int>& a, const std::pair<ScriptingClassPtr, int>& b) {
                         return std::less<ScriptingClassPtr>()(a.first, b.first);
                     });
    auto last = std::unique(m_ClassToClassID.begin(), m_ClassToClassID.end(),
                            [](const std::pair<ScriptingClassPtr, int>& a,
                               const std::pair<ScriptingClassPtr, int>& b) { return a.first == b.first; });
    m_ClassToClassID.resize_uninitialized(std::size_t(last - m_ClassToClassID.begin()));
}

ScriptingManager& GetScriptingManager()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    ASSERT(manager != nullptr, "ScriptingManager: no scripting manager is loaded");
    return *manager;
}

ScriptingManager* GetScriptingManagerPtr()
{
    GameManager* manager = GetGlobalManager(ManagerContext::kMonoManager);
    if (manager == nullptr || !manager->IsDerivedFrom(116))
        return nullptr;
    return static_cast<ScriptingManager*>(manager);
}

CallbackArray<>& GetScriptingClassRefreshCallbacks()
{
    return s_RefreshCallbacks;
}

CallbackArray<>& GetScriptingClassReleaseCallbacks()
{
    return s_ReleaseCallbacks;
}

void RegisterScriptingClassLookups(ScriptingLookupCallback refresh, ScriptingLookupCallback release)
{
    if (refresh != nullptr && !s_RefreshCallbacks.IsRegistered(refresh))
        s_RefreshCallbacks.Register(refresh);
    if (release != nullptr && !s_ReleaseCallbacks.IsRegistered(release))
        s_ReleaseCallbacks.Register(release);
}

ScriptingClassPtr FindEngineScriptingClassByName(const char* name)
{
    for (const char* nameSpace : kEngineNamespaces)
    {
        if (ScriptingClassPtr klass = FindScriptingClassByName("OrvanEngine.dll", nameSpace, name))
            return klass;
    }
    return nullptr;
}

ScriptingClassPtr FindEngineScriptingClassForClassID(int classID, ScriptingClassPtr objectClass)
{
    const char* name = ClassIDToName(classID);
    if (name == nullptr || name[0] == 0 || objectClass == nullptr)
        return nullptr;
    ScriptingClassPtr klass = FindEngineScriptingClassByName(name);
    return ScriptingClassHasParent(klass, objectClass) ? klass : nullptr;
}

// ---- ScriptingMethodCache ----

ScriptingMethodCache::~ScriptingMethodCache()
{
    DestroyManagedFieldCommandCache(m_FieldCommandCache.load());
}

void ScriptingMethodCache::Retain()
{
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RetainScriptCache(this);
    else
        m_ReferenceCount.fetch_add(1);
}

void ScriptingMethodCache::Release()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    const bool last = manager != nullptr ? manager->ReleaseScriptCache(this) : m_ReferenceCount.fetch_sub(1) == 1;
    // Freed outside the map's lock.
    if (last)
        delete this;
}
