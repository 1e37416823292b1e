#pragma once
// StreamedAssetBundle: ties a download that turned out to carry an asset
// bundle to the streamed bundle load it feeds. Every new piece of data goes
// to the load while it arrives, the load is finished when the download
// ends, and the download's "done" answer is held back until the main thread
// has taken note of the finished stream at a frame boundary
// (IntegrateStreamedAssetBundles), which hands the load to the preload
// queue, and that queue's main-thread completion has made the bundle or
// refused it. All records live in one process-wide
// list under one recursive mutex, which also guards every record's
// reference count and links.
//
// Threads: Feed on the download's thread; integration on the main thread
// (or the thread blocking in WaitAndIntegrate). The flags are written by the
// feeding thread, the finished flag last.

#include <atomic>
#include <cstdint>
#include <string>

class AssetBundleLoadFromStreamAsyncOperation;
class FileAccessor;

class StreamedAssetBundle
{
public:
    // Creates the load for the URL, with the cache entry of (URL, version)
    // when useCache is set; listed with reference count 1.
    StreamedAssetBundle(const char* url, std::uint64_t versionHigh, std::uint64_t versionLow, std::uint32_t crc,
                        bool useCache);
    StreamedAssetBundle(const StreamedAssetBundle&) = delete;
    StreamedAssetBundle& operator=(const StreamedAssetBundle&) = delete;

    void AddRef();
    // At zero the record leaves the list and is destroyed.
    void Release();

    void Feed(const void* data, std::size_t count, bool last);
    // Before any piece: opens the cached copy of a record made with the
    // cache; true finishes the record (as its last piece would) and no
    // download is needed.
    bool TryLoadFromCache();
    // Failed, or finished, integrated and the bundle made or refused by the
    // preload queue's main-thread completion.
    bool IsDone() const;
    bool IsCached() const { return m_Cached; }
    // A conversion failure, or a refusal at the bundle's completion.
    bool HasFailed() const;
    std::string GetFailureText() const;
    // The archive size the converter knows, 0 while it knows none.
    std::uint64_t GetSizeHint() const;
    void SetPriority(int priority);
    // Blocks until the last piece was fed, integrates, then waits for the
    // bundle (completing the preload queue itself on the main thread).
    void WaitAndIntegrate();

    AssetBundleLoadFromStreamAsyncOperation* GetOperation() const { return m_Operation; }

    // The list's sentinel: no operation, never fed.
    StreamedAssetBundle();
    // Only through Release (or the list's clean-up).
    ~StreamedAssetBundle();

private:
    friend void IntegrateStreamedAssetBundles();
    friend void CleanupStreamedAssetBundles();
    friend struct StreamedAssetBundleList;

    void Integrate();
    void Unlink();
    void CopyFailure();

    StreamedAssetBundle* m_Previous = nullptr;
    StreamedAssetBundle* m_Next = nullptr;
    std::int32_t m_RefCount = 0;
    std::int32_t m_BytesFed = 0;
    std::atomic<bool> m_Integrated{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Failed{false};
    std::atomic<bool> m_Cached{false};
    std::string m_FailureText;
    AssetBundleLoadFromStreamAsyncOperation* m_Operation = nullptr;
};

// The frame loop's step: integrates every finished record.
void IntegrateStreamedAssetBundles();
void InitStreamedAssetBundles();
// Drops the list's reference of every record and empties the list.
void CleanupStreamedAssetBundles();

// Seconds the download still needs at the rate so far; received and total
// are byte counts, start a GetTimeSinceStartup time. 0 (unknown) before any
// byte arrived.
double EstimateDownloadTimeRemaining(std::int32_t received, std::int32_t total, double start);

// Whether the file (at 0) begins with an archive signature: the bytes up to
// the first zero byte must equal one of them.
bool IsStreamedArchiveSignature(FileAccessor& file);

// Fills the download object's bundle-stream interface with these records.
void RegisterStreamedAssetBundles();
