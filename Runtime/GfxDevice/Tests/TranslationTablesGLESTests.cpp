/*
 * Checks the GL constants that TranslationTablesGLES yields for several context kinds by comparing
 * whole format rows with written-out expectations. Each test fills a GraphicsCaps by hand, passes
 * it to Build with a level and a flag, and then reads the tables, so no GL context is created
 * here. The same row numbers come back in several tests with different capabilities, and the
 * differences between those expectations show what a capability changes. The last test turns to
 * the lookups that run the other way, from engine format numbers or GL enums to a row.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"
#include "Runtime/GfxDevice/opengles/TranslationTablesGLES.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using Rows = std::vector<std::pair<std::uint32_t, GLFormatRow>>;

// Compares complete rows, so a change in a single field fails the check. The trace adds the row
// number to the failure message, which would otherwise show only the two rows.
void ExpectRows(const TranslationTablesGLES& tables, const Rows& rows)
{
    for (const auto& [row, expected] : rows)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(expected, tables.FormatRow(row));
    }
}

constexpr std::uint32_t UB = GL_UNSIGNED_BYTE;
}  // namespace

TEST(TranslationTablesGLES, RowsOfAnES2ContextWithoutStorage)
{
    GraphicsCaps caps;
    caps.hasSRGBReadWrite = true;
    caps.hasRenderSurfaceStencil = true;
    caps.gles.textureSwizzle = 1;  // BGRA formats only
    TranslationTablesGLES tables;
    tables.Build(1, caps, false);
    // Seven of these rows return in the ES 3.1 test, and there the fourth value is higher by 4 in
    // each: row 19 goes from 64 to 68, row 50 from 3 to 7.
    ExpectRows(tables, {
                           {2, {GL_SRGB_EXT, GL_SRGB_EXT, UB, 0, 3, 3}},
                           {3, {GL_RGBA8, GL_RGBA, UB, 0, 4, 4}},
                           {4, {GL_SRGB_ALPHA_EXT, GL_SRGB_ALPHA_EXT, UB, 0, 4, 4}},
                           {7, {GL_BGRA_EXT, GL_BGRA_EXT, UB, 0, 6, 4}},
                           {8, {GL_SRGB_ALPHA_EXT, GL_BGRA_EXT, UB, 0, 6, 4}},
                           {13, {GL_ALPHA, GL_ALPHA, UB, 0, 7, 1}},
                           {19, {GL_R16F, GL_RED, GL_HALF_FLOAT_OES, 64, 1, 2}},
                           {31, {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 8 + 16, 4, 3}},
                           {35, {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, 1, 3, 8}},
                           {50, {GL_ETC1_RGB8_OES, 0, 0, 3, 3, 16}},
                       });
    // The OES half float enum has a different value from the core GL_HALF_FLOAT, so the two cannot
    // stand in for each other in a vertex or texture call.
    EXPECT_EQ(GL_HALF_FLOAT_OES, tables.VertexComponentType(1));
    // has3DTexture is not set in this test. The ES 3.1 test sets it and gets GL_TEXTURE_3D for the
    // same index.
    EXPECT_EQ(kInvalidGLValue, tables.TextureTarget(3));
    EXPECT_EQ(GL_BUFFER_OBJECT_EXT, tables.DebugObjectType(0));
    EXPECT_EQ(GL_TEXTURE, tables.DebugObjectType(8));
    // Index 1 gives the combined target here; with hasMultisampleBlit set, as in the next test, it
    // gives the read target.
    EXPECT_EQ(GL_FRAMEBUFFER, tables.FramebufferTarget(1));
}

TEST(TranslationTablesGLES, RowsOfAnES31ContextWithStorage)
{
    GraphicsCaps caps;
    caps.hasSRGBReadWrite = true;
    caps.hasRenderSurfaceStencil = true;
    caps.has3DTexture = true;
    caps.gles.textureSwizzle = 2;
    caps.gles.hasTextureStorage = true;
    caps.gles.hasPackedDepthStencil = true;
    caps.gles.hasMultisampleBlit = true;
    TranslationTablesGLES tables;
    tables.Build(4, caps, true);
    // Rows 7 and 13 no longer use BGRA or alpha formats: with textureSwizzle at 2 they expect
    // plain RGBA8 and R8 storage. Row 50 moves from ETC1 to the ETC2 enum.
    ExpectRows(tables, {
                           {2, {GL_SRGB8, GL_RGB, UB, 4, 3, 3}},
                           {4, {GL_SRGB8_ALPHA8, GL_RGBA, UB, 4, 4, 4}},
                           {7, {GL_RGBA8, GL_RGBA, UB, 4, 6, 4}},
                           {13, {GL_R8, GL_RED, UB, 4, 7, 1}},
                           {19, {GL_R16F, GL_RED, GL_HALF_FLOAT, 68, 1, 2}},
                           {31, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4 + 8 + 16, 4, 3}},
                           {32, {GL_STENCIL_INDEX8, 0, 0, 4 + 16, 4, 1}},
                           {50, {GL_COMPRESSED_RGB8_ETC2, 0, 0, 7, 3, 16}},
                           {63, {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 0, 0, 5, 4, 16}},
                       });
    EXPECT_EQ(GL_TEXTURE_3D, tables.TextureTarget(3));
    EXPECT_EQ(GL_BUFFER, tables.DebugObjectType(0));
    EXPECT_EQ(GL_DRAW_FRAMEBUFFER, tables.FramebufferTarget(0));
    EXPECT_EQ(GL_READ_FRAMEBUFFER, tables.FramebufferTarget(1));
}

TEST(TranslationTablesGLES, RowsOfADesktopContextInBGRAMode)
{
    GraphicsCaps caps;
    caps.gles.textureSwizzle = 1;
    caps.gles.hasTextureStorage = true;
    TranslationTablesGLES tables;
    tables.Build(13, caps, true);
    // Row 7 pairs RGBA8 storage with BGRA as the pixel format. Row 4 expects plain GL_RGBA8, since
    // hasSRGBReadWrite is not set in this test.
    ExpectRows(tables, {
                           {7, {GL_RGBA8, GL_BGRA_EXT, UB, 4, 6, 4}},
                           {13, {GL_ALPHA, GL_ALPHA, UB, 4, 7, 1}},
                           {4, {GL_RGBA8, GL_RGBA, UB, 4, 4, 4}},
                       });
}

TEST(TranslationTablesGLES, MapsTwinsAndReverseLookup)
{
    GraphicsCaps caps;
    TranslationTablesGLES tables;
    tables.Build(4, caps, true);
    // The flag picks between the linear and the sRGB row of one format: format 4 gives row 3
    // without it and row 4 with it.
    EXPECT_EQ(3u, tables.RowOfTextureFormat(4, false));
    EXPECT_EQ(4u, tables.RowOfTextureFormat(4, true));
    EXPECT_EQ(63u, tables.RowOfTextureFormat(54, true));
    EXPECT_EQ(kNoFormatRow, tables.RowOfRenderTextureFormat(21, true));
    EXPECT_EQ(8u, tables.RowOfRenderTextureFormat(20, true));
    EXPECT_EQ(31u, tables.RowOfDepthFormat(2));
    // A row without a separate sRGB twin answers itself, so the result can be used without a
    // check; row 52 moves on to 53.
    EXPECT_EQ(12u, TranslationTablesGLES::SRGBTwin(12));
    EXPECT_EQ(53u, TranslationTablesGLES::SRGBTwin(52));
    EXPECT_EQ(7u, TranslationTablesGLES::RowOfGLInternalFormat(GL_BGRA8_EXT));
    EXPECT_EQ(73u, TranslationTablesGLES::RowOfGLInternalFormat(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR));
    // This value gets row 3, the same row that holds GL_RGBA8, and not kNoFormatRow. A caller
    // cannot tell from the result alone whether the format was really GL_RGBA8.
    EXPECT_EQ(3u, TranslationTablesGLES::RowOfGLInternalFormat(0x1234));
    EXPECT_EQ(kInvalidGLValue, GLTables::Topology(2));
    EXPECT_EQ(kInvalidGLValue, GLTables::BlendEquation(5));
    EXPECT_EQ(GL_MULTIPLY_KHR, GLTables::BlendEquation(21));
    EXPECT_EQ(GL_HSL_LUMINOSITY_KHR, GLTables::BlendEquation(35));
    EXPECT_EQ(4u, GLTables::ShaderStageOfGLType(GL_FRAGMENT_SHADER));
}
