#pragma once
// Cached text meshes: meshes laid out once for one combination of text and
// settings and kept while requests for them keep coming every few frames.
// The immediate-mode GUI draws its strings with them and asks them caret
// questions. Entries idle for more than 5 frames are destroyed by the
// per-frame expiry.
//
// Main thread only; a caller keeps an entry only for the current frame.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"

#include <cstdint>
#include <vector>

class Mesh;
class VertexDeclaration;
namespace TextRenderingPrivate
{
class Font;
}

struct CachedTextMesh
{
    Mesh* mesh = nullptr;
    // The mesh's instance id: the engine may destroy every object (at
    // shutdown) before the cache lets go of its entries.
    std::int32_t meshID = 0;
    std::int32_t font = 0;
    Rectf rect;
    std::int32_t anchor = 0;
    bool pixelCorrect = false;
    float wrapWidth = 0.0f;
    std::int32_t alignment = 0;
    float lineSpacing = 1.0f;
    float tabSize = 4.0f;
    bool richText = false;
    std::int32_t fontSize = 0;
    float pixelScale = 1.0f;
    std::int32_t fontStyle = 0;
    std::uint32_t color = 0xFFFFFFFFu;
    std::vector<std::uint16_t> text;
    dynamic_array<Vector2f> cursorPositions{kMemDynamicArray};
    std::int32_t lastUsedFrame = 0;

    Vector2f GetCursorPosition(const Rectf& screenRect, int index) const;
    int GetCharacterIndexAtPoint(const Rectf& screenRect, const Vector2f& point) const;
};

// Never null. A null font stands for the built-in "Arial.ttf"; anchor 9
// matches an entry of any anchor and alignment, alignment 3 takes the
// anchor's column.
CachedTextMesh* GetCachedTextMesh(const std::uint16_t* text, int length, TextRenderingPrivate::Font* font,
                                  int anchor, int alignment, bool richText, bool pixelCorrect, std::uint32_t color,
                                  int fontSize, float wrapWidth, float tabSize, float lineSpacing, float pixelScale,
                                  int fontStyle);

// The top-left of an entry's text inside a screen rectangle by its anchor.
Vector2f GetTextOffsetInRect(const CachedTextMesh& entry, const Rectf& screenRect);

// The font that stands in for "no font"; tests may set one (null lets the
// built-in resource be looked up again).
void SetDefaultTextFont(TextRenderingPrivate::Font* font);
// Looked up once and kept for the process.
TextRenderingPrivate::Font* GetDefaultTextFont();

std::size_t GetCachedTextMeshCount();

// The device declaration of the cached meshes' vertices (position, colour,
// uv0); null until graphics have started. The format is entered in the
// start-up list of vertex formats by RegisterTextVertexFormat.
VertexDeclaration* GetTextVertexDeclaration();
void RegisterTextVertexFormat();

// The frame count entries are stamped with; the time manager's by default.
using TextMeshFrameCounter = int (*)();
void SetTextMeshFrameCounter(TextMeshFrameCounter counter);
