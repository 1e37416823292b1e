/*
 * Cuts URL text into parts and answers questions about URLs and method names from them. Split does
 * the cutting for IsHttp, Origin and ForLog, while IsSendable and IsHttpToken only scan bytes. The
 * parts are views into the caller's text, so they must not outlive it; what leaves this code as
 * text is a fresh string.
 */
#include "Runtime/Web/WebRequestUrl.h"

#include <cstring>

namespace
{
struct UrlParts
{
    std::string_view scheme;
    std::string_view host;
    std::string_view port;
    std::string_view path; // up to the query or fragment
    bool valid = false;
};

UrlParts Split(std::string_view url)
{
    UrlParts parts;
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return parts;
    parts.scheme = url.substr(0, schemeEnd);
    std::string_view rest = url.substr(schemeEnd + 3);
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    const std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    parts.path = tail.substr(0, tail.find_first_of("?#"));
    // User information may itself hold a colon, as in "u:p@h", so it is cut off before the port is
    // looked for.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    if (!authority.empty() && authority.front() == '[')
    {
        // An IPv6 host has colons of its own: "[::1]:80" gives host "[::1]" and port "80". The
        // brackets stay, so host and port can be joined again.
        const std::size_t close = authority.find(']');
        parts.host = authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1);
        if (close != std::string_view::npos && close + 1 < authority.size() && authority[close + 1] == ':')
            parts.port = authority.substr(close + 2);
    }
    else
    {
        const std::size_t colon = authority.rfind(':');
        parts.host = authority.substr(0, colon);
        if (colon != std::string_view::npos)
            parts.port = authority.substr(colon + 1);
    }
    parts.valid = true;
    return parts;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}
} // namespace

namespace WebRequestUrl
{
bool IsHttp(std::string_view url)
{
    const UrlParts parts = Split(url);
    if (!parts.valid || parts.host.empty())
        return false;
    const std::string scheme = Lower(parts.scheme);
    return scheme == "http" || scheme == "https";
}

bool IsSendable(std::string_view url)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
    // control bytes. An empty text passes.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    return true;
}

bool IsHttpToken(std::string_view method)
{
    if (method.empty())
        return false;
    for (const char c : method)
    {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // strchr also finds the terminating zero, so a zero byte needs its own test or it would
        // pass as a token character.
        if (!alphanumeric && (c == '\0' || std::strchr("!#$%&'*+-.^_`|~", c) == nullptr))
            return false;
    }
    return true;
}

std::string Origin(std::string_view url)
{
    const UrlParts parts = Split(url);
    if (!parts.valid)
        return std::string();
    const std::string scheme = Lower(parts.scheme);
    std::string port(parts.port);
    if (port.empty())
        port = scheme == "https" ? "443" : (scheme == "http" ? "80" : "");
    return scheme + "://" + Lower(parts.host) + ":" + port;
}

std::string ForLog(std::string_view url)
{
    const UrlParts parts = Split(url);
    if (!parts.valid)
        return std::string(url.substr(0, url.find_first_of("?#")));
    std::string text(parts.scheme);
    text.append("://").append(parts.host);
    if (!parts.port.empty())
        text.append(":").append(parts.port);
    return text.append(parts.path);
}
} // namespace WebRequestUrl
