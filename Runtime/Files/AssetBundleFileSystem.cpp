/*
 * Serves the files of loaded archives under one root by passing entries on to an inner archive
 * file system. The first AddArchive mounts this handler and creates the inner system; removing the
 * last archive unmounts it again but keeps the inner system for later use. m_Lock guards both the
 * mounted flag and the inner pointer, while a separate lock guards the creation and destruction of
 * the single instance.
 */
#include "Runtime/Files/AssetBundleFileSystem.h"

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/ArchiveFileSystem.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FilesMemoryInternal.h"
#include "Runtime/Files/LocalFileSystemHandler.h"

#include <atomic>
#include <cstring>

namespace
{
// Either path may be the first to ask for the instance.
std::atomic<AssetBundleFileSystem*> s_Instance{nullptr};
Mutex s_InstanceLock;

void DestroyAssetBundleFileSystem(void*)
{
    Mutex::AutoLock lock(s_InstanceLock);
    // The pointer is cleared before the object is deleted, so no later caller can pick up the
    // dying instance.
    DeleteLabelledObject(s_Instance.exchange(nullptr, std::memory_order_acquire), kMemFile);
}

[[maybe_unused]] const int s_CleanupRegistered =
    RegisterInitCleanupStatic(0, nullptr, &DestroyAssetBundleFileSystem, 0, nullptr);
} // namespace

AssetBundleFileSystem& GetAssetBundleFileSystem()
{
    // Pairs with the release store below: a thread that sees the pointer also sees the finished
    // object, without taking the lock.
    if (AssetBundleFileSystem* instance = s_Instance.load(std::memory_order_acquire))
        return *instance;
    Mutex::AutoLock lock(s_InstanceLock);
    // Looked at again because another thread may have made the instance while this one waited. The
    // lock already gives the ordering, so a relaxed load is enough.
    AssetBundleFileSystem* instance = s_Instance.load(std::memory_order_relaxed);
    if (instance == nullptr)
    {
        instance = NewLabelledObject<AssetBundleFileSystem>(kMemFile);
        s_Instance.store(instance, std::memory_order_release);
    }
    return *instance;
}

AssetBundleFileSystem::AssetBundleFileSystem() = default;

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Mounted)
    {
        // Asks for the front end only if it exists, so that shutdown doesn't create a new one.
        // Unmounting comes before the inner system is deleted.
        if (FileSystem* fileSystem = GetFileSystemIfCreated())
            fileSystem->Unmount(this);
    }
    DeleteLabelledObject(m_Inner, kMemFile);
}

bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Lock);
    if (!m_Mounted)
    {
        GetFileSystem().Mount(this);
        m_Mounted = true;
    }
    if (m_Inner == nullptr)
        m_Inner = NewLabelledObject<ArchiveFileSystem>(kMemFile, m_Root.c_str());
    const bool added = m_Inner->AddArchive(reader);
    // A refused first archive would otherwise leave the handler mounted with nothing to serve.
    if (!added)
        UnmountIfUnusedLocked();
    return added;
}

void AssetBundleFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Inner == nullptr)
        return;
    m_Inner->RemoveArchive(reader);
    UnmountIfUnusedLocked();
}

void AssetBundleFileSystem::UnmountIfUnused()
{
    Mutex::AutoLock lock(m_Lock);
    UnmountIfUnusedLocked();
}

bool AssetBundleFileSystem::IsMounted() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Mounted;
}

ArchiveFileSystem* AssetBundleFileSystem::GetInnerFileSystem() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Inner;
}

void AssetBundleFileSystem::UnmountIfUnusedLocked()
{
    // The mounted test keeps a repeated call from unmounting twice.
    if (m_Mounted && m_Inner != nullptr && !m_Inner->HasArchives())
    {
        GetFileSystem().Unmount(this);
        m_Mounted = false;
    }
}

bool AssetBundleFileSystem::Owns(const char* path)
{
    // The comparison is case-sensitive and covers the whole root, slash included: "archive:/x"
    // matches, "archive:" and "Archive:/x" don't.
    return std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

std::string AssetBundleFileSystem::ToAbsolute(const char* path)
{
    if (Owns(path))
        return path;
    return PathJoin(m_Root, path);
}

void AssetBundleFileSystem::Attach(FileEntry& entry)
{
    // The inner system is never replaced once made, and locks itself.
    ArchiveFileSystem* inner = GetInnerFileSystem();
    // Before the first archive there is no inner system, so the entry goes to the local handler.
    if (inner != nullptr)
        inner->Attach(entry);
    else
        GetFileSystem().GetLocalHandler().Attach(entry);
}
