#pragma once
// AssetBundleLoadFromAsyncOperation: turns an opened bundle archive into a
// loaded bundle. OpenArchive (any thread) opens the archive and verifies
// its CRC; the main-thread completion step of the preload queue mounts it
// under "archive:/", loads its serialized files into the persistent
// manager, runs the compatibility checks, finds or makes the AssetBundle
// object and registers it. Every failure ends in one result code, set once
// (the first cause wins), with one text.
//
// Reference counted; the result code is published with a barrier and the
// text is only touched under the operation's mutex.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialization/PreloadManager.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ArchiveStorageReader;
class AssetBundle;

enum AssetBundleLoadResult : std::int32_t
{
    kAssetBundleLoadNone = 0,
    kAssetBundleLoadCancelled = 1,
    kAssetBundleLoadInvalidCRC = 2,
    kAssetBundleLoadCacheFailure = 3,
    kAssetBundleLoadNotValidBundle = 4,
    kAssetBundleLoadNoSerializedData = 5,
    kAssetBundleLoadNotCompatible = 6,
    kAssetBundleLoadAlreadyLoaded = 7,
    kAssetBundleLoadReadFailure = 8,
    kAssetBundleLoadConversionFailure = 9,
};

// Compatibility flags.
constexpr std::uint32_t kAssetBundleCheckTypeHashes = 1;
constexpr std::uint32_t kAssetBundleCheckRuntimeCompatibility = 2;
constexpr std::uint32_t kAssetBundleCheckClassVersions = 4;

class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    explicit AssetBundleLoadFromAsyncOperation(std::string bundleName);

    // The table's text of a code with the bundle name.
    static std::string FormatResultMessage(std::int32_t code, const char* bundleName);

    // Ignored once a code is set; a non-zero code stores text, or the
    // table's when text is null.
    void SetResult(std::int32_t code, const char* text = nullptr);
    std::int32_t GetResult() const { return m_Result.load(std::memory_order_acquire); }
    std::string GetResultString() const;

    bool IsDone() const override;
    void Perform() override {}
    void IntegrateMainThread() override { CompleteOnMainThread(); }

    // 0 open and verified, 1 must be converted first, -1 failure.
    int OpenArchive(const char* path, std::uint64_t offset);
    void ReleaseArchive();
    // Runs LoadArchiveFiles and logs a failure's text unless cancelled.
    void CompleteOnMainThread();
    bool LoadArchiveFiles();
    bool CreateAssetBundleObject(const std::vector<std::string>& files);

    void SetExpectedCRC(std::uint32_t crc) { m_ExpectedCRC = crc; }
    void SetCompatibilityChecks(std::uint32_t flags) { m_CompatibilityChecks = flags; }
    std::uint32_t GetCompatibilityChecks() const { return m_CompatibilityChecks; }
    void SetDataPath(std::string path, bool cached)
    {
        m_DataPath = std::move(path);
        m_DataPathIsCached = cached;
    }
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    ArchiveStorageReader* GetArchiveReader() const { return m_ArchiveReader; }
    const std::string& GetBundleName() const { return m_BundleName; }

protected:
    ~AssetBundleLoadFromAsyncOperation() override;

    const std::string& GetDataPath() const { return m_DataPath; }
    bool IsDataPathCached() const { return m_DataPathIsCached; }
    std::uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }

private:
    bool VerifyCRC();
    // Undoes a failed load: unloads the listed files and takes the reader
    // out of the bundle file system again.
    void UnloadArchiveFiles(const std::vector<std::string>& files);

    std::string m_DataPath;
    bool m_DataPathIsCached = false;
    ArchiveStorageReader* m_ArchiveReader = nullptr;
    int m_AssetBundleInstanceID = 0;
    std::uint32_t m_ExpectedCRC = 0;
    std::atomic<std::int32_t> m_Result{kAssetBundleLoadNone};
    std::string m_ResultText;
    mutable Mutex m_ResultMutex;
    std::string m_BundleName;
    std::uint32_t m_CompatibilityChecks = kAssetBundleCheckTypeHashes | kAssetBundleCheckRuntimeCompatibility;
};
