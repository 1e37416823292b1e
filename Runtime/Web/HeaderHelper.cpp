#include "Runtime/Web/HeaderHelper.h"

#include "Runtime/Web/WebErrors.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kProtectedNames[] = {
    "Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Connection",
    "Content-Length", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer",
    "Transfer-Encoding", "Upgrade", "User-Agent", "Via", "X-Orvan-Version",
};

unsigned char Lower(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || IsLineEnd(c);
}
} // namespace

bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        const unsigned char x = Lower(a[i]);
        const unsigned char y = Lower(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

bool HeaderHelper::IsValidHeaderName(std::string_view name)
{
    static const char kSeparators[] = "()<>@,;:\\/[]?={}\"";
    for (const char c : name)
    {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x21 || b > 0x7E || std::memchr(kSeparators, c, sizeof(kSeparators) - 1) != nullptr)
            return false;
    }
    return true;
}

bool HeaderHelper::IsValidHeaderValue(std::string_view value)
{
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        const unsigned char b = static_cast<unsigned char>(value[i]);
        if (b == '\r' || b == '\n' || b == 0)
            return false;
        if (b == '"')
        {
            quoted = !quoted;
            continue;
        }
        if (b == '\\')
        {
            if (!quoted || i + 1 >= value.size())
                return false;
            const unsigned char escaped = static_cast<unsigned char>(value[++i]);
            if (escaped == '\r' || escaped == '\n' || escaped == 0)
                return false;
            continue;
        }
        if (!quoted && (b == '(' || b == ')'))
            return false;
        if (b < 0x20 || b >= 0x7F)
            return false;
    }
    return !quoted;
}

bool HeaderHelper::IsProtectedHeaderName(std::string_view name)
{
    return std::any_of(std::begin(kProtectedNames), std::end(kProtectedNames),
                       [name](const char* protectedName) { return SameName(name, protectedName); });
}

std::int32_t HeaderHelper::SetHeader(std::string_view name, std::string_view value, bool replace)
{
    if (name.empty() || !IsValidHeaderName(name))
        return kWebErrorInvalidHeaderName;
    if (!IsValidHeaderValue(value))
        return kWebErrorInvalidHeaderValue;
    if (IsProtectedHeaderName(name))
        return kWebErrorProtectedHeader;
    AddHeader(name, value, replace);
    return kWebErrorNone;
}

void HeaderHelper::AddHeader(std::string_view name, std::string_view value, bool replace)
{
    const auto found = m_Headers.find(name);
    if (found == m_Headers.end())
        m_Headers.emplace(std::string(name), std::string(value));
    else if (replace)
        found->second.assign(value);
    else
        found->second.append(",").append(value);
}

std::optional<std::string> HeaderHelper::GetHeader(std::string_view name) const
{
    const auto found = m_Headers.find(name);
    if (found == m_Headers.end())
        return std::nullopt;
    return found->second;
}

void HeaderHelper::RemoveHeader(std::string_view name)
{
    if (auto found = m_Headers.find(name); found != m_Headers.end())
        m_Headers.erase(found);
}

std::vector<std::string> HeaderHelper::GetHeaderNames() const
{
    std::vector<std::string> names;
    names.reserve(m_Headers.size());
    for (const auto& entry : m_Headers)
        names.push_back(entry.first);
    return names;
}

void HeaderHelper::ParseHeaders(std::string_view text)
{
    std::size_t position = 0;
    const std::size_t end = text.size();
    while (position < end)
    {
        const std::size_t colon = text.find(':', position);
        if (colon == std::string_view::npos)
            return;
        std::size_t nameStart = position;
        while (nameStart < colon && IsLineEnd(text[nameStart]))
            ++nameStart;
        const std::size_t innerBreak = text.find_first_of("\r\n", nameStart);
        if (innerBreak != std::string_view::npos && innerBreak < colon)
        {
            // A line without a colon: dropped.
            position = innerBreak + 1;
            continue;
        }
        std::size_t lineEnd = text.find_first_of("\r\n", colon + 1);
        if (lineEnd == std::string_view::npos)
            lineEnd = end;
        const std::string_view name = text.substr(nameStart, colon - nameStart);
        std::size_t valueStart = colon + 1;
        while (valueStart < lineEnd && IsSpace(text[valueStart]))
            ++valueStart;
        if (valueStart >= lineEnd)
            AddHeader(name, std::string_view(), true);
        else
            AddHeader(name, text.substr(valueStart, lineEnd - valueStart), false);
        position = lineEnd;
        while (position < end && IsLineEnd(text[position]))
            ++position;
    }
}

std::string HeaderHelper::FormatHeaders() const
{
    std::string text;
    for (const auto& [name, value] : m_Headers)
        text.append(name).append(": ").append(value).append("\r\n");
    return text;
}
