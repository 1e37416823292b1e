#pragma once
// "ad_sdk_config": the account ids of the outside ad networks and the
// analytics SDK's API key, eighteen texts. Value equality and the hash leave
// out "heyzap_ads_publisher_id" and "adtapsy_app_id". The description names
// each value only as set or nil: they identify accounts, and descriptions
// end up in logs.

#include "Pods/AdMediation/RBAbstractConfigParser.h"

#include <array>
#include <cstdint>

class RBMoPubConfigParser final : public RBAbstractConfigParser
{
public:
    static constexpr const char* kFileName = "ad_sdk_config";
    static constexpr std::size_t kKeyCount = 18;
    // The keys in reading order; the property of each is named after it
    // (the analytics SDK's key is analyticsSdkApiKey).
    static const std::array<const char*, kKeyCount>& keys();

    using RBAbstractConfigParser::RBAbstractConfigParser;
    RBMoPubConfigParser() : RBAbstractConfigParser(kFileName, "txt") {}

    bool parseWithCompletionHandler(const CompletionHandler& handler) override;

    // The value read for a key of keys(); unset for any other key.
    const std::optional<std::string>& valueForKey(std::string_view key) const;
    void setValueForKey(std::string_view key, std::optional<std::string> value);
    const std::optional<std::string>& analyticsSdkApiKey() const;

    bool isEqual(const RBAbstractConfigParser* other) const;
    bool isEqualToParser(const RBMoPubConfigParser& other) const;
    std::uint64_t hash() const;
    std::string description() const;

private:
    std::array<std::optional<std::string>, kKeyCount> m_Values;
};
