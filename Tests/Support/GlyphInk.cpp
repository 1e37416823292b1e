/*
 * Checks text drawn in a frame against the same text rendered separately by FreeType.
 * RasteriseAlone decodes the string, lays its glyphs on a canvas and crops the result to its ink.
 * Matches turns a region of the frame back into coverage, crops it the same way, finds the small
 * shift at which the two shapes overlap best, and then compares mean colours under solid ink.
 * Because both sides are cropped, the text's position inside the region does not matter.
 * CommonColor finds a region's most frequent colour.
 */
#include "Tests/Support/GlyphInk.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace GlyphInk
{
    namespace
    {
        // Coverage above this counts as ink when shapes are compared; cropping uses a lower limit
        // of 0.25, so faint edges still widen the box.
        constexpr float kInk = 0.5f;
        constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

        // The characters of UTF-8 text; a byte that starts no well-formed
        // sequence stands for the replacement character.
        std::vector<std::uint32_t> CodePoints(const std::string& text)
        {
            std::vector<std::uint32_t> out;
            for (std::size_t i = 0; i < text.size();)
            {
                const auto byte = [&](std::size_t at) { return std::uint32_t(static_cast<unsigned char>(text[at])); };
                const std::uint32_t lead = byte(i);
                // The high bits of the lead byte give the length: C3 >> 5 is 6, so two bytes; E2
                // >> 4 is 14, so three. A stray continuation byte gets 0 and is rejected.
                const int length = lead < 0x80           ? 1
                                   : (lead >> 5) == 6    ? 2
                                   : (lead >> 4) == 14   ? 3
                                   : (lead >> 3) == 30   ? 4
                                                         : 0;
                bool ok = length > 0 && i + std::size_t(length) <= text.size();
                // The mask keeps the lead's payload bits: 1F for two bytes, 0F for three, 07 for
                // four. C3 A9 gives 3, then 3 << 6 | 29 hex, which is E9.
                std::uint32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
                for (int k = 1; ok && k < length; ++k)
                {
                    ok = (byte(i + std::size_t(k)) >> 6) == 2;
                    c = c << 6 | (byte(i + std::size_t(k)) & 0x3F);
                }
                out.push_back(ok ? c : kReplacementCharacter);
                // After a bad sequence only one byte is skipped, so a good character behind it
                // survives: C3 41 yields the replacement character and then A.
                i += ok ? std::size_t(length) : 1;
            }
            return out;
        }

        // The rows and columns holding any coverage above a quarter.
        Coverage Crop(int width, int height, const std::vector<float>& values)
        {
            // The bounds start inside out, so if no pixel passes the limit, right stays below left
            // and the empty result is returned.
            int left = width, right = -1, top = height, bottom = -1;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (values[std::size_t(y) * std::size_t(width) + std::size_t(x)] > 0.25f)
                    {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            Coverage out;
            if (right < left)
                return out;
            out.width = right - left + 1;
            out.height = bottom - top + 1;
            out.values.resize(std::size_t(out.width) * std::size_t(out.height));
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x)
                    out.values[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] =
                        values[std::size_t(y + top) * std::size_t(width) + std::size_t(x + left)];
            return out;
        }
    }

    Coverage RasteriseAlone(const std::vector<std::string>& fontPaths, int pixelSize, const std::string& text,
                            Kerning kerning)
    {
        FT_Library library = nullptr;
        if (fontPaths.empty() || FT_Init_FreeType(&library) != 0)
            return {};
        std::vector<FT_Face> faces;
        for (const std::string& path : fontPaths)
        {
            FT_Face face = nullptr;
            // One font that cannot be opened fails the whole call with an empty coverage. Closing
            // the library also frees the faces opened so far.
            if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
            {
                FT_Done_FreeType(library);
                return {};
            }
            FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
            faces.push_back(face);
        }
        const std::vector<std::uint32_t> characters = CodePoints(text);
        // One pixel size per character plus a margin at either end. At size 20 with 5 characters
        // the canvas is 140 x 60, the baseline is at row 40 and the pen starts at 20.
        const int width = pixelSize * int(characters.size() + 2);
        const int height = pixelSize * 3;
        const int baseline = pixelSize * 2;
        std::vector<float> canvas(std::size_t(width) * std::size_t(height), 0.0f);
        int pen = pixelSize;
        FT_Face previousFace = nullptr;
        FT_UInt previous = 0;
        for (std::uint32_t c : characters)
        {
            FT_Face face = faces.front();
            FT_UInt index = 0;
            for (FT_Face candidate : faces)
            {
                // Fonts are tried in the order given and the first that has the character wins;
                // index 0 means the font lacks it.
                if ((index = FT_Get_Char_Index(candidate, c)) != 0)
                {
                    face = candidate;
                    break;
                }
            }
            // When no font has the character, the first font's replacement character is used. If
            // that is missing too, index 0 draws the font's missing-glyph shape.
            if (index == 0)
                index = FT_Get_Char_Index(face, kReplacementCharacter);
            // Glyph indices mean something only within their own face, so a pair split across two
            // fonts is never kerned.
            if (kerning == Kerning::Face && previous != 0 && face == previousFace && FT_HAS_KERNING(face))
            {
                FT_Vector kern{};
                // FreeType gives kerning in 64ths of a pixel, so -128 moves the pen back by 2.
                if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0)
                    pen += int(kern.x >> 6);
            }
            previous = index;
            previousFace = face;
            // A glyph that fails to load leaves the pen where it is, though it still counts as the
            // previous one for kerning.
            if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            for (int row = 0; row < int(slot->bitmap.rows); ++row)
                for (int column = 0; column < int(slot->bitmap.width); ++column)
                {
                    const int x = pen + slot->bitmap_left + column;
                    // bitmap_top counts upwards from the baseline while rows run downwards: with
                    // the baseline at 40 and a top of 14, the first row lands on 26.
                    const int y = baseline - slot->bitmap_top + row;
                    if (x < 0 || y < 0 || x >= width || y >= height)
                        continue;
                    const float a = float(slot->bitmap.buffer[row * slot->bitmap.pitch + column]) / 255.0f;
                    float& pixel = canvas[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                    // Overlapping glyphs are blended, not added, so coverage stays within 1: a
                    // half over a half gives 0.75.
                    pixel = a + pixel * (1.0f - a);
                }
            // The advance is in 64ths as well and is rounded to a whole pixel for each glyph, so
            // 659 moves the pen by 10.
            pen += int(std::lround(float(slot->advance.x) / 64.0f));
        }
        // Faces belong to the library and must be closed before it.
        for (FT_Face face : faces)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
        return Crop(width, height, canvas);
    }

    Coverage RasteriseAlone(const char* fontPath, int pixelSize, const std::string& text, Kerning kerning)
    {
        return RasteriseAlone(std::vector<std::string>{fontPath}, pixelSize, text, kerning);
    }

    std::array<float, 3> CommonColor(const FrameImage& frame, const Region& region)
    {
        std::map<std::uint32_t, int> counts;
        // The region is clamped to the frame here, whereas Matches refuses one that reaches
        // outside.
        for (int y = std::max(0, region.y0); y < std::min(frame.height, region.y1); ++y)
            for (int x = std::max(0, region.x0); x < std::min(frame.width, region.x1); ++x)
            {
                const std::uint8_t* p = &frame.rgba[(std::size_t(y) * std::size_t(frame.width) + std::size_t(x)) * 4];
                ++counts[std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16];
            }
        std::uint32_t common = 0;
        int most = 0;
        // Alpha is ignored. On a tie the smallest packed value wins, since the map is ordered and
        // only a higher count replaces; an empty region gives black.
        for (const auto& [rgb, count] : counts)
            if (count > most)
            {
                common = rgb;
                most = count;
            }
        return {float(common & 255) / 255.0f, float(common >> 8 & 255) / 255.0f, float(common >> 16 & 255) / 255.0f};
    }

    testing::AssertionResult Matches(const FrameImage& frame, const Region& region, const std::array<float, 4>& color,
                                     const Coverage& reference, float minimumOverlap, float colorTolerance,
                                     const std::array<float, 3>& background)
    {
        // An empty reference would have nothing to compare, so it fails here and a font that did
        // not load cannot pass as a match.
        if (reference.width == 0)
            return testing::AssertionFailure() << "the reference has no ink";
        const int width = region.x1 - region.x0, height = region.y1 - region.y0;
        if (width <= 0 || height <= 0 || region.x0 < 0 || region.y0 < 0 || region.x1 > frame.width ||
            region.y1 > frame.height)
            return testing::AssertionFailure() << "the region lies outside the frame";
        // Coverage read back: over black, the brightest channel against the
        // brightest the colour can give; over another background, the
        // channel in which the colour stands out from it most, from the
        // background's value to the colour's.
        const bool overBlack = background[0] == 0.0f && background[1] == 0.0f && background[2] == 0.0f;
        const float peak = std::max({color[0], color[1], color[2]}) * color[3] * 255.0f;
        std::size_t channel = 0;
        // Red text on white differs by 0 in red and by 1 in green, so green is chosen; on a tie
        // the earlier channel stays.
        for (std::size_t c = 1; c < 3; ++c)
            if (std::fabs(color[c] - background[c]) > std::fabs(color[channel] - background[channel]))
                channel = c;
        const float base = background[channel] * 255.0f;
        // The span is negative when the text is darker than the background. In the red on white
        // case base is 255 and span -255, so a pixel of 55 reads as coverage 0.78.
        const float span = (color[channel] - background[channel]) * color[3] * 255.0f;
        // With less than one 8-bit step between the two colours, the division below would only
        // magnify rounding.
        if (!overBlack && std::fabs(span) < 1.0f)
            return testing::AssertionFailure() << "the colour does not stand out from the background";
        std::vector<float> values(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const std::uint8_t* p =
                    &frame.rgba[(std::size_t(y + region.y0) * std::size_t(frame.width) + std::size_t(x + region.x0)) * 4];
                values[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                    overBlack ? std::min(1.0f, float(std::max({p[0], p[1], p[2]})) / peak)
                              : std::clamp((float(p[channel]) - base) / span, 0.0f, 1.0f);
            }
        // Rows and columns of the region in frame pixels, for the message.
        int left = width, top = height;
        // Crop does not return where its box began, so the corner is found again with the same
        // 0.25 limit. The two limits must stay equal or the colour check below samples the wrong
        // pixels.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (values[std::size_t(y) * std::size_t(width) + std::size_t(x)] > 0.25f)
                {
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
        const Coverage drawn = Crop(width, height, values);
        if (drawn.width == 0)
            return testing::AssertionFailure() << "nothing is drawn in the region";

        // Starting below zero means even an overlap of 0 is taken as the first best.
        float best = -1.0f;
        int bestX = 0, bestY = 0;
        // Nine shifts of up to one pixel each way are tried, because a faint edge row or column
        // can pass the crop limit on one side only.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                int both = 0, either = 0;
                // The loops run from -1 to past the larger shape, so ink pushed out by a shift
                // still counts against the match.
                const int w = std::max(drawn.width, reference.width) + 2, h = std::max(drawn.height, reference.height) + 2;
                for (int y = -1; y < h; ++y)
                    for (int x = -1; x < w; ++x)
                    {
                        const bool a = drawn.At(x, y) > kInk;
                        const bool b = reference.At(x - dx, y - dy) > kInk;
                        both += a && b ? 1 : 0;
                        either += a || b ? 1 : 0;
                    }
                // Shared ink divided by all ink: 90 pixels in both out of 100 in either gives 0.9,
                // so missing and extra ink both lower it.
                const float overlap = either > 0 ? float(both) / float(either) : 0.0f;
                if (overlap > best)
                {
                    best = overlap;
                    bestX = dx;
                    bestY = dy;
                }
            }

        // The mean colour where the reference's ink is solid.
        double sum[3] = {0.0, 0.0, 0.0};
        double expected[3] = {0.0, 0.0, 0.0};
        int count = 0;
        for (int y = 0; y < reference.height; ++y)
            for (int x = 0; x < reference.width; ++x)
            {
                const float k = reference.At(x, y);
                // Maps a reference pixel back into the frame: region corner, then ink corner, then
                // the best shift, with the same sign as in the search.
                const int fx = region.x0 + left + x + bestX, fy = region.y0 + top + y + bestY;
                // Edge pixels are left out, as a slight difference in their coverage would shift
                // the mean colour.
                if (k < 0.9f || fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height)
                    continue;
                const std::uint8_t* p = &frame.rgba[(std::size_t(fy) * std::size_t(frame.width) + std::size_t(fx)) * 4];
                for (int c = 0; c < 3; ++c)
                {
                    sum[c] += p[c];
                    const float under = background[std::size_t(c)];
                    // The colour blended over the background by alpha and coverage: white at alpha
                    // 0.5 over black under full coverage expects 127.5.
                    expected[c] += double(under + (color[std::size_t(c)] - under) * color[3] * k) * 255.0;
                }
                ++count;
            }
        std::ostringstream report;
        report << "ink overlap " << best << " (at least " << minimumOverlap << "), drawn ink " << drawn.width << " x "
               << drawn.height << ", FreeType's " << reference.width << " x " << reference.height;
        // Very thin or small text may have no pixel at 0.9 coverage; it fails here, which also
        // avoids dividing by zero below.
        if (count == 0)
            return testing::AssertionFailure() << report.str() << "; no solid ink to take the colour of";
        bool colorOk = true;
        report << ", mean colour";
        for (int c = 0; c < 3; ++c)
        {
            const double mean = sum[c] / count, want = expected[c] / count;
            report << " " << mean << " (want " << want << ")";
            // The tolerance is a fraction of the full range and applies to each channel: 0.05
            // allows 12.75 levels.
            colorOk = colorOk && std::fabs(mean - want) <= colorTolerance * 255.0;
        }
        if (best < minimumOverlap || !colorOk)
            return testing::AssertionFailure() << report.str();
        // Success carries the same figures as failure, so an expected mismatch that matches can
        // still be explained.
        return testing::AssertionSuccess() << report.str();
    }
}
