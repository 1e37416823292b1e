/*
 * Turns the engine's format and state numbers into GL constants. Build fills a table of format
 * rows from the device's level and capabilities, along with the maps that lead from a texture,
 * render texture or depth format to a row. A lookup picks a row through such a map and may then
 * step to its sRGB twin; RowOfGLInternalFormat goes the other way, from a GL format to a row. Row
 * numbers are written out in the maps, in SRGBTwin and in RowOfGLInternalFormat, so a row that
 * moves has to move in all of them. The GLTables functions read constant arrays and do not depend
 * on Build.
 */
#include "Runtime/GfxDevice/opengles/TranslationTablesGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"

namespace
{
// Marks table slots that have no GL counterpart, so callers can tell them from a real constant.
constexpr std::uint32_t X = kInvalidGLValue;

// Indexed by texture format, with a row of m_Formats as the value: format 4 leads to row 3,
// GL_RGBA8. A 0 leads to the empty row. Formats 48 to 53 and 54 to 59 share the same six ASTC
// rows.
constexpr std::uint32_t kTextureFormatRows[62] = {
    0,  13, 18, 1,  3,  9,  25, 15, 5,  14, 34, 36, 38, 17, 7,  19, 20, 21, 22, 23, 25,
    0,  0,  24, 0,  0,  0,  0,  0,  0,  40, 44, 42, 46, 50, 48, 49, 0,  0,  0,  0,  58,
    59, 60, 61, 52, 54, 56, 62, 64, 66, 68, 70, 72, 62, 64, 66, 68, 70, 72, 0,  0,
};
// Indexed by render texture format: format 2 leads to row 21, GL_RGBA16F. The one kNoFormatRow
// entry, at 21, is passed through by RowOfRenderTextureFormat as it stands.
constexpr std::uint32_t kRenderTextureFormatRows[23] = {
    3, 0, 21, 0, 15, 17, 16, 0, 11, 0, 0, 25, 23, 20, 22, 19, 12, 29, 28, 27, 7, kNoFormatRow, 26,
};
// Entry 1 is the 16-bit depth row and entry 2 the 24-bit one, whose real format Build picks from
// what the device offers.
constexpr std::uint32_t kDepthFormatRows[3] = {0, 30, 31};

// The linear and sRGB lists keep the same block-size order, because Build and
// RowOfGLInternalFormat pair them by index.
constexpr std::uint32_t kAstcLinear[6] = {
    GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR,   GL_COMPRESSED_RGBA_ASTC_6x6_KHR,
    GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR,
};
constexpr std::uint32_t kAstcSRGB[6] = {
    GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
    GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,
    GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR,
};

bool IsDesktopLevel(int level)
{
    // Both ends count. Build uses this only to choose the internal format of BGRA textures.
    return level >= 6 && level <= 13;
}
}  // namespace

// Has to run before a format row is read, since the rows depend on the level and capabilities
// passed in.
void TranslationTablesGLES::Build(int level, const GraphicsCaps& caps, bool hasKHRDebug)
{
    const GraphicsCapsGLES& gles = caps.gles;
    const bool storage = gles.hasTextureStorage;
    // glTexStorage accepts only sized internal formats, so having storage forces them even at
    // level 1. Without storage, level 1 uses the unsized ones for the rows that depend on this.
    const bool sized = level != 1 || storage;
    const bool srgb = caps.hasSRGBReadWrite;
    const bool bgraMode = gles.textureSwizzle == 1;
    const bool swizzleMode = gles.textureSwizzle == 2;
    const bool stencil = caps.hasRenderSurfaceStencil;
    // The flags are combined by adding, which works only while each bit is added once per row.
    const std::uint32_t S = storage ? std::uint32_t(kGLFormatUseStorage) : 0u;
    // S3TC and ETC rows can lose the storage flag on their own while other rows keep it; the rest
    // of their flags stays the same.
    const std::uint32_t D = gles.forbidStorageS3TC ? 1 : S + 1;
    const std::uint32_t E = gles.forbidStorageETC ? 3 : S + 3;
    // The OES half float constant has a different value from the core one, so the two cannot be
    // swapped.
    const std::uint32_t half = level == 1 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;

    // Without sRGB support the sRGB rows fall back to the linear formats, so a lookup of a twin
    // still finds a usable row. With support, the unsized case needs GL_SRGB_EXT as both internal
    // and pixel format.
    const std::uint32_t rgbSRGBInternal = srgb ? (sized ? GL_SRGB8 : GL_SRGB_EXT) : (sized ? GL_RGB8 : GL_RGB);
    const std::uint32_t rgbSRGBFormat = srgb ? (sized ? GL_RGB : GL_SRGB_EXT) : GL_RGB;
    const std::uint32_t rgbaSRGBInternal =
        srgb ? (sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT) : (sized ? GL_RGBA8 : GL_RGBA);
    const std::uint32_t rgbaSRGBFormat = srgb ? (sized ? GL_RGBA : GL_SRGB_ALPHA_EXT) : GL_RGBA;
    std::uint32_t bgraInternal = sized ? GL_RGBA8 : GL_RGBA;
    // In this mode the pixels are handed to GL as BGRA. Desktop levels still store them as
    // GL_RGBA8; the others need a BGRA internal format, sized when storage is used.
    if (bgraMode)
        bgraInternal = IsDesktopLevel(level) ? GL_RGBA8 : (storage ? GL_BGRA8_EXT : GL_BGRA_EXT);
    const std::uint32_t bgraFormat = bgraMode ? GL_BGRA_EXT : GL_RGBA;
    // The nonlinear format takes the place of plain 16-bit depth in row 30 and in the last
    // fallback of row 31.
    const std::uint32_t depth16 = gles.hasNVDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    const std::uint32_t stencilBit = stencil ? std::uint32_t(kGLFormatStencil) : 0u;

    GLFormatRow* f = m_Formats;
    // Each row holds internal format, pixel format, type, flags, swizzle set and bytes per pixel
    // or block. Row 0 is the empty row that unsupported formats map to.
    f[0] = {0, 0, 0, 0, 0, 0};
    f[1] = {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 3, 3};
    f[2] = {rgbSRGBInternal, rgbSRGBFormat, GL_UNSIGNED_BYTE, S, 3, 3};
    f[3] = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 4, 4};
    f[4] = {rgbaSRGBInternal, rgbaSRGBFormat, GL_UNSIGNED_BYTE, S, 4, 4};
    // Same GL formats as rows 1 and 2, but swizzle set 5 exchanges red and blue.
    f[5] = {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 5, 3};
    f[6] = {rgbSRGBInternal, rgbSRGBFormat, GL_UNSIGNED_BYTE, S, 5, 3};
    f[7] = {bgraInternal, bgraFormat, GL_UNSIGNED_BYTE, S, 6, 4};
    f[8] = {rgbaSRGBInternal, bgraFormat, GL_UNSIGNED_BYTE, S, 6, 4};
    f[9] = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4};
    f[10] = {std::uint32_t(sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT), GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4};
    f[11] = {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S, 4, 4};
    f[12] = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, S, 1, 1};
    // With swizzling, alpha is stored in the red channel and set 7 moves it back to alpha;
    // otherwise GL_ALPHA is used. The storage flag needs more than in other rows: a level other
    // than 1, storage support and a nonzero swizzle setting.
    f[13] = {std::uint32_t(swizzleMode ? GL_R8 : GL_ALPHA), std::uint32_t(swizzleMode ? GL_RED : GL_ALPHA), GL_UNSIGNED_BYTE,
             (level != 1 && storage && gles.textureSwizzle != 0) ? std::uint32_t(kGLFormatUseStorage) : 0u, 7, 1};
    f[14] = {GL_R16, GL_RED, GL_UNSIGNED_SHORT, S, 7, 2};
    f[15] = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S, 3, 2};
    f[16] = {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S, 4, 2};
    f[17] = {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 4, 2};
    // Same GL format as row 17, with red and blue exchanged through set 6.
    f[18] = {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 6, 2};
    f[19] = {GL_R16F, GL_RED, half, S + kGLFormatFloat16, 1, 2};
    f[20] = {GL_RG16F, GL_RG, half, S + kGLFormatFloat16, 2, 4};
    f[21] = {GL_RGBA16F, GL_RGBA, half, S + kGLFormatFloat16, 4, 8};
    f[22] = {GL_R32F, GL_RED, GL_FLOAT, S + kGLFormatFloat32, 1, 4};
    f[23] = {GL_RG32F, GL_RG, GL_FLOAT, S + kGLFormatFloat32, 2, 8};
    f[24] = {GL_RGB32F, GL_RGB, GL_FLOAT, S + kGLFormatFloat32, 3, 12};
    f[25] = {GL_RGBA32F, GL_RGBA, GL_FLOAT, S + kGLFormatFloat32, 4, 16};
    f[26] = {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, S, 3, 4};
    // Integer textures need the _INTEGER pixel formats; GL rejects plain GL_RED or GL_RGBA for
    // them.
    f[27] = {GL_R32I, GL_RED_INTEGER, GL_INT, S + kGLFormatInteger, 1, 4};
    f[28] = {GL_RG32I, GL_RG_INTEGER, GL_INT, S + kGLFormatInteger, 2, 8};
    f[29] = {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S + kGLFormatInteger, 4, 16};
    f[30] = {depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S + kGLFormatDepth, 4, 2};
    // Row 31 takes the best depth format the device has: packed depth and stencil, then 24-bit
    // depth, then the 16-bit format of row 30. The row number stays the same, so users of the
    // depth map need no case of their own.
    if (gles.hasPackedDepthStencil)
        f[31] = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, S + kGLFormatDepth + stencilBit, 4, 3};
    else if (gles.hasDepth24)
        f[31] = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, S + kGLFormatDepth + stencilBit, 4, 3};
    else
        f[31] = {depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S + kGLFormatDepth + stencilBit, 4, 3};
    f[32] = {GL_STENCIL_INDEX8, 0, 0, S + stencilBit, 4, 1};
    f[33] = {0x8ED1, 0, 0, S, 4, 0};

    // Compressed rows leave pixel format and type at 0, because compressed uploads pass the
    // internal format instead.
    const std::uint32_t s3tc[3] = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                                   GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
    const std::uint32_t s3tcSRGB[3] = {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT,
                                       GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT};
    const std::uint32_t s3tcSwizzle[3] = {3, 4, 4};
    const std::uint32_t s3tcBytes[3] = {8, 16, 16};
    // Linear formats take the even rows 34, 36 and 38, each followed by its sRGB form, which is
    // the pairing SRGBTwin relies on. Without sRGB S3TC the odd row repeats the linear format.
    // Bytes count a 4 x 4 block, so a 16 x 16 DXT1 image is 4 x 4 x 8 = 128 bytes.
    for (int i = 0; i < 3; ++i)
    {
        f[34 + 2 * i] = {s3tc[i], 0, 0, D, s3tcSwizzle[i], s3tcBytes[i]};
        f[35 + 2 * i] = {gles.hasSRGBCompressedS3TC ? s3tcSRGB[i] : s3tc[i], 0, 0, D, s3tcSwizzle[i], s3tcBytes[i]};
    }
    const std::uint32_t pvrtc[4] = {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG,
                                    GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG};
    const std::uint32_t pvrtcSwizzle[4] = {3, 3, 4, 4};
    // The sRGB constants follow one another, so the index is added to the first; for i = 2 that
    // gives 0x8A56 in row 45. RowOfGLInternalFormat lists the same four values.
    for (int i = 0; i < 4; ++i)
    {
        f[40 + 2 * i] = {pvrtc[i], 0, 0, S + 1, pvrtcSwizzle[i], 32};
        f[41 + 2 * i] = {gles.hasSRGBPVRTC ? 0x8A54u + i : pvrtc[i], 0, 0, S + 1, pvrtcSwizzle[i], 32};
    }
    f[48] = {GL_ATC_RGB_AMD, 0, 0, S + 1, 3, 8};
    f[49] = {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, S + 1, 4, 16};
    // Level 1 uses ETC1 and other levels use ETC2, whose decoders also read ETC1 data. ETC1 has no
    // sRGB form, so at level 1 both rows hold the same format.
    f[50] = {std::uint32_t(level == 1 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2), 0, 0, E, 3, 16};
    f[51] = {std::uint32_t(level == 1 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_SRGB8_ETC2), 0, 0, E, 3, 16};
    const std::uint32_t etc2[6] = {GL_COMPRESSED_RGB8_ETC2,
                                   GL_COMPRESSED_SRGB8_ETC2,
                                   GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2,
                                   GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2,
                                   GL_COMPRESSED_RGBA8_ETC2_EAC,
                                   GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC};
    const std::uint32_t etc2Swizzle[6] = {3, 3, 4, 4, 4, 4};
    const std::uint32_t etc2Bytes[6] = {8, 8, 8, 8, 16, 16};
    // Linear and sRGB alternate through rows 52 to 57, so the list order matters to SRGBTwin.
    for (int i = 0; i < 6; ++i)
        f[52 + i] = {etc2[i], 0, 0, E, etc2Swizzle[i], etc2Bytes[i]};
    const std::uint32_t eac[4] = {GL_COMPRESSED_R11_EAC, GL_COMPRESSED_SIGNED_R11_EAC, GL_COMPRESSED_RG11_EAC,
                                  GL_COMPRESSED_SIGNED_RG11_EAC};
    const std::uint32_t eacSwizzle[4] = {1, 1, 2, 2};
    const std::uint32_t eacBytes[4] = {8, 8, 16, 16};
    // These neighbours are unsigned and signed, not linear and sRGB, so SRGBTwin must leave rows
    // 58 to 61 alone.
    for (int i = 0; i < 4; ++i)
        f[58 + i] = {eac[i], 0, 0, E, eacSwizzle[i], eacBytes[i]};
    // Fills rows 62 to 73 in pairs: i = 2 puts linear 6 x 6 in row 66 and its sRGB form in row 67.
    for (int i = 0; i < 6; ++i)
    {
        f[62 + 2 * i] = {kAstcLinear[i], 0, 0, S + 1, 4, 16};
        f[63 + 2 * i] = {kAstcSRGB[i], 0, 0, S + 1, 4, 16};
    }

    for (int i = 0; i < 62; ++i)
        m_TextureRows[i] = kTextureFormatRows[i];
    for (int i = 0; i < 23; ++i)
        m_RenderTextureRows[i] = kRenderTextureFormatRows[i];
    for (int i = 0; i < 3; ++i)
        m_DepthRows[i] = kDepthFormatRows[i];

    // Indexed by texture dimension. Dimensions 0 and 1 have no target, and 3 and 5 have one only
    // if the device supports volumes or 2D arrays.
    m_TextureTargets[0] = X;
    m_TextureTargets[1] = X;
    m_TextureTargets[2] = GL_TEXTURE_2D;
    m_TextureTargets[3] = caps.has3DTexture ? GL_TEXTURE_3D : X;
    m_TextureTargets[4] = GL_TEXTURE_CUBE_MAP;
    m_TextureTargets[5] = caps.has2DArrayTexture ? GL_TEXTURE_2D_ARRAY : X;

    // Entry 1 is the half float constant chosen above, so it depends on the level.
    const std::uint32_t vertexTypes[5] = {GL_FLOAT, half, GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    for (int i = 0; i < 5; ++i)
        m_VertexTypes[i] = vertexTypes[i];

    // The position is the index callers pass, so entries may not be reordered on their own.
    const std::uint32_t bufferTargets[14] = {
        GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER,     GL_COPY_WRITE_BUFFER,        GL_COPY_READ_BUFFER,
        GL_PIXEL_PACK_BUFFER,    GL_PIXEL_UNPACK_BUFFER, GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
        GL_PARAMETER_BUFFER_ARB, GL_QUERY_BUFFER,     GL_UNIFORM_BUFFER,           GL_TRANSFORM_FEEDBACK_BUFFER,
        GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER,
    };
    for (int i = 0; i < 14; ++i)
        m_BufferTargets[i] = bufferTargets[i];

    const std::uint32_t khrTypes[11] = {GL_BUFFER,           GL_SHADER,  GL_PROGRAM, GL_VERTEX_ARRAY,
                                        GL_QUERY,            GL_PROGRAM_PIPELINE, GL_TRANSFORM_FEEDBACK,
                                        GL_SAMPLER,          GL_TEXTURE, GL_RENDERBUFFER, GL_FRAMEBUFFER};
    const std::uint32_t extTypes[6] = {GL_BUFFER_OBJECT_EXT,       GL_SHADER_OBJECT_EXT, GL_PROGRAM_OBJECT_EXT,
                                       GL_VERTEX_ARRAY_OBJECT_EXT, GL_QUERY_OBJECT_EXT,  GL_PROGRAM_PIPELINE_OBJECT_EXT};
    // Without KHR_debug, the first six object types need the EXT names; the rest use the same
    // constant either way. Type 0 then becomes GL_BUFFER_OBJECT_EXT, while type 8 stays
    // GL_TEXTURE.
    for (int i = 0; i < 11; ++i)
        m_DebugTypes[i] = (!hasKHRDebug && i < 6) ? extTypes[i] : khrTypes[i];

    // Without separate targets both entries are GL_FRAMEBUFFER, so binding for drawing also
    // replaces the framebuffer bound for reading.
    const bool separate = gles.hasMultisampleBlit;
    m_FramebufferTargets[0] = separate ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_FramebufferTargets[1] = separate ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
}

// The format has to be from 0 to 61, as the index is not checked. Format 4 gives row 3, or row 4
// when sRGB is asked for.
std::uint32_t TranslationTablesGLES::RowOfTextureFormat(int format, bool sRGB) const
{
    std::uint32_t row = m_TextureRows[format];
    return sRGB ? SRGBTwin(row) : row;
}

std::uint32_t TranslationTablesGLES::RowOfRenderTextureFormat(int format, bool sRGB) const
{
    std::uint32_t row = m_RenderTextureRows[format];
    // kNoFormatRow is a marker and not a row, so it is kept away from the twin lookup.
    return (sRGB && row != kNoFormatRow) ? SRGBTwin(row) : row;
}

// The twin sits right after its linear row. Rows without one, such as the float row 21, return
// themselves, and so do rows that are already sRGB: 3 gives 4, and 4 gives 4 again.
std::uint32_t TranslationTablesGLES::SRGBTwin(std::uint32_t row)
{
    switch (row)
    {
    case 1: case 3: case 5: case 7: case 9:
    case 34: case 36: case 38: case 40: case 42: case 44: case 46:
    case 50: case 52: case 54: case 56:
        return row + 1;
    default:
        // Only even ASTC rows are linear: 66 gives 67, and 67 falls through unchanged.
        if (row >= 62 && row <= 72 && (row % 2) == 0)
            return row + 1;
        return row;
    }
}

// Works from fixed row numbers and not from the rows Build filled. Several GL formats can share a
// row, and where several rows share a GL format only one is returned: GL_RGBA4 gives 17, never 18,
// so the swizzle of the first lookup may be lost on the way back.
std::uint32_t TranslationTablesGLES::RowOfGLInternalFormat(std::uint32_t internalFormat)
{
    switch (internalFormat)
    {
    case GL_ALPHA: case GL_ALPHA8: return 13;
    case GL_ALPHA16: return 14;
    case GL_RGB8: return 1;
    case GL_RGBA4: return 17;
    case GL_RGB5_A1: return 16;
    case GL_RGB10_A2: return 11;
    case GL_DEPTH_COMPONENT16: case GL_DEPTH_COMPONENT16_NONLINEAR_NV: return 30;
    case GL_DEPTH_COMPONENT24: case GL_DEPTH24_STENCIL8: return 31;
    case GL_R16: case GL_R16F: return 19;
    case GL_R32F: return 22;
    case GL_RG16F: return 20;
    case GL_RG32F: return 23;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: return 34;
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT: return 35;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: return 36;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT: return 37;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: return 38;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT: return 39;
    case GL_ATC_RGB_AMD: return 48;
    case GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD: return 49;
    case GL_RGBA32F: return 25;
    case GL_RGB32F: return 24;
    case GL_RGBA16F: return 21;
    case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG: return 40;
    case 0x8A54: return 41;
    case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG: return 42;
    case 0x8A55: return 43;
    case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG: return 44;
    case 0x8A56: return 45;
    case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG: return 46;
    case 0x8A57: return 47;
    case GL_R11F_G11F_B10F: return 26;
    case GL_SRGB8: return 2;
    case GL_SRGB_ALPHA_EXT: case GL_SRGB8_ALPHA8: return 4;
    case GL_RGB565: return 15;
    case GL_ETC1_RGB8_OES: return 50;
    case GL_COMPRESSED_R11_EAC: return 58;
    case GL_COMPRESSED_SIGNED_R11_EAC: return 59;
    case GL_COMPRESSED_RG11_EAC: return 60;
    case GL_COMPRESSED_SIGNED_RG11_EAC: return 61;
    case GL_COMPRESSED_RGB8_ETC2: return 52;
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2: return 54;
    case GL_COMPRESSED_RGBA8_ETC2_EAC: return 56;
    case GL_BGRA8_EXT: return 7;
    default:
        // The inverse of the ASTC loop in Build: a match at i = 3 gives row 68 for linear and 69
        // for sRGB.
        for (std::uint32_t i = 0; i < 6; ++i)
        {
            if (internalFormat == kAstcLinear[i])
                return 62 + 2 * i;
            if (internalFormat == kAstcSRGB[i])
                return 63 + 2 * i;
        }
        // A format not listed is treated as row 3, the GL_RGBA8 row, so callers get no sign that
        // it was unknown.
        return 3;
    }
}

namespace GLTables
{
namespace
{
// Both ends of the range, 0 and 8, mean GL_ALWAYS.
constexpr std::uint32_t kCompare[9] = {GL_ALWAYS, GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr std::uint32_t kStencilOps[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                          GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
constexpr std::uint32_t kBlendFactors[11] = {
    GL_ZERO,      GL_ONE,           GL_DST_COLOR,           GL_SRC_COLOR,           GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA,     GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
    GL_ONE_MINUS_SRC_ALPHA,
};
// Entries 0 to 4 are the core equations, 5 to 20 have no GL counterpart, and the advanced ones run
// from 21, GL_MULTIPLY_KHR, to 35. The advanced ones work only where the device supports advanced
// blending.
constexpr std::uint32_t kBlendEquations[36] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X,
    GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR, GL_COLORDODGE_KHR,
    GL_COLORBURN_KHR, GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR, GL_HSL_HUE_KHR,
    GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR,
};
constexpr std::uint32_t kStages[6] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                      GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
// Kept in the order of kStages, so one stage number serves both arrays.
constexpr const char* kStageNames[6] = {"vertex shader",
                                        "tessellation control shader",
                                        "tessellation evaluation shader",
                                        "geometry evaluation shader",
                                        "fragment evaluation shader",
                                        "compute evaluation shader"};
// Topology 2 has no GL primitive and gives the invalid marker.
constexpr std::uint32_t kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, X, GL_LINES, GL_LINE_STRIP, GL_POINTS};
constexpr std::uint32_t kBlitSelectors[3] = {0, X, GL_BACK};
// The first index tells whether the texture has mips. Filter 2 blends between mips and so is
// invalid without them, which is why SetTextureParams lowers it to 1 in that case.
constexpr std::uint32_t kMinFilters[2][3] = {{GL_NEAREST, GL_LINEAR, X},
                                             {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                              GL_LINEAR_MIPMAP_LINEAR}};
// Magnification never uses mips, so filter 2 is plain GL_LINEAR here.
constexpr std::uint32_t kMagFilters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
constexpr std::uint32_t kWrapModes[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
constexpr std::uint32_t kBlitMasks[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
constexpr std::uint32_t kCapabilities[27] = {
    GL_BLEND,
    GL_COLOR_LOGIC_OP,
    GL_CULL_FACE,
    GL_DEBUG_OUTPUT,
    GL_DEBUG_OUTPUT_SYNCHRONOUS,
    GL_DEPTH_CLAMP,
    GL_DEPTH_TEST,
    GL_DITHER,
    GL_FRAMEBUFFER_SRGB,
    GL_LINE_SMOOTH,
    GL_MULTISAMPLE,
    GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_OFFSET_LINE,
    GL_POLYGON_OFFSET_POINT,
    GL_POLYGON_SMOOTH,
    GL_PRIMITIVE_RESTART,
    GL_PRIMITIVE_RESTART_FIXED_INDEX,
    GL_RASTERIZER_DISCARD,
    GL_SAMPLE_ALPHA_TO_COVERAGE,
    GL_SAMPLE_ALPHA_TO_ONE_EXT,
    GL_SAMPLE_COVERAGE,
    GL_SAMPLE_SHADING,
    GL_SAMPLE_MASK,
    GL_SCISSOR_TEST,
    GL_STENCIL_TEST,
    GL_TEXTURE_CUBE_MAP_SEAMLESS,
    GL_PROGRAM_POINT_SIZE,
};
// Each set names the source of red, green, blue and alpha in turn. Set 1 reads a one-channel
// texture as (r, 0, 0, 1), and set 7 as (0, 0, 0, r), which is how alpha kept in a red channel is
// read.
constexpr std::uint32_t kSwizzles[9][4] = {
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},  {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},  {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},
    {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE},
};
// Counts 1 to 4 use bits 2 and 3, and types use bits 4 to 6, so with a kind below 4 they combine
// without overlap: kind 1, count 3 and type 3 give 1 + 8 + 32 = 41. A count of 0 gives 3, which
// falls in the kind's bits.
constexpr std::uint32_t kAttributeCountBits[5] = {3, 0, 4, 8, 12};
constexpr std::uint32_t kAttributeTypeBits[5] = {0, 16, 48, 32, 64};
// Each entry is a single bit, so the results for several kinds can be joined with or. The value 16
// is skipped: kind 3 gives 8 and kind 4 gives 32.
constexpr std::uint32_t kBarriers[13] = {1, 2, 4, 8, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};
}  // namespace

// Like the other lookups here that read an array, this does not check its index, so callers must
// pass a value within the table: 0 to 8 in this case.
std::uint32_t CompareFunction(int v) { return kCompare[v]; }
std::uint32_t StencilOperation(int v) { return kStencilOps[v]; }
std::uint32_t BlendFactor(int v) { return kBlendFactors[v]; }
std::uint32_t BlendEquation(int v) { return kBlendEquations[v]; }
std::uint32_t ShaderStage(int stage) { return kStages[stage]; }
// Searches kStages backwards from GL constant to stage number, so GL_FRAGMENT_SHADER gives 4. An
// unknown type gives the invalid marker, which must not be used as an index.
std::uint32_t ShaderStageOfGLType(std::uint32_t glType)
{
    for (std::uint32_t i = 0; i < 6; ++i)
        if (kStages[i] == glType)
            return i;
    return X;
}
const char* ShaderStageName(int stage) { return kStageNames[stage]; }
std::uint32_t Topology(int v) { return kTopologies[v]; }
std::uint32_t BlitBufferSelector(int v) { return kBlitSelectors[v]; }
// GL numbers its colour attachments in a row, so attachment 2 is GL_COLOR_ATTACHMENT0 + 2.
std::uint32_t ColorAttachment(int v) { return GL_COLOR_ATTACHMENT0 + v; }
std::uint32_t MinFilter(bool mipmapped, int filter) { return kMinFilters[mipmapped ? 1 : 0][filter]; }
std::uint32_t MagFilter(int filter) { return kMagFilters[filter]; }
std::uint32_t WrapMode(int v) { return kWrapModes[v]; }
std::uint32_t BlitMask(int v) { return kBlitMasks[v]; }
std::uint32_t Capability(int v) { return kCapabilities[v]; }
// Any value other than 0 skips the decode.
std::uint32_t SRGBDecode(int v) { return v == 0 ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT; }
// Points at four entries of a constant table, so the result stays valid and must not be freed.
const std::uint32_t* Swizzle(int set) { return kSwizzles[set]; }
// The kind is used as its own bit pattern, so unlike the count and type it needs no table.
std::uint32_t AttributeKindBits(int kind) { return static_cast<std::uint32_t>(kind); }
std::uint32_t AttributeCountBits(int count) { return kAttributeCountBits[count]; }
std::uint32_t AttributeTypeBits(int type) { return kAttributeTypeBits[type]; }
std::uint32_t MemoryBarrier(int kind) { return kBarriers[kind]; }
}  // namespace GLTables
