#pragma once
// AssetBundleManager: the process-wide registry of loaded asset bundles:
// bundles by name (sorted byte-wise, names unique), scenes by name (first
// registration wins) and the pending asset loads whose objects the
// unused-asset collection keeps. It expands asset lists into ordered load
// lists across the bundles named as dependencies.
//
// One ReadWriteLock guards the three tables: adds and removes take the
// write side (main thread), lookups the read side (main or loading thread).
// The lock is not recursive: FindBundleByName expects the caller to hold it.
//
// Also here: where a bundle's archive files are mounted.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/ReadWriteLock.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AssetBundle;
class AssetLoadOperation;

// Load-list modes of CollectPreloadData.
constexpr int kPreloadAll = 0;
constexpr int kPreloadScriptsOnly = 1;

class AssetBundleManager
{
public:
    using NameEntry = std::pair<std::string, AssetBundle*>;
    using NameTable = std::vector<NameEntry>;

    AssetBundleManager();
    ~AssetBundleManager();
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    void AddAssetBundle(AssetBundle& bundle);
    // Null is ignored.
    void RemoveAssetBundle(AssetBundle* bundle);
    // Drops every table entry that points to the bundle (a bundle destroyed
    // without being unloaded must not stay reachable).
    void ForgetAssetBundle(const AssetBundle* bundle);
    // The caller holds the lock; end() when absent.
    NameTable::const_iterator FindBundleByName(const std::string& name) const;
    NameTable::const_iterator end() const { return m_BundlesByName.end(); }

    // The path of the scene's file in the bundle that provides it; empty
    // when no bundle does or its archive has no readable directory.
    std::string GetStreamedScenePath(const char* sceneName);
    // The bundle registered for the scene, or null.
    AssetBundle* FindSceneBundle(const char* sceneName);

    // Pending asset loads: registered by their creators, read by the
    // unused-asset collection.
    void RegisterPendingAssetLoad(AssetLoadOperation* operation);
    void UnregisterPendingAssetLoad(AssetLoadOperation* operation);
    // Instance ids of both lists of every finished pending load, ascending,
    // without duplicates, appended to out.
    void CollectPendingAssetInstanceIDs(dynamic_array<int>& out);

    // Replaces ids with the ordered load list: scripts first, then file by
    // file in local-id order; with dependency names, each asset's preload
    // slice is followed through the dependency bundles. bundle may be null.
    void CollectPreloadData(AssetBundle* bundle, const std::vector<std::string>& dependencyNames, int mode,
                            dynamic_array<int>& ids);
    struct SeenSet;
    void CollectDependencyPreload(AssetBundle* bundle, const std::vector<std::string>& dependencyNames,
                                  const dynamic_array<int>& ids, SeenSet& seen);
    // The bundle (the given one first, then the dependencies in order) whose
    // asset table holds the id, with that asset's slice appended to out.
    AssetBundle* FindBundleContainingAsset(int instanceID, AssetBundle* bundle,
                                           const std::vector<std::string>& dependencyNames, dynamic_array<int>& out);

    ReadWriteLock& GetLock() { return m_Lock; }

private:
    struct PendingSet;

    ReadWriteLock m_Lock;
    NameTable m_BundlesByName;
    std::map<std::string, AssetBundle*> m_Scenes;
    std::unique_ptr<PendingSet> m_Pending;
};

// The manager, made by the engine's init table at start-up (or on first use
// before it) and destroyed at shutdown.
AssetBundleManager& GetAssetBundleManager();
// Null while the manager does not exist (before its first use, after shutdown).
AssetBundleManager* GetAssetBundleManagerPtr();

// The folder of a bundle's files under "archive:/", from its first node's
// name: the whole name for "CustomAssetBundle..." and "CAB..." names, the
// last path component without extension for "BuildPlayer..." names, each
// followed by '/'; else empty.
std::string GetArchiveDirectoryName(const std::string& firstNodeName);
// "archive:/" followed by the directory name.
std::string GetArchiveMountPath(const std::string& firstNodeName);
