/*
 * Loads the build description and answers lookups on it. Transfer moves the stored fields, after
 * which FinishLoad derives the level names from the scene list. Scene names are found by a linear
 * scan in build order, while both hash tables share one binary search. The free functions at the
 * end fetch the single instance from the global manager table and register the class.
 */
#include "Runtime/Player/BuildSettings.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstring>

namespace
{
char ToLowerASCII(char c)
{
    // Bytes outside A-Z, including those of multi-byte UTF-8 characters, pass through unchanged,
    // and the locale plays no part.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringASCIICase(const char* a, const std::string& b)
{
    std::size_t i = 0;
    for (; a[i] != '\0'; ++i)
    {
        if (i >= b.size() || ToLowerASCII(a[i]) != ToLowerASCII(b[i]))
            return false;
    }
    // The loop ends with a, so b must end at the same position: "intro" does not match "Intro2".
    return i == b.size();
}

// The last path component without its extension.
std::string ShortSceneName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot counts as the start of an extension only inside the last component.
    // "Assets/Levels/Intro.unity" gives "Intro", and "Assets/v1.2/Intro" also gives "Intro"
    // because its dot lies before start.
    const std::size_t end = dot != std::string::npos && dot >= start ? dot : path.size();
    return path.substr(start, end - start);
}

// The path without its extension and without everything up to and
// including its first '/'; "" for a path without '/'.
std::string RelativeSceneName(const std::string& path)
{
    const std::size_t lastSlash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && (lastSlash == std::string::npos || dot > lastSlash);
    const std::string withoutExtension = hasExtension ? path.substr(0, dot) : path;
    // The extension is already gone here: "Assets/Levels/Intro.unity" became "Assets/Levels/Intro"
    // and now yields "Levels/Intro".
    const std::size_t firstSlash = withoutExtension.find('/');
    return firstSlash == std::string::npos ? std::string() : withoutExtension.substr(firstSlash + 1);
}

// The entry whose key equals key in a table sorted by key, found by a
// lower-bound search; null when absent.
template <class Entry, class Key>
const Entry* FindSorted(const dynamic_array<Entry>& table, const Key& key)
{
    // The search yields the first entry whose key is not less than the wanted one, which may be a
    // larger key or the end; hence the equality test below. In a table out of order, a key that is
    // present could be missed.
    const Entry* found = std::lower_bound(table.begin(), table.end(), key,
                                          [](const Entry& entry, const Key& k) { return entry.first < k; });
    return found != table.end() && found->first == key ? found : nullptr;
}
} // namespace

BuildSettings::BuildSettings(MemoryLabel label)
    : GlobalGameManager(label), runtimeClassHashes(kMemManager), scriptHashes(kMemManager), m_GraphicsAPIs(kMemManager)
{
}

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    // The sequence of calls is the stored layout, so a field moved, added or dropped here no
    // longer matches existing data. It differs from the order in which the class declares its
    // members.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Transfer(enabledVRDevices, "enabledVRDevices");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    // The bools before this leave the position unaligned; the padding must be consumed before the
    // next string.
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Align();
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    transfer.Align();
    // Held as sorted arrays, stored as maps of pairs.
    transfer.TransferWithTypeString(runtimeClassHashes, "runtimeClassHashes", "map");
    transfer.TransferWithTypeString(scriptHashes, "scriptHashes", "map");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}

ORVAN_IMPLEMENT_SERIALIZE(BuildSettings)

void BuildSettings::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // The level names are not part of the stored data, so they are rebuilt from the scene count
    // after each load. Three scenes give "level0", "level1" and "level2".
    levelNames.resize(scenes.size());
    for (std::size_t i = 0; i < levelNames.size(); ++i)
        levelNames[i] = Format("level%d", static_cast<int>(i));
}

std::string BuildSettings::GetScenePath(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= scenes.size())
        return std::string();
    return scenes[static_cast<std::size_t>(index)];
}

std::int32_t BuildSettings::FindSceneIndex(const char* name) const
{
    // A path without '/' has an empty relative name: no name is empty.
    if (name == nullptr || *name == '\0')
        return -1;
    for (std::size_t i = 0; i < scenes.size(); ++i)
    {
        // Both names of one scene are tried before the next scene, so a relative match at index 0
        // wins over a short match at index 1. For "Assets/Levels/Intro.unity", both "intro" and
        // "levels/INTRO" match.
        if (EqualsIgnoringASCIICase(name, ShortSceneName(scenes[i])) ||
            EqualsIgnoringASCIICase(name, RelativeSceneName(scenes[i])))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

Hash128 BuildSettings::GetRuntimeClassHash(std::int32_t classID) const
{
    const ClassHashEntry* entry = FindSorted(runtimeClassHashes, classID);
    return entry != nullptr ? entry->second : Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& key) const
{
    const ScriptHashEntry* entry = FindSorted(scriptHashes, key);
    return entry != nullptr ? entry->second : Hash128();
}

BuildSettings& GetBuildSettings()
{
    GameManager* manager = GetGlobalManager(ManagerContext::kBuildSettings);
    ASSERT(manager != nullptr, "BuildSettings: the global managers are not loaded");
    // The cast is unchecked and relies on this slot holding a BuildSettings.
    return *static_cast<BuildSettings*>(manager);
}

GameManager* GetBuildSettingsRaw()
{
    return GetGlobalManager(ManagerContext::kBuildSettings);
}

void RegisterBuildSettingsClass()
{
    RegisterEngineClassCallbacks(BuildSettings::kClassID, &ObjectClass<BuildSettings>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
}
