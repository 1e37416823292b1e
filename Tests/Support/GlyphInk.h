#pragma once
// Glyph areas of a drawn frame held against FreeType's own rendering of the
// same string set alone, for tests that draw text through the engine: the
// ink (coverage above one half) of both, each cropped to its ink and laid
// corner to corner (the better of the shifts by up to a pixel), must
// overlap, and the frame's mean colour over the reference's solid ink must be
// the label's colour blended over what it is drawn on.

#include "Platform/GLES/FrameSink.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace GlyphInk
{
    // Coverage 0..1, rows top first, cropped to the ink.
    struct Coverage
    {
        int width = 0;
        int height = 0;
        std::vector<float> values;
        float At(int x, int y) const
        {
            return x >= 0 && y >= 0 && x < width && y < height ? values[std::size_t(y) * std::size_t(width) + std::size_t(x)]
                                                               : 0.0f;
        }
    };

    // FreeType's coverage of text (UTF-8) at a pixel size: pens advanced by
    // its rounded advances and, where the layout kerns, the face's kerning
    // between glyphs of one face (the engine's dynamic fonts lay glyphs out
    // without it). Each character comes from the first of the faces that
    // has it, as a dynamic font falls back; one that none has is the first
    // face's replacement character (U+FFFD). Empty when a face does not
    // open.
    enum class Kerning
    {
        Face,
        None,
    };
    Coverage RasteriseAlone(const std::vector<std::string>& fontPaths, int pixelSize, const std::string& text,
                            Kerning kerning);
    Coverage RasteriseAlone(const char* fontPath, int pixelSize, const std::string& text, Kerning kerning);

    // A region of a frame (pixels, top row first, x1 and y1 excluded) drawn
    // in a colour (0..1, alpha last) over a background colour (black unless
    // given); what it says of the ink.
    struct Region
    {
        int x0, y0, x1, y1;
    };
    testing::AssertionResult Matches(const FrameImage& frame, const Region& region, const std::array<float, 4>& color,
                                     const Coverage& reference, float minimumOverlap, float colorTolerance,
                                     const std::array<float, 3>& background = {0.0f, 0.0f, 0.0f});

    // The colour most pixels of a region have (0..1): the background a label
    // is drawn over.
    std::array<float, 3> CommonColor(const FrameImage& frame, const Region& region);
}
