#pragma once
// The asset cache: downloaded bundles kept between runs under the Library
// folder's "OrvanCache". One folder per entry with a small text info file
// ("__info"), an index that a background thread ("ReadCacheIndex") builds
// when a cache opens, a byte budget kept by evicting the least recently
// used entries, expiry of entries unused for 150 days, and a temporary area
// ("Temp") for downloads in progress, cleaned when the manager starts.
//
// Threads: the index thread and the users of a cache share it under its
// recursive mutex; reading an entry's info file and deleting an expired
// entry happen outside it. Creation of missing cache folders is serialised
// by one process-wide lock.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct Hash128;

inline constexpr const char kCacheRootFolderName[] = "OrvanCache";
inline constexpr const char kSharedCacheName[] = "Shared";
inline constexpr const char kCacheInfoFileName[] = "__info";
inline constexpr std::int64_t kCacheUnlimitedBytes = 9223372036854775807LL;
inline constexpr std::int64_t kCacheExpirationDelay = 12960000;  // 150 days in seconds

// Seconds since 1970; the clock every cache decision reads. Tests install
// their own.
using CacheClock = std::int64_t (*)();
std::int64_t GetCacheTime();
// Null restores the system clock.
void SetCacheClock(CacheClock clock);

class Cache
{
public:
    struct IndexRecord
    {
        std::string path;
        std::int64_t size = 0;
        std::int64_t time = 0;
    };

    Cache();
    // Stops the index scan after the folder it is at and waits for it.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Stores the name, reads the cache info file, starts indexing.
    void Open(const std::string& folderName, std::int64_t maximumBytes);
    // Blocks until the index thread has scanned every folder.
    void WaitForIndex();
    bool IsIndexComplete() const { return m_IndexComplete.load(); }

    std::string GetEntryFolder(const std::string& entryName, bool create) const;
    static std::string GetEntryNameForURL(const std::string& url, const Hash128& hash);

    static bool ReadInfoFile(const std::string& entryFolder, std::int64_t* time, std::vector<std::string>* names);
    // Bytes written, 0 on failure.
    static std::uint64_t WriteInfoFile(const std::string& entryFolder, const std::vector<std::string>& names,
                                       std::int64_t time);
    static std::uint64_t WriteInfoFile(const std::string& entryFolder, const std::vector<std::string>& names)
    {
        return WriteInfoFile(entryFolder, names, GetCacheTime());
    }

    void AddEntryToIndex(const std::string& entryFolder, std::int64_t size);
    void UpdateEntryTimestamp(const std::string& entryFolder, std::int64_t time);
    void MarkEntryInUse(const std::string& entryFolder);
    void ReleaseEntryInUse(const std::string& entryFolder);
    // Evicts unused, unlocked entries oldest first until needed bytes fit.
    bool FreeSpace(std::int64_t needed);

    std::int64_t GetBytesUsed();
    std::int64_t GetFreeBytes();
    std::int64_t GetMaximumBytes() const { return m_MaximumBytes; }
    std::int64_t GetExpirationTime() const { return m_ExpirationTime; }
    const std::string& GetFolderName() const { return m_FolderName; }
    std::vector<IndexRecord> GetIndex();

private:
    static void* ReadIndexThread(void* userData);
    void ReadIndex();
    void WriteCacheInfoFile();
    void InsertRecord(IndexRecord record);

    std::string m_FolderName;
    std::int64_t m_ExpirationTime = 2147483647;
    std::int64_t m_BytesUsed = 0;
    std::int64_t m_MaximumBytes = kCacheUnlimitedBytes;
    std::int64_t m_ExpirationDelay = kCacheExpirationDelay;
    Thread m_IndexThread;
    Mutex m_Mutex;  // recursive
    std::atomic<bool> m_IndexComplete{false};
    std::vector<IndexRecord> m_Index;  // last-used time ascending
    std::set<std::string> m_InUse;
};

class CachingManager
{
public:
    using ReleaseEntryHook = void (*)(const std::string& entryPath);

    CachingManager();
    ~CachingManager();

    Cache& GetCurrentCache() { return *m_CurrentCache; }
    void SetCurrentCache(const std::string& folderName, std::int64_t maximumBytes);
    // The entry folder is no longer in use by a bundle.
    void ReleaseEntryInUse(const std::string& entryPath);
    // Tests watch the hand-back; null removes the hook.
    void SetReleaseEntryHook(ReleaseEntryHook hook) { m_ReleaseEntryHook = hook; }

    bool GetCompressCachedBundles() const { return m_CompressCachedBundles; }
    void SetCompressCachedBundles(bool compress) { m_CompressCachedBundles = compress; }

private:
    Cache* m_CurrentCache = nullptr;
    bool m_CompressCachedBundles = true;
    ReleaseEntryHook m_ReleaseEntryHook = nullptr;
};

// Made on first use: opens the "Shared" cache and cleans the temporary area.
CachingManager& GetCachingManager();

// <Library>/OrvanCache; empty without a Library folder.
std::string GetCacheRootPath();
// The root joined with the relative path; with create, missing folders are
// made (empty answer when that fails).
std::string GetCachePath(const std::string& relativePath, bool create);
// Refuses an existing destination.
bool MoveCacheFolder(const std::string& source, const std::string& destination);
// A new empty folder under "Temp", or empty on failure.
std::string CreateCacheTempFolder();
// Deletes the temporary folders whose files nobody holds locked.
void CleanCacheTempFolders();
