/*
 * Runs web requests over NSURLConnection for a transport that knows each one as an opaque handle.
 * InstallWWWConnections exchanges a function table for the transport's callbacks;
 * WWWConnectionCreate then makes a delegate and its request through factories looked up by name,
 * and Start runs the connection as an operation on a web or a file queue. What the connection
 * tells the delegate is passed on as reports under m_CallbackLock, so that cleanup can cut them
 * off, while m_Lock guards the request, the connection and the done mark. A held request means
 * unfinished work: MarkDone clears it and wakes Wait.
 */
#include "Classes/Orvan/WWWConnection.h"

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Web/iPhoneWWW.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cinttypes>
#include <limits>
#include <map>
#include <typeinfo>

namespace
{
const char kDelegateClassName[] = "OrvanWWWConnectionDelegate";
const char kProviderClassName[] = "OrvanWWWRequestDefaultProvider";
const char kQueuePrefix[] = "com.orvan.";

// Not owned: the table set here must stay alive as long as requests may report. It is atomic
// because reports can come from other threads than the one that installs it.
std::atomic<const WWWTransportCallbacks*> s_Callbacks{nullptr};

// The class settings and the classes an application registered.
struct ClassRegistry
{
    std::mutex lock;
    std::map<std::string, WWWConnectionDelegateFactory> delegates;
    std::map<std::string, WWWRequestProvider> providers;
    std::string delegateName = kDelegateClassName;
    std::string providerName = kProviderClassName;

    ClassRegistry()
    {
        // The built-in classes are registered under the default names, so requests work without
        // the application registering anything.
        delegates[kDelegateClassName] = [] { return std::make_shared<OrvanWWWConnectionDelegate>(); };
        providers[kProviderClassName] = OrvanWWWRequestDefaultProviderAllocRequest;
    }
};

ClassRegistry& Registry()
{
    // Made on first use, so a registration from another file's static initializer finds it ready.
    // The lock is not recursive: code holding it must not call the registering functions.
    static ClassRegistry registry;
    return registry;
}

NSString Text(std::string_view utf8)
{
    return NSString::stringWithUTF8Bytes(utf8).value_or(NSString());
}

std::string Utf8(const NSString& text)
{
    return text.UTF8String().value_or(std::string());
}

// The 32-bit callbacks cannot carry a larger length: unknown (0) rather than
// a truncated one.
std::uint32_t Length32(std::uint64_t length)
{
    // 4294967295 still fits and passes; 4294967296 would be truncated to 0 and 4294967297 to 1, so
    // from there on the answer is a plain 0.
    return length > std::numeric_limits<std::uint32_t>::max() ? 0 : std::uint32_t(length);
}

bool IsFileURL(const NSString& url)
{
    std::string text = Utf8(url).substr(0, 5);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text == "file:";
}

unsigned ActiveProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 on failure; with at least 1 here, the queues' limits cannot come out as
    // zero or negative.
    return count > 0 ? unsigned(count) : 1u;
}

// The two queues, made at the first start and kept for the process.
struct ConnectionQueues
{
    NSOperationQueue web;
    NSOperationQueue file;
};

ConnectionQueues& Queues()
{
    // Allocated and not deleted, so an operation still running while the process exits does not
    // find its queue destroyed.
    static ConnectionQueues* queues = [] {
        auto* made = new ConnectionQueues;
        // Appended rather than added: the compiler warns wrongly about the
        // short-string copy an addition inlines.
        const auto named = [](const char* suffix) {
            std::string name(kQueuePrefix);
            name.append(suffix);
            return Text(name);
        };
        made->web.setName(named("WebOperationQueue"));
        // Web operations get five times the width of file ones: with 4 processors, 20 against 4.
        made->web.setMaxConcurrentOperationCount(int(ActiveProcessorCount() * 5));
        made->file.setName(named("FileOperationQueue"));
        made->file.setMaxConcurrentOperationCount(int(ActiveProcessorCount()));
        return made;
    }();
    return *queues;
}

// URL parts through libcurl's parser; nothing for a part the URL lacks.
std::optional<std::string> UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    // libcurl allocates the text it hands out, so it is copied into a string and given back with
    // curl_free.
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return std::nullopt;
    std::string result = text;
    curl_free(text);
    return result;
}

OrvanWWWConnectionDelegate* FromHandle(void* connection)
{
    // The cast is right only for a pointer that became void* from this very type, as
    // WWWConnectionCreate makes it; a subclass pointer turned into void* directly could have
    // another address.
    return static_cast<OrvanWWWConnectionDelegate*>(connection);
}
} // namespace

void SetWWWTransportCallbacks(const WWWTransportCallbacks* callbacks)
{
    s_Callbacks.store(callbacks);
}

int WWWTransportOnError(void* transport, std::int32_t code, const char* message)
{
    // Loaded once into a local, so that the test and the call see the same table even if another
    // is set meanwhile. Without a table or an entry the report is dropped and the answer is 0; the
    // functions below work alike.
    const WWWTransportCallbacks* callbacks = s_Callbacks.load();
    return callbacks != nullptr && callbacks->onError != nullptr ? callbacks->onError(transport, code, message) : 0;
}

void WWWTransportOnResponse(void* transport, std::int32_t status, std::uint32_t expectedLength, const char* header)
{
    const WWWTransportCallbacks* callbacks = s_Callbacks.load();
    if (callbacks != nullptr && callbacks->onResponse != nullptr)
        callbacks->onResponse(transport, status, expectedLength, header);
}

void WWWTransportOnData(void* transport, const void* bytes, std::uint32_t length, std::uint32_t expectedLength)
{
    const WWWTransportCallbacks* callbacks = s_Callbacks.load();
    if (callbacks != nullptr && callbacks->onData != nullptr)
        callbacks->onData(transport, bytes, length, expectedLength);
}

void WWWTransportOnFinished(void* transport)
{
    const WWWTransportCallbacks* callbacks = s_Callbacks.load();
    if (callbacks != nullptr && callbacks->onFinished != nullptr)
        callbacks->onFinished(transport);
}

void WWWTransportOnBodySent(void* transport, std::uint32_t totalWritten, std::uint32_t totalExpected)
{
    const WWWTransportCallbacks* callbacks = s_Callbacks.load();
    if (callbacks != nullptr && callbacks->onBodySent != nullptr)
        callbacks->onBodySent(transport, totalWritten, totalExpected);
}

void RegisterWWWConnectionDelegateClass(const std::string& name, WWWConnectionDelegateFactory factory)
{
    std::lock_guard<std::mutex> lock(Registry().lock);
    // A name registered before is replaced, the built-in ones included.
    Registry().delegates[name] = std::move(factory);
}

void RegisterWWWRequestProviderClass(const std::string& name, WWWRequestProvider provider)
{
    std::lock_guard<std::mutex> lock(Registry().lock);
    Registry().providers[name] = std::move(provider);
}

void SetWWWConnectionDelegateClassName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(Registry().lock);
    // The name is not checked here. One that has no class comes to light when the next delegate is
    // made, as an assertion failure and a null answer.
    Registry().delegateName = name;
}

void SetWWWRequestProviderClassName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(Registry().lock);
    Registry().providerName = name;
}

NSMutableURLRequest OrvanWWWRequestDefaultProviderAllocRequest(const NSString& method, const NSString& url,
                                                               const NSMutableDictionary* headers)
{
    NSMutableURLRequest request = NSMutableURLRequest::requestWithURL(url);
    request.setHTTPMethod(method);
    request.setAllHTTPHeaderFields(headers != nullptr ? *headers : NSMutableDictionary());
    return request;
}

// Makes a delegate of the class currently named and initializes it. A name without a factory and a
// factory that answers null end the same way, in the assertion failure.
std::shared_ptr<OrvanWWWConnectionDelegate> OrvanWWWConnectionDelegate::newDelegateWithURL(const NSString& url,
                                                                                           void* udata)
{
    WWWConnectionDelegateFactory factory;
    {
        std::lock_guard<std::mutex> lock(Registry().lock);
        const auto found = Registry().delegates.find(Registry().delegateName);
        // Copied under the lock but called after it is released, so a factory may itself register
        // classes without blocking on the registry.
        if (found != Registry().delegates.end())
            factory = found->second;
    }
    std::shared_ptr<OrvanWWWConnectionDelegate> delegate = factory ? factory() : nullptr;
    if (!delegate)
    {
        ReportAssertionFailure("delegate class", "You MUST subclass OrvanWWWConnectionDelegate", __FILE__, __LINE__);
        return nullptr;
    }
    delegate->initWithURL(url, udata);
    return delegate;
}

std::shared_ptr<OrvanWWWConnectionDelegate> OrvanWWWConnectionDelegate::newDelegateWithCStringURL(const char* url,
                                                                                                  void* udata)
{
    return newDelegateWithURL(Text(url != nullptr ? url : ""), udata);
}

// Works as the delegate lookup does: the provider is copied under the lock and called outside it.
// No provider under the current name means no request.
std::optional<NSMutableURLRequest> OrvanWWWConnectionDelegate::newRequestForHTTPMethod(
    const NSString& method, const NSString& url, const NSMutableDictionary* headers)
{
    WWWRequestProvider provider;
    {
        std::lock_guard<std::mutex> lock(Registry().lock);
        const auto found = Registry().providers.find(Registry().providerName);
        if (found != Registry().providers.end())
            provider = found->second;
    }
    if (!provider)
    {
        ReportAssertionFailure("request provider", "You MUST implement OrvanWWWRequestProvider protocol", __FILE__,
                               __LINE__);
        return std::nullopt;
    }
    return provider(method, url, headers);
}

// Prepares url, udata and the retry count for one request. User info in the URL is moved into user
// and password, so the address requested is free of it and the credentials wait for an
// authentication challenge. Text that does not parse is kept as it came.
void OrvanWWWConnectionDelegate::initWithURL(const NSString& requested, void* transport)
{
    _retryCount = 0;
    NSString actual = requested;
    const std::string text = Utf8(requested);
    CURLU* parsed = curl_url();
    // The flag lets schemes pass that libcurl itself cannot fetch, since it only parses here and
    // does not transfer.
    const bool parses = curl_url_set(parsed, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    if (parses && UrlPart(parsed, CURLUPART_USER))
        actual = extractUserPassFromUrl(requested);
    const std::optional<std::string> scheme = parses ? UrlPart(parsed, CURLUPART_SCHEME) : std::nullopt;
    curl_url_cleanup(parsed);
    url = actual;
    udata = transport;
    // The length is tested first because std::equal reads four characters of "http" on trust; it
    // also keeps "https" from matching.
    if (scheme && scheme->size() == 4 && std::equal(scheme->begin(), scheme->end(), "http", [](char a, char b) {
            return std::tolower((unsigned char)a) == b;
        }))
        NSLog("You are using download over http. Currently orvan adds NSAllowsArbitraryLoads to Info.plist to "
              "simplify transition, but it will be removed soon. Please consider updating to https.");
}

// Stores the decoded credentials and puts the URL together again without them. User info of
// me:p%40ss gives the user me and the password p@ss; the other parts are not decoded, so their
// escapes survive. A part that is missing leaves its member empty.
NSString OrvanWWWConnectionDelegate::extractUserPassFromUrl(const NSString& requested)
{
    CURLU* parsed = curl_url();
    const std::string text = Utf8(requested);
    if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    {
        curl_url_cleanup(parsed);
        return requested;
    }
    const std::optional<std::string> userPart = UrlPart(parsed, CURLUPART_USER, CURLU_URLDECODE);
    const std::optional<std::string> passwordPart = UrlPart(parsed, CURLUPART_PASSWORD, CURLU_URLDECODE);
    user = userPart ? std::optional<NSString>(Text(*userPart)) : std::nullopt;
    password = passwordPart ? std::optional<NSString>(Text(*passwordPart)) : std::nullopt;
    std::string result = UrlPart(parsed, CURLUPART_SCHEME).value_or("") + "://" + UrlPart(parsed, CURLUPART_HOST).value_or("");
    // Without a default-port flag libcurl answers only a port written in the URL, so none is added
    // to one that had none.
    if (const std::optional<std::string> port = UrlPart(parsed, CURLUPART_PORT))
        result += ":" + *port;
    result += UrlPart(parsed, CURLUPART_PATH).value_or("");
    if (const std::optional<std::string> query = UrlPart(parsed, CURLUPART_QUERY))
        result += "?" + *query;
    if (const std::optional<std::string> fragment = UrlPart(parsed, CURLUPART_FRAGMENT))
        result += "#" + *fragment;
    curl_url_cleanup(parsed);
    return Text(result);
}

std::optional<NSMutableURLRequest> OrvanWWWConnectionDelegate::RequestCopy() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Request;
}

// Opens a new piece of work: from here until MarkDone, IsDone answers false and Wait blocks.
void OrvanWWWConnectionDelegate::SetRequest(NSMutableURLRequest request)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Request = std::move(request);
    m_Done = false;
}

bool OrvanWWWConnectionDelegate::IsDone() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return !m_Request.has_value();
}

// Ends the work for both kinds of caller: those polling IsDone see the request gone, those in Wait
// are woken. The notice is given after the lock is released, so a woken thread can take it at
// once. Calling it twice does no harm.
void OrvanWWWConnectionDelegate::MarkDone()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Request.reset();
        m_Done = true;
    }
    m_Condition.notify_all();
}

void OrvanWWWConnectionDelegate::Wait()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // The condition is tested before sleeping and after each wake-up, so a finish that came before
    // the call returns at once and a spurious wake-up does not end the wait.
    m_Condition.wait(lock, [this] { return m_Done || !m_Request.has_value(); });
}

void OrvanWWWConnectionDelegate::CancelConnection()
{
    std::shared_ptr<NSURLConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Copied out so that cancel runs without m_Lock, which callbacks of the connection take
        // too. The copy also keeps the connection alive during the call.
        connection = m_Connection;
    }
    if (connection)
        connection->cancel();
}

// Stops the request and wakes waiters without reporting a finish. An operation still in the queue
// has no connection to cancel yet; for it the shouldAbort flag does the work, at its first
// response or data.
void OrvanWWWConnectionDelegate::Abort()
{
    CancelConnection();
    shouldAbort.store(true);
    MarkDone();
}

// Like the other reports, holds m_CallbackLock during the call, so udata cannot be cleared under
// the callback. For the same reason a callback must not destroy its own connection: cleanup would
// wait for this lock on the same thread.
int OrvanWWWConnectionDelegate::ReportError(std::int32_t code, const char* message)
{
    std::lock_guard<std::mutex> lock(m_CallbackLock);
    return udata != nullptr ? WWWTransportOnError(udata, code, message) : 0;
}

void OrvanWWWConnectionDelegate::ReportResponse(std::int32_t status, std::uint32_t expectedLength, const char* header)
{
    std::lock_guard<std::mutex> lock(m_CallbackLock);
    if (udata != nullptr)
        WWWTransportOnResponse(udata, status, expectedLength, header);
}

void OrvanWWWConnectionDelegate::ReportData(const void* bytes, std::uint32_t length, std::uint32_t expectedLength)
{
    std::lock_guard<std::mutex> lock(m_CallbackLock);
    if (udata != nullptr)
        WWWTransportOnData(udata, bytes, length, expectedLength);
}

void OrvanWWWConnectionDelegate::ReportFinished()
{
    std::lock_guard<std::mutex> lock(m_CallbackLock);
    if (udata != nullptr)
        WWWTransportOnFinished(udata);
}

void OrvanWWWConnectionDelegate::ReportBodySent(std::uint32_t totalWritten, std::uint32_t totalExpected)
{
    std::lock_guard<std::mutex> lock(m_CallbackLock);
    if (udata != nullptr)
        WWWTransportOnBodySent(udata, totalWritten, totalExpected);
}

void OrvanWWWConnectionDelegate::cleanup()
{
    // Cancelled first, without either lock held. The two locks are then taken one after the other,
    // not nested, so a report that is waited for can still use m_Lock.
    CancelConnection();
    {
        // Waits for a report in progress; none comes after.
        std::lock_guard<std::mutex> lock(m_CallbackLock);
        udata = nullptr;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Connection.reset();
    m_Request.reset();
}

void OrvanWWWConnectionDelegate::Start(const std::uint8_t* body, std::uint32_t length, bool synchronous)
{
    std::optional<NSMutableURLRequest> request;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // A null or empty body leaves the request as the provider made it, without a
        // Content-Length set here.
        if (m_Request && body != nullptr && length != 0)
        {
            m_Request->setHTTPBody(NSData(body, body + length));
            m_Request->setValue(Text(std::to_string(length)), Text("Content-Length"));
        }
        // Works on a copy: m_Request itself must stay set during the transfer, since its absence
        // means done.
        request = m_Request;
    }
    // Nothing is queued for a request that was aborted or cleaned up before its start.
    if (!request)
        return;
    ConnectionQueues& queues = Queues();
    NSOperationQueue& queue = IsFileURL(request->URL()) ? queues.file : queues.web;
    // Set before the operation is queued, so the connection cannot meet a redirect with the old
    // value. A synchronous request ends at the redirect and the caller gets to see it.
    if (synchronous)
        manuallyHandleRedirect = true;
    // The operation owns a reference, so the delegate outlives a WWWConnectionDestroy that comes
    // while it is queued or running. This needs a delegate held by a shared_ptr, as the factories
    // make it.
    std::shared_ptr<OrvanWWWConnectionDelegate> self = shared_from_this();
    queue.addOperationWithBlock([self, request = std::move(*request)] {
        auto connection = std::make_shared<NSURLConnection>(request, *self);
        {
            std::lock_guard<std::mutex> lock(self->m_Lock);
            // Stored before the start, so an abort during the transfer finds it. The lock is
            // released first because callbacks reach MarkDone, which takes it.
            self->m_Connection = connection;
        }
        connection->start();
    });
    if (synchronous)
        Wait();
}

// Turns a response into one status, length and header text for the transport.
// connectionWillSendRequest also calls it for a redirect that is not followed.
void OrvanWWWConnectionDelegate::handleResponse(const NSURLResponse& response)
{
    if (shouldAbort.load())
    {
        MarkDone();
        CancelConnection();
        return;
    }
    // A response that is not HTTP, such as a file's, has no status of its own and counts as a
    // success.
    _status = 200;
    if (typeid(response) == typeid(NSHTTPURLResponse))
    {
        const auto& http = static_cast<const NSHTTPURLResponse&>(response);
        _status = http.statusCode;
        const std::string statusText = Utf8(NSHTTPURLResponse::localizedStringForStatusCode(http.statusCode));
        std::string header;
        header.reserve(1024);
        header += "Status: HTTP/1.1 " + std::to_string(int(_status)) + " " + statusText + "\n";
        for (const NSString& key : http.allHeaderFields.allKeys())
            header += Utf8(key) + ": " + Utf8(*http.allHeaderFields.objectForKey(key)) + "\n";
        _responseHeader = std::move(header);
        const bool redirect = _status >= 300 && _status <= 399;
        // An expected length of 1000 is kept for status 200. With status 302, or when the length
        // is unknown and given as -1, it is 0, since the body of a redirect is not what was asked
        // for.
        _estimatedLength = http.expectedContentLength >= 1 && !redirect ? std::uint64_t(http.expectedContentLength) : 0;
        // The error goes out before the response. The transfer is not stopped by it: the response
        // and the body of, say, a 404 are still reported.
        if (_status >= 400)
            ReportError(std::int32_t(_status), statusText.c_str());
    }
    ReportResponse(std::int32_t(_status), Length32(_estimatedLength),
                           _responseHeader ? _responseHeader->c_str() : nullptr);
}

bool OrvanWWWConnectionDelegate::handleAuthenticationChallenge(NSURLConnection&, NSURLAuthenticationChallenge&)
{
    // The hook for subclasses: true means they have answered the challenge, false leaves it to the
    // stored credentials.
    return false;
}

// Lets ordinary requests and followed redirects through unchanged. With manuallyHandleRedirect, a
// redirect becomes the final response: it is reported, waiters are woken, and no further request
// is sent.
std::optional<NSURLRequest> OrvanWWWConnectionDelegate::connectionWillSendRequest(NSURLConnection& connection,
                                                                                  const NSURLRequest& request,
                                                                                  const NSURLResponse* redirectResponse)
{
    (void)connection;
    if (redirectResponse == nullptr || !manuallyHandleRedirect)
        return request;
    if (const auto* http = dynamic_cast<const NSHTTPURLResponse*>(redirectResponse))
    {
        // The server may spell the header name in any case, so every spelling is removed and a
        // single Location is set. It holds the address of the request that would have followed.
        NSMutableDictionary fields = http->allHeaderFields;
        for (const NSString& key : fields.allKeys())
        {
            std::string name = Utf8(key);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (name == "location")
                fields.removeObjectForKey(key);
        }
        fields.setObject(request.URL(), Text("Location"));
        // A plain NSHTTPURLResponse is built because handleResponse compares the exact type; a
        // subclass would be taken there for a response without a status.
        handleResponse(NSHTTPURLResponse(http->URL, http->statusCode, fields));
    }
    else
        handleResponse(*redirectResponse);
    MarkDone();
    CancelConnection();
    return std::nullopt;
}

void OrvanWWWConnectionDelegate::connectionDidReceiveResponse(NSURLConnection&, const NSURLResponse& response)
{
    handleResponse(response);
}

void OrvanWWWConnectionDelegate::connectionDidReceiveData(NSURLConnection&, const std::uint8_t* bytes,
                                                          std::size_t length)
{
    if (shouldAbort.load())
    {
        MarkDone();
        CancelConnection();
        return;
    }
    ReportData(bytes, std::uint32_t(length), Length32(_estimatedLength));
}

// A failure also reports a finish, so the transport gets its closing call either way. MarkDone
// comes last: a caller that sees the request done this way has had its reports.
void OrvanWWWConnectionDelegate::connectionDidFailWithError(NSURLConnection&, const NSError& error)
{
    ReportError(std::int32_t(error.code), Utf8(error.localizedDescription).c_str());
    ReportFinished();
    MarkDone();
}

void OrvanWWWConnectionDelegate::connectionDidFinishLoading(NSURLConnection&)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Connection.reset();
    }
    ReportFinished();
    MarkDone();
}

void OrvanWWWConnectionDelegate::connectionDidSendBodyData(NSURLConnection&, std::int64_t, std::int64_t totalBytesWritten,
                                                           std::int64_t totalBytesExpected)
{
    // An unknown total of -1 becomes 0, and so does one too large for 32 bits.
    ReportBodySent(Length32(std::uint64_t(std::max<std::int64_t>(totalBytesWritten, 0))),
                           Length32(std::uint64_t(std::max<std::int64_t>(totalBytesExpected, 0))));
}

// Server certificates are left to the platform's default check and do not count as tries. Other
// challenges go to the subclass hook first, then to the stored credentials.
void OrvanWWWConnectionDelegate::connectionWillSendRequestForAuthenticationChallenge(
    NSURLConnection& connection, NSURLAuthenticationChallenge& challenge)
{
    if (challenge.authenticationMethod().isEqualToString(NSString(NSURLAuthenticationMethodServerTrust)))
    {
        challenge.performDefaultHandlingForAuthenticationChallenge();
        return;
    }
    if (handleAuthenticationChallenge(connection, challenge))
        return;
    ++_retryCount;
    // The credentials are offered once: the first challenge raises the count to 1 and gets them, a
    // second makes it 2 and is cancelled, so a rejected password is not sent again and again.
    if (_retryCount <= 1 && user && password && user->length() > 0 && password->length() > 0)
        challenge.useCredential(NSURLCredential{*user, *password, NSURLCredentialPersistenceNone});
    else
        challenge.cancelAuthenticationChallenge();
}

// Answers a bare pointer as the handle, or null when no delegate or request could be made. Nothing
// is sent until WWWConnectionStart.
void* WWWConnectionCreate(void* udata, const char* method, const NSMutableDictionary* headers, const char* url)
{
    std::shared_ptr<OrvanWWWConnectionDelegate> delegate =
        OrvanWWWConnectionDelegate::newDelegateWithCStringURL(url, udata);
    if (!delegate)
        return nullptr;
    std::optional<NSMutableURLRequest> request =
        OrvanWWWConnectionDelegate::newRequestForHTTPMethod(Text(method != nullptr ? method : ""), delegate->url, headers);
    if (!request)
        return nullptr;
    delegate->SetRequest(std::move(*request));
    // The delegate holds a reference to itself, which keeps the bare handle valid. The cycle is
    // broken only by WWWConnectionDestroy, so each created connection needs that call.
    delegate->callerReference = delegate;
    return delegate.get();
}

void WWWConnectionStart(void* connection, const void* body, std::uint32_t length, bool synchronous)
{
    if (connection != nullptr)
        FromHandle(connection)->Start(static_cast<const std::uint8_t*>(body), length, synchronous);
}

bool WWWConnectionIsDone(void* connection)
{
    // A null handle answers false, so a loop that polls for the end must not be given one.
    return connection != nullptr && FromHandle(connection)->IsDone();
}

void WWWConnectionWait(void* connection)
{
    if (connection != nullptr)
        FromHandle(connection)->Wait();
}

void WWWConnectionAbort(void* connection)
{
    if (connection != nullptr)
        FromHandle(connection)->Abort();
}

// Cuts off the reports, then gives up the handle, which must not be used afterwards. The object
// itself may live on until its operation has ended.
void WWWConnectionDestroy(void* connection)
{
    if (connection == nullptr)
        return;
    OrvanWWWConnectionDelegate* delegate = FromHandle(connection);
    delegate->cleanup();
    // Moved to a local first: if this is the last reference, the delegate is destroyed through the
    // local and not in the middle of changing its own member.
    std::shared_ptr<OrvanWWWConnectionDelegate> reference = std::move(delegate->callerReference);
    reference.reset();
}

void InstallWWWConnections()
{
    // Static because the transport is given the table's address, which must stay valid after this
    // function returns.
    static const WWWConnectionFunctions kFunctions = {WWWConnectionCreate, WWWConnectionStart, WWWConnectionIsDone,
                                                      WWWConnectionWait,   WWWConnectionAbort, WWWConnectionDestroy};
    SetWWWTransportCallbacks(InstallWebTransport(&kFunctions));
}

// Waits for the web queue first and the file queue second. Web work queued during the second wait
// is not waited for, so starts should have ceased before the call.
void WaitForWWWConnectionQueues()
{
    Queues().web.waitUntilAllOperationsAreFinished();
    Queues().file.waitUntilAllOperationsAreFinished();
}
