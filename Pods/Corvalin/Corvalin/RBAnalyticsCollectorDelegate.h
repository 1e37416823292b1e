#pragma once
// What the collector hands on after it stored a game or free-form event (the
// ad-mediation layer's adapter to the published analytics SDK implements
// it). Every operation is required. Called on the thread that logged the
// event.

#include "Pods/Corvalin/Corvalin/QNDictionary.h"

#include <cstdint>
#include <string>

class RBAnalyticsCollectorDelegate
{
public:
    virtual ~RBAnalyticsCollectorDelegate() = default;

    virtual void buttonClickWithName(const std::string& name) = 0;
    virtual void sceneStartWithNameAndId(const std::string& name, std::int32_t sceneId) = 0;
    virtual void levelStartWithNameAndMode(const std::string& name, const std::string& mode) = 0;
    virtual void levelWinWithNameAndMode(const std::string& name, const std::string& mode) = 0;
    virtual void inappShopButtonClick() = 0;
    virtual void inappItemButtonClickWithNameAndInappItemId(const std::string& name, const std::string& itemId) = 0;
    virtual void inappPurchaseCompletedWithInappItemId(const std::string& itemId) = 0;
    virtual void inappPurchaseFailedWithInappItemId(const std::string& itemId) = 0;
    virtual void inappPurchaseCancelledWithInappItemId(const std::string& itemId) = 0;
    virtual void lootAppendWithNameAndVolume(const std::string& name, std::int32_t volume) = 0;
    virtual void lootConsumeWithNameAndVolumeAndTarget(const std::string& name, std::int32_t volume,
                                                       const std::string& target) = 0;
    virtual void levelLoseWithNameAndMode(const std::string& name, const std::string& mode) = 0;
    virtual void gameOverWithMode(const std::string& mode) = 0;
    virtual void inappPurchaseRefundedWithInappItemId(const std::string& itemId) = 0;
    virtual void inappPurchaseRestoredWithResult(bool result) = 0;
    virtual void custom(const QNDictionary& data) = 0;
    virtual void appStart() = 0;
    virtual void appInstall() = 0;
    virtual void appInfo() = 0;
    virtual void geoInfo() = 0;
    virtual void deviceInfo() = 0;
    virtual void logEvent(const std::string& name) = 0;
    virtual void logEventWithParameters(const std::string& name, const QNDictionary& parameters) = 0;
    virtual void logTimedEvent(const std::string& name) = 0;
    virtual void logTimedEventWithParameters(const std::string& name, const QNDictionary& parameters) = 0;
    virtual void endTimedEvent(const std::string& name) = 0;
};
