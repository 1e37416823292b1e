#pragma once
// "rb_builds": the application's inner id, the "innerID" text of the first
// object of "build_params". A file of another shape logs why and leaves the
// id unset.

#include "Pods/AdMediation/RBAbstractConfigParser.h"

class RBBuildsConfigParser final : public RBAbstractConfigParser
{
public:
    static constexpr const char* kFileName = "rb_builds";

    using RBAbstractConfigParser::RBAbstractConfigParser;
    RBBuildsConfigParser() : RBAbstractConfigParser(kFileName, "txt") {}
    // initWithConfig: from an already decoded object; no file.
    explicit RBBuildsConfigParser(const NSPropertyListObject& config);

    bool parseWithCompletionHandler(const CompletionHandler& handler) override;

    const std::optional<std::string>& innerID() const { return m_InnerID; }

    static std::optional<std::string> parseInnerIdFromJson(const NSPropertyListObject& json);

private:
    std::optional<std::string> m_InnerID;
};
