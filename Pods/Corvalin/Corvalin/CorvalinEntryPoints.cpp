/*
 * Converts C strings from the scripts into optional texts and dictionaries and forwards the events
 * to the collector. These calls do not go through Corvalin's logging methods, so an event sent
 * before a session starts is dropped by the collector's gate with no message. Game events pass a
 * null text on as missing, which makes the gate drop them, while the free-form and timed events
 * replace a null name with a default and so can still be recorded.
 */
#include "Pods/Corvalin/Corvalin/CorvalinEntryPoints.h"

#include "Pods/Corvalin/Corvalin/QNAnalyticsCollector.h"

namespace
{
    constexpr char kCustomName[] = "custom";
    // Shared by start and end, so a timed event started with a null name is ended under the same
    // one.
    constexpr char kCustomTimedName[] = "custom_timed";
    constexpr char kCustomEventNameKey[] = "custom_event_name";

    // An empty string stays a present text; null alone becomes none.
    QNText Text(const char* text) { return text != nullptr ? QNText(text) : std::nullopt; }
    // Null takes the fallback; an empty name is kept.
    std::string NameOr(const char* name, const char* fallback) { return name != nullptr ? name : fallback; }
}

extern "C"
{
    void _qnButtonClick(const char* name) { QNAnalyticsCollector::buttonClickWithName(Text(name)); }
    void _qnSceneStart(const char* name, std::int32_t sceneId)
    {
        // The collector takes the id first, so the arguments swap places here.
        QNAnalyticsCollector::sceneStartWithIdName(sceneId, Text(name));
    }
    void _qnLevelStart(const char* name, const char* mode)
    {
        QNAnalyticsCollector::levelStartWithNameMode(Text(name), Text(mode));
    }
    void _qnLevelWin(const char* name, const char* mode)
    {
        QNAnalyticsCollector::levelWinWithNameMode(Text(name), Text(mode));
    }
    void _qnLevelLose(const char* name, const char* mode)
    {
        QNAnalyticsCollector::levelLoseWithNameMode(Text(name), Text(mode));
    }
    void _qnLootAppend(const char* name, std::int32_t volume)
    {
        QNAnalyticsCollector::lootAppendWithNameVolume(Text(name), volume);
    }
    void _qnLootConsume(const char* name, std::int32_t volume, const char* target)
    {
        QNAnalyticsCollector::lootConsumeWithNameVolumeTarget(Text(name), volume, Text(target));
    }
    void _qnGameOver(const char* mode) { QNAnalyticsCollector::gameOverWithMode(Text(mode)); }
    void _qnInAppShopButtonClick() { QNAnalyticsCollector::inAppShopButtonClick(); }
    void _qnInAppItemButtonClick(const char* name, const char* itemId)
    {
        QNAnalyticsCollector::inAppItemButtonClickWithNameItemId(Text(name), Text(itemId));
    }
    void _qnInAppPurchaseCompleted(const char* itemId)
    {
        QNAnalyticsCollector::inAppPurchaseCompletedWithItemId(Text(itemId));
    }
    void _qnInAppPurchaseFailed(const char* itemId) { QNAnalyticsCollector::inAppPurchaseFailedWithItemId(Text(itemId)); }
    void _qnInAppPurchaseCancelled(const char* itemId)
    {
        QNAnalyticsCollector::inAppPurchaseCancelledWithItemId(Text(itemId));
    }
    void _qnInAppPurchaseRefunded(const char* itemId)
    {
        QNAnalyticsCollector::inAppPurchaseRefundedWithItemId(Text(itemId));
    }
    void _qnInAppPurchaseRestored(bool result) { QNAnalyticsCollector::inAppPurchaseRestoredWithResult(result); }

    // Takes the event name out of the JSON itself: {"custom_event_name":"boss","hp":3} becomes the
    // name "boss" with the data {"hp":3}. JSON that gives no dictionary still sends an event,
    // named "custom" and without data.
    void _qnCustomEvent(const char* json)
    {
        std::optional<QNDictionary> data = QNDictionaryFromJSON(json);
        std::string name = kCustomName;
        if (data)
        {
            auto found = data->find(kCustomEventNameKey);
            if (found != data->end())
            {
                // A name that is no text is no name.
                if (const std::string* text = std::get_if<std::string>(&found->second))
                    name = *text;
                // Erased after the copy above, since text points into this entry. A name of
                // another type is removed too, leaving "custom" as the event name.
                data->erase(found);
            }
        }
        QNAnalyticsCollector::customEventEventData(name, data);
    }

    void _qnLogEvent(const char* name) { QNAnalyticsCollector::logEvent(NameOr(name, kCustomName)); }
    void _qnLogEventWithData(const char* name, const char* json)
    {
        QNAnalyticsCollector::logEventEventData(NameOr(name, kCustomName), QNDictionaryFromJSON(json));
    }
    void _qnLogTimedEvent(const char* name) { QNAnalyticsCollector::logTimedEvent(NameOr(name, kCustomTimedName)); }
    void _qnLogTimedEventWithData(const char* name, const char* json)
    {
        QNAnalyticsCollector::logTimedEventEventData(NameOr(name, kCustomTimedName), QNDictionaryFromJSON(json));
    }
    void _qnEndTimedEvent(const char* name) { QNAnalyticsCollector::endTimedEvent(NameOr(name, kCustomTimedName)); }

    // The script side calls these; they have no effect of their own.
    void _qnStubTextA(const char*, const char*, const char*, const char*) {}
    void _qnStubTextB(const char*, const char*, const char*, const char*) {}
    void _qnStubA() {}
    void _qnStubB() {}
}
