#include "Runtime/Files/AssetBundleFileSystem.h"

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/ArchiveFileSystem.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FilesMemoryInternal.h"
#include "Runtime/Files/LocalFileSystemHandler.h"

#include <cstring>

namespace
{
AssetBundleFileSystem* s_Instance = nullptr;

void DestroyAssetBundleFileSystem(void*)
{
    DeleteLabelledObject(s_Instance, kMemFile);
    s_Instance = nullptr;
}

[[maybe_unused]] const int s_CleanupRegistered =
    RegisterInitCleanupStatic(0, nullptr, &DestroyAssetBundleFileSystem, 0, nullptr);
} // namespace

AssetBundleFileSystem& GetAssetBundleFileSystem()
{
    if (s_Instance == nullptr)
        s_Instance = NewLabelledObject<AssetBundleFileSystem>(kMemFile);
    return *s_Instance;
}

AssetBundleFileSystem::AssetBundleFileSystem() = default;

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    if (m_Mounted)
    {
        if (FileSystem* fileSystem = GetFileSystemIfCreated())
            fileSystem->Unmount(this);
    }
    DeleteLabelledObject(m_Inner, kMemFile);
}

bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    if (!m_Mounted)
    {
        GetFileSystem().Mount(this);
        m_Mounted = true;
    }
    if (m_Inner == nullptr)
        m_Inner = NewLabelledObject<ArchiveFileSystem>(kMemFile, m_Root.c_str());
    const bool added = m_Inner->AddArchive(reader);
    if (!added)
        UnmountIfUnused();
    return added;
}

void AssetBundleFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    if (m_Inner == nullptr)
        return;
    m_Inner->RemoveArchive(reader);
    UnmountIfUnused();
}

void AssetBundleFileSystem::UnmountIfUnused()
{
    if (m_Mounted && m_Inner != nullptr && !m_Inner->HasArchives())
    {
        GetFileSystem().Unmount(this);
        m_Mounted = false;
    }
}

bool AssetBundleFileSystem::Owns(const char* path)
{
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
    if (m_Inner != nullptr)
        m_Inner->Attach(entry);
    else
        GetFileSystem().GetLocalHandler().Attach(entry);
}
