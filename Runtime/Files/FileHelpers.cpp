/*
 * Offers path-based file operations to callers that hold no entry or accessor of their own.
 * Queries build a temporary entry, transfers open and close a local accessor within one call, and
 * the rest goes to the front end. The last part packs two of these helpers into a service table
 * for the file cacher.
 */
#include "Runtime/Files/FileHelpers.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialization/FileCacherRead.h"

namespace
{
constexpr std::uint64_t kMaxTextFileSize = 0x7FFFFFEF;
} // namespace

bool IsDirectoryCreated(const char* path)
{
    // The temporary string lives until the end of this statement, which is enough because the
    // entry copies the text into its own buffer.
    FileEntry entry(ResolvePath(path).c_str());
    return entry.IsDirectoryCreated();
}

bool IsFileCreated(const char* path)
{
    FileEntry entry(ResolvePath(path).c_str());
    return !entry.IsDirectory() && entry.Exists();
}

bool IsAbsolutePath(const char* path)
{
    return GetFileSystem().IsAbsolute(path);
}

std::string ResolvePath(const char* path)
{
    return GetFileSystem().ToAbsolute(path);
}

bool PathExists(const char* path)
{
    FileEntry entry(path);
    return entry.Exists();
}

bool IsPathLocked(const char* path)
{
    FileEntry entry(path);
    return entry.IsLocked();
}

std::uint64_t GetFileLength(const char* path)
{
    FileEntry entry(path);
    return entry.Size();
}

bool SetFileFlags(const char* path, std::uint32_t mask, std::uint32_t value)
{
    FileEntry entry(path);
    return entry.SetFileFlags(mask, value);
}

bool DeleteFileOrDirectory(const char* path)
{
    return GetFileSystem().DeletePath(path, RecursionMode::Recursive);
}

bool CreateDirectory(const char* path)
{
    const std::string resolved = ResolvePath(path);
    FileEntry entry(resolved.c_str());
    // An existing directory counts as success, while an existing file of that name gives false
    // without a log line.
    if (entry.Exists())
        return entry.IsDirectory();
    if (!entry.CreateAsDir())
    {
        ConsolePrint("CreateDirectory '%s' failed: %s\n", resolved.c_str(), GetFileSystem().GetLastErrorText().c_str());
        return false;
    }
    return true;
}

bool EnumerateIntoSet(const char* path, std::uint32_t flags, std::set<std::string>& paths)
{
    FileEnumerationRecords records(kMemDynamicArray);
    GetFileSystem().Enumerate(path, records, RecursionMode::Single, flags);
    // Records are added to what the set already holds, and equal paths collapse into one.
    for (const FileEnumerationRecord& record : records)
        paths.insert(record.path);
    return true;
}

bool ReadTextFile(std::string& out, const char* path)
{
    FileEntry entry(path);
    const std::uint64_t size = entry.Size();
    FileAccessor accessor;
    const bool opened = accessor.Open(entry, kFileModeRead, 0);
    // The size is tested before the string is allocated. On this exit out keeps its old text, and
    // the accessor's destructor closes a file that did open.
    if (size > kMaxTextFileSize || !opened)
        return false;

    out.assign(static_cast<std::size_t>(size), '\0');
    bool complete = true;
    // An empty file succeeds without a read and leaves out empty.
    if (size != 0)
    {
        std::uint64_t bytesRead = 0;
        complete = accessor.Read(size, out.data(), &bytesRead) && bytesRead == size;
    }
    accessor.Close();
    // A short read counts as failure: 7 bytes of an expected 10 clear out instead of leaving a
    // tail of zero characters.
    if (!complete)
    {
        out.clear();
        return false;
    }
    return true;
}

bool ReadFromFile(const char* path, void* buffer, std::uint64_t position, std::uint64_t size)
{
    FileAccessor accessor;
    if (!accessor.Open(path, kFileModeRead, 0))
        return false;
    std::uint64_t bytesRead = 0;
    const bool result = accessor.ReadAt(position, size, buffer, &bytesRead);
    accessor.Close();
    return result;
}

bool WriteBytesToFile(const void* bytes, std::uint64_t size, const char* path)
{
    FileAccessor accessor;
    if (!accessor.Open(path, kFileModeWrite, 0))
        return false;
    std::uint64_t bytesWritten = 0;
    // The result is kept in a local so that Close below runs after a failed write too.
    const bool written = accessor.Write(size, bytes, &bytesWritten) && bytesWritten == size;
    // Buffered bytes reach the disk at the close, so its failure is a failed
    // write too.
    const bool closed = accessor.Close();
    return written && closed;
}

void SetCurrentDirectory(const char* path)
{
    FileSystem::SetCurrentDirectory(path);
}

void ResetCurrentDirectory()
{
    FileSystem::SetCurrentDirectory("");
}

namespace
{
LabelledString FrontEndResolvePath(const char* path)
{
    return LabelledString(ResolvePath(path).c_str(), kMemFile);
}

bool FrontEndGetFileSize(const char* path, std::uint64_t* size)
{
    // GetFileLength answers 0 for a path without a handler, so this check separates a missing file
    // from an empty one. Directories are refused too, and size stays untouched on failure.
    if (!IsFileCreated(path))
        return false;
    *size = GetFileLength(path);
    return true;
}

// The table has static storage, so the reference returned below stays valid for as long as the
// program runs.
constexpr FileCacherServices kFrontEndFileCacherServices = {&FrontEndResolvePath, &FrontEndGetFileSize};
} // namespace

const FileCacherServices& GetFrontEndFileCacherServices()
{
    return kFrontEndFileCacherServices;
}
