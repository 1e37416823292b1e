#pragma once
// The older interface of the analytics library, kept for its callers: each
// operation forwards its arguments to the collector's operation of the same
// meaning. The ad-mediation layer installs the collector's delegate through
// RBAnalyticsCollector. Main thread.

#include "Pods/Corvalin/Corvalin/QNAnalyticsCollector.h"

#include <memory>

// The operations RBAnalyticsCollector and RBEventCollector share.
template <typename Derived>
class RBCollectorForwarders
{
public:
    static void buttonClickWithName(const QNText& name) { QNAnalyticsCollector::buttonClickWithName(name); }
    static void sceneStartWithNameAndId(const QNText& name, std::int32_t sceneId)
    {
        QNAnalyticsCollector::sceneStartWithIdName(sceneId, name);
    }
    static void levelStartWithNameAndMode(const QNText& name, const QNText& mode)
    {
        QNAnalyticsCollector::levelStartWithNameMode(name, mode);
    }
    static void levelWinWithNameAndMode(const QNText& name, const QNText& mode)
    {
        QNAnalyticsCollector::levelWinWithNameMode(name, mode);
    }
    static void levelLoseWithNameAndMode(const QNText& name, const QNText& mode)
    {
        QNAnalyticsCollector::levelLoseWithNameMode(name, mode);
    }
    static void lootAppendWithNameAndVolume(const QNText& name, std::int32_t volume)
    {
        QNAnalyticsCollector::lootAppendWithNameVolume(name, volume);
    }
    static void lootConsumeWithNameAndVolumeAndTarget(const QNText& name, std::int32_t volume, const QNText& target)
    {
        QNAnalyticsCollector::lootConsumeWithNameVolumeTarget(name, volume, target);
    }
    static void gameOverWithMode(const QNText& mode) { QNAnalyticsCollector::gameOverWithMode(mode); }
    static void inappShopButtonClick() { QNAnalyticsCollector::inAppShopButtonClick(); }
    static void inappItemButtonClickWithNameAndInappItemId(const QNText& name, const QNText& itemId)
    {
        QNAnalyticsCollector::inAppItemButtonClickWithNameItemId(name, itemId);
    }
    static void inappPurchaseCompletedWithInappItemId(const QNText& itemId)
    {
        QNAnalyticsCollector::inAppPurchaseCompletedWithItemId(itemId);
    }
    static void inappPurchaseFailedWithInappItemId(const QNText& itemId)
    {
        QNAnalyticsCollector::inAppPurchaseFailedWithItemId(itemId);
    }
    static void inappPurchaseCancelledWithInappItemId(const QNText& itemId)
    {
        QNAnalyticsCollector::inAppPurchaseCancelledWithItemId(itemId);
    }
    static void inappPurchaseRefundedWithInappItemId(const QNText& itemId)
    {
        QNAnalyticsCollector::inAppPurchaseRefundedWithItemId(itemId);
    }
    static void inappPurchaseRestoredWithResult(bool result) { QNAnalyticsCollector::inAppPurchaseRestoredWithResult(result); }
};

class RBAnalyticsCollector : public RBCollectorForwarders<RBAnalyticsCollector>
{
public:
    static void setAnalyticsCollectorDelegate(std::shared_ptr<RBAnalyticsCollectorDelegate> delegate)
    {
        QNAnalyticsCollector::setAnalyticsCollectorDelegate(std::move(delegate));
    }
    // A custom event named "custom".
    static void custom(const std::optional<QNDictionary>& data);
    static void logEvent(const QNText& name) { QNAnalyticsCollector::logEvent(name); }
    static void logEventWithParameters(const QNText& name, const std::optional<QNDictionary>& parameters)
    {
        QNAnalyticsCollector::logEventEventData(name, parameters);
    }
    static void logTimedEvent(const QNText& name) { QNAnalyticsCollector::logTimedEvent(name); }
    static void logTimedEventWithParameters(const QNText& name, const std::optional<QNDictionary>& parameters)
    {
        QNAnalyticsCollector::logTimedEventEventData(name, parameters);
    }
    static void endTimedEvent(const QNText& name) { QNAnalyticsCollector::endTimedEvent(name); }
};

class RBEventCollector : public RBCollectorForwarders<RBEventCollector>
{
public:
    // A custom event named "custom.<the dictionary's "custom" value>", with
    // the whole dictionary as its data.
    static void custom(const std::optional<QNDictionary>& data);
};

// The older start-up classes: made anew by every shared call, they do
// nothing (the library starts through Corvalin).
class RBAnalytics
{
public:
    static std::unique_ptr<RBAnalytics> shared() { return std::make_unique<RBAnalytics>(); }
    void start() {}
    void startWithoutAppStateTracking() {}
};

class RBEventAnalytics
{
public:
    static std::unique_ptr<RBEventAnalytics> shared() { return std::make_unique<RBEventAnalytics>(); }
    void start() {}
    void startWithoutAppStateTracking() {}
};

class RBOrvanStatistic
{
public:
    static std::unique_ptr<RBOrvanStatistic> shared() { return std::make_unique<RBOrvanStatistic>(); }
    void start() {}
    void stop() {}
    bool isStarted() const { return m_IsStarted; }
    void setIsStarted(bool started) { m_IsStarted = started; }

private:
    bool m_IsStarted = false;
};
