/*
 * Runs a web request as a single job that sends it, follows redirects hop by hop, finishes the
 * handlers and completes the script's operation. SendWebRequest attaches the operation and calls
 * Begin, which queues Execute; Execute goes through SendRequest, then StartTransfer and
 * HandleRedirect for each hop, and ends in Complete. State and error code are atomics, while the
 * job changes the URL, headers and response list under the transport's record lock. The module
 * must be initialized before a request is created, and its shutdown aborts what is in flight
 * before the job queue goes.
 */
#include "Runtime/Web/WebRequest.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Player/ModuleCallbacks.h"
#include "Runtime/Web/WebErrors.h"
#include "Runtime/Web/WebRequestUrl.h"

#include <new>
#include <optional>

namespace
{
std::atomic<bool> s_Initialized{false};
// Made and destroyed on the main thread; read by Begin on the main thread.
JobQueue* s_JobQueue = nullptr;

// Guards the list links, both ends and the count. The last Release of a request may come from a
// worker, so the list is not the main thread's alone.
std::mutex s_LiveLock;
OrvanWebRequest* s_LiveHead = nullptr;
OrvanWebRequest* s_LiveTail = nullptr;
std::size_t s_LiveCount = 0;

// Complete polls a busy handler at this interval, so 0.01 means about 100 looks a second at most.
constexpr double kBusyPollSeconds = 0.01;

// Credentials a script gave for the first host are not handed to another.
constexpr const char* kOriginBoundHeaders[] = {"Authorization", "Cookie"};

void LogWarning(const std::string& message)
{
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeWarning, 0);
}
} // namespace

// ---- OrvanWebRequestProto ----

template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::~OrvanWebRequestProto()
{
    // Gives back the references taken by ReplaceHandler. ~OrvanWebRequest has already run and let
    // go of the live-list lock, so a handler that dies here does not die under it.
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
}

template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
void OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::Release()
{
    if (!m_RefCount.Release())
        return;
    // Aborted while all members are still whole. The virtual destructor then starts at
    // ~OrvanWebRequest, which takes the request out of the live list.
    m_Transport.Abort();
    delete this;
}

template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
std::int32_t OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::SetUploadHandler(Uh* handler)
{
    return ReplaceHandler(m_UploadHandler, handler);
}

template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
std::int32_t OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::SetDownloadHandler(Dh* handler)
{
    return ReplaceHandler(m_DownloadHandler, handler);
}

template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
template <class Handler>
std::int32_t OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::ReplaceHandler(Handler*& slot, Handler* handler)
{
    if (!IsModifiable())
        return kWebErrorCannotModify;
    // Retain comes before Release because both may be the same handler: if the slot holds its only
    // reference, releasing first would destroy the object about to be stored. A null handler just
    // empties the slot.
    if (handler != nullptr)
        handler->Retain();
    if (slot != nullptr)
        slot->Release();
    slot = handler;
    return kWebErrorNone;
}

template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
std::int32_t OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::SetRequestHeader(const std::string& name,
                                                                                   const std::string& value)
{
    if (!IsModifiable())
        return kWebErrorCannotModify;
    return m_Headers.SetHeader(name, value, true);
}

template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
std::int32_t OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::SetRedirectLimit(std::int32_t limit)
{
    if (!IsModifiable())
        return kWebErrorCannotModify;
    return m_Redirects.SetRedirectLimit(limit);
}

template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
std::int32_t OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::Begin()
{
    if (GetState() != kWebRequestCreated)
        return kWebErrorAlreadySent;
    if (!WebRequestModule::IsInitialized())
        return kWebErrorBackendInit;
    // Sent before graphics started: the queue is made now.
    WebRequestModule::CreateJobQueue();
    // Stored before the job is queued: the job may finish before ScheduleJob returns, and a later
    // store of 2 would overwrite its final 3 or 4.
    m_State.store(kWebRequestInFlight, std::memory_order_release);
    // The job's own reference, given back after Execute, so the script may drop the request while
    // it is in flight.
    Retain();
    JobFence fence;
    s_JobQueue->ScheduleJob(
        fence,
        [](void* request) {
            auto* self = static_cast<OrvanWebRequestProto*>(request);
            self->Execute();
            self->Release();
        },
        this, kKickQueued);
    // The caller's reference keeps the request alive here even if the job has already ended and
    // released its own. Complete reads the fence on a worker, hence the lock.
    std::lock_guard<std::mutex> lock(m_FenceLock);
    m_JobFence = fence;
    return kWebErrorNone;
}

// Each pass is one hop. With a 302 and then a 200, the first pass swaps the URL and returns 0, the
// last record is not final, and a second pass sends again; after the 200 the test at the top ends
// the loop. Every way out leads to Complete, so a failed request finishes too.
template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
void OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::Execute()
{
    std::int32_t error = SendRequest();
    SetErrorCode(error);
    for (;;)
    {
        if (error != kWebErrorNone)
            break;
        // Before the first hop there is no record, so the count is tested before the last one is
        // dereferenced.
        if (m_Responses.GetResponseCount() != 0 && m_Responses.GetLastResponse()->status.IsFinalStatus())
            break;
        error = StartTransfer();
        SetErrorCode(error);
        // Code 1 still goes on to HandleRedirect; 2 and above end the exchange here.
        if (error > kWebErrorNoTransfer)
            break;
        error = HandleRedirect();
        SetErrorCode(error);
    }
    Complete();
}

template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
std::int32_t OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::SendRequest()
{
    {
        // Scripts may read the headers while the job runs.
        std::lock_guard<std::mutex> lock(m_Transport.GetRecordLock());
        if (m_UploadHandler != nullptr)
        {
            m_UploadHandler->Rewind();
            // A Content-Type set by the script wins over the handler's type.
            if (!m_Headers.GetHeader("Content-Type"))
            {
                const std::string& type = m_UploadHandler->GetContentType();
                (void)m_Headers.SetHeader("Content-Type", type.empty() ? "application/octet-stream" : type, false);
            }
        }
        m_Headers.AddHeader("X-Orvan-Version", kOrvanVersionString, true);
    }
    // Taken before any hop, since HandleRedirect overwrites m_Url. Later hops are compared with
    // this origin, not with the hop before them.
    m_FirstOrigin = WebRequestUrl::Origin(m_Url);
    if (m_DownloadHandler != nullptr)
    {
        const std::int32_t prepared = m_DownloadHandler->Prepare();
        SetErrorCode(prepared);
        if (prepared != kWebErrorNone)
            return prepared;
    }
    return m_Transport.GetErrorCode();
}

// Checks and starts one hop with the current URL and method. The checks run on each hop because a
// redirect may have put a server's Location into m_Url.
template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
std::int32_t OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::StartTransfer()
{
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Rewind();
    // An abort that came before the first hop had no connection to cancel.
    if (m_Transport.GetErrorCode() == kWebErrorAborted)
        return kWebErrorAborted;
    // Both go into the request line as they are: refuse what would change it.
    const std::int32_t method = GetMethod();
    if (method == kWebRequestMethodCustom && !WebRequestUrl::IsHttpToken(m_CustomMethod))
        return kWebErrorInvalidMethod;
    if (!WebRequestUrl::IsSendable(m_Url))
        return kWebErrorMalformedUrl;

    // Read before Append, which would make the new record the last one. The body goes with the
    // first hop and again after a 307; after a 302 the transport gets null in place of the upload
    // handler.
    ResponseRecord* last = m_Responses.GetLastResponse();
    const bool sendBody =
        last == nullptr || !last->status.IsRedirectStatus() || last->status.GetStatusCode() == 307;
    ResponseRecord* record;
    {
        // Readers on the main thread hold the lock while they look at the list.
        std::lock_guard<std::mutex> lock(m_Transport.GetRecordLock());
        record = &m_Responses.Append();
    }
    return m_Transport.Start(m_Url.c_str(), 0, method, m_CustomMethod, m_ChunkedTransfer, m_UseHttpContinue,
                             &m_Headers, sendBody ? m_UploadHandler : nullptr, m_DownloadHandler, record, true);
}

// Records the status of the hop and, for a redirect, leaves the next URL and method in the members
// for StartTransfer. Any other status changes neither and just waits for the transport.
template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
std::int32_t OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::HandleRedirect()
{
    const std::int64_t status = m_Transport.GetResponseStatus();
    std::optional<std::string> location;
    {
        std::lock_guard<std::mutex> lock(m_Transport.GetRecordLock());
        ResponseRecord* last = m_Responses.GetLastResponse();
        last->status.SetStatusCode(status);
        location = last->headers.GetHeader("Location");
    }
    if (StatusHelper::IsRedirectStatus(status))
    {
        if (m_Redirects.CountRedirect(status) == kWebErrorRedirectLimitExceeded)
            return kWebErrorRedirectLimitExceeded;
        // Only the web's own schemes: a server must not point the request at
        // a local file or another kind of resource.
        if (!location || !WebRequestUrl::IsHttp(*location))
            return kWebErrorInvalidRedirect;
        if (m_Redirects.GetRedirectLimit() < 0)
        {
            // Unlimited, a chain still ends: a hop it made before leads round
            // the same loop for ever.
            const std::int32_t method = RedirectHelper::RequiresGet(status) ? std::int32_t(kWebRequestMethodGet)
                                                                           : GetMethod();
            // The method is part of the key because the same URL with another method is a new hop:
            // a POST to A answered by a 303 to A gives "1 A" and then "0 A".
            if (m_Hops.empty())
                m_Hops.insert(std::to_string(GetMethod()) + " " + m_Url);
            // With limit -1, a GET of A that leads to B and back to A inserts "0 A" and "0 B",
            // then finds "0 A" present and ends with error 18.
            if (!m_Hops.insert(std::to_string(method) + " " + *location).second)
            {
                LogWarning("Redirect loop: " + WebRequestUrl::ForLog(*location) +
                           " was reached before; the request stops there");
                return kWebErrorRedirectLimitExceeded;
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_Transport.GetRecordLock());
            // The headers are removed from the request itself, so they stay gone even if a later
            // hop leads back to the first origin.
            if (WebRequestUrl::Origin(*location) != m_FirstOrigin)
                for (const char* name : kOriginBoundHeaders)
                    m_Headers.RemoveHeader(name);
            m_Url = *location;
        }
        if (RedirectHelper::RequiresGet(status))
        {
            m_Method.store(kWebRequestMethodGet, std::memory_order_release);
            if (m_DownloadHandler == nullptr)
                LogWarning("Redirect to " + WebRequestUrl::ForLog(*location) +
                           " expects a GET, but DownloadHandler is not set");
        }
    }
    return m_Transport.Wait();
}

template <class Tr, class Rc, class Rd, class Rs, class Dh, class Uh, class Hd, class Ao>
void OrvanWebRequestProto<Tr, Rc, Rd, Rs, Dh, Uh, Hd, Ao>::Complete()
{
    std::int32_t error = GetErrorCode();
    if (error <= kWebErrorNoTransfer)
        m_Transport.Cancel();
    m_Transport.DestroyConnection();
    if (m_DownloadHandler != nullptr)
    {
        // Neither CompleteContent nor Abort is called until the handler is idle.
        while (m_DownloadHandler->IsBusy())
            Thread::Sleep(kBusyPollSeconds);
        if (error <= kWebErrorNoTransfer)
        {
            m_DownloadHandler->CompleteContent();
            // Work the handler finishes elsewhere (a bundle the frame loop
            // makes) decides its error; an abort, as at shut-down, stops
            // the wait.
            bool aborted = false;
            while (!aborted && m_DownloadHandler->IsBusy())
            {
                aborted = m_Transport.GetErrorCode() == kWebErrorAborted;
                if (!aborted)
                    Thread::Sleep(kBusyPollSeconds);
            }
            // The handler has the last word: a transfer that ended with 0 still fails if the
            // completion error is, say, 13.
            error = aborted ? std::int32_t(kWebErrorAborted) : m_DownloadHandler->GetCompletionError();
            SetErrorCode(error);
            if (aborted)
                m_DownloadHandler->Abort();
        }
        else
        {
            m_DownloadHandler->Abort();
        }
    }
    // Stored after the error code and with release, so a reader that sees 3 or 4 also sees the
    // matching code. Codes 0 and 1 give 3, the others 4.
    m_State.store(error <= kWebErrorNoTransfer ? kWebRequestDone : kWebRequestFailed, std::memory_order_release);
    if (m_AsyncOperation == nullptr)
        return;
    // The request's reference moves into the local; either the branch below or InvokeCompletion
    // gives it back, once.
    Ao* operation = m_AsyncOperation;
    m_AsyncOperation = nullptr;
    if (GetJobQueue() == nullptr)
    {
        // No frame loop to run the completion: nothing will wait for it.
        operation->CleanupCoroutine();
        // This may destroy the operation and with it the operation's reference on this request.
        // The job's reference lasts until Execute has returned, so the members stay valid.
        operation->Release();
        return;
    }
    JobFence fence;
    {
        std::lock_guard<std::mutex> lock(m_FenceLock);
        fence = m_JobFence;
    }
    ScheduleJobFlags(&OrvanWebRequestAsyncOperation::InvokeCompletion, operation, fence);
}

// The member templates are defined in this source file, so this line provides their code to other
// files. Another set of template arguments needs a line of its own.
template class OrvanWebRequestProto<TransportiPhone, AtomicRefCounter, RedirectHelper, ResponseHelper,
                                    DownloadHandler, UploadHandler, HeaderHelper, AsyncOperation>;

// ---- OrvanWebRequest ----

OrvanWebRequest* OrvanWebRequest::Create()
{
    if (!WebRequestModule::IsInitialized())
    {
        ReportLogEntry("Cannot create web request without initializing the system", 0, "", 0, kLogModeError, 0);
        return nullptr;
    }
    // The count starts at 1 and that reference is the caller's. New requests join at the tail, so
    // the list runs from oldest to newest.
    auto* request = new OrvanWebRequest();
    std::lock_guard<std::mutex> lock(s_LiveLock);
    request->m_Previous = s_LiveTail;
    if (s_LiveTail != nullptr)
        s_LiveTail->m_Next = request;
    else
        s_LiveHead = request;
    s_LiveTail = request;
    ++s_LiveCount;
    return request;
}

OrvanWebRequest::~OrvanWebRequest()
{
    // At an end of the list there is no neighbour to relink, so the head or tail moves instead.
    // The only request has two null links and leaves both ends null.
    std::lock_guard<std::mutex> lock(s_LiveLock);
    (m_Previous != nullptr ? m_Previous->m_Next : s_LiveHead) = m_Next;
    (m_Next != nullptr ? m_Next->m_Previous : s_LiveTail) = m_Previous;
    --s_LiveCount;
}

// ---- OrvanWebRequestAsyncOperation ----

OrvanWebRequestAsyncOperation::OrvanWebRequestAsyncOperation(OrvanWebRequest* request) : m_Request(request)
{
    m_Request->Retain();
}

OrvanWebRequestAsyncOperation::~OrvanWebRequestAsyncOperation()
{
    m_Request->Release();
}

bool OrvanWebRequestAsyncOperation::IsDone() const
{
    return m_Request->IsFinished();
}

float OrvanWebRequestAsyncOperation::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    const UploadHandler* upload = m_Request->GetUploadHandler();
    const DownloadHandler* download = m_Request->GetDownloadHandler();
    const int handlers = (upload != nullptr ? 1 : 0) + (download != nullptr ? 1 : 0);
    if (handlers == 0)
        return 0.0f;
    // The mean over the handlers present: upload 1.0 and download 0.5 give 0.75, an upload alone
    // at 0.4 gives 0.4.
    const float sum =
        (upload != nullptr ? upload->GetProgress() : 0.0f) + (download != nullptr ? download->GetProgress() : 0.0f);
    const float progress = sum / float(handlers);
    return progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
}

void OrvanWebRequestAsyncOperation::InvokeCompletion(void* operation)
{
    // Complete passes an AsyncOperation pointer as void, so it is cast back to that type and not
    // to the derived class.
    auto* self = static_cast<AsyncOperation*>(operation);
    self->InvokeCoroutine();
    self->Release();
}

// The request must be unsent when this is called, because the operation is attached before Begin
// looks at the state.
OrvanWebRequestAsyncOperation* SendWebRequest(OrvanWebRequest& request, std::int32_t& error)
{
    auto* operation = CreateAsyncOperation<OrvanWebRequestAsyncOperation>(kMemWebRequest, &request);
    if (operation == nullptr)
    {
        error = kWebErrorOutOfMemory;
        return nullptr;
    }
    // The second reference, held for the request; the first is the caller's. The operation is
    // attached before Begin because the job may reach Complete before Begin returns.
    operation->AddRef();
    request.SetAsyncOperation(operation);
    error = request.Begin();
    if (error == kWebErrorNone)
        return operation;
    // The request's reference would keep both alive for good.
    request.SetAsyncOperation(nullptr);
    operation->Release();
    operation->Release();
    return nullptr;
}

// ---- WebRequestModule ----

bool WebRequestModule::IsInitialized()
{
    return s_Initialized.load(std::memory_order_acquire);
}

void WebRequestModule::Initialize()
{
    if (IsInitialized())
        return;
    GlobalCallbacks::Get().graphicsInitialized.Register(&WebRequestModule::CreateJobQueue);
    s_Initialized.store(true, std::memory_order_release);
}

void WebRequestModule::CreateJobQueue()
{
    // Reached from the graphics callback and from Begin; whichever comes first makes the queue.
    if (s_JobQueue != nullptr)
        return;
    // Raw labelled memory with placement new, so Shutdown has to call the destructor itself and
    // return the memory under the same label.
    void* memory = LabelledNew(sizeof(JobQueue), kMemWebRequest, alignof(JobQueue), __FILE__, __LINE__);
    s_JobQueue = new (memory) JobQueue(kWorkerCount, 0x8000, -1, "OrvanWebRequestJobs", "Worker Thread");
    s_JobQueue->SetThreadPriority(2);
}

void WebRequestModule::Shutdown()
{
    if (!IsInitialized())
        return;
    {
        // The destructor takes this lock too, so no request goes away during the walk. The block
        // ends before the queue is stopped: a job's last Release needs the lock, and waiting for
        // the workers while holding it could block for ever.
        std::lock_guard<std::mutex> lock(s_LiveLock);
        for (OrvanWebRequest* request = s_LiveHead; request != nullptr; request = request->m_Next)
            if (request->GetState() == kWebRequestInFlight)
                request->Abort();
    }
    GlobalCallbacks::Get().graphicsInitialized.Unregister(&WebRequestModule::CreateJobQueue);
    if (s_JobQueue != nullptr)
    {
        // Queued jobs still run (aborted, they end at once), so no request
        // is left in flight with its job's reference.
        s_JobQueue->Shutdown(JobQueueShutdown::StopWhenIdle);
        s_JobQueue->~JobQueue();
        LabelledDelete(s_JobQueue, kMemWebRequest);
        s_JobQueue = nullptr;
    }
    s_Initialized.store(false, std::memory_order_release);
}

void WebRequestModule::Register(ModuleCallbacks& callbacks)
{
    // Both callbacks are entered together, so finding Initialize stands for the pair.
    if (callbacks.initializeModule.IsRegistered(&WebRequestModule::Initialize))
        return;
    callbacks.initializeModule.Register(&WebRequestModule::Initialize);
    callbacks.cleanupModule.Register(&WebRequestModule::Shutdown);
}

std::size_t WebRequestModule::GetLiveRequestCount()
{
    std::lock_guard<std::mutex> lock(s_LiveLock);
    return s_LiveCount;
}
