/*
 * Finds an API key, opens one SDK session with it and passes game events on to that SDK. The
 * runner must look the key up before it is run, since the lookup is what stores it; from then on
 * notifications switch the background session, and the first session callback goes to the caller's
 * handler. The adapter does not use the runner: the two meet only in the SDK's current instance,
 * where the adapter logs events whose name or parameters carry the details.
 */
#include "Pods/AdMediation/RBAnalyticsSDKAdapter.h"

#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Pods/AdMediation/RBAnalyticConfigParser.h"
#include "Pods/AdMediation/RBMoPubConfigParser.h"
#include "Pods/AdMediation/RBUserDataCollector.h"
#include "Pods/Corvalin/Corvalin/Corvalin.h"

#include <variant>

namespace
{
std::mutex s_RunnerLock;
// Kept for the process once made: freed at exit, after the engine's heap has
// ended, it would only be lost.
RBAnalyticsSDKAdapterRunner* s_Runner = nullptr;

// "%@" of a library value: numbers in decimal, flags as 1 or 0.
std::string TextOf(const QNValue& value)
{
    // std::visit needs an overload for each kind of value the variant can hold, so a new kind that
    // fits none stops the build.
    struct Visitor
    {
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(std::int64_t number) const { return std::to_string(number); }
        std::string operator()(double number) const
        {
            // 17 significant digits let the same double be read back: 0.5 gives 0.5, while 0.1
            // gives 0.10000000000000001. The longest finite result, such as
            // -2.2250738585072014e-308, has 24 characters and fits with its terminator.
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.17g", number);
            return buffer;
        }
        std::string operator()(bool flag) const { return flag ? "1" : "0"; }
        std::string operator()(const QNRawJson& raw) const { return raw.text; }
    };
    return std::visit(Visitor{}, value);
}

// Turns the values into text; a null skippedKey leaves nothing out.
AnalyticsSDKParameters ParametersOf(const QNDictionary& dictionary, const char* skippedKey = nullptr)
{
    AnalyticsSDKParameters parameters;
    for (const auto& [key, value] : dictionary)
        if (skippedKey == nullptr || key != skippedKey)
            parameters.emplace(key, TextOf(value));
    return parameters;
}

// For events whose details sit in the name: no parameters, and false for not timed.
void Log(const std::string& name)
{
    AnalyticsSDK::current().logEvent(name, nullptr, false);
}
}

RBAnalyticsSDKAdapterRunner& RBAnalyticsSDKAdapterRunner::sharedRunner()
{
    // Held across the test and the creation, so two first callers get one runner.
    std::lock_guard lock(s_RunnerLock);
    if (s_Runner == nullptr)
        s_Runner = new RBAnalyticsSDKAdapterRunner();
    return *s_Runner;
}

void RBAnalyticsSDKAdapterRunner::resetSharedRunner()
{
    // The destructor detaches the runner from the notifications and the SDK. References taken from
    // sharedRunner dangle afterwards, and its next call makes a runner that can be run anew.
    delete s_Runner;
    s_Runner = nullptr;
}

RBAnalyticsSDKAdapterRunner::~RBAnalyticsSDKAdapterRunner()
{
    if (m_IsListening)
        NSNotificationCenter::defaultCenter().removeObserver(this);
    if (m_IsRun)
        AnalyticsSDK::current().setDelegate(nullptr);
}

bool RBAnalyticsSDKAdapterRunner::isApplicationHasAnalyticsApiKey()
{
    // Each call reads the configuration again, and the second file is read only when the first
    // gives no key. A key found earlier is replaced, even by none.
    m_AnalyticsApiKey = analyticsApiKeyAtAdSdkConfig();
    if (!m_AnalyticsApiKey)
        m_AnalyticsApiKey = analyticsApiKeyAtRbAnalyticsConfig();
    return m_AnalyticsApiKey.has_value();
}

std::optional<std::string> RBAnalyticsSDKAdapterRunner::analyticsApiKeyAtAdSdkConfig()
{
    // No handler is passed and the result is ignored: a file without the key is a normal case
    // here, shown by an empty return.
    RBMoPubConfigParser parser;
    parser.parseWithCompletionHandler(nullptr);
    return parser.analyticsSdkApiKey();
}

std::optional<std::string> RBAnalyticsSDKAdapterRunner::analyticsApiKeyAtRbAnalyticsConfig()
{
    RBAnalyticConfigParser parser;
    parser.parseWithCompletionHandler(nullptr);
    return parser.analyticsSdkApiKey();
}

void RBAnalyticsSDKAdapterRunner::runWithCompletionHandler(CompletionHandler handler)
{
    if (m_IsRun)
        NSException::raise(NSInternalInconsistencyException, "may be run only one time");
    // Only isApplicationHasAnalyticsApiKey fills the key, so it must have returned true before
    // this.
    if (!m_AnalyticsApiKey)
        NSException::raise(NSInvalidArgumentException, "the analytics SDK's API key must be non nil");
    NSLog("RBAnalyticsSDKAdapter: starting the analytics SDK, adapter version %s", kRBAnalyticsSDKAdapterVersion);
    setupNotificationListener();
    AnalyticsSDK& sdk = AnalyticsSDK::current();
    // The delegate is in place before startSession, so the session's callback cannot come too
    // early to reach the handler. Without a handler no delegate is set.
    if (handler)
    {
        m_Handler = std::move(handler);
        sdk.setDelegate(this);
    }
    // These settings precede startSession so that the session begins with them.
    sdk.setSessionContinueSeconds(1);
    sdk.setLogLevel(1);
    sdk.setCrashReportingEnabled(true);
    sdk.startSession(*m_AnalyticsApiKey);
    // Set last, so isRun() still reads false for anything that startSession calls directly.
    m_IsRun = true;
}

void RBAnalyticsSDKAdapterRunner::setupNotificationListener()
{
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    center.addObserver(this, kRBAnalyticsNeedEnableBackgroundSessionNotification,
                       [this](const NSNotification&) { enableBackgroundSession(); });
    center.addObserver(this, kRBAnalyticsNeedDisableBackgroundSessionNotification,
                       [this](const NSNotification&) { disableBackgroundSession(); });
    center.addObserver(this, kRBAnalyticsNeedPauseBackgroundSessionNotification,
                       [this](const NSNotification&) { pauseBackgroundSession(); });
    m_IsListening = true;
}

void RBAnalyticsSDKAdapterRunner::enableBackgroundSession()
{
    NSLog("RBAnalyticsSDKAdapter: analytics SDK background session enabled");
    AnalyticsSDK::current().setBackgroundSessionEnabled(true);
}

void RBAnalyticsSDKAdapterRunner::disableBackgroundSession()
{
    NSLog("RBAnalyticsSDKAdapter: analytics SDK background session disabled");
    AnalyticsSDK::current().setBackgroundSessionEnabled(false);
}

void RBAnalyticsSDKAdapterRunner::pauseBackgroundSession()
{
    NSLog("RBAnalyticsSDKAdapter: analytics SDK background session paused");
    AnalyticsSDK::current().pauseBackgroundSession();
}

void RBAnalyticsSDKAdapterRunner::analyticsSessionDidCreateWithInfo(const AnalyticsSDKParameters& info)
{
    // Empty after the first callback, so a later session reaches nobody.
    if (!m_Handler)
        return;
    // The handler is moved out and the member nulled before the call: a moved-from std::function
    // has unspecified content, and a callback arriving while the handler runs must find none left.
    CompletionHandler handler = std::move(m_Handler);
    m_Handler = nullptr;
    handler(info);
}

std::shared_ptr<RBAnalyticCollector> RBAnalyticsSDKAdapter::analyticsData()
{
    // Held across the test and the creation, so first reads on different threads share one
    // collector. One given through setAnalyticsData beforehand is kept.
    std::lock_guard lock(m_Lock);
    if (m_AnalyticsData == nullptr)
        m_AnalyticsData = std::make_shared<RBUserDataCollector>("3.8.0");
    return m_AnalyticsData;
}

std::string RBAnalyticsSDKAdapter::innerId()
{
    // May create the collector; the returned pointer keeps it alive during the call.
    return analyticsData()->app_id();
}

void RBAnalyticsSDKAdapter::buttonClickWithName(const std::string& name)
{
    Log("button_click." + name);
}

void RBAnalyticsSDKAdapter::sceneStartWithNameAndId(const std::string& name, std::int32_t sceneId)
{
    // "menu" with id 3 logs scene_start.menu.3.
    Log("scene_start." + name + "." + std::to_string(sceneId));
}

void RBAnalyticsSDKAdapter::levelStartWithNameAndMode(const std::string& name, const std::string& mode)
{
    Log("level_start." + name + "." + mode);
}

void RBAnalyticsSDKAdapter::levelWinWithNameAndMode(const std::string& name, const std::string& mode)
{
    Log("level_win." + name + "." + mode);
}

void RBAnalyticsSDKAdapter::levelLoseWithNameAndMode(const std::string& name, const std::string& mode)
{
    Log("level_lose." + name + "." + mode);
}

void RBAnalyticsSDKAdapter::lootAppendWithNameAndVolume(const std::string& name, std::int32_t volume)
{
    // The volume keeps its sign: "gold" with -5 logs loot_append.gold.-5.
    Log("loot_append." + name + "." + std::to_string(volume));
}

void RBAnalyticsSDKAdapter::lootConsumeWithNameAndVolumeAndTarget(const std::string& name, std::int32_t volume,
                                                                  const std::string& target)
{
    Log("loot_consume." + name + "." + std::to_string(volume) + "." + target);
}

void RBAnalyticsSDKAdapter::gameOverWithMode(const std::string& mode)
{
    Log("game_over." + mode);
}

void RBAnalyticsSDKAdapter::inappShopButtonClick()
{
    Log("inapp_shop_button_click");
}

void RBAnalyticsSDKAdapter::inappItemButtonClickWithNameAndInappItemId(const std::string& name,
                                                                       const std::string& itemId)
{
    Log("inapp_item_button_click." + name + "." + itemId);
}

void RBAnalyticsSDKAdapter::inappPurchaseCompletedWithInappItemId(const std::string& itemId)
{
    Log("inapp_purchase_completed." + itemId);
}

void RBAnalyticsSDKAdapter::inappPurchaseFailedWithInappItemId(const std::string& itemId)
{
    Log("inapp_purchase_failed." + itemId);
}

void RBAnalyticsSDKAdapter::inappPurchaseCancelledWithInappItemId(const std::string& itemId)
{
    Log("inapp_purchase_cancelled." + itemId);
}

void RBAnalyticsSDKAdapter::inappPurchaseRefundedWithInappItemId(const std::string& itemId)
{
    Log("inapp_purchase_refunded." + itemId);
}

void RBAnalyticsSDKAdapter::inappPurchaseRestoredWithResult(bool result)
{
    // The result is part of the name, so success and failure are two separate events, not one with
    // a parameter.
    Log(result ? "inapp_purchase_restored.1" : "inapp_purchase_restored.0");
}

void RBAnalyticsSDKAdapter::custom(const QNDictionary& data)
{
    // The custom_event_name entry becomes the event's name and is left out of the parameters: with
    // "boss" there and hp 5, the event is boss with hp "5". Without that entry the name is
    // "custom.", closing dot included.
    const auto name = data.find("custom_event_name");
    const std::string eventName = name != data.end() ? TextOf(name->second) : "custom.";
    const AnalyticsSDKParameters parameters = ParametersOf(data, "custom_event_name");
    AnalyticsSDK::current().logEvent(eventName, &parameters, false);
}

void RBAnalyticsSDKAdapter::appStart()
{
    const AnalyticsSDKParameters parameters{{"inner_id", innerId()}, {"plugin_version", kRBAnalyticsSDKAdapterVersion}};
    AnalyticsSDK::current().logEvent("app_start", &parameters, false);
}

void RBAnalyticsSDKAdapter::logEvent(const std::string& name)
{
    Log(name);
}

void RBAnalyticsSDKAdapter::logEventWithParameters(const std::string& name, const QNDictionary& parameters)
{
    // An empty dictionary still passes a pointer to an empty set, where logEvent passes null.
    const AnalyticsSDKParameters converted = ParametersOf(parameters);
    AnalyticsSDK::current().logEvent(name, &converted, false);
}

void RBAnalyticsSDKAdapter::logTimedEvent(const std::string& name)
{
    // true makes the event timed; endTimedEvent takes the same name to close it.
    AnalyticsSDK::current().logEvent(name, nullptr, true);
}

void RBAnalyticsSDKAdapter::logTimedEventWithParameters(const std::string& name, const QNDictionary& parameters)
{
    const AnalyticsSDKParameters converted = ParametersOf(parameters);
    AnalyticsSDK::current().logEvent(name, &converted, true);
}

void RBAnalyticsSDKAdapter::endTimedEvent(const std::string& name)
{
    AnalyticsSDK::current().endTimedEvent(name);
}
