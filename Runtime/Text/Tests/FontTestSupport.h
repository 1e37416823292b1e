/*
 * Surrounds each test with process-wide state: graphics caps, the current device, the texture id
 * map and the font hooks are set up or cleared here and put back afterwards, so tests do not
 * affect one another. Glyph pixels that reach the device end up in its uploads list in call order,
 * where a test can inspect them.
 */
#pragma once
// The object model with the font class and real 2D textures, a null device
// that keeps every glyph upload, and helpers that make dynamic fonts from
// generated TrueType bytes.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/TtfBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// One upload: pixels holds rect.width * rect.height bytes with no gaps between rows.
struct SubUpload
{
    TextureID texture;
    RectInt rect;
    std::vector<std::uint8_t> pixels;
};

class GlyphRecordingDevice : public GfxDeviceNull
{
public:
    void UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, int mipLevel, const RectInt& rect,
                                int format, int colorSpace) override
    {
        (void)mipLevel;
        (void)format;
        (void)colorSpace;
        // Copies the pixels, so the record does not depend on the caller's buffer after the call.
        // One byte per pixel is assumed: a rectangle of 8 by 10 reads 80 bytes.
        uploads.push_back(SubUpload{texture, rect,
                                    std::vector<std::uint8_t>(data, data + std::size_t(rect.width) * rect.height)});
    }
    std::vector<SubUpload> uploads;
};

class FontTest : public testing::Test
{
protected:
    using Font = TextRenderingPrivate::Font;

    void SetUp() override
    {
        // Saved before the limits are overwritten; TearDown puts the whole structure back.
        m_Caps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 8192;
        GetGraphicsCaps().npot = 2;
        StartObjectModel(nullptr, CoreClasses::Engine, TextureClasses::Engine);
        SetGfxDevice(&m_Device);
        TextureIdMap::Initialize();
    }
    void TearDown() override
    {
        // Objects are destroyed while the device is still set. The device is a member of the
        // fixture, so the global pointer to it must be cleared before the fixture goes.
        StopObjectModel();
        TextureIdMap::Uninitialize();
        SetGfxDevice(nullptr);
        TextRenderingPrivate::SetSystemFontLookup(nullptr);
        TextRenderingPrivate::SetFontTextureRebuiltFunction(nullptr);
        GetGraphicsCaps() = m_Caps;
    }

    // A dynamic font over bytes, with a glyph texture, loaded.
    Font* MakeDynamicFont(const std::vector<std::uint8_t>& bytes, int fontSize, const char* name = "Test Rect")
    {
        // All inputs, the texture included, are in place before FinishLoad, which is where the
        // font acts on them. The bytes are copied, so callers may pass a temporary.
        Font* font = ProduceObject<Font>();
        font->SetConvertCase(Font::kDynamicConvertCase);
        font->SetFontSize(fontSize);
        font->GetFontData().assign(reinterpret_cast<const char*>(bytes.data()),
                                   reinterpret_cast<const char*>(bytes.data()) + bytes.size());
        font->GetFontNames().push_back(name);
        Texture2D* texture = ProduceObject<Texture2D>();
        font->SetTexture(PPtr<Texture>(texture));
        font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        return font;
    }

    GlyphRecordingDevice m_Device;
    GraphicsCaps m_Caps;
};

// Widens byte by byte and does not decode UTF-8. The cast to an unsigned byte keeps 0xE9 as 0x00E9
// where a signed char would give 0xFFE9.
inline std::vector<std::uint16_t> Utf16(const char* text)
{
    std::vector<std::uint16_t> out;
    for (const char* c = text; *c != '\0'; ++c)
        out.push_back(std::uint8_t(*c));
    return out;
}
