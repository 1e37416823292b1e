#pragma once
// The transport of web transfers over the application shell's URL
// connections: one connection per hop, the hop's status and headers into a
// response record, the body into a download handler, platform failures
// mapped to web error codes, waiting for the end and aborting.
//
// Threads: the owner (a request's worker, or the main thread for the legacy
// download object) starts, waits, cancels and destroys; Abort may come from
// another thread; the shell's callbacks come on the connection's thread. One
// lock orders the callbacks' use of the download handler and the response
// record against Abort and against readers of the record, so a handler's
// Abort never runs while a callback is inside it; the error code and the
// aborted mark are atomics, written before the waiter is woken.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class HeaderHelper;
class UploadHandler;
class DownloadHandler;
struct ResponseRecord;

class TransportiPhone
{
public:
    TransportiPhone() = default;
    ~TransportiPhone();
    TransportiPhone(const TransportiPhone&) = delete;
    TransportiPhone& operator=(const TransportiPhone&) = delete;

    // Method codes: 0 GET, 1 POST, 2 PUT, 3 HEAD, 4 the custom text; any
    // other is sent as "unknown". A notice of -1 asks for the download
    // handler's CompleteContent when the connection ends. Headers that could
    // break the request's framing (32 for a name, 33 for a value) are refused
    // before any connection is made.
    std::int32_t Start(const char* url, std::int64_t notice, std::int32_t method, const std::string& customMethod,
                       bool chunked, bool useContinue, const HeaderHelper* headers, UploadHandler* uploadHandler,
                       DownloadHandler* downloadHandler, ResponseRecord* responseRecord, bool blocking);
    std::int32_t Wait();
    bool IsFinished();
    void Abort();
    void Cancel();
    void DestroyConnection();

    std::int64_t GetResponseStatus();
    std::int32_t GetErrorCode() const { return m_ErrorCode.load(std::memory_order_acquire); }
    std::string GetErrorText();
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }
    bool HasConnection();
    // Held by the callbacks while they write the response record; a reader
    // of the record from another thread holds it too.
    std::mutex& GetRecordLock() { return m_Lock; }

    static std::int32_t MapPlatformError(std::int64_t code);
    static const char* MethodText(std::int32_t method, const std::string& customMethod);

    // The shell's callbacks.
    void OnResponse(std::int32_t status, std::uint32_t expectedLength, const char* headerText);
    void OnData(const void* bytes, std::uint32_t length, std::uint32_t expectedLength);
    void OnError(std::int32_t code, const char* text);
    void OnFinish();
    void OnBytesSent(std::uint32_t totalBytesSent);

private:
    // A hop that never got a connection: the code and its message.
    std::int32_t Refuse(std::int32_t code);

    UploadHandler* m_UploadHandler = nullptr;
    DownloadHandler* m_DownloadHandler = nullptr;
    ResponseRecord* m_ResponseRecord = nullptr;
    std::string m_ErrorText;
    void* m_Connection = nullptr;
    std::atomic<bool> m_Aborted{false};
    bool m_CompletionNotice = false;
    std::atomic<std::int32_t> m_ErrorCode{0};
    std::mutex m_Lock;
};
