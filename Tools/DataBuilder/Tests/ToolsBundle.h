#pragma once
// A bundle built with the project's own tools as a user would build one:
// orvan-databuild's bundle description (an AssetBundle named bundleName
// holding one text asset under kToolsBundleAsset, beside a plain text file)
// packed from orvan-pack's command line. Needs the object model with the
// engine's classes and the file system; for test code.

#include <string>

class AssetBundle;

inline constexpr const char kToolsBundleAsset[] = "assets/note.txt";

// The packed bundle's path inside folder; empty with the reason in error.
std::string BuildToolsBundle(const std::string& folder, const std::string& bundleName, const std::string& text,
                             std::string* error);
// The text of the bundle's kToolsBundleAsset, loaded through the bundle;
// empty when it is missing.
std::string ReadToolsBundleText(const AssetBundle& bundle);
