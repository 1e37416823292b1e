#pragma once
// A request's or response's header map: names ordered and compared ignoring
// ASCII letter case, each keeping the case it was first inserted with; the
// checks a script-set header passes; the parsing of the shell's rendering of
// a response head and the formatting of the map as header lines.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HeaderNameLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

class HeaderHelper
{
public:
    using Map = std::map<std::string, std::string, HeaderNameLess>;

    static bool IsValidHeaderName(std::string_view name);
    // Quoted strings, backslash escapes within them and nothing else of the
    // control range; a carriage return, line feed or NUL is never accepted,
    // not even escaped or as a folded line, since the value would end the
    // header (or the whole head) where the server reads it.
    static bool IsValidHeaderValue(std::string_view value);
    // The system-specified names scripts may not set, compared ignoring case.
    static bool IsProtectedHeaderName(std::string_view name);

    // 32, 33 or 34 with the map unchanged; else the header is added, 0.
    std::int32_t SetHeader(std::string_view name, std::string_view value, bool replace);
    // No checks. An existing name gets the value replaced, or "," and the
    // value appended.
    void AddHeader(std::string_view name, std::string_view value, bool replace);
    std::optional<std::string> GetHeader(std::string_view name) const;
    // Any letter case.
    void RemoveHeader(std::string_view name);
    std::vector<std::string> GetHeaderNames() const;

    // Lines of "Name: value" ended by line feeds or carriage returns; lines
    // without a colon are dropped; repeated names collect their values.
    void ParseHeaders(std::string_view text);
    // "Name: value\r\n" per entry, in map order.
    std::string FormatHeaders() const;

    const Map& GetMap() const { return m_Headers; }
    bool Empty() const { return m_Headers.empty(); }
    void Clear() { m_Headers.clear(); }

private:
    Map m_Headers;
};
