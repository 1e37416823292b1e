#pragma once
// Stand-in for Foundation's URL loading, in the shape the engine's shell
// uses: a mutable request (URL text, method, header fields, body), the
// response, the error, NSURLConnection's synchronous send and its
// delegate-driven connection.
// The synchronous send has no network: file URLs ("file://" + absolute
// path) are served from the disk; any other URL fails with
// NSURLErrorNotConnectedToInternet.
// A delegate-driven connection loads "http" and "https" URLs over libcurl
// (certificates are always verified) and "file" URLs from the disk.
// Requests and responses are value types; the send and a connection's
// start may run on any thread.

#include "Platform/Foundation/NSDictionary.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSString.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using NSData = std::vector<std::uint8_t>;

class NSMutableURLRequest
{
public:
    // requestWithURL:
    static NSMutableURLRequest requestWithURL(const NSString& url);

    const NSString& URL() const { return m_URL; }
    const NSString& HTTPMethod() const { return m_Method; }
    void setHTTPMethod(const NSString& method) { m_Method = method; }
    // setValue:forHTTPHeaderField:
    void setValue(const NSString& value, const NSString& field) { m_Headers.setObject(value, field); }
    const NSMutableDictionary& allHTTPHeaderFields() const { return m_Headers; }
    void setAllHTTPHeaderFields(const NSMutableDictionary& fields) { m_Headers = fields; }
    const NSData& HTTPBody() const { return m_Body; }
    void setHTTPBody(NSData body) { m_Body = std::move(body); }
    // Seconds a load may wait for the connection or go without progress
    // before it fails with NSURLErrorTimedOut; whole seconds, at least one.
    // Progress is a kilobyte moved (sent or received) within that time: a
    // server trickling a few bytes now and then does not keep a load alive.
    double timeoutInterval() const { return m_TimeoutInterval; }
    void setTimeoutInterval(double seconds) { m_TimeoutInterval = seconds; }

private:
    NSString m_URL;
    NSString m_Method = NSString(u"GET");
    NSMutableDictionary m_Headers;
    NSData m_Body;
    double m_TimeoutInterval = 60.0;
};
using NSURLRequest = NSMutableURLRequest;

class NSURLResponse
{
public:
    NSURLResponse() = default;
    NSURLResponse(NSString url, std::int64_t length) : URL(std::move(url)), expectedContentLength(length) {}
    virtual ~NSURLResponse() = default;
    NSURLResponse(const NSURLResponse&) = default;
    NSURLResponse& operator=(const NSURLResponse&) = default;

    NSString URL;
    // NSURLResponseUnknownLength (-1) when unknown.
    std::int64_t expectedContentLength = -1;
};

class NSHTTPURLResponse : public NSURLResponse
{
public:
    NSHTTPURLResponse() = default;
    // initWithURL:statusCode:HTTPVersion:headerFields: the expected length
    // comes from the "Content-Length" field, -1 without one.
    NSHTTPURLResponse(NSString url, long statusCode, NSMutableDictionary headerFields);

    // The platform's text for a status code, as on the device: lower case,
    // "server error" for an unknown 5xx and so on.
    static NSString localizedStringForStatusCode(long statusCode);

    long statusCode = 0;
    // Field names as the server sent them; repeated fields joined by ", ".
    NSMutableDictionary allHeaderFields;
};


// NSURLErrorDomain codes this stand-in gives.
constexpr long NSURLErrorCancelled = -999;
constexpr long NSURLErrorBadURL = -1000;
constexpr long NSURLErrorFileDoesNotExist = -1100;
constexpr long NSURLErrorNotConnectedToInternet = -1009;
constexpr long NSURLErrorTimedOut = -1001;
constexpr long NSURLErrorUnsupportedURL = -1002;
constexpr long NSURLErrorCannotFindHost = -1003;
constexpr long NSURLErrorCannotConnectToHost = -1004;
constexpr long NSURLErrorNetworkConnectionLost = -1005;
constexpr long NSURLErrorHTTPTooManyRedirects = -1007;
constexpr long NSURLErrorRedirectToNonExistentLocation = -1010;
constexpr long NSURLErrorUserCancelledAuthentication = -1012;
constexpr long NSURLErrorSecureConnectionFailed = -1200;
constexpr long NSURLErrorServerCertificateHasBadDate = -1201;
constexpr long NSURLErrorServerCertificateUntrusted = -1202;
constexpr long NSURLErrorServerCertificateHasUnknownRoot = -1203;
constexpr long NSURLErrorServerCertificateNotYetValid = -1204;
constexpr long NSURLErrorClientCertificateRejected = -1205;
constexpr long NSURLErrorClientCertificateRequired = -1206;

// Authentication methods of a protection space.
extern const char16_t* const NSURLAuthenticationMethodServerTrust;
extern const char16_t* const NSURLAuthenticationMethodHTTPBasic;

enum NSURLCredentialPersistence
{
    NSURLCredentialPersistenceNone = 0,
    NSURLCredentialPersistenceForSession = 1,
    NSURLCredentialPersistencePermanent = 3,
};

struct NSURLCredential
{
    NSString user;
    NSString password;
    NSURLCredentialPersistence persistence = NSURLCredentialPersistenceNone;
};

// One challenge for credentials; the delegate answers it once through one
// of the three calls. Left unanswered, it is handled as by default.
class NSURLAuthenticationChallenge
{
public:
    enum class Disposition
    {
        PerformDefaultHandling,
        UseCredential,
        Cancel,
    };

    NSURLAuthenticationChallenge(NSString authenticationMethod, long previousFailureCount)
        : m_Method(std::move(authenticationMethod)), m_PreviousFailureCount(previousFailureCount) {}

    // protectionSpace.authenticationMethod
    const NSString& authenticationMethod() const { return m_Method; }
    long previousFailureCount() const { return m_PreviousFailureCount; }

    // The sender's answers.
    void useCredential(const NSURLCredential& credential);
    void cancelAuthenticationChallenge() { m_Disposition = Disposition::Cancel; }
    void performDefaultHandlingForAuthenticationChallenge() { m_Disposition = Disposition::PerformDefaultHandling; }

    Disposition disposition() const { return m_Disposition; }
    const NSURLCredential& credential() const { return m_Credential; }

private:
    NSString m_Method;
    long m_PreviousFailureCount = 0;
    Disposition m_Disposition = Disposition::PerformDefaultHandling;
    NSURLCredential m_Credential;
};

class NSURLConnection;
class NSOperationQueue;

// NSURLConnectionDataDelegate: every call comes on the thread that runs the
// connection's start. The defaults follow redirects, handle challenges as by
// default and ignore the rest.
class NSURLConnectionDataDelegate
{
public:
    virtual ~NSURLConnectionDataDelegate() = default;

    // connection:willSendRequest:redirectResponse: nil stops the redirect;
    // the redirect response is then the connection's response.
    virtual std::optional<NSURLRequest> connectionWillSendRequest(NSURLConnection& connection,
                                                                  const NSURLRequest& request,
                                                                  const NSURLResponse* redirectResponse);
    virtual void connectionDidReceiveResponse(NSURLConnection&, const NSURLResponse&) {}
    virtual void connectionDidReceiveData(NSURLConnection&, const std::uint8_t*, std::size_t) {}
    virtual void connectionDidFailWithError(NSURLConnection&, const NSError&) {}
    virtual void connectionDidFinishLoading(NSURLConnection&) {}
    // connection:didSendBodyData:totalBytesWritten:totalBytesExpectedToWrite:
    virtual void connectionDidSendBodyData(NSURLConnection&, std::int64_t, std::int64_t, std::int64_t) {}
    virtual void connectionWillSendRequestForAuthenticationChallenge(NSURLConnection&,
                                                                     NSURLAuthenticationChallenge&) {}
};

class NSURLConnection
{
public:
    // initWithRequest:delegate:startImmediately: with NO. The delegate must
    // outlive the connection's start.
    NSURLConnection(NSURLRequest request, NSURLConnectionDataDelegate& delegate);
    NSURLConnection(const NSURLConnection&) = delete;
    NSURLConnection& operator=(const NSURLConnection&) = delete;

    // Loads the request on the calling thread, calling the delegate, and
    // returns when the load has ended (the device's run loop running until
    // the connection leaves it).
    void start();
    // Any thread: the load stops at its next step and the delegate hears
    // nothing more.
    void cancel() { m_Cancelled.store(true); }
    bool isCancelled() const { return m_Cancelled.load(); }

    // Test-only: a PEM file of one more certificate authority to trust
    // besides the system's; empty trusts the system's alone. Process-wide.
    static void setAdditionalTrustedCertificateFile(const std::string& path);
    // Test-only: the clock (seconds) the time-out's window is measured on;
    // null restores the steady clock. Process-wide; read from every load's
    // thread.
    static void setTimeoutClock(double (*seconds)());

    // sendAsynchronousRequest:queue:completionHandler: loads the request on
    // the given queue and calls the handler there once, with the HTTP
    // response (none for a file URL or a failure), the body and the error.
    // The queue is kept until the handler has returned.
    using AsynchronousCompletion = std::function<void(const std::optional<NSHTTPURLResponse>& response,
                                                      const NSData& data, const std::optional<NSError>& error)>;
    static void sendAsynchronousRequest(const NSURLRequest& request, std::shared_ptr<NSOperationQueue> queue,
                                        AsynchronousCompletion handler);
    // Cancels the asynchronous sends still loading (their handlers hear
    // NSURLErrorCancelled) and waits until every send made so far has
    // returned from its handler and its queue has let go of it; a queue
    // kept only for a send is released, its thread joined. A program that
    // ends its memory manager calls it first, since a send's thread frees
    // into that heap after its handler. Also runs at process exit,
    // registered when the first load starts the transfer library and so
    // before that library's own exit clean-up, which a load still running
    // would race. Not from a send's handler.
    static void finishAsynchronousRequests();

    // sendSynchronousRequest:returningResponse:error: the body, or nil with
    // the error set. response and error may be null.
    static std::optional<NSData> sendSynchronousRequest(const NSURLRequest& request,
                                                        std::optional<NSURLResponse>* response,
                                                        std::optional<NSError>* error);

private:
    void LoadFile(const NSURLRequest& request);
    void LoadHTTP(NSURLRequest request);

    NSURLRequest m_Request;
    NSURLConnectionDataDelegate& m_Delegate;
    std::atomic<bool> m_Cancelled{false};
};
