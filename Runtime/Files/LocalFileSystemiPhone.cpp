/*
 * Forwards file flags to the POSIX handler and then to the platform, and fetches the bundle and
 * caches folders on first request.
 */
#include "Runtime/Files/LocalFileSystemiPhone.h"

#include "Runtime/Files/FileEntry.h"
#include "Runtime/Platform/iOS/PlatformHelpers.h"
#include "Runtime/Platform/iOS/SearchPathFolders.h"

bool LocalFileSystemiPhone::SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t value)
{
    LocalFileSystemPosix::SetFileFlags(entry, mask, value);
    // The base result is dropped; the caller gets the platform's answer.
    return SetFileFlagsiPhone(entry.GetPath(), mask, value);
}

std::string LocalFileSystemiPhone::GetApplicationPath()
{
    // Held across the test, the fetch and the returned copy, so no thread sees a half-written
    // string.
    Mutex::AutoLock lock(m_FolderLock);
    if (m_BundlePath.empty())
    {
        if (const char* folder = GetBundlePath())
            m_BundlePath = folder;
    }
    return m_BundlePath;
}

std::string LocalFileSystemiPhone::GetApplicationContentsPath()
{
    return GetApplicationPath();
}

std::string LocalFileSystemiPhone::GetCachesFolder()
{
    Mutex::AutoLock lock(m_FolderLock);
    if (m_CachesPath.empty())
    {
        if (const char* folder = GetCachesPath())
            m_CachesPath = folder;
    }
    return m_CachesPath;
}
