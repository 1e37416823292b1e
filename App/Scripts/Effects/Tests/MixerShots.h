#pragma once
// The mixer screens of the app's road as the device drew them, read from the
// road's shots and their layouts: "mixer" (the gain preset with a reverb and
// a delay added), "preset" (the bass preset) and "options" (the bass preset,
// its boost knob turned up, the options open).

#include <string>

namespace MixerTests
{
    void ExpectTheMixerScreensAsDrawn(const std::string& shotFolder);
    // The shots of Roads/mixer-rows.txt: "added" (six effects added to the
    // gain preset's row) and "scrolled" (the list dragged up to its end).
    void ExpectALongChainToScroll(const std::string& shotFolder);
}
