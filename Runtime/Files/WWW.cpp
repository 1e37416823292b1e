/*
 * Runs the transport-independent half of a download: building the request, counting references,
 * polling on behalf of waiting coroutines and passing received bytes to a bundle stream. Create
 * picks the constructor; the subclass then calls FeedAssetBundleStream as bytes arrive, and that
 * call may create m_BundleStream. Once a stream exists, IsDone, IsCachedBundle and GetArchiveSize
 * take its answer through the registered interface, and GetError falls back to it when no text is
 * stored. CallWhenDone keeps the download alive through a WWWDelayedCall record until the waiter
 * was resumed or the wait is dropped.
 */
#include "Runtime/Files/WWW.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FilesMemoryInternal.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/WWWMemorySource.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Object.h"

#include <cstring>

namespace
{
// Atomic because FeedAssetBundleStream reads it on the transport's thread while other threads may
// use the accessors.
std::atomic<const WWWBundleStreamInterface*> s_StreamInterface{nullptr};
std::atomic<WWWPlatformConstructor> s_PlatformConstructor{nullptr};

// The record that keeps a waiting coroutine.
struct WWWDelayedCall
{
    WWW* download;
    WWWResumeFunction resume;
    Object* waitingObject;
    void* userData;
    WWWCleanupFunction cleanup;
};

// Compares record addresses, so cancelling one wait leaves another wait of the same object queued.
int MatchDelayedCall(void* userData, void* matchData)
{
    return userData == matchData ? 1 : 0;
}

// Polled by the delayed-call manager. A null download counts as done, so such a wait resumes on
// its first poll.
int RunDelayedCall(Object*, void* userData)
{
    WWWDelayedCall* call = static_cast<WWWDelayedCall*>(userData);
    if (call->download == nullptr || call->download->IsDone())
    {
        call->resume(call->waitingObject, call->userData);
        const int instanceID = call->waitingObject != nullptr ? call->waitingObject->GetInstanceID() : 0;
        // Ends the repeating call. The id and the record must equal those CallWhenDone registered,
        // or nothing would match and resume would run again on a later frame. The cancel leads to
        // DiscardDelayedCall, so call may already be freed afterwards.
        if (DelayedCallManager* manager = GetDelayedCallManager())
            manager->CancelCallDelayed(instanceID, RunDelayedCall, MatchDelayedCall, call);
    }
    return 1;
}

// Serves both ways out of a wait, resumed or dropped, and is the one place that returns the wait's
// reference, cleans up the user data and frees the record.
void DiscardDelayedCall(void* userData)
{
    WWWDelayedCall* call = static_cast<WWWDelayedCall*>(userData);
    if (call->download != nullptr)
        call->download->Release();
    if (call->cleanup != nullptr)
        call->cleanup(call->userData);
    DeleteLabelledObject(call, kMemFile);
}

// Takes over the caller's reference, so whoever scheduled this must not count on the download any
// more.
void CancelAndReleaseJob(void* userData)
{
    WWW* download = static_cast<WWW*>(userData);
    download->Cancel();
    download->Release();
}
} // namespace

WWWPollFunction GetWWWPollFunction()
{
    return RunDelayedCall;
}


void SetWWWBundleStreamInterface(const WWWBundleStreamInterface* streamInterface)
{
    s_StreamInterface = streamInterface;
}

const WWWBundleStreamInterface* GetWWWBundleStreamInterface()
{
    return s_StreamInterface;
}

void SetWWWPlatformConstructor(WWWPlatformConstructor constructor)
{
    s_PlatformConstructor = constructor;
}

WWW::WWW(bool cached, std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc)
    : m_Cached(cached), m_HashLow(hashLow), m_HashHigh(hashHigh), m_ExpectedCRC(crc)
{
}

// Gives back the download's own reference. A stream still waiting for its final chunk lives on
// through the one it holds on itself.
WWW::~WWW()
{
    if (m_BundleStream != nullptr)
    {
        if (const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface())
            streams->release(m_BundleStream);
    }
}

WWWHeaders WWW::PrepareHeaders(const char* url, const WWWHeaders& headers)
{
    WWWHeaders copy = headers;
    if (url != nullptr && std::strlen(url) >= 4 && std::strncmp(url, "http", 4) == 0)
        copy[kWWWVersionHeader] = kOrvanVersionString;
    return copy;
}

WWW* WWW::Create(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool,
                 bool cached, std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc)
{
    const WWWHeaders requestHeaders = PrepareHeaders(url, headers);
    // Read once into a local, so the null test and the call see the same value even if the
    // constructor is replaced meanwhile.
    WWWPlatformConstructor constructor = s_PlatformConstructor;
    if (constructor == nullptr)
        constructor = CreateLocalWWW;
    return constructor(url != nullptr ? url : "", postData, postLength, requestHeaders, cached, hashLow, hashHigh,
                       crc);
}

void WWW::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_seq_cst);
}

void WWW::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

void WWW::ReleaseFromScript(WWW* download, bool asynchronous)
{
    if (download == nullptr)
        return;
    // A queue without workers runs a job only for a thread that waits for it,
    // and nobody waits for a dispose.
    if (asynchronous && GetJobQueue() != nullptr && GetJobQueueThreadCount() != 0)
    {
        JobFence fence;
        ScheduleJob(fence, CancelAndReleaseJob, download);
        // Nobody waits for the dispose: the fence is dropped unwaited.
        fence.Clear();
        return;
    }
    // Same work as the job, done on the calling thread. A synchronous dispose releases without
    // cancelling, so a transfer with other holders goes on.
    if (asynchronous)
        download->Cancel();
    download->Release();
}

void WWW::CallWhenDone(WWW* download, WWWResumeFunction resume, Object* waitingObject, void* userData,
                       WWWCleanupFunction cleanup)
{
    WWWDelayedCall* call = NewLabelledObject<WWWDelayedCall>(kMemFile);
    call->download = download;
    call->resume = resume;
    call->waitingObject = waitingObject;
    call->userData = userData;
    call->cleanup = cleanup;
    if (download != nullptr)
        download->Retain();

    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
    {
        if (download == nullptr || download->IsDone())
            resume(waitingObject, userData);
        DiscardDelayedCall(call);
        return;
    }
    const int instanceID = waitingObject != nullptr ? waitingObject->GetInstanceID() : 0;
    manager->CallDelayed(RunDelayedCall, instanceID, call, DiscardDelayedCall, kRunDynamicFrameRate | kWaitForNextFrame,
                         0.0f, -1.0f);
}

// A finished transfer is not enough once a stream exists, since the stream may still be working on
// the bytes.
bool WWW::IsDone()
{
    if (m_BundleStream != nullptr)
    {
        if (const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface())
            return streams->isDone(m_BundleStream);
    }
    return IsTransferDone();
}

const char* WWW::GetError()
{
    Mutex::AutoLock lock(m_ErrorLock);
    if (m_Error.empty() && m_BundleStream != nullptr)
    {
        const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
        if (streams != nullptr && streams->hasError(m_BundleStream))
            m_Error = streams->errorText(m_BundleStream) + " URL: " + GetUrl();
    }
    return m_Error.empty() ? nullptr : m_Error.c_str();
}

void WWW::SetError(const std::string& error)
{
    Mutex::AutoLock lock(m_ErrorLock);
    m_Error = error;
}

std::string WWW::GetResponseHeaders()
{
    return m_ResponseHeaders;
}

bool WWW::IsCachedBundle()
{
    if (m_BundleStream != nullptr)
    {
        if (const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface())
            return streams->isCached(m_BundleStream);
    }
    return m_Cached;
}

void WWW::SetPriority(int priority)
{
    // Stored even without a stream, because FeedAssetBundleStream hands the value to a stream it
    // creates later.
    m_Priority = priority;
    if (m_BundleStream != nullptr)
    {
        if (const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface())
            streams->setPriority(m_BundleStream, priority);
    }
}

std::uint64_t WWW::GetArchiveSize()
{
    if (m_BundleStream == nullptr)
        return 0;
    const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
    return streams != nullptr ? streams->archiveSize(m_BundleStream) : 0;
}

void WWW::FeedAssetBundleStream(bool final)
{
    const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
    if (!m_ProbeDone)
    {
        // Set before anything can return, so the signature is looked for once, in the bytes
        // present at the first call.
        m_ProbeDone = true;
        if (streams == nullptr)
            return;
        // The lock stays held until the probe is closed, since the probe reads the subclass's own
        // buffer and an append could move it.
        LockPartialData();
        const int size = GetPartialSize();
        bool isArchive = false;
        if (size > 0)
        {
            // The received bytes are borrowed, not copied, for the probe.
            FileEntry entry = CreateMemoryFileEntry(kMemTempAlloc, kFileModeRead,
                                                    const_cast<std::uint8_t*>(GetPartialData()),
                                                    std::uint64_t(size), false);
            FileAccessor probe;
            if (probe.Open(entry, kFileModeRead, 0) && probe.Seek(0, kSeekBegin))
                isArchive = streams->isArchiveSignature(probe);
            probe.Close();
        }
        UnlockPartialData();
        if (isArchive)
        {
            m_BundleStream = streams->create(GetUrl(), m_HashLow, m_HashHigh, m_ExpectedCRC, m_Cached);
            if (m_BundleStream != nullptr)
            {
                streams->setPriority(m_BundleStream, m_Priority);
                // One reference for the download, one the stream keeps on
                // itself until its final chunk was fed.
                streams->retain(m_BundleStream);
            }
        }
    }
    if (m_BundleStream == nullptr || streams == nullptr)
        return;
    LockPartialData();
    // m_BytesFed marks how much the stream has had. If it is 65536 and 100000 bytes are present,
    // 34464 bytes are fed from offset 65536. When nothing new arrived, the final call still sends
    // an empty piece, because the final flag tells the stream of the end.
    const int size = GetPartialSize();
    if (size > m_BytesFed)
        streams->feed(m_BundleStream, GetPartialData() + m_BytesFed, std::size_t(size - m_BytesFed), final);
    else if (final)
        streams->feed(m_BundleStream, nullptr, 0, true);
    UnlockPartialData();
    m_BytesFed = size;
}
