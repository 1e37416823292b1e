#include "Pods/AdMediation/RBInterstitial.h"

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Host/UIScreen.h"
#include "Pods/AdMediation/RBAdBridge.h"
#include "Runtime/Platform/iOS/SendMessage.h"

#include <exception>

const char RBAnalyticsNeedEnableBackgroundSessionNotification[] = "RBAnalyticsNeedEnableBackgroundSessionNotification";
const char RBAnalyticsNeedDisableBackgroundSessionNotification[] = "RBAnalyticsNeedDisableBackgroundSessionNotification";
const char RBAnalyticsNeedPauseBackgroundSessionNotification[] = "RBAnalyticsNeedPauseBackgroundSessionNotification";
const char RbOrvanDidChangeOrientationNotification[] = "RbOrvanDidChangeOrientationNotification";

namespace
{
    // The send-message with its guard; what goes wrong is logged in the
    // caller's form.
    void GuardedSend(const std::string& objectName, const char* method, const std::string& message, const char* errorFormat)
    {
        try
        {
            OrvanSendMessage(objectName.c_str(), method, message.c_str());
        }
        catch (const std::exception& error)
        {
            NSLog(errorFormat, error.what());
        }
    }

    std::int32_t BannerSize(double phonePoints, double padPoints)
    {
        const int idiom = UIDevice::currentDevice().userInterfaceIdiom();
        double points;
        if (idiom == UIUserInterfaceIdiomPhone)
            points = phonePoints;
        else if (idiom == UIUserInterfaceIdiomPad)
            points = padPoints;
        else
            return -1;
        return std::int32_t(points * UIScreen::mainScreen().scale());
    }

    void Post(const char* name)
    {
        NSNotificationCenter::defaultCenter().postNotification(name, nullptr);
    }
}

void RBInterstitial::show()
{
    NSLog("[RBInterstitial show]");
}

void RBInterstitial::forceShow()
{
    NSLog("[RBInterstitial forceShow]");
}

bool RBInterstitial::setInterstitialListener()
{
    NSLog("[RBInterstitial setInterstitialListener]");
    return false;
}

bool RBInterstitial::setInterstitialListenerWithGameObject(const std::string&)
{
    NSLog("[RBInterstitial setInterstitialListenerWithGameObject]");
    return false;
}

void RBInterstitial::onInterstitialLoaded()
{
    NSLog("[RBInterstitial onInterstitialLoaded]");
    onInterstitialLoadedWithGameObject(kDefaultGameObject);
}

void RBInterstitial::onInterstitialLoadedWithGameObject(const std::string& objectName)
{
    NSLog("onInterstitialLoadedWithGameObject %s", objectName.c_str());
    GuardedSend(objectName, "onInterstitialLoaded", "", "\n%s");
}

void RBInterstitial::onInterstitialFailed()
{
    NSLog("[RBInterstitial onInterstitialFailed]");
    GuardedSend(kDefaultGameObject, "onInterstitialFailed", "", "\n%s");
}

void RBInterstitial::removeInterstitialListener()
{
    NSLog("[RBInterstitial removeInterstitialListener]");
}

void RBInterstitial::orvanSendMessage(const std::string& message, const std::string& method, const std::string& objectName)
{
    NSLog("orvanSendMessage %s for method %s with param %s", message.c_str(), method.c_str(), objectName.c_str());
    GuardedSend(objectName, method.c_str(), message, "orvanSendMessage Error %s");
}

void RBInterstitial::addAdListener(const std::string&, const std::string&)
{
    NSLog("[RBInterstitial addAdListener]");
}

void RBInterstitial::removeAdListener(const std::string&, const std::string&)
{
    NSLog("[RBInterstitial removeAdListener]");
}

bool RBInterstitial::isInterstitialLoaded()
{
    NSLog("[RBInterstitial isInterstitialLoaded]");
    return false;
}

void RBInterstitial::setUserInfo(const std::string&)
{
    NSLog("[RBInterstitial setUserInfo]");
}

void RBInterstitial::enableAnalyticsBackgroundSession()
{
    NSLog("[RBInterstitial enableAnalyticsBackgroundSession]");
    Post(RBAnalyticsNeedEnableBackgroundSessionNotification);
}

void RBInterstitial::disableAnalyticsBackgroundSession()
{
    NSLog("[RBInterstitial disableAnalyticsBackgroundSession]");
    Post(RBAnalyticsNeedDisableBackgroundSessionNotification);
}

void RBInterstitial::pauseAnalyticsBackgroundSession()
{
    NSLog("[RBInterstitial pauseAnalyticsBackgroundSession]");
    Post(RBAnalyticsNeedPauseBackgroundSessionNotification);
}

bool RBInterstitial::isAdDisabled()
{
    NSLog("[RBInterstitial isAdDisabled]");
    return false;
}

void RBInterstitial::disableAd(const std::string&, const std::string&)
{
    NSLog("[RBInterstitial disableAd]");
}

bool RBInterstitial::isRewardedVideoReady()
{
    NSLog("[RBInterstitial isRewardedVideoReady]");
    return false;
}

void RBInterstitial::showRewardedVideo()
{
    NSLog("[RBInterstitial showRewardedVideo]");
}

void RBInterstitial::ICgetGamesForDisplay(const std::string&, const std::string&)
{
    NSLog("[RBInterstitial ICgetGamesForDisplay:method]");
}

void RBInterstitial::ICgoToMarket(const std::string&)
{
    NSLog("[RBInterstitial ICgoToMarket]");
}

void RBInterstitial::ICgetGamesForRewarding(const std::string&, const std::string&)
{
    NSLog("[RBInterstitial ICgetGamesForRewarding:method]");
}

void RBInterstitial::ICgamesForRewardingDidSuccess(const std::string&)
{
    NSLog("[RBInterstitial ICgamesForRewardingDidSuccess:]");
}

void RBInterstitial::ADenableCross(const std::string&, const std::string&)
{
    NSLog("[RBInterstitial ADenableCross:method:]");
}

void RBInterstitial::ADsetInterstitialBlockTime(std::int32_t)
{
    NSLog("[RBInterstitial ADsetInterstitialBlockTime:]");
}

bool RBInterstitial::isVideoLoaded()
{
    NSLog("[RBInterstitial isVideoLoaded]");
    return false;
}

std::int32_t RBInterstitial::bannerWidth()
{
    return BannerSize(320.0, 728.0);
}

std::int32_t RBInterstitial::bannerHeight()
{
    return BannerSize(50.0, 90.0);
}

// ---- C entry points ----

namespace
{
    std::string TextOf(const char* utf8)
    {
        return utf8 != nullptr ? std::string(utf8) : std::string();
    }

    // lowercaseString over the text's units.
    NSString Lowered(const char* utf8)
    {
        std::u16string units;
        if (std::optional<NSString> text = NSString::stringWithUTF8String(utf8))
            units = text->characters();
        for (char16_t& c : units)
        {
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
        }
        return NSString(std::move(units));
    }
}

extern "C"
{
    void _showInterstitial()
    {
        NSLog("_showInterstitial");
        RBInterstitial::show();
    }

    void _newSceneEvent()
    {
        NSLog("\n_newSceneEvent is Invoked");
        _showInterstitial();
    }

    void _pauseSceneEvent()
    {
        NSLog("\n_pauseSceneEvent is Invoked");
        _showInterstitial();
    }

    void _resumeSceneEvent()
    {
        NSLog("\n_resumeSceneEvent is Invoked");
    }

    void _applicationInactiveEvent()
    {
        NSLog("\n_applicationInactiveEvent is Invoked");
        _showInterstitial();
    }

    void _orientationChanged(const char* orientation)
    {
        NSLog("_orientationChanged to %s", TextOf(orientation).c_str());
        const NSString lowered = Lowered(orientation);
        NSNotificationCenter::defaultCenter().postNotification(RbOrvanDidChangeOrientationNotification, &lowered);
    }

    void _showInterstitialOnExit()
    {
        NSLog("_showInterstitialOnExit");
    }

    void _showMandatoryInterstitial()
    {
        NSLog("_showMandatoryInterstitial");
        RBInterstitial::forceShow();
    }

    bool _setInterstitialListenerWithGameObject(const char* objectName)
    {
        NSLog("_setInterstitialListenerWithGameObject %s", TextOf(objectName).c_str());
        return RBInterstitial::setInterstitialListenerWithGameObject(TextOf(objectName));
    }

    void _removeInterstitialListener()
    {
        NSLog("_removeInterstitialListener");
        RBInterstitial::removeInterstitialListener();
    }

    void _addAdListener(const char* objectName, const char* bannerType)
    {
        NSLog("invoked empty addAdListener for object %s with banner type %s", TextOf(objectName).c_str(),
              TextOf(bannerType).c_str());
        RBInterstitial::addAdListener(TextOf(objectName), TextOf(bannerType));
    }

    void _removeAdListener(const char* objectName, const char* bannerType)
    {
        NSLog("invoked empty removeAdListener for object %s with banner type %s", TextOf(objectName).c_str(),
              TextOf(bannerType).c_str());
        RBInterstitial::removeAdListener(TextOf(objectName), TextOf(bannerType));
    }

    bool _isInterstitialLoaded()
    {
        return RBInterstitial::isInterstitialLoaded();
    }

    void _setUserInfo(const char* userInfo)
    {
        NSLog("user info %s", TextOf(userInfo).c_str());
        RBInterstitial::setUserInfo(TextOf(userInfo));
    }

    bool _isAdDisabled()
    {
        return RBInterstitial::isAdDisabled();
    }

    void _disableAd(const char* objectName, const char* method)
    {
        RBInterstitial::disableAd(TextOf(objectName), TextOf(method));
    }

    bool _isRewardedVideoReady()
    {
        return RBInterstitial::isRewardedVideoReady();
    }

    void _showRewardedVideo(std::int32_t, const char*)
    {
        RBInterstitial::showRewardedVideo();
    }

    void _enableCross(const char* objectName, const char* method)
    {
        RBInterstitial::ADenableCross(TextOf(objectName), TextOf(method));
    }

    std::int32_t _getBannerWidth()
    {
        return RBInterstitial::bannerWidth();
    }

    std::int32_t _getBannerHeight()
    {
        return RBInterstitial::bannerHeight();
    }

    bool _isVideoLoaded()
    {
        return RBInterstitial::isVideoLoaded();
    }
}
