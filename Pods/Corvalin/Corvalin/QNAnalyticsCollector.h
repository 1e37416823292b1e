#pragma once
// Turns every analytics call into a stored event record of the current
// session: game events, free-form and timed events, and the library's own
// lifecycle events. Game, free-form and timed events pass the event gate
// first (an inner id; the app active or background sessions on; no manual
// stop; every required text present) and are dropped silently when they fail
// it; lifecycle events need the inner id only. After a game or free-form
// event is stored the delegate, when set, hears it. Class operations only;
// process-wide state. Calling thread (normally the main thread).
//
// Texts are optional: a none where a text is required drops the event.

#include "Pods/Corvalin/Corvalin/QNDictionary.h"
#include "Pods/Corvalin/Corvalin/RBAnalyticsCollectorDelegate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using QNText = std::optional<std::string>;

class QNAnalyticsCollector
{
public:
    // The class-load hook: subscribes the crash capture to the start
    // broadcast (once).
    static void load();

    static void setAnalyticsCollectorDelegate(std::shared_ptr<RBAnalyticsCollectorDelegate> delegate);
    static std::shared_ptr<RBAnalyticsCollectorDelegate> collectorDelegate();

    // Game events.
    static void sceneStartWithIdName(std::int32_t sceneId, const QNText& name);
    static void buttonClickWithName(const QNText& name);
    static void levelStartWithNameMode(const QNText& name, const QNText& mode);
    static void levelWinWithNameMode(const QNText& name, const QNText& mode);
    static void levelLoseWithNameMode(const QNText& name, const QNText& mode);
    static void lootAppendWithNameVolume(const QNText& name, std::int32_t volume);
    static void lootConsumeWithNameVolumeTarget(const QNText& name, std::int32_t volume, const QNText& target);
    static void gameOverWithMode(const QNText& mode);
    static void inAppShopButtonClick();
    static void inAppItemButtonClickWithNameItemId(const QNText& name, const QNText& itemId);
    static void inAppPurchaseCompletedWithItemId(const QNText& itemId);
    static void inAppPurchaseFailedWithItemId(const QNText& itemId);
    static void inAppPurchaseCancelledWithItemId(const QNText& itemId);
    static void inAppPurchaseRefundedWithItemId(const QNText& itemId);
    static void inAppPurchaseRestoredWithResult(bool result);

    // Free-form and timed events: the record is named after the name with a
    // full stop added.
    static void customEventEventData(const QNText& name, const std::optional<QNDictionary>& data);
    static void logEvent(const QNText& name);
    static void logEventEventData(const QNText& name, const std::optional<QNDictionary>& data);
    static void logTimedEvent(const QNText& name);
    static void logTimedEventEventData(const QNText& name, const std::optional<QNDictionary>& data);
    static void endTimedEvent(const QNText& name);

    // Lifecycle events.
    static void appInstall();
    static void appOpen();
    static void appInfo();
    static void geoInfo();
    static void deviceInfo();
    // Keeps one "session_end" record per session, with the seconds spent in
    // it so far ("time_on") and whether it is a background one ("type").
    static void sessionEnd();
    // An "app_crash" record with the crash text, into the session that
    // crashed; nothing without a text or an inner id.
    static void appCrashAtSession(const QNText& crash, const std::string& session);
    // Installs the crash capture, stores the previous run's crash reports and
    // stops listening for the start broadcast.
    static void subscribeToCrash();

    // Event kind names.
    static constexpr char kAppOpen[] = "app_open";
    static constexpr char kAppInstall[] = "app_install";
    static constexpr char kSessionEnd[] = "session_end";
    static constexpr char kDeviceInfo[] = "device_info";
    static constexpr char kGeoInfo[] = "geo_info";
    static constexpr char kAppInfo[] = "app_info";
    static constexpr char kAppCrash[] = "app_crash";
    static constexpr char kSceneStart[] = "scene_start";
    static constexpr char kButtonClick[] = "button_click";
    static constexpr char kLevelStart[] = "level_start";
    static constexpr char kLevelWin[] = "level_win";
    static constexpr char kLevelLose[] = "level_lose";
    static constexpr char kLootAppend[] = "loot_append";
    static constexpr char kLootConsume[] = "loot_consume";
    static constexpr char kGameOver[] = "game_over";
    static constexpr char kInappShopButtonClick[] = "inapp_shop_button_click";
    static constexpr char kInappItemButtonClick[] = "inapp_item_button_click";
    static constexpr char kInappPurchaseCompleted[] = "inapp_purchase_completed";
    static constexpr char kInappPurchaseFailed[] = "inapp_purchase_failed";
    static constexpr char kInappPurchaseCancelled[] = "inapp_purchase_cancelled";
    static constexpr char kInappPurchaseRefunded[] = "inapp_purchase_refunded";
    static constexpr char kInappPurchaseRestored[] = "inapp_purchase_restored";

    // Test control: no delegate, not subscribed.
    static void resetForTesting();
};
