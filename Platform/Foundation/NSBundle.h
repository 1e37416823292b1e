#pragma once
// Stand-in for Foundation's bundles, as far as the engine asks: the main
// bundle, its path and its information entries. The main bundle is the folder that holds the running
// executable (where the player's built Data folder lives), unless a host or
// test fixes another one. Nothing here creates folders. Any thread.

#include "Platform/Foundation/NSPropertyList.h"

#include <optional>
#include <string>
#include <string_view>

class NSBundle
{
public:
    static NSBundle& mainBundle();

    // Empty when the executable's folder cannot be determined.
    std::string bundlePath() const;
    // objectForInfoDictionaryKey: a text entry of the bundle's "Info.plist"
    // (XML form), read at each call; nothing when the file, the entry or a
    // text value is missing.
    std::optional<std::string> objectForInfoDictionaryKey(std::string_view key) const;
    // Any entry of the bundle's "Info.plist", as its value.
    std::optional<NSPropertyListValue> infoDictionaryValue(std::string_view key) const;
    // pathForResource:ofType: the path of "name.type" in the bundle's folder
    // when something is there; names holding a '/' are refused.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;
    // The "CFBundleIdentifier" entry.
    std::optional<std::string> bundleIdentifier() const;
    // A path inside the bundle: "Data" and what lies under it name the
    // player's data folder when the host gave one of another place or name.
    std::string pathInBundle(std::string_view relative) const;

private:
    NSBundle() = default;
};

// Stand-in control, not part of the framework's shape: fixes the main
// bundle's folder (tests, hosts); an empty text returns to the executable's
// folder.
void FoundationSetMainBundlePath(const std::string& path);
// Stand-in control: the folder the main bundle's "Data" stands for (a player
// data folder given by the host); empty means the bundle's own "Data".
void FoundationSetMainBundleDataFolder(const std::string& path);
