#pragma once
// Face lookup of dynamic fonts: faces from a font's own bytes, from its
// fallback fonts and from the device's installed fonts, the last found by
// family name through the platform layer and remembered process-wide (the
// OS font table, with its negative answers). Also the converted-bitmap
// buffer the rasteriser reuses.
//
// Main thread only; the process-wide tables are not locked.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/Font.h"

#include <string>
#include <vector>

struct SystemFontRecord;
struct FT_FaceRec_;

namespace TextRenderingPrivate
{
// A face of a font file: path and face index; an empty path marks a font
// that is not available.
struct OSFontFile
{
    std::string path;
    int faceIndex = 0;
};

struct FaceInfo
{
    std::string familyName;
    std::string styleName;
    long styleFlags = 0;
    long faceFlags = 0;
    long faceCount = 1;
};

using FallbackFontList = std::vector<PPtr<Font>>;
using FontNameList = std::vector<std::string>;

// The OS fallback family names: the fixed list, then the platform's, then
// "LastResort" (duplicates stay).
const FontNameList& GetOSFallbackFontNames();
void CreateOSFallbackFontNames();
void DestroyOSFallbackFontNames();

void CreateOSFontTables();
void DestroyOSFontTables();

FT_FaceRec_* FindFaceForCharacter(FontFaceCache& cache, const FontNameList& names,
                                  const FallbackFontList& fallbacks, int style, std::uint32_t character);
FT_FaceRec_* FindFaceWithCharacter(FontFaceCache& cache, const FontRef& ref, const FallbackFontList& fallbacks,
                                   std::uint32_t character);
FT_FaceRec_* FindFace(FontFaceCache& cache, const FontRef& ref, const FallbackFontList& fallbacks);
FT_FaceRec_* LoadOSFontFace(FontFaceCache& cache, const FontRef& ref);
bool ComputeFontMetrics(FontFaceCache& cache, const FontNameList& names, int size,
                        const FallbackFontList& fallbacks, float& ascent, float& lineSpacing);
bool ReadFaceInfo(const std::string& path, int faceIndex, FaceInfo& info);
void ScanFontFile(const std::string& path);
OSFontFile AddOSFontFile(const FontRef& ref, const OSFontFile& file);
OSFontFile MarkOSFontMissing(const FontRef& ref);
OSFontFile AliasOSFont(const FontRef& ref, const SystemFontRecord& answer);

// The FontStyle a face's own style flags say.
int GetFaceStyle(const FT_FaceRec_* face);

// The platform's font lookup; tests count or replace it.
using SystemFontLookup = SystemFontRecord (*)(const char* familyName, bool bold, std::uint32_t symbolicTraits);
void SetSystemFontLookup(SystemFontLookup lookup);

// Releases the bitmap the rasteriser converts glyphs into.
void ReleaseConvertedBitmap();
// Anyone who sets a face's size other than the rasteriser, or closes a
// face, tells it so.
void ForgetGlyphSize();
} // namespace TextRenderingPrivate
