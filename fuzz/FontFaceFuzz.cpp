// Font file bytes as a dynamic font's data, then a glyph request. Byte 0:
// bits 0-1 the rendering mode, bit 2 bold, bit 3 italic, bits 4-7 the size
// (8 + 4 x value pixels); the rest is the font file. Whatever the file
// says, the faces, the rasteriser and the packer must stay inside their
// buffers and the texture.

#include "fuzz/FontFuzzCommon.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFontFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t options = data[0];
    using TextRenderingPrivate::Font;
    Font* font = MakeFuzzFont();
    font->SetConvertCase(Font::kDynamicConvertCase);
    font->SetFontSize(8 + 4 * (options >> 4));
    font->SetFontRenderingMode(options & 3);
    font->GetFontData().assign(reinterpret_cast<const char*>(data + 1), reinterpret_cast<const char*>(data + size));
    font->GetFontNames().push_back("Fuzz");
    font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    const std::uint16_t text[] = {'H', 'e', 'l', 'l', 'o', ' ', 0x2014, 'W', 0x4E2D, 'g'};
    const int style = (options >> 2) & 3;
    (void)font->RequestCharactersInTexture(text, int(sizeof(text) / sizeof(text[0])), 0, style, nullptr, 1.0f);
    (void)font->RequestCharactersInTexture(text, 3, 0, style, nullptr, 2.5f);
    DestroyFuzzFont(font);
    return 0;
}
