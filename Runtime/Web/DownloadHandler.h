#pragma once
// The body sink of a web transfer. Shared like the upload handler. The
// transport's thread calls ReceiveContentLength and ReceiveData; the owner's
// thread Prepare, CompleteContent, Abort and the completion queries; any
// thread reads the done flag, the sizes and the progress, which are kept in
// atomics so that a reader never sees a torn value.

#include "Runtime/Core/Containers/dynamic_array.h"

#include "Runtime/Web/ScriptingWrapperHandle.h"
#include "Runtime/Web/WebRequestMemory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class DownloadHandler : public WebRequestAllocated
{
public:
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // The script wrapper that owns the creator's reference.
    ScriptingWrapperHandle& GetScriptingWrapper() { return m_Wrapper; }
    void OnAssignScriptingObject(ScriptingObjectPtr wrapper) { m_Wrapper.Assign(wrapper); }
    void OnReleaseScriptingObject() { m_Wrapper.Free(); }

    // Bytes consumed.
    virtual std::uint32_t ReceiveData(const void* data, std::uint32_t length) = 0;
    virtual void ReceiveContentLength(std::uint64_t length) = 0;
    virtual void CompleteContent() = 0;
    virtual const std::uint8_t* GetData() = 0;
    virtual std::uint64_t GetExpectedSize() const = 0;
    virtual std::uint64_t GetSize() const = 0;
    virtual float GetProgress() const = 0;
    // Before the first hop; 1 completes the transfer without one.
    virtual std::int32_t Prepare() { return 0; }
    virtual void Abort() {}
    virtual bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // After CompleteContent.
    virtual std::int32_t GetCompletionError() { return 0; }
    virtual bool IsBusy() const { return false; }

    std::uint64_t GetReceivedBytes() const { return m_Received.load(std::memory_order_relaxed); }

protected:
    DownloadHandler() = default;
    virtual ~DownloadHandler() = default;

    void MarkDone() { m_Done.store(true, std::memory_order_release); }
    void AddReceived(std::uint64_t count) { m_Received.fetch_add(count, std::memory_order_relaxed); }

private:
    ScriptingWrapperHandle m_Wrapper;
    std::atomic<bool> m_Done{false};
    std::atomic<std::int32_t> m_RefCount{1};
    std::atomic<std::uint64_t> m_Received{0};
};

// Bytes kept in memory. Without an announced length the buffer grows by at
// least doubling, and progress follows that growth.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    DownloadHandlerBuffer();

    std::uint32_t ReceiveData(const void* data, std::uint32_t length) override;
    // Reserves the announced length at once; when memory is short the
    // transfer fails with 13 (GetCompletionError) instead of ending the
    // process.
    void ReceiveContentLength(std::uint64_t length) override;
    void CompleteContent() override { MarkDone(); }
    const std::uint8_t* GetData() override { return m_Buffer.data(); }
    std::uint64_t GetExpectedSize() const override { return m_Capacity.load(std::memory_order_acquire); }
    std::uint64_t GetSize() const override { return m_Size.load(std::memory_order_acquire); }
    float GetProgress() const override;
    std::int32_t GetCompletionError() override;
    bool IsOutOfMemory() const { return m_OutOfMemory.load(std::memory_order_acquire); }

protected:
    // Appends; false when memory ran out (nothing is appended then).
    bool Append(const void* data, std::uint32_t length);
    bool Reserve(std::uint64_t length);

private:
    void PublishSizes();
    // The first write to a fresh page pays for the page; for a large buffer a
    // background worker makes the pages just ahead of the received bytes
    // ready, so the transport's thread only copies. Transport's thread.
    void RequestPrefault();
    static void PrefaultJob(void* handler);
    void Prefault();

    dynamic_array<std::uint8_t> m_Buffer;
    std::atomic<std::uint64_t> m_Size{0};
    std::atomic<std::uint64_t> m_Capacity{0};
    std::atomic<bool> m_OutOfMemory{false};

    // Held while pages are made ready and while the buffer moves, so that
    // no page of freed memory is touched.
    std::mutex m_PrefaultLock;
    std::uint8_t* m_PrefaultData = nullptr;  // the buffer the offsets below are of; null: none
    std::size_t m_PrefaultLimit = 0;         // its capacity
    // Bytes from the buffer's start whose pages are ready; written under the
    // lock, read by the transport's thread to decide on the next request.
    std::atomic<std::size_t> m_Prefaulted{0};
    std::atomic<bool> m_PrefaultQueued{false};
};

// Bytes kept for an audio clip made from them.
class DownloadHandlerAudioClip : public DownloadHandlerBuffer
{
public:
    DownloadHandlerAudioClip(std::string url, std::int32_t audioType)
        : m_Url(std::move(url)), m_AudioType(audioType) {}

    const std::string& GetUrl() const { return m_Url; }
    std::int32_t GetAudioType() const { return m_AudioType; }

private:
    std::string m_Url;
    std::int32_t m_AudioType;
};

class Texture2D;

// What the texture handler needs of the texture code: a texture decoded
// from downloaded bytes (the placeholder image for bytes it cannot decode;
// null when no texture can be made), and the main-thread step that gives it
// its id and uploads it. Registered by the texture code; without it no
// texture is made.
struct DownloadTextureInterface
{
    Texture2D* (*createTextureFromDownload)(const std::uint8_t* bytes, std::size_t size, bool nonReadable);
    void (*finishOnMainThread)(Texture2D* texture);
};
void SetDownloadTextureInterface(const DownloadTextureInterface* textures);

// Bytes decoded into a texture when the transfer completes; the worker
// waits while the main thread finishes the texture.
class DownloadHandlerTexture : public DownloadHandlerBuffer
{
public:
    explicit DownloadHandlerTexture(bool readable) : m_NonReadable(!readable) {}

    void CompleteContent() override;
    Texture2D* GetTexture() const { return m_Texture; }

private:
    Texture2D* m_Texture = nullptr;
    bool m_NonReadable;
};

class StreamedAssetBundle;

// Bytes streamed straight into a bundle load (the download object's bundle
// stream, WWW.h); nothing is kept here.
class DownloadHandlerAssetBundle : public DownloadHandler
{
public:
    DownloadHandlerAssetBundle(const char* url, std::uint32_t crc);
    // With a hash the bundle may come from the cache.
    DownloadHandlerAssetBundle(const char* url, std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc);

    std::uint32_t ReceiveData(const void* data, std::uint32_t length) override;
    void ReceiveContentLength(std::uint64_t) override {}
    void CompleteContent() override;
    const std::uint8_t* GetData() override { return nullptr; }
    std::uint64_t GetExpectedSize() const override { return GetSize(); }
    std::uint64_t GetSize() const override;
    float GetProgress() const override;
    std::int32_t Prepare() override;
    void Abort() override;
    // Once the bundle is made or refused (the stream's answer).
    bool IsDone() const override;
    // 19 when nothing arrived, 2 for bytes that made no bundle.
    std::int32_t GetCompletionError() override;
    // While a streamed bundle waits for the frame loop to make it.
    bool IsBusy() const override;

    enum State : std::int32_t
    {
        kStateFailed = -1,
        kStateNotPrepared = 0,
        kStateStreaming = 1,
        kStateFinished = 2,
    };
    State GetState() const { return m_State.load(std::memory_order_acquire); }

protected:
    ~DownloadHandlerAssetBundle() override;

private:
    void CreateStream(const char* url, std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc, bool cached);
    void Fail(const std::string& reason);

    // One reference of the handler's own (the stream holds another until
    // its last piece); dropped by Abort.
    StreamedAssetBundle* m_Stream = nullptr;
    bool m_FromCache = false;
    std::atomic<State> m_State{kStateNotPrepared};
    mutable std::mutex m_StreamLock;
};
