#pragma once
// FileSystem: the one process-wide front end that chooses, for each path,
// the handler that serves it. Handlers mounted later are asked first whether
// they own a path ("mem:/", "archive:/", "res:"); the rest goes to the root
// handler: the local disk, or, once the player data archive is mounted, the
// chain that lays the archive over the data folder.
//
// Created by the engine's pre-initialisation (CreateFileSystem) before any
// file is touched, destroyed at engine cleanup. The mount list is guarded by
// a reader-writer lock (lookups read, Mount and Unmount write); the handler
// calls run outside it. The root handler and the data archive are set once
// at start-up on the main thread, before other threads use files.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/ReadWriteLock.h"

#include <cstdint>
#include <string>

class MemoryFileSystem;

// The archive handler that serves the player data archive. The archive file
// system registers it (SetPlayerDataArchiveFactory) before start-up mounts
// the archive; without one the archive cannot be installed.
struct PlayerDataArchiveFactory
{
    // An archive handler whose root is dataFolder, allocated under label File.
    FileSystemHandler* (*create)(const char* dataFolder);
    // Mounts the archive file at archivePath without a node prefix.
    bool (*mountArchive)(FileSystemHandler* archive, const char* archivePath);
    void (*destroy)(FileSystemHandler* archive);
};
// Kept by pointer; null removes it. Start-up and tests only.
void SetPlayerDataArchiveFactory(const PlayerDataArchiveFactory* factory);

class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The last mounted handler that owns the path, else the root handler;
    // never null.
    FileSystemHandler* FindHandler(const char* path);
    // False for null and for a handler already mounted; otherwise appended.
    bool Mount(FileSystemHandler* handler);
    // Removes the first occurrence, keeping the order of the rest; false when
    // absent.
    bool Unmount(FileSystemHandler* handler);

    // Once at start-up: when archivePath exists, an archive handler rooted at
    // dataFolder mounts it and a chain of the local handler and the archive
    // (asked first) becomes the root handler. A missing archive is silent;
    // a second call prints "Player data archive is already mounted!", a
    // failure "Failed to install Player data archive: %s!".
    void MountPlayerDataArchive(const char* dataFolder, const char* archivePath);

    // Mounted handlers that call the path absolute keep it unchanged;
    // otherwise the local handler answers. The root handler is not asked.
    std::string ToAbsolute(const char* path);
    bool IsAbsolute(const char* path);

    // The handler of the path enumerates it (with a zeroed counter).
    bool Enumerate(const char* path, FileEnumerationRecords& records, RecursionMode recursion, std::uint32_t flags);

    // FileEntry::Delete on an entry made for the path.
    bool DeletePath(const char* path, RecursionMode recursion);

    // The in-memory file system under "mem:/", created with the front end
    // and mounted on first request (a second call does not add it again).
    // A delete that leaves it holding only its root unmounts it.
    MemoryFileSystem* MountMemoryFileSystem();
    MemoryFileSystem* GetMemoryFileSystem() const { return m_MemoryFileSystem; }
    // After a delete through handler: unmounts the memory file system when
    // that was the handler and it is now empty.
    void UnmountMemoryFileSystemIfEmpty(FileSystemHandler* handler);

    LocalFileSystemHandler& GetLocalHandler();
    std::string GetApplicationContentsPath();
    std::string GetLastErrorText();
    FileSystemHandler* GetRootHandler() const { return m_RootHandler; }
    FileSystemHandler* GetPlayerDataArchive() const { return m_PlayerDataArchive; }

    // The process-wide current directory (empty at start), against which the
    // local handler resolves relative paths. Set returns the previous text;
    // the new text is cut to 1039 characters. Any thread.
    static std::string GetCurrentDirectory();
    static std::string SetCurrentDirectory(const char* path);

private:
    FileSystemHandler* m_RootHandler = nullptr;
    LocalFileSystemiPhone* m_LocalHandler = nullptr;
    FileSystemHandler* m_PlayerDataArchive = nullptr;
    const PlayerDataArchiveFactory* m_ArchiveFactory = nullptr;  // the one that made the archive
    HandlerChain* m_RootChain = nullptr;
    MemoryFileSystem* m_MemoryFileSystem = nullptr;
    dynamic_array<FileSystemHandler*> m_MountedHandlers{kMemFile};
    ReadWriteLock m_MountLock;
};

// Make and destroy the single instance (engine pre-initialisation and
// cleanup, main thread). Creating also points the core's file-system and
// asynchronous-read seams at the front end; destroying points them back at
// the plain POSIX tables.
void CreateFileSystem();
void DestroyFileSystem();
// The instance; only between CreateFileSystem and DestroyFileSystem.
FileSystem& GetFileSystem();
// The instance or null.
FileSystem* GetFileSystemIfCreated();
