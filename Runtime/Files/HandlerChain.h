#pragma once
// HandlerChain: the handler named "Chain" that makes several handlers look
// like one. Every question goes to the handlers from the last added to the
// first, so the one added last takes precedence. The front end builds one
// holding the local handler and then the player data archive, so a path is
// looked up in the archive first and on the disk second; writes, creation
// and deletion fall through the read-only archive to the disk.
//
// The chain owns no files: an entry it opens belongs from then on to the
// handler that opened it. It does not own the handlers either. The handler
// list is filled before use and then only read, so any thread may use it.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/FileSystemHandler.h"

class HandlerChain final : public FileSystemHandler
{
public:
    HandlerChain() = default;
    ~HandlerChain() override = default;

    void Add(FileSystemHandler* handler);

    bool Open(FileEntry& entry, std::int32_t mode, std::int32_t flags) override;
    // An open entry belongs to the handler that opened it, so these are
    // never asked of the chain: false, 0 or true (Close).
    bool ReadAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, const void* buffer,
                 std::uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, std::int64_t offset, std::int32_t origin) override;
    std::uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, std::uint64_t length) override;
    // Of the first handler that has the entry.
    std::uint64_t Size(FileEntry& entry) override;

    bool Owns(const char* path) override;
    // The first answer that differs from the path, else the path.
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void Attach(FileEntry& entry) override;
    void Release(FileEntry& entry) override;
    const char* Name() const override;
    bool Parent(const char* path, std::string& out) override;
    const char* FileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool QueryEntryFlag(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    DateTime ModTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool TestEntryFlags(FileEntry& entry, std::uint32_t flags) override;
    bool SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t value) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDir(FileEntry& entry) override;
    bool Delete(FileEntry& entry, RecursionMode recursion) override;
    bool DeleteAll(FileEntry& entry) override;
    bool ReadLink(FileEntry& entry, FileEntry& out) override;
    bool Lock(FileEntry& entry, std::int32_t operation) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    FileEntryPair QueryEntryPair(FileEntry& entry) override;
    bool CheckEntryAccess(FileEntry& entry, std::int32_t mode) override;
    // Every handler enumerates into the same records (last added first,
    // duplicates kept); true when any of them answered true.
    bool Enumerate(FileEntry& entry, FileEnumerationRecords& records, RecursionMode recursion, std::uint64_t* counter,
                   std::uint32_t flags) override;
    bool ReservedEntryOp(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

private:
    // The last added handler that has the entry, or null.
    FileSystemHandler* FindExisting(FileEntry& entry);

    dynamic_array<FileSystemHandler*> m_Handlers{kMemFile};
};
