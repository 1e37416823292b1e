#pragma once
// The ad bridge's C entry points, as the script side's device adapter calls
// them. Texts are NUL-terminated UTF-8 and never null. Every ad operation
// only logs and answers that no ad is available; the orientation posts its
// notification and the banner sizes come from the device. The script
// side's main thread.

#include <cstdint>

// Posted by _orientationChanged with the orientation's text in lower case
// (a const NSString*) as the object; nothing in this system observes it.
extern const char RbOrvanDidChangeOrientationNotification[];

extern "C"
{
    void _showInterstitial();
    void _newSceneEvent();
    void _pauseSceneEvent();
    void _resumeSceneEvent();
    void _applicationInactiveEvent();
    void _orientationChanged(const char* orientation);
    void _showInterstitialOnExit();
    void _showMandatoryInterstitial();
    bool _setInterstitialListenerWithGameObject(const char* objectName);
    void _removeInterstitialListener();
    void _addAdListener(const char* objectName, const char* bannerType);
    void _removeAdListener(const char* objectName, const char* bannerType);
    bool _isInterstitialLoaded();
    void _setUserInfo(const char* userInfo);
    bool _isAdDisabled();
    void _disableAd(const char* objectName, const char* method);
    bool _isRewardedVideoReady();
    // The amount and text the script side passes are not used.
    void _showRewardedVideo(std::int32_t amount, const char* text);
    void _enableCross(const char* objectName, const char* method);
    std::int32_t _getBannerWidth();
    std::int32_t _getBannerHeight();
    bool _isVideoLoaded();
}
