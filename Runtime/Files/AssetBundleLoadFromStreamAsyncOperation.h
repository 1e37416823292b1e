#pragma once
// AssetBundleLoadFromStreamAsyncOperation: a bundle load fed by downloaded
// bytes. The bytes go through an ArchiveStorageConverter into an archive
// that can be read block by block, kept in the asset cache when the download
// names a cache entry and in a "mem:/" folder otherwise; its CRC is checked
// once, it is opened, and the base makes the bundle on the main thread.
// Before a download starts, TryLoadFromCache can open a cached copy.
//
// Output folder: "__data" (the archive), "__lock" (held while the folder is
// written), "__info" (cache entries only).
//
// FeedStream and FinishStream run on the downloader's thread; with threaded
// conversion the listener calls come from the converter's worker.

#include "Runtime/Files/ArchiveStorageConverter.h"
#include "Runtime/Files/AssetBundleLoadOperation.h"
#include "Runtime/Files/File.h"

#include <atomic>
#include <cstdint>
#include <string>

class AssetBundleLoadFromStreamAsyncOperation final : public AssetBundleLoadFromAsyncOperation,
                                                      public IArchiveStorageConverterListener
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(std::string bundleName);

    void SetCacheName(std::string name) { m_CacheName = std::move(name); }
    const std::string& GetCacheName() const { return m_CacheName; }
    void SetThreadedConversion(bool threaded) { m_ThreadedConversion = threaded; }

    // True when the bundle was opened from the cache: no download needed.
    bool TryLoadFromCache();
    // false when the bytes were refused (a result is set, or already open).
    bool FeedStream(const void* bytes, std::uint64_t count);
    // True when the archive is converted, stored and open.
    bool FinishStream();
    std::uint64_t GetArchiveSize() const;

    float GetProgress() const override;
    void SetPriority(int priority) override;

    bool HeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool DirectoryReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;

protected:
    ~AssetBundleLoadFromStreamAsyncOperation() override;

private:
    bool FinishConversion();
    bool PrepareCacheOutput();
    bool PrepareMemoryOutput();
    bool CommitToCache();
    void DestroyConverter();
    void CloseLockFile();

    ArchiveStorageConverter* m_Converter = nullptr;
    std::atomic<float> m_ConversionProgress{0.0f};
    File m_LockFile;
    std::string m_CacheName;
    bool m_ThreadedConversion = false;
};
