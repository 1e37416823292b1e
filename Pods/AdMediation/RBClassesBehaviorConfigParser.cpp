#include "Pods/AdMediation/RBClassesBehaviorConfigParser.h"

using Kind = NSPropertyListObject::Kind;

bool RBIsBannerPosition(const NSPropertyListObject* position)
{
    return position != nullptr && position->isKindOf(Kind::Dictionary) && position->objectForKey("x") != nullptr &&
           position->objectForKey("y") != nullptr;
}

RBClassesBehaviorConfigParser::RBClassesBehaviorConfigParser(const NSPropertyListObject& config)
{
    parseClassesBehaviorFromJson(config);
}

bool RBClassesBehaviorConfigParser::parseWithCompletionHandler(const CompletionHandler& handler)
{
    // A file that gave no value at all was already reported by the reader.
    const std::optional<NSPropertyListObject> json = readObject(handler, MissingValue::Silent);
    if (!json)
        return false;
    parseClassesBehaviorFromJson(*json);
    return true;
}

void RBClassesBehaviorConfigParser::parseClassesBehaviorFromJson(const NSPropertyListObject& json)
{
    m_ExcludedClasses = parseClassesNamesFromJson(json, "excluded_classes");
    m_IncludedClasses = parseClassesNamesFromJson(json, "included_classes");
    m_IncludedClassesBanner = parseClassesNamesFromJson(json, "included_classes_banner");
    if (m_IncludedClassesBanner->empty())
        m_IncludedClassesBanner = m_IncludedClasses;
    m_IncludedClassesInterstitial = parseClassesNamesFromJson(json, "included_classes_interstitial");
    if (m_IncludedClassesInterstitial->empty())
        m_IncludedClassesInterstitial = m_IncludedClasses;
    m_BannerPositionsAtClass = parseBannerPositionsFromJson(json);
}

RBClassesBehaviorConfigParser::Names RBClassesBehaviorConfigParser::parseClassesNamesFromJson(
    const NSPropertyListObject& json, std::string_view key)
{
    Names names;
    const NSPropertyListObject* list = json.isKindOf(Kind::Dictionary) ? json.objectForKey(key) : nullptr;
    if (list == nullptr || !list->isKindOf(Kind::Array))
        return names;
    for (const NSPropertyListObject& element : list->items())
    {
        if (!element.isKindOf(Kind::Dictionary))
            continue;
        if (const NSPropertyListObject* name = element.objectForKey("name"))
            names.push_back(*name);
    }
    return names;
}

NSPropertyListObject RBClassesBehaviorConfigParser::parseBannerPositionsFromJson(const NSPropertyListObject& json)
{
    NSPropertyListObject positions = NSPropertyListObject::dictionary();
    const NSPropertyListObject* list = json.isKindOf(Kind::Dictionary) ? json.objectForKey("included_classes") : nullptr;
    if (list == nullptr || !list->isKindOf(Kind::Array))
        return positions;
    for (const NSPropertyListObject& element : list->items())
    {
        if (!element.isKindOf(Kind::Dictionary))
            continue;
        const NSPropertyListObject* name = element.objectForKey("name");
        const NSPropertyListObject* position = element.objectForKey("banner_position");
        // Names are dictionary keys, so only texts name a class here.
        if (name != nullptr && name->isKindOf(Kind::String) && RBIsBannerPosition(position))
            positions.setObject(*position, name->stringValue());
    }
    return positions;
}

const NSPropertyListObject* RBClassesBehaviorConfigParser::bannerPositionOfIncludedClass(std::string_view className) const
{
    return m_BannerPositionsAtClass ? m_BannerPositionsAtClass->objectForKey(className) : nullptr;
}
