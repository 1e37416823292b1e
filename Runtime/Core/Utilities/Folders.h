#pragma once
// Folder locations of the application. Empty texts mean "not available"; only
// CreateUniqueTemporaryCacheFolder logs. Main thread or any thread; folders
// are created through the file system (FileSystemSeam.h).

#include <string>
#include <string_view>

// The folder that holds the application's data, as the file system reports it.
std::string GetApplicationContentsPath();
// <contents>/Data, or the folder a host named with SetDataFolderOverride.
std::string GetDataFolder();
// The data folder of a bundle whose contents folder is given, by the same rule.
std::string DataFolderOf(std::string_view contentsPath);
// A host that keeps its data folder elsewhere (the player's "-datafolder")
// names it before start-up; empty returns to <contents>/Data. Start-up only.
void SetDataFolderOverride(std::string_view folder);
// <contents>/Data/Raw
std::string GetRawDataFolder();
// The relative path "Shared".
std::string GetSharedFolder();

// The platform's documents folder, created when missing; empty when the
// platform gives none or it cannot be created.
std::string GetPersistentDataFolder();
// The platform's caches folder, likewise.
std::string GetTemporaryCacheFolder();

// Per attempt: basePath immediately followed by the 32 hex digits of a fresh
// GUID (no separator added). An existing candidate logs "Temporary cache
// directory '%s' exists", a failed creation "Failed to create temporary cache
// directory '%s'" (both warnings) and the next attempt follows. Returns the
// created folder, or empty after the last failed attempt.
std::string CreateUniqueTemporaryCacheFolder(std::string_view basePath, int attempts);
