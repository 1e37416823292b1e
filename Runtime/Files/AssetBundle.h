#pragma once
// AssetBundle: the object (class 142, stored version 3) that describes what
// a loaded bundle holds: named assets with their slices of the preload
// table, the bundle's name, the bundles it depends on, the class versions
// it was built with and whether it carries streamed scenes.
//
// Two lookup tables are rebuilt at the end of every transfer: short names
// (last path component without extension, case kept) to asset entries, and
// asset instance ids to the container entry (first name in container order
// wins; null references are never entered, 0 and -1 being the table's
// reserved keys).
//
// Beyond its stored fields a loaded bundle owns the archive reader that
// serves its files and the path of its data, handed over by the load
// operation and given back by UnloadAssetBundleFiles.
//
// Main thread, like every object; the tables are read-only after the
// transfer and may then be read from the loading thread.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ArchiveStorageReader;

struct AssetInfo
{
    std::int32_t preloadIndex = 0;
    std::int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

class AssetBundle final : public NamedObject
{
    ORVAN_OBJECT_CLASS(AssetBundle, NamedObject, 142, "AssetBundle", false)
    ORVAN_DECLARE_SERIALIZE(AssetBundle)

public:
    static constexpr int kCurrentVersion = 3;

    using Container = std::multimap<std::string, AssetInfo>;
    using ClassVersionEntry = std::pair<std::int32_t, std::int32_t>;

    // Clears and refills the short-name table and the asset table from
    // m_Container.
    void RebuildAssetLookup();
    // Appends the asset's preload slice as instance ids; false (nothing
    // appended) when the bundle does not hold the asset.
    bool CollectPreloadForAsset(int instanceID, dynamic_array<int>& out) const;
    // For a streamed-scene bundle the short name of every container entry,
    // in name order; nothing for other bundles.
    void CollectSceneNames(std::vector<std::string>& out) const;
    // The version recorded for the class (binary search); 0 when absent.
    std::int32_t GetRecordedClassVersion(std::int32_t classID) const;

    const std::multimap<std::string, AssetInfo>& GetShortNameTable() const { return m_ShortNames; }
    // The container entry of the asset, or null.
    const AssetInfo* FindAssetInfo(int instanceID) const;

    // Run-time state handed over by the load operation.
    ArchiveStorageReader* GetArchiveStorage() const { return m_ArchiveStorage; }
    // Takes the reader's reference; the previous one is dropped.
    void SetArchiveStorage(ArchiveStorageReader* reader);
    // Gives the reader's reference to the caller.
    ArchiveStorageReader* TakeArchiveStorage();
    const std::string& GetDataPath() const { return m_DataPath; }
    bool IsDataPathCached() const { return m_DataPathIsCached; }
    void SetDataPath(std::string path, bool cached)
    {
        m_DataPath = std::move(path);
        m_DataPathIsCached = cached;
    }

    dynamic_array<PPtr<Object>> m_PreloadTable{kMemDynamicArray};
    Container m_Container;
    AssetInfo m_MainAsset;
    dynamic_array<ClassVersionEntry> m_ClassVersionMap{kMemDynamicArray};
    std::uint32_t m_RuntimeCompatibility = 1;
    std::string m_AssetBundleName;
    std::vector<std::string> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle = false;

protected:
    explicit AssetBundle(MemoryLabel label);
    ~AssetBundle() override;

private:
    template <class TransferFunction>
    void TransferOldContainer(TransferFunction& transfer);

    struct AssetTable;

    std::multimap<std::string, AssetInfo> m_ShortNames;
    std::unique_ptr<AssetTable> m_AssetTable;
    ArchiveStorageReader* m_ArchiveStorage = nullptr;
    std::string m_DataPath;
    bool m_DataPathIsCached = false;
};

// The short name of a container entry: the text after the last '/', without
// the extension that starts at its last '.'.
std::string GetAssetShortName(const std::string& name);

// Registers AssetBundle with the class registry; part of the engine's
// registration list.
void RegisterAssetBundleClasses();
