#include "Pods/AdMediation/RBWKAnalyticsLite.h"

#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSLog.h"
#include "Pods/AdMediation/RBAdDataCollector.h"
#include "Pods/AdMediation/RBAnalyticLiteConfigParser.h"
#include "Pods/AdMediation/RBAnalyticsLite.h"
#include "Pods/AdMediation/RBAnalyticsLiteInternal.h"
#include "Pods/AdMediation/RBDataBeanToJsonConverter.h"
#include "Pods/AdMediation/RBLocation.h"
#include "Pods/AdMediation/RBLogger.h"
#include "Pods/AdMediation/RBRequestAdData.h"
#include "Pods/AdMediation/RBSwizzler.h"
#include "Pods/AdMediation/RBThreadRunner.h"
#include "Pods/AdMediation/RBTimeTracker.h"
#include "Pods/AdMediation/RBUserDataCollector.h"

#include <memory>

using namespace RBAnalyticsLiteInternal;

namespace
{
// The watch period being measured. Never freed, as the other singletons.
std::unique_ptr<RBTimeTracker>& WatchTracker()
{
    static auto* s_Tracker = new std::unique_ptr<RBTimeTracker>();
    return *s_Tracker;
}

// The watch device type of the usage report.
constexpr std::int64_t kWatchDeviceType = 3;
}  // namespace

void RBWKAnalyticsLite::startAnalyticsLite()
{
    RBSwizzler::prepareAnalyticsLte();
}

void RBWKAnalyticsLite::didActivate()
{
    auto tracker = std::make_unique<RBTimeTracker>();
    tracker->start();
    WatchTracker() = std::move(tracker);
}

void RBWKAnalyticsLite::didDeactivate()
{
    RBLogger& logger = RBAnalyticsLiteLogger::logger();
    std::unique_ptr<RBTimeTracker> tracker = std::move(WatchTracker());
    if (tracker == nullptr)
    {
        logger.warning("Need invoke didActivate method before!");
        return;
    }
    tracker->stop();
    const double activeTime = tracker->activeTime();
    tracker.reset();
    if (activeTime == 0.0)
    {
        logger.log("Active time of watch application is 0.0, won't send usage");
        return;
    }
    const std::string json = dataJsonWithActiveTime(activeTime);
    WKInterfaceController::openParentApplication(
        {{kRBWatchKitAnalyticsJson, json}},
        [size = json.size()](const WKMessage&, const std::optional<NSError>& error) {
            RBLogger& logger = RBAnalyticsLiteLogger::logger();
            if (error)
                logger.logWithError("Analytics Lite at Watch Kit wasn't able to be sent", *error);
            else
                logger.log("Analytics Lite at Watch Kit try to send json of " + std::to_string(size) + " bytes");
        });
}

std::string RBWKAnalyticsLite::dataJsonWithActiveTime(double seconds)
{
    RBAdDataCollector& dataCollector = RBAdDataCollector::shared();
    if (dataCollector.collector() == nullptr)
    {
        auto collector = std::make_shared<RBUserDataCollector>(kRBAnalyticsLiteVersion);
        dataCollector.setCollector(collector);
        RBLocation& location = RBLocation::location();
        if (location.delegate() == nullptr)
        {
            location.setDelegate(collector);
            location.startMonitoringIfHavePermission();
        }
    }
    RBUsageData data;
    dataCollector.prepareUsageData(data);
    data.time_on = WholeSeconds(seconds);
    data.device_type = kWatchDeviceType;
    return RBDataBeanToJsonConverter(data).toJson();
}

bool RBWKAnalyticsLite::didOpenParentApplication(const WKMessage& message, WKReplyHandler reply)
{
    const auto entry = message.find(kRBWatchKitAnalyticsJson);
    if (entry == message.end() || !std::holds_alternative<std::string>(entry->second))
        return false;
    const std::string json = std::get<std::string>(entry->second);
    auto task = BeginBackgroundTask();
    ReportSent();
    RBThreadRunner::asyncTaskOnBackgroundThread([json, reply = std::move(reply), task] {
        NSLog("Analytics lite : try to send watch data of %zu bytes", json.size());
        const NSMutableURLRequest request = analyticsURLRequestWithBody(NSData(json.begin(), json.end()));
        // The reply names the address posted to, not one read again later.
        const std::string url = request.URL().UTF8String().value_or(std::string());
        Send(request, [json, url, reply, task](const std::optional<NSHTTPURLResponse>& response, const NSData&,
                                               const std::optional<NSError>& error) {
            WKMessage replyInfo{
                {kRBWatchKitAnalyticsJson, json},
                {kRBWatchKitAnalyticsResponseCode, std::int64_t(response ? response->statusCode : 0)},
                {kRBWatchKitAnalyticsUrl, url},
            };
            if (error)
                replyInfo.emplace(kRBWatchKitAnalyticsError, *error);
            if (reply)
                reply(replyInfo, std::nullopt);
            EndBackgroundTask(*task);
        });
        ReportAnswered();
    });
    return true;
}

NSMutableURLRequest RBWKAnalyticsLite::analyticsURLRequestWithBody(const NSData& body)
{
    return JsonPost(serverUrl(), std::string(body.begin(), body.end()));
}

std::string RBWKAnalyticsLite::serverUrl()
{
    RBAnalyticLiteConfigParser parser;
    ParseLiteConfig(parser);
    if (!parser.usage_url())
        NSException::raise(NSInvalidArgumentException, "usage_url must be non nil");
    return *parser.usage_url();
}
