#pragma once
// The handler interfaces of the file-system front end and the values they
// share: error codes, open modes, seek origins, lock operations, enumeration
// records and their filter flags.
//
// A FileAccessorHandler performs open, read, write, seek and size for an
// entry; a FileSystemHandler also answers the path-level questions for the
// paths it serves. Handlers are shared objects: every one guards its own
// state, and an entry (with its open file) is used by one thread at a time.
// Failure is reported through the result and the entry's error code; the
// handlers themselves do not log.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/DateTime.h"
#include "Runtime/Files/Forward.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Entry error codes.
constexpr std::int32_t kFileErrorNone = 0;
constexpr std::int32_t kFileErrorNotFound = 1;       // ENOENT
constexpr std::int32_t kFileErrorAccessDenied = 9;   // EPERM, EACCES
constexpr std::int32_t kFileErrorCrossDevice = 10;   // EXDEV, or source and destination in different handlers
constexpr std::int32_t kFileErrorUnknown = 14;       // anything else
constexpr std::int32_t kFileErrorNotSupported = 15;  // the handler does not offer the operation

// Open modes; handlers refuse any other value.
constexpr std::int32_t kFileModeRead = 0;
constexpr std::int32_t kFileModeWrite = 1;      // create, or truncate to 0
constexpr std::int32_t kFileModeReadWrite = 2;  // existing file read and written; created when missing
constexpr std::int32_t kFileModeAppend = 3;     // created when missing, positioned at the end

// Seek origins; any other value counts as kSeekBegin. With kSeekEnd the local
// handler adds the offset to the size (C library convention); IFile
// implementations subtract it (the offset counts back from the end).
constexpr std::int32_t kSeekBegin = 1;
constexpr std::int32_t kSeekCurrent = 2;
constexpr std::int32_t kSeekEnd = 3;

// Lock operations: the values of the POSIX advisory-lock call.
constexpr std::int32_t kFileLockShared = 1;
constexpr std::int32_t kFileLockExclusive = 2;
constexpr std::int32_t kFileLockUnlock = 8;

// Path buffers hold at most 1039 characters and the terminating NUL.
constexpr std::size_t kFilePathBufferSize = 1040;
constexpr std::size_t kMaxFilePathLength = kFilePathBufferSize - 1;

enum class RecursionMode : std::uint8_t
{
    Single,
    Recursive,
};

// One entry found by Enumerate.
struct FileEnumerationRecord
{
    char path[kFilePathBufferSize];  // NUL-terminated, cut to 1039 characters
    DateTime modificationTime;
    bool isDirectory;
    bool isSymbolicLink;
    bool isHidden;  // the name starts with '.'
};
using FileEnumerationRecords = dynamic_array<FileEnumerationRecord>;

// Enumeration filter flags (0 filters nothing). The name tested is the last
// '/'-separated part of the record's path; a dropped directory is not
// descended into.
constexpr std::uint32_t kEnumSkipHiddenFiles = 0x02;        // files named ".*"
constexpr std::uint32_t kEnumSkipHiddenDirectories = 0x04;  // directories named ".*"
constexpr std::uint32_t kEnumSkipFiles = 0x08;              // other files
constexpr std::uint32_t kEnumSkipDirectories = 0x10;        // other directories
constexpr std::uint32_t kEnumSkipSpecialNames = 0x20;       // ".*", "cvs" in any case, "*~"
constexpr std::uint32_t kEnumSkipTempFiles = 0x40;          // files named "*.tmp" in any case

// True when flags drop the record: the kind test first, then the special
// names, then the temporary files.
bool IsFilteredByEnumerationFlags(const FileEnumerationRecord& record, std::uint32_t flags);
// Copies path into record.path, cut to 1039 characters.
void SetEnumerationRecordPath(FileEnumerationRecord& record, const char* path, std::size_t length);

struct FileEntryPair
{
    std::uint64_t first = 0;
    std::uint64_t second = 0;
};

// Open, read, write, seek and size of an entry. Sizes and positions are
// unsigned 64-bit; the byte counts come back through out-parameters, which
// may be null.
class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() = default;

    // On success the handler sets the entry's handler, accessor handler and
    // open file.
    virtual bool Open(FileEntry& entry, std::int32_t mode, std::int32_t flags) = 0;
    virtual bool ReadAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, void* buffer,
                        std::uint64_t* bytesRead) = 0;
    virtual bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) = 0;
    virtual bool WriteAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, const void* buffer,
                         std::uint64_t* bytesWritten) = 0;
    virtual bool Write(FileEntry& entry, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten) = 0;
    // A repeated close of a closed entry is harmless.
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, std::int64_t offset, std::int32_t origin) = 0;
    virtual std::uint64_t Position(FileEntry& entry) = 0;
    virtual bool SetLength(FileEntry& entry, std::uint64_t length) = 0;
    // Of the open file, else of the file at the entry's path.
    virtual std::uint64_t Size(FileEntry& entry) = 0;
};

// A FileAccessorHandler that also serves paths. The defaults below are the
// answers of a handler that keeps no such thing: "not supported" sets the
// entry's error to kFileErrorNotSupported and answers false.
class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool Owns(const char* path) = 0;
    // Default: the path unchanged.
    virtual std::string ToAbsolute(const char* path);
    // Default: false.
    virtual bool IsAbsolute(const char* path);
    // Default: the entry's handler and accessor handler become this handler.
    virtual void Attach(FileEntry& entry);
    // Called when an entry is destroyed. Default: nothing.
    virtual void Release(FileEntry& entry);
    virtual const char* Name() const = 0;
    // Default: false, out untouched.
    virtual bool Parent(const char* path, std::string& out);
    // A pointer into path: after the last '/', else after the last '\', else
    // path itself. Null means none (the chain's answer when no handler has one).
    virtual const char* FileName(const char* path);
    virtual bool IsDirectory(FileEntry& entry) = 0;
    // Default: false.
    virtual bool QueryEntryFlag(FileEntry& entry);
    // Default: false.
    virtual bool IsSymLink(FileEntry& entry);
    // Default: the zero time.
    virtual DateTime ModTime(FileEntry& entry);
    // Default: false.
    virtual bool IsLocked(FileEntry& entry);
    // Default: false.
    virtual bool TestEntryFlags(FileEntry& entry, std::uint32_t flags);
    // Default: not supported.
    virtual bool SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t value);
    virtual bool CreateAsFile(FileEntry& entry);
    virtual bool CreateAsDir(FileEntry& entry);
    virtual bool Delete(FileEntry& entry, RecursionMode recursion);
    // Default: Delete with recursion, and its answer (a failed deletion is
    // never reported as success).
    virtual bool DeleteAll(FileEntry& entry);
    // The target of a symbolic link in out, else the entry itself.
    virtual bool ReadLink(FileEntry& entry, FileEntry& out);
    // Advisory whole-file lock; operation is kFileLockShared,
    // kFileLockExclusive or kFileLockUnlock.
    virtual bool Lock(FileEntry& entry, std::int32_t operation);
    // Copy and move inside this handler; Move sets from's error on failure.
    virtual bool Copy(FileEntry& from, FileEntry& to);
    virtual bool Move(FileEntry& from, FileEntry& to);
    // Default: zero, zero.
    virtual FileEntryPair QueryEntryPair(FileEntry& entry);
    // Default: false.
    virtual bool CheckEntryAccess(FileEntry& entry, std::int32_t mode);
    // Appends a record per entry below the directory. counter points at a
    // zeroed word that no handler of this system touches.
    virtual bool Enumerate(FileEntry& entry, FileEnumerationRecords& records, RecursionMode recursion,
                           std::uint64_t* counter, std::uint32_t flags);
    virtual bool ReservedEntryOp(FileEntry& entry);
    virtual bool Exists(FileEntry& entry) = 0;

protected:
    // Sets the entry's error to kFileErrorNotSupported; answers false.
    static bool NotSupported(FileEntry& entry);
};
