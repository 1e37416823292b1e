#pragma once
// "rb_analytics_lite_config": the usage and install report addresses.
// Both stay unset when the file, a key or a text value is missing.

#include "Pods/AdMediation/RBAbstractConfigParser.h"

class RBAnalyticLiteConfigParser final : public RBAbstractConfigParser
{
public:
    static constexpr const char* kFileName = "rb_analytics_lite_config";

    using RBAbstractConfigParser::RBAbstractConfigParser;
    RBAnalyticLiteConfigParser() : RBAbstractConfigParser(kFileName, "txt") {}

    bool parseWithCompletionHandler(const CompletionHandler& handler) override;

    const std::optional<std::string>& usage_url() const { return m_UsageUrl; }
    const std::optional<std::string>& inst_url() const { return m_InstUrl; }

private:
    std::optional<std::string> m_UsageUrl;
    std::optional<std::string> m_InstUrl;
};
