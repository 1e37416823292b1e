#pragma once
// The native ad bridge: class operations only, no state. Every ad operation
// writes its line to the system log and answers that no ad is available;
// what works is the send-message to scripts (queued for the main thread's
// delivery), the three notifications that steer the analytics SDK's
// background session and the banner sizes. The script side reaches it
// through the C entry points of RBAdBridge.h; the ad-event layer delivers
// its messages through orvanSendMessage. A failure while queueing a message
// is logged, never raised.

#include <cstdint>
#include <string>

extern const char RBAnalyticsNeedEnableBackgroundSessionNotification[];
extern const char RBAnalyticsNeedDisableBackgroundSessionNotification[];
extern const char RBAnalyticsNeedPauseBackgroundSessionNotification[];

class RBInterstitial
{
public:
    static constexpr char kDefaultGameObject[] = "RBMobInterstitialGameObject";

    static void show();
    static void forceShow();
    static bool setInterstitialListener();
    static bool setInterstitialListenerWithGameObject(const std::string& objectName);
    static void onInterstitialLoaded();
    static void onInterstitialLoadedWithGameObject(const std::string& objectName);
    static void onInterstitialFailed();
    static void removeInterstitialListener();
    static void orvanSendMessage(const std::string& message, const std::string& method, const std::string& objectName);
    static void addAdListener(const std::string& objectName, const std::string& bannerType);
    static void removeAdListener(const std::string& objectName, const std::string& bannerType);
    static bool isInterstitialLoaded();
    static void setUserInfo(const std::string& userInfo);
    static void enableAnalyticsBackgroundSession();
    static void disableAnalyticsBackgroundSession();
    static void pauseAnalyticsBackgroundSession();
    static bool isAdDisabled();
    static void disableAd(const std::string& objectName, const std::string& method);
    static bool isRewardedVideoReady();
    static void showRewardedVideo();
    static void ICgetGamesForDisplay(const std::string& objectName, const std::string& method);
    static void ICgoToMarket(const std::string& argument);
    static void ICgetGamesForRewarding(const std::string& objectName, const std::string& method);
    static void ICgamesForRewardingDidSuccess(const std::string& argument);
    static void ADenableCross(const std::string& objectName, const std::string& method);
    static void ADsetInterstitialBlockTime(std::int32_t seconds);
    static bool isVideoLoaded();

    // Banner size in pixels: 320 x 50 points on a phone, 728 x 90 on a pad,
    // times the main screen's scale, truncated; -1 on any other idiom.
    static std::int32_t bannerWidth();
    static std::int32_t bannerHeight();
};
