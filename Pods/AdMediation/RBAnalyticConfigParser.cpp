/*
 * Takes the API key from the object that readObject returns; when it returns none, the member
 * keeps its earlier value.
 */
#include "Pods/AdMediation/RBAnalyticConfigParser.h"

#include "Platform/Foundation/NSPropertyListObject.h"

bool RBAnalyticConfigParser::parseWithCompletionHandler(const CompletionHandler& handler)
{
    const std::optional<NSPropertyListObject> json = readObject(handler, MissingValue::Report);
    if (!json)
        return false;
    m_AnalyticsSdkApiKey = textOf(json->objectForKey(kAnalyticsSdkApiKeyName));
    return true;
}
