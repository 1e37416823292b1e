#pragma once
// Folders in the temporary folder (TMPDIR, else /tmp) that go, with all in
// them, when the process exits, for code that keeps one for its whole life:
// a fuzz target makes its folder on its first input and the fuzzer runs it
// in process after process, and a scene a program never destroys keeps its
// home to the end. Paths are kept in plain arrays and removed without the
// engine's heap, so the exit handler may run however late it comes.

#include <ftw.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace temp_folder_at_exit
{
constexpr int kSlots = 16;
constexpr std::size_t kPathRoom = 4096;

struct Folders
{
    std::mutex lock;
    char paths[kSlots][kPathRoom] = {};
    bool handlerSet = false;
};

// Never destroyed: the exit handler reads it after static objects are gone.
inline Folders& Registry()
{
    static Folders* folders = new Folders();
    return *folders;
}

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

inline void RemoveFolder(const char* path)
{
    ::nftw(path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

inline void RemoveAll()
{
    Folders& folders = Registry();
    std::lock_guard guard(folders.lock);
    for (char* path : folders.paths)
    {
        if (path[0] != '\0')
            RemoveFolder(path);
        path[0] = '\0';
    }
}
} // namespace temp_folder_at_exit

// `path` is removed, with all in it, when the process exits normally. False
// when it cannot be kept (too long, or too many folders kept already).
inline bool RemoveFolderAtExit(const std::string& path)
{
    using namespace temp_folder_at_exit;
    if (path.empty() || path.size() >= kPathRoom)
        return false;
    Folders& folders = Registry();
    std::lock_guard guard(folders.lock);
    for (char* slot : folders.paths)
    {
        if (slot[0] != '\0')
            continue;
        std::memcpy(slot, path.c_str(), path.size() + 1);
        if (!folders.handlerSet)
            folders.handlerSet = std::atexit(RemoveAll) == 0;
        return true;
    }
    return false;
}

// For an owner that removed `path` itself: exit leaves the name alone, which
// another process may have taken since.
inline void ForgetFolderAtExit(const std::string& path)
{
    using namespace temp_folder_at_exit;
    Folders& folders = Registry();
    std::lock_guard guard(folders.lock);
    for (char* slot : folders.paths)
    {
        if (path == slot)
            slot[0] = '\0';
    }
}

// A new folder "<temporary folder>/<prefix>-XXXXXX", removed when the process
// exits; empty when none could be made.
inline std::string MakeTempFolderRemovedAtExit(const char* prefix)
{
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    std::string pattern = (temp / prefix).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    if (!RemoveFolderAtExit(pattern))
    {
        temp_folder_at_exit::RemoveFolder(pattern.c_str());
        return {};
    }
    return pattern;
}
