/*
 * Passes the pieces of a download to a streamed bundle load and hands the finished load to the
 * preload queue. Download code reaches the records through the function table at the end. Feed, or
 * TryLoadFromCache in its place, marks a record finished and drops the reference it was created
 * with, so whoever queries a record after its last piece must hold a reference of its own. The
 * frame step then walks the ring of records, takes the finished ones out and enqueues their
 * operations.
 */
#include "Runtime/Files/StreamedAssetBundle.h"

#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Files/ArchiveStorageHeader.h"
#include "Runtime/Files/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FilesMemoryInternal.h"
#include "Runtime/Files/WWW.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Serialization/PreloadManager.h"

#include <cstring>

struct StreamedAssetBundleList
{
    // It has to be recursive: the frame step and the clean-up hold it over their whole walk while
    // Integrate and Release lock it again for each record.
    Mutex mutex;  // recursive
    StreamedAssetBundle* sentinel = nullptr;

    // Under the mutex.
    StreamedAssetBundle& Sentinel()
    {
        if (sentinel == nullptr)
        {
            // The default constructor leaves the links null. Pointing the sentinel at itself makes
            // an empty ring, so linking and unlinking never meet a null neighbour.
            sentinel = NewLabelledObject<StreamedAssetBundle>(kMemFile);
            sentinel->m_Previous = sentinel;
            sentinel->m_Next = sentinel;
        }
        return *sentinel;
    }
};

namespace
{
StreamedAssetBundleList& GetList()
{
    // Made by the first use and kept to process exit: downloads may still
    // release records while the engine shuts down.
    static StreamedAssetBundleList* s_List = new StreamedAssetBundleList();
    return *s_List;
}

// Only the initializer's side effect matters: it registers the set-up and clean-up callbacks
// during static initialization.
[[maybe_unused]] const int s_Registered =
    RegisterInitCleanupStatic(0, [](void*) { InitStreamedAssetBundles(); },
                              [](void*) { CleanupStreamedAssetBundles(); }, 0, nullptr);

// Floor for the elapsed time, which keeps the first pieces from giving an absurd rate: 1000 bytes
// after 0.01 count as 10000 per second, not 100000.
constexpr double kMinimumElapsed = 0.1;
constexpr double kWaitStep = 0.001;
} // namespace

StreamedAssetBundle::StreamedAssetBundle() = default;

StreamedAssetBundle::StreamedAssetBundle(const char* url, std::uint64_t versionHigh, std::uint64_t versionLow,
                                         std::uint32_t crc, bool useCache)
{
    const std::string address = url != nullptr ? url : "";
    m_Operation = CreateAsyncOperation<AssetBundleLoadFromStreamAsyncOperation>(kMemFile, address);
    if (useCache)
    {
        Hash128 version;
        // The low half fills the first eight bytes and the high half the last eight. The entry
        // name is derived from these bytes, so swapping the halves would look up different cache
        // entries.
        std::memcpy(version.bytes, &versionLow, 8);
        std::memcpy(version.bytes + 8, &versionHigh, 8);
        m_Operation->SetCacheName(Cache::GetEntryNameForURL(address, version));
    }
    m_Operation->SetExpectedCRC(crc);
    m_Operation->SetThreadedConversion(true);

    StreamedAssetBundleList& list = GetList();
    Mutex::AutoLock lock(list.mutex);
    StreamedAssetBundle& sentinel = list.Sentinel();
    // Links the record in just before the sentinel, at the tail. The count is set under the same
    // lock, so a thread walking the ring never finds a listed record with a count of zero.
    m_Previous = sentinel.m_Previous;
    m_Next = &sentinel;
    sentinel.m_Previous->m_Next = this;
    sentinel.m_Previous = this;
    m_RefCount = 1;
}

StreamedAssetBundle::~StreamedAssetBundle()
{
    // The sentinel has no operation and nothing to release.
    if (m_Operation != nullptr)
    {
        // The reference it was created with and the one it took for itself.
        m_Operation->Release();
        m_Operation->Release();
    }
}

void StreamedAssetBundle::AddRef()
{
    Mutex::AutoLock lock(GetList().mutex);
    ++m_RefCount;
}

void StreamedAssetBundle::Release()
{
    StreamedAssetBundleList& list = GetList();
    // Locked by hand because the deletion must come after the unlock: the destructor then releases
    // the operation without this function's lock.
    list.mutex.Lock();
    if (--m_RefCount > 0)
    {
        list.mutex.Unlock();
        return;
    }
    // Unlinked under the lock that covered the decrement, so no walk can reach a record whose
    // count is already zero.
    Unlink();
    list.mutex.Unlock();
    DeleteLabelledObject(this, kMemFile);
}

// The caller holds the list mutex. A null m_Previous marks a record that is already out of the
// ring, which makes a second call harmless: Integrate unlinks first and the final Release unlinks
// again.
void StreamedAssetBundle::Unlink()
{
    if (m_Previous == nullptr)
        return;
    m_Previous->m_Next = m_Next;
    m_Next->m_Previous = m_Previous;
    m_Previous = nullptr;
    m_Next = nullptr;
}

void StreamedAssetBundle::CopyFailure()
{
    const std::string text = m_Operation->GetResultString();
    {
        // The text is stored before m_Failed is set, so a thread that sees the flag finds the
        // text. The lock covers the string against a concurrent copy in GetFailureText.
        Mutex::AutoLock lock(GetList().mutex);
        m_FailureText = text;
    }
    m_Failed = true;
}

void StreamedAssetBundle::Feed(const void* data, std::size_t count, bool last)
{
    if (m_Operation == nullptr)
        return;
    m_BytesFed += std::int32_t(count);
    if (!m_Operation->FeedStream(data, count))
        CopyFailure();
    // A stream that failed, now or at an earlier piece, is not finished, but its last piece still
    // marks the record finished below so that waiting threads go on.
    if (!m_Failed && last)
    {
        if (m_Operation->FinishStream())
            m_Cached = !m_Operation->GetCacheName().empty();
        else
            CopyFailure();
    }
    if (last)
    {
        // Set after m_Failed and m_Cached, so a thread that sees it also sees their final values.
        // The Release that follows may destroy this record; no member may be touched after it.
        m_Finished = true;
        Release();
    }
}

bool StreamedAssetBundle::TryLoadFromCache()
{
    // The operation is asked last, only when no byte was fed and the record is not finished. A
    // false answer leaves the record's own state as it was, so the download can still feed it.
    if (m_Operation == nullptr || m_BytesFed != 0 || m_Finished || !m_Operation->TryLoadFromCache())
        return false;
    m_Cached = true;
    m_Finished = true;
    Release();
    return true;
}

bool StreamedAssetBundle::IsDone() const
{
    // Integrated, the load still has its main-thread half in the preload
    // queue: the download is done once the bundle is made (or refused).
    return m_Failed || (m_Finished && m_Integrated && m_Operation->IsDone());
}

bool StreamedAssetBundle::HasFailed() const
{
    if (m_Failed)
        return true;
    // m_Integrated is only set on a record that has an operation, so testing it first also guards
    // the pointer.
    return m_Integrated && m_Operation->IsDone() && m_Operation->GetResult() != kAssetBundleLoadNone;
}

std::string StreamedAssetBundle::GetFailureText() const
{
    // A refusal at completion never passes through CopyFailure, so its text comes from the
    // operation. Without a failure the stored text is still empty.
    if (!m_Failed && HasFailed())
        return m_Operation->GetResultString();
    Mutex::AutoLock lock(GetList().mutex);
    return m_FailureText;
}

std::uint64_t StreamedAssetBundle::GetSizeHint() const
{
    return m_Operation != nullptr ? m_Operation->GetArchiveSize() : 0;
}

void StreamedAssetBundle::SetPriority(int priority)
{
    if (m_Operation != nullptr)
        m_Operation->SetPriority(priority);
}

void StreamedAssetBundle::Integrate()
{
    // A failed record is never enqueued; it stays in the ring until it is released.
    if (m_Failed || m_Operation == nullptr || !m_Finished || m_Integrated)
        return;
    {
        Mutex::AutoLock lock(GetList().mutex);
        Unlink();
    }
    // The converted archive is open; the preload queue's main-thread
    // completion makes the bundle (it takes its own reference). Published
    // after the enqueue: a reader that sees the flag finds the operation
    // queued.
    GetPreloadManager().Enqueue(m_Operation);
    m_Integrated = true;
}

void StreamedAssetBundle::WaitAndIntegrate()
{
    // Ends after a failure too, since the last piece sets the flag either way. The feeding thread
    // must not call this before that piece, because it would wait for itself.
    while (!m_Finished)
        Thread::Sleep(kWaitStep);
    Integrate();
    if (!m_Integrated)
        return;
    // On the main thread the queue is driven here; elsewhere the frame
    // loop completes it.
    if (CurrentThread::IsMainThread())
    {
        PreloadManager& preload = GetPreloadManager();
        bool waited = false;
        // Stops as well when the preload step returns false, so the bundle may not be done on
        // return.
        while (!m_Operation->IsDone() && preload.UpdatePreloadingStep(&waited))
        {
        }
        return;
    }
    while (!m_Operation->IsDone())
        Thread::Sleep(kWaitStep);
}

void IntegrateStreamedAssetBundles()
{
    StreamedAssetBundleList& list = GetList();
    Mutex::AutoLock lock(list.mutex);
    StreamedAssetBundle* sentinel = &list.Sentinel();
    for (StreamedAssetBundle* record = sentinel->m_Next; record != sentinel;)
    {
        // Read before Integrate, which unlinks the record and clears its m_Next.
        StreamedAssetBundle* next = record->m_Next;
        record->Integrate();
        record = next;
    }
}

void InitStreamedAssetBundles()
{
    StreamedAssetBundleList& list = GetList();
    {
        Mutex::AutoLock lock(list.mutex);
        list.Sentinel();
    }
    RegisterStreamedAssetBundles();
}

void CleanupStreamedAssetBundles()
{
    StreamedAssetBundleList& list = GetList();
    Mutex::AutoLock lock(list.mutex);
    if (list.sentinel == nullptr)
        return;
    StreamedAssetBundle* sentinel = list.sentinel;
    for (StreamedAssetBundle* record = sentinel->m_Next; record != sentinel;)
    {
        StreamedAssetBundle* next = record->m_Next;
        record->Release();
        record = next;
    }
    // Records that others still reference survive the loop above. They are only taken out of the
    // ring, and their later Release finds them unlinked.
    while (sentinel->m_Next != sentinel)
        sentinel->m_Next->Unlink();
    DeleteLabelledObject(sentinel, kMemFile);
    // Cleared so that a later use of the list builds a new sentinel.
    list.sentinel = nullptr;
}

double EstimateDownloadTimeRemaining(std::int32_t received, std::int32_t total, double start)
{
    // Nothing received gives no rate to go by.
    if (received <= 0)
        return 0.0;
    double elapsed = GetTimeSinceStartup() - start;
    if (elapsed < kMinimumElapsed)
        elapsed = kMinimumElapsed;
    // With 250 of 1000 bytes after 5 seconds the rate is 50 per second, and the 750 left need 15
    // seconds. A total at or below the received count, such as 0, leaves nothing and gives 0.
    const double rate = double(received) / elapsed;
    const double left = total > received ? double(total) - double(received) : 0.0;
    return left / rate;
}

bool IsStreamedArchiveSignature(FileAccessor& file)
{
    char bytes[kArchiveMaxSignatureLength + 1] = {};
    std::uint64_t got = 0;
    if (!file.Read(sizeof(bytes), bytes, &got))
        return false;
    // strnlen stops at the first zero byte or at the bytes really read, so a short file is
    // compared as it is. The match is exact: a signature followed by another non-zero byte is
    // refused.
    const std::string text(bytes, strnlen(bytes, std::size_t(got)));
    return text == kArchiveSignature || text == kArchiveSignatureWeb || text == kArchiveSignatureRaw ||
           text == kArchiveSignatureLegacy;
}

namespace
{
// The entries are matched to the interface's members by position, so their order must follow its
// declaration.
const WWWBundleStreamInterface kStreamInterface = {
    &IsStreamedArchiveSignature,
    [](const char* url, std::uint64_t low, std::uint64_t high, std::uint32_t crc, bool cached) {
        // The interface passes the low half first, the constructor takes the high half first.
        return NewLabelledObject<StreamedAssetBundle>(kMemFile, url, high, low, crc, cached);
    },
    [](StreamedAssetBundle* stream) { stream->AddRef(); },
    [](StreamedAssetBundle* stream) { stream->Release(); },
    [](StreamedAssetBundle* stream, const void* bytes, std::size_t count, bool final) {
        stream->Feed(bytes, count, final);
    },
    [](StreamedAssetBundle* stream) { return stream->IsDone(); },
    [](StreamedAssetBundle* stream) { stream->WaitAndIntegrate(); },
    [](StreamedAssetBundle* stream) { return stream->HasFailed(); },
    [](StreamedAssetBundle* stream) { return stream->GetFailureText(); },
    [](StreamedAssetBundle* stream) { return stream->IsCached(); },
    [](StreamedAssetBundle* stream) { return stream->GetSizeHint(); },
    [](StreamedAssetBundle* stream, int priority) { stream->SetPriority(priority); },
    [](StreamedAssetBundle* stream) { return stream->TryLoadFromCache(); },
};
} // namespace

void RegisterStreamedAssetBundles()
{
    SetWWWBundleStreamInterface(&kStreamInterface);
}
