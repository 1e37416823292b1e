#pragma once
// Stand-in for Foundation's URL loading, in the shape the engine's shell
// uses: a mutable request (URL text, method, header fields, body), the
// response, the error, and NSURLConnection's synchronous send. This device
// stand-in has no network: file URLs ("file://" + absolute path) are served
// from the disk; any other URL fails with NSURLErrorNotConnectedToInternet.
// Value types; the send may run on any thread.

#include "Platform/Foundation/NSDictionary.h"
#include "Platform/Foundation/NSString.h"

#include <cstdint>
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

private:
    NSString m_URL;
    NSString m_Method = NSString(u"GET");
    NSMutableDictionary m_Headers;
    NSData m_Body;
};
using NSURLRequest = NSMutableURLRequest;

struct NSURLResponse
{
    NSString URL;
    // NSURLResponseUnknownLength (-1) when unknown.
    std::int64_t expectedContentLength = -1;
};

struct NSError
{
    NSString domain;
    long code = 0;
    NSString localizedDescription;
};

// NSURLErrorDomain codes this stand-in gives.
constexpr long NSURLErrorBadURL = -1000;
constexpr long NSURLErrorFileDoesNotExist = -1100;
constexpr long NSURLErrorNotConnectedToInternet = -1009;

class NSURLConnection
{
public:
    // sendSynchronousRequest:returningResponse:error: the body, or nil with
    // the error set. response and error may be null.
    static std::optional<NSData> sendSynchronousRequest(const NSURLRequest& request,
                                                        std::optional<NSURLResponse>* response,
                                                        std::optional<NSError>* error);
};
