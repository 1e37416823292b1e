#include "Pods/AdMediation/RBProjectFileParser.h"

#include "Pods/AdMediation/RBClassesBehaviorConfigParser.h"
#include "Pods/AdMediation/RBValueParser.h"

#include "Platform/Foundation/NSLog.h"

#include <cmath>

using Kind = NSPropertyListObject::Kind;

namespace
{
const NSPropertyListObject* TopLevel(const NSPropertyListObject& json, const char* key)
{
    return json.isKindOf(Kind::Dictionary) ? json.objectForKey(key) : nullptr;
}

bool ReadFlag(const NSPropertyListObject& json, const char* key, bool defaultValue, const char* failure)
{
    const NSPropertyListObject* value = TopLevel(json, key);
    if (value == nullptr)
        return defaultValue;
    if (std::optional<bool> flag = RBValueParser::booleanValue(*value))
        return *flag;
    NSLog("%s", failure);
    return defaultValue;
}
}  // namespace

RBProjectFileParser::RBProjectFileParser(const NSPropertyListObject& config)
    : m_BannerPosition(parsePositionFromJson(config))
{
}

bool RBProjectFileParser::parseWithCompletionHandler(const CompletionHandler& handler)
{
    m_DisableAutoInterstitial = false;
    m_CrossAd = false;
    m_AdvertisingAtTheStart = true;
    const std::optional<NSPropertyListObject> json = readObject(handler, MissingValue::Report);
    if (!json)
        return m_BannerPosition.has_value();
    m_BannerPosition = parsePositionFromJson(*json);
    m_DisableAutoInterstitial = parseDisableAutoInterstitialFromJson(*json);
    m_CrossAd = parseCrossAdFromJson(*json);
    m_AdvertisingAtTheStart = parseAdvertisingAtTheStartFromJson(*json);
    m_StartScreenOpacity = parseStartScreenOpacityFromJson(*json);
    return m_BannerPosition.has_value();
}

NSPropertyListObject RBProjectFileParser::parsePositionFromJson(const NSPropertyListObject& json)
{
    const NSPropertyListObject* info = TopLevel(json, "project_info");
    if (info == nullptr)
        return NSPropertyListObject::dictionary();
    const char* failure = nullptr;
    const NSPropertyListObject* position = nullptr;
    if (!info->isKindOf(Kind::Dictionary))
        failure = "project_info is not an object";
    else if ((position = info->objectForKey("banner_position")) != nullptr && !position->isKindOf(Kind::Dictionary))
        failure = "banner_position is not an object";
    if (failure != nullptr)
    {
        NSLog("RBUtils: Parse banner position %s", failure);
        return NSPropertyListObject::dictionary();
    }
    return RBIsBannerPosition(position) ? *position : NSPropertyListObject::dictionary();
}

bool RBProjectFileParser::parseDisableAutoInterstitialFromJson(const NSPropertyListObject& json)
{
    return ReadFlag(json, "disable_auto_interstitial", false, "RBUtils: AutoInterstitial is enabled");
}

bool RBProjectFileParser::parseCrossAdFromJson(const NSPropertyListObject& json)
{
    return ReadFlag(json, "cross_ad", false, "RBUtils: cross_ad was set to false by default");
}

bool RBProjectFileParser::parseAdvertisingAtTheStartFromJson(const NSPropertyListObject& json)
{
    return ReadFlag(json, "advertising_at_the_start", true,
                    "RBUtils: advertising_at_the_start was set to true by default");
}

float RBProjectFileParser::parseStartScreenOpacityFromJson(const NSPropertyListObject& json)
{
    constexpr float kDefaultOpacity = 0.95f;
    const NSPropertyListObject* value = TopLevel(json, "start_screen_opacity");
    if (value == nullptr)
        return kDefaultOpacity;
    // A number too large for a float is refused as well as a text that
    // holds no finite number.
    const std::optional<double> number = RBValueParser::doubleValue(*value);
    if (number && std::isfinite(float(*number)))
        return float(*number);
    NSLog("RBUtils: start_screen_opacity was set to 0.95 by default");
    return kDefaultOpacity;
}
