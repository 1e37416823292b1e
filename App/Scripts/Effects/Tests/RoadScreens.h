#pragma once
// What the road's screens are held to beyond the mixer's, read from a shot
// and its layout (Tests/Support/ShotLayout.h): every label a person sees
// drawn whole, and the playback bar's fill and thumb where its value puts
// them.

#include "Tests/Support/ShotLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RoadScreens
{
    // The entries whose path ends with the text.
    std::vector<const ShotLayout::Entry*> Ending(const ShotLayout::Layout& layout, const std::string& pathEnd);

    // Every label a person sees on the shot (shown, in view, with text, and
    // no opaque sprite drawn over all of it) draws its text whole inside its
    // own rectangle and its panels' visible region, as FreeType draws it
    // alone (ShotLayout::LabelDraws).
    testing::AssertionResult LabelsAreWhole(const std::string& name, const ShotLayout::Shot& shot);

    // The bar (the sprite whose path ends with slider): its fill drawn from
    // its left end to the fraction, the thumb's centre there along the ends
    // inset by the sprite's border, nothing of the fill past them.
    testing::AssertionResult BarShows(const std::string& name, const ShotLayout::Shot& shot, const std::string& slider,
                                      float fraction, float border);
}
