// Text layout: arbitrary UTF-16 with rich text on, laid out with arbitrary
// settings (size, wrap width, height limit, ratios, alignment, tab size,
// snapping, overflow) over a bitmap grid font. Every vertex written must
// lie inside the caller's array, every index must name a written vertex,
// and the per-character arrays must match the vertices.

#include "FontFuzzCommon.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/Support/GridFont.h"

#include <cstring>
#include <vector>

namespace
{
TextRenderingPrivate::Font* s_Font = nullptr;

template <class T>
T Take(const std::uint8_t*& data, std::size_t& size)
{
    T value{};
    if (size >= sizeof(T))
    {
        std::memcpy(&value, data, sizeof(T));
        data += sizeof(T);
        size -= sizeof(T);
    }
    return value;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFontFuzzing();
    s_Font = static_cast<TextRenderingPrivate::Font*>(
        Produce(TextRenderingPrivate::Font::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    GridFont::Fill(*s_Font);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TextMeshSettings settings;
    settings.richText = true;
    settings.fontSize = Take<std::int16_t>(data, size);
    settings.extents.x = Take<float>(data, size);
    settings.extents.y = Take<float>(data, size);
    settings.scaleFactor = Take<float>(data, size);
    settings.lineSpacing = Take<float>(data, size);
    settings.pixelScale = Take<float>(data, size);
    settings.sizeRatio = float(Take<std::uint8_t>(data, size)) / 16.0f;
    const std::uint8_t flags = Take<std::uint8_t>(data, size);
    settings.alignment = flags & 3;
    settings.pixelCorrect = (flags & 4) != 0;
    settings.generateOutOfBounds = (flags & 8) != 0;
    settings.alignByGeometry = (flags & 16) != 0;
    settings.tabSize = Take<std::int8_t>(data, size);
    std::vector<std::uint16_t> text(size / 2);
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = std::uint16_t(data[2 * i] | (data[2 * i + 1] << 8));

    dynamic_array<UIVertex> vertices(kMemTempAlloc);
    vertices.resize_initialized(text.size() * 4 + 4, UIVertex());
    TextMeshGenerator generator(text.data(), int(text.size()), *s_Font, settings, vertices);
    generator.Generate();
    generator.LayoutCharacters();
    generator.GetTextRect();
    const int written = generator.GetVertexCount();
    if (written < 0 || std::size_t(written) > vertices.size() || written % 4 != 0)
        __builtin_trap();
    if (generator.GetPositions().size() * 4 != std::size_t(written) && written != 0)
        __builtin_trap();
    for (int m = 0; m < kMaxTextMaterials; ++m)
        for (const std::uint16_t index : generator.GetIndexList(m))
            if (index >= written)
                __builtin_trap();
    return 0;
}
