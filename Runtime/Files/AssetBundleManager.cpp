/*
 * Tracks loaded bundles by name and by scene, tracks pending asset loads, and works out which
 * objects must be loaded for a request and in what order. One read-write lock guards the three
 * tables; lookups share it and changes take it exclusively. CollectPreloadData is the entry to the
 * ordering: it follows references from bundle to bundle through the name table, then sorts what it
 * found. The tables hold plain pointers, so a bundle or operation has to be taken out before it is
 * destroyed.
 */
#include "Runtime/Files/AssetBundleManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundle.h"
#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundleRequest.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/PersistentManager.h"

#include <sparsehash/dense_hash_set>

#include <algorithm>
#include <set>

namespace
{
StaticObjectHolder<AssetBundleManager> s_Manager(kMemManager);
// The variable exists so that SetUp runs during static initialization; its value is not used.
[[maybe_unused]] const int s_ManagerSetUp =
    s_Manager.SetUp("AssetBundle", "AssetBundleManager", StaticObjectMode::BuildOnInit, 1);

// A text shorter than the prefix gives false, since compare cuts the range at the end of the text:
// "CA" does not start with "CAB".
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Compares an entry with a bare name for lower_bound. It defines the order of m_BundlesByName, so
// inserts and searches must both use it.
bool NameLess(const AssetBundleManager::NameEntry& entry, const std::string& name)
{
    return entry.first < name;
}

// One object to load, ordered scripts first, then by file and local id.
struct PreloadOrderRecord
{
    int instanceID;
    std::int32_t fileIndex;
    LocalIdentifierInFileType localID;
    std::int32_t scriptFlag;

    // The script flag is -1 for scripts and 0 for the rest, so a script in file 7 comes before
    // another object in file 2. Within a group, objects of one file stay together in ascending
    // local id.
    bool operator<(const PreloadOrderRecord& other) const
    {
        if (scriptFlag != other.scriptFlag)
            return scriptFlag < other.scriptFlag;
        if (fileIndex != other.fileIndex)
            return fileIndex < other.fileIndex;
        return localID < other.localID;
    }
};

// Appends one record, or none when only scripts are wanted and the object is something else. The
// class comes from the persistent manager, so the object need not be loaded.
void AddPreloadOrderRecord(int instanceID, dynamic_array<PreloadOrderRecord>& records, int mode)
{
    PersistentManager& persistentManager = GetPersistentManager();
    const int classID = persistentManager.GetClassIDFromInstanceID(instanceID);
    const bool script = classID == kMonoScriptClassID;
    if (!script && mode == kPreloadScriptsOnly)
        return;
    SerializedObjectIdentifier identifier;
    persistentManager.InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
    records.push_back(PreloadOrderRecord{instanceID, identifier.serializedFileIndex,
                                         identifier.localIdentifierInFile, script ? -1 : 0});
}
} // namespace

struct AssetBundleManager::PendingSet
{
    // dense_hash_set needs its empty key before the first insert and its deleted key before the
    // first erase. Null and address 1 serve because neither can be a real operation; inserting
    // either would break the table.
    PendingSet()
    {
        set.set_empty_key(nullptr);
        set.set_deleted_key(reinterpret_cast<AssetLoadOperation*>(std::uintptr_t(1)));
    }
    google::dense_hash_set<AssetLoadOperation*> set;
};

struct AssetBundleManager::SeenSet
{
    SeenSet()
    {
        // Null references are never expanded: 0 and -1 are the set's own keys.
        set.set_empty_key(0);
        set.set_deleted_key(-1);
    }
    google::dense_hash_set<int> set;
};

// Derives the folder from the first node's name. "CAB-12" gives "CAB-12/", and
// "BuildPlayer-Level1.sharedAssets" loses its extension and gives "BuildPlayer-Level1/". Other
// names give an empty string, which places the files directly under the root.
std::string GetArchiveDirectoryName(const std::string& firstNodeName)
{
    if (StartsWith(firstNodeName, "CustomAssetBundle") || StartsWith(firstNodeName, "CAB"))
        return firstNodeName + "/";
    if (StartsWith(firstNodeName, "BuildPlayer"))
        return PathRemoveExtension(PathLastComponent(firstNodeName)) + "/";
    return std::string();
}

std::string GetArchiveMountPath(const std::string& firstNodeName)
{
    return std::string(kAssetBundleRoot) + GetArchiveDirectoryName(firstNodeName);
}

AssetBundleManager::AssetBundleManager() : m_Pending(std::make_unique<PendingSet>()) {}

AssetBundleManager::~AssetBundleManager() = default;

AssetBundleManager& GetAssetBundleManager()
{
    return *s_Manager.GetOrBuild();
}

// Unlike GetAssetBundleManager, this does not ask the holder to build the manager.
AssetBundleManager* GetAssetBundleManagerPtr()
{
    return s_Manager.Get();
}

void AssetBundleManager::AddAssetBundle(AssetBundle& bundle)
{
    std::vector<std::string> scenes;
    bundle.CollectSceneNames(scenes);
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    const std::string& name = bundle.m_AssetBundleName;
    if (!name.empty())
    {
        // lower_bound gives either the existing entry or the place where the name belongs, so
        // inserting there keeps the vector sorted. A later bundle with the same name replaces the
        // earlier one; a bundle without a name is reachable through its scenes only.
        auto slot = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, &NameLess);
        if (slot != m_BundlesByName.end() && slot->first == name)
            slot->second = &bundle;
        else
            m_BundlesByName.insert(slot, NameEntry(name, &bundle));
    }
    for (const std::string& scene : scenes)
    {
        // For scenes the first bundle wins: emplace leaves an existing entry alone and a warning
        // is logged.
        if (!m_Scenes.emplace(scene, &bundle).second)
        {
            const std::string message =
                Format("Level '%s' is already registered with another AssetBundle", scene.c_str());
            ReportLogEntry(message.c_str(), 0, "", 0, kLogModeWarning, 0);
        }
    }
}

void AssetBundleManager::RemoveAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<std::string> scenes;
    bundle->CollectSceneNames(scenes);
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    auto slot = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), bundle->m_AssetBundleName, &NameLess);
    if (slot != m_BundlesByName.end() && slot->first == bundle->m_AssetBundleName)
        m_BundlesByName.erase(slot);
    for (const std::string& scene : scenes)
    {
        auto found = m_Scenes.find(scene);
        // The scene may belong to another bundle that registered it first, and that entry has to
        // stay.
        if (found != m_Scenes.end() && found->second == bundle)
            m_Scenes.erase(found);
    }
}

// Compares pointers and never reads the bundle, so it does not depend on the bundle's name or
// scene list. The price is a pass over both tables.
void AssetBundleManager::ForgetAssetBundle(const AssetBundle* bundle)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    std::erase_if(m_BundlesByName, [&](const NameEntry& entry) { return entry.second == bundle; });
    std::erase_if(m_Scenes, [&](const auto& entry) { return entry.second == bundle; });
}

// Takes no lock, so the caller must hold m_Lock for the call and for as long as it uses the
// iterator, which an insert or erase would invalidate.
AssetBundleManager::NameTable::const_iterator AssetBundleManager::FindBundleByName(const std::string& name) const
{
    auto slot = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, &NameLess);
    return slot != m_BundlesByName.end() && slot->first == name ? slot : m_BundlesByName.end();
}

AssetBundle* AssetBundleManager::FindSceneBundle(const char* sceneName)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    auto found = m_Scenes.find(sceneName);
    return found != m_Scenes.end() ? found->second : nullptr;
}

// Builds the path from the mounted archive's first node, using the same folder rule as loading.
// For "Level1" in an archive starting with "BuildPlayer-Level1.sharedAssets" the result is
// "BuildPlayer-Level1/BuildPlayer-Level1" below the root. An unknown scene, or an archive without
// a complete directory, gives an empty string.
std::string AssetBundleManager::GetStreamedScenePath(const char* sceneName)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    auto found = m_Scenes.find(sceneName);
    if (found == m_Scenes.end())
        return std::string();
    const ArchiveStorageReader* reader = found->second->GetArchiveStorage();
    if (reader == nullptr || !reader->IsDirectoryComplete() || reader->GetNodes().empty())
        return std::string();
    return PathJoin(GetArchiveMountPath(reader->GetNodes()[0].path), std::string("BuildPlayer-") + sceneName);
}

void AssetBundleManager::RegisterPendingAssetLoad(AssetLoadOperation* operation)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_Pending->set.insert(operation);
}

void AssetBundleManager::UnregisterPendingAssetLoad(AssetLoadOperation* operation)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_Pending->set.erase(operation);
}

// Appends the asset and dependency ids of finished operations that are still registered;
// unfinished ones are skipped. The ordered set merges duplicates across operations, so lists 5, 9
// and 9, 12 add 5, 9, 12. Ids already in the output are kept.
void AssetBundleManager::CollectPendingAssetInstanceIDs(dynamic_array<int>& out)
{
    std::set<int> ids;
    {
        // The set is read under the lock even to learn that it is empty: the
        // main thread may be adding to it.
        ReadWriteLock::AutoReadLock lock(m_Lock);
        for (AssetLoadOperation* operation : m_Pending->set)
        {
            if (!operation->IsDone())
                continue;
            ids.insert(operation->m_InstanceIDs.begin(), operation->m_InstanceIDs.end());
            ids.insert(operation->m_DependencyIDs.begin(), operation->m_DependencyIDs.end());
        }
    }
    for (int id : ids)
        out.push_back(id);
}

// Searches the given bundle first, then the dependencies in list order, and stops at the first one
// that knows the asset. Its preload ids are appended to the output. A null bundle is allowed, and
// names of bundles that are not loaded are passed over. The lock ends with the call, so the
// returned pointer is used without it.
AssetBundle* AssetBundleManager::FindBundleContainingAsset(int instanceID, AssetBundle* bundle,
                                                           const std::vector<std::string>& dependencyNames,
                                                           dynamic_array<int>& out)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    if (bundle != nullptr && bundle->CollectPreloadForAsset(instanceID, out))
        return bundle;
    for (const std::string& name : dependencyNames)
    {
        auto found = FindBundleByName(name);
        if (found != m_BundlesByName.end() && found->second->CollectPreloadForAsset(instanceID, out))
            return found->second;
    }
    return nullptr;
}

// Walks references depth first and gathers each id it meets in the seen set, which is the actual
// result. An id is inserted before it is expanded, so objects that refer to each other do not
// recurse forever: if 10 lists 20 and 20 lists 10, the second visit to 10 is skipped.
void AssetBundleManager::CollectDependencyPreload(AssetBundle* bundle, const std::vector<std::string>& dependencyNames,
                                                  const dynamic_array<int>& ids, SeenSet& seen)
{
    // Each level needs its own list, because the caller is still iterating over the one passed in
    // as ids.
    dynamic_array<int> slice(kMemTempAlloc);
    for (int instanceID : ids)
    {
        // 0 and -1 must be filtered before the insert, as they are the set's reserved keys.
        if (instanceID == 0 || instanceID == -1 || !seen.set.insert(instanceID).second)
            continue;
        // A loaded object is not expanded further, but its id is already in the set and still gets
        // a record.
        if (FindLoadedObject(instanceID, kFindLoadedThreadSafe) != nullptr)
            continue;
        if (AssetBundle* holder = FindBundleContainingAsset(instanceID, bundle, dependencyNames, slice))
        {
            // The search continues with the holder's own dependency list, since its references are
            // resolved against the bundles it names. The list is cleared afterwards so the next id
            // starts empty.
            CollectDependencyPreload(holder, holder->m_Dependencies, slice, seen);
            slice.clear();
        }
    }
}

// Replaces ids with the sorted load order. Without dependencies the ids are taken as given,
// duplicates included; with them the list grows by everything reachable and each id appears once.
void AssetBundleManager::CollectPreloadData(AssetBundle* bundle, const std::vector<std::string>& dependencyNames,
                                            int mode, dynamic_array<int>& ids)
{
    if (ids.empty())
        return;
    dynamic_array<PreloadOrderRecord> records(kMemTempAlloc);
    if (dependencyNames.empty())
    {
        for (int instanceID : ids)
            AddPreloadOrderRecord(instanceID, records, mode);
    }
    else
    {
        SeenSet seen;
        CollectDependencyPreload(bundle, dependencyNames, ids, seen);
        // The hash set yields ids in no useful order; the sort below establishes it.
        for (int instanceID : seen.set)
            AddPreloadOrderRecord(instanceID, records, mode);
    }
    // Records that compare equal keep the order in which they were added.
    std::stable_sort(records.begin(), records.end());
    ids.clear();
    for (const PreloadOrderRecord& record : records)
        ids.push_back(record.instanceID);
}
