/*
 * Turns a request for a character, size, style and scale into a glyph record, and makes a font
 * usable after loading. FinishLoad converts old scales, fills the sorted m_CharacterCache from the
 * serialized m_CharacterRects and, for a dynamic font, opens its faces before building the
 * texture. The lookups build their keys in MakeLookupKey, so they share one rule for defaults and
 * limits. A font change ends in RefreshTextAfterFontChange, which renews text laid out from old
 * glyphs. InitializeClass has to run before a dynamic font loads, since faces are opened with the
 * FreeType library it creates.
 */
#include "Runtime/Text/Font.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Text/CachedTextMesh.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/FontMemory.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace TextRenderingPrivate
{
int s_TextureRebuildDepth = 0;

namespace
{
bool s_FreeTypeCreated = false;
FontTextureRebuiltFunction s_TextureRebuiltFunction = nullptr;

int CurrentFrameCount()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}
} // namespace

Font::Font(MemoryLabel label) : TextRendering::Font(label), m_FontData(label)
{
    ResetPacker();
}

// Faces opened from memory read m_FontData without a copy of their own, so they are closed here,
// before that member is destroyed.
Font::~Font()
{
    CloseFaces();
}

void Font::CloseFaces()
{
    // A new face may take a closed one's address.
    ForgetGlyphSize();
    for (auto& entry : m_FaceCache)
    {
        // An empty entry records a failed opening and has nothing to close.
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    }
    m_FaceCache.clear();
}

void Font::Reset()
{
    Super::Reset();
    m_LineSpacing = 0.1f;
    m_FontSize = 0;
    m_DefaultMaterial = PPtr<Material>();
    m_Texture = PPtr<Texture>();
    m_KerningValues.clear();
    m_Tracking = 1.0f;
    m_CharacterSpacing = 0;
    m_CharacterPadding = 1;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
    m_PixelScale = 0.1f;
    m_CharacterRects.clear();
    m_CharacterCache.clear();
    m_FontData.clear();
    m_FontNames.clear();
    m_FallbackFonts.clear();
    m_PackedRects.clear();
    ResetPacker();
    m_TexWidth = 256;
    m_TexHeight = 256;
    m_PackBlockSize = 1;
    m_PackBlockIndex = 0;
    m_DefaultStyle = 0;
    m_Ascent = 0.0f;
    m_Descent = 0.0f;
    m_FontRenderingMode = 0;
}

void Font::InitializeClass()
{
    CreateOSFallbackFontNames();
    const FT_MemoryRec_ memory = MakeFontMemoryRecord();
    if (TextRenderingPrivate::FT_Init_FreeType(&s_FreeTypeLibrary, memory) != 0)
        ReportLogEntry("Could not initialize FreeType", 0, __FILE__, __LINE__, kLogModeError, 0);
    s_FreeTypeCreated = true;
    RegisterFieldRename("CharacterInfo", "width", "advance");
}

void Font::CleanupClass()
{
    ReleaseConvertedBitmap();
    if (s_FreeTypeCreated)
    {
        TextRenderingPrivate::FT_Done_FreeType(s_FreeTypeLibrary);
        s_FreeTypeLibrary = nullptr;
        // Cleared so that a second clean-up does not release the library twice.
        s_FreeTypeCreated = false;
    }
    DestroyOSFontTables();
    DestroyOSFallbackFontNames();
}

// Glyph numbers count from m_AsciiStartOffset: with mode 1 and offset 32, 'a' (97) becomes 'A'
// (65) and gives index 33. A dynamic font's mode, -2, takes the plain path, which converts no
// case.
int Font::CharToIndex(std::uint32_t character) const
{
    if (m_ConvertCase == 2 || m_ConvertCase == 1)
    {
        int value = static_cast<std::int8_t>(character & 0xFF);
        if (m_ConvertCase == 2 && value >= 'A' && value <= 'Z')
            value += 32;
        else if (m_ConvertCase == 1 && value >= 'a' && value <= 'z')
            value -= 32;
        return value - m_AsciiStartOffset;
    }
    return int(character) - m_AsciiStartOffset;
}

// Size 0 is replaced before the limit is applied: in a dynamic font of size 16, a request for 0
// searches 16 and one for 700 searches 500. A static font searches its own size and style 0
// whatever was asked. Scale is passed on unchanged for both kinds.
CharacterInfo Font::MakeLookupKey(std::uint32_t character, int size, int style, float scale) const
{
    CharacterInfo key;
    key.index = std::uint32_t(CharToIndex(character));
    size = size == 0 ? m_FontSize : size;
    size = std::min(size, int(kMaxFontSize));
    if (!IsDynamic())
    {
        if (style != 0 || size != m_FontSize)
            ReportLogEntry("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__,
                           __LINE__, kLogModeWarning, 0);
        size = m_FontSize;
        style = 0;
    }
    key.size = size;
    key.style = std::uint32_t(style);
    key.scale = scale;
    return key;
}

bool Font::GetCharacterInfo(std::uint32_t character, int size, int style, float scale, Rectf* vert, Rectf* uv,
                            bool* flipped) const
{
    const auto found = m_CharacterCache.Find(MakeLookupKey(character, size, style, scale));
    if (found == m_CharacterCache.end())
    {
        *vert = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        *uv = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        *flipped = false;
        return false;
    }
    *vert = found->vert;
    *uv = found->uv;
    *flipped = found->flipped;
    return true;
}

bool Font::HasCharacterInTexture(std::uint32_t character, int size, int style, float scale)
{
    const auto found = m_CharacterCache.Find(MakeLookupKey(character, size, style, scale));
    if (found == m_CharacterCache.end())
        return false;
    // The frame takes no part in the ordering, so stamping a record in place keeps the table
    // sorted.
    found->lastUsedFrame = CurrentFrameCount();
    return true;
}

bool Font::HasCharacter(std::uint32_t character, int size, int style)
{
    // Glyphs of a dynamic font are made on demand, so no face is asked here: 32 (space) answers
    // true, the control code 31 false.
    if (IsDynamic())
        return character > 31;
    // Scale is not serialized and loaded records keep the default 1, so the search has to ask for
    // 1.
    return HasCharacterInTexture(character, size, style, 1.0f);
}

float Font::GetCharacterAdvance(std::uint32_t character, int size, int style, float scale) const
{
    const auto found = m_CharacterCache.Find(MakeLookupKey(character, size, style, scale));
    // Tracking is applied here only; a record from FindCharacter holds the raw advance. An advance
    // of 8 with tracking 1.25 answers 10, a missing glyph 0.
    return found != m_CharacterCache.end() ? found->advance * m_Tracking : 0.0f;
}

const CharacterInfo* Font::FindCharacter(std::uint32_t character, int size, int style, float scale) const
{
    const auto found = m_CharacterCache.Find(MakeLookupKey(character, size, style, scale));
    return found != m_CharacterCache.end() ? found : nullptr;
}

int Font::GetTexture() const
{
    if (Texture* texture = m_Texture)
        return texture->GetInstanceID();
    if (Object* object = FindObjectInIDMap(m_DefaultMaterial.GetInstanceID()))
    {
        if (object->GetClassID() == Material::kClassID)
        {
            static const std::int32_t s_MainTex = ShaderPropertyID::Lookup("_MainTex");
            const Texture* texture = static_cast<Material*>(object)->GetTexture(s_MainTex);
            return texture != nullptr ? texture->GetInstanceID() : 0;
        }
    }
    return 0;
}

// A negative m_PixelScale marks the old form, measured in fractions of the texture width. With -2
// and a width of 256 the scale is 2/256, so an advance of 0.0625 becomes 8 and each quad 128 by
// -128. The stored scale is positive afterwards, which keeps the next load from converting again.
void Font::ConvertLegacyScale()
{
    const Object* object = DereferenceInstanceID(GetTexture());
    float scale = 1.0f;
    if (object != nullptr)
    {
        // A texture of no width would make the scale infinite: such a font
        // keeps its table as it is (scale 1).
        const int width = static_cast<const Texture*>(object)->GetGPUWidth();
        if (width > 0)
            scale = -m_PixelScale / float(width);
    }
    m_PixelScale = scale;
    for (CharacterInfo& info : m_CharacterRects)
    {
        info.vert = Rectf(0.0f, 0.0f, 1.0f / scale, -1.0f / scale);
        info.advance /= scale;
    }
    m_LineSpacing /= scale;
}

void Font::RebuildCharacterCache()
{
    // Records are completed in m_CharacterRects before being copied: one without an index takes
    // its position in the table, one without a size the font's, as MakeLookupKey does. Of two
    // equal records the first stays.
    m_CharacterCache.clear();
    m_CharacterCache.reserve(m_CharacterRects.size());
    for (std::size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        if (info.index == 0xFFFFFFFFu)
            info.index = std::uint32_t(i);
        if (info.size == 0)
            info.size = m_FontSize;
        m_CharacterCache.Insert(info);
    }
}

void Font::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    const int bits = static_cast<int>(mode);
    // Has to come before the cache is built, which copies the converted quads and advances.
    if (m_PixelScale < 0.0f)
        ConvertLegacyScale();
    RebuildCharacterCache();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ReportLogEntry("Font does not contain font names!", 0, __FILE__, __LINE__, kLogModeError, 0);
            m_FontNames.emplace_back("Arial");
        }
        // Rebuilding the texture may rasterise glyphs, so the faces are opened first.
        LoadFontFromMemory();
        RebuildTexture();
        // For a dynamic font, mode 0 both notifies and refreshes laid-out text, mode 1 only
        // notifies and mode 2 only refreshes.
        if (bits == 0 || (bits & 1) != 0)
            InvokeTextureRebuiltCallback();
    }
    if ((bits & 1) == 0)
        RefreshTextAfterFontChange();
}

void Font::InvokeTextureRebuiltCallback()
{
    if (s_TextureRebuiltFunction != nullptr)
        s_TextureRebuiltFunction(*this);
}

void SetFontTextureRebuiltFunction(FontTextureRebuiltFunction function)
{
    s_TextureRebuiltFunction = function;
}

void RefreshTextAfterFontChange()
{
    ClearCachedTextMeshes();
    ApplyAllTextMeshes();
}

void RebuildAllFontTextures()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    FindObjectsOfClassID(Font::kClassID, fonts, ObjectOrder::ByInstanceID);
    for (Object* object : fonts)
        static_cast<Font*>(object)->RebuildTexture();
    // Once after the loop is enough, because the refresh covers the text of every font.
    RefreshTextAfterFontChange();
}
} // namespace TextRenderingPrivate

void RegisterTextClasses()
{
    using TextRenderingPrivate::Font;
    RegisterTextVertexFormat();
    RegisterEngineClassCallbacks(Font::kClassID, &ObjectClass<Font>::RegisterRTTI,
                                 [] { Font::InitializeClass(); }, nullptr, [] { Font::CleanupClass(); });
}
