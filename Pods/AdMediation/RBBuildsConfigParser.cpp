#include "Pods/AdMediation/RBBuildsConfigParser.h"

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSPropertyListObject.h"

RBBuildsConfigParser::RBBuildsConfigParser(const NSPropertyListObject& config) : m_InnerID(parseInnerIdFromJson(config))
{
}

bool RBBuildsConfigParser::parseWithCompletionHandler(const CompletionHandler& handler)
{
    const std::optional<NSPropertyListObject> json = readObject(handler, MissingValue::Report);
    if (!json)
        return false;
    m_InnerID = parseInnerIdFromJson(*json);
    return true;
}

std::optional<std::string> RBBuildsConfigParser::parseInnerIdFromJson(const NSPropertyListObject& json)
{
    using Kind = NSPropertyListObject::Kind;
    const NSPropertyListObject* params = json.isKindOf(Kind::Dictionary) ? json.objectForKey("build_params") : nullptr;
    // No "build_params" at all is no id, quietly; a value of the wrong shape
    // is a broken file and says so.
    if (params == nullptr)
        return std::nullopt;
    const char* failure = nullptr;
    if (!params->isKindOf(Kind::Array))
        failure = "rb_builds: build_params is not an array";
    else if (params->items().empty())
        failure = "rb_builds: build_params is an empty array";
    else if (!params->items().front().isKindOf(Kind::Dictionary))
        failure = "rb_builds: the first element of build_params is not an object";
    if (failure != nullptr)
    {
        NSLog("%s", failure);
        return std::nullopt;
    }
    return textOf(params->items().front().objectForKey("innerID"));
}
