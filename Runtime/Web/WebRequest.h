#pragma once
// Script web requests: the request description, its handlers, the responses
// of every hop and the job that runs the whole exchange on the request job
// queue, following redirects itself.
//
// Ownership: a request is shared by atomic reference count between the
// script wrapper (the creator's reference), a sent request's job and its
// asynchronous operation; the last Release aborts the transport and destroys
// it under the WebRequest label. Handlers are retained by every request they
// are attached to.
//
// Threads: scripts configure, send, abort and query on the main thread; the
// job runs on a worker of "OrvanWebRequestJobs" and blocks in the transport
// while a hop runs; state and error code are written by the job and read
// without a lock (atomics), the final state being stored last. Setters on a
// request that is no longer in state 1 return 31 and change nothing.

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Utilities/NonCopyable.h"
#include "Runtime/Serialization/AsyncOperation.h"
#include "Runtime/Web/DownloadHandler.h"
#include "Runtime/Web/HeaderHelper.h"
#include "Runtime/Web/ResponseHelper.h"
#include "Runtime/Web/TransportiPhone.h"
#include "Runtime/Web/UploadHandler.h"
#include "Runtime/Web/WebRequestMemory.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

struct ModuleCallbacks;

// A reference count starting at 1 (the creator's).
class AtomicRefCounter
{
public:
    void Retain() { m_Count.fetch_add(1, std::memory_order_seq_cst); }
    // True when the last reference went.
    bool Release() { return m_Count.fetch_sub(1, std::memory_order_seq_cst) == 1; }
    std::int32_t Count() const { return m_Count.load(std::memory_order_seq_cst); }

private:
    std::atomic<std::int32_t> m_Count{1};
};

enum WebRequestState : std::int32_t
{
    kWebRequestCreated = 1,
    kWebRequestInFlight = 2,
    kWebRequestDone = 3,
    kWebRequestFailed = 4,
};

enum WebRequestMethod : std::int32_t
{
    kWebRequestMethodGet = 0,
    kWebRequestMethodPost = 1,
    kWebRequestMethodPut = 2,
    kWebRequestMethodHead = 3,
    kWebRequestMethodCustom = 4,
};

template <class Transport, class RefCounter, class Redirects, class Responses, class DownloadHandlerT,
          class UploadHandlerT, class Headers, class AsyncOperationT>
class OrvanWebRequestProto : public NonCopyable, public WebRequestAllocated
{
public:
    // 35 unless the request is still being built; else the job is queued.
    std::int32_t Begin();
    // 31 once sent; the old handler is released, the new one retained.
    std::int32_t SetUploadHandler(UploadHandlerT* handler);
    std::int32_t SetDownloadHandler(DownloadHandlerT* handler);
    // 31 once sent; the header rules of HeaderHelper::SetHeader.
    std::int32_t SetRequestHeader(const std::string& name, const std::string& value);
    std::int32_t SetRedirectLimit(std::int32_t limit);

    void Retain() { m_RefCount.Retain(); }
    void Release();
    void Abort() { m_Transport.Abort(); }

    // The job: prepare, one hop per redirect, complete.
    void Execute();

    std::int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    std::int32_t GetErrorCode() const { return m_ErrorCode.load(std::memory_order_acquire); }
    bool IsModifiable() const { return GetState() == kWebRequestCreated; }
    bool IsFinished() const { return GetState() >= kWebRequestDone; }

    // A followed redirect replaces the URL while the job runs.
    std::string GetUrl()
    {
        std::lock_guard<std::mutex> lock(m_Transport.GetRecordLock());
        return m_Url;
    }
    void SetUrl(std::string url) { m_Url = std::move(url); }
    std::int32_t GetMethod() const { return m_Method.load(std::memory_order_acquire); }
    void SetMethod(std::int32_t method)
    {
        m_Method.store(method, std::memory_order_release);
        m_CustomMethod.clear();
    }
    const std::string& GetCustomMethod() const { return m_CustomMethod; }
    void SetCustomMethod(std::string method)
    {
        m_CustomMethod = std::move(method);
        m_Method.store(kWebRequestMethodCustom, std::memory_order_release);
    }
    bool GetChunkedTransfer() const { return m_ChunkedTransfer; }
    void SetChunkedTransfer(bool chunked) { m_ChunkedTransfer = chunked; }
    bool GetUseHttpContinue() const { return m_UseHttpContinue; }
    void SetUseHttpContinue(bool use) { m_UseHttpContinue = use; }
    std::int32_t GetRedirectLimit() const { return m_Redirects.GetRedirectLimit(); }

    UploadHandlerT* GetUploadHandler() const { return m_UploadHandler; }
    DownloadHandlerT* GetDownloadHandler() const { return m_DownloadHandler; }
    // The job adds and drops headers while it runs.
    std::optional<std::string> GetRequestHeader(std::string_view name)
    {
        std::lock_guard<std::mutex> lock(m_Transport.GetRecordLock());
        return m_Headers.GetHeader(name);
    }
    // Read after completion, or under the transport's record lock (the job
    // appends a record per hop).
    Responses& GetResponses() { return m_Responses; }
    Transport& GetTransport() { return m_Transport; }

    // The operation a sent request completes; the request holds a reference
    // until the completion job has run.
    void SetAsyncOperation(AsyncOperationT* operation) { m_AsyncOperation = operation; }

protected:
    OrvanWebRequestProto() = default;
    virtual ~OrvanWebRequestProto();

private:
    std::int32_t SendRequest();
    std::int32_t StartTransfer();
    std::int32_t HandleRedirect();
    void Complete();
    void SetErrorCode(std::int32_t code) { m_ErrorCode.store(code, std::memory_order_release); }
    template <class Handler>
    std::int32_t ReplaceHandler(Handler*& slot, Handler* handler);

    RefCounter m_RefCount;
    Transport m_Transport;
    Redirects m_Redirects;
    Headers m_Headers;
    Responses m_Responses;
    DownloadHandlerT* m_DownloadHandler = nullptr;
    UploadHandlerT* m_UploadHandler = nullptr;
    std::string m_Url;
    // A 302 or 303 turns it into GET while the job runs.
    std::atomic<std::int32_t> m_Method{kWebRequestMethodGet};
    std::string m_CustomMethod;
    std::atomic<std::int32_t> m_ErrorCode{0};
    std::atomic<std::int32_t> m_State{kWebRequestCreated};
    AsyncOperationT* m_AsyncOperation = nullptr;
    bool m_ChunkedTransfer = true;
    bool m_UseHttpContinue = true;
    // Written by Begin after the job may already run: guarded.
    std::mutex m_FenceLock;
    JobFence m_JobFence;
    // Scheme, host and port of the first hop; credentials a script set go
    // only there.
    std::string m_FirstOrigin;
    // Method and URL of every hop, kept while the redirect limit is
    // unlimited (the job's own).
    std::set<std::string> m_Hops;
};

template <class Transport>
class OrvanWebRequestDefaultBase
    : public OrvanWebRequestProto<Transport, AtomicRefCounter, RedirectHelper, ResponseHelper, DownloadHandler,
                                  UploadHandler, HeaderHelper, AsyncOperation>
{
protected:
    ~OrvanWebRequestDefaultBase() override = default;
};

class OrvanWebRequestiPhone : public OrvanWebRequestDefaultBase<TransportiPhone>
{
protected:
    ~OrvanWebRequestiPhone() override = default;
};

// The concrete request; every existing one is in the module's live list.
class OrvanWebRequest final : public OrvanWebRequestiPhone
{
public:
    // Null (with an error logged) before the module has started.
    static OrvanWebRequest* Create();

protected:
    ~OrvanWebRequest() override;

private:
    OrvanWebRequest() = default;
    template <class, class, class, class, class, class, class, class>
    friend class OrvanWebRequestProto;
    friend struct WebRequestModule;

    OrvanWebRequest* m_Previous = nullptr;
    OrvanWebRequest* m_Next = nullptr;
};

// What scripts wait on: done once the request has finished.
class OrvanWebRequestAsyncOperation final : public AsyncOperation
{
public:
    explicit OrvanWebRequestAsyncOperation(OrvanWebRequest* request);

    bool IsDone() const override;
    float GetProgress() const override;
    OrvanWebRequest* GetRequest() const { return m_Request; }

    // The main-thread job: the coroutine callbacks, then the request's
    // reference on the operation goes.
    static void InvokeCompletion(void* operation);

protected:
    ~OrvanWebRequestAsyncOperation() override;

private:
    OrvanWebRequest* m_Request;
};

// The module: its job queue and the live-request list.
struct WebRequestModule
{
    static constexpr unsigned kWorkerCount = 16;

    // Start: the job queue is made once graphics have started.
    static void Initialize();
    // Stop: requests in flight are aborted, the workers finish and go.
    static void Shutdown();
    static void CreateJobQueue();
    static bool IsInitialized();
    // Enters start and stop with the engine's module callbacks.
    static void Register(ModuleCallbacks& callbacks);
    static std::size_t GetLiveRequestCount();
};

// Sends a request in state 1 for a script: a new operation, the request's
// reference on it, Begin. Returns the operation with the caller's reference,
// or null and the error code (35 or the transport's) in error.
OrvanWebRequestAsyncOperation* SendWebRequest(OrvanWebRequest& request, std::int32_t& error);
