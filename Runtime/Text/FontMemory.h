#pragma once
// The one FreeType library of the text subsystem, on the engine's memory
// manager: every block FreeType takes is allocated under label Font.
//
// The library's entry names of the same meaning live in our namespace: the
// shared FreeType library exports them too, and ours take the memory record.
//
// Main thread: created and destroyed by the font class's start-up and
// clean-up; every FreeType call of the text subsystem runs there as well.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

#include <cstdint>

namespace TextRenderingPrivate
{
void* FontMemoryAlloc(FT_Memory memory, long size);
void FontMemoryFree(FT_Memory memory, void* block);
void* FontMemoryRealloc(FT_Memory memory, long currentSize, long newSize, void* block);

// A library on a heap copy of memory (allocated under Font) with the font
// modules the text subsystem uses; FreeType's error code otherwise.
FT_Error FT_Init_FreeType(FT_Library* library, const FT_MemoryRec_& memory);
// Destroys the library, then frees its record copy; a null library does
// nothing. Always 0.
FT_Error FT_Done_FreeType(FT_Library library);

// The memory record of the text subsystem: no user data, the three
// functions above.
FT_MemoryRec_ MakeFontMemoryRecord();

// Blocks taken through the three functions and not yet given back.
std::int64_t GetFontMemoryBlockCount();

// The library of the text subsystem (null before the font class started or
// when creating it failed).
extern FT_Library s_FreeTypeLibrary;
} // namespace TextRenderingPrivate
