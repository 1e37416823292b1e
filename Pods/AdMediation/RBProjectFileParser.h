#pragma once
// A project file of the caller's naming: the banner position and the
// interstitial, cross-promotion, start-up advertising and start-screen
// opacity settings. Each key is read on its own: a value of the wrong kind
// logs one "RBUtils:" line and takes the default.

#include "Pods/AdMediation/RBAbstractConfigParser.h"

#include "Platform/Foundation/NSPropertyListObject.h"

class RBProjectFileParser final : public RBAbstractConfigParser
{
public:
    using RBAbstractConfigParser::RBAbstractConfigParser;
    // initWithConfig: only the banner position is read; no file.
    explicit RBProjectFileParser(const NSPropertyListObject& config);

    // True when the banner position was set, which a read object always does.
    bool parseWithCompletionHandler(const CompletionHandler& handler) override;

    const std::optional<NSPropertyListObject>& bannerPosition() const { return m_BannerPosition; }
    bool disable_auto_interstitial() const { return m_DisableAutoInterstitial; }
    bool cross_ad() const { return m_CrossAd; }
    bool advertising_at_the_start() const { return m_AdvertisingAtTheStart; }
    float startScreenOpacity() const { return m_StartScreenOpacity; }

    static NSPropertyListObject parsePositionFromJson(const NSPropertyListObject& json);
    static bool parseDisableAutoInterstitialFromJson(const NSPropertyListObject& json);
    static bool parseCrossAdFromJson(const NSPropertyListObject& json);
    static bool parseAdvertisingAtTheStartFromJson(const NSPropertyListObject& json);
    static float parseStartScreenOpacityFromJson(const NSPropertyListObject& json);

private:
    std::optional<NSPropertyListObject> m_BannerPosition;
    bool m_DisableAutoInterstitial = false;
    bool m_CrossAd = false;
    bool m_AdvertisingAtTheStart = false;
    float m_StartScreenOpacity = 0.0f;
};
