#pragma once
// What a road's shot showed, widget by widget: beside each NAME.png the road
// keeps NAME.layout, written on the frame after the shot's (so the UI stands
// as it was drawn), one line for every enabled widget of every panel:
//
//   widget PATH CLASS PANEL-DEPTH DEPTH ALPHA RECT CLIP DRAWN
//   label  PATH CLASS PANEL-DEPTH DEPTH ALPHA RECT CLIP DRAWN SIZE SHRUNK RGBA KIND FONT TEXT
//   value  PATH CLASS VALUE
//
// fields separated by tabs; PATH is the object's hierarchy path ("A/B/C");
// a rectangle is "x0 y0 x1 y1" in the shot's pixels, top row first (x1, y1
// past the last pixel), or "none": RECT is the widget's own rectangle, CLIP
// the region its panels leave fully visible (their clip areas less the
// soft edges; the whole screen when none clips), DRAWN the bounds of the
// quads it filled. A label adds the pixel size it printed at, 1 when its
// text was shrunk to fit (0 otherwise), its colour ("r g b a", 0..1), its
// font's kind ("bitmap" or "engine") and name, and its printed text, with
// a backslash, tabs and line breaks written as "\\", "\t" and "\n". A value
// line follows for every active value bar (slider, progress or scroll bar)
// with its value, 0..1. Lines starting with "#" are comments. Main thread.

#include <string>

// Writes the layout of every panel's widgets; false with a reason when the
// file cannot be written.
[[nodiscard]] bool WriteShotLayout(const std::string& path, int frameHeight, std::string* error);
