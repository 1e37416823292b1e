#pragma once
// Minimal TrueType fonts for tests: every glyph is one rectangle, so the
// rasterised coverage is known; faces may lack a family name, carry style
// flags, or sit together in a collection.

#include <cstdint>
#include <string>
#include <vector>

struct TtfGlyph
{
    std::uint32_t code = 0;
    // The rectangle in font units (y up from the base line).
    std::int16_t xMin = 0;
    std::int16_t yMin = 0;
    std::int16_t xMax = 0;
    std::int16_t yMax = 0;
    std::uint16_t advance = 0;
};

struct TtfFace
{
    // Empty: the font has no naming table.
    std::string family = "Test Rect";
    std::string style = "Regular";
    bool bold = false;
    bool italic = false;
    std::uint16_t unitsPerEm = 1000;
    std::int16_t ascender = 800;
    std::int16_t descender = -200;
    std::int16_t lineGap = 0;
    std::vector<TtfGlyph> glyphs;
};

// Glyphs for the printable ASCII range: each a rectangle of its own width.
TtfFace MakeRectangleFace(const std::string& family = "Test Rect");

std::vector<std::uint8_t> BuildTrueTypeFont(const TtfFace& face);
std::vector<std::uint8_t> BuildTrueTypeCollection(const std::vector<TtfFace>& faces);
