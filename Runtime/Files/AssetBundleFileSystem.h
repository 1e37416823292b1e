#pragma once
// AssetBundleFileSystem: the handler "ArchiveRedirect" that owns every path
// under "archive:/". Loaded bundles put their archive readers into it; it
// hands each entry to one ArchiveFileSystem under the same root and is
// mounted in the front end only while it holds archives. One instance for
// the process; adding and removing run on the bundle load and unload paths,
// which are the loading thread and the main thread: one lock orders them,
// and keeps the mounted flag in step with the inner system's archives.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <cstdint>
#include <string>

class ArchiveFileSystem;
class ArchiveStorageReader;

inline constexpr const char kAssetBundleRoot[] = "archive:/";

class AssetBundleFileSystem final : public FileSystemHandler
{
public:
    AssetBundleFileSystem();
    ~AssetBundleFileSystem() override;

    bool AddArchive(ArchiveStorageReader* reader);
    void RemoveArchive(ArchiveStorageReader* reader);
    void UnmountIfUnused();
    bool IsMounted() const;
    ArchiveFileSystem* GetInnerFileSystem() const;

    bool Open(FileEntry&, std::int32_t, std::int32_t) override { return false; }
    bool ReadAt(FileEntry&, std::uint64_t, std::uint64_t, void*, std::uint64_t*) override { return false; }
    bool Read(FileEntry&, std::uint64_t, void*, std::uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, std::uint64_t, std::uint64_t, const void*, std::uint64_t*) override { return false; }
    bool Write(FileEntry&, std::uint64_t, const void*, std::uint64_t*) override { return false; }
    bool Close(FileEntry&) override { return false; }
    bool Seek(FileEntry&, std::int64_t, std::int32_t) override { return false; }
    std::uint64_t Position(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, std::uint64_t) override { return false; }
    std::uint64_t Size(FileEntry&) override { return 0; }

    bool Owns(const char* path) override;
    bool IsAbsolute(const char* path) override { return Owns(path); }
    std::string ToAbsolute(const char* path) override;
    void Attach(FileEntry& entry) override;
    void Release(FileEntry&) override {}
    const char* Name() const override { return "ArchiveRedirect"; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateAsDir(FileEntry&) override { return false; }
    bool Delete(FileEntry&, RecursionMode) override { return false; }
    bool Enumerate(FileEntry&, FileEnumerationRecords&, RecursionMode, std::uint64_t*, std::uint32_t) override
    {
        return false;
    }
    bool Exists(FileEntry&) override { return false; }
    bool Lock(FileEntry& entry, std::int32_t) override { return NotSupported(entry); }

private:
    void UnmountIfUnusedLocked() REQUIRES(m_Lock);

    mutable Mutex m_Lock;
    // Made with the first archive, kept until the instance ends.
    ArchiveFileSystem* m_Inner GUARDED_BY(m_Lock) = nullptr;
    const std::string m_Root = kAssetBundleRoot;
    bool m_Mounted GUARDED_BY(m_Lock) = false;
};

// The process's instance, made on first use and destroyed by the clean-up
// table at shutdown.
AssetBundleFileSystem& GetAssetBundleFileSystem();
