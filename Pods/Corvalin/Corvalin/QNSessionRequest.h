#pragma once
// One done session's upload: the request builder (the session's records as
// one JSON array, POSTed with the cookie, date and version headers) and the
// request that sends it and maps the answer: 200 success, 400 error 100 (the
// session is refused for good), any other status error -1, transport errors
// as they come. Errors of the library are in "CorvalinErrorDomain". Building
// runs on the caller's thread; each answer is handled on a queue of its own.

#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSURLConnection.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr char kCorvalinErrorDomain[] = "CorvalinErrorDomain";
inline constexpr long kQNErrorCannotBuildRequest = 99;
inline constexpr long kQNErrorBadRequest = 100;
inline constexpr long kQNErrorUnexpectedStatus = -1;
inline constexpr char kQNVersion[] = "4.0.2";
inline constexpr double kQNRequestTimeoutSeconds = 30.0;

NSError QNMakeError(long code, const std::string& message);

class QNSessionRequest
{
public:
    explicit QNSessionRequest(NSURLRequest request) : m_Request(std::move(request)) {}
    const NSURLRequest& request() const { return m_Request; }

    using Completion = std::function<void(const std::optional<NSError>& error)>;
    // Answers once, on the request's own queue.
    void sendAsync(Completion completion);

private:
    NSURLRequest m_Request;
};

class QNSessionRequestBuilder
{
public:
    // None, with the error (code 99), for a session that is missing, not
    // done, or has no records (its row is then deleted).
    static std::unique_ptr<QNSessionRequest> buildRequestForSession(const std::optional<std::string>& session,
                                                                    NSError* error);
    // "[" + the texts joined by "," + "]".
    static std::string toJsonArrayString(const std::vector<std::string>& elements);
    // The upload request of the body for the session.
    static NSURLRequest initSessionRequestWithBody(std::vector<std::uint8_t> body, const std::string& session,
                                                   const std::string& url);
};
