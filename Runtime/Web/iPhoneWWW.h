#pragma once
// The legacy download object over the transport: the platform follows
// redirects itself, post data goes through an upload handler, the body
// collects in a download buffer that tracks the expected size and the time
// to completion and feeds the base object's bundle probe per chunk.
//
// Threads: made, queried, cancelled and destroyed on the main thread (a
// dispose may cancel from a worker); the buffer's callbacks run on the
// connection's thread and append under the partial-data lock, which a
// reader of the partial data (the streaming audio clip) holds too. Flags,
// sizes and times are atomics.

#include "Runtime/Files/WWW.h"
#include "Runtime/Web/DownloadHandler.h"
#include "Runtime/Web/ResponseHelper.h"
#include "Runtime/Web/ShellConnection.h"
#include "Runtime/Web/TransportiPhone.h"
#include "Runtime/Web/UploadHandler.h"

#include <atomic>
#include <mutex>
#include <string>

class iPhoneWWW;

class iPhoneWWWUploadHandler : public UploadHandlerRaw
{
public:
    iPhoneWWWUploadHandler(iPhoneWWW& owner, const void* data, std::uint64_t length)
        : UploadHandlerRaw(data, length), m_Owner(owner) {}
    void OnBytesSent(std::uint64_t totalBytesSent) override;

private:
    iPhoneWWW& m_Owner;
};

class iPhoneWWWDownloadBuffer : public DownloadHandlerBuffer
{
public:
    explicit iPhoneWWWDownloadBuffer(iPhoneWWW& owner) : m_Owner(owner) {}

    std::uint32_t ReceiveData(const void* data, std::uint32_t length) override;
    void ReceiveContentLength(std::uint64_t length) override;
    void CompleteContent() override;
    std::uint64_t GetExpectedSize() const override { return m_ExpectedSize.load(std::memory_order_acquire); }

private:
    iPhoneWWW& m_Owner;
    std::atomic<std::uint64_t> m_ExpectedSize{0};
};

class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
              std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc);

    const std::uint8_t* GetData() override;
    const std::uint8_t* GetPartialData() override;
    int GetSize() override;
    int GetPartialSize() override;
    double GetETA() override;
    void LockPartialData() override;
    void UnlockPartialData() override;
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    const char* GetError() override;
    const char* GetUrl() override { return m_Url.c_str(); }
    std::string GetResponseHeaders() override;
    bool IsDownloadComplete() override;
    void BlockUntilDone() override;
    int GetType() override { return 1; }
    bool IsTransferDone() override;
    std::uint64_t GetExpectedSize() const { return m_DownloadBuffer->GetExpectedSize(); }
    std::int32_t GetErrorCode() const { return m_Transport.GetErrorCode(); }
    std::int64_t GetResponseStatus() { return m_Transport.GetResponseStatus(); }

    void FeedWebStream(bool final) { FeedAssetBundleStream(final); }

protected:
    ~iPhoneWWW() override;

private:
    friend class iPhoneWWWUploadHandler;
    friend class iPhoneWWWDownloadBuffer;

    iPhoneWWWUploadHandler* m_UploadHandler = nullptr;
    iPhoneWWWDownloadBuffer* m_DownloadBuffer = nullptr;
    ResponseRecord m_Response;
    TransportiPhone m_Transport;
    double m_StartTime = 0.0;
    std::atomic<double> m_EstimatedTime{0.0};
    std::atomic<double> m_UploadProgress{0.0};
    std::atomic<bool> m_DataReceived{false};
    std::string m_Url;
    std::mutex m_PartialDataLock;
};

// The constructor WWW::Create uses once the web transport is installed.
WWW* CreateiPhoneWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
                     std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc);

// Registers the shell's connections and makes iPhoneWWW the platform's
// download object; the shell reports to the callbacks returned.
const WWWTransportCallbacks* InstallWebTransport(const WWWConnectionFunctions* functions);
