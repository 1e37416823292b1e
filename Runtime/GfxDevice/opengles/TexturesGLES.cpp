/*
 * Keeps one record per texture id and turns uploads, bindings, sampling changes, sparse tiles and
 * copies into GL calls. An upload looks its format up as a row of the translation tables, checks
 * the data size, gets or makes the record, has the dispatch table allocate storage, then binds the
 * texture on unit 0 and sends the levels. Copies and draw bindings only look records up and make
 * none. Where compute may have written a texture, its write serial is compared with the last
 * barrier of that kind, and a bit is raised in pendingBarriers for the device to act on.
 */
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The file and line are taken here, not at the caller, so the message text alone has to tell which
// check failed.
void ReportError(const char* message) { ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0); }

// Bytes of one image of a level; compressed rows count 4 x 4 blocks.
std::size_t LevelBytes(const GLFormatRow& row, int width, int height)
{
    // Row bytes count a block here and a single pixel below. Sizes round up to whole blocks: a 5 x
    // 5 level takes 2 x 2 blocks, so 32 bytes at 8 bytes a block, and a 1 x 1 level still takes
    // one full block.
    if (row.flags & kGLFormatCompressed)
        return std::size_t((width + 3) / 4) * std::size_t((height + 3) / 4) * row.bytes;
    return std::size_t(width) * std::size_t(height) * row.bytes;
}

// Halves per level, rounds down and stops at 1: a size of 20 gives 20, 10, 5, 2, 1, 1. Without the
// floor, the short side of a non-square texture would reach 0 before the long side does.
int MipSize(int size, int mip) { return std::max(1, size >> mip); }
}  // namespace

TexturesGLES::~TexturesGLES()
{
    // Names registered from outside have ownsName false and stay alive for their owner.
    for (auto& entry : m_Textures)
        if (entry.second.ownsName)
            m_Api.DeleteTextureObject(entry.second.name);
}

TextureGLES* TexturesGLES::Find(TextureID id)
{
    // Map entries do not move when others are inserted, so the returned pointer holds until this
    // id is erased.
    auto it = m_Textures.find(id);
    return it == m_Textures.end() ? nullptr : &it->second;
}

// The dimension counts only when the GL object is made here; a record that already has a name
// keeps the dimension it was given first.
TextureGLES& TexturesGLES::GetOrCreate(TextureID id, int dimension)
{
    TextureGLES& record = m_Textures[id];
    // Indexing the map inserts a default record for a new id, and name 0, which GL never
    // generates, marks it as not yet made.
    if (record.name == 0)
    {
        // An id bound before its record existed bound nothing.
        m_Api.NoteBoundStateChange();
        record.name = m_Api.GenTexture();
        record.dimension = dimension;
    }
    return record;
}

// Both refusals come before any record is touched, so a failed upload leaves the id as it was.
// Null data is valid: it allocates the storage, sets the swizzle and returns true without sending
// pixels.
bool TexturesGLES::UploadTexture(TextureID id, int dimension, const std::uint8_t* data, std::uint32_t dataSize,
                                 const GfxTextureUploadDesc& desc)
{
    const TranslationTablesGLES& tables = m_Api.Tables();
    const std::uint32_t rowIndex = tables.RowOfTextureFormat(desc.format, desc.colorSpace == 1);
    if (rowIndex == kNoFormatRow)
    {
        ReportError("Texture upload: the format has no GL format on this device");
        return false;
    }
    const GLFormatRow& row = tables.FormatRow(rowIndex);
    const int images = dimension == 4 ? 6 : 1;
    const bool volume = dimension == 3 || dimension == 5;
    // Adds up what the whole chain needs. A 4 x 4 cube with 3 mips at 4 bytes a pixel takes (64 +
    // 16 + 4) x 6 = 504 bytes. Volumes halve their depth with each mip, while arrays keep their
    // slice count: a depth of 4 over 3 mips means 4, 2, 1 slices for a volume and 4, 4, 4 for an
    // array.
    std::size_t needed = 0;
    for (int mip = 0; mip < desc.mipCount; ++mip)
    {
        const int slices = dimension == 3 ? MipSize(desc.depth, mip) : (dimension == 5 ? desc.depth : 1);
        needed += LevelBytes(row, MipSize(desc.width, mip), MipSize(desc.height, mip)) * images * slices;
    }
    // Pixel data comes from outside: never read past its end.
    if (data && needed > dataSize)
    {
        ReportError("Texture upload: the data is shorter than the mip chain it describes");
        return false;
    }

    TextureGLES& record = GetOrCreate(id, dimension);
    // Compute wrote the texture after the last update barrier, so a new one is needed before the
    // upload. A texture compute never wrote has serial 0 and raises nothing.
    if (record.writeSerial > lastTextureUpdateBarrier)
        pendingBarriers |= kBarrierTextureUpdate;
    record.formatRow = rowIndex;
    record.width = desc.width;
    record.height = desc.height;
    record.depth = desc.depth;
    // The return value is the number of levels the storage really has, and the record keeps that
    // count instead of the requested one.
    const int kept = m_Api.CreateTexture(record.name, dimension, rowIndex, desc.mipCount, desc.width, desc.height,
                                         desc.depth);
    record.mipCount = kept;
    m_Api.ApplyFormatSwizzle(record.name, dimension, rowIndex, DispatchTableGLES::SwizzleSource::Uploaded);
    if (!data)
        return true;

    // The glTexSubImage calls below act on the bound texture, so the bind has to come before them.
    m_State.BindTexture(0, record.name, dimension, kBuiltinSamplerNone);
    GLESEntryPoints& gl = m_Api.api;
    const GLenum target = tables.TextureTarget(dimension);
    const bool compressed = (row.flags & kGLFormatCompressed) != 0;
    const std::uint8_t* p = data;
    for (int mip = 0; mip < desc.mipCount; ++mip)
    {
        const int w = MipSize(desc.width, mip), h = MipSize(desc.height, mip);
        const int slices = dimension == 3 ? MipSize(desc.depth, mip) : (dimension == 5 ? desc.depth : 1);
        const std::size_t bytes = LevelBytes(row, w, h);
        // Levels without storage are stepped over and get no GL call. They are still part of the
        // size check above, since the data describes the full chain.
        if (mip >= kept)
        {
            p += bytes * images * slices;
            continue;
        }
        // All slices of a level lie next to each other in the data, so one call sends them
        // together.
        if (volume)
        {
            gl.glTexSubImage3D(target, mip, 0, 0, 0, w, h, slices, row.format, row.type, p);
            p += bytes * slices;
            continue;
        }
        for (int face = 0; face < images; ++face)
        {
            // GL numbers the six face targets in a row, so the face index is added to the first.
            // The data holds all faces of one mip before the next mip begins.
            const GLenum faceTarget = dimension == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
            // Compressed rows carry no pixel format or type, so GL is given the internal format
            // and the byte count instead.
            if (compressed)
                gl.glCompressedTexSubImage2D(faceTarget, mip, 0, 0, w, h, row.internalFormat, GLsizei(bytes), p);
            else
                gl.glTexSubImage2D(faceTarget, mip, 0, 0, w, h, row.format, row.type, p);
            p += bytes;
        }
    }
    return true;
}

// Writes into a level that already has storage; none is allocated here and the recorded size stays
// as it is. The caller has to keep the mip and the rectangle inside the texture.
bool TexturesGLES::UploadTextureSubData2D(TextureID id, int mip, const RectInt& rect, const std::uint8_t* data,
                                          std::uint32_t dataSize, int format, bool sRGB)
{
    const TranslationTablesGLES& tables = m_Api.Tables();
    const std::uint32_t rowIndex = tables.RowOfTextureFormat(format, sRGB);
    if (rowIndex == kNoFormatRow)
        return false;
    const GLFormatRow& row = tables.FormatRow(rowIndex);
    // Only the rectangle is counted: 16 x 8 pixels at 4 bytes need 512 bytes.
    if (LevelBytes(row, rect.width, rect.height) > dataSize)
    {
        ReportError("Texture upload: the data is shorter than the mip chain it describes");
        return false;
    }
    TextureGLES& record = GetOrCreate(id, 2);
    if (record.writeSerial > lastTextureUpdateBarrier)
        pendingBarriers |= kBarrierTextureUpdate;
    m_State.BindTexture(0, record.name, 2, kBuiltinSamplerNone);
    m_Api.ApplyFormatSwizzle(record.name, 2, rowIndex, DispatchTableGLES::SwizzleSource::Uploaded);
    m_Api.api.glTexSubImage2D(GL_TEXTURE_2D, mip, rect.x, rect.y, rect.width, rect.height, row.format, row.type,
                              data);
    return true;
}

void TexturesGLES::SetTextures(int count, const GfxTextureBinding* bindings)
{
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureBinding& binding = bindings[i];
        const TextureGLES* record = Find(binding.texture);
        if (!record)
        {
            // An unknown id puts name 0 on the unit, so the draw does not sample whatever was
            // bound there before.
            m_State.BindTexture(binding.textureUnit, 0, 2, kBuiltinSamplerNone);
            continue;
        }
        // Sampling has its own barrier serial, separate from the upload one. The serial does not
        // move here, so binding the texture again raises the bit again until a barrier has been
        // recorded.
        if (record->writeSerial > lastTextureFetchBarrier)
            pendingBarriers |= kBarrierTextureFetch;
        m_State.BindTexture(binding.textureUnit, record->name, record->dimension, kBuiltinSamplerNone);
    }
}

void TexturesGLES::SetTextureParams(TextureID id, const GfxTextureParams& params)
{
    // Checked before GetOrCreate, so a bad dimension cannot end up in a new record.
    if (params.dimension < 2 || params.dimension > 5)
        return;
    TextureGLES& record = GetOrCreate(id, params.dimension);
    // Sampling parameters are set by target, not by name, so the texture must be bound first. The
    // recorded dimension is used, because it may differ from the one passed in.
    m_State.BindTexture(0, record.name, record.dimension, kBuiltinSamplerNone);
    // Trilinear needs mips to blend between.
    const int filter = params.filterMode == 2 && !params.hasMipMaps ? 1 : params.filterMode;
    m_Api.SetSamplerState(record.dimension, filter, params.wrapMode, params.anisoLevel, params.hasMipMaps != 0,
                          params.shadowCompare, params.mipBias, 0);
}

void TexturesGLES::DeleteTexture(TextureID id)
{
    auto it = m_Textures.find(id);
    if (it == m_Textures.end())
        return;
    RemoveSparseTexture(id);
    // Copied out because erasing the entry destroys the record they live in.
    GLuint name = it->second.name;
    const bool owns = it->second.ownsName;
    m_Api.NoteBoundStateChange();
    // GL may give a deleted name out again, so the binding state has to drop it before then; a
    // remembered binding would otherwise pass for the new texture.
    m_State.ForgetTexture(name);
    m_Textures.erase(it);
    if (owns)
        m_Api.DeleteTextureObject(name);
}

// Sets only the name, dimension and ownership. A new record keeps its defaults of 1 x 1 x 1, one
// mip and format row 3, and the copy methods work from those values.
void TexturesGLES::RegisterNativeTexture(TextureID id, GLuint name, int dimension)
{
    m_Api.NoteBoundStateChange();
    TextureGLES& record = m_Textures[id];
    record.name = name;
    record.dimension = dimension;
    record.ownsName = false;
}

void TexturesGLES::UnregisterNativeTexture(TextureID id)
{
    m_Api.NoteBoundStateChange();
    // Only the entry goes; the GL texture is left to its owner.
    m_Textures.erase(id);
}

GLuint TexturesGLES::GetNativeTexturePointer(TextureID id) const
{
    auto it = m_Textures.find(id);
    // An unknown id gives 0, which GL reads as no texture.
    return it == m_Textures.end() ? 0 : it->second.name;
}

namespace
{
// A tile size of 0 takes only a size of 0; one of all ones takes any size.
bool FitsTiles(int size, int tile)
{
    // Tested first because a modulo by 0 is undefined.
    if (tile == 0)
        return size == 0;
    if (tile == -1)
        return true;
    // With a tile of 128, a size of 512 fits and a size of 300, which leaves 44, does not.
    return size % tile == 0;
}
}  // namespace

SparseTileSize TexturesGLES::CreateSparseTexture(TextureID id, int width, int height, std::uint32_t formatRow,
                                                 int mipCount)
{
    // An earlier sparse entry is dropped first, so a failure below leaves the id without one and
    // UploadSparseTextureTile ignores it.
    m_Sparse.erase(id);
    TextureGLES& record = GetOrCreate(id, 2);
    record.formatRow = formatRow;
    record.width = width;
    record.height = height;
    record.depth = 1;
    record.mipCount = mipCount;
    // The storage calls act on the texture bound to GL_TEXTURE_2D, so it has to be bound before
    // CreateSparseTextureStorage runs.
    GfxTextureBinding binding;
    binding.texture = id;
    SetTextures(1, &binding);

    SparseRecord sparse{width, height, 1, 1, 0, formatRow};
    if (!CreateSparseTextureStorage(sparse, mipCount))
        return SparseTileSize{};
    m_Sparse[id] = sparse;
    return SparseTileSize{sparse.tileWidth, sparse.tileHeight};
}

bool TexturesGLES::CreateSparseTextureStorage(SparseRecord& sparse, int mipCount)
{
    GLESEntryPoints& gl = m_Api.api;
    const GLFormatRow& row = m_Api.Tables().FormatRow(sparse.formatRow);
    // Both start at 0, so if a query writes nothing, FitsTiles refuses every size but 0.
    GLint tileWidth = 0, tileHeight = 0;
    gl.glGetInternalformativ(GL_TEXTURE_2D, row.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_EXT, 1, &tileWidth);
    gl.glGetInternalformativ(GL_TEXTURE_2D, row.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_EXT, 1, &tileHeight);
    const int width = sparse.width, height = sparse.height;
    if (!FitsTiles(width, tileWidth) || !FitsTiles(height, tileHeight))
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                      "trying to create texture of size %ix%i",
                      tileWidth, tileHeight, width, height);
        ReportError(message);
        return false;
    }
    // The sparse flag has to be set before the storage is allocated, because glTexStorage2D fixes
    // the storage for good.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SPARSE_EXT, GL_TRUE);
    gl.glTexStorage2D(GL_TEXTURE_2D, mipCount, row.internalFormat, width, height);
    GLint firstTail = 0;
    gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_NUM_SPARSE_LEVELS_EXT, &firstTail);
    // Levels from firstTail on are too small for the tile grid and GL handles them as one unit, so
    // they are committed once, here. If GL reports 4 sparse levels for a 1024 x 1024 texture, the
    // commit names level 4 at 64 x 64. A chain that ends before the tail needs no commit.
    if (firstTail < mipCount && gl.glTexPageCommitment)
        gl.glTexPageCommitment(GL_TEXTURE_2D, firstTail, 0, 0, 0, MipSize(width, firstTail),
                               MipSize(height, firstTail), 1, GL_TRUE);
    sparse.tileWidth = tileWidth;
    sparse.tileHeight = tileHeight;
    sparse.firstTailLevel = firstTail;
    return true;
}

// Null data releases the tile's memory instead of filling it. Ids without sparse storage are
// ignored.
void TexturesGLES::UploadSparseTextureTile(TextureID id, int tileX, int tileY, int level, const std::uint8_t* data)
{
    auto it = m_Sparse.find(id);
    if (it == m_Sparse.end())
        return;
    const SparseRecord& sparse = it->second;
    GfxTextureBinding binding;
    binding.texture = id;
    SetTextures(1, &binding);
    const TextureGLES& record = GetOrCreate(id, 2);
    GLESEntryPoints& gl = m_Api.api;
    // Tile coordinates become pixels of the level: tile (2, 1) of 128 x 128 tiles starts at (256,
    // 128).
    const int x = tileX * sparse.tileWidth, y = tileY * sparse.tileHeight;
    // Tail levels were committed at creation, so only levels before the tail change here. The
    // commit comes before the upload because writes to uncommitted memory are lost.
    if (level < sparse.firstTailLevel && gl.glTexPageCommitment)
        gl.glTexPageCommitment(GL_TEXTURE_2D, level, x, y, 0, sparse.tileWidth, sparse.tileHeight, 1,
                               data ? GL_TRUE : GL_FALSE);
    if (!data)
        return;
    const GLFormatRow& row = m_Api.Tables().FormatRow(sparse.formatRow);
    // A level smaller than a tile is uploaded with its own size.
    const int width = std::min(sparse.tileWidth, MipSize(sparse.width, level));
    // With 128 x 128 tiles, level 5 of a 1024 x 1024 texture is sent as 32 x 32.
    const int height = std::min(sparse.tileHeight, MipSize(sparse.height, level));
    m_Api.UploadTextureSubImageCompressedAware(record.name, 2, 0, level, x, y, width, height, 1, sparse.formatRow,
                                               data, LevelBytes(row, width, height));
}

// Fills both pointers and returns true only if both records exist, have GL names and agree in
// bytes per pixel or block. Callers may use the pointers only after true, since either can be null
// otherwise.
bool TexturesGLES::CheckCopy(TextureGLES*& source, TextureGLES*& destination, TextureID sourceId,
                             TextureID destinationId)
{
    source = Find(sourceId);
    destination = Find(destinationId);
    if (!source || source->name == 0)
    {
        ReportError("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture "
                    "that is not created yet?");
        return false;
    }
    if (!destination || destination->name == 0)
    {
        ReportError("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a "
                    "RenderTexture that is not created yet?");
        return false;
    }
    const GLFormatRow& s = m_Api.Tables().FormatRow(source->formatRow);
    const GLFormatRow& d = m_Api.Tables().FormatRow(destination->formatRow);
    // Formats may differ as long as their size matches: GL_RGBA8 to GL_R32F passes at 4 bytes
    // each, while GL_RGB565 to GL_RGBA8 fails with 2 against 4.
    if (s.bytes != d.bytes)
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal "
                      "formats: src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                      int(s.internalFormat), int(s.bytes), int(d.internalFormat), int(d.bytes));
        ReportError(message);
        return false;
    }
    return true;
}

void TexturesGLES::CopyImage(const TextureGLES& source, int sourceElement, int sourceMip, int x, int y,
                             const TextureGLES& destination, int destinationElement, int destinationMip, int dx,
                             int dy, int width, int height, int depth)
{
    // The element, be it a slice, layer or face, is passed where the copy takes its z offset.
    m_Api.CopyImageRegion(source.name, source.dimension, sourceMip, x, y, sourceElement, destination.name,
                          destination.dimension, destinationMip, dx, dy, destinationElement, width, height, depth);
}

// Copies every mip the source has, at the source's sizes. The destination's size and mip count are
// not compared, so it has to be at least as large.
void TexturesGLES::CopyTexture(TextureID sourceId, TextureID destinationId)
{
    TextureGLES* source = nullptr;
    TextureGLES* destination = nullptr;
    if (!CheckCopy(source, destination, sourceId, destinationId))
        return;
    const bool volume = destination->dimension == 3;
    // A cube always counts as 6 elements whatever its recorded depth; a volume's depth is worked
    // out per mip in the loop.
    const int elements = volume ? 1 : (source->dimension == 4 ? 6 : source->depth);
    for (int mip = 0; mip < source->mipCount; ++mip)
    {
        const int depth = volume ? MipSize(source->depth, mip) : elements;
        CopyImage(*source, 0, mip, 0, 0, *destination, 0, mip, 0, 0, MipSize(source->width, mip),
                  MipSize(source->height, mip), depth);
    }
}

void TexturesGLES::CopyTextureSlice(TextureID sourceId, int sourceElement, int sourceMip, TextureID destinationId,
                                    int destinationElement, int destinationMip)
{
    TextureGLES* source = nullptr;
    TextureGLES* destination = nullptr;
    if (!CheckCopy(source, destination, sourceId, destinationId))
        return;
    // Copies one whole element at the size of the source level; the destination level has to hold
    // that size.
    CopyImage(*source, sourceElement, sourceMip, 0, 0, *destination, destinationElement, destinationMip, 0, 0,
              MipSize(source->width, sourceMip), MipSize(source->height, sourceMip), 1);
}

void TexturesGLES::CopyTextureRegion(TextureID sourceId, int sourceElement, int sourceMip, const RectInt& rect,
                                     TextureID destinationId, int destinationElement, int destinationMip,
                                     int destinationX, int destinationY)
{
    TextureGLES* source = nullptr;
    TextureGLES* destination = nullptr;
    if (!CheckCopy(source, destination, sourceId, destinationId))
        return;
    // The rectangle is in pixels of the source mip and is passed on unclipped, so it has to lie
    // inside both levels.
    CopyImage(*source, sourceElement, sourceMip, rect.x, rect.y, *destination, destinationElement, destinationMip,
              destinationX, destinationY, rect.width, rect.height, 1);
}
