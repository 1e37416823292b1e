#pragma once
// MemoryFileSystem: the handler "Memory" that keeps files and folders in
// memory under a root text. The front end owns one with the root "mem:/",
// mounts it when first asked for and unmounts it when a delete leaves only
// its root folder.
//
// Paths name nodes by key: the text after the first occurrence of the root,
// without leading '/' or one trailing '/', in lower case (the file system
// ignores letter case). Folders are flat: a node needs no parent. File
// contents are multi-block stores opened as MemoryFile objects; a file open
// for writing refuses every other open, several readers may share a file.
//
// Every node look-up and change runs under the handler's recursive lock;
// reads and writes through an open file run outside it (the store guards
// itself). Failures answer false and log nothing.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <map>
#include <string>

class MemoryFileData;

class MemoryFileSystem final : public FileSystemHandler
{
public:
    // One trailing '/' of root is dropped.
    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    // Only the root folder is left.
    bool IsEmpty();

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

    // The root occurs anywhere in the path.
    bool Owns(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    const char* Name() const override { return "Memory"; }
    bool Parent(const char* path, std::string& out) override;
    bool IsDirectory(FileEntry& entry) override;
    DateTime ModTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t value) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDir(FileEntry& entry) override;
    bool Delete(FileEntry& entry, RecursionMode recursion) override;
    bool DeleteAll(FileEntry& entry) override;
    bool ReadLink(FileEntry& entry, FileEntry& out) override;
    bool Lock(FileEntry& entry, std::int32_t operation) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool Enumerate(FileEntry& entry, FileEnumerationRecords& records, RecursionMode recursion, std::uint64_t* counter,
                   std::uint32_t flags) override;
    bool ReservedEntryOp(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    // The node key of a path (see above).
    std::string KeyOf(const char* path) const;

private:
    enum NodeState : std::int32_t
    {
        kNodeClosed = 8,
        kNodeOpenForReading = 1,
        kNodeOpenForWriting = 2,
    };

    struct Node
    {
        MemoryFileData* data = nullptr;  // one counted reference; null for a folder
        DateTime modificationTime;       // the zero time, never changed
        std::int32_t state = kNodeClosed;
    };
    using NodeMap = std::map<std::string, Node*>;

    // The node of the key, made when missing (a new file gets an empty
    // multi-block store); an existing node is answered whatever its kind.
    Node* GetOrCreateNode(const std::string& key, bool isFolder) REQUIRES(m_Lock);
    Node* FindNode(const std::string& key) REQUIRES(m_Lock);
    void FreeNode(Node* node);

    NodeMap m_Nodes GUARDED_BY(m_Lock);
    Mutex m_Lock;
    std::string m_Root;
};
