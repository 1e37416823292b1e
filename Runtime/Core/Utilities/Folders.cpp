#include "Runtime/Core/Utilities/Folders.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/FileSystemSeam.h"
#include "Runtime/Core/Utilities/FileUtilities.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Platform/iOS/SearchPathFolders.h"

std::string GetApplicationContentsPath()
{
    return GetFileSystemSeam().applicationContentsPath();
}

namespace
{
std::string& DataFolderOverride()
{
    static std::string s_Folder;
    return s_Folder;
}
} // namespace

void SetDataFolderOverride(std::string_view folder)
{
    DataFolderOverride() = folder;
}

std::string DataFolderOf(std::string_view contentsPath)
{
    const std::string& folder = DataFolderOverride();
    return folder.empty() ? PathJoin(contentsPath, "Data") : folder;
}

std::string GetDataFolder()
{
    return DataFolderOf(GetApplicationContentsPath());
}

std::string GetRawDataFolder()
{
    return PathJoin(GetDataFolder(), "Raw");
}

std::string GetSharedFolder()
{
    return "Shared";
}

namespace
{
std::string EnsureFolder(const char* platformFolder)
{
    if (platformFolder == nullptr || platformFolder[0] == '\0')
        return std::string();
    if (GetFileSystemSeam().isDirectory(platformFolder) || CreateDirectoryRecursive(platformFolder))
        return platformFolder;
    return std::string();
}

void LogWarning(const std::string& message)
{
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeWarning, 0);
}
} // namespace

std::string GetPersistentDataFolder()
{
    return EnsureFolder(GetDocumentsFolder());
}

std::string GetTemporaryCacheFolder()
{
    return EnsureFolder(GetCachesFolder());
}

std::string CreateUniqueTemporaryCacheFolder(std::string_view basePath, int attempts)
{
    const FileSystemSeam& fs = GetFileSystemSeam();
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        GUID guid;
        guid.Init();
        std::string candidate(basePath);
        candidate += GUIDToString(guid);

        if (fs.exists(candidate.c_str()))
        {
            LogWarning(Format("Temporary cache directory '%s' exists", candidate.c_str()));
            continue;
        }
        if (!CreateDirectoryRecursive(candidate))
        {
            LogWarning(Format("Failed to create temporary cache directory '%s'", candidate.c_str()));
            continue;
        }
        return candidate;
    }
    return std::string();
}
