#pragma once
// Strict UTF-8 to UTF-16 conversion, shared by the engine's UTF-16 strings and
// the scripting bridge. Any thread; no state.

#include <cstddef>

// Decodes length bytes of source into destination, which must have room for
// length code units (UTF-8 never yields more units than bytes). Writes the
// units and their count and returns true. Refuses anything that is not valid
// UTF-8 (stray or missing continuation bytes, overlong forms, surrogate code
// points, values above U+10FFFF, truncated sequences): returns false with
// outLength 0. Code points above U+FFFF become surrogate pairs.
bool ConvertUTF8toUTF16(const char* source, int length, char16_t* destination, int& outLength);
