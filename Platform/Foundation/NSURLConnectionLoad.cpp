// The delegate-driven connection: HTTP(S) over libcurl, file URLs read here.
// libcurl follows no redirect and answers no challenge by itself: both go
// to the delegate, as on the device, so a transfer stops at the end of the
// headers whenever the delegate asks for another request.
#include "Platform/Foundation/NSURLConnection.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

const char16_t* const NSURLAuthenticationMethodServerTrust = u"NSURLAuthenticationMethodServerTrust";
const char16_t* const NSURLAuthenticationMethodHTTPBasic = u"NSURLAuthenticationMethodHTTPBasic";

namespace
{
// As the device's loader: a chain longer than this fails.
constexpr int kMaxRedirects = 16;
// File URLs are handed to the delegate in pieces of this size.
constexpr std::size_t kFileChunkBytes = 256 * 1024;
// What one receive may take from the socket for HTTP(S): a larger buffer
// than libcurl's own means fewer reads and fewer trips to the delegate on a
// fast link; a slow one still hands over whatever has arrived.
constexpr long kReceiveBufferBytes = 256 * 1024;

std::mutex s_TrustLock;
std::string s_AdditionalTrustFile;

// What a load must move within its time-out for the time-out to start over.
constexpr std::int64_t kProgressBytesPerWindow = 1024;

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
std::atomic<double (*)()> s_TimeoutClock{&SteadySeconds};

NSString Text(std::string_view utf8)
{
    return NSString::stringWithUTF8Bytes(utf8).value_or(NSString());
}

std::string Utf8(const NSString& text)
{
    return text.UTF8String().value_or(std::string());
}

NSError URLError(long code, const char* description)
{
    return NSError{Text("NSURLErrorDomain"), code, Text(description)};
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace((unsigned char)text.front()))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace((unsigned char)text.back()))
        text.remove_suffix(1);
    return text;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::tolower((unsigned char)c));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The path of a "file:" URL, percent escapes decoded; nothing for another
// scheme or a host other than the local one.
std::optional<std::string> FilePath(const std::string& url)
{
    constexpr std::string_view kScheme = "file://";
    if (url.size() < kScheme.size() || !EqualsIgnoringCase(std::string_view(url).substr(0, kScheme.size()), kScheme))
        return std::nullopt;
    std::string_view rest = std::string_view(url).substr(kScheme.size());
    if (rest.substr(0, 9) == "localhost")
        rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/')
        return std::nullopt;
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0)
        {
            path.push_back(char(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2])));
            i += 2;
        }
        else
            path.push_back(rest[i]);
    }
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

bool IsFileURL(const std::string& url)
{
    return url.size() >= 5 && EqualsIgnoringCase(std::string_view(url).substr(0, 5), "file:");
}

// The one table from libcurl's results to the platform's URL error codes;
// certificate failures are told apart by the verification result.
NSError ErrorForCurl(CURLcode code, long verifyResult)
{
    switch (code)
    {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return URLError(NSURLErrorUnsupportedURL, "unsupported URL");
    case CURLE_COULDNT_RESOLVE_HOST:
        return URLError(NSURLErrorCannotFindHost, "A server with the specified hostname could not be found.");
    case CURLE_COULDNT_CONNECT:
        return URLError(NSURLErrorCannotConnectToHost, "Could not connect to the server.");
    case CURLE_OPERATION_TIMEDOUT:
        return URLError(NSURLErrorTimedOut, "The request timed out.");
    case CURLE_ABORTED_BY_CALLBACK:
        return URLError(NSURLErrorCancelled, "cancelled");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        switch (verifyResult)
        {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return URLError(NSURLErrorServerCertificateHasBadDate, "The certificate for this server has expired.");
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return URLError(NSURLErrorServerCertificateNotYetValid, "The certificate for this server is not yet valid.");
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
            return URLError(NSURLErrorServerCertificateHasUnknownRoot,
                            "The certificate for this server was signed by an unknown certifying authority.");
        default:
            return URLError(NSURLErrorServerCertificateUntrusted, "The certificate for this server is invalid.");
        }
    case CURLE_SSL_CONNECT_ERROR:
        return URLError(NSURLErrorSecureConnectionFailed,
                        "An SSL error has occurred and a secure connection to the server cannot be made.");
    default:
        return URLError(NSURLErrorNetworkConnectionLost, "The network connection was lost.");
    }
}

void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // After the TLS library's own exit handler, which the start above
        // registers, so run before it: no load may still be inside it then.
        std::atexit(NSURLConnection::finishAsynchronousRequests);
        // Transfers run without libcurl's signal handling (they are on many
        // threads): a peer that closes while TLS writes must not end the
        // process.
        std::signal(SIGPIPE, SIG_IGN);
    });
}

// An absolute URL from a "Location" value, resolved against the URL that
// answered; nothing when it cannot be parsed.
std::optional<std::string> ResolveLocation(const std::string& base, const std::string& location)
{
    CURLU* url = curl_url();
    std::optional<std::string> result;
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
            result = text;
        curl_free(text);
    }
    curl_url_cleanup(url);
    return result;
}

bool IsRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One libcurl transfer of one request: what the headers said and what the
// delegate decided about them.
struct Transfer
{
    enum class Next
    {
        Deliver,          // the response went to the delegate; its body follows
        Redirect,         // load `nextRequest` instead
        RetryWithCredential,
        ChallengeCancelled,
        BadRedirect,      // a redirect whose Location is not a URL
    };

    NSURLConnection* connection = nullptr;
    NSURLConnectionDataDelegate* delegate = nullptr;
    const NSURLRequest* request = nullptr;
    long authFailures = 0;

    long status = 0;
    NSMutableDictionary headers;
    bool headersDone = false;
    Next next = Next::Deliver;
    std::optional<NSURLRequest> nextRequest;
    NSURLCredential credential;
    std::int64_t lastUploaded = 0;

    // The time-out's window: when it began and how many bytes had moved.
    double timeout = 60.0;
    double windowStart = -1.0;
    std::int64_t windowBytes = 0;
    bool timedOut = false;

    // False stops the transfer.
    bool HeadersEnded();
    // False when the window ran out without progress.
    bool KeepsProgressing(std::int64_t moved);
};

bool Transfer::HeadersEnded()
{
    headersDone = true;
    const std::string url = Utf8(request->URL());
    const NSHTTPURLResponse response(request->URL(), status, headers);
    if (IsRedirectStatus(status))
    {
        const NSString* location = headers.objectForKey(Text("Location"));
        const std::optional<std::string> target = location ? ResolveLocation(url, Utf8(*location)) : std::nullopt;
        if (location && !target)
        {
            next = Next::BadRedirect;
            return false;
        }
        if (target)
        {
            NSURLRequest proposed = NSMutableURLRequest::requestWithURL(Text(*target));
            proposed.setAllHTTPHeaderFields(request->allHTTPHeaderFields());
            const bool keepsMethod = status == 307 || status == 308;
            if (keepsMethod)
            {
                proposed.setHTTPMethod(request->HTTPMethod());
                proposed.setHTTPBody(request->HTTPBody());
            }
            else if (Utf8(request->HTTPMethod()) == "HEAD")
                proposed.setHTTPMethod(request->HTTPMethod());
            std::optional<NSURLRequest> chosen = delegate->connectionWillSendRequest(*connection, proposed, &response);
            if (connection->isCancelled())
                return false;
            if (chosen)
            {
                next = Next::Redirect;
                nextRequest = std::move(chosen);
                return false;
            }
        }
    }
    if (status == 401)
    {
        NSURLAuthenticationChallenge challenge(NSString(NSURLAuthenticationMethodHTTPBasic), authFailures);
        delegate->connectionWillSendRequestForAuthenticationChallenge(*connection, challenge);
        if (connection->isCancelled())
            return false;
        if (challenge.disposition() == NSURLAuthenticationChallenge::Disposition::UseCredential)
        {
            next = Next::RetryWithCredential;
            credential = challenge.credential();
            return false;
        }
        if (challenge.disposition() == NSURLAuthenticationChallenge::Disposition::Cancel)
        {
            next = Next::ChallengeCancelled;
            return false;
        }
    }
    delegate->connectionDidReceiveResponse(*connection, response);
    return !connection->isCancelled();
}

std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.connection->isCancelled())
        return 0;
    const std::string_view line(data, bytes);
    if (line.substr(0, 5) == "HTTP/")
    {
        // A new status line starts a new block of fields (after a 100
        // Continue, for one).
        const std::size_t space = line.find(' ');
        transfer.status = space == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
        transfer.headers = NSMutableDictionary();
        return bytes;
    }
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty())
    {
        if (transfer.status >= 100 && transfer.status < 200)
            return bytes;
        return transfer.HeadersEnded() ? bytes : 0;
    }
    const std::size_t colon = trimmed.find(':');
    if (colon == std::string_view::npos)
        return bytes;
    const NSString name = Text(Trim(trimmed.substr(0, colon)));
    const std::string value(Trim(trimmed.substr(colon + 1)));
    const NSString* existing = transfer.headers.objectForKey(name);
    transfer.headers.setObject(Text(existing ? Utf8(*existing) + ", " + value : value), name);
    return bytes;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.connection->isCancelled() || !transfer.headersDone)
        return 0;
    transfer.delegate->connectionDidReceiveData(*transfer.connection, reinterpret_cast<const std::uint8_t*>(data), bytes);
    return transfer.connection->isCancelled() ? 0 : bytes;
}

bool Transfer::KeepsProgressing(std::int64_t moved)
{
    const double now = s_TimeoutClock.load()();
    if (windowStart < 0.0 || moved - windowBytes >= kProgressBytesPerWindow)
    {
        windowStart = now;
        windowBytes = moved;
        return true;
    }
    if (now - windowStart < timeout)
        return true;
    timedOut = true;
    return false;
}

int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    if (transfer.connection->isCancelled())
        return 1;
    // libcurl calls here at least once a second, idle or not.
    if (!transfer.KeepsProgressing(std::int64_t(downloaded) + std::int64_t(uploaded)))
        return 1;
    if (uploaded > transfer.lastUploaded)
    {
        transfer.delegate->connectionDidSendBodyData(*transfer.connection, uploaded - transfer.lastUploaded, uploaded,
                                                     uploadTotal);
        transfer.lastUploaded = uploaded;
    }
    return transfer.connection->isCancelled() ? 1 : 0;
}

struct CurlDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
} // namespace

NSHTTPURLResponse::NSHTTPURLResponse(NSString url, long code, NSMutableDictionary headerFields)
    : NSURLResponse(std::move(url), -1), statusCode(code), allHeaderFields(std::move(headerFields))
{
    for (const NSString& key : allHeaderFields.allKeys())
    {
        if (!EqualsIgnoringCase(Utf8(key), "Content-Length"))
            continue;
        const std::string value = Utf8(*allHeaderFields.objectForKey(key));
        char* end = nullptr;
        const long long length = std::strtoll(value.c_str(), &end, 10);
        if (!value.empty() && end != nullptr && *end == '\0' && length >= 0)
            expectedContentLength = length;
    }
}

NSString NSHTTPURLResponse::localizedStringForStatusCode(long statusCode)
{
    struct Entry
    {
        long code;
        const char* text;
    };
    static constexpr Entry kTexts[] = {
        {100, "continue"}, {101, "switching protocols"}, {200, "no error"}, {201, "created"}, {202, "accepted"},
        {203, "non-authoritative information"}, {204, "no content"}, {205, "reset content"}, {206, "partial content"},
        {300, "multiple choices"}, {301, "moved permanently"}, {302, "found"}, {303, "see other"},
        {304, "not modified"}, {305, "needs proxy"}, {307, "temporarily redirected"}, {308, "permanent redirect"},
        {400, "bad request"}, {401, "unauthorized"}, {402, "payment required"}, {403, "forbidden"},
        {404, "not found"}, {405, "method not allowed"}, {406, "unacceptable"}, {407, "proxy authentication required"},
        {408, "request timed out"}, {409, "conflict"}, {410, "no longer exists"}, {411, "length required"},
        {412, "precondition failed"}, {413, "request too large"}, {414, "requested URL too long"},
        {415, "unsupported media type"}, {416, "requested range not satisfiable"}, {417, "expectation failed"},
        {500, "internal server error"}, {501, "unimplemented"}, {502, "bad gateway"}, {503, "service unavailable"},
        {504, "gateway timed out"}, {505, "unsupported version"},
    };
    for (const Entry& entry : kTexts)
        if (entry.code == statusCode)
            return Text(entry.text);
    if (statusCode >= 100 && statusCode < 200)
        return Text("informational");
    if (statusCode >= 200 && statusCode < 300)
        return Text("success");
    if (statusCode >= 300 && statusCode < 400)
        return Text("redirection");
    if (statusCode >= 400 && statusCode < 500)
        return Text("client error");
    return Text("server error");
}

void NSURLAuthenticationChallenge::useCredential(const NSURLCredential& credential)
{
    m_Disposition = Disposition::UseCredential;
    m_Credential = credential;
}

std::optional<NSURLRequest> NSURLConnectionDataDelegate::connectionWillSendRequest(NSURLConnection&,
                                                                                   const NSURLRequest& request,
                                                                                   const NSURLResponse*)
{
    return request;
}

NSURLConnection::NSURLConnection(NSURLRequest request, NSURLConnectionDataDelegate& delegate)
    : m_Request(std::move(request)), m_Delegate(delegate)
{
}

void NSURLConnection::setAdditionalTrustedCertificateFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_TrustLock);
    s_AdditionalTrustFile = path;
}

void NSURLConnection::setTimeoutClock(double (*seconds)())
{
    s_TimeoutClock.store(seconds != nullptr ? seconds : &SteadySeconds);
}

void NSURLConnection::start()
{
    std::optional<NSURLRequest> first = m_Delegate.connectionWillSendRequest(*this, m_Request, nullptr);
    if (!first || isCancelled())
        return;
    if (IsFileURL(Utf8(first->URL())))
        LoadFile(*first);
    else
        LoadHTTP(std::move(*first));
}

void NSURLConnection::LoadFile(const NSURLRequest& request)
{
    const std::optional<std::string> path = FilePath(Utf8(request.URL()));
    const int fd = path ? ::open(path->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
    {
        m_Delegate.connectionDidFailWithError(*this, URLError(NSURLErrorFileDoesNotExist,
                                                              "The requested resource couldn't be found."));
        return;
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    m_Delegate.connectionDidReceiveResponse(*this, NSURLResponse(request.URL(), size < 0 ? -1 : std::int64_t(size)));
    std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[kFileChunkBytes]);
    bool failed = false;
    while (!isCancelled())
    {
        const ssize_t got = ::read(fd, chunk.get(), kFileChunkBytes);
        if (got < 0)
        {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        m_Delegate.connectionDidReceiveData(*this, chunk.get(), std::size_t(got));
    }
    ::close(fd);
    if (isCancelled())
        return;
    if (failed)
        m_Delegate.connectionDidFailWithError(*this, URLError(NSURLErrorFileDoesNotExist,
                                                              "The requested resource couldn't be found."));
    else
        m_Delegate.connectionDidFinishLoading(*this);
}

void NSURLConnection::LoadHTTP(NSURLRequest request)
{
    InitialiseCurlOnce();
    long authFailures = 0;
    std::optional<NSURLCredential> credential;
    for (int redirects = 0;; )
    {
        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        if (!curl)
        {
            m_Delegate.connectionDidFailWithError(*this, URLError(NSURLErrorNetworkConnectionLost,
                                                                  "The network connection was lost."));
            return;
        }
        Transfer transfer;
        transfer.connection = this;
        transfer.delegate = &m_Delegate;
        transfer.request = &request;
        transfer.authFailures = authFailures;

        const std::string url = Utf8(request.URL());
        const std::string method = Utf8(request.HTTPMethod());
        const NSData& body = request.HTTPBody();
        CURL* handle = curl.get();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        // The device's time-out is an idle time: waiting to connect, or
        // without progress (KeepsProgressing, on the progress callback).
        const long timeout = std::max(1L, long(request.timeoutInterval() + 0.5));
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeout);
        transfer.timeout = double(timeout);
        {
            std::lock_guard<std::mutex> lock(s_TrustLock);
            if (!s_AdditionalTrustFile.empty())
            {
                curl_easy_setopt(handle, CURLOPT_CAINFO, s_AdditionalTrustFile.c_str());
                curl_easy_setopt(handle, CURLOPT_CAPATH, "/etc/ssl/certs");
            }
        }
        if (method == "HEAD")
            curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        else if (!body.empty())
        {
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(body.data()));
        }
        if (method != "GET" && method != "HEAD" && !(method == "POST" && !body.empty()))
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());

        curl_slist* fields = curl_slist_append(nullptr, "Expect:");
        // A body goes with the content type the request names, and none when
        // it names none (the transfer library would add a form type).
        bool namesContentType = false;
        for (const NSString& key : request.allHTTPHeaderFields().allKeys())
        {
            std::string name = Utf8(key);
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            namesContentType = namesContentType || name == "content-type";
        }
        if (!namesContentType)
            fields = curl_slist_append(fields, "Content-Type:");
        for (const NSString& key : request.allHTTPHeaderFields().allKeys())
        {
            const std::string line = Utf8(key) + ": " + Utf8(*request.allHTTPHeaderFields().objectForKey(key));
            if (line.find_first_of("\r\n") == std::string::npos)
                fields = curl_slist_append(fields, line.c_str());
        }
        std::unique_ptr<curl_slist, ListDeleter> fieldList(fields);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, fields);

        std::string user;
        std::string password;
        if (credential)
        {
            user = Utf8(credential->user);
            password = Utf8(credential->password);
            curl_easy_setopt(handle, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
            curl_easy_setopt(handle, CURLOPT_USERNAME, user.c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, password.c_str());
        }
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeaderLine);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

        const CURLcode result = curl_easy_perform(handle);
        if (isCancelled())
            return;
        // An answer without a body ends with its headers: decided now, as
        // its first body bytes would have (a redirect, a challenge).
        if (result == CURLE_OK && !transfer.headersDone && !transfer.HeadersEnded() &&
            transfer.next == Transfer::Next::Deliver)
            return;
        switch (transfer.next)
        {
        case Transfer::Next::Redirect:
            if (++redirects > kMaxRedirects)
            {
                m_Delegate.connectionDidFailWithError(*this, URLError(NSURLErrorHTTPTooManyRedirects,
                                                                      "too many HTTP redirects"));
                return;
            }
            request = std::move(*transfer.nextRequest);
            continue;
        case Transfer::Next::RetryWithCredential:
            credential = transfer.credential;
            ++authFailures;
            continue;
        case Transfer::Next::ChallengeCancelled:
            m_Delegate.connectionDidFailWithError(*this, URLError(NSURLErrorUserCancelledAuthentication, "cancelled"));
            return;
        case Transfer::Next::BadRedirect:
            m_Delegate.connectionDidFailWithError(
                *this, URLError(NSURLErrorRedirectToNonExistentLocation, "The redirect's location is not a URL."));
            return;
        case Transfer::Next::Deliver:
            break;
        }
        if (transfer.timedOut)
        {
            m_Delegate.connectionDidFailWithError(*this, URLError(NSURLErrorTimedOut, "The request timed out."));
            return;
        }
        if (result != CURLE_OK)
        {
            long verifyResult = X509_V_OK;
            curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
            m_Delegate.connectionDidFailWithError(*this, ErrorForCurl(result, verifyResult));
            return;
        }
        m_Delegate.connectionDidFinishLoading(*this);
        return;
    }
}
