// The GL storage behind textures and render surfaces, and the copies out of
// the current render target: render-texture format probing, uploads with
// software conversion, surface storage and aliasing, resolves, grabs and
// readbacks.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ScreenBlitterGLES.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace
{
// Levels 6 to 13 count as desktop GL and 2 to 4 as ES 3. Level 1 falls in neither range, so
// callers gate its features on extension names instead.
bool IsDesktopLevel(int level)
{
    return level >= 6 && level <= 13;
}

bool IsES3Level(int level)
{
    return level >= 2 && level <= 4;
}

// Half and full floats count alike. Resolves, grabs and readbacks use this to tell float targets
// from fixed-point ones.
bool IsFloatRow(const GLFormatRow& row)
{
    return (row.flags & (kGLFormatFloat32 | kGLFormatFloat16)) != 0;
}

// The clamp matters for non-square textures: at level 6 a 256 x 16 image has width 4, while 16 >>
// 6 is 0 and becomes 1.
int MipSize(int size, int mip)
{
    return std::max(1, size >> mip);
}

void ReportGLESError(const char* message)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

// A 16 x 16 texture of the format's row as the only colour attachment.
bool TryRenderTextureFormat(DispatchTableGLES& api, int format)
{
    const std::uint32_t row = api.Tables().RowOfRenderTextureFormat(format, false);
    // Both kNoFormatRow and row 0 mean there is nothing to create, so the format fails before any
    // GL object is made.
    if (row == kNoFormatRow || row == 0)
        return false;
    GLESEntryPoints& gl = api.api;
    GLuint texture = api.GenTexture();
    api.CreateTexture(texture, 2, row, 1, 16, 16, 1);
    // The draw binding is remembered because the trial replaces it. Each exit below this point
    // must put it back.
    const GLuint previous = api.GetBoundFramebuffer(0);
    GLuint framebuffer = api.GenFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    gl.glFramebufferTexture2D(api.Tables().FramebufferTarget(0), GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Completeness of this framebuffer is the whole test; nothing is drawn or read back.
    const bool complete = api.CheckFramebuffer(framebuffer);
    // An unknown previous binding cannot be bound again, so framebuffer 0 takes its place.
    GLuint back = previous == kGLInvalidName ? 0 : previous;
    api.BindFramebuffer(0, back);
    // The trial framebuffer is no longer bound when it is deleted, and it goes before the texture
    // attached to it.
    api.DeleteFramebuffer(framebuffer, back);
    api.DeleteTextureObject(texture);
    return complete;
}

// Every 4-byte pixel's bytes in reverse order.
void ReverseBytes(std::uint8_t* pixels, std::size_t count)
{
    // The count is in pixels, not bytes, and the work is done in place: bytes 1 2 3 4 become 4 3 2
    // 1.
    for (std::size_t i = 0; i < count; ++i, pixels += 4)
    {
        std::swap(pixels[0], pixels[3]);
        std::swap(pixels[1], pixels[2]);
    }
}
}  // namespace

// Fills the render-texture support table in two stages. Cheap gates on level and extensions come
// first, and a trial framebuffer is built only for formats that pass their gate. It needs a
// current GL context, and level, hasNativeDepthTexture, hasShadowSamplers, hasRenderToTexture and
// maxMRTs must already be set in caps.
void ProbeRenderTextureFormatsGLES(DispatchTableGLES& api, GraphicsCaps& caps)
{
    const int level = caps.gles.level;
    const bool desktop = IsDesktopLevel(level), es3 = IsES3Level(level), clamped = caps.gles.isForceClamped;
    auto has = [&](const char* name) { return api.HasExtension(name); };
    // Desktop and ES 3 levels pass without looking at extensions. Elsewhere an extension counts
    // only when the level is not force-clamped, so a clamped device behaves like the plain level.
    const bool rg = desktop || es3 || (!clamped && (has("GL_EXT_texture_rg") || has("GL_ARB_texture_rg")));
    const bool floatBuffers =
        desktop || es3 ||
        (!clamped && (has("GL_EXT_color_buffer_float") || has("GL_ARB_texture_float") || has("WEBGL_color_buffer_float")));
    const bool halfBuffers =
        desktop || es3 || (!clamped && (has("GL_EXT_color_buffer_half_float") || has("GL_ARB_texture_float")));
    const bool packedFloat =
        desktop || es3 ||
        (!clamped && ((has("GL_APPLE_color_buffer_packed_float") && has("GL_APPLE_texture_packed_float")) ||
                      has("GL_EXT_packed_float")));
    const bool rgb10a2 = level != 1 || has("GL_EXT_texture_type_2_10_10_10_REV");
    auto trial = [&](int format) { return TryRenderTextureFormat(api, format); };

    // Entries 7, 9, 20 and 21 are not written here and keep whatever value the caller left in
    // them.
    bool* s = caps.supportsRenderTextureFormat;
    s[0] = true;
    s[1] = caps.hasNativeDepthTexture;
    // The short circuit keeps the trial from running when the gate is closed, so no texture of an
    // unsupported format is requested from GL.
    s[2] = halfBuffers && trial(2);
    s[3] = caps.hasShadowSamplers;
    for (int f : {4, 5, 6})
        s[f] = trial(f);
    s[8] = rgb10a2 && trial(8);
    s[10] = false;
    s[11] = floatBuffers && trial(11);
    // Formats 12 and 14 need the two-channel gate as well as the float one; 13 and 15 below pair
    // it with the half-float gate.
    for (int f : {12, 14})
        s[f] = floatBuffers && rg && trial(f);
    for (int f : {13, 15})
        s[f] = halfBuffers && rg && trial(f);
    // This entry follows the gate alone, without a trial framebuffer.
    s[16] = rg;
    for (int f : {17, 18, 19})
        s[f] = level != 1 && trial(f);
    s[22] = packedFloat && trial(22);

    // Both lighting loops rebuild positions from a sampled scene depth and
    // draw into 8-bit colour targets; deferred shading also writes its four
    // G-buffer targets in one pass.
    const bool lightingLoops = caps.hasRenderToTexture && caps.hasNativeDepthTexture && s[0];
    caps.hasPrePassRenderLoop = lightingLoops;
    // With three colour targets the pre-pass loop stays available while deferred shading is turned
    // off.
    caps.hasDeferredShading = lightingLoops && caps.maxMRTs >= 4;
}

void GfxDeviceGLES::ProbeRenderTextureFormats()
{
    ProbeRenderTextureFormatsGLES(*m_Api, m_Api->Caps());
}

// Picks the format the pixels are stored in. A result equal to the argument means the data can go
// to GL unchanged; any other result tells the upload methods to convert first, so both upload
// paths must ask here to agree on the stored layout.
int GfxDeviceGLES::GetUploadFormat(int format) const
{
    const GraphicsCaps& caps = m_Api->Caps();
    // This test precedes the switch so that an unsupported compressed format always ends as
    // RGBA32, the format its decompressed pixels are uploaded in.
    if (IsCompressedFormatUnsupported(TextureFormat(format)))
        return ToInt(TextureFormat::RGBA32);
    if (caps.gles.textureSwizzle != 2 && format == 1 && IsDesktopLevel(caps.gles.level))
        return 4;
    switch (format)
    {
    case 2: return 13;
    case 5: return 4;
    case 8: return 3;
    case 14: return caps.supportsTextureFormat[14] ? 14 : 4;
    // The choice falls through in order: 6 if supported, otherwise 20, and 4 when neither is
    // available.
    case 6: return caps.supportsTextureFormat[6] ? 6 : (caps.supportsTextureFormat[20] ? 20 : 4);
    default: return format;
    }
}

// Creates the storage and fills each face or slice, mip by mip. Data holds one full mip chain per
// image, with images faceStride bytes apart. The result counts bytes in the upload format,
// including levels the storage did not keep, and is 0 when there is no GL format or no data.
std::size_t GfxDeviceGLES::UploadTextureWithConversion(TextureGLES& record, int format, const std::uint8_t* data,
                                                       std::size_t dataSize, std::size_t faceStride, int width,
                                                       int height, int depth, int mipCount, bool sRGB)
{
    const TranslationTablesGLES& tables = m_Api->Tables();
    const int dimension = record.dimension;
    m_DeviceState->BindTexture(0, record.name, dimension, kBuiltinSamplerNone);
    const TextureFormat source = TextureFormat(format);
    const bool decompress = IsCompressedFormatUnsupported(source);
    if (decompress)
        PrintUnsupportedFormatWarning(source);

    const int upload = GetUploadFormat(format);
    const std::uint32_t rowIndex = tables.RowOfTextureFormat(upload, sRGB);
    // Leaving here keeps the size, format row and mip count of the record as they were, since they
    // are assigned only below.
    if (rowIndex == kNoFormatRow)
    {
        ReportGLESError("Texture upload: the format has no GL format on this device");
        return 0;
    }
    const bool volume = dimension == 3;
    const bool array = dimension == 5;
    record.formatRow = rowIndex;
    record.width = width;
    record.height = height;
    // A cube records its six faces as depth, whatever depth the caller passed.
    record.depth = dimension == 4 ? 6 : depth;
    // The storage may hold fewer levels than asked for. The record stores the real count, and the
    // loop below uploads only levels under it.
    const int kept = m_Api->CreateTexture(record.name, dimension, rowIndex, mipCount, width, height, depth);
    record.mipCount = kept;
    // The swizzle of the row the pixels are stored in: a converted upload
    // (BGR24 stored as RGB24) must not be reordered a second time.
    m_Api->ApplyFormatSwizzle(record.name, dimension, rowIndex, DispatchTableGLES::SwizzleSource::Uploaded);
    // Null data is a valid request for storage without contents, so the texture and its record are
    // complete at this point.
    if (data == nullptr)
        return 0;

    std::vector<std::uint8_t> buffer;
    // The scratch buffer is sized once for level 0, the largest, and reused by each smaller level.
    // When no conversion is needed it stays empty and pixels point straight into the caller's
    // data.
    if (decompress || upload != format)
    {
        const int block = std::max(1, GetTextureFormatBlockSize(TextureFormat(upload)));
        // Sizes round up to whole blocks: with a block of 4, a width of 10 gives (10 + 3) / 4 * 4
        // = 12.
        const int w = (width + block - 1) / block * block, h = (height + block - 1) / block * block;
        buffer.resize(std::size_t(CalculateImageSize(w, h, TextureFormat(upload))) * (volume ? depth : 1));
    }
    // A volume counts as one image because its slices lie together inside each mip level, while
    // cube faces and array slices each carry their own mip chain.
    const int images = dimension == 4 ? 6 : (array ? depth : 1);
    std::size_t uploaded = 0;
    for (int i = 0; i < images; ++i)
    {
        const std::size_t faceStart = faceStride * std::size_t(i);
        // Stops before a pointer past the end of the data is formed. A face starting exactly at
        // the end passes here and is caught by the size check on its first level.
        if (faceStart > dataSize)
            break;
        const std::uint8_t* p = data + faceStart;
        const std::uint8_t* end = data + dataSize;
        for (int j = 0; j < mipCount; ++j)
        {
            const int w = MipSize(width, j), h = MipSize(height, j);
            // Depth shrinks with the level only for volumes. An array keeps its slice count at
            // each level, and its slices are visited by the outer loop.
            const int d = volume ? MipSize(depth, j) : 1;
            // Measured in the source format, because this is what the level occupies in the
            // caller's data. The upload size further down can differ after conversion.
            const std::size_t sourceBytes = std::size_t(CalculateImageSize(w, h, source)) * d;
            // Pixel data comes from outside: never read past its end.
            if (sourceBytes > std::size_t(end - p))
            {
                // Levels uploaded before the shortage stay in the texture, and their byte count is
                // returned.
                ReportGLESError("Texture upload: the data is shorter than the mip chain it describes");
                return uploaded;
            }
            const std::uint8_t* pixels = p;
            if (decompress)
            {
                DecompressNativeTextureFormat(source, w, h, p, sourceBytes, w, h, buffer.data());
                if (format == 11 || format == 12)
                    ReverseBytes(buffer.data(), std::size_t(w) * h);
                pixels = buffer.data();
            }
            else if (upload != format)
            {
                // The slices of a volume are treated as one tall image so that a single blit
                // converts them all: 8 x 8 x 4 is handled as 8 x 32. The const_cast only satisfies
                // the constructor, as this image is the source of the blit.
                ImageReference from(w, h * d, GetRowBytesFromWidthAndFormat(w, source), source, const_cast<std::uint8_t*>(p));
                ImageReference to(w, h * d, GetRowBytesFromWidthAndFormat(w, TextureFormat(upload)), TextureFormat(upload),
                                  buffer.data());
                to.BlitImage(from, ImageBlitMode::Copy);
                pixels = buffer.data();
            }
            const std::size_t bytes = std::size_t(CalculateImageSize(w, h, TextureFormat(upload))) * d;
            // A level beyond the kept ones is skipped in GL but still counted and stepped over, so
            // the position in the source follows the described chain.
            if (j < kept)
                m_Api->UploadTextureSubImage(record.name, dimension, i, j, w, h, d, rowIndex, pixels, bytes);
            uploaded += bytes;
            p += sourceBytes;
        }
    }
    return uploaded;
}

// Writes a rectangle of one level of an existing 2D texture without creating storage. No data
// length is passed, so the caller must supply the full rectangle, tightly described by width,
// height and format.
void GfxDeviceGLES::UploadTextureSubImageWithConversion(GLuint name, int format, const std::uint8_t* data,
                                                        int mipLevel, int x, int y, int width, int height)
{
    const TranslationTablesGLES& tables = m_Api->Tables();
    m_DeviceState->BindTexture(0, name, 2, kBuiltinSamplerNone);
    const int upload = GetUploadFormat(format);
    // The linear row is enough here: storage already exists, and only the row's transfer format,
    // type and swizzle are used.
    const std::uint32_t rowIndex = tables.RowOfTextureFormat(upload, false);
    // Unlike the full upload, a missing format or null data is ignored without a log entry.
    if (rowIndex == kNoFormatRow || data == nullptr)
        return;
    const GLFormatRow& row = tables.FormatRow(rowIndex);
    // The texture may have been made by another path (a render surface, an
    // earlier upload of the record): the rows written now decide how it samples.
    m_Api->ApplyFormatSwizzle(name, 2, rowIndex, DispatchTableGLES::SwizzleSource::Uploaded);
    if (upload == format)
    {
        m_Api->api.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.format, row.type, data);
        return;
    }
    const TextureFormat source = TextureFormat(format);
    // The buffer covers at least one block in each direction, so a 2 x 2 update in a format with 4
    // x 4 blocks still has room for the whole block.
    const int block = std::max(1, GetTextureFormatBlockSize(TextureFormat(upload)));
    std::vector<std::uint8_t> buffer(std::size_t(CalculateImageSize(std::max(width, block), std::max(height, block),
                                                                    TextureFormat(upload))));
    if (IsCompressedFormatUnsupported(source))
        DecompressNativeTextureFormat(source, width, height, data, std::size_t(CalculateImageSize(width, height, source)),
                                      width, height, buffer.data());
    else
    {
        ImageReference from(width, height, GetRowBytesFromWidthAndFormat(width, source), source,
                            const_cast<std::uint8_t*>(data));
        ImageReference to(width, height, GetRowBytesFromWidthAndFormat(width, TextureFormat(upload)),
                          TextureFormat(upload), buffer.data());
        to.BlitImage(from, ImageBlitMode::Copy);
    }
    m_Api->api.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.format, row.type, buffer.data());
}

// Texture uploads of the device interface.

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::uint32_t dataSize,
                                    const GfxTextureUploadDesc& desc)
{
    // Formats that need no conversion take the direct path of the texture table. Only the others
    // pay for the scratch buffer and per-level conversion.
    if (GetUploadFormat(desc.format) == desc.format && !IsCompressedFormatUnsupported(TextureFormat(desc.format)))
    {
        m_Textures->UploadTexture(texture, dimension, data, dataSize, desc);
        return;
    }
    TextureGLES& record = m_Textures->GetOrCreate(texture, dimension);
    // The face stride is 0 because a 2D or volume texture is a single image starting at the
    // beginning of the data.
    UploadTextureWithConversion(record, desc.format, data, dataSize, 0, desc.width, desc.height, desc.depth,
                                desc.mipCount, desc.colorSpace == 1);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const std::uint8_t* data, std::uint32_t faceDataSize, int faceSize,
                                      const GfxTextureUploadDesc& desc)
{
    TextureGLES& record = m_Textures->GetOrCreate(texture, 4);
    // The face size is widened before the multiplication, so six large faces cannot wrap a 32-bit
    // total. The same value serves as the distance between faces.
    UploadTextureWithConversion(record, desc.format, data, std::size_t(faceDataSize) * 6, faceDataSize, faceSize,
                                faceSize, 1, desc.mipCount, desc.colorSpace == 1);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const std::uint8_t* data, std::uint32_t dataSize,
                                    const GfxTextureUploadDesc& desc)
{
    UploadTexture2D(texture, 3, data, dataSize, desc);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint32_t sliceSize,
                                         const GfxTextureUploadDesc& desc)
{
    TextureGLES& record = m_Textures->GetOrCreate(texture, 5);
    // Each slice is sliceSize bytes long and holds its own mip chain, which makes sliceSize the
    // stride. The product is computed in size_t for the same reason as for cubes.
    UploadTextureWithConversion(record, desc.format, data, std::size_t(sliceSize) * std::max(desc.depth, 1), sliceSize,
                                desc.width, desc.height, desc.depth, desc.mipCount, desc.colorSpace == 1);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, int mipLevel, const RectInt& rect,
                                           int format, int)
{
    const TextureGLES* record = m_Textures->Find(texture);
    // An unknown id, or a record without a GL name, has no storage to update, so the call does
    // nothing.
    if (record == nullptr || record->name == 0)
        return;
    UploadTextureSubImageWithConversion(record->name, format, data, mipLevel, rect.x, rect.y, rect.width, rect.height);
}

// Render-surface storage.

void GfxDeviceGLES::PrepareRenderSurface(RenderSurface* surface)
{
    // Starts the reference count for the storage with this surface as its first owner.
    // AliasSurfaceStorage raises it and DestroyRenderSurfaceStorage lowers it.
    surface->sharedCount = new int(1);
    // The inner max keeps the upper bound at 1 or more, since std::clamp requires a lower bound
    // that does not exceed the upper one. A request for 8 samples on a device with 4 becomes 4.
    surface->samples = std::clamp(surface->samples, 1, std::max(1, m_Api->Caps().gles.maxSamples));
    if (surface->textureID != 0 && surface->renderbuffer == 0)
    {
        // The record must exist before CreateSurfaceStorage runs, because that method only looks
        // it up and falls back to a renderbuffer when it finds none.
        TextureGLES& record = m_Textures->GetOrCreate(surface->textureID, surface->dim);
        record.formatRow = surface->formatRow;
    }
}

// Returns a new renderbuffer that the caller must delete. The GL renderbuffer binding is left at
// 0, not at its earlier value.
GLuint GfxDeviceGLES::CreateRenderbuffer(int samples, std::uint32_t row, int width, int height)
{
    GLESEntryPoints& gl = m_Api->api;
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    const GLenum internalFormat = m_Api->Tables().FormatRow(row).internalFormat;
    if (samples > 1)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

// Gives the surface either texture storage or renderbuffers. The texture path needs a record with
// a GL name and no renderbuffer on the surface; everything else, including a surface without a
// texture id, takes the renderbuffer path. PrepareRenderSurface must have run first.
void GfxDeviceGLES::CreateSurfaceStorage(RenderSurface* surface)
{
    const GraphicsCaps& caps = m_Api->Caps();
    TextureGLES* record = surface->textureID != 0 ? m_Textures->Find(surface->textureID) : nullptr;
    if (record != nullptr && record->name != 0 && surface->renderbuffer == 0)
    {
        // The optional external storage module is never registered here, so
        // externally flagged surfaces get ordinary storage.
        const bool layered = surface->dim == 3 || surface->dim == 5;
        const int depth = layered ? std::max(1, surface->volumeDepth) : 1;
        // Only a volume passes its depth to the mip count, because array slices do not shrink from
        // level to level.
        const int levels = (surface->flags & kSurfaceFlagMipMaps)
                               ? CalculateMipMapCount3D(surface->width, surface->height, surface->dim == 3 ? depth : 1)
                               : 1;
        record->dimension = surface->dim;
        m_DeviceState->BindTexture(0, record->name, surface->dim, kBuiltinSamplerNone);
        record->mipCount = m_Api->CreateTexture(record->name, surface->dim, surface->formatRow, levels, surface->width,
                                                surface->height, depth);
        // Pixels here are written by rendering rather than by an upload, so the swizzle is chosen
        // for the rendered layout.
        m_Api->ApplyFormatSwizzle(record->name, surface->dim, surface->formatRow,
                                  DispatchTableGLES::SwizzleSource::Rendered);
        record->width = surface->width;
        record->height = surface->height;
        record->depth = surface->dim == 4 ? 6 : depth;
        record->formatRow = surface->formatRow;
        if (surface->dim == 2)
        {
            GLESEntryPoints& gl = m_Api->api;
            // GL's default minification filter expects a full mip chain, so a single-level texture
            // would be incomplete and could not be sampled without this setting.
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        return;
    }
    // A renderbuffer already on the surface is kept, and storage is made only where none exists.
    if (surface->renderbuffer == 0)
        surface->renderbuffer = CreateRenderbuffer(surface->samples, surface->formatRow, surface->width, surface->height);
    const GLFormatRow& row = m_Api->Tables().FormatRow(surface->formatRow);
    // A separate stencil buffer is made only when depth and stencil cannot share one format. It
    // takes the same size and sample count as the depth buffer, since attachments of one
    // framebuffer must agree on samples.
    if (caps.hasRenderSurfaceStencil && !caps.gles.hasPackedDepthStencil && (row.flags & kGLFormatDepth) &&
        (row.flags & kGLFormatStencil) && surface->stencilRenderbuffer == 0)
        surface->stencilRenderbuffer = CreateRenderbuffer(surface->samples, 32, surface->width, surface->height);
}

void GfxDeviceGLES::CreateColorSurfaceStorage(RenderSurface* surface, std::uint32_t formatRow)
{
    // The row is set first because PrepareRenderSurface copies it into the texture record.
    surface->formatRow = formatRow;
    PrepareRenderSurface(surface);
    // A placeholder still gets its reference count above, so destruction works the same way, but
    // it receives no GL storage.
    if (!IsPlaceholder(surface))
        CreateSurfaceStorage(surface);
}

void GfxDeviceGLES::CreateDepthSurfaceStorage(RenderSurface* surface, std::uint32_t formatRow)
{
    surface->formatRow = formatRow;
    PrepareRenderSurface(surface);
    if (IsPlaceholder(surface))
        return;
    CreateSurfaceStorage(surface);
    TextureGLES* record = surface->textureID != 0 ? m_Textures->Find(surface->textureID) : nullptr;
    // Shadow maps backed by a texture are set up for hardware comparison. Multisampled ones need
    // multisample texture support, and a surface that ended up as a renderbuffer has no sampling
    // state to set.
    if ((surface->flags & kSurfaceFlagShadowMap) && record != nullptr && record->name != 0 &&
        (surface->samples == 1 || m_Api->Caps().gles.hasTextureMultisample))
    {
        const GLenum target = m_Api->Tables().TextureTarget(record->dimension);
        m_DeviceState->BindTexture(0, record->name, record->dimension, kBuiltinSamplerNone);
        m_Api->api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // A lookup passes when the reference is less than or equal to the stored depth: against a
        // stored 0.5, a reference of 0.4 gives 1 and 0.6 gives 0.
        m_Api->api.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

void GfxDeviceGLES::AliasSurfaceStorage(RenderSurface* surface, TextureID texture)
{
    // The surface must already point at the count it shares with the original. The count rises
    // even if there is no texture to alias, because renderbuffers are shared under it too.
    if (surface->sharedCount != nullptr)
        std::atomic_ref<int>(*surface->sharedCount).fetch_add(1, std::memory_order_acq_rel);
    if (texture == 0 || surface->textureID == 0)
        return;
    if (const TextureGLES* record = m_Textures->Find(texture))
        m_Textures->SetRecord(surface->textureID, *record);
}

void GfxDeviceGLES::DestroyRenderSurfaceStorage(RenderSurface* surface)
{
    // A surface whose share was already given up has no count, so destroying it again does
    // nothing.
    if (surface->sharedCount == nullptr)
        return;
    // fetch_sub returns the value before the decrement: with two owners it returns 2, leaving 1,
    // and the GL objects must survive. The acquire-release order lets the last owner see what the
    // others did before it frees anything.
    const int left = std::atomic_ref<int>(*surface->sharedCount).fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left >= 1)
    {
        // Aliases keep the GL objects; only this id's record goes.
        if (surface->textureID != 0)
            m_Textures->ForgetRecord(surface->textureID);
        surface->sharedCount = nullptr;
        return;
    }
    // This was the last owner, so the count and the GL objects go together.
    delete surface->sharedCount;
    surface->sharedCount = nullptr;
    if (surface->textureID != 0)
        m_Textures->DeleteTexture(surface->textureID);
    m_Api->DeleteRenderbuffer(surface->renderbuffer);
    m_Api->DeleteRenderbuffer(surface->stencilRenderbuffer);
}

RenderSurface* GfxDeviceGLES::CreatePlaceholderSurface(bool colorSurface, int width, int height, bool backBuffer)
{
    RenderSurface* surface = AsGLES(AllocRenderSurface(colorSurface));
    if (surface == nullptr)
        return nullptr;
    surface->samples = 1;
    surface->dim = 2;
    surface->volumeDepth = 1;
    surface->width = width;
    surface->height = height;
    surface->backBuffer = backBuffer ? 1 : 0;
    // The flag makes the storage methods skip this surface, which carries only a size and a
    // back-buffer mark. The count of 1 below lets it go through the normal destruction path.
    surface->flags = kSurfaceFlagPlaceholder;
    surface->sharedCount = new int(1);
    return surface;
}

TextureID GfxDeviceGLES::RegisterExternalTexture(RenderSurface* surface, GLuint name)
{
    // The surface's own id is preferred, and a new one is made only for a real GL name. With
    // neither, 0 is returned and nothing is registered. An existing id with name 0 is still
    // recorded, and the upload and storage methods then treat it as having no texture.
    TextureID id = surface != nullptr ? surface->textureID : 0;
    if (id == 0 && name != 0)
        id = CreateTextureID();
    if (id == 0)
        return 0;
    if (surface != nullptr)
        surface->textureID = id;
    TextureGLES record;
    record.name = name;
    record.dimension = 2;
    record.formatRow = surface != nullptr ? surface->formatRow : 3;
    record.width = surface != nullptr ? surface->width : 1;
    record.height = surface != nullptr ? surface->height : 1;
    // The GL name was created elsewhere, so the record is marked as not owning it.
    record.ownsName = false;
    m_Textures->SetRecord(id, record);
    return id;
}

// Describes a texture or renderbuffer made elsewhere as a render surface, without allocating GL
// storage. A surface passed in is refilled in place; otherwise one is allocated, and null is
// returned if that fails.
RenderSurface* GfxDeviceGLES::CreateExternalRenderSurface(RenderSurface* surface, bool colorSurface, int dimension,
                                                          TextureID texture, GLuint renderbuffer, int renderTextureFormat,
                                                          std::uint32_t flags, const ExternalSurfaceDesc& desc)
{
    const std::uint32_t row =
        m_Api->Tables().RowOfRenderTextureFormat(renderTextureFormat, (flags & kSurfaceFlagSRGB) != 0);
    if (flags & kSurfaceFlagPlaceholder)
        return CreatePlaceholderSurface(colorSurface, desc.width, desc.height, desc.backBuffer);
    const bool given = surface != nullptr;
    if (!given)
        surface = AsGLES(AllocRenderSurface(colorSurface));
    if (surface == nullptr)
        return nullptr;
    surface->textureID = texture;
    surface->flags = flags;
    surface->dim = dimension;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->volumeDepth = 1;
    surface->samples = std::clamp(desc.samples, 1, std::max(1, m_Api->Caps().gles.maxSamples));
    surface->backBuffer = desc.backBuffer ? 1 : 0;
    surface->renderbuffer = renderbuffer;
    surface->formatRow = row;
    surface->stencilRenderbuffer = 0;
    // A surface being refilled keeps its count, so aliases that share it remain counted.
    if (surface->sharedCount == nullptr)
        surface->sharedCount = new int(1);
    if (texture != 0)
    {
        TextureGLES* record = m_Textures->Find(texture);
        // Only a record created here is marked as not owning its name. An existing record keeps
        // its name and ownership and has just its description updated.
        if (record == nullptr)
        {
            m_Textures->SetRecord(texture, TextureGLES{});
            record = m_Textures->Find(texture);
            record->ownsName = false;
        }
        record->formatRow = row;
        record->width = given ? desc.width : 1;
        record->height = given ? desc.height : 1;
        record->depth = 1;
        record->mipCount = 1;
    }
    return surface;
}

// Resolves and copies.

bool GfxDeviceGLES::NeedsResolve(const RenderSurface* source, const RenderSurface* destination)
{
    const GraphicsCaps& caps = m_Api->Caps();
    // With automatic resolves the driver does this work, so no explicit step is reported.
    if (source == nullptr || !caps.hasMultiSampleRT || caps.hasMultiSampleAutoResolve)
        return false;
    const TranslationTablesGLES& tables = m_Api->Tables();
    // Float and fixed-point rows that differ ask for a resolve even with one sample, which sends
    // the copy through an intermediate surface in the destination's format.
    if (destination != nullptr && caps.gles.hasBlitFramebuffer &&
        IsFloatRow(tables.FormatRow(source->formatRow)) != IsFloatRow(tables.FormatRow(destination->formatRow)))
        return true;
    if (source->backBuffer)
        return m_Api->GetInteger(GL_SAMPLES) > 0;
    return source->samples > 1;
}

void GfxDeviceGLES::ResolveColorSurfaceInto(RenderSurface* destination, RenderSurface* source)
{
    const GraphicsCaps& caps = m_Api->Caps();
    if (!caps.hasMultiSampleRT || caps.hasMultiSampleAutoResolve)
        return;
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    framebuffer.ApplyDepthStoreDiscard();
    const RenderTargetSetup& applied = framebuffer.Applied();
    // Looks for the source among the bound colour targets by renderbuffer, texture id or identity.
    // The tests against 0 keep two surfaces that both lack a renderbuffer, or both lack a texture,
    // from matching each other.
    int attachment = -1;
    for (int i = 0; i < std::clamp(applied.colorCount, 0, kMaxColorRenderTargets); ++i)
    {
        const RenderSurface* s = AsGLES(applied.color[i]);
        if (s != nullptr && ((s->renderbuffer != 0 && s->renderbuffer == source->renderbuffer) ||
                             (s->textureID != 0 && s->textureID == source->textureID) || s == source))
        {
            attachment = i;
            break;
        }
    }
    // A source outside the current target is read from its own framebuffer.
    const GLuint from = attachment >= 0 && framebuffer.BoundFramebuffer() != kGLInvalidName
                            ? framebuffer.BoundFramebuffer()
                            : framebuffer.GetColorSurfaceFramebuffer(source);
    // A source that was not found is read from its own framebuffer, where it sits at attachment 0.
    attachment = std::max(attachment, 0);
    const GLuint to = framebuffer.GetColorSurfaceFramebuffer(destination);
    GLESEntryPoints& gl = m_Api->api;
    // Level 1 has a dedicated resolve call on some devices, and it works from the read binding to
    // the draw binding. The entry point is tested because it can be absent. Both bindings are put
    // back afterwards, with 0 standing in for an unknown one.
    if (m_Level == 1 && source->samples > 1 && gl.glResolveMultisampleFramebufferAPPLE)
    {
        const GLuint draw = m_Api->GetBoundFramebuffer(0), read = m_Api->GetBoundFramebuffer(1);
        m_Api->BindFramebuffer(1, from);
        m_Api->BindFramebuffer(0, to);
        gl.glResolveMultisampleFramebufferAPPLE();
        m_Api->BindFramebuffer(1, read == kGLInvalidName ? 0 : read);
        m_Api->BindFramebuffer(0, draw == kGLInvalidName ? 0 : draw);
    }
    else
        m_Api->Blit(from, attachment, to, destination->width, destination->height, 0);
    framebuffer.MarkUnknown();
}

RenderSurface* GfxDeviceGLES::CreateResolveSurface(RenderSurface* source, const RenderSurface* destination)
{
    // Null means that the source can be read directly. Otherwise the caller owns the returned
    // surface and must pass it to ReleaseResolveSurface.
    if (!NeedsResolve(source, destination))
        return nullptr;
    RenderSurface* surface = AsGLES(AllocRenderSurface(true));
    if (surface == nullptr)
        return nullptr;
    surface->textureID = CreateTextureID();
    surface->width = source->width;
    surface->height = source->height;
    surface->volumeDepth = 1;
    surface->flags = 0;
    surface->dim = 2;
    surface->samples = 1;
    const int defaultFormat = GetDefaultRTFormat();
    // The format follows the destination so that the later copy needs no conversion. A back-buffer
    // destination uses the default format with its own sRGB choice, and no destination means the
    // linear default.
    std::uint32_t row = m_Api->Tables().RowOfRenderTextureFormat(defaultFormat, false);
    if (destination != nullptr)
        row = destination->backBuffer
                  ? m_Api->Tables().RowOfRenderTextureFormat(defaultFormat, (destination->flags & kSurfaceFlagSRGB) != 0)
                  : destination->formatRow;
    CreateColorSurfaceStorage(surface, row);
    ResolveColorSurfaceInto(surface, source);
    // The read binding is left on the resolved surface on purpose: Readback calls glReadPixels
    // next without binding anything itself.
    m_Api->BindFramebuffer(1, GetCurrentFramebuffer().GetColorSurfaceFramebuffer(surface));
    return surface;
}

void GfxDeviceGLES::ReleaseResolveSurface(RenderSurface* surface)
{
    // Accepting null lets callers release unconditionally, whether or not a resolve took place.
    if (surface == nullptr)
        return;
    // The id is copied out because the surface is gone by the time the id is returned, and the id
    // is freed last so that it cannot be reused while its texture still exists.
    const TextureID id = surface->textureID;
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    FreeTextureID(id);
}

// Remembers the draw and read bindings at construction. There is no destructor to restore them, so
// a method must call Restore itself on the paths that need it.
struct GfxDeviceGLES::SavedFramebuffers
{
    DispatchTableGLES& api;
    GLuint draw, read;
    explicit SavedFramebuffers(DispatchTableGLES& table)
        : api(table), draw(table.GetBoundFramebuffer(0)), read(table.GetBoundFramebuffer(1))
    {
    }
    void Restore()
    {
        api.BindFramebuffer(1, read == kGLInvalidName ? 0 : read);
        api.BindFramebuffer(0, draw == kGLInvalidName ? 0 : draw);
    }
};

// Copies a rectangle of the current colour target to the origin of the destination texture. It
// resolves first if needed, then tries a draw, a direct GL copy, a framebuffer blit and finally a
// round trip through memory, taking the first one the two formats allow.
void GfxDeviceGLES::GrabInto(RenderSurface* destination, int x, int y, int width, int height)
{
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    SavedFramebuffers saved(*m_Api);
    // Pixels are to come from where drawing currently goes, so the draw framebuffer becomes the
    // read framebuffer too.
    m_Api->BindFramebuffer(1, saved.draw);
    RenderSurface* source = AsGLES(framebuffer.Applied().color[0]);
    if (source == nullptr)
        source = AsGLES(m_State->backBufferColor);
    const TranslationTablesGLES& tables = m_Api->Tables();
    GLuint readFramebuffer = saved.draw;
    RenderSurface* temporary = nullptr;
    if (NeedsResolve(source, destination))
    {
        // ResolveColorSurfaceInto always covers the complete surface, so a partial rectangle
        // cannot use it directly and goes through a temporary.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
        int sourceChannels = 0, destinationChannels = 0;
        bool sourceAlpha = false, destinationAlpha = false;
        const bool described = GetFormatChannelBits(tables.FormatRow(source->formatRow), sourceChannels, sourceAlpha) &&
                               GetFormatChannelBits(tables.FormatRow(destination->formatRow), destinationChannels,
                                                    destinationAlpha);
        // Resolving straight into the destination requires that it asks for nothing the source
        // lacks. Comparing the two alpha flags with >= fails only when the destination has alpha
        // and the source has none.
        if (whole && (source->formatRow == destination->formatRow ||
                      (described && sourceChannels >= destinationChannels && sourceAlpha >= destinationAlpha)))
        {
            ResolveColorSurfaceInto(destination, source);
            m_Api->BindFramebuffer(0, saved.draw);
            return;
        }
        temporary = CreateResolveSurface(source, destination);
        if (temporary != nullptr)
        {
            // From here on the temporary stands in for the source, so the format tests and the
            // choice of copy method below apply to the resolved pixels.
            source = temporary;
            readFramebuffer = framebuffer.GetColorSurfaceFramebuffer(temporary);
        }
    }

    TextureGLES* record = m_Textures->Find(destination->textureID);
    if (record == nullptr || record->name == 0)
    {
        saved.Restore();
        ReleaseResolveSurface(temporary);
        return;
    }
    m_DeviceState->BindTexture(0, record->name, 2, kBuiltinSamplerNone);
    const GLFormatRow& sourceRow = tables.FormatRow(source->formatRow);
    const GLFormatRow& destinationRow = tables.FormatRow(destination->formatRow);
    bool possible = true;
    if (source->formatRow != destination->formatRow)
    {
        // The exclusive or leaves the integer bit set only when exactly one side is an integer
        // format, a pair that GL cannot copy between.
        const bool integerDiffers = ((sourceRow.flags ^ destinationRow.flags) & kGLFormatInteger) != 0;
        int sc = 0, dc = 0;
        bool sa = false, da = false;
        const bool described = GetFormatChannelBits(sourceRow, sc, sa) && GetFormatChannelBits(destinationRow, dc, da);
        const bool esLevel = !IsDesktopLevel(m_Level);
        // Outside desktop levels a copy may drop components but not add them, so the destination
        // may have neither more channels than the source nor an alpha the source lacks. Float rows
        // and rows that cannot be described are refused as well.
        possible = !integerDiffers &&
                   !(esLevel && (IsFloatRow(sourceRow) || IsFloatRow(destinationRow) || !described ||
                                 (sc == 0 && !sa) || dc > sc || (da && !sa)));
    }
    GLESEntryPoints& gl = m_Api->api;
    const TextureGLES* sourceTexture =
        source->textureID != 0 && source->renderbuffer == 0 ? m_Textures->Find(source->textureID) : nullptr;
    // Integer textures are left out because they cannot be read through an ordinary filtering
    // sampler.
    if (sourceTexture != nullptr && sourceTexture->name != 0 && !(sourceRow.flags & kGLFormatInteger))
    {
        // A colour texture source is drawn over the destination.
        const GLuint target = framebuffer.GetColorSurfaceFramebuffer(destination);
        m_Api->BindFramebuffer(0, target);
        m_Api->BindFramebuffer(1, target);
        framebuffer.GetScreenBlitter().BlitRegion(source->textureID, source->width, source->height,
                                                  RectInt{0, 0, width, height}, RectInt{x, y, width, height});
        m_Api->BindFramebuffer(0, saved.draw == kGLInvalidName ? 0 : saved.draw);
    }
    else if (possible)
    {
        m_Api->BindFramebuffer(1, readFramebuffer);
        // The destination is the texture bound above. The zeros are level 0 and the destination
        // offset, while x and y select the source corner.
        gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    }
    else if (m_Api->Caps().gles.hasBlitFramebuffer &&
             ((sourceRow.flags ^ destinationRow.flags) & kGLFormatInteger) == 0)
    {
        const GLRectGLES from{x, y, width, height}, to{0, 0, width, height};
        m_Api->BlitFramebuffer(readFramebuffer, 0, framebuffer.GetColorSurfaceFramebuffer(destination), 0, from, to, 0);
    }
    else if (destination->formatRow == 3)
    {
        // Four bytes per pixel also keep each row a multiple of 4 bytes, which matches GL's
        // default row alignment. A 256 x 256 grab needs 262144 bytes.
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
        m_Api->BindFramebuffer(1, readFramebuffer);
        gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_DeviceState->BindTexture(0, record->name, 2, kBuiltinSamplerNone);
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    else
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Unsupported render texture format :%d", int(destination->formatRow));
        ReportGLESError(message);
    }
    // Bindings are restored before the temporary is released, so its framebuffer is no longer
    // bound when its storage goes.
    saved.Restore();
    ReleaseResolveSurface(temporary);
}

// Reads a rectangle of the current colour target into the image, converting to the image's format
// on the CPU. It returns false, with nothing read, for an unlisted format, an invalid image or a
// rectangle that is empty after clipping.
bool GfxDeviceGLES::Readback(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    const TextureFormat format = image.GetFormat();
    const bool floatRead = format == TextureFormat::ARGBFloat || format == TextureFormat::RGBAHalf ||
                           format == TextureFormat::RGBAFloat;
    switch (format)
    {
    case TextureFormat::Alpha8:
    case TextureFormat::RGB24:
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32:
    case TextureFormat::ARGBFloat:
    case TextureFormat::RGB565:
    case TextureFormat::RGBAHalf:
    case TextureFormat::RGBAFloat: break;
    default: return false;
    }
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    RenderSurface* source = AsGLES(framebuffer.Applied().color[0]);
    if (source == nullptr)
        source = AsGLES(m_State->backBufferColor);
    if (source->formatRow == 0)
        source->formatRow = 3;

    // The rectangle is clipped to the target and to the image: pixels outside
    // either are neither read nor written.
    auto clip = [](int& origin, int& size, int& target, int limit, int targetLimit) {
        // Origin and target move together, so each pixel keeps its place. With x -10, width 100
        // and destination 0, the result is x 0, destination 10 and width 90; an image 64 wide then
        // limits the width to 64 - 10 = 54.
        for (int* o : {&origin, &target})
            if (*o < 0)
            {
                const int shift = -*o;
                origin += shift;
                target += shift;
                size -= shift;
            }
        size = std::min({size, limit - target, targetLimit - origin});
    };
    clip(x, width, destX, image.GetWidth(), source->width);
    clip(y, height, destY, image.GetHeight(), source->height);
    // Clipping can leave a zero or negative size when the rectangles do not overlap, and this must
    // be caught before the buffer size is computed.
    if (width <= 0 || height <= 0 || !image.IsValid())
        return false;

    SavedFramebuffers saved(*m_Api);
    m_Api->BindFramebuffer(1, saved.draw);
    // If a resolve is needed, this moves the read binding to the resolved surface. If not, null
    // comes back and the binding set just above stays in use.
    RenderSurface* resolved = CreateResolveSurface(source, nullptr);
    // OpenGL ES reads fixed-point targets only as bytes: float reads are
    // for float targets, and the blitter widens bytes for float images.
    const bool floatTarget = IsFloatRow(m_Api->Tables().FormatRow(source->formatRow));
    // Floats are read only when both the image and the target are float. A float image over a byte
    // target reads RGBA32 and is widened by the blit.
    const TextureFormat readFormat = floatRead && floatTarget ? TextureFormat::RGBAFloat : TextureFormat::RGBA32;
    std::vector<std::uint8_t> pixels(std::size_t(CalculateImageSize(width, height, readFormat)));
    m_Api->api.glReadPixels(x, y, width, height, GL_RGBA,
                            readFormat == TextureFormat::RGBAFloat ? GL_FLOAT : GL_UNSIGNED_BYTE, pixels.data());
    ImageReference from(width, height, GetRowBytesFromWidthAndFormat(width, readFormat), readFormat, pixels.data());
    // The sub-image starts at the clipped destination corner, so the blit touches only the part of
    // the image that was actually read.
    ImageReference to = image.GetSubImage(destX, destY, width, height);
    to.BlitImage(from, ImageBlitMode::Copy);
    saved.Restore();
    ReleaseResolveSurface(resolved);
    return true;
}
