/*
 * Takes both report addresses from one parsed object; true means the object was read, not that
 * either address is set.
 */
#include "Pods/AdMediation/RBAnalyticLiteConfigParser.h"

#include "Platform/Foundation/NSPropertyListObject.h"

bool RBAnalyticLiteConfigParser::parseWithCompletionHandler(const CompletionHandler& handler)
{
    const std::optional<NSPropertyListObject> json = readObject(handler, MissingValue::Report);
    if (!json)
        return false;
    m_UsageUrl = textOf(json->objectForKey("usage_url"));
    m_InstUrl = textOf(json->objectForKey("inst_url"));
    return true;
}
