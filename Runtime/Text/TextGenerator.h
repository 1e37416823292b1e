#pragma once
// The native state of the script-facing text generator: the last layout
// (vertices y up, character and line records) placed in its extents
// rectangle by anchor and pivot, with the font size best fit chose.
//
// Main thread only.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <cstdint>
#include <string>

struct ColorRGBAf;

struct NativeTextGenerator
{
    dynamic_array<UIVertex> vertices{kMemDynamicArray};
    dynamic_array<UICharInfo> characters{kMemDynamicArray};
    dynamic_array<UILineInfo> lines{kMemDynamicArray};
    bool valid = false;
    Vector2f rectExtents;
    std::int32_t vertexCount = 0;
    std::int32_t fontSizeUsedForBestFit = 0;
};

struct TextGenerationSettings
{
    std::string text;
    TextRenderingPrivate::Font* font = nullptr;
    std::uint32_t color = 0xFFFFFFFFu;
    std::int32_t fontSize = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    std::int32_t fontStyle = 0;
    bool richText = false;
    bool resizeTextForBestFit = false;
    std::int32_t resizeTextMinSize = 10;
    std::int32_t resizeTextMaxSize = 40;
    // 0 truncate, 1 overflow.
    std::int32_t verticalOverflow = 0;
    // 0 wrap, 1 overflow.
    std::int32_t horizontalOverflow = 0;
    bool updateBounds = false;
    std::int32_t textAnchor = 0;
    Vector2f generationExtents;
    Vector2f pivot;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

// Each channel clamped to 0..1, times 255, rounded.
std::uint32_t ConvertToColorRGBA32(float r, float g, float b, float a);

namespace TextGenerator
{
bool Populate(NativeTextGenerator& generator, const TextGenerationSettings& settings);
}

// Where a text rectangle (layout's y-down frame) lands inside extents by
// anchor and pivot; third component 0.
Vector3f GetTextAnchorOffset(const Vector2f& extents, const Rectf& textRect, int anchor, const Vector2f& pivot,
                             bool round);
