#pragma once
// The URL connection transport: one OrvanWWWConnectionDelegate per engine
// request, driven by the engine only through the six WWWConnection*
// functions (the connection is an opaque pointer to it) and reporting to the
// engine's transport through the five WWWTransport* callbacks, every one on
// the connection's worker thread. Network URLs run on the web queue (five
// times the active processors wide), file URLs on the file queue (as wide
// as the active processors). Synchronous starts stop at a redirect and hand
// it back; asynchronous ones follow it.
// The C functions may be called from any thread; a null connection is
// ignored (false for the done test).

#include "Platform/Foundation/NSURLConnection.h"
#include "Runtime/Web/ShellConnection.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The engine's side: the five callbacks the transport record receives
// (ShellConnection.h), set by InstallWWWConnections; a test may set its own
// table to record them; with no table set they do nothing.
void SetWWWTransportCallbacks(const WWWTransportCallbacks* callbacks);

int WWWTransportOnError(void* transport, std::int32_t code, const char* message);
void WWWTransportOnResponse(void* transport, std::int32_t status, std::uint32_t expectedLength, const char* header);
void WWWTransportOnData(void* transport, const void* bytes, std::uint32_t length, std::uint32_t expectedLength);
void WWWTransportOnFinished(void* transport);
void WWWTransportOnBodySent(void* transport, std::uint32_t totalWritten, std::uint32_t totalExpected);

// One connection. Shared: the caller's reference and the worker's block
// both keep it alive, so destroying it while a worker still runs is safe.
class OrvanWWWConnectionDelegate : public NSURLConnectionDataDelegate,
                                   public std::enable_shared_from_this<OrvanWWWConnectionDelegate>
{
public:
    OrvanWWWConnectionDelegate() = default;
    ~OrvanWWWConnectionDelegate() override = default;

    // newDelegateWithURL:udata: and newDelegateWithCStringURL:udata: through
    // the configured delegate class; null (after the assertion) when that
    // class is no registered subclass.
    static std::shared_ptr<OrvanWWWConnectionDelegate> newDelegateWithURL(const NSString& url, void* udata);
    static std::shared_ptr<OrvanWWWConnectionDelegate> newDelegateWithCStringURL(const char* url, void* udata);
    // Forwards to the configured request provider; nothing (after the
    // assertion) when that provider is not registered.
    static std::optional<NSMutableURLRequest> newRequestForHTTPMethod(const NSString& method, const NSString& url,
                                                                      const NSMutableDictionary* headers);

    void initWithURL(const NSString& url, void* udata);
    // The URL without its user information; sets `user` and `password`.
    NSString extractUserPassFromUrl(const NSString& url);
    void cleanup();
    void handleResponse(const NSURLResponse& response);
    // The subclass hook: true when the subclass answered the challenge.
    virtual bool handleAuthenticationChallenge(NSURLConnection& connection, NSURLAuthenticationChallenge& challenge);

    // NSURLConnectionDataDelegate.
    std::optional<NSURLRequest> connectionWillSendRequest(NSURLConnection& connection, const NSURLRequest& request,
                                                          const NSURLResponse* redirectResponse) override;
    void connectionDidReceiveResponse(NSURLConnection& connection, const NSURLResponse& response) override;
    void connectionDidReceiveData(NSURLConnection& connection, const std::uint8_t* bytes, std::size_t length) override;
    void connectionDidFailWithError(NSURLConnection& connection, const NSError& error) override;
    void connectionDidFinishLoading(NSURLConnection& connection) override;
    void connectionDidSendBodyData(NSURLConnection& connection, std::int64_t bytesWritten,
                                   std::int64_t totalBytesWritten, std::int64_t totalBytesExpected) override;
    void connectionWillSendRequestForAuthenticationChallenge(NSURLConnection& connection,
                                                             NSURLAuthenticationChallenge& challenge) override;

    // Done: the request is cleared.
    bool IsDone() const;
    void MarkDone();
    void Wait();
    void Abort();
    void Start(const std::uint8_t* body, std::uint32_t length, bool synchronous);

    // The transport the callbacks go to; cleared (under the callback lock) by
    // cleanup, so no callback runs for it once the connection is destroyed.
    void* udata = nullptr;
    NSString url;
    std::optional<NSString> user;
    std::optional<NSString> password;
    std::optional<NSMutableURLRequest> RequestCopy() const;
    void SetRequest(NSMutableURLRequest request);

    // The caller's reference, released by WWWConnectionDestroy.
    std::shared_ptr<OrvanWWWConnectionDelegate> callerReference;

private:
    void CancelConnection();
    // The five reports, each under the callback lock and only while the
    // transport is attached.
    int ReportError(std::int32_t code, const char* message);
    void ReportResponse(std::int32_t status, std::uint32_t expectedLength, const char* header);
    void ReportData(const void* bytes, std::uint32_t length, std::uint32_t expectedLength);
    void ReportFinished();
    void ReportBodySent(std::uint32_t totalWritten, std::uint32_t totalExpected);

    std::mutex m_CallbackLock;

    // One lock guards the fields that cross threads (the request, the
    // running connection, the done flag): the worker writes them, engine
    // threads read them.
    mutable std::mutex m_Lock;
    std::condition_variable m_Condition;
    bool m_Done = false;
    std::optional<NSMutableURLRequest> m_Request;
    std::shared_ptr<NSURLConnection> m_Connection;

    std::optional<std::string> _responseHeader;
    std::int64_t _status = 0;
    std::uint64_t _estimatedLength = 0;
    std::int32_t _retryCount = 0;
    std::atomic<bool> shouldAbort{false};
    bool manuallyHandleRedirect = false;
};

// The process-wide class settings, read at each create. A delegate class is
// registered with the factory that allocates it; a request provider with
// its allocRequestForHTTPMethod:url:headers:.
using WWWConnectionDelegateFactory = std::function<std::shared_ptr<OrvanWWWConnectionDelegate>()>;
using WWWRequestProvider =
    std::function<NSMutableURLRequest(const NSString& method, const NSString& url, const NSMutableDictionary* headers)>;
void RegisterWWWConnectionDelegateClass(const std::string& name, WWWConnectionDelegateFactory factory);
void RegisterWWWRequestProviderClass(const std::string& name, WWWRequestProvider provider);
void SetWWWConnectionDelegateClassName(const std::string& name);
void SetWWWRequestProviderClassName(const std::string& name);

// OrvanWWWRequestDefaultProvider: URL, method, then every header field.
NSMutableURLRequest OrvanWWWRequestDefaultProviderAllocRequest(const NSString& method, const NSString& url,
                                                               const NSMutableDictionary* headers);

// The engine's interface.
void* WWWConnectionCreate(void* udata, const char* method, const NSMutableDictionary* headers, const char* url);
void WWWConnectionStart(void* connection, const void* body, std::uint32_t length, bool synchronous);
bool WWWConnectionIsDone(void* connection);
void WWWConnectionWait(void* connection);
void WWWConnectionAbort(void* connection);
void WWWConnectionDestroy(void* connection);

// Makes the engine's transport use these connections (and its download
// object the platform's) and reports their events to it.
void InstallWWWConnections();

// Blocks until both queues have run every connection added so far; for
// tests that must know a worker has ended.
void WaitForWWWConnectionQueues();
