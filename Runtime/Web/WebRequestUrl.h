#pragma once
// The few questions the web request asks of a URL or a method text before
// it puts them into a request line or follows a redirect. Pure functions on
// bytes; any thread.

#include <string>
#include <string_view>

namespace WebRequestUrl
{
// An http or https URL (scheme in any letter case).
bool IsHttp(std::string_view url);
// Nothing that would end or split the request line: no space, no control
// byte.
bool IsSendable(std::string_view url);
// A method name made only of the token characters of HTTP, not empty.
bool IsHttpToken(std::string_view method);
// "scheme://host:port" in lower case with the scheme's default port filled
// in; empty when the URL has no "://".
std::string Origin(std::string_view url);
// The URL without its user information, query and fragment, for log lines.
std::string ForLog(std::string_view url);
} // namespace WebRequestUrl
