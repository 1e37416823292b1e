#pragma once
// A build-information file of the caller's naming: its "build_version" text.

#include "Pods/AdMediation/RBAbstractConfigParser.h"

class RBBuilderInfoParser final : public RBAbstractConfigParser
{
public:
    using RBAbstractConfigParser::RBAbstractConfigParser;

    bool parseWithCompletionHandler(const CompletionHandler& handler) override;

    const std::optional<std::string>& build_version() const { return m_BuildVersion; }

private:
    std::optional<std::string> m_BuildVersion;
};
