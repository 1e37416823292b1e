/*
 * Resolves a family name and style traits to one font file through a constant table, then opens
 * that file with FreeType to fill the record. FindSystemFont takes the family whose name matches,
 * scores those of its faces whose files are readable and hands the winner's path to ReadFace. The
 * table only steers the choice; the names and flags answered come from the opened file. No state
 * is kept between calls, since ReadFace makes and releases its own FreeType library, so lookups on
 * several threads do not share one.
 */
#include "Runtime/Platform/iOS/SystemFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace
{
// As the device's file-system representation buffer: longer paths are not
// answered.
constexpr std::size_t kMaxPathBytes = 256;

// Some of these names have no entry in kFamilies, for example ".LastResort", and looking them up
// gives an empty record; a caller must go on to the next name.
const char* const kFallbackFontNames[] = {
    "Hiragino Kaku Gothic ProN",
    "Heiti TC",
    "Heiti SC",
    "Apple SD Gothic Neo",
    ".Sukhumvit Set UI",
    "AppleGothic",
    "Noto Sans Yi",
    "Helvetica",
    "Helvetica Neue",
    "Arial Hebrew",
    "Kohinoor Devanagari",
    "Kohinoor Bangla",
    "Kohinoor Telugu",
    "Lao Sangam MN",
    ".LastResort",
    nullptr,
};

struct Face
{
    // Absolute when it starts with a slash, otherwise relative to kDejaVu; FacePath tells the two
    // apart by the first character.
    const char* file;
    bool bold;
    bool italic;
};

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/";
const char kCJK[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

const Face kSansFaces[] = {
    {"DejaVuSans.ttf", false, false},
    {"DejaVuSans-Bold.ttf", true, false},
    {"DejaVuSans-Oblique.ttf", false, true},
    {"DejaVuSans-BoldOblique.ttf", true, true},
};
const Face kSerifFaces[] = {
    {"DejaVuSerif.ttf", false, false},
    {"DejaVuSerif-Bold.ttf", true, false},
    {"DejaVuSerif-Italic.ttf", false, true},
    {"DejaVuSerif-BoldItalic.ttf", true, true},
};
const Face kMonoFaces[] = {
    {"DejaVuSansMono.ttf", false, false},
    {"DejaVuSansMono-Bold.ttf", true, false},
    {"DejaVuSansMono-Oblique.ttf", false, true},
    {"DejaVuSansMono-BoldOblique.ttf", true, true},
};
const Face kCJKFaces[] = {
    {kCJK, false, false},
};

struct Family
{
    const char* name;
    const Face* faces;
    std::size_t count;
};

// N is deduced from the array, so the count stays right when faces are added to or removed from a
// table.
template <std::size_t N>
constexpr Family Make(const char* name, const Face (&faces)[N])
{
    return Family{name, faces, N};
}

// The device's families map to the nearest face of this machine; CJK ones
// to the CJK fallback.
const Family kFamilies[] = {
    Make("DejaVu Sans", kSansFaces),
    Make("DejaVu Serif", kSerifFaces),
    Make("DejaVu Sans Mono", kMonoFaces),
    Make("Helvetica", kSansFaces),
    Make("Helvetica Neue", kSansFaces),
    Make("Arial", kSansFaces),
    Make("Times New Roman", kSerifFaces),
    Make("Courier", kMonoFaces),
    Make("Courier New", kMonoFaces),
    Make("WenQuanYi Micro Hei", kCJKFaces),
    Make("Hiragino Kaku Gothic ProN", kCJKFaces),
    Make("Heiti TC", kCJKFaces),
    Make("Heiti SC", kCJKFaces),
    Make("Apple SD Gothic Neo", kCJKFaces),
    Make("AppleGothic", kCJKFaces),
};

std::string FacePath(const Face& face)
{
    return face.file[0] == '/' ? std::string(face.file) : std::string(kDejaVu) + face.file;
}

// FreeType on our own memory functions, so a library made here never frees
// through another allocator's record.
void* FtAlloc(FT_Memory, long size)
{
    return std::malloc(std::size_t(size));
}
void FtFree(FT_Memory, void* block)
{
    std::free(block);
}
void* FtRealloc(FT_Memory, long, long newSize, void* block)
{
    return std::realloc(block, std::size_t(newSize));
}

// The matched file's names and style flags.
bool ReadFace(const std::string& path, SystemFontRecord& record)
{
    // The library keeps a pointer to this record, so it must live until FT_Done_Library below has
    // run.
    FT_MemoryRec_ memory{nullptr, FtAlloc, FtFree, FtRealloc};
    FT_Library library = nullptr;
    if (FT_New_Library(&memory, &library) != 0)
        return false;
    // A library from FT_New_Library has no font drivers yet; without this step FT_New_Face could
    // not recognise any file.
    FT_Add_Default_Modules(library);
    FT_Face face = nullptr;
    // Face 0 is the first face, also in a collection such as the .ttc file.
    const bool opened = FT_New_Face(library, path.c_str(), 0, &face) == 0;
    if (opened)
    {
        // FreeType leaves a name null when the font has none, and a std::string must not be
        // assigned from null.
        record.familyName = face->family_name != nullptr ? face->family_name : "";
        record.styleName = face->style_name != nullptr ? face->style_name : "";
        const char* postscript = FT_Get_Postscript_Name(face);
        record.fontName = postscript != nullptr ? postscript : "";
        record.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        record.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        record.path = path.size() <= kMaxPathBytes ? path : std::string();
        // The names belong to the face, so they are copied into the record before it is released.
        FT_Done_Face(face);
    }
    FT_Done_Library(library);
    return opened;
}
} // namespace

SystemFontRecord FindSystemFont(const char* familyName, bool bold, std::uint32_t symbolicTraits)
{
    if (familyName == nullptr)
        return SystemFontRecord();
    // Bold can be asked for by the flag or by the trait bit; either is enough.
    const std::uint32_t traits = symbolicTraits | (bold ? kSystemFontTraitBold : 0u);
    const bool wantBold = (traits & kSystemFontTraitBold) != 0;
    const bool wantItalic = (traits & kSystemFontTraitItalic) != 0;
    for (const Family& family : kFamilies)
    {
        if (std::strcmp(family.name, familyName) != 0)
            continue;
        // The nearest installed face: the weight counts before the slant.
        const Face* best = nullptr;
        // Below the lowest score of 0, so a face that matches neither trait can still win: bold
        // italic on the single CJK face scores 0 and is taken.
        int bestScore = -1;
        for (std::size_t i = 0; i < family.count; ++i)
        {
            const Face& face = family.faces[i];
            if (::access(FacePath(face).c_str(), R_OK) != 0)
                continue;
            // With bold italic wanted and only the bold and the italic files installed, bold
            // scores 2 and italic 1, so bold is chosen.
            const int score = (face.bold == wantBold ? 2 : 0) + (face.italic == wantItalic ? 1 : 0);
            if (score > bestScore)
            {
                best = &face;
                bestScore = score;
            }
        }
        SystemFontRecord record;
        if (best == nullptr || !ReadFace(FacePath(*best), record))
            return SystemFontRecord();
        return record;
    }
    return SystemFontRecord();
}

const char* const* GetFallbackFontNames()
{
    return kFallbackFontNames;
}

const char* const* GetSystemFontFallbackNames()
{
    return GetFallbackFontNames();
}
