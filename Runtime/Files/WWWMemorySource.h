#pragma once
// MemoryWWW: a download whose bytes come from memory: whoever plays the
// transport (a test, or the built-in file-URL loader) appends chunks and
// finishes the transfer, from any one thread, while the main thread reads.
// Each chunk and the end are fed to the bundle probe and stream as a real
// transport does.
//
// CreateLocalWWW is the constructor WWW::Create uses while no platform
// transport is registered (the iOS layer registers its own when the shell
// hands it the download functions): a "file://" URL (the local host or none,
// its path up to a query or fragment, percent escapes decoded, as the
// platform reads file URLs) is read whole through the file system before it
// returns; any other URL finishes at once with an error.

#include "Runtime/Files/WWW.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class MemoryWWW : public WWW
{
public:
    MemoryWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
              std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc);

    // Transport side. Appends after FinishTransfer are ignored.
    void AppendData(const void* bytes, std::size_t size);
    // Ends the transfer; a non-empty error becomes the download's error.
    void FinishTransfer(const std::string& error);
    void SetExpectedSize(std::size_t size);

    const WWWHeaders& GetRequestHeaders() const { return m_Headers; }
    const std::vector<std::uint8_t>& GetPostData() const { return m_PostData; }
    bool WasCancelled() const;

    // The complete bytes once the transfer is done, else null.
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
    const char* GetUrl() override { return m_Url.c_str(); }
    bool IsDownloadComplete() override;
    void BlockUntilDone() override;
    int GetType() override { return 0; }
    bool IsTransferDone() override;

protected:
    ~MemoryWWW() override = default;

private:
    std::string m_Url;
    WWWHeaders m_Headers;
    std::vector<std::uint8_t> m_PostData;
    // Guards the received bytes; recursive so that the probe may lock them
    // while the transport side is feeding.
    std::recursive_mutex m_DataLock;
    std::vector<std::uint8_t> m_Bytes;
    std::size_t m_ExpectedSize = 0;
    std::mutex m_StateLock;
    std::condition_variable m_Done;
    bool m_TransferDone = false;
    bool m_Cancelled = false;
};

WWW* CreateLocalWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
                    std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc);
