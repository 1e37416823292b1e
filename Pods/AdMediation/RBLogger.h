#pragma once
// The native ad layer's logger: every call writes one line to the system
// log, the logger's prefix first. Exceptions and errors are written by their
// description. No shared state; any thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class NSException;
struct NSError;

class RBLogger
{
public:
    // initWithPrefix: a missing prefix is the empty text.
    explicit RBLogger(std::optional<std::string_view> prefix = std::nullopt);

    static std::unique_ptr<RBLogger> loggerInstance();
    static std::unique_ptr<RBLogger> loggerInstanceWithPrefix(std::optional<std::string_view> prefix);

    const std::string& prefix() const { return m_Prefix; }

    void log(std::string_view message) const;
    void logWithException(std::string_view message, const NSException& exception) const;
    void logWithError(std::string_view message, const NSError& error) const;
    void warning(std::string_view message) const;
    void error(std::string_view message) const;
    void exception(std::string_view message) const;

private:
    std::string m_Prefix;
};

// The description the framework gives an error: its domain, code and text.
std::string RBErrorDescription(const NSError& error);
