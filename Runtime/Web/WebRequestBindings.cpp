/*
 * Gives scripts their entry points for creating, describing, sending and querying web requests and
 * handlers. A script object carries its native object in a cached pointer: create calls store it
 * along with the creator's reference, destroy calls clear it and release. In between, Request or
 * Modifiable turns the script object into the native request, and misuse raises a managed
 * exception. Setters need an unsent request, and reads of the response take the transport's record
 * lock because the job adds records while it runs.
 */
#include "Runtime/Web/WebRequestBindings.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Web/WebErrors.h"
#include "Runtime/Web/WebRequest.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr const char* kRequestDestroyed = "OrvanWebRequest has already been destroyed";
constexpr const char* kUploadHandlerDestroyed = "UploadHandler has already been destroyed";
constexpr const char* kUploadHandlerRawDestroyed = "UploadHandlerRaw has already been destroyed";
constexpr const char* kDownloadHandlerDestroyed = "DownloadHandler has already been destroyed";

// The resolved pointer is dereferenced at once, so this relies on ResolveScriptingCompanion
// raising with the given message when InternalDestroy has cleared the pointer.
OrvanWebRequest& Request(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceException("%s", kRequestDestroyed);
    return *ResolveScriptingCompanion<OrvanWebRequest>(self, kRequestDestroyed);
}

// The request, unsent: else the setter's own message.
OrvanWebRequest& Modifiable(ScriptingObjectPtr self, const char* sentMessage)
{
    // Passes in state 1 only. Each setter brings its own text, so the script learns which setting
    // came too late.
    OrvanWebRequest& request = Request(self);
    if (!request.IsModifiable())
        RaiseInvalidOperationException("%s", sentMessage);
    return request;
}

// The message is an argument to "%s", so a percent sign in it is not read as a format. A code
// without a message raises with an empty text.
void RaiseForError(std::int32_t error)
{
    const char* message = GetWebErrorMessage(error);
    RaiseInvalidOperationException("%s", message != nullptr ? message : "");
}

void RaiseOnError(std::int32_t error)
{
    if (error != kWebErrorNone)
        RaiseForError(error);
}

std::string Utf8(ScriptingStringPtr text)
{
    return ScriptingStringToUTF8(text);
}

ScriptingStringPtr NewString(const std::string& text)
{
    return NewScriptingStringWithLength(text.data(), text.size());
}

// A handler made by a create call: the script object takes the creator's
// reference and the handler keeps its wrapper.
template <class Handler>
void BindHandler(ScriptingObjectPtr self, Handler* handler)
{
    SetCachedPtrOnScriptingObject(self, handler);
    handler->OnAssignScriptingObject(self);
}

template <class Handler>
void DestroyHandler(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    auto* handler = static_cast<Handler*>(GetCachedPtrFromScriptingObject(self));
    if (handler == nullptr)
        return;
    // The wrapper link goes first, then the pointer, then the reference, since Release may destroy
    // the handler and the script object must not lead to it afterwards. A second destroy finds a
    // null pointer and returns. A request that holds the handler keeps it alive past this call.
    handler->OnReleaseScriptingObject();
    SetCachedPtrOnScriptingObject(self, nullptr);
    handler->Release();
}

template <class Handler>
ScriptingObjectPtr HandlerWrapper(Handler* handler, const char* destroyedMessage)
{
    if (handler == nullptr)
        return nullptr;
    // DestroyHandler cuts this link while a request may still hold the handler. Such a handler
    // raises the destroyed message, whereas a request with no handler gives null.
    ScriptingObjectPtr wrapper = handler->GetScriptingWrapper().Get();
    if (wrapper == nullptr)
        RaiseNullReferenceException("%s", destroyedMessage);
    return wrapper;
}

float HandlerProgress(OrvanWebRequest& request, float progressInFlight)
{
    const std::int32_t state = request.GetState();
    if (state == kWebRequestCreated)
        return -1.0f;
    if (state >= kWebRequestDone)
        return 1.0f;
    return progressInFlight;
}
} // namespace

// ---- UploadHandler ----

void UploadHandler_InternalCreateRaw(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    // Null and empty differ: a null array makes a handler with a null pointer and length 0, an
    // array of length 0 raises.
    if (data != nullptr && GetScriptingArrayLength(data) <= 0)
        RaiseArgumentException("%s", "Cannot create a data handler without payload data");
    const std::int32_t length = data != nullptr ? GetScriptingArrayLength(data) : 0;
    const void* bytes = data != nullptr ? ScriptingArrayElementAddress(data, 0, 1) : nullptr;
    BindHandler(self, new UploadHandlerRaw(bytes, std::uint64_t(length)));
}

void UploadHandler_InternalDestroy(ScriptingObjectPtr self)
{
    DestroyHandler<UploadHandler>(self);
}

void UploadHandlerRaw_InternalSetContentType(ScriptingObjectPtr self, ScriptingStringPtr contentType)
{
    if (self == nullptr)
        RaiseNullReferenceException("%s", kUploadHandlerRawDestroyed);
    // The job reads this type when it starts, and uses it only if the request has no Content-Type
    // header of its own.
    ResolveScriptingCompanion<UploadHandler>(self, kUploadHandlerRawDestroyed)->SetContentType(Utf8(contentType));
}

// ---- DownloadHandler ----

void DownloadHandler_INTERNAL_CALL_InternalCreateAssetBundle(ScriptingObjectPtr self, ScriptingStringPtr url,
                                                             Hash128* hash, std::uint32_t crc)
{
    // A null hash is passed on as a default-built Hash128.
    const Hash128 value = hash != nullptr ? *hash : Hash128{};
    BindHandler(self, new DownloadHandlerAssetBundle(Utf8(url).c_str(), value.Word(0), value.Word(1), crc));
}

void DownloadHandler_InternalCreateAssetBundle(ScriptingObjectPtr self, ScriptingStringPtr url, std::uint32_t crc)
{
    BindHandler(self, new DownloadHandlerAssetBundle(Utf8(url).c_str(), crc));
}

void DownloadHandler_InternalCreateAudioClip(ScriptingObjectPtr self, ScriptingStringPtr url, std::int32_t audioType)
{
    BindHandler(self, new DownloadHandlerAudioClip(Utf8(url), audioType));
}

void DownloadHandler_InternalCreateBuffer(ScriptingObjectPtr self)
{
    BindHandler(self, new DownloadHandlerBuffer());
}

void DownloadHandler_InternalCreateTexture(ScriptingObjectPtr self, std::int32_t readable)
{
    // The script's flag arrives as a 32-bit integer, and any value but 0 counts as true.
    BindHandler(self, new DownloadHandlerTexture(readable != 0));
}

void DownloadHandler_InternalDestroy(ScriptingObjectPtr self)
{
    DestroyHandler<DownloadHandler>(self);
}

// ---- OrvanWebRequest: lifetime and sending ----

void OrvanWebRequest_InternalCreate(ScriptingObjectPtr self)
{
    OrvanWebRequest* request = OrvanWebRequest::Create();
    // Create returns null until the module is initialized. The cached pointer is then not set, and
    // the script gets log entries instead of an exception.
    if (request == nullptr)
    {
        ReportLogEntry("Unable to initialize OrvanWebRequest", 0, "", 0, kLogModeError, 0);
        return;
    }
    // The script object now owns the creator's reference, which InternalDestroy gives back.
    SetCachedPtrOnScriptingObject(self, request);
}

void OrvanWebRequest_InternalDestroy(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    auto* request = static_cast<OrvanWebRequest*>(GetCachedPtrFromScriptingObject(self));
    if (request == nullptr)
        return;
    // A finished request is aborted too: its handler may still be streaming.
    request->Abort();
    // Cleared before the release, so a later call on this object cannot reach a deleted request.
    // The release need not be the last one: a running job and the operation hold references of
    // their own.
    SetCachedPtrOnScriptingObject(self, nullptr);
    request->Release();
}

ScriptingObjectPtr OrvanWebRequest_InternalBegin(ScriptingObjectPtr self)
{
    OrvanWebRequest& request =
        Modifiable(self, "OrvanWebRequest has already been sent; cannot begin sending the request again");
    const ScriptingClassPtr operationClass = GetCoreScriptingClasses().m_AsyncOperation;
    // Made before the send, so the operation can go straight into it. Without the class there is
    // no wrapper, but the request is sent anyway.
    ScriptingObjectPtr wrapper = operationClass != nullptr ? NewScriptingObject(operationClass) : nullptr;
    std::int32_t error = kWebErrorNone;
    OrvanWebRequestAsyncOperation* operation = SendWebRequest(request, error);
    // RaiseForError has to leave this function, as the lines below use the operation without
    // another null check.
    if (operation == nullptr)
        RaiseForError(error);
    if (wrapper == nullptr)
    {
        // Sent all the same; the script has nothing to wait on.
        operation->Release();
        return nullptr;
    }
    // The wrapper takes over the caller's reference from SendWebRequest. The request's own
    // reference is separate and goes once the completion has run.
    SetCachedPtrOnScriptingObject(wrapper, operation);
    return wrapper;
}

void OrvanWebRequest_InternalAbort(ScriptingObjectPtr self)
{
    // Allowed in any state. It does not finish the request by itself: isDone stays 0 until the job
    // has passed through Complete, and an unsent request stays in state 1.
    Request(self).Abort();
}

// ---- OrvanWebRequest: description ----

void OrvanWebRequest_InternalSetMethod(ScriptingObjectPtr self, std::int32_t method)
{
    // SetMethod also clears the custom method text, so a text set earlier does not linger.
    Modifiable(self, "OrvanWebRequest has already been sent and its request method can no longer be altered")
        .SetMethod(method);
}

void OrvanWebRequest_InternalSetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method)
{
    OrvanWebRequest& request =
        Modifiable(self, "OrvanWebRequest has already been sent and its request method can no longer be altered");
    std::string text = Utf8(method);
    // Asked again after the string conversion because SetCustomMethod, unlike the header and
    // redirect setters, does not check the state itself.
    if (!request.IsModifiable())
        RaiseForError(kWebErrorCannotModify);
    // Stores the text and switches the method to 4. The text is not judged here; one that is not
    // an HTTP token fails when the hop starts, with error 36.
    request.SetCustomMethod(std::move(text));
}

std::int32_t OrvanWebRequest_InternalGetMethod(ScriptingObjectPtr self)
{
    return Request(self).GetMethod();
}

ScriptingStringPtr OrvanWebRequest_InternalGetCustomMethod(ScriptingObjectPtr self)
{
    // Empty when no custom method was set or a plain method was set after it.
    return NewString(Request(self).GetCustomMethod());
}

void OrvanWebRequest_InternalSetUrl(ScriptingObjectPtr self, ScriptingStringPtr url)
{
    OrvanWebRequest& request =
        Modifiable(self, "OrvanWebRequest has already been sent and its URL cannot be altered");
    std::string text = Utf8(url);
    if (!request.IsModifiable())
        RaiseForError(kWebErrorCannotModify);
    // Any text is accepted here. A URL that cannot be sent ends the request later, in the job,
    // with error 5.
    request.SetUrl(std::move(text));
}

ScriptingStringPtr OrvanWebRequest_InternalGetUrl(ScriptingObjectPtr self)
{
    // After a followed redirect this is the new URL, not the one the script set. GetUrl copies it
    // under the record lock, as the job may be replacing it.
    return NewString(Request(self).GetUrl());
}

std::int32_t OrvanWebRequest_get_useHttpContinue(ScriptingObjectPtr self)
{
    return Request(self).GetUseHttpContinue() ? 1 : 0;
}

void OrvanWebRequest_set_useHttpContinue(ScriptingObjectPtr self, std::int32_t use)
{
    Modifiable(self, "OrvanWebRequest has already been sent and its 100-Continue setting cannot be altered")
        .SetUseHttpContinue(use != 0);
}

std::int32_t OrvanWebRequest_get_chunkedTransfer(ScriptingObjectPtr self)
{
    return Request(self).GetChunkedTransfer() ? 1 : 0;
}

void OrvanWebRequest_set_chunkedTransfer(ScriptingObjectPtr self, std::int32_t chunked)
{
    Modifiable(self,
               "OrvanWebRequest has already been sent and its chunked transfer encoding setting cannot be altered")
        .SetChunkedTransfer(chunked != 0);
}

std::int32_t OrvanWebRequest_get_redirectLimit(ScriptingObjectPtr self)
{
    return Request(self).GetRedirectLimit();
}

void OrvanWebRequest_set_redirectLimit(ScriptingObjectPtr self, std::int32_t limit)
{
    OrvanWebRequest& request =
        Modifiable(self, "OrvanWebRequest has already been sent and its redirect limit cannot be altered");
    // 128 passes and 129 raises here. What passes still goes through SetRedirectLimit, whose error
    // code is raised as its message.
    if (limit > 128)
        RaiseArgumentException("%s", "Cannot set a redirect limit higher than 128 redirects");
    RaiseOnError(request.SetRedirectLimit(limit));
}

ScriptingStringPtr OrvanWebRequest_GetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const std::optional<std::string> value = Request(self).GetRequestHeader(Utf8(name));
    // A header that is not set gives null, which a script can tell from an empty value.
    return value ? NewString(*value) : nullptr;
}

void OrvanWebRequest_InternalSetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name,
                                              ScriptingStringPtr value)
{
    OrvanWebRequest& request =
        Modifiable(self, "OrvanWebRequest has already been sent and its request headers cannot be altered");
    // A refused name or value comes back as an error code and is raised with that code's message.
    RaiseOnError(request.SetRequestHeader(Utf8(name), Utf8(value)));
}

// ---- OrvanWebRequest: handlers ----

ScriptingObjectPtr OrvanWebRequest_get_uploadHandler(ScriptingObjectPtr self)
{
    return HandlerWrapper(Request(self).GetUploadHandler(), kUploadHandlerDestroyed);
}

void OrvanWebRequest_set_uploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    OrvanWebRequest& request =
        Modifiable(self, "OrvanWebRequest has already been sent; cannot modify the upload handler");
    // The request takes its own reference, so destroying the handler's script object later does
    // not pull the handler from under a running job.
    RaiseOnError(request.SetUploadHandler(static_cast<UploadHandler*>(GetCachedPtrFromScriptingObject(handler))));
}

ScriptingObjectPtr OrvanWebRequest_get_downloadHandler(ScriptingObjectPtr self)
{
    return HandlerWrapper(Request(self).GetDownloadHandler(), kDownloadHandlerDestroyed);
}

void OrvanWebRequest_set_downloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    OrvanWebRequest& request =
        Modifiable(self, "OrvanWebRequest has already been sent; cannot modify the download handler");
    RaiseOnError(
        request.SetDownloadHandler(static_cast<DownloadHandler*>(GetCachedPtrFromScriptingObject(handler))));
}

// ---- OrvanWebRequest: progress and outcome ----

std::int32_t OrvanWebRequest_get_isModifiable(ScriptingObjectPtr self)
{
    return Request(self).IsModifiable() ? 1 : 0;
}

std::int32_t OrvanWebRequest_get_isDone(ScriptingObjectPtr self)
{
    // Covers states 3 and 4 alike; isError tells them apart.
    return Request(self).IsFinished() ? 1 : 0;
}

std::int32_t OrvanWebRequest_get_isError(ScriptingObjectPtr self)
{
    return Request(self).GetState() == kWebRequestFailed ? 1 : 0;
}

std::int32_t OrvanWebRequest_InternalGetError(ScriptingObjectPtr self)
{
    OrvanWebRequest& request = Request(self);
    // The job rewrites the error code between steps, so it is reported for state 4 only. A request
    // that ended with code 1 is in state 3 and reports 0.
    return request.GetState() == kWebRequestFailed ? request.GetErrorCode() : kWebErrorNone;
}

ScriptingStringPtr OrvanWebRequest_get_error(ScriptingObjectPtr self)
{
    OrvanWebRequest& request = Request(self);
    if (request.GetState() != kWebRequestFailed)
        return nullptr;
    const char* message = GetWebErrorMessage(request.GetErrorCode());
    return message != nullptr ? NewScriptingString(message) : nullptr;
}

std::int64_t OrvanWebRequest_get_responseCode(ScriptingObjectPtr self)
{
    OrvanWebRequest& request = Request(self);
    // -1 means not finished yet. 0 means finished without a response record, as when the URL was
    // refused before the first hop.
    if (!request.IsFinished())
        return -1;
    std::lock_guard<std::mutex> lock(request.GetTransport().GetRecordLock());
    const ResponseRecord* last = request.GetResponses().GetLastResponse();
    return last != nullptr ? last->status.GetStatusCode() : 0;
}

ScriptingStringPtr OrvanWebRequest_GetResponseHeader(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    OrvanWebRequest& request = Request(self);
    // Converted before the lock is taken, and the result after it is dropped, so the job waits
    // only for the lookup. The request need not be finished: while it runs, the answer comes from
    // the newest hop's record.
    const std::string key = Utf8(name);
    std::optional<std::string> value;
    {
        std::lock_guard<std::mutex> lock(request.GetTransport().GetRecordLock());
        if (const ResponseRecord* last = request.GetResponses().GetLastResponse())
            value = last->headers.GetHeader(key);
    }
    return value ? NewString(*value) : nullptr;
}

ScriptingArrayPtr OrvanWebRequest_InternalGetResponseHeaderKeys(ScriptingObjectPtr self)
{
    OrvanWebRequest& request = Request(self);
    if (!request.IsFinished())
        return nullptr;
    // The names are copied out under the lock, and the script array is built from the copy once
    // the lock is gone.
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> lock(request.GetTransport().GetRecordLock());
        if (const ResponseRecord* last = request.GetResponses().GetLastResponse())
            names = last->headers.GetHeaderNames();
    }
    // No response and a response without headers look the same to the script: null, not an empty
    // array.
    if (names.empty())
        return nullptr;
    // The elements are string references, so the element size is that of a pointer.
    ScriptingArrayPtr array =
        NewScriptingArray(GetScriptingCorlibClasses().m_String, sizeof(void*), std::intptr_t(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        ScriptingArraySetReference(array, std::intptr_t(i), NewString(names[i]));
    return array;
}

float OrvanWebRequest_get_uploadProgress(ScriptingObjectPtr self)
{
    OrvanWebRequest& request = Request(self);
    const UploadHandler* handler = request.GetUploadHandler();
    // A missing handler counts as 0 in flight, but the request still shows -1 before sending and 1
    // at the end.
    return HandlerProgress(request, handler != nullptr ? handler->GetProgress() : 0.0f);
}

float OrvanWebRequest_get_downloadProgress(ScriptingObjectPtr self)
{
    OrvanWebRequest& request = Request(self);
    const DownloadHandler* handler = request.GetDownloadHandler();
    return HandlerProgress(request, handler != nullptr ? handler->GetProgress() : 0.0f);
}

std::uint64_t OrvanWebRequest_get_uploadedBytes(ScriptingObjectPtr self)
{
    const UploadHandler* handler = Request(self).GetUploadHandler();
    // This is the handler's read position, not a sum over hops. StartTransfer rewinds the handler
    // before each hop, so the figure can fall back after a redirect.
    return handler != nullptr ? handler->GetReadPosition() : 0;
}

std::uint64_t OrvanWebRequest_get_downloadedBytes(ScriptingObjectPtr self)
{
    const DownloadHandler* handler = Request(self).GetDownloadHandler();
    // Without a download handler the count is 0, even for a finished request.
    return handler != nullptr ? handler->GetReceivedBytes() : 0;
}
