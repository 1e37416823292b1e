/*
 * Keeps a whole download in memory and serves file URLs by reading the file into it.
 * CreateLocalWWW drives the path: it decodes the URL, opens the file, passes the pieces to
 * AppendData and ends with FinishTransfer, so the download it returns has already ended, with an
 * error text if something failed. The buffer and the flags have separate locks: m_DataLock for the
 * bytes and the expected size, m_StateLock for done and cancelled. BlockUntilDone sleeps on m_Done
 * until FinishTransfer or Cancel sets the done flag.
 */
#include "Runtime/Files/WWWMemorySource.h"

#include "Runtime/Files/FileAccessor.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

MemoryWWW::MemoryWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
                     std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc)
    : WWW(cached, hashLow, hashHigh, crc), m_Url(url != nullptr ? url : ""), m_Headers(headers)
{
    // The body is copied, so the caller's buffer may go away after construction; a null pointer or
    // a length such as -1 leaves it empty.
    if (postData != nullptr && postLength > 0)
    {
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(postData);
        m_PostData.assign(bytes, bytes + postLength);
    }
}

void MemoryWWW::AppendData(const void* bytes, std::size_t size)
{
    {
        std::lock_guard<std::mutex> state(m_StateLock);
        if (m_TransferDone)
            return;
    }
    {
        std::lock_guard<std::recursive_mutex> data(m_DataLock);
        const std::uint8_t* in = static_cast<const std::uint8_t*>(bytes);
        m_Bytes.insert(m_Bytes.end(), in, in + size);
    }
    FeedAssetBundleStream(false);
}

void MemoryWWW::FinishTransfer(const std::string& error)
{
    {
        std::lock_guard<std::mutex> state(m_StateLock);
        if (m_TransferDone)
            return;
    }
    if (!error.empty())
        SetError(error);
    // The error and the final piece go first, so a waiter woken by m_TransferDone finds both in
    // place.
    FeedAssetBundleStream(true);
    {
        std::lock_guard<std::mutex> state(m_StateLock);
        m_TransferDone = true;
    }
    m_Done.notify_all();
}

void MemoryWWW::SetExpectedSize(std::size_t size)
{
    std::lock_guard<std::recursive_mutex> data(m_DataLock);
    m_ExpectedSize = size;
}

bool MemoryWWW::WasCancelled() const
{
    std::lock_guard<std::mutex> state(const_cast<std::mutex&>(m_StateLock));
    return m_Cancelled;
}

// Null while the transfer runs. After a failure or a cancel it still gives the bytes that arrived
// before.
const std::uint8_t* MemoryWWW::GetData()
{
    if (!IsTransferDone())
        return nullptr;
    return m_Bytes.data();
}

// Call between LockPartialData and UnlockPartialData, because an append can move the buffer.
const std::uint8_t* MemoryWWW::GetPartialData()
{
    return m_Bytes.data();
}

int MemoryWWW::GetSize()
{
    if (!IsTransferDone())
        return 0;
    std::lock_guard<std::recursive_mutex> data(m_DataLock);
    return int(m_Bytes.size());
}

int MemoryWWW::GetPartialSize()
{
    std::lock_guard<std::recursive_mutex> data(m_DataLock);
    return int(m_Bytes.size());
}

double MemoryWWW::GetETA()
{
    return 0.0;
}

// FeedAssetBundleStream calls GetPartialSize while holding this lock, and that locks m_DataLock
// again on the same thread, so the mutex has to be recursive.
void MemoryWWW::LockPartialData()
{
    m_DataLock.lock();
}

void MemoryWWW::UnlockPartialData()
{
    m_DataLock.unlock();
}

void MemoryWWW::Cancel()
{
    {
        std::lock_guard<std::mutex> state(m_StateLock);
        // Cancelling after a normal finish changes nothing: no error is set and WasCancelled stays
        // false.
        if (m_TransferDone)
            return;
        m_Cancelled = true;
        m_TransferDone = true;
    }
    SetError("Cancelled");
    m_Done.notify_all();
}

float MemoryWWW::GetProgress()
{
    if (IsTransferDone())
        return 1.0f;
    std::lock_guard<std::recursive_mutex> data(m_DataLock);
    std::size_t expected = m_ExpectedSize != 0 ? m_ExpectedSize : std::size_t(GetArchiveSize());
    if (expected == 0)
        return 0.0f;
    const float progress = float(m_Bytes.size()) / float(expected);
    // 1.0 is kept for an ended transfer: 50 of 200 bytes give 0.25, but 200 of 200 before the end
    // give 0.99.
    return progress < 1.0f ? progress : 0.99f;
}

float MemoryWWW::GetUploadProgress()
{
    return IsTransferDone() || m_PostData.empty() ? 1.0f : 0.0f;
}

bool MemoryWWW::IsDownloadComplete()
{
    return IsTransferDone();
}

void MemoryWWW::BlockUntilDone()
{
    {
        std::unique_lock<std::mutex> state(m_StateLock);
        // The predicate covers spurious wake-ups and a transfer that ended before the wait began.
        m_Done.wait(state, [this] { return m_TransferDone; });
    }
    StreamedAssetBundle* stream = GetBundleStream();
    const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface();
    if (stream != nullptr && streams != nullptr && streams->blockUntilDone != nullptr)
        streams->blockUntilDone(stream);
}

bool MemoryWWW::IsTransferDone()
{
    std::lock_guard<std::mutex> state(m_StateLock);
    return m_TransferDone;
}

namespace
{
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What follows "file://", read as a URL: an optional "localhost", then an
// absolute path up to any query or fragment, its percent escapes decoded.
// Nothing for another host or an escape that decodes to a 0 byte.
std::optional<std::string> FileURLPath(std::string_view rest)
{
    constexpr std::string_view kLocalHost = "localhost";
    if (rest.starts_with(kLocalHost))
        rest.remove_prefix(kLocalHost.size());
    // Refuses other hosts: "localhost/a" has become "/a" and passes, while "localhostile/a" has
    // become "ile/a" and does not.
    if (rest.empty() || rest.front() != '/')
        return std::nullopt;
    // Cut before decoding, so an escaped %3F stays part of the path as a question mark.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 && HexDigit(rest[i + 2]) >= 0)
        {
            // %20 gives 2 * 16 + 0 = 32, a space.
            const char byte = char(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
            // The path is opened as a C string, which a 0 byte would cut short.
            if (byte == '\0')
                return std::nullopt;
            path.push_back(byte);
            i += 2;
        }
        else
        {
            path.push_back(rest[i]);
        }
    }
    return path;
}
} // namespace

WWW* CreateLocalWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
                    std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc)
{
    MemoryWWW* download = new MemoryWWW(url, postData, postLength, headers, cached, hashLow, hashHigh, crc);
    static constexpr char kFileScheme[] = "file://";
    // Errors come back as an ended download that the caller still has to release, not as null.
    if (std::strncmp(url, kFileScheme, sizeof(kFileScheme) - 1) != 0)
    {
        download->FinishTransfer("No transport for this URL");
        return download;
    }

    const std::optional<std::string> path = FileURLPath(url + sizeof(kFileScheme) - 1);
    FileAccessor file;
    if (!path || !file.Open(path->c_str(), kFileModeRead, 0))
    {
        download->FinishTransfer("Couldn't open file");
        return download;
    }
    const std::uint64_t size = file.Size();
    download->SetExpectedSize(std::size_t(size));
    // Fed in chunks, as a transport delivers them.
    std::uint8_t chunk[65536];
    // A 150000-byte file arrives as 65536, 65536 and 18928 bytes when the reads are full. An empty
    // file skips the loop and finishes without an error.
    for (std::uint64_t position = 0; position < size;)
    {
        std::uint64_t bytesRead = 0;
        // A read of 0 bytes counts as a failure, since position would not move and the loop would
        // never end.
        if (!file.ReadAt(position, std::min<std::uint64_t>(sizeof(chunk), size - position), chunk, &bytesRead) ||
            bytesRead == 0)
        {
            file.Close();
            download->FinishTransfer("Couldn't read file");
            return download;
        }
        download->AppendData(chunk, std::size_t(bytesRead));
        position += bytesRead;
    }
    file.Close();
    download->FinishTransfer(std::string());
    return download;
}
