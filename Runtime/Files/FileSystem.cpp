/*
 * Routes each path to a handler: mounted ones are asked from newest to oldest, and the root
 * handler takes what none of them owns. CreateFileSystem makes the instance, then points the
 * core's folder and asynchronous-read tables at the small adapters here, so core code goes through
 * the same routing; DestroyFileSystem undoes this in reverse. The mount list sits behind a
 * reader-writer lock, the current directory behind its own mutex.
 */
#include "Runtime/Files/FileSystem.h"

#include "Runtime/Core/Files/AsyncReadSeam.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/FileSystemSeam.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/FilesMemoryInternal.h"
#include "Runtime/Files/HandlerChain.h"
#include "Runtime/Files/LocalFileSystemiPhone.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include <cstring>

namespace
{
FileSystem* s_FileSystem = nullptr;
const PlayerDataArchiveFactory* s_ArchiveFactory = nullptr;

Mutex s_CurrentDirectoryLock;
// Static storage, so GetCurrentDirectory works without an instance and the text outlives
// DestroyFileSystem.
char s_CurrentDirectory[kFilePathBufferSize] GUARDED_BY(s_CurrentDirectoryLock) = {};

// The core's folder helpers, pointed at the front end.
bool SeamExists(const char* path)
{
    FileEntry entry(path);
    return entry.Exists();
}

bool SeamIsDirectory(const char* path)
{
    FileEntry entry(path);
    return entry.IsDirectoryCreated();
}

bool SeamCreateDirectory(const char* path)
{
    return CreateDirectory(path);
}

bool SeamCreateFile(const char* path)
{
    FileEntry entry(path);
    return entry.CreateAsFile();
}

bool SeamDeletePath(const char* path, bool recursive)
{
    return GetFileSystem().DeletePath(path, recursive ? RecursionMode::Recursive : RecursionMode::Single);
}

std::string SeamApplicationContentsPath()
{
    return GetFileSystem().GetApplicationContentsPath();
}

constexpr FileSystemSeam kFrontEndSeam = {
    SeamExists, SeamIsDirectory, SeamCreateDirectory, SeamCreateFile, SeamDeletePath, SeamApplicationContentsPath,
};

// The asynchronous reader's files, opened through the front end.
void* AsyncOpen(const char* path)
{
    // The accessor itself is the opaque handle that AsyncRead and AsyncClose get back. A failed
    // open must free it here, because the null result leaves the reader nothing to close.
    FileAccessor* accessor = NewLabelledObject<FileAccessor>(kMemFile);
    if (!accessor->Open(path, kFileModeRead, 0))
    {
        DeleteLabelledObject(accessor, kMemFile);
        return nullptr;
    }
    return accessor;
}

std::uint64_t AsyncRead(void* file, std::uint64_t position, void* buffer, std::uint64_t size)
{
    // Starts at 0 because ReadAt's answer is dropped: a failed read that sets no count reports 0
    // bytes.
    std::uint64_t bytesRead = 0;
    static_cast<FileAccessor*>(file)->ReadAt(position, size, buffer, &bytesRead);
    return bytesRead;
}

bool AsyncClose(void* file)
{
    FileAccessor* accessor = static_cast<FileAccessor*>(file);
    // The accessor is destroyed even when closing fails, so the handle is dead after this call
    // either way.
    const bool closed = accessor->Close();
    DeleteLabelledObject(accessor, kMemFile);
    return closed;
}

constexpr AsyncReadSeam kFrontEndAsyncReadSeam = {AsyncOpen, AsyncRead, AsyncClose};
} // namespace

void SetPlayerDataArchiveFactory(const PlayerDataArchiveFactory* factory)
{
    s_ArchiveFactory = factory;
}

FileSystem::FileSystem()
{
    // The local handler is also the first root handler, so FindHandler has an answer before
    // anything is mounted. The memory file system serves no path until MountMemoryFileSystem.
    m_LocalHandler = NewLabelledObject<LocalFileSystemiPhone>(kMemFile);
    m_RootHandler = m_LocalHandler;
    m_MemoryFileSystem = NewLabelledObject<MemoryFileSystem>(kMemFile, "mem:/");
}

FileSystem::~FileSystem()
{
    DeleteLabelledObject(m_MemoryFileSystem, kMemFile);
    // The archive goes back to the factory that made it, so a later SetPlayerDataArchiveFactory
    // does not change who destroys it. m_RootHandler needs no delete of its own, being an alias of
    // m_LocalHandler or m_RootChain.
    if (m_PlayerDataArchive != nullptr && m_ArchiveFactory != nullptr)
        m_ArchiveFactory->destroy(m_PlayerDataArchive);
    DeleteLabelledObject(m_LocalHandler, kMemFile);
    DeleteLabelledObject(m_RootChain, kMemFile);
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    {
        ReadWriteLock::AutoReadLock lock(m_MountLock);
        // Counts down so the newest mount wins. The test comes before the decrement: with two
        // handlers the body sees 1, then 0, and an empty list never enters it, so the unsigned
        // index cannot wrap inside the body.
        for (std::size_t i = m_MountedHandlers.size(); i-- > 0;)
        {
            if (m_MountedHandlers[i]->Owns(path))
                return m_MountedHandlers[i];
        }
    }
    return m_RootHandler;
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    ReadWriteLock::AutoWriteLock lock(m_MountLock);
    // Unmount removes one match only, so a handler listed twice would still be asked after being
    // unmounted.
    for (FileSystemHandler* mounted : m_MountedHandlers)
    {
        if (mounted == handler)
            return false;
    }
    m_MountedHandlers.push_back(handler);
    return true;
}

bool FileSystem::Unmount(FileSystemHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(m_MountLock);
    for (std::size_t i = 0; i < m_MountedHandlers.size(); ++i)
    {
        if (m_MountedHandlers[i] == handler)
        {
            m_MountedHandlers.erase(m_MountedHandlers.begin() + i);
            return true;
        }
    }
    return false;
}

void FileSystem::MountPlayerDataArchive(const char* dataFolder, const char* archivePath)
{
    FileEntry archiveEntry(archivePath);
    if (!archiveEntry.Exists())
        return;
    if (m_PlayerDataArchive != nullptr)
    {
        ConsolePrint("Player data archive is already mounted!\n");
        return;
    }

    const PlayerDataArchiveFactory* factory = s_ArchiveFactory;
    FileSystemHandler* archive = factory != nullptr ? factory->create(dataFolder) : nullptr;
    // A null archive covers both no factory and a failed create, and it short-circuits the mount
    // call, so factory is not null where it is used.
    if (archive == nullptr || !factory->mountArchive(archive, archivePath))
    {
        ConsolePrint("Failed to install Player data archive: %s!\n", archivePath);
        if (archive != nullptr)
            factory->destroy(archive);
        return;
    }

    // Members change only after the archive has mounted, so a failure leaves the root handler as
    // it was and m_PlayerDataArchive null, which lets a later call try again.
    HandlerChain* chain = NewLabelledObject<HandlerChain>(kMemFile);
    chain->Add(m_LocalHandler);
    chain->Add(archive);
    m_PlayerDataArchive = archive;
    m_ArchiveFactory = factory;
    m_RootChain = chain;
    m_RootHandler = chain;
}

std::string FileSystem::ToAbsolute(const char* path)
{
    {
        ReadWriteLock::AutoReadLock lock(m_MountLock);
        for (std::size_t i = m_MountedHandlers.size(); i-- > 0;)
        {
            if (m_MountedHandlers[i]->IsAbsolute(path))
                return path;
        }
    }
    return m_LocalHandler->ToAbsolute(path);
}

bool FileSystem::IsAbsolute(const char* path)
{
    {
        ReadWriteLock::AutoReadLock lock(m_MountLock);
        for (std::size_t i = m_MountedHandlers.size(); i-- > 0;)
        {
            if (m_MountedHandlers[i]->IsAbsolute(path))
                return true;
        }
    }
    return m_LocalHandler->IsAbsolute(path);
}

bool FileSystem::Enumerate(const char* path, FileEnumerationRecords& records, RecursionMode recursion,
                           std::uint32_t flags)
{
    FileEntry entry(path);
    FileSystemHandler* handler = entry.GetHandler();
    std::uint64_t counter = 0;
    return handler != nullptr && handler->Enumerate(entry, records, recursion, &counter, flags);
}

bool FileSystem::DeletePath(const char* path, RecursionMode recursion)
{
    FileEntry entry(path);
    return entry.Delete(recursion);
}

MemoryFileSystem* FileSystem::MountMemoryFileSystem()
{
    Mount(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystem::UnmountMemoryFileSystemIfEmpty(FileSystemHandler* handler)
{
    // Unmounting does not destroy the file system, so MountMemoryFileSystem can put the same
    // object back later.
    if (handler != nullptr && handler == m_MemoryFileSystem && m_MemoryFileSystem->IsEmpty())
        Unmount(m_MemoryFileSystem);
}

LocalFileSystemHandler& FileSystem::GetLocalHandler()
{
    return *m_LocalHandler;
}

std::string FileSystem::GetApplicationContentsPath()
{
    return m_LocalHandler->GetApplicationContentsPath();
}

std::string FileSystem::GetLastErrorText()
{
    return m_LocalHandler->GetLastErrorText();
}

std::string FileSystem::GetCurrentDirectory()
{
    // The returned string is built before the lock is released, so it cannot mix old and new text.
    Mutex::AutoLock lock(s_CurrentDirectoryLock);
    return s_CurrentDirectory;
}

std::string FileSystem::SetCurrentDirectory(const char* path)
{
    Mutex::AutoLock lock(s_CurrentDirectoryLock);
    // Copied under the same lock as the overwrite, so each caller gets exactly the text it
    // replaced.
    std::string previous = s_CurrentDirectory;
    CopyFilePath(s_CurrentDirectory, path);
    return previous;
}

void CreateFileSystem()
{
    ASSERT(s_FileSystem == nullptr, "CreateFileSystem called twice");
    if (s_FileSystem != nullptr)
        return;
    s_FileSystem = NewLabelledObject<FileSystem>(kMemFile);
    // The seams come after the instance, since some of their functions call GetFileSystem
    // directly.
    SetFileSystemSeam(&kFrontEndSeam);
    SetAsyncReadSeam(&kFrontEndAsyncReadSeam);
}

void DestroyFileSystem()
{
    // Detached first, so core calls stop being sent here before the instance goes away.
    SetAsyncReadSeam(nullptr);
    SetFileSystemSeam(nullptr);
    DeleteLabelledObject(s_FileSystem, kMemFile);
    s_FileSystem = nullptr;
}

FileSystem& GetFileSystem()
{
    ASSERT(s_FileSystem != nullptr, "The file system is used before CreateFileSystem");
    return *s_FileSystem;
}

FileSystem* GetFileSystemIfCreated()
{
    return s_FileSystem;
}
