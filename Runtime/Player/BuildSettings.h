#pragma once
// BuildSettings: the global manager (table slot 10, class 141) that
// describes the build the player was made from: the scenes in build order
// (a scene's position is its build index), the plug-ins to preload, the
// virtual-reality devices, the graphics interfaces to try, the renderer's
// capability switches, the engine version the data was built with and the
// two layout-hash tables that asset bundles are checked against.
//
// Loaded with the global managers, then read only. After loading it derives
// each scene's data file name, "level" followed by the build index.
//
// The two hash tables are kept as stored; they are searched by halving, so
// the stored order must be ascending (class ids as signed integers, script
// hashes as Hash128 orders them). Unknown indexes, names and keys answer "",
// -1 or the all-zero hash, without a log.
//
// Main thread only.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class BuildSettings : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141, "BuildSettings", false)
    // Class version 2.
    ORVAN_DECLARE_SERIALIZE(BuildSettings)

public:
    using ClassHashEntry = std::pair<std::int32_t, Hash128>;
    using ScriptHashEntry = std::pair<Hash128, Hash128>;

    // Rebuilds the level file names.
    void FinishLoad(AwakeFromLoadMode mode) override;

    // The scene path at index; "" when the index is outside the list.
    std::string GetScenePath(std::int32_t index) const;
    // The build index of the first scene whose short name (the last path
    // component without its extension) or relative name (the path without
    // its extension and its first component) equals name, ignoring the case
    // of A-Z only; -1 when none does.
    std::int32_t FindSceneIndex(const char* name) const;
    Hash128 GetRuntimeClassHash(std::int32_t classID) const;
    Hash128 GetScriptHash(const Hash128& key) const;

    std::size_t GetSceneCount() const { return scenes.size(); }
    const std::vector<std::string>& GetScenes() const { return scenes; }
    // Entry i is "level<i>", the name of scene i's data file.
    const std::vector<std::string>& GetLevelNames() const { return levelNames; }

    std::vector<std::string> scenes;
    std::vector<std::string> levelNames;
    std::vector<std::string> preloadedPlugins;
    std::vector<std::string> enabledVRDevices;
    dynamic_array<ClassHashEntry> runtimeClassHashes;
    dynamic_array<ScriptHashEntry> scriptHashes;
    bool enableDynamicBatching = true;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    std::string m_AuthToken;
    std::string m_Version = "1.6.0";
    dynamic_array<std::int32_t> m_GraphicsAPIs;

protected:
    explicit BuildSettings(MemoryLabel label);
    ~BuildSettings() override = default;
};

// Slot 10; the global managers must be loaded.
BuildSettings& GetBuildSettings();
// Slot 10 untyped; null until the global managers are loaded.
GameManager* GetBuildSettingsRaw();

// Enters BuildSettings into the class registration table unless the id has
// an entry already.
void RegisterBuildSettingsClass();
