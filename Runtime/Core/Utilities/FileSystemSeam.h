#pragma once
// The few file-system operations that the core's folder helpers need, behind
// one table of functions. The default table works on POSIX paths directly;
// the engine's file-system front end re-points it (SetFileSystemSeam) so these
// helpers go through its handler chain. Tests install tables of their own.
// Set the table during start-up or in tests only; reading it is lock-free.

#include <string>

struct FileSystemSeam
{
    // Something exists at the path (links followed).
    bool (*exists)(const char* path);
    // The path is an existing directory.
    bool (*isDirectory)(const char* path);
    // Makes one directory level; false on failure (a file in the way included).
    bool (*createDirectory)(const char* path);
    // Creates an empty file; false on failure.
    bool (*createFile)(const char* path);
    // Deletes a file, or a directory (with its contents when recursive); false
    // on failure.
    bool (*deletePath)(const char* path, bool recursive);
    // The folder that holds the application's data.
    std::string (*applicationContentsPath)();
};

// The table in use; never null.
const FileSystemSeam& GetFileSystemSeam();
// Installs a table (kept by pointer; it must outlive its use). Null restores
// the POSIX table.
void SetFileSystemSeam(const FileSystemSeam* seam);
// The POSIX table, for tables that override only some operations.
const FileSystemSeam& GetPosixFileSystemSeam();
