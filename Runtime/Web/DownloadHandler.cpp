#include "Runtime/Web/DownloadHandler.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/BackgroundJobQueue.h"
#include "Runtime/Files/WWW.h"
#include "Runtime/Web/WebErrors.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

void DownloadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

namespace
{
// Buffers from this size on have their pages made ready ahead of the writer,
// at most this far ahead of the received bytes (so a length announced but
// never sent commits no more than that), asked for again once less than half
// of it is left.
constexpr std::size_t kPrefaultMinimum = 16u << 20;
constexpr std::size_t kPrefaultWindow = 16u << 20;

// Makes the whole pages of the range present and writable without changing
// a byte, so it may run while the writer fills them.
void PopulatePages(std::uint8_t* begin, std::uint8_t* end)
{
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t kPage = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(begin) & ~(kPage - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end) & ~(kPage - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)end;
#endif
}
} // namespace

DownloadHandlerBuffer::DownloadHandlerBuffer() : m_Buffer(kMemWebRequest)
{
}

void DownloadHandlerBuffer::PublishSizes()
{
    m_Capacity.store(m_Buffer.capacity(), std::memory_order_release);
    m_Size.store(m_Buffer.size(), std::memory_order_release);
}

bool DownloadHandlerBuffer::Reserve(std::uint64_t length)
{
    if (length <= m_Buffer.capacity())
        return true;
    // A length the server announced may be beyond what memory holds: asked
    // for first without failing hard, so the transfer ends with 13 instead
    // of ending the process.
    void* probe = length > std::numeric_limits<std::size_t>::max() / 2
                      ? nullptr
                      : LabelledAlloc(length, 16, kMemWebRequest, kAllocReturnNullOnFailure, __FILE__, __LINE__);
    if (probe == nullptr)
    {
        m_OutOfMemory.store(true, std::memory_order_release);
        return false;
    }
    LabelledFree(probe, kMemWebRequest);
    {
        std::lock_guard<std::mutex> lock(m_PrefaultLock);
        // No large pages asked for: where they are given only on request,
        // the request makes a process's first large buffer wait while the
        // kernel compacts memory for them, which took longer than the faults
        // they save; the pages are made ready ahead of the writer instead.
        m_Buffer.reserve(std::size_t(length));
        const bool large = m_Buffer.capacity() >= kPrefaultMinimum;
        m_PrefaultData = large ? m_Buffer.data() : nullptr;
        m_PrefaultLimit = large ? m_Buffer.capacity() : 0;
        // Pairs with the acquire in RequestPrefault (same thread) and in
        // Prefault (under the lock): the bytes already held were written.
        m_Prefaulted.store(m_Buffer.size(), std::memory_order_release);
    }
    PublishSizes();
    RequestPrefault();
    return true;
}

void DownloadHandlerBuffer::RequestPrefault()
{
    if (m_Buffer.capacity() < kPrefaultMinimum)
        return;
    // Pairs with the release stores in Reserve and Prefault.
    const std::size_t ready = m_Prefaulted.load(std::memory_order_acquire);
    if (ready >= m_Buffer.capacity() || ready >= m_Buffer.size() + kPrefaultWindow / 2)
        return;
    // Pairs with the release store at the end of PrefaultJob: one request
    // at a time.
    if (m_PrefaultQueued.exchange(true, std::memory_order_acq_rel))
        return;
    BackgroundJobQueue* background = GetBackgroundJobQueueIfCreated();
    // The job's own reference keeps the handler (and so the lock) alive
    // until it has run.
    Retain();
    if (background == nullptr || !background->ScheduleWorkerJob(PrefaultJob, this))
    {
        m_PrefaultQueued.store(false, std::memory_order_release);
        // Not the last reference: the caller holds the handler.
        Release();
    }
}

void DownloadHandlerBuffer::PrefaultJob(void* handler)
{
    DownloadHandlerBuffer* self = static_cast<DownloadHandlerBuffer*>(handler);
    self->Prefault();
    self->m_PrefaultQueued.store(false, std::memory_order_release);
    self->Release();
}

void DownloadHandlerBuffer::Prefault()
{
    std::lock_guard<std::mutex> lock(m_PrefaultLock);
    if (m_PrefaultData == nullptr)
        return;
    // Pairs with the release in PublishSizes. Pages the writer has reached
    // are present already.
    const std::size_t received = std::size_t(m_Size.load(std::memory_order_acquire));
    const std::size_t from = std::max(m_Prefaulted.load(std::memory_order_acquire), received);
    const std::size_t to = std::min(m_PrefaultLimit, received + kPrefaultWindow);
    if (to <= from)
        return;
    PopulatePages(m_PrefaultData + from, m_PrefaultData + to);
    m_Prefaulted.store(to, std::memory_order_release);
}

bool DownloadHandlerBuffer::Append(const void* data, std::uint32_t length)
{
    if (m_OutOfMemory.load(std::memory_order_acquire))
        return false;
    const std::size_t needed = m_Buffer.size() + length;
    if (needed > m_Buffer.capacity())
    {
        const std::size_t doubled = m_Buffer.capacity() * 2;
        if (!Reserve(doubled > needed ? doubled : needed))
            return false;
    }
    const std::size_t old = m_Buffer.size();
    m_Buffer.resize_uninitialized(needed);
    std::memcpy(m_Buffer.data() + old, data, length);
    PublishSizes();
    AddReceived(length);
    RequestPrefault();
    return true;
}

std::uint32_t DownloadHandlerBuffer::ReceiveData(const void* data, std::uint32_t length)
{
    return Append(data, length) ? length : 0;
}

void DownloadHandlerBuffer::ReceiveContentLength(std::uint64_t length)
{
    Reserve(length);
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    // The buffer's own capacity, also where a subclass reports another
    // expected size.
    const std::uint64_t capacity = m_Capacity.load(std::memory_order_acquire);
    if (capacity == 0)
        return 0.0f;
    const float fraction = float(GetSize()) / float(capacity);
    return fraction > 1.0f ? 1.0f : fraction;
}

std::int32_t DownloadHandlerBuffer::GetCompletionError()
{
    return IsOutOfMemory() ? kWebErrorOutOfMemory : kWebErrorNone;
}

namespace
{
std::atomic<const DownloadTextureInterface*> s_Textures{nullptr};

void FinishTextureJob(void* texture)
{
    if (const DownloadTextureInterface* textures = s_Textures.load())
        textures->finishOnMainThread(static_cast<Texture2D*>(texture));
}

void LogBundleError(const std::string& message)
{
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0);
}
} // namespace

void SetDownloadTextureInterface(const DownloadTextureInterface* textures)
{
    s_Textures.store(textures);
}

void DownloadHandlerTexture::CompleteContent()
{
    if (m_Texture != nullptr || GetSize() == 0)
        return;
    const DownloadTextureInterface* textures = s_Textures.load();
    m_Texture = textures != nullptr ? textures->createTextureFromDownload(GetData(), std::size_t(GetSize()), m_NonReadable)
                                    : nullptr;
    if (m_Texture != nullptr)
    {
        JobFence fence = ScheduleJobFlags(FinishTextureJob, m_Texture, JobFence());
        SyncFence(fence);
    }
    MarkDone();
}

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const char* url, std::uint32_t crc)
{
    CreateStream(url, 0, 0, crc, false);
}

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const char* url, std::uint64_t hashLow, std::uint64_t hashHigh,
                                                       std::uint32_t crc)
    : m_FromCache(true)
{
    CreateStream(url, hashLow, hashHigh, crc, true);
}

void DownloadHandlerAssetBundle::CreateStream(const char* url, std::uint64_t hashLow, std::uint64_t hashHigh,
                                              std::uint32_t crc, bool cached)
{
    const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
    if (streams == nullptr)
        return;
    m_Stream = streams->create(url != nullptr ? url : "", hashLow, hashHigh, crc, cached);
    // As the download object: the stream's own reference goes with its last
    // piece, so the handler keeps one of its own until Abort.
    if (m_Stream != nullptr)
        streams->retain(m_Stream);
}

DownloadHandlerAssetBundle::~DownloadHandlerAssetBundle()
{
    Abort();
}

std::int32_t DownloadHandlerAssetBundle::Prepare()
{
    std::lock_guard<std::mutex> lock(m_StreamLock);
    const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
    if (m_FromCache && m_Stream != nullptr && streams != nullptr && streams->loadFromCache != nullptr &&
        streams->loadFromCache(m_Stream))
    {
        m_State.store(kStateFinished, std::memory_order_release);
        return kWebErrorNoTransfer;
    }
    m_State.store(kStateStreaming, std::memory_order_release);
    return kWebErrorNone;
}

void DownloadHandlerAssetBundle::Fail(const std::string& reason)
{
    LogBundleError("Error while downloading Asset Bundle: " + reason);
    m_State.store(kStateFailed, std::memory_order_release);
}

std::uint32_t DownloadHandlerAssetBundle::ReceiveData(const void* data, std::uint32_t length)
{
    std::lock_guard<std::mutex> lock(m_StreamLock);
    const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
    if (m_Stream == nullptr || streams == nullptr || GetState() == kStateFailed)
        return 0;
    if (GetState() != kStateStreaming)
        return length;
    streams->feed(m_Stream, data, length, false);
    if (streams->hasError(m_Stream))
    {
        Fail(streams->errorText(m_Stream));
        return 0;
    }
    AddReceived(length);
    return length;
}

void DownloadHandlerAssetBundle::CompleteContent()
{
    std::lock_guard<std::mutex> lock(m_StreamLock);
    const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
    if (m_Stream == nullptr || streams == nullptr || GetState() != kStateStreaming)
        return;
    if (GetReceivedBytes() == 0)
    {
        m_State.store(kStateFailed, std::memory_order_release);
        LogBundleError("Asset Bundle download is complete, but no data have been received");
        return;
    }
    streams->feed(m_Stream, nullptr, 0, true);
    if (streams->hasError(m_Stream))
        Fail(streams->errorText(m_Stream));
    else
        m_State.store(kStateFinished, std::memory_order_release);
}

std::int32_t DownloadHandlerAssetBundle::GetCompletionError()
{
    if (GetState() == kStateFailed)
        return GetReceivedBytes() == 0 ? kWebErrorNoData : kWebErrorUnknown;
    // A bundle refused when it was made (its files already loaded, not
    // compatible) fails the request too; the completion logged why.
    std::lock_guard<std::mutex> lock(m_StreamLock);
    const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
    if (GetState() == kStateFinished && m_Stream != nullptr && streams != nullptr && streams->isDone(m_Stream) &&
        streams->hasError(m_Stream))
        return kWebErrorUnknown;
    return kWebErrorNone;
}

bool DownloadHandlerAssetBundle::IsDone() const
{
    std::lock_guard<std::mutex> lock(m_StreamLock);
    const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
    if (m_Stream != nullptr && streams != nullptr)
        return streams->isDone(m_Stream);
    return GetState() == kStateFinished;
}

bool DownloadHandlerAssetBundle::IsBusy() const
{
    // Streamed to the end, the bundle is made by the frame loop; the
    // request completes after it, so its error tells whether it was.
    if (GetState() != kStateFinished)
        return false;
    std::lock_guard<std::mutex> lock(m_StreamLock);
    const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
    return m_Stream != nullptr && streams != nullptr && !streams->isDone(m_Stream);
}

float DownloadHandlerAssetBundle::GetProgress() const
{
    return IsDone() ? 1.0f : 0.0f;
}

std::uint64_t DownloadHandlerAssetBundle::GetSize() const
{
    std::lock_guard<std::mutex> lock(m_StreamLock);
    const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
    return m_Stream != nullptr && streams != nullptr ? streams->archiveSize(m_Stream) : 0;
}

void DownloadHandlerAssetBundle::Abort()
{
    std::lock_guard<std::mutex> lock(m_StreamLock);
    const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
    if (m_Stream != nullptr && streams != nullptr)
        streams->release(m_Stream);
    m_Stream = nullptr;
}
