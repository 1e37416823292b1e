/*
 * Decides which enumeration records the filter flags drop, and supplies the answers a handler
 * inherits for whatever it does not override. Inherited questions quietly answer false, zero or
 * the path itself, while inherited operations go through NotSupported, so the entry's error tells
 * a missing operation from a plain "no". Nothing here keeps state.
 */
#include "Runtime/Files/FileSystemHandler.h"

#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Files/FileEntry.h"

#include <cstring>

namespace
{
const char* LastPathPart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool EndsWithNoCase(const char* text, const char* suffix)
{
    return StrIEndsWith(text, std::strlen(text), suffix, std::strlen(suffix));
}
} // namespace

bool IsFilteredByEnumerationFlags(const FileEnumerationRecord& record, std::uint32_t flags)
{
    if (flags == 0)
        return false;
    const char* name = LastPathPart(record.path);
    const bool hidden = name[0] == '.';

    if (record.isDirectory)
    {
        // A hidden name is tested against its own flag only: kEnumSkipDirectories (0x10) alone
        // keeps ".git", and kEnumSkipHiddenDirectories (0x04) alone drops it but keeps "src".
        // Files follow the same pattern below.
        if (hidden ? (flags & kEnumSkipHiddenDirectories) != 0 : (flags & kEnumSkipDirectories) != 0)
            return true;
    }
    else if (hidden ? (flags & kEnumSkipHiddenFiles) != 0 : (flags & kEnumSkipFiles) != 0)
    {
        return true;
    }

    if ((flags & kEnumSkipSpecialNames) != 0)
    {
        const std::size_t length = std::strlen(name);
        // Applies to files and directories alike, so ".git" is dropped here even with the hidden
        // flags clear. The length test keeps an empty name, as a path ending in '/' gives, from
        // being indexed at -1.
        if (hidden || StrICmp(name, "cvs") == 0 || (length != 0 && name[length - 1] == '~'))
            return true;
    }

    if ((flags & kEnumSkipTempFiles) != 0 && !record.isDirectory && EndsWithNoCase(name, ".tmp"))
        return true;
    return false;
}

void SetEnumerationRecordPath(FileEnumerationRecord& record, const char* path, std::size_t length)
{
    // A length of 2000 becomes 1039, which puts the NUL in the last of the 1040 bytes. The path
    // needs no terminator of its own but must not overlap record.path.
    if (length > kMaxFilePathLength)
        length = kMaxFilePathLength;
    std::memcpy(record.path, path, length);
    record.path[length] = '\0';
}

bool FileSystemHandler::NotSupported(FileEntry& entry)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}

std::string FileSystemHandler::ToAbsolute(const char* path)
{
    return path;
}

bool FileSystemHandler::IsAbsolute(const char*)
{
    // FileSystem::ToAbsolute relies on this answer: a mounted handler that keeps the default has
    // its paths made absolute by the local handler instead of being returned unchanged.
    return false;
}

void FileSystemHandler::Attach(FileEntry& entry)
{
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
}

void FileSystemHandler::Release(FileEntry&)
{
}

bool FileSystemHandler::Parent(const char*, std::string&)
{
    return false;
}

const char* FileSystemHandler::FileName(const char* path)
{
    // Any '/' takes precedence, even with a '\' after it: "a/b\c" gives "b\c", while "a\b" gives
    // "b".
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool FileSystemHandler::QueryEntryFlag(FileEntry&)
{
    return false;
}

bool FileSystemHandler::IsSymLink(FileEntry&)
{
    return false;
}

DateTime FileSystemHandler::ModTime(FileEntry&)
{
    return DateTime();
}

bool FileSystemHandler::IsLocked(FileEntry&)
{
    return false;
}

bool FileSystemHandler::TestEntryFlags(FileEntry&, std::uint32_t)
{
    return false;
}

bool FileSystemHandler::SetFileFlags(FileEntry& entry, std::uint32_t, std::uint32_t)
{
    return NotSupported(entry);
}

bool FileSystemHandler::CreateAsFile(FileEntry& entry)
{
    return NotSupported(entry);
}

bool FileSystemHandler::CreateAsDir(FileEntry& entry)
{
    return NotSupported(entry);
}

bool FileSystemHandler::Delete(FileEntry& entry, RecursionMode)
{
    return NotSupported(entry);
}

bool FileSystemHandler::DeleteAll(FileEntry& entry)
{
    // Delete is virtual, so a handler that overrides it gets a working DeleteAll as well.
    return Delete(entry, RecursionMode::Recursive);
}

bool FileSystemHandler::ReadLink(FileEntry& entry, FileEntry&)
{
    return NotSupported(entry);
}

bool FileSystemHandler::Lock(FileEntry& entry, std::int32_t)
{
    return NotSupported(entry);
}

bool FileSystemHandler::Copy(FileEntry& from, FileEntry&)
{
    return NotSupported(from);
}

bool FileSystemHandler::Move(FileEntry& from, FileEntry&)
{
    return NotSupported(from);
}

FileEntryPair FileSystemHandler::QueryEntryPair(FileEntry&)
{
    return FileEntryPair();
}

bool FileSystemHandler::CheckEntryAccess(FileEntry&, std::int32_t)
{
    return false;
}

bool FileSystemHandler::Enumerate(FileEntry& entry, FileEnumerationRecords&, RecursionMode, std::uint64_t*,
                                  std::uint32_t)
{
    return NotSupported(entry);
}

bool FileSystemHandler::ReservedEntryOp(FileEntry& entry)
{
    return NotSupported(entry);
}
