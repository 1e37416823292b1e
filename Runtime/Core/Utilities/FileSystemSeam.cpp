#include "Runtime/Core/Utilities/FileSystemSeam.h"

#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool PosixExists(const char* path)
{
    return ::access(path, F_OK) == 0;
}

bool PosixIsDirectory(const char* path)
{
    struct stat status;
    return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool PosixCreateDirectory(const char* path)
{
    return ::mkdir(path, 0755) == 0;
}

bool PosixCreateFile(const char* path)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool IsSymbolicLink(const char* path)
{
    struct stat status;
    return ::lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

bool PosixDeletePath(const char* path, bool recursive)
{
    // A link is removed itself, never what it points to.
    if (!PosixIsDirectory(path) || IsSymbolicLink(path))
        return ::unlink(path) == 0;

    if (recursive)
    {
        if (DIR* dir = ::opendir(path))
        {
            // Children that fail do not stop the walk; the final rmdir reports it.
            while (const dirent* entry = ::readdir(dir))
            {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                    continue;
                PosixDeletePath(PathJoin(path, entry->d_name).c_str(), true);
            }
            ::closedir(dir);
        }
    }
    return ::rmdir(path) == 0;
}

std::string PosixApplicationContentsPath()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    return PathParent(std::string_view(buffer, std::size_t(length)));
}

constexpr FileSystemSeam kPosixSeam = {
    PosixExists, PosixIsDirectory, PosixCreateDirectory, PosixCreateFile, PosixDeletePath, PosixApplicationContentsPath,
};

std::atomic<const FileSystemSeam*> s_Seam{&kPosixSeam};
} // namespace

const FileSystemSeam& GetFileSystemSeam()
{
    return *s_Seam.load(std::memory_order_acquire);
}

void SetFileSystemSeam(const FileSystemSeam* seam)
{
    // Release pairs with the acquire in GetFileSystemSeam.
    s_Seam.store(seam != nullptr ? seam : &kPosixSeam, std::memory_order_release);
}

const FileSystemSeam& GetPosixFileSystemSeam()
{
    return kPosixSeam;
}
