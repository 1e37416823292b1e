/*
 * Turns one finished WWW transfer into a status, a header map and a single success or failure call
 * on a downloader. StartGet creates the transfer and Poll waits for its end, parses the response,
 * hands over the body and then reports the result. The file downloader collects the body in a
 * ".part" file and moves it over the target once success is reported. SetTargetFile has to run
 * before the transfer ends, since body bytes are refused until a target is ready.
 */
#include "Runtime/Web/CloudServices/RestClient.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/FileUtilities.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/WWW.h"

#include <climits>
#include <cstring>
#include <string_view>

namespace OrvanEngine::CloudWebService
{
void* CloudServiceAllocated::operator new(std::size_t size)
{
    return LabelledNew(size, kMemCloudService, 16, __FILE__, __LINE__);
}

void CloudServiceAllocated::operator delete(void* memory)
{
    LabelledDelete(memory, kMemCloudService);
}

namespace
{
// The value of the leading decimal digits, 0 without any; saturates instead
// of overflowing on a hostile header.
std::int32_t LeadingDecimal(std::string_view text)
{
    std::int64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return std::int32_t(value);
}

// The code of an "HTTP/x.y NNN ..." text, 0 when it has none.
std::int32_t StatusOfStatusLine(std::string_view line)
{
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return 0;
    std::string_view code = line.substr(space + 1);
    return LeadingDecimal(code.substr(0, code.find(' ')));
}
} // namespace

// A non-null error text overrides any status line: "Not Found" has no digits and gives 0, then a
// "Status" header of "HTTP/1.1 404 Not Found" makes it 404. With a 200 there instead, the status
// stays 0.
RestResponse ParseRestResponse(const std::string& headerText, const char* errorText)
{
    RestResponse response;
    bool statusFound = false;
    bool headerSeen = false;
    std::string_view rest(headerText);
    while (!rest.empty())
    {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The shell ends its lines with "\r\n".
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        // Several status lines may precede the headers, and the last one with a space wins. Once a
        // header has been stored, a line starting with "HTTP" is parsed like any other header.
        if (!headerSeen && line.compare(0, 4, "HTTP") == 0)
        {
            if (line.find(' ') != std::string_view::npos)
            {
                response.status = StatusOfStatusLine(line);
                statusFound = true;
            }
            continue;
        }
        const std::size_t separator = line.find(": ");
        if (line.size() < 2 || separator == std::string_view::npos)
            continue;
        std::string name(line.substr(0, separator));
        for (char& c : name)
            c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        // A repeated header keeps its last value.
        response.headers[name] = std::string(line.substr(separator + 2));
        headerSeen = true;
    }
    // This platform's download object keeps the status line as a "Status"
    // header and reports an HTTP error by its reason phrase alone.
    std::int32_t statusHeaderCode = 0;
    const auto statusHeader = response.headers.find("STATUS");
    if (statusHeader != response.headers.end() && statusHeader->second.compare(0, 4, "HTTP") == 0)
        statusHeaderCode = StatusOfStatusLine(statusHeader->second);
    if (errorText != nullptr)
    {
        // Only an HTTP error shares its text with the status line; a transport
        // error after a good status line stays a failure.
        response.status = LeadingDecimal(errorText);
        if (response.status == 0 && statusHeaderCode >= 400)
            response.status = statusHeaderCode;
    }
    else if (!statusFound)
    {
        response.status = statusHeaderCode != 0 ? statusHeaderCode : 200;
    }
    return response;
}

WWWRestClient::~WWWRestClient()
{
    Reset();
}

void WWWRestClient::ReleaseRequest()
{
    if (www != nullptr)
        www->Release();
    www = nullptr;
}

// Also runs from the destructor, so a downloader that is set must still be alive then. The
// listener hears nothing about a request dropped here.
void WWWRestClient::Reset()
{
    status = 0;
    responseState = kRestResponseNotParsed;
    responseHeaders.clear();
    ReleaseRequest();
    if (downloader != nullptr)
        downloader->ResetDone();
}

bool WWWRestClient::StartGet()
{
    Reset();
    if (postData != nullptr && postLength > std::uint64_t(INT_MAX))
        return false;
    // -1 stands for no body, which keeps it apart from a body of length 0. The length is passed as
    // an int, hence the limit above.
    const int length = postData != nullptr ? int(postLength) : -1;
    www = WWW::Create(url.c_str(), postData, length, requestHeaders, false, false, 0, 0, 0);
    return www != nullptr;
}

bool WWWRestClient::IsDone()
{
    return www != nullptr && www->IsDone();
}

// Parses once per request. Until the transfer is done it changes nothing, so StatusCode gives 0
// and the header map is empty. Status and headers are copies that outlive the released download
// object.
void WWWRestClient::ParseResponse()
{
    if (responseState != kRestResponseNotParsed || www == nullptr || !www->IsDone())
        return;
    RestResponse response = ParseRestResponse(www->GetResponseHeaders(), www->GetError());
    status = response.status;
    responseHeaders = std::move(response.headers);
    // Codes outside 200 to 204 count as failure, so a 304 ends in OnFailure, with its headers
    // still readable.
    responseState = status >= 200 && status <= 204 ? kRestResponseSuccess : kRestResponseFailure;
}

std::int32_t WWWRestClient::StatusCode()
{
    ParseResponse();
    return status;
}

WWWRestHeaderMap& WWWRestClient::ResponseHeaders()
{
    ParseResponse();
    return responseHeaders;
}

void WWWRestClient::Poll()
{
    if (downloader == nullptr || www == nullptr)
        return;
    // An error text alone does not end the wait: this platform's download
    // object reports an HTTP error before it has recorded the response head,
    // and it ends every failed transfer.
    if (!www->IsDone())
        return;
    ParseResponse();
    if (responseState == kRestResponseSuccess)
    {
        // The body belongs to the download object, so it is handed over before the release. The
        // returned count is not checked here; a short write is remembered by the file downloader.
        downloader->OnData(www->GetData(), std::uint64_t(www->GetSize() > 0 ? www->GetSize() : 0));
        // Released before the callback, so a listener that starts a new request from it keeps that
        // request. It also makes later polls return early, so each end is reported once.
        ReleaseRequest();
        downloader->OnSuccess();
    }
    else
    {
        ReleaseRequest();
        downloader->OnFailure();
    }
}

std::uint64_t RestDownloader::OnData(const void* bytes, std::uint64_t length)
{
    (void)bytes;
    return length;
}

void RestDownloader::OnSuccess()
{
    // The flags are set before the listener runs, so it can already query them.
    done = 1;
    failed = 0;
    if (listener != nullptr)
        listener->OnDownloadDone(*this);
}

void RestDownloader::OnFailure()
{
    done = 1;
    failed = 1;
    if (listener != nullptr)
        listener->OnDownloadDone(*this);
}

void RestDownloader::ResetDone()
{
    done = 0;
    failed = 0;
}

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
    // Without a ready target there is no temporary file of ours to remove.
    if (targetReady)
        DeleteFileOrDirectory(TemporaryPath().c_str());
}

std::string RestFileDownloader::TemporaryPath() const
{
    return path + ".part";
}

void RestFileDownloader::CloseFile()
{
    // A failing close counts as a failed write, which keeps CommitFile from moving the file.
    if (fileOpen && !file.Close())
        writeFailed = 1;
    fileOpen = 0;
}

bool RestFileDownloader::SetTargetFile(const std::string& targetPath)
{
    // The old temporary file is closed and deleted while path still names the old target. The
    // flags are cleared afterwards because CloseFile may set writeFailed.
    CloseFile();
    if (targetReady)
        DeleteFileOrDirectory(TemporaryPath().c_str());
    bytesWritten = 0;
    targetReady = 0;
    openFailed = 0;
    writeFailed = 0;
    path = targetPath;
    if (!CreateDirectoryRecursive(PathParent(path)) || !CreateFileAt(path))
        return false;
    targetReady = 1;
    return true;
}

std::uint64_t RestFileDownloader::OnData(const void* bytes, std::uint64_t length)
{
    if (openFailed || !targetReady)
        return 0;
    // The file is opened on the first call even when length is 0, so a successful empty body
    // replaces the target with an empty file.
    if (!fileOpen)
    {
        const std::string temporary = TemporaryPath();
        if (!file.Open(temporary.c_str(), kFileModeWrite, 0))
        {
            openFailed = 1;
            return 0;
        }
        fileOpen = 1;
        // Kept out of device backups, like the target it replaces.
        SetFileFlags(temporary.c_str(), 10, 10);
    }
    std::uint64_t written = 0;
    // A short write marks the whole transfer as failed, though the bytes that did get written are
    // still counted.
    if (length != 0 && (!file.Write(length, bytes, &written) || written != length))
        writeFailed = 1;
    bytesWritten += written;
    return written;
}

bool RestFileDownloader::CommitFile()
{
    // Read before CloseFile clears it. The close must in turn precede the writeFailed check, since
    // it can set that flag.
    const bool opened = fileOpen != 0;
    CloseFile();
    const std::string temporary = TemporaryPath();
    if (opened && !openFailed && !writeFailed)
    {
        FileEntry from(temporary.c_str());
        FileEntry to(path.c_str());
        if (from.GetHandler() != nullptr && from.GetHandler()->Move(from, to))
            return true;
    }
    DeleteFileOrDirectory(temporary.c_str());
    return false;
}

void RestFileDownloader::OnSuccess()
{
    if (targetReady && !CommitFile())
    {
        // Calls the base version because CommitFile has already closed and removed the temporary
        // file. The listener therefore sees a failure although the request itself succeeded.
        RestDownloader::OnFailure();
        return;
    }
    RestDownloader::OnSuccess();
}

void RestFileDownloader::OnFailure()
{
    if (targetReady)
    {
        // Closed before the delete; the target itself is left untouched.
        CloseFile();
        DeleteFileOrDirectory(TemporaryPath().c_str());
    }
    RestDownloader::OnFailure();
}
} // namespace OrvanEngine::CloudWebService
