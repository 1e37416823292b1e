#include "Runtime/Core/Utilities/FileUtilities.h"

#include "Runtime/Core/Utilities/FileSystemSeam.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <string>

bool CreateDirectoryRecursive(std::string_view path)
{
    if (path.empty())
        return true;
    const FileSystemSeam& fs = GetFileSystemSeam();
    const std::string text(path);
    if (fs.isDirectory(text.c_str()))
        return true;

    const std::string parent = PathParent(path);
    if (!parent.empty() && !fs.isDirectory(parent.c_str()))
    {
        if (!CreateDirectoryRecursive(parent))
            return false;
    }
    return fs.createDirectory(text.c_str());
}

bool CreateDirectoryAt(std::string_view path, bool recursive)
{
    const FileSystemSeam& fs = GetFileSystemSeam();
    const std::string text(path);
    if (fs.exists(text.c_str()))
        return fs.isDirectory(text.c_str());
    if (recursive)
        return CreateDirectoryRecursive(path);
    return fs.createDirectory(text.c_str());
}

bool CreateFileAt(std::string_view path)
{
    const FileSystemSeam& fs = GetFileSystemSeam();
    const std::string text(path);
    if (fs.exists(text.c_str()))
        return !fs.isDirectory(text.c_str());
    return fs.createFile(text.c_str());
}

bool DeleteAtPath(std::string_view path, bool recursive)
{
    const FileSystemSeam& fs = GetFileSystemSeam();
    const std::string text(path);
    if (!fs.exists(text.c_str()))
        return false;
    return fs.deletePath(text.c_str(), recursive);
}
