/*
 * Declares the native entry points that script objects call for web requests, upload handlers and
 * download handlers. Each function receives the script object as self and finds its native object
 * through it. A handler is created on its own script object and then attached to a request with
 * set_uploadHandler or set_downloadHandler; the request is configured, started with InternalBegin
 * and watched through its getters. Flags and numbered choices cross as 32-bit integers, so a
 * signature here must keep the width that its script side calls with.
 */
#pragma once
// The internal calls behind the script web request and its handlers
// (OrvanEngine.Networking). Each script object holds its native object in
// its first field and one reference to it from the create call to the
// destroy call; the destroy calls may be repeated. A null or destroyed
// receiver raises System.NullReferenceException "<Class> has already been
// destroyed"; a change to a request that was sent raises
// System.InvalidOperationException. Main thread.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>

// A declaration is enough because the hash crosses as a pointer; code that reads it needs the full
// type.
struct Hash128;

// UploadHandler, UploadHandlerRaw
void UploadHandler_InternalCreateRaw(ScriptingObjectPtr self, ScriptingArrayPtr data);
void UploadHandler_InternalDestroy(ScriptingObjectPtr self);
void UploadHandlerRaw_InternalSetContentType(ScriptingObjectPtr self, ScriptingStringPtr contentType);

// DownloadHandler
void DownloadHandler_INTERNAL_CALL_InternalCreateAssetBundle(ScriptingObjectPtr self, ScriptingStringPtr url,
                                                             Hash128* hash, std::uint32_t crc);
// This form has no hash to pass; url and crc are given as in the call above.
void DownloadHandler_InternalCreateAssetBundle(ScriptingObjectPtr self, ScriptingStringPtr url, std::uint32_t crc);
// The audio type is a bare integer, so the compiler cannot catch a numbering that differs between
// the two sides.
void DownloadHandler_InternalCreateAudioClip(ScriptingObjectPtr self, ScriptingStringPtr url, std::int32_t audioType);
void DownloadHandler_InternalCreateBuffer(ScriptingObjectPtr self);
void DownloadHandler_InternalCreateTexture(ScriptingObjectPtr self, std::int32_t readable);
// Ends a handler from any of the five create calls above; it is not told which kind it gets.
void DownloadHandler_InternalDestroy(ScriptingObjectPtr self);

// OrvanWebRequest
std::int32_t OrvanWebRequest_get_chunkedTransfer(ScriptingObjectPtr self);
std::int32_t OrvanWebRequest_get_isDone(ScriptingObjectPtr self);
std::int32_t OrvanWebRequest_get_isError(ScriptingObjectPtr self);
std::int32_t OrvanWebRequest_get_isModifiable(ScriptingObjectPtr self);
std::int32_t OrvanWebRequest_get_useHttpContinue(ScriptingObjectPtr self);
// The error has two forms: this number, and the text from get_error.
std::int32_t OrvanWebRequest_InternalGetError(ScriptingObjectPtr self);
std::int32_t OrvanWebRequest_InternalGetMethod(ScriptingObjectPtr self);
std::int32_t OrvanWebRequest_get_redirectLimit(ScriptingObjectPtr self);
std::int64_t OrvanWebRequest_get_responseCode(ScriptingObjectPtr self);
float OrvanWebRequest_get_downloadProgress(ScriptingObjectPtr self);
float OrvanWebRequest_get_uploadProgress(ScriptingObjectPtr self);
ScriptingStringPtr OrvanWebRequest_GetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name);
ScriptingStringPtr OrvanWebRequest_GetResponseHeader(ScriptingObjectPtr self, ScriptingStringPtr name);
ScriptingStringPtr OrvanWebRequest_InternalGetCustomMethod(ScriptingObjectPtr self);
ScriptingStringPtr OrvanWebRequest_InternalGetUrl(ScriptingObjectPtr self);
ScriptingStringPtr OrvanWebRequest_get_error(ScriptingObjectPtr self);
// Gives the names to pass to GetResponseHeader one by one when a caller wants all the response
// headers.
ScriptingArrayPtr OrvanWebRequest_InternalGetResponseHeaderKeys(ScriptingObjectPtr self);
// Byte counts are 64-bit, so a body past 4 GiB does not wrap.
std::uint64_t OrvanWebRequest_get_downloadedBytes(ScriptingObjectPtr self);
std::uint64_t OrvanWebRequest_get_uploadedBytes(ScriptingObjectPtr self);
void OrvanWebRequest_InternalAbort(ScriptingObjectPtr self);
void OrvanWebRequest_InternalCreate(ScriptingObjectPtr self);
void OrvanWebRequest_InternalDestroy(ScriptingObjectPtr self);
void OrvanWebRequest_InternalSetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method);
void OrvanWebRequest_InternalSetMethod(ScriptingObjectPtr self, std::int32_t method);
void OrvanWebRequest_InternalSetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name,
                                              ScriptingStringPtr value);
void OrvanWebRequest_InternalSetUrl(ScriptingObjectPtr self, ScriptingStringPtr url);
void OrvanWebRequest_set_chunkedTransfer(ScriptingObjectPtr self, std::int32_t chunked);
// Takes the handler's script object, not its native one; get_downloadHandler likewise returns a
// script object.
void OrvanWebRequest_set_downloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler);
void OrvanWebRequest_set_redirectLimit(ScriptingObjectPtr self, std::int32_t limit);
void OrvanWebRequest_set_uploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler);
void OrvanWebRequest_set_useHttpContinue(ScriptingObjectPtr self, std::int32_t use);
ScriptingObjectPtr OrvanWebRequest_InternalBegin(ScriptingObjectPtr self);
ScriptingObjectPtr OrvanWebRequest_get_downloadHandler(ScriptingObjectPtr self);
ScriptingObjectPtr OrvanWebRequest_get_uploadHandler(ScriptingObjectPtr self);
