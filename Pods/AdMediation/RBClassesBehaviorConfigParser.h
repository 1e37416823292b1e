#pragma once
// A classes-behaviour file of the caller's naming: the names of the classes
// excluded from and included in ads (for banners and interstitials apart,
// each falling back to the included ones when empty) and the banner
// position of included classes. A name is the "name" value of an element as
// the JSON gives it (a null too); only text names get a banner position.

#include "Pods/AdMediation/RBAbstractConfigParser.h"

#include "Platform/Foundation/NSPropertyListObject.h"

#include <vector>

class RBClassesBehaviorConfigParser final : public RBAbstractConfigParser
{
public:
    using Names = std::vector<NSPropertyListObject>;

    using RBAbstractConfigParser::RBAbstractConfigParser;
    // initWithConfig: from an already decoded object; no file.
    explicit RBClassesBehaviorConfigParser(const NSPropertyListObject& config);

    bool parseWithCompletionHandler(const CompletionHandler& handler) override;

    const std::optional<Names>& excluded_classes() const { return m_ExcludedClasses; }
    const std::optional<Names>& included_classes() const { return m_IncludedClasses; }
    const std::optional<Names>& included_classes_banner() const { return m_IncludedClassesBanner; }
    const std::optional<Names>& included_classes_interstitial() const { return m_IncludedClassesInterstitial; }
    // Class name -> its position object.
    const std::optional<NSPropertyListObject>& bannerPositionsAtClass() const { return m_BannerPositionsAtClass; }
    const NSPropertyListObject* bannerPositionOfIncludedClass(std::string_view className) const;

    void parseClassesBehaviorFromJson(const NSPropertyListObject& json);
    static Names parseClassesNamesFromJson(const NSPropertyListObject& json, std::string_view key);
    static NSPropertyListObject parseBannerPositionsFromJson(const NSPropertyListObject& json);

private:
    std::optional<Names> m_ExcludedClasses;
    std::optional<Names> m_IncludedClasses;
    std::optional<Names> m_IncludedClassesBanner;
    std::optional<Names> m_IncludedClassesInterstitial;
    std::optional<NSPropertyListObject> m_BannerPositionsAtClass;
};

// Whether a position object has both an "x" and a "y" key (any value).
bool RBIsBannerPosition(const NSPropertyListObject* position);
