#pragma once
// The font asset (class id 128, "Font"): either a bitmap font (a fixed
// character table over a pre-made texture) or a dynamic font, which carries
// the bytes of a TrueType/OpenType file and rasterises glyphs on demand into
// a one-channel glyph texture that it grows and rebuilds (FontTexture.cpp).
// Faces come from the font's own bytes, its fallback fonts and the device's
// installed fonts (FontFaces.cpp).
//
// Main thread only, like every use of the FreeType library.

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/CharacterInfo.h"
#include "Runtime/Text/PackingCornerSet.h"
#include "Runtime/Text/RichText.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct FT_FaceRec_;
class Material;
class Texture;
class Texture2D;

// Style bits of a glyph: 1 bold, 2 italic.
enum FontStyle : int
{
    kStyleNormal = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleBoldAndItalic = 3,
};

// A face key: family name (compared byte-wise) and style.
struct FontRef
{
    std::string family;
    int style = 0;

    bool operator<(const FontRef& other) const
    {
        const int order = family.compare(other.family);
        return order != 0 ? order < 0 : style < other.style;
    }
    bool operator==(const FontRef& other) const = default;
};

// The faces one font opened, by family and style; none records that opening
// failed and is not tried again.
using FontFaceCache = LabelledMap<FontRef, FT_FaceRec_*, kMemFont>;

struct PackedRect
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One rasterised glyph: coverage rows top first, valid until the next
// rasterisation.
struct GlyphBitmap
{
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    std::uint32_t pitch = 0;
    Rectf vert{0.0f, 0.0f, 0.0f, 0.0f};
    float advance = 0.0f;
};

// FreeType load flags of a rendering mode (0 and 3 unhinted, 1 hinted,
// 2 hinted for one-bit output).
std::int32_t GetFontRenderingLoadFlags(int mode);

namespace TextRendering
{
// What every font is to the modules that draw text.
class Font : public NamedObject
{
protected:
    explicit Font(MemoryLabel label) : NamedObject(label) {}
    ~Font() override = default;
};
} // namespace TextRendering

namespace TextRenderingPrivate
{
class Font : public TextRendering::Font
{
    ORVAN_OBJECT_CLASS(Font, TextRendering::Font, 128, "Font", false)
    ORVAN_DECLARE_SERIALIZE(Font)

public:
    using KerningValues = std::map<std::pair<std::uint16_t, std::uint16_t>, float>;

    static constexpr int kClassVersion = 5;
    static constexpr int kDynamicConvertCase = -2;
    static constexpr int kMaxFontSize = 500;
    static constexpr int kMaxGlyphTextureSize = 4096;

    void Reset() override;
    void FinishLoad(AwakeFromLoadMode mode) override;

    // Class start-up and clean-up: the FreeType library, the fallback name
    // list, the converted-bitmap buffer and the device's font tables.
    static void InitializeClass();
    static void CleanupClass();

    bool IsDynamic() const { return m_ConvertCase == kDynamicConvertCase; }
    int CharToIndex(std::uint32_t character) const;

    // Lookups by (character, size, style, scale); size 0 is the font's own.
    bool GetCharacterInfo(std::uint32_t character, int size, int style, float scale, Rectf* vert, Rectf* uv,
                          bool* flipped) const;
    bool HasCharacterInTexture(std::uint32_t character, int size, int style, float scale);
    bool HasCharacter(std::uint32_t character, int size, int style);
    float GetCharacterAdvance(std::uint32_t character, int size, int style, float scale) const;
    // The record both of the lookups above read, or null: one search where a
    // caller needs rectangles and advance together.
    const CharacterInfo* FindCharacter(std::uint32_t character, int size, int style, float scale) const;
    // Instance id of the texture the font draws with, or 0.
    int GetTexture() const;

    // FontTexture.cpp ------------------------------------------------------
    bool RequestCharactersInTexture(const std::uint16_t* characters, int count, int size, int style,
                                    const RichTextTagList* tags, float scale);
    bool RebuildTexture();
    void GrowTexture(int largestGlyphSize);
    bool AddCharacterToTexture(std::uint32_t character, int size, int style, float scale);
    // True with a bitmap; false leaves vert and advance as far as known.
    bool RasterizeGlyph(std::uint32_t character, int size, int style, float scale, GlyphBitmap& glyph);
    void ResetPacker();
    bool PackRectFits(const PackedRect& rect) const;
    void AddPackedRect(const PackedRect& rect);
    void AddCharacterInfo(const Rectf& uv, const Rectf& vert, std::uint32_t character, bool flipped, int size,
                          int style, float advance, float scale);

    // FontFaces.cpp ---------------------------------------------------------
    void LoadFontFromMemory();

    void RebuildCharacterCache();
    void InvokeTextureRebuiltCallback();

    // Fields -----------------------------------------------------------------
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    float GetDescent() const { return m_Descent; }
    void SetDescent(float descent) { m_Descent = descent; }
    float GetTracking() const { return m_Tracking; }
    void SetTracking(float tracking) { m_Tracking = tracking; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float scale) { m_PixelScale = scale; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    std::uint32_t GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(std::uint32_t style) { m_DefaultStyle = style; }
    PPtr<Texture> GetTexturePPtr() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    PPtr<Material> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    std::uint32_t GetTexWidth() const { return m_TexWidth; }
    std::uint32_t GetTexHeight() const { return m_TexHeight; }
    void SetTexSize(std::uint32_t width, std::uint32_t height)
    {
        m_TexWidth = width;
        m_TexHeight = height;
    }
    std::uint32_t GetPackBlockSize() const { return m_PackBlockSize; }
    std::uint32_t GetPackBlockIndex() const { return m_PackBlockIndex; }

    dynamic_array<CharacterInfo>& GetCharacterRects() { return m_CharacterRects; }
    const CharacterInfoTable& GetCharacterCache() const { return m_CharacterCache; }
    KerningValues& GetKerningValues() { return m_KerningValues; }
    dynamic_array<char>& GetFontData() { return m_FontData; }
    std::vector<std::string>& GetFontNames() { return m_FontNames; }
    std::vector<PPtr<Font>>& GetFallbackFonts() { return m_FallbackFonts; }
    FontFaceCache& GetFaceCache() { return m_FaceCache; }
    const dynamic_array<PackedRect>& GetPackedRects() const { return m_PackedRects; }

protected:
    explicit Font(MemoryLabel label);
    ~Font() override;

private:
    // The lookup key of Font::GetCharacterInfo and its neighbours.
    CharacterInfo MakeLookupKey(std::uint32_t character, int size, int style, float scale) const;
    void ConvertLegacyScale();
    void CloseFaces();
    Texture2D* GetGlyphTexture() const;
    void UploadGlyph(const std::uint8_t* pixels, int x, int y, int width, int rows);

    float m_LineSpacing = 0.1f;
    std::int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    float m_Tracking = 1.0f;
    std::int32_t m_CharacterSpacing = 0;
    std::int32_t m_CharacterPadding = 1;
    std::int32_t m_AsciiStartOffset = 0;
    std::int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects{kMemFont};
    CharacterInfoTable m_CharacterCache{kMemFont};
    dynamic_array<char> m_FontData;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    dynamic_array<PackedRect> m_PackedRects{kMemFont};
    // The same rectangles' edges, one array each, so the packer's scans over
    // every placed rectangle run on plain integer arrays.
    dynamic_array<std::int32_t> m_PackedLeft{kMemFont};
    dynamic_array<std::int32_t> m_PackedTop{kMemFont};
    dynamic_array<std::int32_t> m_PackedRight{kMemFont};
    dynamic_array<std::int32_t> m_PackedBottom{kMemFont};
    PackingCornerSet m_PackCandidates;
    PackingCornerSet::iterator m_PackCursor;
    std::uint32_t m_TexWidth = 256;
    std::uint32_t m_TexHeight = 256;
    std::uint32_t m_PackBlockSize = 1;
    std::uint32_t m_PackBlockIndex = 0;
    std::uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    std::int32_t m_FontRenderingMode = 0;
    FontFaceCache m_FaceCache;
};

// The nesting counter of texture-rebuilt notifications.
extern int s_TextureRebuildDepth;

// Called with a font whose texture was rebuilt; the scripting bridge
// installs the call of the managed Font class's InvokeTextureRebuilt_Internal.
using FontTextureRebuiltFunction = void (*)(Font& font);
void SetFontTextureRebuiltFunction(FontTextureRebuiltFunction function);

void RefreshTextAfterFontChange();
void RebuildAllFontTextures();
} // namespace TextRenderingPrivate

// Enters the font class (id 128) into the class registration table.
void RegisterTextClasses();
