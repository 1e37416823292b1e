#pragma once
// A road shot's layout file (NAME.layout beside NAME.png, written by the
// player's road; the format is in Classes/ShotLayout.h) read back, with what
// tests ask of it: widgets by path, rectangles that hold one another, and
// whether a label drew its text where it stands, as FreeType draws the text
// alone (GlyphInk).

#include "Platform/GLES/FrameSink.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace ShotLayout
{
    // Pixels of the shot, top row first; x1 and y1 past the last pixel.
    struct Box
    {
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        bool valid = false;
        float Width() const { return x1 - x0; }
        float Height() const { return y1 - y0; }
        bool HasArea() const { return valid && Width() >= 1.0f && Height() >= 1.0f; }
        // Inside this box, give or take slack pixels.
        bool Holds(const Box& inner, float slack = 0.5f) const;
        bool Overlaps(const Box& other, float slack = 0.5f) const;
        Box Intersection(const Box& other) const;
        float CentreX() const { return (x0 + x1) * 0.5f; }
        float CentreY() const { return (y0 + y1) * 0.5f; }
    };
    std::ostream& operator<<(std::ostream& out, const Box& box);

    struct Entry
    {
        bool label = false;
        std::string path;
        std::string className;
        int panelDepth = 0;
        int depth = 0;
        float alpha = 0.0f;
        Box rect;
        Box clip;
        Box drawn;
        // Labels only.
        float size = 0.0f;
        bool shrunk = false;
        std::array<float, 4> color{};
        bool bitmapFont = false;
        std::string font;
        std::string text;
    };

    // A value bar (slider, progress or scroll bar) and its value, 0..1.
    struct Value
    {
        std::string path;
        std::string className;
        float value = 0.0f;
    };

    struct Layout
    {
        std::vector<Entry> entries;
        std::vector<Value> values;
        // The value bar of that path; null when there is none.
        const Value* FindValue(const std::string& path) const;
        // The first entry of that path; null when there is none.
        const Entry* Find(const std::string& path) const;
        // The entries whose path starts with prefix.
        std::vector<const Entry*> Under(const std::string& prefix) const;
    };

    // False with a reason when the file is missing or a line is not one of
    // a layout.
    [[nodiscard]] bool Read(const std::string& path, Layout& layout, std::string* error);

    // The font files a label's font draws from, in fallback order; none
    // for a font no test knows.
    std::vector<std::string> FontFiles(const Entry& label);

    // Whether a label's quads lie inside its own rectangle and its panels'
    // visible region, and the shot shows its text there as FreeType draws
    // the text alone at the printed size, in the label's colour over the
    // region's background (its most common colour).
    testing::AssertionResult LabelDraws(const FrameImage& shot, const Entry& label);

    // A shot's PNG and layout, or a failure naming what is missing.
    struct Shot
    {
        FrameImage image;
        Layout layout;
    };
    testing::AssertionResult ReadShot(const std::string& folder, const std::string& name, Shot& shot);
}
