/*
 * Reads and writes the description of a bundle's contents and answers lookups by asset id and
 * class version. Transfer fills the container and the preload table, and each of its paths ends in
 * RebuildAssetLookup, because the lookup tables are derived from the container and not stored.
 * FindAssetInfo hands out pointers into that container, and CollectPreloadForAsset uses them to
 * cut a slice from the preload table. The archive reader is held by one reference, which the
 * destructor gives back if nobody took it earlier.
 */
#include "Runtime/Files/AssetBundle.h"

#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundleManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <type_traits>

// The values point at entries inside m_Container. Inserting into a multimap leaves its other
// entries in place, but clearing it or erasing an entry leaves pointers dangling here until
// RebuildAssetLookup runs.
struct AssetBundle::AssetTable
{
    AssetTable()
    {
        // A null reference in the data must never land on the reserved keys.
        map.set_empty_key(0);
        map.set_deleted_key(-1);
    }
    google::dense_hash_map<int, const AssetInfo*> map;
};

std::string GetAssetShortName(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts only when it lies in the last path component. For "assets/ui.v2/icon" the slash
    // is at 12 and the dot at 9, before start 13, so the result is "icon". A name such as "a/.png"
    // gives an empty string.
    const std::size_t dot = name.rfind('.');
    const std::size_t end = dot == std::string::npos || dot < start ? name.size() : dot;
    return name.substr(start, end - start);
}

AssetBundle::AssetBundle(MemoryLabel label) : NamedObject(label), m_AssetTable(std::make_unique<AssetTable>())
{
    SetHideFlags(61);
}

AssetBundle::~AssetBundle()
{
    if (AssetBundleManager* manager = GetAssetBundleManagerPtr())
        manager->ForgetAssetBundle(this);
    // A bundle destroyed without its files being unloaded still gives its
    // reader back, so the archive is not served from a dead bundle.
    if (ArchiveStorageReader* reader = TakeArchiveStorage())
    {
        // The reader leaves the file system while this reference still keeps it alive; releasing
        // first could pass on a dead pointer.
        GetAssetBundleFileSystem().RemoveArchive(reader);
        reader->Release(kMemFile);
    }
}

void AssetBundle::SetArchiveStorage(ArchiveStorageReader* reader)
{
    if (m_ArchiveStorage != nullptr)
        m_ArchiveStorage->Release(kMemFile);
    m_ArchiveStorage = reader;
}

ArchiveStorageReader* AssetBundle::TakeArchiveStorage()
{
    // Leaves null behind, so the reference is given out once and the destructor finds nothing more
    // to release.
    return std::exchange(m_ArchiveStorage, nullptr);
}

template <class TransferFunction>
void AssetBundle::TransferOldContainer(TransferFunction& transfer)
{
    // Stored version 1 kept bare references: every entry becomes an asset
    // with an empty preload slice.
    std::multimap<std::string, PPtr<Object>> container;
    PPtr<Object> mainAsset;
    transfer.Transfer(container, "m_Container");
    transfer.Transfer(mainAsset, "m_MainAsset");
    m_Container.clear();
    for (const auto& [name, asset] : container)
        m_Container.emplace(name, AssetInfo{0, 0, asset});
    m_MainAsset = AssetInfo{0, 0, mainAsset};
}

template <class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kCurrentVersion);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        for (auto& entry : m_Container)
            transfer.Transfer(entry.second.asset, "asset");
        transfer.Transfer(m_MainAsset.asset, "asset");
        // Remapping changes instance ids in place. The id table is keyed by the old ids and
        // m_ShortNames holds copies of the entries, so both are stale until rebuilt.
        RebuildAssetLookup();
        return;
    }
    else
    {
        if constexpr (TransferFunction::kIsReading)
        {
            // A stored tree without the stamp reads as "no stamp".
            m_RuntimeCompatibility = 0;
            if (transfer.IsVersionOrOlder(1))
            {
                // The later fields are not read on this path, so the stamp stays 0 and
                // CheckAssetBundleRuntimeCompatibility refuses such a bundle.
                TransferOldContainer(transfer);
                RebuildAssetLookup();
                return;
            }
        }
        // Reading and writing share this sequence, so a field added or moved here changes the
        // stored layout in both directions.
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        transfer.TransferWithTypeString(m_ClassVersionMap, "m_ClassVersionMap", "map");
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
        transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
        transfer.Align();
        RebuildAssetLookup();
    }
}

ORVAN_IMPLEMENT_SERIALIZE(AssetBundle)

void AssetBundle::RebuildAssetLookup()
{
    m_ShortNames.clear();
    m_AssetTable->map.clear();
    // Bound by reference, so that the address taken below is that of the container's own entry and
    // not of a loop copy.
    for (const auto& [name, info] : m_Container)
    {
        // Duplicates are kept: "a/icon.png" and "b/icon.png" both land under "icon". Entries with
        // a null asset are listed here too, though the id table skips them.
        m_ShortNames.emplace(GetAssetShortName(name), info);
        const int instanceID = info.asset.GetInstanceID();
        if (instanceID == 0 || instanceID == -1)
            continue;
        // insert keeps the first name's entry of an asset listed twice.
        m_AssetTable->map.insert({instanceID, &info});
    }
}

const AssetInfo* AssetBundle::FindAssetInfo(int instanceID) const
{
    if (instanceID == 0 || instanceID == -1)
        return nullptr;
    const auto found = m_AssetTable->map.find(instanceID);
    return found != m_AssetTable->map.end() ? found->second : nullptr;
}

bool AssetBundle::CollectPreloadForAsset(int instanceID, dynamic_array<int>& out) const
{
    const AssetInfo* info = FindAssetInfo(instanceID);
    if (info == nullptr)
        return false;
    // Stored slices are outside data: only the part inside the table counts.
    const std::int64_t tableSize = std::int64_t(m_PreloadTable.size());
    // With a table of 10, index 8 and size 5 give begin 8 and end 10, so two ids are appended. A
    // negative size gives an empty slice, since end is never below begin. The sum is made in 64
    // bits because two large 32-bit values could overflow.
    const std::int64_t begin = std::clamp<std::int64_t>(info->preloadIndex, 0, tableSize);
    const std::int64_t end = std::clamp<std::int64_t>(std::int64_t(info->preloadIndex) + info->preloadSize, begin,
                                                      tableSize);
    for (std::int64_t i = begin; i < end; ++i)
        out.push_back(m_PreloadTable[std::size_t(i)].GetInstanceID());
    // True means the bundle holds the asset, even when its slice is empty.
    return true;
}

void AssetBundle::CollectSceneNames(std::vector<std::string>& out) const
{
    if (!m_IsStreamedSceneAssetBundle)
        return;
    // The order is that of the full names: "a/z" comes before "b/a", giving "z" and then "a".
    for (const auto& entry : m_Container)
        out.push_back(GetAssetShortName(entry.first));
}

std::int32_t AssetBundle::GetRecordedClassVersion(std::int32_t classID) const
{
    // The search needs entries ascending by class id. It stops at the first id not below the
    // wanted one, hence the equality test: with ids 1, 4 and 21, asking for 5 lands on 21 and
    // answers 0.
    const auto found = std::lower_bound(m_ClassVersionMap.begin(), m_ClassVersionMap.end(), classID,
                                        [](const ClassVersionEntry& entry, std::int32_t id) { return entry.first < id; });
    return found != m_ClassVersionMap.end() && found->first == classID ? found->second : 0;
}

void RegisterAssetBundleClasses()
{
    RegisterClassCallbacks(AssetBundle::kClassID, &ObjectClass<AssetBundle>::RegisterRTTI, nullptr, nullptr, nullptr);
}
