/*
 * Runs a legacy download on the web transport. The constructor builds the handlers and starts the
 * transfer; the transport then calls the download buffer with the content length, each chunk and
 * the end, and the buffer updates the owner's progress, time estimate and bundle stream. The
 * getters read that shared state from the main thread, through atomics or under a lock. The
 * handlers refer back to the download object, so the destructor ends the connection before it
 * releases them.
 */
#include "Runtime/Web/iPhoneWWW.h"

#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Web/ShellConnection.h"

#include <algorithm>
#include <limits>

namespace
{
// The partial-data lock, held for one scope.
class PartialDataLock
{
public:
    // Locking goes through the download's own virtual calls, so this guard and an outside reader
    // take the same mutex. Copying is deleted because a copy would unlock twice.
    explicit PartialDataLock(WWW& download) : m_Download(download) { m_Download.LockPartialData(); }
    ~PartialDataLock() { m_Download.UnlockPartialData(); }
    PartialDataLock(const PartialDataLock&) = delete;
    PartialDataLock& operator=(const PartialDataLock&) = delete;

private:
    WWW& m_Download;
};

int ClampToInt(std::uint64_t value)
{
    // The comparison is done in 64 bits before the cast: 3,000,000,000 bytes are reported as
    // 2,147,483,647, not as a negative size.
    return int(std::min<std::uint64_t>(value, std::uint64_t(std::numeric_limits<int>::max())));
}
} // namespace

void iPhoneWWWUploadHandler::OnBytesSent(std::uint64_t totalBytesSent)
{
    const std::uint64_t length = GetLength();
    // An empty body would divide by zero. 50 of 200 bytes store 0.25.
    if (length != 0)
        m_Owner.m_UploadProgress.store(double(float(totalBytesSent) / float(length)));
}

std::uint32_t iPhoneWWWDownloadBuffer::ReceiveData(const void* data, std::uint32_t length)
{
    m_Owner.m_DataReceived.store(true, std::memory_order_release);
    bool appended;
    {
        // Appending may move the buffer's memory, so a reader of the partial data must not be in
        // it at that moment.
        PartialDataLock lock(m_Owner);
        appended = Append(data, length);
    }
    const double size = double(GetSize());
    const double expected = double(GetExpectedSize());
    // The floor of 0.1 seconds keeps a first chunk that arrives at once from dividing by zero or
    // giving a wild rate. With 300 of 1200 bytes after 2 seconds the rate is 150 bytes a second,
    // and 900 / 150 leaves 6 seconds. An expected size of 0 gives an estimate of 0.
    const double elapsed = std::max(GetTimeSinceStartup() - m_Owner.m_StartTime, 0.1);
    if (size > 0)
        m_Owner.m_EstimatedTime.store(std::max(expected - size, 0.0) / (size / elapsed));
    // Fed after the lock is released: std::mutex cannot be taken again by the thread that holds
    // it.
    m_Owner.FeedWebStream(false);
    return appended ? length : 0;
}

void iPhoneWWWDownloadBuffer::ReceiveContentLength(std::uint64_t length)
{
    // With no length announced, the archive size known to the base object stands in as the
    // expected size.
    if (length == 0)
        length = m_Owner.GetArchiveSize();
    m_ExpectedSize.store(length, std::memory_order_release);
    PartialDataLock lock(m_Owner);
    Reserve(length);
}

void iPhoneWWWDownloadBuffer::CompleteContent()
{
    // The last feed comes before the done mark, so whoever sees IsDone finds the stream already
    // fed to its end.
    m_Owner.FeedWebStream(true);
    MarkDone();
}

iPhoneWWW::iPhoneWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
                     std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc)
    : WWW(cached, hashLow, hashHigh, crc), m_StartTime(GetTimeSinceStartup()), m_Url(url != nullptr ? url : "")
{
    std::int32_t method = 0;
    // Null or empty post data makes no upload handler and leaves the method at 0.
    if (postData != nullptr && postLength > 0)
    {
        m_UploadHandler = new iPhoneWWWUploadHandler(*this, postData, std::uint64_t(postLength));
        method = 1;
    }
    m_Response.text = m_Url;
    HeaderHelper requestHeaders;
    for (const auto& [name, value] : headers)
    {
        // For a name that occurs twice, the first value is kept and later ones are dropped.
        if (!requestHeaders.GetHeader(name))
            requestHeaders.AddHeader(name, value, false);
    }
    m_DownloadBuffer = new iPhoneWWWDownloadBuffer(*this);
    m_Transport.Start(m_Url.c_str(), -1, method, std::string(), false, true, &requestHeaders, m_UploadHandler,
                      m_DownloadBuffer, &m_Response, false);
    // A refused start makes no connection and so hears no end: it ends here,
    // with the refusal as the error.
    if (!m_Transport.HasConnection())
        m_DownloadBuffer->CompleteContent();
}

iPhoneWWW::~iPhoneWWW()
{
    m_Transport.Cancel();
    // No callback runs once the connection is gone, so the handlers may go.
    m_Transport.DestroyConnection();
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    m_DownloadBuffer->Release();
}

const std::uint8_t* iPhoneWWW::GetData()
{
    return m_DownloadBuffer->GetData();
}

const std::uint8_t* iPhoneWWW::GetPartialData()
{
    return m_DownloadBuffer->GetData();
}

int iPhoneWWW::GetSize()
{
    return ClampToInt(m_DownloadBuffer->GetSize());
}

int iPhoneWWW::GetPartialSize()
{
    return ClampToInt(m_DownloadBuffer->GetSize());
}

double iPhoneWWW::GetETA()
{
    // The stored estimate is from the last chunk and need not be zero at the end, hence the test
    // for done.
    return m_DownloadBuffer->IsDone() ? 0.0 : m_EstimatedTime.load();
}

void iPhoneWWW::LockPartialData()
{
    m_PartialDataLock.lock();
}

void iPhoneWWW::UnlockPartialData()
{
    m_PartialDataLock.unlock();
}

void iPhoneWWW::Cancel()
{
    m_Transport.Abort();
}

float iPhoneWWW::GetProgress()
{
    return m_DownloadBuffer->GetProgress();
}

float iPhoneWWW::GetUploadProgress()
{
    // Any received body data counts as proof that the upload is over. Without post data the value
    // is therefore 0 until the first chunk and then 1.
    return m_DataReceived.load(std::memory_order_acquire) ? 1.0f : float(m_UploadProgress.load());
}

const char* iPhoneWWW::GetError()
{
    // The text is a local string that dies on return, so it is stored in the base object, whose
    // pointer is returned. With no transport error, an error set earlier on the base still shows.
    const std::string text = m_Transport.GetErrorText();
    if (!text.empty())
        SetError(text);
    return WWW::GetError();
}

std::string iPhoneWWW::GetResponseHeaders()
{
    std::lock_guard<std::mutex> lock(m_Transport.GetRecordLock());
    return m_Response.headers.FormatHeaders();
}

bool iPhoneWWW::IsDownloadComplete()
{
    return m_DownloadBuffer->IsDone();
}

void iPhoneWWW::BlockUntilDone()
{
    // The transfer feeds the bundle stream, so it is waited for first; the stream can then work
    // off what it was given.
    m_Transport.Wait();
    if (StreamedAssetBundle* stream = GetBundleStream())
    {
        if (const WWWBundleStreamInterface* streams = GetWWWBundleStreamInterface())
            streams->blockUntilDone(stream);
    }
}

bool iPhoneWWW::IsTransferDone()
{
    // An abort counts as done at once, whatever the buffer says. Without a connection the buffer
    // decides, which covers a refused start because the constructor completes the buffer itself.
    // Otherwise both the transport and the buffer must have ended.
    if (m_Transport.IsAborted())
        return true;
    if (!m_Transport.HasConnection())
        return m_DownloadBuffer->IsDone();
    if (!m_Transport.IsFinished())
        return false;
    return m_DownloadBuffer->IsDone();
}

WWW* CreateiPhoneWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
                     std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc)
{
    return new iPhoneWWW(url, postData, postLength, headers, cached, hashLow, hashHigh, crc);
}

const WWWTransportCallbacks* InstallWebTransport(const WWWConnectionFunctions* functions)
{
    SetWWWConnectionFunctions(functions);
    // Null functions also take the platform constructor away, so no new iPhoneWWW is made through
    // it; the callbacks are returned in either case.
    SetWWWPlatformConstructor(functions != nullptr ? CreateiPhoneWWW : nullptr);
    return GetTransportCallbacks();
}
