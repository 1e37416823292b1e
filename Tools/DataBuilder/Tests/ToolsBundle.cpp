/*
 * Builds a small asset bundle by running the project's builder and packer in turn, and reads its
 * one text back. The write path goes from a JSON description to a built folder, then through a
 * packer command line to the archive, and it stops at the first step that fails. The read path
 * looks the asset up in the container of a loaded bundle. The two halves share kToolsBundleAsset,
 * so the container key written is the key searched for.
 */
#include "Tools/DataBuilder/Tests/ToolsBundle.h"

#include "Runtime/Files/AssetBundle.h"
#include "Runtime/Mono/TextAsset.h"
#include "Tools/ArchivePacker/ArchivePacker.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <fstream>
#include <vector>

std::string BuildToolsBundle(const std::string& folder, const std::string& bundleName, const std::string& text,
                             std::string* error)
{
    // The node name is the bundle's own ("CAB-" by custom), not a player
    // data file's.
    const std::string node = "CAB-" + bundleName;
    // The two objects refer to each other by key: "note" in the preload table and in the container
    // entry is the second object's "key". preloadIndex 0 with preloadSize 1 covers the table's
    // single entry.
    const std::string description = R"({"bundle": true, "objects": [
        {"key": "bundle", "class": "AssetBundle", "file": ")" + node + R"(", "localID": 1,
         "fields": {"m_Name": ")" + bundleName + R"(", "m_AssetBundleName": ")" + bundleName + R"(",
                    "m_PreloadTable": ["note"],
                    "m_Container": [{"first": ")" + kToolsBundleAsset + R"(",
                                     "second": {"preloadIndex": 0, "preloadSize": 1, "asset": "note"}}]}},
        {"key": "note", "class": "TextAsset", "file": ")" + node + R"(",
         "fields": {"m_Name": "note", "m_Script": ")" + text + R"("}}]})";
    const std::string built = folder + "/built";
    if (!BuildDataFolder(description, built, error))
        return std::string();
    // A file that is not a serialized one rides along unmarked.
    const std::string readme = folder + "/readme.txt";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the packer reads the file.
    std::ofstream(readme) << "Not a serialized file.\n";
    const std::string archive = folder + "/" + bundleName + ".bundle";
    // A node argument has the form name=path, so the archive's node name is set apart from where
    // the built file lies.
    const std::string nodeArgument = node + "=" + built + "/" + node;
    const std::string readmeArgument = "readme.txt=" + readme;
    // The vector holds bare pointers into the strings above, which must stay alive and unchanged
    // until parsing is done. The first entry fills the program name's place.
    const std::vector<const char*> arguments = {"orvan-pack", archive.c_str(), nodeArgument.c_str(),
                                                readmeArgument.c_str()};
    ArchivePackOptions options;
    if (!ParseArchivePackArguments(int(arguments.size()), arguments.data(), &options, error) ||
        !PackArchive(options, error))
        return std::string();
    return archive;
}

std::string ReadToolsBundleText(const AssetBundle& bundle)
{
    const auto found = bundle.m_Container.find(kToolsBundleAsset);
    if (found == bundle.m_Container.end())
        return std::string();
    // The cast gives null both for a reference that yields no object and for an object of another
    // class, so either one reads as empty text.
    const TextAsset* asset = dynamic_cast<TextAsset*>(found->second.asset.Dereference());
    return asset != nullptr ? std::string(asset->GetScript().c_str()) : std::string();
}
