/*
 * Reads a property list in XML form into a tree of NSPropertyListValue. NSPropertyListFromXML runs
 * a recursive-descent Parser over the text: ParseDocument finds the root, ReadTag and ReadText
 * consume the input, and ParseValueWithTag calls itself for what arrays and dictionaries hold. A
 * failure at any level gives up the whole document, so callers get a complete tree or nothing.
 * NSPropertyListReadFile loads text with a size limit but does not parse it.
 */
#include "Platform/Foundation/NSPropertyList.h"

#include <fstream>

namespace
{
class Parser
{
public:
    explicit Parser(std::string_view text) : m_Text(text) {}

    std::optional<NSPropertyListValue> ParseDocument()
    {
        // Jumping to the tag passes over an XML declaration and a DOCTYPE without reading them.
        const std::size_t start = m_Text.find("<plist");
        if (start == std::string_view::npos)
            return std::nullopt;
        m_Pos = start;
        if (!SkipPast(">"))
            return std::nullopt;
        std::optional<NSPropertyListValue> root = ParseValue(0);
        if (!root)
            return std::nullopt;
        SkipSpaceAndComments();
        if (!Consume("</plist>"))
            return std::nullopt;
        return root;
    }

private:
    bool Consume(std::string_view token)
    {
        if (m_Text.substr(m_Pos, token.size()) != token)
            return false;
        m_Pos += token.size();
        return true;
    }

    bool SkipPast(std::string_view token)
    {
        const std::size_t found = m_Text.find(token, m_Pos);
        if (found == std::string_view::npos)
            return false;
        m_Pos = found + token.size();
        return true;
    }

    void SkipSpaceAndComments()
    {
        for (;;)
        {
            while (m_Pos < m_Text.size() && (m_Text[m_Pos] == ' ' || m_Text[m_Pos] == '\n' ||
                                             m_Text[m_Pos] == '\r' || m_Text[m_Pos] == '\t'))
                ++m_Pos;
            if (m_Text.substr(m_Pos, 4) != "<!--")
                return;
            if (!SkipPast("-->"))
            {
                // An unclosed comment swallows the rest, and the next read then fails for lack of
                // a tag.
                m_Pos = m_Text.size();
                return;
            }
        }
    }

    // The name of the next tag ("dict", "/dict", "true/"), consuming it.
    std::optional<std::string> ReadTag()
    {
        SkipSpaceAndComments();
        if (!Consume("<"))
            return std::nullopt;
        const std::size_t end = m_Text.find('>', m_Pos);
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string tag(m_Text.substr(m_Pos, end - m_Pos));
        m_Pos = end + 1;
        while (!tag.empty() && tag.back() == ' ')
            tag.pop_back();
        // Gives one spelling to empty elements: "true /" loses the slash and the space and becomes
        // "true/".
        if (tag.size() > 1 && tag.back() == '/')
        {
            tag.pop_back();
            while (!tag.empty() && tag.back() == ' ')
                tag.pop_back();
            tag += '/';
        }
        return tag;
    }

    // Takes everything up to the first matching closing tag, white space included, and decodes the
    // entities in it.
    std::optional<std::string> ReadText(std::string_view name)
    {
        const std::string closing = "</" + std::string(name) + ">";
        const std::size_t end = m_Text.find(closing, m_Pos);
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string_view raw = m_Text.substr(m_Pos, end - m_Pos);
        m_Pos = end + closing.size();
        std::string text;
        for (std::size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] != '&')
            {
                text += raw[i];
                continue;
            }
            bool decoded = false;
            for (auto [entity, character] : {std::pair<std::string_view, char>{"&lt;", '<'}, {"&gt;", '>'},
                                             {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}})
            {
                if (raw.substr(i, entity.size()) == entity)
                {
                    text += character;
                    // Moves to the last character of the entity, as the loop adds one more: in
                    // "a&amp;b" i goes from 1 to 5, then to 6, the "b".
                    i += entity.size() - 1;
                    decoded = true;
                    break;
                }
            }
            // A bare ampersand or another reference, such as a numeric one, rejects the document.
            if (!decoded)
                return std::nullopt;
        }
        return text;
    }

    std::optional<NSPropertyListValue> ParseValue(std::size_t depth)
    {
        std::optional<std::string> tag = ReadTag();
        return tag ? ParseValueWithTag(*tag, depth) : std::nullopt;
    }

    std::optional<NSPropertyListValue> ParseValueWithTag(const std::string& tag, std::size_t depth)
    {
        using Kind = NSPropertyListValue::Kind;
        // Bounds the recursion: the root has depth 0 and each nesting adds 1, so nested input
        // cannot recurse without limit.
        if (depth >= kNSPropertyListMaxDepth)
            return std::nullopt;
        NSPropertyListValue value;
        if (tag == "true/" || tag == "false/")
        {
            value.kind = Kind::Boolean;
            value.boolean = tag == "true/";
            return value;
        }
        static constexpr std::pair<std::string_view, Kind> kScalars[] = {
            {"string", Kind::String}, {"integer", Kind::Integer}, {"real", Kind::Real},
            {"date", Kind::Date},     {"data", Kind::Data},
        };
        for (auto [name, kind] : kScalars)
        {
            // Set on each pass, so the container cases below must assign their own kind.
            value.kind = kind;
            if (tag == std::string(name) + "/")
                return value;
            if (tag == name)
            {
                std::optional<std::string> text = ReadText(name);
                if (!text)
                    return std::nullopt;
                // The text is stored as decoded; numbers, dates and data are not converted or
                // checked here.
                value.text = std::move(*text);
                return value;
            }
        }
        if (tag == "array/" || tag == "dict/")
        {
            value.kind = tag == "array/" ? Kind::Array : Kind::Dictionary;
            return value;
        }
        if (tag == "array")
        {
            value.kind = Kind::Array;
            for (;;)
            {
                std::optional<std::string> next = ReadTag();
                if (!next)
                    return std::nullopt;
                if (*next == "/array")
                    return value;
                // The tag was already consumed to test for "/array", so it is handed on instead of
                // read again.
                std::optional<NSPropertyListValue> item = ParseValueWithTag(*next, depth + 1);
                if (!item)
                    return std::nullopt;
                value.items.push_back(std::move(*item));
            }
        }
        if (tag == "dict")
        {
            value.kind = Kind::Dictionary;
            for (;;)
            {
                std::optional<std::string> next = ReadTag();
                if (!next)
                    return std::nullopt;
                if (*next == "/dict")
                    return value;
                if (*next != "key")
                    return std::nullopt;
                std::optional<std::string> key = ReadText("key");
                if (!key)
                    return std::nullopt;
                std::optional<NSPropertyListValue> item = ParseValue(depth + 1);
                if (!item)
                    return std::nullopt;
                // Repeated keys are kept in file order; objectForKey then returns the first.
                value.entries.push_back(NSPropertyListEntry{std::move(*key), std::move(*item)});
            }
        }
        // Unknown tags, tags with attributes and stray closing tags end here.
        return std::nullopt;
    }

    // A view, not a copy, so the caller's text must outlive the parser.
    std::string_view m_Text;
    std::size_t m_Pos = 0;
};
}  // namespace

// The pointer refers into this value's entries and is valid only while they stay unchanged.
const NSPropertyListValue* NSPropertyListValue::objectForKey(std::string_view key) const
{
    if (kind != Kind::Dictionary)
        return nullptr;
    for (const auto& [name, value] : entries)
    {
        if (name == key)
            return &value;
    }
    return nullptr;
}

std::optional<NSPropertyListValue> NSPropertyListFromXML(std::string_view text)
{
    return Parser(text).ParseDocument();
}

std::optional<std::string> NSPropertyListReadFile(const std::string& path, std::size_t maxSize)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra byte tells a full file from a longer one: with maxSize 10, a 10-byte file gives 10
    // and passes, while a 12-byte file gives 11 and is refused.
    std::string text(maxSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short file makes the read fail at its end, yet gcount still tells how many bytes arrived.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > maxSize)
        return std::nullopt;
    return text;
}
