#include "Pods/Corvalin/Corvalin/QNSessionRequest.h"

#include "Platform/Foundation/NSOperationQueue.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsClock.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsConfig.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"
#include "Pods/Corvalin/Corvalin/QNLogInternal.h"
#include "Pods/Corvalin/Corvalin/QNStaticAnalyticsInfo.h"

#include <cinttypes>
#include <cmath>

namespace
{
    NSString Text(const std::string& utf8) { return NSString::stringWithUTF8Bytes(utf8).value_or(NSString()); }
    std::string Utf8(const NSString& text) { return text.UTF8String().value_or(""); }

    std::string ResponseText(const NSHTTPURLResponse& response)
    {
        return "<NSHTTPURLResponse> { URL: " + Utf8(response.URL) + " } { Status Code: " +
               std::to_string(response.statusCode) + " }";
    }
}

NSError QNMakeError(long code, const std::string& message)
{
    NSError error;
    error.domain = Text(kCorvalinErrorDomain);
    error.code = code;
    error.localizedDescription = Text(message);
    return error;
}

std::string QNSessionRequestBuilder::toJsonArrayString(const std::vector<std::string>& elements)
{
    const std::size_t count = elements.size();
    std::string text = "[";
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        text += elements[i];
        if (i + 1 < elements.size())
            text += ",";
        else if (elements.size() != count)
            QN_WARNING("Concurrent modification exception!");
    }
    return text + "]";
}

NSURLRequest QNSessionRequestBuilder::initSessionRequestWithBody(std::vector<std::uint8_t> body,
                                                                const std::string& session, const std::string& url)
{
    NSURLRequest request = NSMutableURLRequest::requestWithURL(Text(url));
    request.setHTTPMethod(NSString(u"POST"));
    request.setTimeoutInterval(kQNRequestTimeoutSeconds);
    request.setValue(Text("sid=" + session + ";uid=" + QNStaticAnalyticsInfo::deviceUniqueId() + ";"), NSString(u"Cookie"));
    const double ms = std::trunc(QNAnalyticsNow() * 1000.0);
    char date[32];
    std::snprintf(date, sizeof date, "%lld", static_cast<long long>(std::isfinite(ms) ? ms : 0.0));
    request.setValue(Text(date), NSString(u"QN-Send-Date"));
    request.setValue(Text(kQNVersion), NSString(u"QN-Version"));
    request.setHTTPBody(std::move(body));
    return request;
}

std::unique_ptr<QNSessionRequest> QNSessionRequestBuilder::buildRequestForSession(
    const std::optional<std::string>& session, NSError* error)
{
    if (!session)
        QN_WARNING("session should not be nil");
    const std::string id = session.value_or("(null)");
    auto fail = [&](const std::string& message) {
        if (error != nullptr)
            *error = QNMakeError(kQNErrorCannotBuildRequest, message);
        return nullptr;
    };
    QNAnalyticsDBManager& db = QNAnalyticsDBManager::sharedManager();
    std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
    const std::vector<NSManagedObject*> rows = db.ssidDataAccess()->ssidWithName(id, true, *context);
    const std::string prefix = "Was not able to create request for session " + id;
    if (rows.empty())
        return fail(prefix + " because have no such session in db");
    const std::optional<std::int64_t> status = rows.front()->integerForKey(kQNSSIDStatus);
    if (status == 0)
        return fail(prefix + " because of active yet");
    if (status == 2)
        return fail(prefix + " because of sending already");
    if (status != 1)
        return fail(prefix + " because session has unknown status");

    const std::vector<NSManagedObject*> records = db.eventDataAccess()->eventsForSSIDString(id, true, *context);
    if (records.empty())
    {
        db.ssidDataAccess()->deleteSSID(id, *context);
        return fail("Have no events to send for such ssid " + id + ", session got deleted");
    }
    std::vector<std::string> bodies;
    for (NSManagedObject* record : records)
        if (std::optional<std::string> body = record->stringForKey(kQNEventBody))
            bodies.push_back(std::move(*body));
    const std::string text = toJsonArrayString(bodies);
    return std::make_unique<QNSessionRequest>(
        initSessionRequestWithBody(std::vector<std::uint8_t>(text.begin(), text.end()), id,
                                   QNAnalyticsConfig::sharedConfig().url().value_or("")));
}

void QNSessionRequest::sendAsync(Completion completion)
{
    if (!completion)
        QN_WARNING("Completion block must be provided");
    auto queue = std::make_shared<NSOperationQueue>();
    queue->setMaxConcurrentOperationCount(1);
    // Only the URL is shown in the log: the cookie carries the device's id.
    const std::string url = Utf8(m_Request.URL());
    NSURLConnection::sendAsynchronousRequest(
        m_Request, std::move(queue),
        [url, completion = std::move(completion)](const std::optional<NSHTTPURLResponse>& response, const NSData&,
                                                  const std::optional<NSError>& error) {
            std::optional<NSError> result;
            if (error)
                result = error;
            else if (!response)
                result = QNMakeError(kQNErrorUnexpectedStatus, "status code 0 at url path " + url);
            else if (response->statusCode == 400)
            {
                const std::string answer = ResponseText(*response);
                QN_WARNING("request:'%s' http:'%s' response:'%s' error:'%s'", url.c_str(), answer.c_str(),
                           answer.c_str(), "(null)");
                result = QNMakeError(kQNErrorBadRequest, "status code 400 reason - bad formatted request at url path " +
                                                             Utf8(response->URL) + ". Will remove bad session data");
            }
            else if (response->statusCode != 200)
                result = QNMakeError(kQNErrorUnexpectedStatus, "status code " + std::to_string(response->statusCode) +
                                                                   " at url path " + Utf8(response->URL));
            if (completion)
                completion(result);
        });
}
