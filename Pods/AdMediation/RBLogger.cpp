#include "Pods/AdMediation/RBLogger.h"

#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSURLConnection.h"

namespace
{
std::string Utf8(const NSString& text)
{
    return text.UTF8String().value_or(std::string());
}

int Length(std::string_view text)
{
    return int(text.size());
}
}  // namespace

std::string RBErrorDescription(const NSError& error)
{
    return "Error Domain=" + Utf8(error.domain) + " Code=" + std::to_string(error.code) + " \"" +
           Utf8(error.localizedDescription) + "\"";
}

RBLogger::RBLogger(std::optional<std::string_view> prefix) : m_Prefix(prefix ? std::string(*prefix) : std::string())
{
}

std::unique_ptr<RBLogger> RBLogger::loggerInstance()
{
    return std::make_unique<RBLogger>();
}

std::unique_ptr<RBLogger> RBLogger::loggerInstanceWithPrefix(std::optional<std::string_view> prefix)
{
    return std::make_unique<RBLogger>(prefix);
}

void RBLogger::log(std::string_view message) const
{
    NSLog("%s : %.*s", m_Prefix.c_str(), Length(message), message.data());
}

void RBLogger::logWithException(std::string_view message, const NSException& exception) const
{
    NSLog("%s : %.*s Exception : %s", m_Prefix.c_str(), Length(message), message.data(),
          exception.description().c_str());
}

void RBLogger::logWithError(std::string_view message, const NSError& error) const
{
    NSLog("%s : %.*s Error : %s", m_Prefix.c_str(), Length(message), message.data(), RBErrorDescription(error).c_str());
}

void RBLogger::warning(std::string_view message) const
{
    NSLog("%s : Warning : %.*s", m_Prefix.c_str(), Length(message), message.data());
}

void RBLogger::error(std::string_view message) const
{
    NSLog("%s : Error : %.*s", m_Prefix.c_str(), Length(message), message.data());
}

void RBLogger::exception(std::string_view message) const
{
    NSLog("%s : Exception : %.*s", m_Prefix.c_str(), Length(message), message.data());
}
