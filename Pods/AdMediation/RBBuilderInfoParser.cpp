#include "Pods/AdMediation/RBBuilderInfoParser.h"

#include "Platform/Foundation/NSPropertyListObject.h"

bool RBBuilderInfoParser::parseWithCompletionHandler(const CompletionHandler& handler)
{
    const std::optional<NSPropertyListObject> json = readObject(handler, MissingValue::Report);
    if (!json)
        return false;
    m_BuildVersion = textOf(json->objectForKey("build_version"));
    return true;
}
