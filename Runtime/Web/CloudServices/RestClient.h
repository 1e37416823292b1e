#pragma once
// The cloud services' small REST layer over the legacy download object:
// a request (IRestClient, RestClient, WWWRestClient) reports its end to a
// RestDownloader, which tells its listener. RestFileDownloader stores the
// response body in a file; WebFileDownloader bundles one with its own client
// and keeps the response ETag.
//
// Threads: a request is started on the context's worker or the main thread
// and polled on the main thread; the downloader's callbacks run inside Poll.
// None of these objects locks: one thread at a time, handed over through the
// context's job order.

#include "Runtime/Files/FileAccessor.h"

#include <cstdint>
#include <map>
#include <string>

class WWW;

namespace OrvanEngine::CloudWebService
{
using WWWRestHeaderMap = std::map<std::string, std::string>;

class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void OnDownloadDone(RestDownloader& downloader) = 0;
    virtual ~IRestDownloaderListener() = default;
};

// Allocated under the CloudService label.
class CloudServiceAllocated
{
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* memory);
};

class IRestClient : public CloudServiceAllocated
{
public:
    virtual void SetUrl(const std::string& url) = 0;
    // Not copied: the bytes must outlive the request.
    virtual void SetPostData(const void* data, std::uint64_t length) = 0;
    virtual void Reset() = 0;
    virtual bool StartGet() = 0;
    virtual bool StartPost() = 0;
    virtual bool IsDone() = 0;
    virtual void Cancel() = 0;
    virtual bool IsActive() = 0;
    virtual void Poll() = 0;
    virtual std::int32_t StatusCode() = 0;
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    virtual const std::string* GetRequestHeader(const std::string& name) = 0;
    // The name as given, then upper-cased.
    virtual const std::string* GetResponseHeader(const std::string& name) = 0;
    virtual ~IRestClient() = default;
};

template <class HeaderMap>
class RestClient : public IRestClient
{
public:
    void SetUrl(const std::string& newUrl) override { url = newUrl; }
    void SetPostData(const void* data, std::uint64_t length) override
    {
        postData = data;
        postLength = length;
    }
    bool IsActive() override { return false; }
    void Poll() override {}
    void SetDownloader(RestDownloader* newDownloader) override { downloader = newDownloader; }
    void SetRequestHeader(const std::string& name, const std::string& value) override { RequestHeaders()[name] = value; }
    const std::string* GetRequestHeader(const std::string& name) override { return Find(RequestHeaders(), name); }
    const std::string* GetResponseHeader(const std::string& name) override
    {
        HeaderMap& headers = ResponseHeaders();
        if (const std::string* value = Find(headers, name))
            return value;
        std::string upper = name;
        for (char& c : upper)
            c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        return Find(headers, upper);
    }

    virtual HeaderMap& RequestHeaders() = 0;
    virtual HeaderMap& ResponseHeaders() = 0;

    const std::string& GetUrl() const { return url; }
    RestDownloader* GetDownloader() const { return downloader; }

protected:
    static const std::string* Find(const HeaderMap& headers, const std::string& name)
    {
        const auto found = headers.find(name);
        return found != headers.end() ? &found->second : nullptr;
    }

    std::string url;
    const void* postData = nullptr;
    std::uint64_t postLength = 0;
    RestDownloader* downloader = nullptr;
};

// Response states.
inline constexpr std::int32_t kRestResponseNotParsed = 0;
inline constexpr std::int32_t kRestResponseSuccess = 1;
inline constexpr std::int32_t kRestResponseFailure = 2;

class WWWRestClient : public RestClient<WWWRestHeaderMap>
{
public:
    WWWRestClient() = default;
    ~WWWRestClient() override;
    WWWRestClient(const WWWRestClient&) = delete;
    WWWRestClient& operator=(const WWWRestClient&) = delete;

    void Reset() override;
    // False, with nothing reported to the downloader, when no download object
    // could be made.
    bool StartGet() override;
    bool StartPost() override { return StartGet(); }
    bool IsDone() override;
    void Cancel() override {}
    bool IsActive() override { return true; }
    // Main thread: reports a finished request to the downloader.
    void Poll() override;
    std::int32_t StatusCode() override;
    WWWRestHeaderMap& RequestHeaders() override { return requestHeaders; }
    WWWRestHeaderMap& ResponseHeaders() override;

    bool HasRequest() const { return www != nullptr; }
    std::int32_t GetResponseState() const { return responseState; }

private:
    void ParseResponse();
    void ReleaseRequest();

    WWW* www = nullptr;
    std::int32_t status = 0;
    std::int32_t responseState = kRestResponseNotParsed;
    WWWRestHeaderMap requestHeaders;
    WWWRestHeaderMap responseHeaders;
};

// The parsing of a finished request, apart from the download object: the
// response header text and the error text (null when none). Header names are
// upper-cased. The status comes from a leading "HTTP" line, else from the
// error text's leading digits; where neither has one, from the "Status"
// header this platform's download object reports (with an error text only an
// HTTP error code, 400 and up); else 200 without an error and 0 with one.
// Numbers saturate at the int32 maximum.
struct RestResponse
{
    std::int32_t status = 0;
    WWWRestHeaderMap headers;
};
RestResponse ParseRestResponse(const std::string& headerText, const char* errorText);

class RestDownloader : public CloudServiceAllocated
{
public:
    RestDownloader() = default;
    virtual ~RestDownloader() = default;
    RestDownloader(const RestDownloader&) = delete;
    RestDownloader& operator=(const RestDownloader&) = delete;

    // The bytes taken.
    virtual std::uint64_t OnData(const void* bytes, std::uint64_t length);
    virtual void SetOwner(void* owner) { (void)owner; }
    virtual void OnSuccess();
    virtual void OnFailure();
    virtual bool IsDone() { return done != 0; }
    virtual bool HasFailed() { return failed != 0; }
    virtual void ResetDone();

    void SetListener(IRestDownloaderListener* newListener) { listener = newListener; }

protected:
    std::uint8_t done = 0;
    std::uint8_t failed = 0;
    IRestDownloaderListener* listener = nullptr;
};

// Writes the body to a file next to the target and moves it over the target
// only when the whole body was written and the request succeeded, so a
// failed transfer or write leaves the old file whole and ends in OnFailure.
class RestFileDownloader : public RestDownloader
{
public:
    RestFileDownloader() = default;
    ~RestFileDownloader() override;

    std::uint64_t OnData(const void* bytes, std::uint64_t length) override;
    void SetOwner(void* newOwner) override { owner = newOwner; }
    void OnSuccess() override;
    void OnFailure() override;
    // Creates the target's folders, and the file when missing (an existing
    // file keeps its bytes). False when that fails.
    virtual bool SetTargetFile(const std::string& targetPath);

    const std::string& GetPath() const { return path; }
    std::uint64_t GetBytesWritten() const { return bytesWritten; }

private:
    std::string TemporaryPath() const;
    void CloseFile();
    // Moves the written file over the target; false (temporary file removed)
    // when nothing complete was written.
    bool CommitFile();

    std::uint8_t targetReady = 0;
    std::uint8_t fileOpen = 0;
    std::uint8_t openFailed = 0;
    std::uint8_t writeFailed = 0;
    std::string path;
    FileAccessor file;
    std::uint64_t bytesWritten = 0;
    void* owner = nullptr;
};

template <class Client, class HeaderMap>
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader() { client.SetDownloader(this); }
    ~WebFileDownloader() override { client.Reset(); }

    // Keeps the download's name when it was set first.
    bool SetTargetFile(const std::string& targetPath) override
    {
        if (name.empty())
            name = targetPath;
        return RestFileDownloader::SetTargetFile(targetPath);
    }

    // After the request finished: changed is 0 only when the response's ETag
    // equals the sent "If-None-Match".
    void CompareETag()
    {
        changed = 1;
        const std::string* responseTag = client.GetResponseHeader("ETag");
        if (responseTag == nullptr)
            return;
        etag = *responseTag;
        const std::string* sentTag = client.GetRequestHeader("If-None-Match");
        if (sentTag == nullptr)
            return;
        changed = *sentTag != etag ? 1 : 0;
    }

    Client& GetClient() { return client; }
    const std::string& GetETag() const { return etag; }
    std::uint8_t GetChanged() const { return changed; }
    const std::string& GetName() const { return name; }
    void SetName(const std::string& newName) { name = newName; }

private:
    Client client;
    std::string etag;
    std::uint8_t changed = 0;
    std::string name;
};

using WWWFileDownloader = WebFileDownloader<WWWRestClient, WWWRestHeaderMap>;
} // namespace OrvanEngine::CloudWebService
