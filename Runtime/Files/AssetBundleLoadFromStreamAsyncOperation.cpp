/*
 * Turns a bundle that arrives as a stream of bytes into a data file and opens that file as an
 * archive. FeedStream creates the converter and passes it the bytes; the converter calls back into
 * HeaderReady, which picks and locks an output folder, and DirectoryReady, which checks the
 * contents. FinishStream then ends the conversion, checks the CRC, moves a cached bundle into
 * place and opens it. TryLoadFromCache skips all this when a usable entry exists. An empty
 * m_CacheName means the bundle isn't cached, and once a result is set no more data is taken.
 */
#include "Runtime/Files/AssetBundleLoadFromStreamAsyncOperation.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FilesMemoryInternal.h"
#include "Runtime/Platform/iOS/BackupExclusion.h"
#include "Runtime/Player/CachingManager.h"

namespace
{
constexpr std::uint32_t kConvertedChunkSize = 131072;
constexpr const char kDataFileName[] = "__data";
constexpr const char kLockFileName[] = "__lock";

void LogStreamWarning(const std::string& message)
{
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, 0);
}
} // namespace

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(std::string bundleName)
    : AssetBundleLoadFromAsyncOperation(std::move(bundleName))
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    // The converter was given this operation to call back, so it must go while the lock file and
    // the other members still exist.
    DestroyConverter();
    CloseLockFile();
}

void AssetBundleLoadFromStreamAsyncOperation::DestroyConverter()
{
    DeleteLabelledObject(m_Converter, kMemFile);
    // SetPriority and GetArchiveSize test this pointer and must not reach a deleted converter.
    m_Converter = nullptr;
}

void AssetBundleLoadFromStreamAsyncOperation::CloseLockFile()
{
    // Makes a second call harmless: CommitToCache closes the file early and the destructor calls
    // this again.
    if (!m_LockFile.IsOpen())
        return;
    m_LockFile.Lock(kFileLockUnlock);
    m_LockFile.Close();
}

std::uint64_t AssetBundleLoadFromStreamAsyncOperation::GetArchiveSize() const
{
    return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress() const
{
    // An existing bundle counts as complete whatever the parts say; a load from the cache, for
    // one, never advances m_ConversionProgress.
    if (GetAssetBundleInstanceID() != 0)
        return 1.0f;
    // Conversion makes up most of the bar: a finished base part with a half-done conversion gives
    // 0.1 + 0.45 = 0.55.
    return 0.1f * AssetBundleLoadFromAsyncOperation::GetProgress() + 0.9f * m_ConversionProgress.load();
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int priority)
{
    AssetBundleLoadFromAsyncOperation::SetPriority(priority);
    // Without a converter nothing is lost, since FeedStream applies the current priority when it
    // creates one.
    if (m_Converter != nullptr)
        m_Converter->SetThreadPriority(priority);
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedStream(const void* bytes, std::uint64_t count)
{
    // Refuses data once the operation has failed or its archive is open, leaving the result as it
    // is.
    if (GetResult() != kAssetBundleLoadNone || GetArchiveReader() != nullptr)
        return false;
    if (m_Converter == nullptr)
    {
        m_Converter = NewLabelledObject<ArchiveStorageConverter>(kMemFile, this, m_ThreadedConversion);
        m_Converter->SetThreadPriority(GetPriority());
    }
    // A null or empty block feeds nothing but still succeeds; a negative answer from the converter
    // ends the load.
    if (bytes != nullptr && count != 0 && m_Converter->FeedData(bytes, count) < 0)
    {
        SetResult(kAssetBundleLoadConversionFailure);
        return false;
    }
    m_ConversionProgress = m_Converter->GetProgress();
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishStream()
{
    if (GetResult() != kAssetBundleLoadNone || GetArchiveReader() != nullptr)
        return false;
    if (FinishConversion())
    {
        m_ConversionProgress = 1.0f;
        return true;
    }
    SetResult(kAssetBundleLoadConversionFailure);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishConversion()
{
    std::uint32_t computed = 0;
    // A stream that never received a FeedStream call has no converter and fails here.
    const bool finished = m_Converter != nullptr && m_Converter->Finish(&computed);
    // Destroyed on success and failure alike, and before the data file it wrote is reopened or its
    // folder moved.
    DestroyConverter();
    if (!finished)
        return false;

    const std::string data = PathJoin(GetDataPath(), kDataFileName);
    const std::uint32_t expected = GetExpectedCRC();
    // Zero means that no check was asked for.
    if (expected != 0)
    {
        if (computed == 0)
        {
            // Copied unchanged: the archive's bytes must be read to be checked.
            const int opened = OpenArchive(data.c_str(), 0);
            // This opening served only the check. The reader is dropped because CommitToCache may
            // still move the folder under it.
            ReleaseArchive();
            if (opened != 0)
                return false;
        }
        else if (computed != expected)
        {
            SetResult(kAssetBundleLoadInvalidCRC,
                      Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                             expected, computed, GetBundleName().c_str())
                          .c_str());
            return false;
        }
        // The check is done, so the value is cleared before the final opening below.
        SetExpectedCRC(0);
    }
    if (!CommitToCache())
        return false;
    // The path is built anew because CommitToCache may have changed the data path from the
    // temporary folder to the cache entry.
    return OpenArchive(PathJoin(GetDataPath(), kDataFileName).c_str(), 0) == 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::HeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&)
{
    // The cache is tried first and memory is the fallback. PrepareMemoryOutput also clears
    // m_CacheName, so a bundle that fell back is not committed to the cache later.
    if (!PrepareCacheOutput() && !PrepareMemoryOutput())
    {
        SetResult(kAssetBundleLoadCacheFailure);
        return false;
    }
    const std::string folder = GetDataPath();
    SetFileFlags(folder.c_str(), 3, 3);
    // The lock file stays open while the data is written; CommitToCache or the destructor closes
    // it.
    if (!m_LockFile.Open(PathJoin(folder, kLockFileName).c_str(), kFileModeWrite, 1))
    {
        SetResult(kAssetBundleLoadCacheFailure);
        return false;
    }
    // Only disk folders can be locked; a "mem:/" folder is seen by no other
    // process, so a refused lock there changes nothing.
    m_LockFile.Lock(kFileLockExclusive);
    const std::uint32_t type =
        GetCachingManager().GetCompressCachedBundles() ? std::uint32_t(kCompressionLz4) : kCompressionNone;
    if (!converter.OpenOutput(PathJoin(folder, kDataFileName).c_str(), type, kConvertedChunkSize))
    {
        SetResult(kAssetBundleLoadConversionFailure);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::DirectoryReady(ArchiveStorageConverter&, ArchiveStorageReader& reader)
{
    // One serialized file is enough. An archive without any, an empty one included, is not
    // accepted as a bundle.
    for (const ArchiveNodeEntry& node : reader.GetNodes())
    {
        if (node.flags & kNodeSerializedFile)
            return true;
    }
    SetResult(kAssetBundleLoadNotValidBundle);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareCacheOutput()
{
    // A false answer from this method is not yet a failed load, as HeaderReady then turns to
    // memory. That is why problems here are logged as warnings and set no result.
    if (m_CacheName.empty())
        return false;
    Cache& cache = GetCachingManager().GetCurrentCache();
    const std::string entry = cache.GetEntryFolder(m_CacheName, false);
    // The old entry has to go because CommitToCache moves the new folder to this same path.
    if (IsDirectoryCreated(entry.c_str()) && !DeleteFileOrDirectory(entry.c_str()))
    {
        LogStreamWarning(Format("Couldn't remove existing cached file '%s'.", entry.c_str()));
        return false;
    }
    const std::int64_t needed = m_Converter != nullptr ? std::int64_t(m_Converter->GetRequiredSize()) : 0;
    // FreeSpace is asked only when room is short: with 40 bytes free and 100 needed, its answer
    // decides.
    if (cache.GetFreeBytes() < needed && !cache.FreeSpace(needed))
    {
        LogStreamWarning("Not enough space in cache to write file.");
        return false;
    }
    // The data is written to a temporary folder, so a half-written bundle never stands under the
    // entry's own name.
    const std::string folder = CreateCacheTempFolder();
    if (folder.empty() || !IsDirectoryCreated(folder.c_str()))
    {
        LogStreamWarning(Format("Couldn't create temporary cache directory '%s'!", folder.c_str()));
        return false;
    }
    SetDataPath(folder, true);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareMemoryOutput()
{
    m_CacheName.clear();
    GetFileSystem().MountMemoryFileSystem();
    std::string name = "OrvanAssetBundle";
    // The first node's path names the folder when there is one; otherwise the default name stays.
    const ArchiveNodes* nodes = m_Converter != nullptr ? m_Converter->GetNodes() : nullptr;
    if (nodes != nullptr && !nodes->empty() && !nodes->front().path.empty())
        name = nodes->front().path;
    std::string folder = CreateUniqueTemporaryCacheFolder(PathJoin("mem:/", name), 100);
    // Trailing slashes are cut so that the stored path has one form, "mem:/x" rather than
    // "mem:/x/". The emptiness test below then covers both a failed creation and a path of nothing
    // but slashes.
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return false;
    SetDataPath(folder, false);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::CommitToCache()
{
    if (m_CacheName.empty())
        return true;
    const std::string folder = GetDataPath();
    // Written before the move, so the entry arrives with its info file already in place, which
    // TryLoadFromCache requires. A size of 0 means the write failed.
    const std::uint64_t infoSize = Cache::WriteInfoFile(folder, {kDataFileName});
    if (infoSize == 0)
    {
        SetResult(kAssetBundleLoadCacheFailure,
                  Format("Couldn't write cache header file when caching AssetBundle '%s'.", GetBundleName().c_str())
                      .c_str());
        return false;
    }
    const std::uint64_t dataSize = GetFileLength(PathJoin(folder, kDataFileName).c_str());
    // The lock file is closed and deleted before the move; otherwise it would travel into the
    // finished entry while still open.
    CloseLockFile();
    DeleteFileOrDirectory(PathJoin(folder, kLockFileName).c_str());

    Cache& cache = GetCachingManager().GetCurrentCache();
    if (cache.GetEntryFolder("", true).empty())
    {
        SetResult(kAssetBundleLoadCacheFailure, Format("Couldn't create cache folder '%s' when caching AssetBundle '%s'.",
                                                       folder.c_str(), GetBundleName().c_str())
                                                    .c_str());
        return false;
    }
    const std::string entry = cache.GetEntryFolder(m_CacheName, false);
    if (!MoveCacheFolder(folder, entry))
    {
        SetResult(kAssetBundleLoadCacheFailure,
                  Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.", folder.c_str(),
                         entry.c_str(), GetBundleName().c_str())
                      .c_str());
        return false;
    }
    SetExcludedFromBackup(PathJoin(entry, kDataFileName).c_str(), true);
    // Use and size are recorded only once the move has succeeded, so the index gains no entry for
    // a folder that isn't there. An info file of 100 bytes and data of 5000 are entered as 5100.
    cache.MarkEntryInUse(entry);
    cache.AddEntryToIndex(entry, std::int64_t(infoSize + dataSize));
    // FinishConversion opens the archive through this path, and the temporary folder no longer
    // exists.
    SetDataPath(entry, true);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::TryLoadFromCache()
{
    if (m_CacheName.empty())
        return false;
    Cache& cache = GetCachingManager().GetCurrentCache();
    const std::string entry = cache.GetEntryFolder(m_CacheName, false);
    if (!entry.empty() && Cache::ReadInfoFile(entry, nullptr, nullptr))
    {
        const std::int64_t now = GetCacheTime();
        // The info file and the index get the same time, so the two records of the last use agree.
        Cache::WriteInfoFile(entry, {kDataFileName}, now);
        cache.UpdateEntryTimestamp(entry, now);
        if (OpenArchive(PathJoin(entry, kDataFileName).c_str(), 0) == 0)
        {
            cache.MarkEntryInUse(entry);
            SetDataPath(entry, true);
            return true;
        }
    }
    // An entry that can't be read or opened is removed, so it won't be tried again. m_CacheName is
    // kept, which lets a following stream write the entry afresh.
    if (!entry.empty())
        DeleteFileOrDirectory(entry.c_str());
    return false;
}
