#pragma once
// The device's installed fonts as the text layer sees them: the system
// font lookup by family and style, and the family list used when a glyph
// is missing. Here the installed fonts are a fixed table from family names
// (the device's and our own) to the font files of this machine; the names
// and style flags answered are read from the matched file itself. Any
// thread.

#include <cstdint>
#include <string>

// An empty record (empty texts, both flags false) means no match.
struct SystemFontRecord
{
    std::string fontName;
    std::string familyName;
    std::string styleName;
    std::string path;
    bool bold = false;
    bool italic = false;
};

// Symbolic trait bits.
constexpr std::uint32_t kSystemFontTraitItalic = 1u << 0;
constexpr std::uint32_t kSystemFontTraitBold = 1u << 1;

// The installed face of the family nearest to the traits (bold added when
// asked); the family must match. The flags describe the face found.
SystemFontRecord FindSystemFont(const char* familyName, bool bold, std::uint32_t symbolicTraits);

// The fallback family names, ended by a null entry.
const char* const* GetFallbackFontNames();
const char* const* GetSystemFontFallbackNames();
