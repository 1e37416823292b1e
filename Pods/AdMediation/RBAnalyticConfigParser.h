#pragma once
// "rb_analytics_config": the published analytics SDK's API key, under
// kAnalyticsSdkApiKeyName (the same key as in "ad_sdk_config").

#include "Pods/AdMediation/RBAbstractConfigParser.h"

// The key that holds the analytics SDK's API key in both files that carry it.
inline constexpr const char* kAnalyticsSdkApiKeyName = "analytics_sdk_api_key";

class RBAnalyticConfigParser final : public RBAbstractConfigParser
{
public:
    static constexpr const char* kFileName = "rb_analytics_config";

    using RBAbstractConfigParser::RBAbstractConfigParser;
    RBAnalyticConfigParser() : RBAbstractConfigParser(kFileName, "txt") {}

    bool parseWithCompletionHandler(const CompletionHandler& handler) override;

    const std::optional<std::string>& analyticsSdkApiKey() const { return m_AnalyticsSdkApiKey; }

private:
    std::optional<std::string> m_AnalyticsSdkApiKey;
};
