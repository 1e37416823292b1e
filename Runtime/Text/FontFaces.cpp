/*
 * Finds the FreeType face that can draw a character, given family names and a style.
 * FindFaceForCharacter walks the names and then the device's fallback list; FindFace looks for
 * each key in the font's own cache, then in its fallback fonts, and last in LoadOSFontFace. The
 * latter keeps a process-wide table from family and style to a font file, filled by asking the
 * system and scanning the file it names. Failures are recorded as well, so a missing font costs
 * one system query. Faces belong to the cache they were entered in, and the tables live until
 * DestroyOSFontTables.
 */
#include "Runtime/Text/FontFaces.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Platform/iOS/SystemFonts.h"
#include "Runtime/Text/FontMemory.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <set>

namespace TextRenderingPrivate
{
namespace
{
const char* const kOSFallbackFontNames[] = {"Arial",          "Arial Unicode MS", "Helvetica Neue",
                                            "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
                                            "Malgun Gothic",  "MS Gothic",        "Nirmala UI"};

FontNameList* s_OSFallbackFontNames = nullptr;
// An entry with an empty path means the font is known to be missing.
std::map<FontRef, OSFontFile>* s_OSFontTable = nullptr;
// Paths already read by ScanFontFile. Created and destroyed together with s_OSFontTable, whose
// null test stands for both.
std::set<std::string>* s_ScannedFontFiles = nullptr;
SystemFontLookup s_SystemFontLookup = &FindSystemFont;

FT_FaceRec_* WithCharacter(FT_FaceRec_* face, std::uint32_t character)
{
    // FreeType answers glyph index 0 for a character the face does not have.
    return face != nullptr && FT_Get_Char_Index(face, character) != 0 ? face : nullptr;
}

// name without the first occurrence of part; false when it has none.
bool RemoveFirst(std::string& name, const char* part)
{
    const std::size_t at = name.find(part);
    if (at == std::string::npos)
        return false;
    name.erase(at, std::char_traits<char>::length(part));
    return true;
}
} // namespace

int GetFaceStyle(const FT_FaceRec_* face)
{
    int style = 0;
    if ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0)
        style |= kStyleBold;
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0)
        style |= kStyleItalic;
    return style;
}

void SetSystemFontLookup(SystemFontLookup lookup)
{
    s_SystemFontLookup = lookup != nullptr ? lookup : &FindSystemFont;
}

void CreateOSFallbackFontNames()
{
    if (s_OSFallbackFontNames == nullptr)
        s_OSFallbackFontNames = new FontNameList();
}

void DestroyOSFallbackFontNames()
{
    delete s_OSFallbackFontNames;
    s_OSFallbackFontNames = nullptr;
}

const FontNameList& GetOSFallbackFontNames()
{
    CreateOSFallbackFontNames();
    FontNameList& names = *s_OSFallbackFontNames;
    // Filled on first use. The order is the order of preference, because FindFaceForCharacter
    // stops at the first face with the character; "LastResort" therefore stays at the end.
    if (names.empty())
    {
        names.assign(std::begin(kOSFallbackFontNames), std::end(kOSFallbackFontNames));
        for (const char* const* platform = GetFallbackFontNames(); *platform != nullptr; ++platform)
            names.emplace_back(*platform);
        names.emplace_back("LastResort");
    }
    return names;
}

void CreateOSFontTables()
{
    if (s_OSFontTable == nullptr)
    {
        s_OSFontTable = new std::map<FontRef, OSFontFile>();
        s_ScannedFontFiles = new std::set<std::string>();
    }
}

void DestroyOSFontTables()
{
    delete s_OSFontTable;
    delete s_ScannedFontFiles;
    s_OSFontTable = nullptr;
    s_ScannedFontFiles = nullptr;
}

// Opens the font's own bytes once, while no face is cached, and then derives missing metrics.
// FreeType does not copy the bytes, so m_FontData must stay unchanged as long as these faces are
// open.
void Font::LoadFontFromMemory()
{
    if (!m_FontData.empty() && m_FaceCache.empty())
    {
        FT_Face face = nullptr;
        const FT_Error error =
            s_FreeTypeLibrary == nullptr
                ? FT_Err_Invalid_Library_Handle
                : FT_New_Memory_Face(s_FreeTypeLibrary, reinterpret_cast<const FT_Byte*>(m_FontData.data()),
                                     FT_Long(m_FontData.size()), 0, &face);
        if (error != 0)
        {
            ReportLogEntry("Failed to load font from memory", 0, __FILE__, __LINE__, kLogModeError, 0);
        }
        else
        {
            const std::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            // The embedded family goes to the front so that searches by name try the font's own
            // face first.
            if (m_FontNames.empty() || m_FontNames.front() != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const int style = GetFaceStyle(face);
            m_FaceCache[FontRef{family, style}] = face;
            if (style != 0)
            {
                // A bold or italic file is also entered as style 0, which plain requests and
                // ComputeFontMetrics look for. It is opened a second time because CloseFaces
                // closes each entry, and a shared face would be closed twice.
                FT_Face plain = nullptr;
                if (FT_New_Memory_Face(s_FreeTypeLibrary, reinterpret_cast<const FT_Byte*>(m_FontData.data()),
                                       FT_Long(m_FontData.size()), 0, &plain) == 0)
                {
                    m_FaceCache[FontRef{family, 0}] = plain;
                }
            }
        }
    }
    // An ascent of 0 means not yet known. The device's fallback names are tried only when none of
    // the font's names leads to a face.
    if (m_Ascent == 0.0f)
    {
        if (!ComputeFontMetrics(m_FaceCache, m_FontNames, m_FontSize, m_FallbackFonts, m_Ascent, m_LineSpacing))
            ComputeFontMetrics(m_FaceCache, GetOSFallbackFontNames(), m_FontSize, m_FallbackFonts, m_Ascent,
                               m_LineSpacing);
    }
}

bool ComputeFontMetrics(FontFaceCache& cache, const FontNameList& names, int size,
                        const FallbackFontList& fallbacks, float& ascent, float& lineSpacing)
{
    for (const std::string& name : names)
    {
        FT_Face face = FindFace(cache, FontRef{name, 0}, fallbacks);
        if (face == nullptr)
            continue;
        // This changes the size set on a shared face, so the remembered glyph size is dropped
        // right after.
        FT_Set_Pixel_Sizes(face, FT_UInt(size), 0);
        ForgetGlyphSize();
        // Bitmap-only faces have no units: their metrics read as 0.
        const float perEm =
            face->units_per_EM != 0 ? float(face->size->metrics.y_ppem) / float(face->units_per_EM) : 0.0f;
        // Font units become pixels: at 16 pixels per em and 2048 units per em, an ascender of 1920
        // gives 15 and a height of 2304 gives 18.
        ascent = float(face->ascender) * perEm;
        lineSpacing = float(face->height) * perEm;
        return true;
    }
    return false;
}

FT_FaceRec_* FindFaceForCharacter(FontFaceCache& cache, const FontNameList& names,
                                  const FallbackFontList& fallbacks, int style, std::uint32_t character)
{
    for (const std::string& name : names)
    {
        if (FT_Face face = FindFaceWithCharacter(cache, FontRef{name, style}, fallbacks, character))
            return face;
        // A name may carry its style in words. "Arial Bold Italic" asked for with style 0 is tried
        // again as "Arial" with style 3; a name without such words just repeats the first key.
        std::string base = name;
        int derived = style;
        if (RemoveFirst(base, " Bold"))
            derived |= kStyleBold;
        if (RemoveFirst(base, " Italic"))
            derived |= kStyleItalic;
        if (FT_Face face = FindFaceWithCharacter(cache, FontRef{base, derived}, fallbacks, character))
            return face;
    }
    for (const std::string& name : GetOSFallbackFontNames())
    {
        if (FT_Face face = FindFaceWithCharacter(cache, FontRef{name, style}, fallbacks, character))
            return face;
    }
    return nullptr;
}

FT_FaceRec_* FindFaceWithCharacter(FontFaceCache& cache, const FontRef& ref, const FallbackFontList& fallbacks,
                                   std::uint32_t character)
{
    if (FT_Face face = WithCharacter(FindFace(cache, ref, fallbacks), character))
        return face;
    // Falls back to the plain face, so the result may lack the requested style; GetFaceStyle tells
    // what it really has.
    if (ref.style != 0)
        return WithCharacter(FindFace(cache, FontRef{ref.family, 0}, fallbacks), character);
    return nullptr;
}

FT_FaceRec_* FindFace(FontFaceCache& cache, const FontRef& ref, const FallbackFontList& fallbacks)
{
    const auto own = cache.find(ref);
    // A recorded failure is returned as null here, without trying the fallbacks or the system
    // again.
    if (own != cache.end())
        return own->second;
    for (const PPtr<Font>& fallback : fallbacks)
    {
        Object* object = DereferenceInstanceID(fallback.GetInstanceID());
        if (object == nullptr || object->GetClassID() != Font::kClassID)
            continue;
        // Only the faces a fallback font has already opened are searched, not its own fallbacks.
        // Its face is not entered in this cache: the fallback closes it, and a second owner would
        // close it again.
        FontFaceCache& theirs = static_cast<Font*>(object)->GetFaceCache();
        const auto found = theirs.find(ref);
        if (found != theirs.end())
            return found->second;
    }
    return LoadOSFontFace(cache, ref);
}

// Uses the table's answer if there is one, otherwise asks the system and records the outcome under
// ref. The system may name another family than the one asked for; ref then becomes an alias of
// that font.
FT_FaceRec_* LoadOSFontFace(FontFaceCache& cache, const FontRef& ref)
{
    CreateOSFontTables();
    OSFontFile file;
    const auto known = s_OSFontTable->find(ref);
    if (known != s_OSFontTable->end())
    {
        file = known->second;
    }
    else
    {
        const SystemFontRecord answer = s_SystemFontLookup(ref.family.c_str(), (ref.style & kStyleBold) != 0,
                                                           (ref.style & kStyleItalic) != 0 ? kSystemFontTraitItalic : 0);
        const bool sameFamily = answer.familyName == ref.family;
        if (answer.path.empty())
        {
            file = MarkOSFontMissing(ref);
        }
        else if (s_ScannedFontFiles->insert(answer.path).second)
        {
            // Enters the faces of the file in the table, so the searches below can find them. The
            // set lets this happen once per path.
            ScanFontFile(answer.path);
            if (sameFamily)
            {
                // The family can be there without the style: if style 3 was asked for and the file
                // holds only 0 and 1, ref is marked missing.
                const auto scanned = s_OSFontTable->find(ref);
                file = scanned != s_OSFontTable->end() ? scanned->second : MarkOSFontMissing(ref);
            }
            else
            {
                file = AliasOSFont(ref, answer);
            }
        }
        else
        {
            // The file's faces are already in the table and ref was not among them, so another
            // scan could not find it.
            file = sameFamily ? MarkOSFontMissing(ref) : AliasOSFont(ref, answer);
        }
    }
    // Not entered in the font's cache, since the table already remembers the missing font.
    if (file.path.empty())
        return nullptr;
    FT_Face face = nullptr;
    if (s_FreeTypeLibrary == nullptr || FT_New_Face(s_FreeTypeLibrary, file.path.c_str(), file.faceIndex, &face) != 0)
        face = nullptr;
    // A file that cannot be opened is stored as null, which keeps FindFace from trying it again
    // for this font.
    cache[ref] = face;
    return face;
}

bool ReadFaceInfo(const std::string& path, int faceIndex, FaceInfo& info)
{
    FT_Face face = nullptr;
    if (s_FreeTypeLibrary == nullptr || FT_New_Face(s_FreeTypeLibrary, path.c_str(), faceIndex, &face) != 0)
        return false;
    // Set even when the face has no family name and the answer is false, because ScanFontFile
    // needs the count to go on. If the face cannot be opened, info keeps the caller's values.
    info.faceCount = face->num_faces;
    const bool ok = face->family_name != nullptr;
    if (ok)
    {
        info.familyName = face->family_name;
        info.styleName = face->style_name != nullptr ? face->style_name : "";
        info.styleFlags = face->style_flags;
        info.faceFlags = face->face_flags;
    }
    FT_Done_Face(face);
    return ok;
}

void ScanFontFile(const std::string& path)
{
    // The real count is known only after a face was opened. A collection of four starts with 1,
    // reads 4 from face 0 and goes on through face 3; an unreadable file ends after one try.
    long count = 1;
    for (long i = 0; i < count; ++i)
    {
        FaceInfo info;
        info.faceCount = count;
        const bool ok = ReadFaceInfo(path, int(i), info);
        count = info.faceCount;
        // Bitmap-only faces are left out of the table.
        if (ok && (info.faceFlags & FT_FACE_FLAG_SCALABLE) != 0)
        {
            int style = 0;
            if ((info.styleFlags & FT_STYLE_FLAG_BOLD) != 0)
                style |= kStyleBold;
            if ((info.styleFlags & FT_STYLE_FLAG_ITALIC) != 0)
                style |= kStyleItalic;
            AddOSFontFile(FontRef{info.familyName, style}, OSFontFile{path, int(i)});
        }
    }
}

OSFontFile AddOSFontFile(const FontRef& ref, const OSFontFile& file)
{
    CreateOSFontTables();
    // An existing entry is kept and returned, so of two files with the same family and style the
    // first one scanned counts.
    return s_OSFontTable->emplace(ref, file).first->second;
}

// Unlike AddOSFontFile, this replaces whatever is stored under ref.
OSFontFile MarkOSFontMissing(const FontRef& ref)
{
    CreateOSFontTables();
    (*s_OSFontTable)[ref] = OSFontFile{};
    return OSFontFile{};
}

OSFontFile AliasOSFont(const FontRef& ref, const SystemFontRecord& answer)
{
    CreateOSFontTables();
    // If {"Gulim", 1} is answered with a bold "Helvetica Neue", the alias is {"Helvetica Neue",
    // 1}. Its file is stored under ref too, so the next request needs no system query; if the
    // alias is unknown, both keys are marked missing.
    const FontRef alias{answer.familyName, (answer.bold ? kStyleBold : 0) | (answer.italic ? kStyleItalic : 0)};
    const auto found = s_OSFontTable->find(alias);
    if (found != s_OSFontTable->end())
    {
        const OSFontFile file = found->second;
        (*s_OSFontTable)[ref] = file;
        return file;
    }
    (*s_OSFontTable)[alias] = OSFontFile{};
    (*s_OSFontTable)[ref] = OSFontFile{};
    return OSFontFile{};
}
} // namespace TextRenderingPrivate
