/*
 * Turns text and its style settings into meshes and keeps them for reuse. A request is normalised
 * and compared with the cached entries; on a miss the text is laid out, copied into a mesh and
 * stored with its caret positions, which later serve cursor placement and hit testing. The cache
 * owns the entries, so a returned pointer holds until the entry expires or the cache is cleared.
 * Entries refer to their mesh and font by instance ID, since either object may go away first.
 * Expiry has to be called regularly, as lookups don't remove old entries.
 */
#include "Runtime/Text/CachedTextMesh.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using TextRenderingPrivate::Font;

namespace
{
// Divisible by four, so the limit falls between characters: 65532 / 4 = 16383 quads. It also keeps
// vertex numbers within 16-bit indices.
constexpr int kMaxTextMeshVertices = 65532;
constexpr int kTextMeshHideFlags = 61;
constexpr std::uint32_t kTextChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
// Index buffers below this size live on the stack during a build.
constexpr std::size_t kStackIndexBytes = 2000;

std::vector<CachedTextMesh*> s_Cache;
StaticVertexFormat s_TextVertexFormat;
Font* s_DefaultFont = nullptr;
// Tells a font not yet looked up from one looked up and not found; a null s_DefaultFont alone
// can't.
bool s_DefaultFontSet = false;
TextMeshFrameCounter s_FrameCounter = nullptr;

// An installed counter wins over the TimeManager. With neither, the frame is 0 throughout, so
// entries stamped that way don't age.
int CurrentFrame()
{
    if (s_FrameCounter != nullptr)
        return s_FrameCounter();
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Looks the mesh up by ID instead of using entry.mesh, which would dangle if the mesh had been
// destroyed elsewhere. ID 0 means no mesh was made.
Mesh* LiveMesh(const CachedTextMesh& entry)
{
    return entry.meshID != 0 ? static_cast<Mesh*>(FindObjectInIDMap(entry.meshID)) : nullptr;
}

// Leaves the pointer in s_Cache; the caller has to remove it.
void DestroyEntry(CachedTextMesh* entry)
{
    if (Mesh* mesh = LiveMesh(*entry))
        DestroyObjectHighLevel(mesh);
    delete entry;
}

// Scales the font's line spacing to the requested size; size 0 means the font's own. A font of
// size 16 with spacing 18 gives 36 at size 32.
float ScaledLineSpacing(const Font& font, int size)
{
    const int fontSize = font.GetFontSize();
    if (size == 0 || fontSize == 0)
        return font.GetLineSpacing();
    return float(std::min(size, kMaxTextSize)) * font.GetLineSpacing() / float(fontSize);
}

// Runs the generator in two steps: Generate comes first because the index buffer is sized from its
// character limit, then LayoutCharacters produces the geometry. The vertex and index buffers are
// temporary, so BuildMesh must copy from them before this returns.
void BuildEntry(CachedTextMesh& entry, Font& font)
{
    dynamic_array<UIVertex> vertices(kMemTempAlloc);
    vertices.resize_uninitialized(entry.text.size() * 4 + 4);
    TextMeshSettings settings;
    settings.color = entry.color;
    settings.fontSize = entry.fontSize;
    // Height is unbounded, so wrapping depends on the width alone.
    settings.extents = Vector2f(entry.wrapWidth, std::numeric_limits<float>::max());
    settings.richText = entry.richText;
    settings.fontStyle = entry.fontStyle;
    settings.scaleFactor = 1.0f;
    settings.lineSpacing = entry.lineSpacing;
    settings.pixelScale = entry.pixelScale;
    settings.sizeRatio = 1.0f;
    settings.alignment = entry.alignment;
    settings.tabSize = SaturatedInt(entry.tabSize);
    settings.pixelCorrect = entry.pixelCorrect;
    TextMeshGenerator generator(entry.text.data(), int(entry.text.size()), font, settings, vertices);
    generator.Generate();

    // Six indices make the two triangles of a character. A negative limit is raised to 0 first, as
    // it would become a huge size_t.
    const std::size_t indexCount = std::size_t(std::max(generator.GetCharacterLimit(), 0)) * 6;
    std::uint16_t stackIndices[kStackIndexBytes / sizeof(std::uint16_t)];
    dynamic_array<std::uint16_t> heapIndices(kMemTempAlloc);
    std::uint16_t* indices = stackIndices;
    // The stack holds 1000 indices: 166 characters need 996 and fit, 167 need 1002 and go to the
    // heap.
    if (indexCount > std::size(stackIndices))
    {
        heapIndices.resize_uninitialized(indexCount);
        indices = heapIndices.data();
    }
    dynamic_array<std::uint16_t>& list = generator.GetIndexList(0);
    list.assign_external(indices, indices + indexCount);
    // Empties the list but leaves it on the borrowed buffer, ready for the layout to append.
    list.resize_uninitialized(0);

    generator.LayoutCharacters();
    // Must precede BuildMesh, which takes the mesh bounds from this rectangle.
    entry.rect = generator.GetTextRect();
    TextMeshGenerator::BuildMesh(generator, entry);
    // The list must not outlive the buffer it borrowed.
    list.clear();
}
} // namespace

// The flag is set before the lookup, so a failed lookup isn't repeated; null is then returned
// until SetDefaultTextFont supplies a font or resets the flag.
Font* GetDefaultTextFont()
{
    if (!s_DefaultFontSet)
    {
        s_DefaultFontSet = true;
        if (BuiltinResourceManager* resources = GetBuiltinResourceManagerPointer())
            s_DefaultFont = static_cast<Font*>(resources->GetResource(Font::kClassID, "Arial.ttf"));
    }
    return s_DefaultFont;
}

// Refills the entry's mesh if it is still alive, otherwise makes one and records its ID. Expects
// entry.rect to be set and the layout to be done.
void TextMeshGenerator::BuildMesh(TextMeshGenerator& generator, CachedTextMesh& entry)
{
    entry.mesh = LiveMesh(entry);
    if (entry.mesh == nullptr)
    {
        entry.mesh = static_cast<Mesh*>(Produce(Mesh::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        entry.meshID = entry.mesh->GetInstanceID();
        entry.mesh->Reset();
        entry.mesh->FinishLoad(AwakeFromLoadMode::Created);
        entry.mesh->SetHideFlags(kTextMeshHideFlags);
        entry.mesh->SetStreamedHint();
    }
    else
    {
        entry.mesh->Clear(true);
    }
    Mesh& mesh = *entry.mesh;
    const int count = std::min(generator.GetVertexCount(), kMaxTextMeshVertices);
    mesh.ResizeVertices(std::uint32_t(count), kTextChannels);
    mesh.SetColorsInDeviceOrder(false);
    const VertexData& data = mesh.GetVertexData();
    std::uint32_t positionStride = 0, colorStride = 0, uvStride = 0;
    std::uint8_t* position = data.GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &positionStride);
    std::uint8_t* color = data.GetChannelPointer(kShaderChannelColor, kVertexFormatColor, 4, &colorStride);
    std::uint8_t* uv = data.GetChannelPointer(kShaderChannelTexCoord0, kVertexFormatFloat, 2, &uvStride);
    const dynamic_array<UIVertex>& vertices = generator.GetVertices();
    // Each channel advances by its own stride. The sizes are three floats, a four-byte colour and
    // two floats. If one channel pointer is null, nothing is copied.
    for (int k = 0; k < count && position != nullptr && color != nullptr && uv != nullptr; ++k)
    {
        std::memcpy(position + std::size_t(k) * positionStride, &vertices[k].position, 12);
        std::memcpy(color + std::size_t(k) * colorStride, &vertices[k].color, 4);
        std::memcpy(uv + std::size_t(k) * uvStride, &vertices[k].uv0, 8);
    }
    const int materials = generator.GetMaterialCount();
    mesh.SetSubMeshCount(unsigned(materials), false);
    for (int m = 0; m < materials; ++m)
    {
        const dynamic_array<std::uint16_t>& list = generator.GetIndexList(m);
        // Submesh m belongs to material m, so an empty list is skipped without shifting the later
        // ones. Bounds aren't recalculated here because they are set from the rectangle below.
        if (!list.empty())
            mesh.SetIndices(list.data(), std::uint32_t(list.size()), m, kPrimitiveTriangles,
                            Mesh::kIndices16Bit | Mesh::kIndicesDontRecalculateBounds);
    }
    const Rectf& r = entry.rect;
    // Centre and half size: x 10 with width 40 gives centre 30 and extent 20.
    mesh.SetLocalAABB(AABB(Vector3f((2.0f * r.x + r.width) / 2.0f, (2.0f * r.y + r.height) / 2.0f, 0.0f),
                           Vector3f(r.width / 2.0f, r.height / 2.0f, 0.0f)));
    mesh.SetChannelsDirty(kTextChannels, true);
    const dynamic_array<Vector2f>& positions = generator.GetPositions();
    entry.cursorPositions.assign(positions.begin(), positions.end());
}

// Returns a cached entry or builds one; the cache keeps ownership. A null font means the default
// font. If that is null too, the entry is still cached, but without a built mesh.
CachedTextMesh* GetCachedTextMesh(const std::uint16_t* text, int length, Font* font, int anchor, int alignment,
                                  bool richText, bool pixelCorrect, std::uint32_t color, int fontSize,
                                  float wrapWidth, float tabSize, float lineSpacing, float pixelScale,
                                  int fontStyle)
{
    if (font == nullptr)
        font = GetDefaultTextFont();
    const int fontID = font != nullptr ? font->GetInstanceID() : 0;
    const bool dynamic = font != nullptr && font->IsDynamic();
    // Worked out before the next two lines zero the values it tests.
    const bool overridden = !dynamic && (fontSize != 0 || fontStyle != 0);
    fontStyle = dynamic ? fontStyle : 0;
    // Fonts that aren't dynamic ignore size and style, so both become 0 and requests differing
    // just in these share an entry.
    fontSize = dynamic ? std::min(fontSize, kMaxTextSize) : 0;
    // Alignment 3 follows the anchor's column: anchor 5 gives 5 % 3 = 2.
    if (alignment == 3 && anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;
    length = std::max(length, 0);

    for (CachedTextMesh* entry : s_Cache)
    {
        // Anchor 9 accepts an entry with any anchor and alignment. The length is compared before
        // std::equal, which would otherwise read past the end of a shorter text. Floats must match
        // exactly.
        if (entry->font == fontID && (anchor == 9 || (entry->anchor == anchor && entry->alignment == alignment)) &&
            entry->wrapWidth == wrapWidth && entry->tabSize == tabSize && entry->lineSpacing == lineSpacing &&
            entry->text.size() == std::size_t(length) &&
            std::equal(entry->text.begin(), entry->text.end(), text) && entry->fontSize == fontSize &&
            entry->pixelScale == pixelScale && entry->fontStyle == fontStyle && entry->richText == richText &&
            entry->pixelCorrect == pixelCorrect && entry->color == color)
        {
            entry->lastUsedFrame = CurrentFrame();
            return entry;
        }
    }

    auto* entry = new CachedTextMesh();
    entry->font = fontID;
    // The wildcard isn't stored; a new entry made for it gets anchor 0.
    entry->anchor = anchor == 9 ? 0 : anchor;
    entry->pixelCorrect = pixelCorrect;
    entry->wrapWidth = wrapWidth;
    entry->alignment = alignment;
    entry->lineSpacing = lineSpacing;
    entry->tabSize = tabSize;
    entry->richText = richText;
    entry->fontSize = fontSize;
    entry->pixelScale = pixelScale;
    entry->fontStyle = fontStyle;
    entry->color = color;
    entry->text.assign(text, text + length);
    // Reached on a miss only, so repeated hits on the entry don't log again.
    if (overridden)
        ReportLogEntry("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__, __LINE__,
                       kLogModeWarning, 0);
    if (font != nullptr)
        BuildEntry(*entry, *font);
    entry->lastUsedFrame = CurrentFrame();
    s_Cache.push_back(entry);
    return entry;
}

// Invalidates all entry pointers handed out so far.
void ClearCachedTextMeshes()
{
    for (CachedTextMesh* entry : s_Cache)
        DestroyEntry(entry);
    s_Cache.clear();
}

// Drops entries unused for more than five frames: one last used in frame 10 survives frame 15 and
// goes in frame 16. Walking backwards keeps the remaining indices valid after an erase.
void ExpireCachedTextMeshes()
{
    const int frame = CurrentFrame();
    for (std::size_t k = s_Cache.size(); k-- > 0;)
    {
        if (frame - s_Cache[k]->lastUsedFrame > 5)
        {
            DestroyEntry(s_Cache[k]);
            s_Cache.erase(s_Cache.begin() + std::ptrdiff_t(k));
        }
    }
}

std::size_t GetCachedTextMeshCount()
{
    return s_Cache.size();
}

// Null while the static format has no vertex format behind it, so callers must check.
VertexDeclaration* GetTextVertexDeclaration()
{
    if (s_TextVertexFormat.format == nullptr)
        return nullptr;
    return s_TextVertexFormat.format->GetVertexDeclaration(kTextChannels);
}

// Registers the same channel mask that BuildMesh gives its meshes; the two have to agree for the
// declaration to fit them.
void RegisterTextVertexFormat()
{
    StaticObjectRegistry::Register(&s_TextVertexFormat, kTextChannels);
}

// Passing null makes the next GetDefaultTextFont look up the built-in font again.
void SetDefaultTextFont(Font* font)
{
    s_DefaultFont = font;
    s_DefaultFontSet = font != nullptr;
}

// Null returns to the TimeManager. Existing entries keep stamps from the former source, so their
// age then mixes two counters.
void SetTextMeshFrameCounter(TextMeshFrameCounter counter)
{
    s_FrameCounter = counter;
}

// Anchors 0 to 8 run row by row, three columns each; others give a zero offset. The text height is
// subtracted but not its width, so x is the left edge, middle or right edge of the rectangle. For
// a 100 by 50 rectangle at the origin, text height 10 and anchor 4, the result is (50, 20).
Vector2f GetTextOffsetInRect(const CachedTextMesh& entry, const Rectf& r)
{
    if (entry.anchor < 0 || entry.anchor > 8)
        return Vector2f(0.0f, 0.0f);
    const float textHeight = entry.rect.height;
    const int column = entry.anchor % 3;
    const int row = entry.anchor / 3;
    float x = column == 0 ? r.x : column == 1 ? r.x + r.width / 2.0f : r.x + r.width;
    float y = row == 0 ? r.y : row == 1 ? (2.0f * r.y + r.height - textHeight) / 2.0f : r.y + r.height - textHeight;
    if (entry.pixelCorrect)
    {
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector2f(x, y);
}

// An index equal to the text length is valid and means the caret after the last character. Without
// positions the text offset itself is returned.
Vector2f CachedTextMesh::GetCursorPosition(const Rectf& screenRect, int index) const
{
    if (cursorPositions.empty())
        return GetTextOffsetInRect(*this, screenRect);
    if (index < 0)
        index = 0;
    index = std::min(index, int(text.size()));
    if (index > kMaxTextCharacters)
        index = kMaxTextCharacters;
    // A layout cut by its limit has fewer positions than characters.
    index = std::min(index, int(cursorPositions.size()) - 1);
    const Vector2f o = GetTextOffsetInRect(*this, screenRect);
    return Vector2f(cursorPositions[index].x + o.x, cursorPositions[index].y + o.y);
}

// Binary search over the caret positions, which must be ordered by line and then by x. It first
// settles the line, then takes the caret nearest in x: with carets at 0, 10 and 20, x 6 lies
// between the midpoints 5 and 15 and gives the second.
int CachedTextMesh::GetCharacterIndexAtPoint(const Rectf& screenRect, const Vector2f& point) const
{
    const Vector2f o = GetTextOffsetInRect(*this, screenRect);
    const float px = point.x - o.x;
    const float py = point.y - o.y;
    float lh = 0.0f;
    // If the font is gone, the height stays 0 and no line can contain the point; the search then
    // ends on the last position at or above it.
    if (const Object* object = DereferenceInstanceID(font))
        lh = ScaledLineSpacing(*static_cast<const Font*>(object), fontSize);
    if (pixelCorrect)
        lh = std::floor(lh + 0.5f);
    const float t = py - lh;
    int lo = 0;
    int hi = int(cursorPositions.size()) - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Vector2f& p = cursorPositions[mid];
        // This line ends at or above the point, so look later. With height 20 and point y 25, t is
        // 5: the line at 0 is passed and the line at 20 is kept.
        if (p.y <= t)
        {
            lo = mid + 1;
            continue;
        }
        if (p.y > py)
        {
            hi = mid - 1;
            continue;
        }
        const Vector2f& next = mid + 1 < int(cursorPositions.size()) ? cursorPositions[mid + 1] : p;
        // The last caret of a line has no neighbour there, so its reach is stretched far right:
        // from x 100 to 5050. The first caret is stretched left in the same way below.
        const float right = next.y == p.y ? (p.x + next.x) / 2.0f : (p.x + 10000.0f) / 2.0f;
        if (px > right)
        {
            lo = mid + 1;
            continue;
        }
        const Vector2f& prev = mid > 0 ? cursorPositions[mid - 1] : cursorPositions[0];
        const float left = prev.y == p.y ? (p.x + prev.x) / 2.0f : (p.x - 10000.0f) / 2.0f;
        if (px < left)
        {
            hi = mid - 1;
            continue;
        }
        return mid;
    }
    // Points past the final caret end here with hi on the last position. A hi of -1, from a point
    // before the first caret or an empty list, becomes 0.
    return hi < 0 ? 0 : hi;
}
