/*
 * Decides whether a loaded bundle fits this runtime. Three independent checks look at the bundle's
 * stamp, its recorded class versions and the type hashes of its serialized file; each one clears
 * the text first and fills it only on failure. The class version check walks a process-wide table
 * that RegisterAssetBundleClassCompatibility fills, so registrations must come before it. The
 * version and hash checks stop at the first mismatch, so the text describes one problem even when
 * there are several.
 */
#include "Runtime/Files/AssetBundleCompatibility.h"

#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Files/AssetBundle.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Serialization/PersistentManager.h"

#include <sparsehash/dense_hash_map>

#include <cstring>
#include <map>

// The map reserves two keys, so class ids -1 and -2 can't be registered. That also leaves -1 free
// for FindFailing to mean that nothing failed.
struct AssetBundleClassCompatibility::Table
{
    Table()
    {
        map.set_empty_key(-1);
        map.set_deleted_key(-2);
    }
    google::dense_hash_map<std::int32_t, std::uint32_t> map;
};

AssetBundleClassCompatibility::AssetBundleClassCompatibility() : m_Table(new Table) {}

AssetBundleClassCompatibility::~AssetBundleClassCompatibility()
{
    // The header only declares Table, so it must be deleted here, where the type is complete.
    delete m_Table;
}

void AssetBundleClassCompatibility::Register(std::int32_t classID, std::uint32_t packed)
{
    // Registering a class again replaces its earlier value.
    m_Table->map[classID] = packed;
}

bool AssetBundleClassCompatibility::Find(std::int32_t classID, std::uint32_t& packed) const
{
    const auto found = m_Table->map.find(classID);
    // On a miss the caller's packed value is left untouched.
    if (found == m_Table->map.end())
        return false;
    packed = found->second;
    return true;
}

void AssetBundleClassCompatibility::Clear()
{
    m_Table->map.clear();
}

template <class Visit>
std::int32_t AssetBundleClassCompatibility::FindFailing(Visit visit) const
{
    // The walk follows hash order, not id order, so with several failing classes no particular one
    // is sure to be reported.
    for (const auto& [classID, packed] : m_Table->map)
    {
        if (!visit(classID, packed))
            return classID;
    }
    return -1;
}

namespace
{
StaticObjectHolder<AssetBundleClassCompatibility> s_Table(kMemPermanent);
// Exists for the side effect of its initialiser, which sets up the holder during static
// initialisation; the value itself is not read.
[[maybe_unused]] const int s_TableSetUp =
    s_Table.SetUp("AssetBundle", "AssetBundleClassCompatibility", StaticObjectMode::BuildNow, 0);

constexpr const char kIncompatibleClassesText[] =
    "The AssetBundle '%s' could not be loaded because it contains run-time classes of incompatible version. "
    "Rebuild the AssetBundle to fix this error.";

Hash128 HashFromWords(const std::uint32_t (&words)[4])
{
    Hash128 hash;
    // The words are copied as they lie in memory, without byte swapping, so hashes compared by
    // SameHash must share one byte layout.
    std::memcpy(hash.bytes, words, sizeof(hash.bytes));
    return hash;
}

bool SameHash(const Hash128& a, const Hash128& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof(a.bytes)) == 0;
}
} // namespace

AssetBundleClassCompatibility& GetAssetBundleClassCompatibility()
{
    return *s_Table.GetOrBuild();
}

void RegisterAssetBundleClassCompatibility(std::int32_t classID, std::uint32_t low, std::uint32_t high)
{
    // High 5 and low 3 pack to 0x00050003. The mask keeps a large low value from spilling into the
    // version half.
    GetAssetBundleClassCompatibility().Register(classID, (high << 16) | (low & 0xFFFFu));
}

bool CheckAssetBundleRuntimeCompatibility(const AssetBundle& bundle, const char* bundleName, std::string& text)
{
    text.clear();
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    text = Format("The AssetBundle '%s' could not be loaded because it is not compatible with this newer version of "
                  "the Orvan runtime. Rebuild the AssetBundle to fix this error.",
                  bundleName);
    return false;
}

bool CheckAssetBundleClassVersions(const AssetBundle& bundle, const ClassIDSet& classesInFile, const char* bundleName,
                                   std::string& text)
{
    text.clear();
    // The visitor answers true for classes that don't matter here. Its range test comes first, so
    // Test is asked only about ids from 0 up to kClassIDSetSize - 1.
    const std::int32_t failing =
        GetAssetBundleClassCompatibility().FindFailing([&](std::int32_t classID, std::uint32_t packed) {
            // Only classes the file stores count.
            if (classID < 0 || classID >= kClassIDSetSize || !classesInFile.Test(classID))
                return true;
            // The upper half is read as signed: 0x0005 means 5, while 0xFFFF means -1. A class the
            // bundle has no version for counts as 0, so it fails against 5 but passes against -1.
            const std::int16_t lowest = std::int16_t(std::uint16_t(packed >> 16));
            return bundle.GetRecordedClassVersion(classID) >= lowest;
        });
    if (failing == -1)
        return true;
    text = Format(kIncompatibleClassesText, bundleName) + Format(" Incompatible class: %s", ClassIDToName(failing));
    return false;
}

bool CheckAssetBundleTypeHashes(const char* serializedFilePath, const char* bundleName, std::string& text)
{
    text.clear();
    PersistentManager& persistentManager = GetPersistentManager();
    const SerializedFile* file = persistentManager.GetSerializedFile(serializedFilePath);
    // Only files without type trees depend on their layout matching the build's; a file that isn't
    // found has nothing to compare.
    if (file == nullptr || file->HasTypeTrees())
        return true;

    // Without build settings every runtime hash is the all-zero hash.
    const BuildSettings* settings = dynamic_cast<const BuildSettings*>(GetBuildSettingsRaw());
    // From this version on, objects name their type by its index in the type list; before it, the
    // class id is the key.
    const bool typeIndexed = file->GetVersion() >= 17;
    std::map<std::int32_t, int> classOfType;
    // Gives each type key its class. In an indexed file, an object with typeID 3 and class 142
    // maps 3 to 142; later objects of the same type change nothing.
    for (const SerializedObjectInfo& object : file->GetObjects())
        classOfType.emplace(typeIndexed ? object.typeID : object.classID, object.classID);

    for (const auto& [typeKey, type] : file->GetTypes())
    {
        const auto known = classOfType.find(typeKey);
        const int classID = known != classOfType.end() ? known->second : typeKey;
        // Older files mark script types with negative class ids; indexed files give them the
        // shared script class.
        const bool script = typeIndexed ? classID == kMonoBehaviourClassID : classID < 0;
        Hash128 runtime;
        // A shared class id can't tell two scripts apart, so their hash is looked up by script id
        // instead.
        if (settings != nullptr)
            runtime = script ? settings->GetScriptHash(HashFromWords(type.m_ScriptID))
                             : settings->GetRuntimeClassHash(classID);
        if (SameHash(runtime, HashFromWords(type.m_OldTypeHash)))
            continue;
        text = script ? Format("The AssetBundle '%s' could not be loaded because it references scripts that are not "
                               "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                               bundleName)
                      : Format(kIncompatibleClassesText, bundleName);
        return false;
    }
    return true;
}
