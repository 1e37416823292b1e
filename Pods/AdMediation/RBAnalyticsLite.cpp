/*
 * Builds two kinds of report, fills them through the shared ad data collector, turns them into
 * JSON and posts them. The start reads the addresses, installs the collector and only then lets
 * the state listener and the install report run, since both fill their data through it. Each
 * report holds a background task from before its data is gathered until its answer is handled, and
 * raises a lock-guarded count that falls again when the work is over. The install mark in the user
 * defaults decides at the start whether the install report is sent.
 */
#include "Pods/AdMediation/RBAnalyticsLite.h"

#include "Pods/AdMediation/RBAnalyticsLiteInternal.h"

#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Foundation/NSURLConnection.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Host/UIApplication.h"
#include "Pods/AdMediation/RBAdDataCollector.h"
#include "Pods/AdMediation/RBAnalyticLiteConfigParser.h"
#include "Pods/AdMediation/RBDataBeanToJsonConverter.h"
#include "Pods/AdMediation/RBLocation.h"
#include "Pods/AdMediation/RBLogger.h"
#include "Pods/AdMediation/RBRequestAdData.h"
#include "Pods/AdMediation/RBStatData.h"
#include "Pods/AdMediation/RBThreadRunner.h"
#include "Pods/AdMediation/RBTimeTracker.h"
#include "Pods/AdMediation/RBUserDataCollector.h"

#include <atomic>
#include <cmath>

namespace
{
// Reports are counted on the main thread, the background queue and the requests' own queues, so
// each access to the count takes this lock.
std::mutex s_PendingLock;
int s_PendingReports = 0;
}  // namespace

namespace RBAnalyticsLiteInternal
{
void ParseLiteConfig(RBAnalyticLiteConfigParser& parser)
{
    // The parser's bool is not looked at because this handler ends in a raise whenever it is
    // called, even with neither an error nor an exception to log.
    parser.parseWithCompletionHandler([](const NSError* error, const NSException* exception) {
        RBLogger& logger = RBAnalyticsLiteLogger::logger();
        if (error != nullptr)
            logger.logWithError("", *error);
        if (exception != nullptr)
            logger.logWithException("", *exception);
        NSException::raise(NSInvalidArgumentException, "couldn't parse file, see log above");
    });
}

void ReportSent()
{
    std::lock_guard lock(s_PendingLock);
    ++s_PendingReports;
}

void ReportAnswered()
{
    std::lock_guard lock(s_PendingLock);
    --s_PendingReports;
}

std::string AnswerLine(const char* what, const std::string& url, long status, std::size_t bodySize)
{
    std::string line = what;
    line += " " + url + " status code " + std::to_string(status);
    line += " (body of " + std::to_string(bodySize) + " bytes)";
    return line;
}

std::shared_ptr<std::atomic<unsigned long>> BeginBackgroundTask()
{
    // The identifier begins as invalid, so ending it before a task was stored does nothing. The
    // expiration handler holds it weakly and does not prolong its life beyond the report's own
    // closures.
    auto identifier = std::make_shared<std::atomic<unsigned long>>(UIBackgroundTaskInvalid);
    UIApplication& application = UIApplication::sharedApplication();
    std::weak_ptr<std::atomic<unsigned long>> weak = identifier;
    identifier->store(application.beginBackgroundTaskWithExpirationHandler([weak] {
        if (auto task = weak.lock())
        {
            const unsigned long id = task->exchange(UIBackgroundTaskInvalid);
            if (id != UIBackgroundTaskInvalid)
                UIApplication::sharedApplication().endBackgroundTask(id);
        }
    }));
    return identifier;
}

void EndBackgroundTask(std::atomic<unsigned long>& identifier)
{
    // The exchange reads and clears the id in one atomic step, so two threads ending the same task
    // cannot both see the valid id.
    const unsigned long id = identifier.exchange(UIBackgroundTaskInvalid);
    if (id != UIBackgroundTaskInvalid)
        UIApplication::sharedApplication().endBackgroundTask(id);
}

std::int64_t WholeSeconds(double seconds)
{
    // 12.9 becomes 12 and -0.5 becomes 0. Infinity and NaN are caught first because converting
    // them to an integer is undefined.
    return std::isfinite(seconds) ? static_cast<std::int64_t>(std::trunc(seconds)) : 0;
}

NSMutableURLRequest JsonPost(const std::string& url, const std::string& json)
{
    NSMutableURLRequest request = NSMutableURLRequest::requestWithURL(NSString::stringWithUTF8Bytes(url).value_or(NSString()));
    request.setHTTPMethod(NSString(u"POST"));
    request.setValue(NSString(u"application/json"), NSString(u"Content-Type"));
    request.setHTTPBody(NSData(json.begin(), json.end()));
    return request;
}

void Send(const NSURLRequest& request, NSURLConnection::AsynchronousCompletion completion)
{
    // Counted before the request is handed over, or an answer on another thread could lower the
    // count first and let it read 0 or less while work remains.
    ReportSent();
    auto queue = std::make_shared<NSOperationQueue>();
    NSURLConnection::sendAsynchronousRequest(
        request, queue,
        [completion = std::move(completion)](const std::optional<NSHTTPURLResponse>& response, const NSData& data,
                                             const std::optional<NSError>& error) {
            // The count falls after the completion has returned, so once allReportsAnswered is
            // true the completion's effects, such as the install mark, are in place.
            completion(response, data, error);
            ReportAnswered();
        });
}
}  // namespace RBAnalyticsLiteInternal

using namespace RBAnalyticsLiteInternal;

RBLogger& RBAnalyticsLiteLogger::logger()
{
    static RBLogger* s_Logger = new RBLogger("Analytic Lite");
    return *s_Logger;
}

RBAnalyticsLite& RBAnalyticsLite::shared()
{
    static RBAnalyticsLite* s_Shared = new RBAnalyticsLite();
    return *s_Shared;
}

void RBAnalyticsLite::startAnalyticsWithoutGeo()
{
    // std::call_once marks its flag only when the function returns normally: an exception that
    // leaves it lets a later call try the whole start again.
    std::call_once(m_Start, [this] {
        logVersion();
        RBAnalyticLiteConfigParser parser;
        ParseLiteConfig(parser);
        if (!parser.inst_url() || !parser.usage_url())
            NSException::raise(NSInvalidArgumentException, "inst_url and usage_url must be non nil");

        auto collector = std::make_shared<RBUserDataCollector>(kRBAnalyticsLiteVersion);
        RBLocation& location = RBLocation::location();
        location.setDelegate(collector);
        m_IsTrackedLocation = location.startMonitoringIfHavePermission();
        RBAdDataCollector::shared().setCollector(collector);
        RBApplicationStateListener::shared().startListenWithUsageUrl(*parser.usage_url());
        if (isInstalled())
            RBAnalyticsLiteLogger::logger().log("Application already was installed!");
        else
            sendInstallForURL(*parser.inst_url());
    });
}

void RBAnalyticsLite::startAnalytics()
{
    // The separate m_Geo flag lets this call add location after an earlier
    // startAnalyticsWithoutGeo, whose own flag is already used up.
    startAnalyticsWithoutGeo();
    std::call_once(m_Geo, [this] {
        if (!m_IsTrackedLocation)
            RBLocation::location().startMonitoring();
    });
}

bool RBAnalyticsLite::isInstalled()
{
    // Only the key's presence counts: a stored false would also read as installed.
    return NSUserDefaults::standardUserDefaults().objectForKey(kRBAnalyticLiteInstallKey).has_value();
}

void RBAnalyticsLite::install()
{
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBoolForKey(true, kRBAnalyticLiteInstallKey);
    // The mark must outlive a launch that ends before the defaults are saved.
    defaults.synchronize();
}

void RBAnalyticsLite::sendInstallForURL(const std::string& url)
{
    if (isInstalled())
        return;
    auto task = BeginBackgroundTask();
    RBInstallAppData data;
    RBAdDataCollector::shared().prepareInstallData(data);
    const std::string json = RBDataBeanToJsonConverter(data).toJson();
    // The closure takes the body's size, not the body, and its copy of task keeps the identifier
    // alive until the answer.
    Send(JsonPost(url, json), [url, task, size = json.size()](const std::optional<NSHTTPURLResponse>& response,
                                                              const NSData&, const std::optional<NSError>& error) {
        RBLogger& logger = RBAnalyticsLiteLogger::logger();
        if (error)
            logger.logWithError("Error sending install data to url " + url, *error);
        else
        {
            // No response counts as status 0. Only exactly 200 sets the mark: after a 204 the next
            // launch sends the report again.
            const long status = response ? response->statusCode : 0;
            if (status == 200)
                install();
            logger.log(AnswerLine("Result sending of install data to url", url, status, size));
        }
        // Ended last, so the mark is saved while the background task is still held.
        EndBackgroundTask(*task);
    });
}

void RBAnalyticsLite::logVersion()
{
    // Appended rather than added: the compiler warns wrongly about the
    // short-string copies the additions inline.
    std::string line("Analytic Lite version ");
    line.append(kRBAnalyticsLiteVersion).append(" Utils lib version ").append(kRBUtilsLibVersion);
    RBAnalyticsLiteLogger::logger().log(line);
}

bool RBAnalyticsLite::allReportsAnswered()
{
    std::lock_guard lock(s_PendingLock);
    return s_PendingReports == 0;
}

RBApplicationStateListener& RBApplicationStateListener::shared()
{
    static RBApplicationStateListener* s_Shared = new RBApplicationStateListener();
    return *s_Shared;
}

RBApplicationStateListener::RBApplicationStateListener() = default;

RBApplicationStateListener::~RBApplicationStateListener()
{
    if (m_IsListening)
        NSNotificationCenter::defaultCenter().removeObserver(this);
}

void RBApplicationStateListener::startListenWithUsageUrl(const std::string& url)
{
    // call_once runs the lambda before it returns, so the reference to url stays valid; a later
    // call with another address changes nothing.
    std::call_once(m_Start, [this, &url] {
        NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
        center.addObserver(this, "UIApplicationDidEnterBackgroundNotification",
                           [this](const NSNotification&) { p_applicationDidEnterBackgroundNotification(); });
        center.addObserver(this, "UIApplicationWillEnterForegroundNotification",
                           [this](const NSNotification&) { p_applicationWillEnterForegroundNotification(); });
        m_IsListening = true;
        m_Url = url;
        m_TimeTracker = std::make_unique<RBTimeTracker>();
        m_TimeTracker->start();
    });
}

void RBApplicationStateListener::p_applicationDidEnterBackgroundNotification()
{
    // A second background without a foreground has no period: it reports 0.
    double activeTime = 0.0;
    if (m_TimeTracker != nullptr)
    {
        // Stopped before it is read, then released, so that a repeated background does not report
        // the old period again.
        m_TimeTracker->stop();
        activeTime = m_TimeTracker->activeTime();
        m_TimeTracker.reset();
    }
    auto task = BeginBackgroundTask();
    const std::string url = m_Url;
    // This count covers the building. With no other report open it goes to 1 here, 2 in Send, 1
    // when this task ends and 0 after the answer; without it the count could read 0 before Send is
    // reached.
    ReportSent();
    RBThreadRunner::asyncTaskOnBackgroundThread([url, task, activeTime] {
        RBUsageData data;
        RBAdDataCollector::shared().prepareUsageData(data);
        // Set after the collector's fill, so the measured time is what gets sent whatever the fill
        // wrote.
        data.time_on = WholeSeconds(activeTime);
        const std::string json = RBDataBeanToJsonConverter(data).toJson();
        Send(JsonPost(url, json), [url, task, size = json.size()](const std::optional<NSHTTPURLResponse>& response,
                                                                  const NSData&, const std::optional<NSError>& error) {
            RBLogger& logger = RBAnalyticsLiteLogger::logger();
            // Unlike the install report, the whole 2xx range is a success here; with neither
            // response nor error the status is 0 and is logged as failed.
            const long status = response ? response->statusCode : 0;
            if (error)
                logger.logWithError("Error sending of usage data to url " + url, *error);
            else if (status >= 200 && status < 300)
                logger.log(AnswerLine("Success sending of usage data to url", url, status, size));
            else
                logger.log(AnswerLine("Failed sending of usage data to url", url, status, size));
            EndBackgroundTask(*task);
        });
        ReportAnswered();
    });
}

void RBApplicationStateListener::p_applicationWillEnterForegroundNotification()
{
    // A new tracker each time: a period still being measured is dropped, not added to.
    m_TimeTracker = std::make_unique<RBTimeTracker>();
    m_TimeTracker->start();
}
