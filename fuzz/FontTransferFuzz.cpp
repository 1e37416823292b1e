// Stored fonts read and loaded. Byte 0 bit 0 reads the other byte order;
// the rest is the font's stored form. A stored dynamic font then opens its
// faces from the stored bytes and asks for glyphs.

#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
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
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(data + 1, data + size);
    using TextRenderingPrivate::Font;
    Font* font = MakeFuzzFont();
    const PPtr<Texture> texture = font->GetTexturePPtr();
    MemoryCacheReader cache(buffer);
    if ((data[0] & 1) != 0)
    {
        StreamReadSwapTransfer transfer;
        transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
        font->TransferStreamedSwapRead(transfer);
        (void)transfer.GetCachedReader().EndRead();
    }
    else
    {
        StreamReadTransfer transfer;
        transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
        font->TransferStreamedRead(transfer);
        (void)transfer.GetCachedReader().EndRead();
    }
    // References of the input name nothing here: the font keeps its texture.
    font->SetTexture(texture);
    font->GetFallbackFonts().clear();
    font->SetDefaultMaterial(PPtr<Material>());
    font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    const std::uint16_t text[] = {'A', 'b', ' ', 0x00E9, '\t'};
    (void)font->RequestCharactersInTexture(text, 5, 0, 0, nullptr, 1.0f);
    Rectf vert, uv;
    bool flipped = false;
    (void)font->GetCharacterInfo('A', 0, 0, 1.0f, &vert, &uv, &flipped);
    (void)font->GetCharacterAdvance('b', 0, 0, 1.0f);
    DestroyFuzzFont(font);
    return 0;
}
