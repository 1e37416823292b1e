#pragma once
// The body source of a web transfer. Shared by atomic reference count
// between its creator and every transfer it is attached to; the last release
// destroys it under the WebRequest label.

#include "Runtime/Web/ScriptingWrapperHandle.h"
#include "Runtime/Web/WebRequestMemory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class UploadHandler : public WebRequestAllocated
{
public:
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // The script wrapper that owns the creator's reference.
    ScriptingWrapperHandle& GetScriptingWrapper() { return m_Wrapper; }
    void OnAssignScriptingObject(ScriptingObjectPtr wrapper) { m_Wrapper.Assign(wrapper); }
    void OnReleaseScriptingObject() { m_Wrapper.Free(); }

    const std::string& GetContentType() const { return m_ContentType; }
    void SetContentType(std::string contentType) { m_ContentType = std::move(contentType); }

    virtual void Rewind() = 0;
    // Bytes copied; 0 at the end; kReadFailed when there is nothing to read.
    virtual std::uint64_t Read(void* destination, std::uint64_t elementSize, std::uint64_t count) = 0;
    virtual std::uint64_t GetRemaining() const = 0;
    virtual const std::uint8_t* GetData() const = 0;
    virtual std::uint64_t GetReadPosition() const = 0;
    virtual float GetProgress() const = 0;
    // The transport's count of body bytes sent so far.
    virtual void OnBytesSent(std::uint64_t totalBytesSent) { (void)totalBytesSent; }

    static constexpr std::uint64_t kReadFailed = 0xFFFFFFFFu;

protected:
    UploadHandler() = default;
    virtual ~UploadHandler() = default;

private:
    ScriptingWrapperHandle m_Wrapper;
    std::atomic<std::int32_t> m_RefCount{1};
    std::string m_ContentType;
};

// A private copy of the body.
class UploadHandlerRaw : public UploadHandler
{
public:
    // Null or empty data gives a handler with nothing to send.
    UploadHandlerRaw(const void* data, std::uint64_t length);

    void Rewind() override { m_Position.store(0, std::memory_order_relaxed); }
    std::uint64_t Read(void* destination, std::uint64_t elementSize, std::uint64_t count) override;
    std::uint64_t GetRemaining() const override
    {
        const std::uint64_t position = GetReadPosition();
        return position > m_Length ? 0 : m_Length - position;
    }
    const std::uint8_t* GetData() const override { return m_Data; }
    std::uint64_t GetReadPosition() const override { return m_Position.load(std::memory_order_relaxed); }
    float GetProgress() const override { return m_Length > 0 ? float(GetReadPosition()) / float(m_Length) : 1.0f; }
    std::uint64_t GetLength() const { return m_Length; }

protected:
    ~UploadHandlerRaw() override;

private:
    std::uint8_t* m_Data = nullptr;
    std::uint64_t m_Length = 0;
    // Written by the transfer's job, read by scripts for the progress.
    std::atomic<std::uint64_t> m_Position{0};
};
