/*
 * Cached entries live as folders on disk and are mirrored in memory as records sorted by last use,
 * the order in which eviction walks them. Opening a cache starts a thread that sizes each entry
 * folder, reads its time from the info file, and either deletes the entry as expired or adds it to
 * the index. Meanwhile users mark entries in use, refresh their times and ask for room, with the
 * cache's mutex guarding the shared index, byte count and in-use set. The free functions build the
 * paths and look after the temporary folders; the manager owns one current cache at a time.
 */
#include "Runtime/Player/CachingManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/FileUtilities.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/MoveFileOrDirectory.h"
#include "Runtime/Platform/iOS/SearchPathFolders.h"
#include "Runtime/Platform/iOS/SendMessage.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace
{
// Both info files stay out of device backups.
constexpr std::uint32_t kInfoFileBackupFlags = 10;

std::int64_t SystemCacheTime()
{
    return std::int64_t(std::time(nullptr));
}

// Never null, because SetCacheClock swaps null for the system clock, so GetCacheTime calls it
// unchecked. Atomic because the index thread reads it while another thread may install a clock.
std::atomic<CacheClock> s_Clock{&SystemCacheTime};

std::mutex& CacheFolderCreationLock()
{
    static std::mutex s_Lock;
    return s_Lock;
}

void CacheLog(const std::string& message, std::uint32_t mode)
{
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, mode, 0);
}

// Drops empty lines, so the newline that ends a file adds no extra element, and text holding "a",
// a blank line and "b" gives two lines.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A decimal read as 64 bits and cut to its low 32, as the files were written.
std::int32_t ParseInt32(const std::string& line)
{
    // A minus sign survives the cut: strtoull turns "-1" into 2^64 - 1, whose low 32 bits read
    // back as -1, the mark that opens an entry's info file. Text that starts with no number gives
    // 0.
    return std::int32_t(std::uint32_t(std::strtoull(line.c_str(), nullptr, 10) & 0xFFFFFFFFu));
}

std::int64_t FolderSize(const std::string& path)
{
    std::int64_t total = 0;
    std::set<std::string> children;
    EnumerateIntoSet(path.c_str(), 0, children);
    for (const std::string& child : children)
    {
        if (IsDirectoryCreated(child.c_str()))
            total += FolderSize(child);
        else
            total += std::int64_t(GetFileLength(child.c_str()));
    }
    return total;
}

bool WriteFileExcludedFromBackup(const std::string& path, const std::string& text)
{
    if (!WriteBytesToFile(text.data(), text.size(), path.c_str()))
        return false;
    SetFileFlags(path.c_str(), kInfoFileBackupFlags, kInfoFileBackupFlags);
    return true;
}
} // namespace

std::int64_t GetCacheTime()
{
    return s_Clock.load()();
}

void SetCacheClock(CacheClock clock)
{
    s_Clock = clock != nullptr ? clock : &SystemCacheTime;
}

std::string GetCacheRootPath()
{
    const char* library = GetLibraryPath();
    if (library == nullptr || *library == '\0')
        return std::string();
    return PathJoin(library, kCacheRootFolderName);
}

std::string GetCachePath(const std::string& relativePath, bool create)
{
    const std::string path = relativePath.empty() ? GetCacheRootPath() : PathJoin(GetCacheRootPath(), relativePath);
    if (!create)
        return path;
    std::lock_guard<std::mutex> lock(CacheFolderCreationLock());
    if (!CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

bool MoveCacheFolder(const std::string& source, const std::string& destination)
{
    FileEntry to(destination.c_str());
    if (to.Exists())
    {
        CacheLog(Format("Unable to move cache folder '%s' to '%s': destination exists", source.c_str(),
                        destination.c_str()),
                 kLogModeError);
        return false;
    }
    FileEntry from(source.c_str());
    if (!MoveFileOrDirectory(from, to, 0))
    {
        // The destination's error code wins; the source's is reported only when the destination
        // has none.
        CacheLog(Format("Unable to move cache folder '%s' to '%s': error code - %d", source.c_str(),
                        destination.c_str(), int(to.GetError() != 0 ? to.GetError() : from.GetError())),
                 kLogModeError);
        return false;
    }
    SetFileFlags(destination.c_str(), 1, 0);
    return true;
}

std::string CreateCacheTempFolder()
{
    const std::string temp = GetCachePath("Temp", true);
    if (temp.empty())
    {
        CacheLog("Failed to get Caching Temp directory!", kLogModeError);
        return std::string();
    }
    std::string folder = CreateUniqueTemporaryCacheFolder(temp + "/", 100);
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void CleanCacheTempFolders()
{
    const std::string temp = GetCachePath("Temp", false);
    if (temp.empty() || !IsDirectoryCreated(temp.c_str()))
        return;
    // The items are gathered before the first deletion, so removing folders cannot disturb the
    // enumeration.
    std::set<std::string> items;
    EnumerateIntoSet(temp.c_str(), 0, items);
    for (const std::string& item : items)
    {
        const std::string lock = PathJoin(item, "__lock");
        // A download that still writes holds its "__lock".
        if (!IsFileCreated(lock.c_str()) || !IsPathLocked(item.c_str()))
            DeleteFileOrDirectory(item.c_str());
    }
}

// ---------------------------------------------------------------------------

Cache::Cache()
{
    m_IndexThread.SetName("ReadCacheIndex");
}

Cache::~Cache()
{
    // ReadIndex checks this flag between folders, so setting it ends the scan early. The join must
    // follow, because the thread works on this object's members until it returns.
    m_IndexComplete = true;
    if (m_IndexThread.IsRunning())
        m_IndexThread.WaitForExit(ThreadQuitMode::SignalQuit);
}

void Cache::Open(const std::string& folderName, std::int64_t maximumBytes)
{
    m_MaximumBytes = maximumBytes;
    m_FolderName = folderName;
    // The default for a cache without an info file; the first line of an existing file replaces it
    // below.
    m_ExpirationTime = GetCacheTime() + m_ExpirationDelay;
    std::string text;
    if (ReadTextFile(text, PathJoin(GetEntryFolder("", false), kCacheInfoFileName).c_str()))
    {
        const std::vector<std::string> lines = SplitLines(text);
        if (!lines.empty())
            m_ExpirationTime = ParseInt32(lines[0]);
    }
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Index.clear();
        m_BytesUsed = 0;
    }
    // Must be cleared before the thread starts, since ReadIndex takes a true value as the order to
    // stop.
    m_IndexComplete = false;
    m_IndexThread.Run(&Cache::ReadIndexThread, this);
}

void Cache::WaitForIndex()
{
    // A thread that has already finished is joined too: the cache lives to
    // the process's exit, and a thread nobody joins is kept until then.
    if (m_IndexThread.GetPlatformThread().HasThread())
        m_IndexThread.WaitForExit(ThreadQuitMode::JustWait);
}

void* Cache::ReadIndexThread(void* userData)
{
    static_cast<Cache*>(userData)->ReadIndex();
    return nullptr;
}

void Cache::ReadIndex()
{
    std::set<std::string> items;
    EnumerateIntoSet(GetEntryFolder("", false).c_str(), 0, items);
    for (const std::string& item : items)
    {
        if (m_IndexComplete || m_IndexThread.IsQuitSignaled())
            break;
        if (IsDirectoryCreated(item.c_str()))
            AddEntryToIndex(item, FolderSize(item));
    }
    // The lock covers both steps: the info file takes its oldest time from the index, and the flag
    // turns true only after that write. A scan that was cut short also ends here.
    Mutex::AutoLock lock(m_Mutex);
    WriteCacheInfoFile();
    m_IndexComplete = true;
}

// The caller holds m_Mutex, as the index is read here. A cache whose folder does not exist yet
// gets no file. The first line is the expiration time that Open reads back; the last is the time
// of the front record, the oldest, or 0 for an empty index.
void Cache::WriteCacheInfoFile()
{
    const std::string folder = GetEntryFolder("", false);
    if (!IsDirectoryCreated(folder.c_str()))
        return;
    const std::int64_t oldest = m_Index.empty() ? 0 : m_Index.front().time;
    const std::string text = Format("%llu\n%d\n%llu\n", static_cast<unsigned long long>(m_ExpirationTime), 1,
                                    static_cast<unsigned long long>(oldest));
    WriteFileExcludedFromBackup(PathJoin(folder, kCacheInfoFileName), text);
}

std::string Cache::GetEntryFolder(const std::string& entryName, bool create) const
{
    return GetCachePath(entryName.empty() ? m_FolderName : PathJoin(m_FolderName, entryName), create);
}

// Takes the text after the last slash, cuts it at the first '?', appends a valid hash as hex
// digits and answers the SHA-1 of the result. For "dir/level.bundle?v=2" without a valid hash that
// is the SHA-1 of "level.bundle", so the directory and the query do not affect the name.
std::string Cache::GetEntryNameForURL(const std::string& url, const Hash128& hash)
{
    const std::size_t slash = url.rfind('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    const std::size_t query = name.find('?');
    if (query != std::string::npos)
        name.resize(query);
    if (hash.IsValid())
    {
        static const char kDigits[] = "0123456789abcdef";
        for (const std::uint8_t byte : hash.bytes)
        {
            name.push_back(kDigits[byte >> 4]);
            name.push_back(kDigits[byte & 15]);
        }
    }
    return Sha1Hex(name.data(), name.size());
}

// Accepts only a file whose first line is negative, which tells an entry's file from the cache's
// own file of the same name. The time may be set even when the answer is false, so callers must
// check the result. With null names the count is not checked.
bool Cache::ReadInfoFile(const std::string& entryFolder, std::int64_t* time, std::vector<std::string>* names)
{
    std::string text;
    if (!ReadTextFile(text, PathJoin(entryFolder, kCacheInfoFileName).c_str()))
        return false;
    const std::vector<std::string> lines = SplitLines(text);
    if (lines.empty() || ParseInt32(lines[0]) >= 0)
        return false;
    if (lines.size() > 1 && time != nullptr)
        *time = ParseInt32(lines[1]);
    if (lines.size() < 3)
        return false;
    if (names == nullptr)
        return true;
    const std::int32_t count = ParseInt32(lines[2]);
    // Outside data: the count cannot ask for more names than the file has.
    if (count < 0 || std::size_t(count) > lines.size() - 3)
    {
        // With a count of 3 and only two names present, both names are handed out, yet the answer
        // is false.
        names->assign(lines.begin() + 3, lines.end());
        return false;
    }
    names->assign(lines.begin() + 3, lines.begin() + 3 + count);
    return true;
}

// Lines in order: -1, the time cut to 32 bits, the number of names, then the names. A name must be
// non-empty and free of newlines, because ReadInfoFile splits by line and drops empty ones.
std::uint64_t Cache::WriteInfoFile(const std::string& entryFolder, const std::vector<std::string>& names,
                                   std::int64_t time)
{
    std::string text = Format("-1\n%d\n%d\n", std::int32_t(time), int(names.size()));
    for (const std::string& name : names)
        text += name + "\n";
    if (!WriteFileExcludedFromBackup(PathJoin(entryFolder, kCacheInfoFileName), text))
        return 0;
    return text.size();
}

// Keeps the index ascending by time; the caller holds m_Mutex. upper_bound places a record after
// those of equal time: a new 8 going into 5, 8, 9 lands between 8 and 9.
void Cache::InsertRecord(IndexRecord record)
{
    const auto at = std::upper_bound(m_Index.begin(), m_Index.end(), record.time,
                                     [](std::int64_t time, const IndexRecord& r) { return time < r.time; });
    m_Index.insert(at, std::move(record));
}

void Cache::AddEntryToIndex(const std::string& entryFolder, std::int64_t size)
{
    std::int64_t time = 0;
    // An entry without a usable info file gets time 0: it is exempt from expiry below, but sorts
    // to the front and is tried first for eviction.
    if (!ReadInfoFile(entryFolder, &time, nullptr))
        time = 0;
    // With a delay of 12960000 and a clock at 20000000 the limit is 7040000, so an entry last used
    // at 7000000 is deleted and one at 7040000 stays.
    if (time > 0 && time < GetCacheTime() - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(entryFolder.c_str());
        return;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_BytesUsed += size;
    InsertRecord({entryFolder, size, time});
}

void Cache::UpdateEntryTimestamp(const std::string& entryFolder, std::int64_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    const auto found = std::find_if(m_Index.begin(), m_Index.end(),
                                    [&](const IndexRecord& r) { return r.path == entryFolder; });
    if (found == m_Index.end())
        return;
    // Changing the time in place would break the sort order, so the record is taken out and
    // inserted again. The byte count stays as it is.
    IndexRecord record = std::move(*found);
    m_Index.erase(found);
    record.time = time;
    InsertRecord(std::move(record));
}

// The path must be spelled exactly as in the index, since FreeSpace compares strings. This is a
// set, not a counter: marking twice has no further effect, and one release clears the mark.
void Cache::MarkEntryInUse(const std::string& entryFolder)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.insert(entryFolder);
}

void Cache::ReleaseEntryInUse(const std::string& entryFolder)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.erase(entryFolder);
}

// With a maximum of 100, 90 used and 30 needed, evicting a 25-byte entry leaves 65 used and 35
// free, which ends the loop. Entries that cannot be evicted are skipped and stay counted. The
// mutex is held throughout, so no entry can be marked in use between the check and its deletion.
bool Cache::FreeSpace(std::int64_t needed)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end() && m_MaximumBytes - m_BytesUsed < needed;)
    {
        const char* path = it->path.c_str();
        const bool evictable = IsDirectoryCreated(path) && m_InUse.count(it->path) == 0 && !IsPathLocked(path) &&
                               DeleteFileOrDirectory(path);
        if (!evictable)
        {
            ++it;
            continue;
        }
        m_BytesUsed -= it->size;
        it = m_Index.erase(it);
    }
    return m_MaximumBytes - m_BytesUsed >= needed;
}

std::int64_t Cache::GetBytesUsed()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

std::int64_t Cache::GetFreeBytes()
{
    Mutex::AutoLock lock(m_Mutex);
    // Used bytes can exceed the maximum, because AddEntryToIndex does not check the budget; the
    // answer is then 0, not negative.
    return std::max<std::int64_t>(m_MaximumBytes - m_BytesUsed, 0);
}

std::vector<Cache::IndexRecord> Cache::GetIndex()
{
    Mutex::AutoLock lock(m_Mutex);
    // A copy, so the caller can walk it while the index thread goes on inserting.
    return m_Index;
}

// ---------------------------------------------------------------------------

CachingManager::CachingManager() = default;

CachingManager::~CachingManager()
{
    delete m_CurrentCache;
}

void CachingManager::SetCurrentCache(const std::string& folderName, std::int64_t maximumBytes)
{
    // Deleting the old cache waits for its index thread and drops its in-use marks. References
    // obtained from GetCurrentCache before this call are dead afterwards.
    delete m_CurrentCache;
    m_CurrentCache = new Cache();
    m_CurrentCache->Open(folderName, maximumBytes);
}

void CachingManager::ReleaseEntryInUse(const std::string& entryPath)
{
    // The hook runs before the mark is cleared, and also when there is no current cache.
    if (m_ReleaseEntryHook != nullptr)
        m_ReleaseEntryHook(entryPath);
    if (m_CurrentCache != nullptr)
        m_CurrentCache->ReleaseEntryInUse(entryPath);
}

CachingManager& GetCachingManager()
{
    // Lives until exit: bundles hand entries back during shutdown.
    static CachingManager* s_Manager = [] {
        CachingManager* manager = new CachingManager();
        manager->SetCurrentCache(kSharedCacheName, kCacheUnlimitedBytes);
        CleanCacheTempFolders();
        return manager;
    }();
    return *s_Manager;
}
