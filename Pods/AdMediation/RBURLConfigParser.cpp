#include "Pods/AdMediation/RBURLConfigParser.h"

#include "Platform/Foundation/NSPropertyListObject.h"

bool RBURLConfigParser::parseWithCompletionHandler(const CompletionHandler& handler)
{
    const std::optional<NSPropertyListObject> json = readObject(handler, MissingValue::Report);
    if (!json)
        return false;
    parseBasicConfigParamsFromJson(*json);
    return true;
}

void RBURLConfigParser::parseBasicConfigParamsFromJson(const NSPropertyListObject& json)
{
    m_AdUrl = textOf(json.objectForKey("ad_url"));
    m_SystemUrl = textOf(json.objectForKey("system_url"));
    m_ReqUrl = textOf(json.objectForKey("req_url"));
    m_ImpUrl = textOf(json.objectForKey("imp_url"));
    m_ClickUrl = textOf(json.objectForKey("click_url"));
    m_AppInfoUrl = textOf(json.objectForKey("app_info_url"));
    m_DefaultAdUrl = textOf(json.objectForKey("default_ad_url"));
}

bool RBURLConfigParser::isEqual(const RBAbstractConfigParser* other) const
{
    if (other == this)
        return true;
    const auto* parser = dynamic_cast<const RBURLConfigParser*>(other);
    return parser != nullptr && isEqualToParser1(parser);
}

bool RBURLConfigParser::isEqualToParser1(const RBURLConfigParser* other) const
{
    if (other == this)
        return true;
    if (other == nullptr)
        return false;
    return m_AdUrl == other->m_AdUrl && m_SystemUrl == other->m_SystemUrl && m_ReqUrl == other->m_ReqUrl &&
           m_ImpUrl == other->m_ImpUrl && m_ClickUrl == other->m_ClickUrl && m_AppInfoUrl == other->m_AppInfoUrl &&
           m_DefaultAdUrl == other->m_DefaultAdUrl;
}

std::uint64_t RBURLConfigParser::hash() const
{
    auto hashOf = [](const std::optional<std::string>& value) -> std::uint64_t {
        return value ? std::uint64_t(std::hash<std::string>()(*value)) : 0;
    };
    std::uint64_t h = hashOf(m_AdUrl);
    for (const std::optional<std::string>* field :
         {&m_SystemUrl, &m_ReqUrl, &m_ImpUrl, &m_ClickUrl, &m_AppInfoUrl, &m_DefaultAdUrl})
        h = h * 31 + hashOf(*field);
    return h;
}
