#pragma once
// TextMeshGenerator: lays one string out with one font into a caller-owned
// vertex array, four vertices per character in character order, in a y-down
// frame (the first baseline below y = 0). Glyphs and inline quads get real
// quads; blanks, tabs, line feeds and markup characters get zero-size quads,
// so vertex group k always belongs to text character k. Lines break at word
// starts, are aligned around x = 0 and stack downwards; the callers flip y
// and place the block.
//
// Short-lived and main thread only: construct, Generate, (hand index list 0
// a buffer), LayoutCharacters, GetTextRect, read, destroy.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextFormatStack.h"

#include <cstdint>
#include <limits>

namespace TextRenderingPrivate
{
class Font;
}
struct CachedTextMesh;

// The records handed to scripts unchanged: 4-byte fields, no padding.
struct UIVertex
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, -1.0f};
    // r, g, b, a from the lowest byte up.
    std::uint32_t color = 0xFFFFFFFFu;
    Vector2f uv0{0.0f, 0.0f};
    Vector2f uv1{0.0f, 0.0f};
    Vector4f tangent{1.0f, 0.0f, 0.0f, -1.0f};
};
static_assert(sizeof(UIVertex) == 60, "vertices are 60 bytes");

struct UICharInfo
{
    // Left x and top y of the character's cell.
    Vector2f cursorPos;
    float charWidth = 0.0f;
};
static_assert(sizeof(UICharInfo) == 12, "character records are 12 bytes");

struct UILineInfo
{
    std::int32_t startCharIdx = 0;
    std::int32_t height = 0;
    float topY = 0.0f;
};
static_assert(sizeof(UILineInfo) == 12, "line records are 12 bytes");

constexpr int kMaxTextSize = 500;
constexpr int kMaxTextMaterials = 8;
// Four vertices a character plus the final line feed stay within 16-bit
// indices.
constexpr int kMaxTextCharacters = 16382;

// Sizes come from scale factors and ratios that may be anything: a float
// outside the int range (or NaN) saturates instead of being undefined.
int SaturatedInt(float value);

struct TextMeshSettings
{
    std::uint32_t color = 0xFFFFFFFFu;
    int fontSize = 0;
    Vector2f extents{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    bool richText = false;
    int fontStyle = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    float pixelScale = 1.0f;
    float sizeRatio = 1.0f;
    int alignment = 0;
    int tabSize = 4;
    bool pixelCorrect = false;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

class TextMeshGenerator
{
public:
    TextMeshGenerator(const std::uint16_t* text, int length, TextRenderingPrivate::Font& font,
                      const TextMeshSettings& settings, dynamic_array<UIVertex>& vertices);

    void Generate();
    // True when the whole text was laid out without breaking a word and
    // within the height limit.
    bool LayoutCharacters();
    Rectf GetTextRect() const;

    // Copies the layout into the entry's mesh and its cursor positions.
    static void BuildMesh(TextMeshGenerator& generator, CachedTextMesh& entry);

    int GetVertexCount() const { return m_VertexCursor; }
    int GetCharacterLimit() const { return m_Limit; }
    int GetMaterialCount() const { return m_MaterialCount; }
    const RichTextTagList& GetTags() const { return m_Tags; }
    dynamic_array<std::uint16_t>& GetIndexList(int material) { return m_Indices[material]; }
    const dynamic_array<Vector2f>& GetPositions() const { return m_Positions; }
    const dynamic_array<float>& GetAdvances() const { return m_Advances; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
    const dynamic_array<UIVertex>& GetVertices() const { return m_Vertices; }

private:
    float Snap(float value) const;
    float Scaled(float value, int size) const;
    void WriteQuadAtCursor(float width);
    bool ApplyTags(int& i);
    bool PlaceGlyph(int i, std::uint16_t c);
    void PlaceSpace(int i);
    bool PlaceTab(int i);
    bool EndLine(int i);
    bool WrapLine(int i);
    void AlignLine(int first, int lastMeasured, int lastMoved);
    bool FinishLine(int first, int end, float& advance);
    void OffsetCharacters(int first, int end, float dx, float dy);
    void AppendIndices(int i);

    dynamic_array<std::uint16_t> m_Text{kMemTempAlloc};
    TextRenderingPrivate::Font& m_Font;
    TextMeshSettings m_Settings;
    dynamic_array<UIVertex>& m_Vertices;

    int m_PixelFontSize = 0;
    RichTextTagList m_Tags{kMemDynamicArray};
    std::size_t m_NextTag = 0;
    TextFormatStack m_Formats;
    dynamic_array<std::uint16_t> m_Indices[kMaxTextMaterials];
    int m_MaterialCount = 1;
    int m_Limit = 0;
    int m_TabWidth = 16;
    // The glyph texture's size as the device sees it, read once a layout.
    float m_TexelsWide = 0.0f;
    float m_TexelsHigh = 0.0f;
    // The snapped ascent at m_AscentSize (no size yet: the lowest int).
    int m_AscentSize = std::numeric_limits<int>::min();
    float m_SnappedAscent = 0.0f;
    dynamic_array<Vector2f> m_Positions{kMemTempAlloc};
    dynamic_array<float> m_Advances{kMemTempAlloc};
    dynamic_array<float> m_Sizes{kMemTempAlloc};
    dynamic_array<UILineInfo> m_Lines{kMemTempAlloc};

    Vector3f m_Cursor{0.0f, 0.0f, 0.0f};
    int m_VertexCursor = 0;
    int m_LineStart = 0;
    int m_WordStart = 0;
    int m_WordEnd = 0;
    float m_WordStartX = 0.0f;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    int m_Blanks = 0;
    float m_WidestLine = 0.0f;
    int m_PreviousChar = -1;
    float m_PreviousDescent = 0.0f;
    float m_Top = std::numeric_limits<float>::max();
    float m_Bottom = 0.0f;
    bool m_Fits = true;
};
