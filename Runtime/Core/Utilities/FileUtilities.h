#pragma once
// Directory and file conveniences that go through the file system (see
// FileSystemSeam.h). Main thread or any thread that owns the paths involved.

#include <string_view>

// True for an empty path or an existing directory; otherwise creates missing
// parents first, then the directory. False when a file is in the way.
bool CreateDirectoryRecursive(std::string_view path);
// When something exists at the path: true exactly when it is a directory.
// Otherwise creates it, recursively when asked.
bool CreateDirectoryAt(std::string_view path, bool recursive);
// When something exists at the path: true exactly when it is not a directory.
// Otherwise creates an empty file.
bool CreateFileAt(std::string_view path);
// Deletes what exists (directories with their contents when recursive); false
// when nothing exists or deletion fails.
bool DeleteAtPath(std::string_view path, bool recursive);
