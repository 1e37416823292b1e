#pragma once
// LocalFileSystemPosix: the handler named "Local" that serves the device's
// own file system through the POSIX calls and C streams. It owns every path;
// the front end asks it for whatever no mounted handler claims. Entry paths
// go to the system as they stand (callers resolve relative paths first); an
// open entry's open file is a C stream (FILE).
//
// No lock of its own: calls on different entries are independent, one entry
// is used by one thread at a time. Failures answer false and set the entry's
// error from the system error number; nothing is logged except the console
// line when the user configuration folder is created.

#include "Runtime/Files/LocalFileSystemHandler.h"

#include <mutex>
#include <string>

// 0 -> none; EPERM, EACCES -> access denied; ENOENT -> not found; EXDEV ->
// cross device; anything else -> unknown.
std::int32_t FileErrorFromSystemError(int systemError);

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    LocalFileSystemPosix() = default;
    ~LocalFileSystemPosix() override = default;

    // Modes 0 to 3 open with "rb", "wb", "r+b" (created when missing, never
    // truncated) and "ab" (positioned at the end).
    bool Open(FileEntry& entry, std::int32_t mode, std::int32_t flags) override;
    // True without error, even for 0 bytes at the end of the file.
    bool ReadAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead) override;
    // True only when at least one byte was read; the end of the file gives
    // false with error 0.
    bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, const void* buffer,
                 std::uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    // kSeekEnd adds the offset to the size.
    bool Seek(FileEntry& entry, std::int64_t offset, std::int32_t origin) override;
    std::uint64_t Position(FileEntry& entry) override;
    // Truncates or extends the file at the path (pending writes of an open
    // stream are flushed first).
    bool SetLength(FileEntry& entry, std::uint64_t length) override;
    // The open stream's size (pending writes flushed), else the status of the
    // path; 0 when neither can be read.
    std::uint64_t Size(FileEntry& entry) override;

    bool Owns(const char* path) override;
    // Absolute paths unchanged; "~" followed by the rest is under the home
    // folder; others are joined to the front end's current directory.
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    const char* Name() const override;
    bool Parent(const char* path, std::string& out) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    DateTime ModTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    // Accepted and ignored.
    bool SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t value) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDir(FileEntry& entry) override;
    bool Delete(FileEntry& entry, RecursionMode recursion) override;
    bool ReadLink(FileEntry& entry, FileEntry& out) override;
    bool Lock(FileEntry& entry, std::int32_t operation) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool CheckEntryAccess(FileEntry& entry, std::int32_t mode) override;
    // Never descends into symbolic links, so a link cycle cannot loop.
    bool Enumerate(FileEntry& entry, FileEnumerationRecords& records, RecursionMode recursion, std::uint64_t* counter,
                   std::uint32_t flags) override;
    bool Exists(FileEntry& entry) override;

    std::string GetApplicationPath() override;
    std::string GetApplicationContentsPath() override;
    std::string GetManagedPath() override;
    std::string GetDataPath() override;
    std::string GetCachesFolder() override;
    std::string GetUserDataPath() override;
    std::string GetUserConfigPath() override;
    std::string GetLastErrorText() override;
    int ReservedQuery() override;

    // "HOME", else the password database's home of the current user; empty
    // when neither has one. Read once and kept.
    const std::string& GetHomeFolder();

private:
    std::once_flag m_HomeOnce;
    std::string m_HomeFolder;
};
