#pragma once
// A file of the ad servers' seven addresses, of the creator's naming. Every
// parse of an object sets all seven, a missing member to unset; nothing is
// built in. Failures only reach the handler.

#include "Pods/AdMediation/RBAbstractConfigParser.h"

#include <cstdint>

class RBURLConfigParser final : public RBAbstractConfigParser
{
public:
    using RBAbstractConfigParser::RBAbstractConfigParser;

    bool parseWithCompletionHandler(const CompletionHandler& handler) override;
    void parseBasicConfigParamsFromJson(const NSPropertyListObject& json);

    bool isEqual(const RBAbstractConfigParser* other) const;
    bool isEqualToParser1(const RBURLConfigParser* other) const;
    std::uint64_t hash() const;

    const std::optional<std::string>& ad_url() const { return m_AdUrl; }
    const std::optional<std::string>& system_url() const { return m_SystemUrl; }
    const std::optional<std::string>& req_url() const { return m_ReqUrl; }
    const std::optional<std::string>& imp_url() const { return m_ImpUrl; }
    const std::optional<std::string>& click_url() const { return m_ClickUrl; }
    const std::optional<std::string>& app_info_url() const { return m_AppInfoUrl; }
    const std::optional<std::string>& default_ad_url() const { return m_DefaultAdUrl; }
    void setAd_url(std::optional<std::string> value) { m_AdUrl = std::move(value); }
    void setSystem_url(std::optional<std::string> value) { m_SystemUrl = std::move(value); }
    void setReq_url(std::optional<std::string> value) { m_ReqUrl = std::move(value); }
    void setImp_url(std::optional<std::string> value) { m_ImpUrl = std::move(value); }
    void setClick_url(std::optional<std::string> value) { m_ClickUrl = std::move(value); }
    void setApp_info_url(std::optional<std::string> value) { m_AppInfoUrl = std::move(value); }
    void setDefault_ad_url(std::optional<std::string> value) { m_DefaultAdUrl = std::move(value); }

private:
    std::optional<std::string> m_AdUrl;
    std::optional<std::string> m_SystemUrl;
    std::optional<std::string> m_ReqUrl;
    std::optional<std::string> m_ImpUrl;
    std::optional<std::string> m_ClickUrl;
    std::optional<std::string> m_AppInfoUrl;
    std::optional<std::string> m_DefaultAdUrl;
};
