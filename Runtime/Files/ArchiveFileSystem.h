#pragma once
// ArchiveFileSystem: the read-only handler "Archive" that shows the nodes of
// mounted archives as files under one root. A node is found by its key: the
// reader's node path prefix followed by the node's path. When two archives
// provide one key, the later serves it. ArchiveReadFile is the open file
// given for a node: a window onto the archive's uncompressed stream.
//
// The lock serialises mounting, adding, removing, lookups, opening and
// enumeration; reads through open files take no handler lock, so files of one
// archive can be read on several threads at once.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/ArchiveStorageHeader.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/IFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class ArchiveStorageReader;

class ArchiveReadFile final : public IFile
{
public:
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNodeEntry& node);
    ~ArchiveReadFile() override;

    bool IsOpen() override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(std::uint64_t position, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool WriteAt(std::uint64_t, std::uint64_t, const void*, std::uint64_t*) override { return false; }
    bool Write(std::uint64_t, const void*, std::uint64_t*) override { return false; }
    bool Seek(std::int64_t offset, std::int32_t origin) override;
    std::uint64_t Position() override { return m_Position; }
    bool SetLength(std::uint64_t) override { return false; }
    std::uint64_t Size() override { return m_Node.size; }
    bool Ready() override { return true; }

private:
    ArchiveStorageReader* m_Reader;
    ArchiveNodeEntry m_Node;
    std::uint64_t m_Position = 0;
};

class ArchiveFileSystem : public FileSystemHandler
{
public:
    explicit ArchiveFileSystem(const char* root);
    ~ArchiveFileSystem() override;

    // Opens and mounts the archive file; prefix goes in front of its node
    // paths. False when it cannot be read or the path is mounted already.
    bool MountArchive(const char* archivePath, const char* nodePathPrefix);
    // Adds the nodes of a reader its caller keeps alive until RemoveArchive.
    bool AddArchive(ArchiveStorageReader* reader);
    bool RemoveArchive(ArchiveStorageReader* reader);
    bool HasArchives();
    const std::string& GetRoot() const { return m_Root; }

    bool Open(FileEntry& entry, std::int32_t mode, std::int32_t flags) override;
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
    std::uint64_t Size(FileEntry& entry) override;

    bool Owns(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void Attach(FileEntry& entry) override;
    void Release(FileEntry&) override {}
    const char* Name() const override { return "Archive"; }
    bool Parent(const char* path, std::string& out) override;
    const char* FileName(const char* path) override { return path; }
    bool IsDirectory(FileEntry& entry) override;
    bool QueryEntryFlag(FileEntry&) override { return false; }
    bool IsSymLink(FileEntry&) override { return false; }
    DateTime ModTime(FileEntry&) override { return DateTime(); }
    bool IsLocked(FileEntry&) override { return false; }
    bool TestEntryFlags(FileEntry&, std::uint32_t) override { return false; }
    bool SetFileFlags(FileEntry&, std::uint32_t, std::uint32_t) override { return false; }
    bool CreateAsFile(FileEntry&) override { return false; }
    bool CreateAsDir(FileEntry&) override { return false; }
    bool Delete(FileEntry&, RecursionMode) override { return false; }
    bool DeleteAll(FileEntry&) override { return false; }
    bool ReadLink(FileEntry&, FileEntry&) override { return false; }
    bool Lock(FileEntry&, std::int32_t) override { return false; }
    bool Copy(FileEntry&, FileEntry&) override { return false; }
    bool Move(FileEntry& from, FileEntry& to) override;
    FileEntryPair QueryEntryPair(FileEntry&) override { return FileEntryPair(); }
    bool CheckEntryAccess(FileEntry&, std::int32_t) override { return false; }
    bool Enumerate(FileEntry& entry, FileEnumerationRecords& records, RecursionMode recursion,
                   std::uint64_t* counter, std::uint32_t flags) override;
    bool ReservedEntryOp(FileEntry&) override { return false; }
    bool Exists(FileEntry& entry) override;

private:
    struct NodeRef
    {
        ArchiveStorageReader* reader;
        ArchiveNodeEntry node;
    };

    void AddNodes(ArchiveStorageReader* reader);
    const NodeRef* FindNode(const char* path);
    std::string StripRoot(const char* path) const;

    std::string m_Root;
    std::vector<ArchiveStorageReader*> m_Archives;
    std::unordered_map<std::string, ArchiveStorageReader*> m_MountedByPath;
    Mutex m_Lock;
    std::map<std::string, NodeRef> m_Nodes;
};

// Makes GetFileSystem().MountPlayerDataArchive use ArchiveFileSystem.
void RegisterArchivePlayerDataFactory();
