#pragma once
// WWW: the engine's legacy download object, one request with optional post
// data and headers. This is the platform-independent base: creation (with
// the engine-version request header on web URLs), reference counting, the
// error text, priority, the probe that hands downloaded archive bytes to a
// streamed bundle load, and the waiting of a script coroutine on a
// download. The transfer itself belongs to a platform subclass, made through
// the constructor the platform registers (SetWWWPlatformConstructor); until
// one is registered, MemoryWWW (WWWMemorySource.h) serves file URLs.
//
// Threads: chunks arrive on the transport's thread, which calls
// FeedAssetBundleStream; the reference count is atomic and the error text
// has its own lock; the delayed call and the script accessors run on the
// main thread.

#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

class Object;
class FileAccessor;
// The streamed bundle load that a download feeds (defined by the streamed
// bundle loading code, reached through WWWBundleStreamInterface).
class StreamedAssetBundle;

using WWWHeaders = std::map<std::string, std::string>;

inline constexpr const char kWWWVersionHeader[] = "X-Orvan-Version";
inline constexpr int kWWWDefaultPriority = 2;
// GetType of a cached-bundle download, whose data is only taken as a bundle.
inline constexpr int kWWWTypeCachedBundle = 2;

// What the download needs of the streamed bundle load. Registered by that
// code; without it no download is treated as a bundle.
struct WWWBundleStreamInterface
{
    // Whether the file (positioned at 0) starts with an archive signature.
    bool (*isArchiveSignature)(FileAccessor& file);
    // A stream with one reference (label File).
    StreamedAssetBundle* (*create)(const char* url, std::uint64_t hashLow, std::uint64_t hashHigh,
                                    std::uint32_t crc, bool cached);
    void (*retain)(StreamedAssetBundle* stream);
    void (*release)(StreamedAssetBundle* stream);
    void (*feed)(StreamedAssetBundle* stream, const void* bytes, std::size_t count, bool final);
    bool (*isDone)(StreamedAssetBundle* stream);
    // Waits until the stream is done.
    void (*blockUntilDone)(StreamedAssetBundle* stream);
    bool (*hasError)(StreamedAssetBundle* stream);
    std::string (*errorText)(StreamedAssetBundle* stream);
    bool (*isCached)(StreamedAssetBundle* stream);
    std::uint64_t (*archiveSize)(StreamedAssetBundle* stream);
    void (*setPriority)(StreamedAssetBundle* stream, int priority);
    // Opens the stream's bundle from the asset cache before any byte is
    // fed; true ends the stream as if its last piece had come. May be null.
    bool (*loadFromCache)(StreamedAssetBundle* stream);
};
// Kept by pointer; null removes it.
void SetWWWBundleStreamInterface(const WWWBundleStreamInterface* streamInterface);
const WWWBundleStreamInterface* GetWWWBundleStreamInterface();

class WWW;

// Makes the platform download with reference count 1. postData may be null
// (postLength -1); headers are the final request headers.
using WWWPlatformConstructor = WWW* (*)(const char* url, const void* postData, int postLength,
                                        const WWWHeaders& headers, bool cached, std::uint64_t hashLow,
                                        std::uint64_t hashHigh, std::uint32_t crc);
// Null restores the built-in constructor (file URLs only).
void SetWWWPlatformConstructor(WWWPlatformConstructor constructor);

// Called when the awaited download is done: the waiting object and the
// user data given to CallWhenDone.
using WWWResumeFunction = void (*)(Object* waitingObject, void* userData);
using WWWCleanupFunction = void (*)(void* userData);
// The delayed-call callback that polls the download for
// CallWhenDone, for callers that cancel an object's waits.
using WWWPollFunction = int (*)(Object* object, void* userData);
WWWPollFunction GetWWWPollFunction();

class WWW
{
public:
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // The header map is copied; a URL that begins with "http" (case
    // sensitive, so also "https") gets kWWWVersionHeader set to the engine's
    // version, replacing any value the caller gave.
    static WWW* Create(const char* url, const void* postData, int postLength, const WWWHeaders& headers,
                       bool unused, bool cached, std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc);
    // The request headers Create would send for this URL.
    static WWWHeaders PrepareHeaders(const char* url, const WWWHeaders& headers);

    void Retain();
    // At zero the download is destroyed.
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    // The script side's dispose: with asynchronous set, a worker job cancels
    // and releases (at once when there is no job queue); else released now.
    static void ReleaseFromScript(WWW* download, bool asynchronous);

    // Queues a delayed call for the waiting object (none: id 0) that calls
    // resume once the download is done; holds a reference meanwhile. Needs
    // the delayed-call manager: without one, resume runs at once when the
    // download is done already, else the wait is dropped (clean-up only).
    static void CallWhenDone(WWW* download, WWWResumeFunction resume, Object* waitingObject, void* userData,
                             WWWCleanupFunction cleanup);

    // Platform operations.
    virtual const std::uint8_t* GetData() = 0;
    virtual const std::uint8_t* GetPartialData() = 0;
    virtual int GetSize() = 0;
    virtual int GetPartialSize() = 0;
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    // With a bundle stream, the stream's answer; else IsTransferDone.
    virtual bool IsDone();
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // The stored error text, or the bundle stream's error with " URL: " and
    // the URL; null when there is none.
    virtual const char* GetError();
    virtual void SetError(const std::string& error);
    virtual const char* GetUrl() = 0;
    virtual std::string GetResponseHeaders();
    virtual bool IsDownloadComplete() = 0;
    virtual void BlockUntilDone() = 0;
    // 1: the data may be handed to scripts.
    virtual int HasCrossDomainPolicy() { return 1; }
    virtual int GetType() = 0;
    StreamedAssetBundle* GetBundleStream() const { return m_BundleStream; }
    virtual bool IsCachedBundle();
    int GetPriority() const { return m_Priority; }
    virtual void SetPriority(int priority);
    void* GetAttachedObject() const { return m_AttachedObject; }
    void SetAttachedObject(void* object) { m_AttachedObject = object; }
    virtual bool IsTransferDone() = 0;

    // The bundle stream's archive size once known, else 0.
    std::uint64_t GetArchiveSize();

    // Called by the platform subclass per received chunk (final false) and
    // once at the end (final true).
    void FeedAssetBundleStream(bool final);

protected:
    WWW(bool cached, std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc);
    virtual ~WWW();

    void SetResponseHeaders(const std::string& headers) { m_ResponseHeaders = headers; }

private:
    StreamedAssetBundle* m_BundleStream = nullptr;
    bool m_ProbeDone = false;
    int m_BytesFed = 0;
    void* m_AttachedObject = nullptr;
    std::string m_Error GUARDED_BY(m_ErrorLock);
    Mutex m_ErrorLock;
    bool m_Cached;
    std::uint64_t m_HashLow;
    std::uint64_t m_HashHigh;
    std::uint32_t m_ExpectedCRC;
    int m_Priority = kWWWDefaultPriority;
    std::string m_ResponseHeaders;
    std::atomic<std::int32_t> m_RefCount{1};
};
