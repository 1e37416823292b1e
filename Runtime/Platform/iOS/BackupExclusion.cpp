/*
 * Keeps a one-byte extended attribute on a path as the mark that excludes it from backups; a null
 * path makes both calls answer false.
 */
#include "Runtime/Platform/iOS/BackupExclusion.h"

#include <cerrno>
#include <sys/xattr.h>

namespace
{
// Linux keeps attributes of ordinary users in the "user." namespace.
constexpr const char* kBackupAttributeName = "user.com.apple.MobileBackup";

bool HasNoAttributes(int error)
{
    return error == ENOTSUP;
}
} // namespace

bool SetExcludedFromBackup(const char* path, bool excluded)
{
    if (path == nullptr)
        return false;
    int result;
    if (excluded)
    {
        const unsigned char value = 1;
        result = ::setxattr(path, kBackupAttributeName, &value, sizeof(value), 0);
    }
    else
    {
        result = ::removexattr(path, kBackupAttributeName);
    }
    // errno is consulted only after a failed call, since a successful one leaves it without
    // meaning.
    return result == 0 || HasNoAttributes(errno);
}

bool IsExcludedFromBackup(const char* path)
{
    if (path == nullptr)
        return false;
    unsigned char value = 0;
    // Both the stored length and the stored value must be 1.
    return ::getxattr(path, kBackupAttributeName, &value, sizeof(value)) == 1 && value == 1;
}
