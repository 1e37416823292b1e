#include "Pods/AdMediation/RBMoPubConfigParser.h"

#include "Pods/AdMediation/RBAnalyticConfigParser.h"

#include "Platform/Foundation/NSPropertyListObject.h"

namespace
{
enum Key : std::size_t
{
    kMopubStandard,
    kMopubInterstitial,
    kMopubLeaderboard,
    kMopubRewarded,
    kSupersonic,
    kManage,
    kSdkKey,
    kAmazon,
    kHeyzap,
    kAdtapsy,
    kPromo,
    kAdMobStandard,
    kAdMobFullscreen,
    kAdMobVideo,
    kDesktopadKey,
    kDesktopadSecret,
    kColortv,
    kAppodeal,
};

// The order equality and the description compare in.
constexpr Key kEqualityOrder[] = {kMopubStandard, kMopubInterstitial, kMopubLeaderboard, kMopubRewarded,
                                  kSdkKey,        kSupersonic,        kManage,           kAmazon,
                                  kPromo,         kAdMobStandard,     kAdMobVideo,       kAdMobFullscreen,
                                  kDesktopadKey,  kDesktopadSecret,   kColortv,          kAppodeal};
// The order the hash folds in.
constexpr Key kHashOrder[] = {kMopubStandard, kMopubInterstitial, kMopubLeaderboard, kMopubRewarded,
                              kSdkKey,        kSupersonic,        kManage,           kAmazon,
                              kPromo,         kAdMobFullscreen,   kAdMobVideo,       kAdMobStandard,
                              kDesktopadKey,  kDesktopadSecret,   kColortv,          kAppodeal};

const std::optional<std::string>& Unset()
{
    static const std::optional<std::string> unset;
    return unset;
}
}  // namespace

const std::array<const char*, RBMoPubConfigParser::kKeyCount>& RBMoPubConfigParser::keys()
{
    static const std::array<const char*, kKeyCount> names = {
        "mopub_standard_ad_unit_id",  "mopub_interstitial_ad_unit_id", "mopub_leaderboard_ad_unit_id",
        "mopub_rewarded_ad_unit_id",  "supersonic_app_key",            "manage_zone_id",
        kAnalyticsSdkApiKeyName,      "amazon_app_id",                 "heyzap_ads_publisher_id",
        "adtapsy_app_id",             "promo_url",                     "ad_mob_standard_ad_unit_id",
        "ad_mob_fullscreen_ad_unit_id", "ad_mob_video_ad_unit_id",     "desktopad_app_key",
        "desktopad_app_secret",       "colortv_app_id_tvos",           "appodeal_app_key",
    };
    return names;
}

bool RBMoPubConfigParser::parseWithCompletionHandler(const CompletionHandler& handler)
{
    const std::optional<NSPropertyListObject> json = readObject(handler, MissingValue::Report);
    if (!json)
        return false;
    for (std::size_t i = 0; i < kKeyCount; ++i)
        m_Values[i] = textOf(json->objectForKey(keys()[i]));
    return true;
}

const std::optional<std::string>& RBMoPubConfigParser::valueForKey(std::string_view key) const
{
    for (std::size_t i = 0; i < kKeyCount; ++i)
    {
        if (key == keys()[i])
            return m_Values[i];
    }
    return Unset();
}

void RBMoPubConfigParser::setValueForKey(std::string_view key, std::optional<std::string> value)
{
    for (std::size_t i = 0; i < kKeyCount; ++i)
    {
        if (key == keys()[i])
            m_Values[i] = std::move(value);
    }
}

const std::optional<std::string>& RBMoPubConfigParser::analyticsSdkApiKey() const
{
    return m_Values[kSdkKey];
}

bool RBMoPubConfigParser::isEqual(const RBAbstractConfigParser* other) const
{
    if (other == this)
        return true;
    const auto* parser = dynamic_cast<const RBMoPubConfigParser*>(other);
    return parser != nullptr && isEqualToParser(*parser);
}

bool RBMoPubConfigParser::isEqualToParser(const RBMoPubConfigParser& other) const
{
    for (Key key : kEqualityOrder)
    {
        if (m_Values[key] != other.m_Values[key])
            return false;
    }
    return true;
}

std::uint64_t RBMoPubConfigParser::hash() const
{
    auto hashOf = [this](Key key) -> std::uint64_t {
        return m_Values[key] ? std::uint64_t(std::hash<std::string>()(*m_Values[key])) : 0;
    };
    std::uint64_t h = hashOf(kHashOrder[0]);
    for (std::size_t i = 1; i < std::size(kHashOrder); ++i)
        h = h * 31 + hashOf(kHashOrder[i]);
    return h;
}

std::string RBMoPubConfigParser::description() const
{
    std::string text = "<RBMoPubConfigParser: ";
    bool first = true;
    for (Key key : kEqualityOrder)
    {
        if (!first)
            text += ", ";
        first = false;
        text += m_Values[key] ? "set" : "nil";
    }
    return text + ">";
}
