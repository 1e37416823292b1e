#pragma once
// Whole-path helpers over the front end: each makes an entry for the path
// (so the front end chooses the handler) and does one thing. Those marked
// "resolved" pass the path through ResolvePath first. They keep no state of
// their own and are as thread-safe as the handler that serves the path.
// Failure is reported through the result only, except CreateDirectory's
// console line.

#include "Runtime/Files/FileSystemHandler.h"

#include <cstdint>
#include <set>
#include <string>

struct FileCacherServices;

// How serialized files find and size their files through the front end, so
// that the player data archive and mounted bundles serve them like the disk.
const FileCacherServices& GetFrontEndFileCacherServices();

// Resolved; IsDirectory and Exists.
bool IsDirectoryCreated(const char* path);
// Resolved; not a directory, and exists.
bool IsFileCreated(const char* path);
bool IsAbsolutePath(const char* path);
// FileSystem::ToAbsolute.
std::string ResolvePath(const char* path);
bool PathExists(const char* path);
bool IsPathLocked(const char* path);
std::uint64_t GetFileLength(const char* path);
bool SetFileFlags(const char* path, std::uint32_t mask, std::uint32_t value);
// Deletes recursively.
bool DeleteFileOrDirectory(const char* path);
// Creates the last part of the resolved path (parents must exist). True when
// it exists as a directory already, false when something else is in the way;
// a failed creation prints "CreateDirectory '%s' failed: %s\n".
bool CreateDirectory(const char* path);
// Inserts the paths of the folder's direct entries that pass the filter
// flags; always true (a missing folder leaves the set unchanged).
bool EnumerateIntoSet(const char* path, std::uint32_t flags, std::set<std::string>& paths);
// The whole file as text. False, with out untouched, when the file cannot be
// opened or is larger than 0x7FFFFFEF bytes; false, with out emptied, when
// fewer bytes than its size could be read.
bool ReadTextFile(std::string& out, const char* path);
// Reads size bytes at position; the answer of the read (a read at or past
// the end answers true with nothing read).
bool ReadFromFile(const char* path, void* buffer, std::uint64_t position, std::uint64_t size);
// Creates or empties the file and writes the bytes. True only when all bytes
// were written and the file closed cleanly.
bool WriteBytesToFile(const void* bytes, std::uint64_t size, const char* path);
// The front end's current directory; the previous one is dropped.
void SetCurrentDirectory(const char* path);
// Back to the empty current directory (engine cleanup).
void ResetCurrentDirectory();
