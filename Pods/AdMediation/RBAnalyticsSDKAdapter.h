#pragma once
// Forwards the analytics library's game events to the published analytics
// SDK when an API key for it is configured. The runner finds the key
// ("ad_sdk_config" first, then "rb_analytics_config"), starts the SDK's
// session once and switches its background session when the ad bridge or
// the analytics library posts; the adapter turns each event into an SDK
// event name. Start, the key lookup and the notifications run on the main
// thread; the adapter's events on whatever thread the library forwards from.

#include "Platform/Services/AnalyticsSDK.h"
#include "Pods/Corvalin/Corvalin/RBAnalyticsCollectorDelegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class RBAnalyticCollector;

inline constexpr const char* kRBAnalyticsSDKAdapterVersion = "1.13.0";

class RBAnalyticsSDKAdapterRunner final : public AnalyticsSDKDelegate
{
public:
    using CompletionHandler = std::function<void(const AnalyticsSDKParameters& info)>;

    static RBAnalyticsSDKAdapterRunner& sharedRunner();
    // Not locked: for tests between runs.
    static void resetSharedRunner();

    RBAnalyticsSDKAdapterRunner() = default;
    ~RBAnalyticsSDKAdapterRunner() override;
    RBAnalyticsSDKAdapterRunner(const RBAnalyticsSDKAdapterRunner&) = delete;
    RBAnalyticsSDKAdapterRunner& operator=(const RBAnalyticsSDKAdapterRunner&) = delete;

    bool isApplicationHasAnalyticsApiKey();
    static std::optional<std::string> analyticsApiKeyAtAdSdkConfig();
    static std::optional<std::string> analyticsApiKeyAtRbAnalyticsConfig();

    // Raises "may be run only one time" on a second run, and an
    // invalid-argument exception without a key.
    void runWithCompletionHandler(CompletionHandler handler);

    void setupNotificationListener();
    void enableBackgroundSession();
    void disableBackgroundSession();
    void pauseBackgroundSession();

    void analyticsSessionDidCreateWithInfo(const AnalyticsSDKParameters& info) override;

    bool isRun() const { return m_IsRun; }
    const std::optional<std::string>& analyticsApiKey() const { return m_AnalyticsApiKey; }

private:
    bool m_IsRun = false;
    bool m_IsListening = false;
    CompletionHandler m_Handler;
    std::optional<std::string> m_AnalyticsApiKey;
};

class RBAnalyticsSDKAdapter final : public RBAnalyticsCollectorDelegate
{
public:
    RBAnalyticsSDKAdapter() = default;

    // Made on first read: the device-data collector of the SDK version "3.8.0".
    std::shared_ptr<RBAnalyticCollector> analyticsData();
    void setAnalyticsData(std::shared_ptr<RBAnalyticCollector> data) { m_AnalyticsData = std::move(data); }
    std::string innerId();
    AnalyticsSDKParameters deviceInfo1() const { return {}; }
    AnalyticsSDKParameters deviceInfo2() const { return {}; }

    void buttonClickWithName(const std::string& name) override;
    void sceneStartWithNameAndId(const std::string& name, std::int32_t sceneId) override;
    void levelStartWithNameAndMode(const std::string& name, const std::string& mode) override;
    void levelWinWithNameAndMode(const std::string& name, const std::string& mode) override;
    void inappShopButtonClick() override;
    void inappItemButtonClickWithNameAndInappItemId(const std::string& name, const std::string& itemId) override;
    void inappPurchaseCompletedWithInappItemId(const std::string& itemId) override;
    void inappPurchaseFailedWithInappItemId(const std::string& itemId) override;
    void inappPurchaseCancelledWithInappItemId(const std::string& itemId) override;
    void lootAppendWithNameAndVolume(const std::string& name, std::int32_t volume) override;
    void lootConsumeWithNameAndVolumeAndTarget(const std::string& name, std::int32_t volume,
                                               const std::string& target) override;
    void levelLoseWithNameAndMode(const std::string& name, const std::string& mode) override;
    void gameOverWithMode(const std::string& mode) override;
    void inappPurchaseRefundedWithInappItemId(const std::string& itemId) override;
    void inappPurchaseRestoredWithResult(bool result) override;
    void custom(const QNDictionary& data) override;
    void appStart() override;
    void appInstall() override {}
    void appInfo() override {}
    void geoInfo() override {}
    void deviceInfo() override {}
    void logEvent(const std::string& name) override;
    void logEventWithParameters(const std::string& name, const QNDictionary& parameters) override;
    void logTimedEvent(const std::string& name) override;
    void logTimedEventWithParameters(const std::string& name, const QNDictionary& parameters) override;
    void endTimedEvent(const std::string& name) override;

private:
    std::mutex m_Lock;
    std::shared_ptr<RBAnalyticCollector> m_AnalyticsData;
};
