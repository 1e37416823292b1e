/*
 * Runs one URL connection at a time through a table of shell functions and turns its callbacks
 * into calls on the upload handler, the download handler and the response record. Start checks the
 * headers, reads the whole body, replaces the old connection, publishes the new one under the lock
 * and then starts it. From there OnResponse, OnData and OnBytesSent carry the transfer along, and
 * OnError and OnFinish record how it ends. The callbacks run the handlers while holding the
 * non-recursive lock, so a handler must not call back into a method here that takes it.
 */
#include "Runtime/Web/TransportiPhone.h"

#include "Platform/Foundation/NSDictionary.h"
#include "Platform/Foundation/NSString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Web/DownloadHandler.h"
#include "Runtime/Web/ResponseHelper.h"
#include "Runtime/Web/ShellConnection.h"
#include "Runtime/Web/UploadHandler.h"
#include "Runtime/Web/WebErrors.h"

namespace
{
// The table is kept by pointer, not copied, so it must stay alive for as long as a transport may
// use it. Null means that no shell is installed.
std::atomic<const WWWConnectionFunctions*> s_Functions{nullptr};

TransportiPhone* FromUserData(void* transport)
{
    // The pointer is the one Start hands to create as its first argument; the cast is right only
    // while that is exactly a TransportiPhone pointer.
    return static_cast<TransportiPhone*>(transport);
}

int CallbackOnError(void* transport, std::int32_t code, const char* message)
{
    FromUserData(transport)->OnError(code, message);
    return 0;
}

void CallbackOnResponse(void* transport, std::int32_t status, std::uint32_t expectedLength, const char* header)
{
    FromUserData(transport)->OnResponse(status, expectedLength, header);
}

void CallbackOnData(void* transport, const void* bytes, std::uint32_t length, std::uint32_t expectedLength)
{
    FromUserData(transport)->OnData(bytes, length, expectedLength);
}

void CallbackOnFinished(void* transport)
{
    FromUserData(transport)->OnFinish();
}

void CallbackOnBodySent(void* transport, std::uint32_t totalWritten, std::uint32_t)
{
    FromUserData(transport)->OnBytesSent(totalWritten);
}

// Filled by position, so the order here must match the fields of WWWTransportCallbacks.
const WWWTransportCallbacks kCallbacks = {CallbackOnError, CallbackOnResponse, CallbackOnData, CallbackOnFinished,
                                          CallbackOnBodySent};

NSString Text(const std::string& utf8)
{
    // Bytes that do not make a string give an empty one, so the dictionary is not handed a missing
    // key or value.
    return NSString::stringWithUTF8Bytes(utf8).value_or(NSString());
}

NSMutableDictionary MakeHeaderDictionary(const HeaderHelper& headers)
{
    NSMutableDictionary dictionary;
    // setObject takes the value first and the name second, the reverse of the map's pair.
    for (const auto& [name, value] : headers.GetMap())
        dictionary.setObject(Text(value), Text(name));
    return dictionary;
}

// Script headers reach this point unchecked from the legacy download object;
// a line break or NUL would let them forge further headers or requests.
std::int32_t CheckHeaders(const HeaderHelper& headers)
{
    for (const auto& [name, value] : headers.GetMap())
    {
        // The first bad header in map order decides the code, and a name is judged before its
        // value.
        if (name.empty() || !HeaderHelper::IsValidHeaderName(name))
            return kWebErrorInvalidHeaderName;
        if (!HeaderHelper::IsValidHeaderValue(value))
            return kWebErrorInvalidHeaderValue;
    }
    return kWebErrorNone;
}
} // namespace

void SetWWWConnectionFunctions(const WWWConnectionFunctions* functions)
{
    s_Functions.store(functions);
}

const WWWConnectionFunctions* GetWWWConnectionFunctions()
{
    return s_Functions.load();
}

const WWWTransportCallbacks* GetTransportCallbacks()
{
    return &kCallbacks;
}

TransportiPhone::~TransportiPhone()
{
    DestroyConnection();
}

const char* TransportiPhone::MethodText(std::int32_t method, const std::string& customMethod)
{
    switch (method)
    {
    case 0: return "GET";
    case 1: return "POST";
    case 2: return "PUT";
    case 3: return "HEAD";
    // Points into the caller's string, so that string must outlive the use of the result.
    case 4: return customMethod.c_str();
    default: return "unknown";
    }
}

std::int32_t TransportiPhone::MapPlatformError(std::int64_t code)
{
    // The six certificate codes are taken as a range; -1200, just outside it, is a failed SSL
    // connection and has its own case. A code not listed, such as -1, falls to kWebErrorUnknown.
    if (code >= -1206 && code <= -1201)
        return kWebErrorBadCertificate;
    switch (code)
    {
    case -1200: return kWebErrorSslConnect;
    case -1102: return kWebErrorCannotRead;
    case -1016:
    case -1015: return kWebErrorContentEncoding;
    case -1010: return kWebErrorInvalidRedirect;
    case -1009: return kWebErrorNoInternet;
    case -1007: return kWebErrorRedirectLimitExceeded;
    case -1004: return kWebErrorCannotConnect;
    case -1003: return kWebErrorCannotResolveHost;
    // The platform's time-out is what a script must be able to tell apart.
    case -1001: return kWebErrorTimeout;
    case -999: return kWebErrorAborted;
    case -3003: return kWebErrorCannotWrite;
    case -72007: return kWebErrorTimeout;
    case 122: return kWebErrorLoginFailed;
    case 300: return kWebErrorNoSslSupport;
    case 303: return kWebErrorInvalidHeaderName;
    case 305: return kWebErrorMalformedUrl;
    case 306: return kWebErrorCannotResolveProxy;
    default: return kWebErrorUnknown;
    }
}

std::int32_t TransportiPhone::Start(const char* url, std::int64_t notice, std::int32_t method,
                                    const std::string& customMethod, bool, bool, const HeaderHelper* headers,
                                    UploadHandler* uploadHandler, DownloadHandler* downloadHandler,
                                    ResponseRecord* responseRecord, bool blocking)
{
    // The aborted mark is never cleared, so once a live connection has been aborted this transport
    // starts no further hop.
    if (IsAborted())
        return kWebErrorAborted;
    if (headers != nullptr)
    {
        if (const std::int32_t refused = CheckHeaders(*headers); refused != kWebErrorNone)
            return Refuse(refused);
    }
    const WWWConnectionFunctions* shell = GetWWWConnectionFunctions();
    if (shell == nullptr)
        return Refuse(kWebErrorNotImplemented);
    const char* methodText = MethodText(method, customMethod);
    const NSMutableDictionary dictionary = headers != nullptr ? MakeHeaderDictionary(*headers) : NSMutableDictionary();

    // The body is read before the connection exists, so a failed read leaves
    // nothing started.
    dynamic_array<std::uint8_t> body(kMemTempAlloc);
    // With nothing remaining, Read is not called at all. This matters for an empty
    // UploadHandlerRaw, whose Read answers kReadFailed: its transfer goes ahead without a body.
    if (uploadHandler != nullptr)
    {
        const std::uint64_t wanted = uploadHandler->GetRemaining();
        body.reserve(std::size_t(wanted));
        std::uint64_t read = 0;
        while (read < wanted)
        {
            body.resize_uninitialized(std::size_t(wanted));
            const std::uint64_t got = uploadHandler->Read(body.data() + read, 1, wanted - read);
            // Tested before the sum below, since kReadFailed is a large number that would
            // otherwise be added as a byte count.
            if (got == UploadHandler::kReadFailed)
                return kWebErrorAborted;
            // A source may end early: with 10 wanted and reads of 6 and then 0, the loop stops and
            // the body is cut to 6 bytes.
            if (got == 0)
                break;
            read += got;
        }
        body.resize_uninitialized(std::size_t(read));
    }

    // The old connection goes before the new handlers are stored, so a late callback from the
    // previous hop cannot write into this hop's handler or record.
    DestroyConnection();
    void* connection = shell->create(this, methodText, headers != nullptr ? &dictionary : nullptr, url);
    bool abortedMeanwhile;
    {
        // The handlers and the connection are published together, and before start, so the first
        // callback already finds them in place.
        std::lock_guard<std::mutex> lock(m_Lock);
        // An abort that came while there was no connection left only its
        // code; it must still keep this one from running.
        abortedMeanwhile = GetErrorCode() == kWebErrorAborted;
        m_UploadHandler = uploadHandler;
        m_DownloadHandler = downloadHandler;
        m_ResponseRecord = responseRecord;
        // The notice is wanted just for -1 and with a handler to receive it; OnData or OnFinish
        // clears it when the end is told.
        m_CompletionNotice = notice == -1 && downloadHandler != nullptr;
        m_Connection = abortedMeanwhile ? nullptr : connection;
    }
    if (abortedMeanwhile)
    {
        if (connection != nullptr)
            shell->destroy(connection);
        return kWebErrorAborted;
    }
    // The shell gives no reason when create returns null, and it is reported as a malformed URL.
    if (connection == nullptr)
        return Refuse(kWebErrorMalformedUrl);
    shell->start(connection, body.empty() ? nullptr : body.data(), std::uint32_t(body.size()), blocking);
    // An error callback may already have come on the connection's thread, so the code is read
    // again and not assumed to be none.
    return GetErrorCode();
}

std::int32_t TransportiPhone::Refuse(std::int32_t code)
{
    // The code must be one that GetWebErrorMessage has a text for, because a null pointer cannot
    // be assigned to the string. The text is stored before the code, so a reader who sees the code
    // finds its message.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ErrorText = GetWebErrorMessage(code);
    m_ErrorCode.store(code, std::memory_order_release);
    return code;
}

std::int32_t TransportiPhone::Wait()
{
    void* connection;
    {
        // Only the pointer is fetched under the lock. Waiting with it held would block the
        // callbacks that have to run before the connection can end. The owner both waits and
        // destroys, so the pointer stays valid meanwhile.
        std::lock_guard<std::mutex> lock(m_Lock);
        connection = m_Connection;
    }
    const WWWConnectionFunctions* shell = GetWWWConnectionFunctions();
    if (connection != nullptr && shell != nullptr)
        shell->wait(connection);
    return GetErrorCode();
}

bool TransportiPhone::IsFinished()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const WWWConnectionFunctions* shell = GetWWWConnectionFunctions();
    // False also when there is no connection, so a refused hop never counts as finished;
    // HasConnection and the error code tell the two apart.
    return m_Connection != nullptr && shell != nullptr && shell->isDone(m_Connection);
}

bool TransportiPhone::HasConnection()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Connection != nullptr;
}

void TransportiPhone::Abort()
{
    // Stored before the lock is taken, which closes the race with Start. If Start publishes first,
    // this call finds the connection and aborts it; if this call gets the lock first, Start sees
    // the code in its own locked section and destroys the new connection unstarted.
    m_ErrorCode.store(kWebErrorAborted, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Connection != nullptr)
    {
        // Marked before the shell is told, so a data callback waiting for the lock sees it and
        // drops its bytes.
        m_Aborted.store(true, std::memory_order_release);
        if (const WWWConnectionFunctions* shell = GetWWWConnectionFunctions())
            shell->abort(m_Connection);
    }
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Abort();
}

void TransportiPhone::Cancel()
{
    // Stops the connection but sets no error code or aborted mark and does not tell the download
    // handler; Abort does all three.
    std::lock_guard<std::mutex> lock(m_Lock);
    const WWWConnectionFunctions* shell = GetWWWConnectionFunctions();
    if (m_Connection != nullptr && shell != nullptr)
        shell->abort(m_Connection);
}

void TransportiPhone::DestroyConnection()
{
    void* connection;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        connection = m_Connection;
        // Cleared in the same locked step, so a second call does nothing and Abort cannot reach a
        // connection that is being destroyed.
        m_Connection = nullptr;
    }
    // Outside the lock: destroying waits for a callback in progress, which
    // may itself be waiting for the lock.
    const WWWConnectionFunctions* shell = GetWWWConnectionFunctions();
    if (connection != nullptr && shell != nullptr)
        shell->destroy(connection);
}

std::int64_t TransportiPhone::GetResponseStatus()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // -1 stands for no record. After OnError the record holds the platform's code, so a negative
    // value can also be a failure such as -1001.
    return m_ResponseRecord != nullptr ? m_ResponseRecord->status.GetStatusCode() : -1;
}

std::string TransportiPhone::GetErrorText()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ErrorText;
}

void TransportiPhone::OnResponse(std::int32_t status, std::uint32_t expectedLength, const char* headerText)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_ResponseRecord != nullptr)
    {
        m_ResponseRecord->status.SetStatusCode(status);
        if (headerText != nullptr)
            m_ResponseRecord->headers.ParseHeaders(headerText);
    }
    // A length of 0 is not passed on, so the handler is not told to expect an empty body.
    if (expectedLength != 0 && m_DownloadHandler != nullptr && !IsAborted())
        m_DownloadHandler->ReceiveContentLength(expectedLength);
}

void TransportiPhone::OnData(const void* bytes, std::uint32_t length, std::uint32_t expectedLength)
{
    // A first look without the lock, so that pieces arriving after an abort return at once.
    if (IsAborted())
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    // Abort may have come while this callback waited for the lock.
    if (IsAborted())
        return;
    const std::int64_t status = m_ResponseRecord != nullptr ? m_ResponseRecord->status.GetStatusCode() : -1;
    // The body of a redirect answer is dropped, so it does not mix with the content of the final
    // hop. OnResponse must have stored this hop's status first.
    if (StatusHelper::IsRedirectStatus(status) || m_DownloadHandler == nullptr)
        return;
    if (expectedLength != 0)
        m_DownloadHandler->ReceiveContentLength(expectedLength);
    const std::uint32_t taken = m_DownloadHandler->ReceiveData(bytes, length);
    // Taking less than was offered ends the transfer only when the handler reports lack of memory
    // and no earlier error stands, so the first error is kept.
    if (taken < length && m_DownloadHandler->GetCompletionError() == kWebErrorOutOfMemory &&
        GetErrorCode() == kWebErrorNone)
    {
        // The rest of the body has nowhere to go: stop the transfer.
        m_ErrorCode.store(kWebErrorOutOfMemory, std::memory_order_release);
        m_ErrorText = GetWebErrorMessage(kWebErrorOutOfMemory);
        if (const WWWConnectionFunctions* shell = GetWWWConnectionFunctions(); shell != nullptr && m_Connection != nullptr)
            shell->abort(m_Connection);
        // An aborted connection reports no end, so the end is told here.
        if (m_CompletionNotice)
        {
            // Cleared before the call, so an OnFinish that still arrives does not complete the
            // content twice.
            m_CompletionNotice = false;
            m_DownloadHandler->CompleteContent();
        }
    }
}

void TransportiPhone::OnError(std::int32_t code, const char* text)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The record gets the raw platform code and m_ErrorCode the mapped one: -1001 leaves status
    // -1001 and kWebErrorTimeout.
    if (m_ResponseRecord != nullptr)
        m_ResponseRecord->status.SetStatusCode(code);
    if (text != nullptr)
        m_ErrorText = text;
    m_ErrorCode.store(MapPlatformError(code), std::memory_order_release);
}

void TransportiPhone::OnFinish()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_CompletionNotice)
    {
        m_CompletionNotice = false;
        // After an abort the notice is used up without a call, so aborted content is not reported
        // as complete.
        if (m_DownloadHandler != nullptr && !IsAborted())
            m_DownloadHandler->CompleteContent();
    }
    // The connection has ended, so the handler is let go; a later Abort no longer touches it.
    m_DownloadHandler = nullptr;
}

void TransportiPhone::OnBytesSent(std::uint32_t totalBytesSent)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The count is the total so far, not an increase: 40 and then 100 means 100 bytes sent.
    if (m_UploadHandler != nullptr)
        m_UploadHandler->OnBytesSent(totalBytesSent);
}
