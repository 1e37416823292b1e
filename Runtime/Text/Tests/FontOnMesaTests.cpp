// A dynamic font's glyph texture on the OpenGL ES device over the real
// driver: after a request, the texture read back through a framebuffer holds
// FreeType's own bitmaps of the glyphs where their records say, and nothing
// elsewhere.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/Tests/ShadersOnMesaFixture.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/TtfBuilder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using TextRenderingPrivate::Font;

// Puts the object model and the texture id map on top of the base fixture's real device. The base
// may skip the test where no driver is available, so set-up, tear-down and the test body each ask
// IsSkipped() before they touch anything that was not started.
class FontOnMesa : public ShadersOnMesa
{
protected:
    void SetUp() override
    {
        ShadersOnMesa::SetUp();
        if (IsSkipped())
            return;
        StartObjectModel(nullptr, CoreClasses::Engine, TextureClasses::Engine);
        TextureIdMap::Initialize();
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // The object model stops while the texture id map and the device are still up; the
            // base fixture goes last.
            StopObjectModel();
            TextureIdMap::Uninitialize();
        }
        ShadersOnMesa::TearDown();
    }

    GLESEntryPoints& gl() { return device->Api().api; }

    // The level-0 texels of an 8-bit texture, first row first.
    std::vector<std::uint8_t> ReadCoverage(TextureID texture, int width, int height)
    {
        // The native pointer is the GL texture name itself carried in a pointer, not an address to
        // read from.
        const GLuint name = GLuint(reinterpret_cast<std::uintptr_t>(device->GetNativeTexturePointer(texture)));
        DispatchTableGLES& api = device->Api();
        const GLuint previous = api.GetBoundFramebuffer(1);
        GLuint framebuffer = api.GenFramebuffer();
        api.BindFramebuffer(1, framebuffer);
        gl().glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        // Reading RGBA makes each row width * 4 bytes, a multiple of GL's default pack alignment
        // of 4, so no padding creeps in between rows whatever the width.
        std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
        gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // With no known earlier binding, the default framebuffer 0 is restored. The binding is
        // changed back before the temporary framebuffer is deleted.
        GLuint back = previous == kGLInvalidName ? 0 : previous;
        api.BindFramebuffer(1, back);
        api.DeleteFramebuffer(framebuffer, back);
        // Coverage sits in the red channel, so every fourth byte is kept.
        std::vector<std::uint8_t> coverage(std::size_t(width) * height);
        for (std::size_t i = 0; i < coverage.size(); ++i)
            coverage[i] = rgba[i * 4];
        return coverage;
    }
};

// Two images are compared texel by texel: the one the font uploaded, and one drawn here with a
// separate FreeType library, using the font's records only for placement. Wrong pixels, a wrong
// position and stray texels between glyphs all count as differences.
TEST_F(FontOnMesa, GlyphTextureHoldsFreeTypeBitmapsAtTheirRecords)
{
    if (IsSkipped())
        return;
    const std::vector<std::uint8_t> bytes = BuildTrueTypeFont(MakeRectangleFace());
    Font* font = ProduceObject<Font>();
    font->SetConvertCase(Font::kDynamicConvertCase);
    font->SetFontSize(16);
    // The font takes its own copy of the bytes. The vector still has to live on, because the
    // test's own face reads from it later and FT_New_Memory_Face does not copy.
    font->GetFontData().assign(reinterpret_cast<const char*>(bytes.data()),
                               reinterpret_cast<const char*>(bytes.data()) + bytes.size());
    font->GetFontNames().push_back("Test Rect");
    Texture2D* texture = ProduceObject<Texture2D>();
    font->SetTexture(PPtr<Texture>(texture));
    font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    const char* text = "Hello (World)";
    std::vector<std::uint16_t> chars(text, text + std::char_traits<char>::length(text));
    ASSERT_TRUE(font->RequestCharactersInTexture(chars.data(), int(chars.size()), 16, 0, nullptr, 1.0f));
    // The size is taken after the request, so that it belongs to the same texture as the uv values
    // in the records.
    const int width = int(font->GetTexWidth());
    const int height = int(font->GetTexHeight());
    const std::vector<std::uint8_t> read = ReadCoverage(texture->GetTextureID(), width, height);

    // The test's own image: FreeType's bitmaps where the records put them.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
    // FreeType takes sizes in 1/64 point: 16 * 64 at 72 dpi is 16 pixels per em, the size
    // requested above.
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    std::vector<std::uint8_t> expected(std::size_t(width) * height, 0);
    const int padding = font->GetCharacterPadding();
    int drawn = 0;
    for (const CharacterInfo& info : font->GetCharacterRects())
    {
        ASSERT_EQ(FT_Load_Char(face, info.index, FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // A flipped glyph lies on its side in the texture, so its width and height trade places.
        const int columns = int(info.flipped ? bitmap.rows : bitmap.width);
        const int rows = int(info.flipped ? bitmap.width : bitmap.rows);
        // Turns uv fractions back into whole texels; rounding absorbs the float error. The
        // rectangle includes the padding, so the bitmap starts that much further in. Its rows are
        // bottom - rows up to bottom - 1: with bottom 20 and 11 rows, texel rows 9 to 19.
        const int x = int(std::lround(info.uv.x * float(width))) + padding;
        const int bottom = int(std::lround(info.uv.y * float(height))) - padding;
        for (int j = 0; j < int(bitmap.rows); ++j)
        {
            for (int i = 0; i < int(bitmap.width); ++i)
            {
                // For a flipped bitmap 4 wide and 10 high, the pixel at i = 0, j = 0 lands in
                // column 9, row 3. The source is stepped by pitch, not width, as FreeType may pad
                // its rows.
                const int column = info.flipped ? int(bitmap.rows) - 1 - j : i;
                const int row = info.flipped ? int(bitmap.width) - 1 - i : j;
                expected[std::size_t(bottom - rows + row) * width + x + column] = bitmap.buffer[j * bitmap.pitch + i];
            }
        }
        drawn += columns * rows != 0 ? 1 : 0;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    EXPECT_EQ(drawn, 9);  // H e l o ( W r d ): the space has no pixels
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        differing += expected[i] != read[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
}
} // namespace
