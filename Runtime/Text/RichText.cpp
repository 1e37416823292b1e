/*
 * Turns rich-text markup into a list of tag records and replays such records as a stack of text
 * formats. ParseRichTextTags scans the text once from left to right, and its helpers hand a shared
 * position along: the name matcher leaves it just after the name, the value readers on the
 * character that ended the value. The finished list is kept only if CheckRichTextNesting accepts
 * it. TextFormatStack::Apply relies on that check, because it pops an entry for an end tag without
 * looking at which tag it closes.
 */
#include "Runtime/Text/RichText.h"

#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Text/TextFormatStack.h"

#include <cstdio>
#include <cstdlib>

// Indexed by RichTextTagKind, so the order must follow the enum. Names must be lower case, since
// matching lowers just the text's side.
const char* const kRichTextTagNames[kRichTextTagKindCount] = {"b",    "i", "color", "size",  "material",
                                                             "quad", "x", "y",     "width", "height"};

// Lower case here too, for the same reason: EqualsIgnoringCase lowers the value and not the name.
const RichTextColorName kRichTextColorNames[kRichTextColorCount] = {
    {"red", 255, 0, 0, 255},        {"cyan", 0, 255, 255, 255},     {"blue", 0, 0, 255, 255},
    {"darkblue", 0, 0, 160, 255},   {"lightblue", 173, 216, 230, 255}, {"purple", 128, 0, 128, 255},
    {"yellow", 255, 255, 0, 255},   {"lime", 0, 255, 0, 255},       {"fuchsia", 255, 0, 255, 255},
    {"white", 255, 255, 255, 255},  {"silver", 192, 192, 192, 255}, {"grey", 128, 128, 128, 255},
    {"black", 0, 0, 0, 255},        {"orange", 255, 165, 0, 255},   {"brown", 165, 42, 42, 255},
    {"maroon", 128, 0, 0, 255},     {"green", 0, 128, 0, 255},      {"olive", 128, 128, 0, 255},
    {"navy", 0, 0, 128, 255},       {"teal", 0, 128, 128, 255},     {"aqua", 0, 255, 255, 255},
    {"magenta", 255, 0, 255, 255},
};

namespace
{
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

std::uint32_t LowerAscii(std::uint32_t c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// The name's letters at position, without regard to ASCII case.
bool MatchesName(const std::uint16_t* text, int length, int position, const char* name, int& end)
{
    int i = position;
    for (const char* n = name; *n != '\0'; ++n, ++i)
    {
        // The bound is tested before the read, so a name cut off by the end of the text fails. end
        // is written on success alone.
        if (i >= length || LowerAscii(text[i]) != std::uint32_t(*n))
            return false;
    }
    end = i;
    return true;
}

bool EqualsIgnoringCase(const std::string& value, const char* name)
{
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i)
    {
        // The cast to an unsigned byte keeps characters above 127 from being sign-extended into
        // huge values.
        if (i >= value.size() || LowerAscii(std::uint8_t(value[i])) != std::uint32_t(name[i]))
            return false;
    }
    // The lengths must agree as well, so "redder" is not red.
    return i == value.size();
}

std::uint32_t PackColor(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    // Red is the lowest byte and alpha the highest: orange (255, 165, 0, 255) packs to 0xFF00A5FF.
    return r | (g << 8) | (b << 16) | (a << 24);
}

void ParseFloatInto(const std::string& value, float& field)
{
    float parsed = 0.0f;
    // Without a leading number the field keeps its default; text after the number is ignored, so
    // "2.5px" gives 2.5.
    if (std::sscanf(value.c_str(), "%f", &parsed) == 1)
        field = parsed;
}
} // namespace

int MatchRichTextTag(const std::uint16_t* text, int length, int& position, bool& isEnd)
{
    const int p = position;
    if (p < 0 || p >= length || text[p] != '<' || p + 1 >= length)
        return -1;
    isEnd = text[p + 1] == '/';
    const int nameStart = isEnd ? p + 2 : p + 1;
    for (int kind = 0; kind < kRichTextTagKindCount; ++kind)
    {
        int q = 0;
        // A tag needs at least one character after its name, so a name that reaches the end of the
        // text is no tag.
        if (!MatchesName(text, length, nameStart, kRichTextTagNames[kind], q) || q >= length)
            continue;
        const std::uint16_t next = text[q];
        // The character after the name decides, which stops "<blue>" from matching b. Only start
        // tags may carry '=', and a blank may follow quad alone, whose attributes come after it.
        // In "<color=red>" position ends on the '=' at index 6.
        if ((next == '=' && !isEnd) || (next == ' ' && kind == kRichTextQuad) || next == '>')
        {
            position = q;
            return kind;
        }
    }
    return -1;
}

int MatchRichTextAttribute(const std::uint16_t* text, int length, int& position)
{
    for (int kind = 0; kind < kRichTextTagKindCount; ++kind)
    {
        int q = 0;
        if (MatchesName(text, length, position, kRichTextTagNames[kind], q) && q < length && text[q] == '=')
        {
            position = q;
            return kind;
        }
    }
    return -1;
}

// With no '=' at position the result is empty and position stays, so "<size>" leaves it on the
// '>'.
std::string ReadRichTextValue(const std::uint16_t* text, int length, int& position, bool stopAtBlank)
{
    std::string value;
    if (position >= length || text[position] != '=')
        return value;
    ++position;
    while (position < length && text[position] != '>' && !(stopAtBlank && text[position] == ' '))
    {
        value.push_back(char(text[position]));
        ++position;
    }
    // Strips one pair of equal quotes: 'red' gives red. A value of just two quotes is below the
    // minimum of three characters and keeps them.
    if (value.size() >= 3 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

bool ParseRichTextColor(const std::string& value, std::uint32_t& color)
{
    color = kOpaqueWhite;
    if (!value.empty() && value[0] == '#')
    {
        // Nine characters are '#' and eight digits, which is all that digits can hold.
        if (value.size() > 9)
            return false;
        int digits[8];
        for (std::size_t i = 1; i < value.size(); ++i)
        {
            digits[i - 1] = HexDigitValue(value[i]);
            if (digits[i - 1] < 0)
                return false;
        }
        // Alpha stays 255 for the forms that give no alpha digits.
        std::uint32_t bytes[4] = {0, 0, 0, 255};
        if (value.size() == 4 || value.size() == 5)
        {
            // Times 17 doubles a hex digit: F becomes 255 and 8 becomes 0x88, or 136.
            for (std::size_t i = 0; i + 1 < value.size(); ++i)
                bytes[i] = std::uint32_t(digits[i] * 17);
        }
        else if (value.size() == 7 || value.size() == 9)
        {
            // Two digits make a byte: "#FF8000" gives 255, 128, 0 and packs to 0xFF0080FF.
            for (std::size_t i = 0; 2 * i + 1 < value.size(); ++i)
                bytes[i] = std::uint32_t(digits[2 * i] * 16 + digits[2 * i + 1]);
        }
        else
        {
            return false;
        }
        color = PackColor(bytes[0], bytes[1], bytes[2], bytes[3]);
        return true;
    }
    for (const RichTextColorName& named : kRichTextColorNames)
    {
        if (EqualsIgnoringCase(value, named.name))
        {
            color = PackColor(named.r, named.g, named.b, named.a);
            return true;
        }
    }
    return false;
}

void ParseQuadAttributes(const std::uint16_t* text, int length, int& position, RichTextTag& tag)
{
    // Each pass must move position forward or the loop would not end: unmatched characters are
    // skipped one by one, and ReadRichTextValue steps past the '=' it is given. "<quad size=20
    // x=0.5>" ends with flags 0x28, size 20 and x 0.5.
    while (position < length && text[position] != '>')
    {
        const int kind = MatchRichTextAttribute(text, length, position);
        if (kind < 0)
        {
            ++position;
            continue;
        }
        switch (kind)
        {
        case kRichTextColor:
            // Equals 1 << kRichTextColor, the bit a colour tag has. It is set whether or not the
            // value parses, so an unknown colour applies as opaque white.
            tag.flags |= 0x4;
            ParseRichTextColor(ReadRichTextValue(text, length, position, true), tag.color);
            break;
        case kRichTextSize:
            tag.flags |= 0x8;
            tag.size = std::atoi(ReadRichTextValue(text, length, position, true).c_str());
            break;
        case kRichTextMaterial:
            tag.flags |= 0x10;
            tag.material = std::atoi(ReadRichTextValue(text, length, position, true).c_str());
            break;
        case kRichTextX:
            ParseFloatInto(ReadRichTextValue(text, length, position, true), tag.x);
            break;
        case kRichTextY:
            ParseFloatInto(ReadRichTextValue(text, length, position, true), tag.y);
            break;
        case kRichTextWidth:
            ParseFloatInto(ReadRichTextValue(text, length, position, true), tag.width);
            break;
        case kRichTextHeight:
            ParseFloatInto(ReadRichTextValue(text, length, position, true), tag.height);
            break;
        default:
            // b, i and quad take no value: what follows their '=' is
            // searched like any other text of the tag.
            ++position;
            break;
        }
    }
}

bool CheckRichTextNesting(const RichTextTagList& tags)
{
    // Holds the flags of the tags still open, innermost last.
    dynamic_array<std::int32_t> open(kMemTempAlloc);
    for (const RichTextTag& tag : tags)
    {
        if ((tag.flags & kRichTextEndTag) == 0)
        {
            open.push_back(tag.flags);
            continue;
        }
        // An end tag must equal the innermost open one in all its other flags. "<b><i></b></i>"
        // fails at "</b>": 1 is compared with 2.
        if (open.empty() || (tag.flags & ~kRichTextEndTag) != open.back())
            return false;
        open.pop_back();
    }
    return open.empty();
}

bool ParseRichTextTags(const std::uint16_t* text, int length, RichTextTagList& tags)
{
    tags.clear();
    for (int p = 0; p < length;)
    {
        int position = p;
        bool isEnd = false;
        const int kind = MatchRichTextTag(text, length, position, isEnd);
        if (kind < 0)
        {
            ++p;
            continue;
        }
        RichTextTag tag;
        // The names x, y, width and height used as tags keep this bare flag. With the flag masked
        // off they are 0, which equals no open tag, so one "<x>" makes the nesting check refuse
        // the whole markup.
        tag.flags = kRichTextEndTag;
        if (kind <= kRichTextQuad)
            tag.flags = isEnd ? (kRichTextEndTag | (1 << kind)) : (1 << kind);
        if (!isEnd)
        {
            switch (kind)
            {
            case kRichTextColor:
                ParseRichTextColor(ReadRichTextValue(text, length, position, false), tag.color);
                break;
            case kRichTextSize:
                tag.size = std::atoi(ReadRichTextValue(text, length, position, false).c_str());
                break;
            case kRichTextMaterial:
                tag.material = std::atoi(ReadRichTextValue(text, length, position, false).c_str());
                break;
            case kRichTextQuad:
                ParseQuadAttributes(text, length, position, tag);
                break;
            default:
                break;
            }
        }
        tag.start = p;
        // position is on the closing '>' here: "<b>" at 0 ends at 2 and has length 3.
        tag.length = position - p + 1;
        tags.push_back(tag);
        // A quad has no content, so it closes itself at once. The end record copies the attribute
        // flags because the nesting check compares them. A written "</quad>" therefore finds no
        // open quad and fails the check.
        if (kind == kRichTextQuad && !isEnd)
        {
            RichTextTag end = tag;
            end.length = 0;
            end.flags |= kRichTextEndTag;
            tags.push_back(end);
        }
        p = position + 1;
    }
    if (!CheckRichTextNesting(tags))
    {
        tags.clear();
        tags.shrink_to_fit();
        return false;
    }
    return true;
}

// The bottom entry holds the format of text outside any tag.
TextFormatStack::TextFormatStack(std::uint32_t color, int size, int style)
{
    TextFormat& base = m_Entries.push_back();
    base.style = style;
    base.color = color;
    base.size = size;
}

void TextFormatStack::Apply(const RichTextTag& tag)
{
    if ((tag.flags & kRichTextEndTag) != 0)
    {
        // Well-formed markup never pops the bottom entry; a stray end keeps it.
        if (m_Entries.size() > 1)
            m_Entries.pop_back();
        return;
    }
    // Starts from a full copy of the top, so popping restores every field at once. With
    // "<size=20><b>", the "</b>" brings back size 20 without bold.
    TextFormat format = m_Entries.back();
    if ((tag.flags & 0x1) != 0)
        format.style |= 0x1;
    if ((tag.flags & 0x2) != 0)
        format.style |= 0x2;
    if ((tag.flags & 0x4) != 0)
        format.color = tag.color;
    if ((tag.flags & 0x8) != 0)
        format.size = tag.size;
    if ((tag.flags & 0x10) != 0)
        format.material = tag.material;
    // Pushed even when nothing changed, as for a quad without attributes, because its end record
    // pops one entry.
    m_Entries.push_back(format);
}
