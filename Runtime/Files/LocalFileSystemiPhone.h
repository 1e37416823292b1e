#pragma once
// LocalFileSystemiPhone: the local disk handler as the device runs it. The
// application path is the app bundle, the caches folder the user domain's
// caches directory (each fetched once from the platform and kept), and file
// flags 0x1 and 0x8 map to the device-backup exclusion of the path. The rest
// is the POSIX handler. Created and owned by the front end.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/LocalFileSystemPosix.h"

#include <string>

class LocalFileSystemiPhone final : public LocalFileSystemPosix
{
public:
    LocalFileSystemiPhone() = default;
    ~LocalFileSystemiPhone() override = default;

    // Mask without 0x1 and 0x8: true, nothing changes. With 0x8 in the mask,
    // or 0x1 or 0x8 in the value: the backup exclusion is set when the value
    // has either bit and removed otherwise, and the answer is that call's.
    // Otherwise true, nothing changes.
    bool SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t value) override;

    std::string GetApplicationPath() override;
    std::string GetApplicationContentsPath() override;
    std::string GetCachesFolder() override;

private:
    // Each folder stays empty until the platform gave one; it is asked again
    // while it gives none.
    Mutex m_FolderLock;
    std::string m_BundlePath GUARDED_BY(m_FolderLock);
    std::string m_CachesPath GUARDED_BY(m_FolderLock);
};
