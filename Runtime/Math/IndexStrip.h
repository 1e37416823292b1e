#pragma once
// Triangle strips of 16-bit indices. A strip triangle k uses indices k, k+1,
// k+2; triangles with two equal corners (the degenerate joins between
// strips) are dropped.

#include <cstdint>

// Number of non-degenerate triangles in the strip of indexCount indices.
int CountStripTriangles(const std::uint16_t* indices, int indexCount);

// Writes the non-degenerate triangles as a list, three indices each, and
// returns the number of indices written (3 x CountStripTriangles). Triangles
// at odd strip positions have their first two corners swapped, so every
// triangle keeps the strip's winding. out needs room for that many indices.
int ConvertStripToTriangles(const std::uint16_t* indices, int indexCount, std::uint16_t* out);
