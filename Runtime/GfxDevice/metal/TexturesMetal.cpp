// Texture records and their pool, uploads with the conversions Metal needs,
// the sampler cache and texture binding.

#include "Runtime/GfxDevice/metal/TexturesMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>


// Records, then the trailer: next block, first free record, free count.
struct TextureRecordPool::Block
{
    // Records sit at the start of the block, so a record's index is its distance from this array.
    // While a record is free, its first byte holds the index of the next free record, and the list
    // needs no storage of its own.
    TextureRecordMetal records[kRecordsPerBlock];
    Block* next;
    // Meaningful only while freeCount is above zero. Being a single byte, it limits a block to 255
    // records, because the end of the list is stored as kRecordsPerBlock itself.
    std::uint8_t firstFree;
    std::uint8_t freeCount;
};
static_assert(sizeof(TextureRecordPool::Block) <= TextureRecordPool::kBlockBytes, "a block is 4096 bytes");

namespace
{
TextureRecordPool* s_Pool = nullptr;

// Creates the pool at start-up. Get also creates it on demand, so code that runs earlier still
// finds one.
void CreatePool(void*)
{
    TextureRecordPool::Get();
}

void DestroyPool(void*)
{
    TextureRecordPool::Destroy();
}

// The variable exists for its initialiser, which registers the two callbacks during static
// initialisation. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] int s_PoolRegistered = RegisterInitCleanupStatic(0, &CreatePool, &DestroyPool, 0, nullptr);
} // namespace

TextureRecordPool& TextureRecordPool::Get()
{
    if (s_Pool == nullptr)
        s_Pool = new TextureRecordPool();
    return *s_Pool;
}

void TextureRecordPool::Destroy()
{
    delete s_Pool;
    // Clearing the pointer makes a second Destroy harmless and lets a later Get build a new pool.
    s_Pool = nullptr;
}

// Frees the memory of the blocks and nothing else. Textures still held by records are released by
// ReleaseAllTextures, which has to run while the blocks exist.
TextureRecordPool::~TextureRecordPool()
{
    while (m_Head != nullptr)
    {
        // The link lives inside the block, so it is read before the block is freed.
        Block* next = m_Head->next;
        LabelledFree(m_Head, kMemGfxDevice);
        m_Head = next;
    }
}

// Hands out a record whose contents are not cleared: its first byte still holds the free-list
// link. RegisterTextureMetal zeroes it before use.
TextureRecordMetal* TextureRecordPool::Allocate()
{
    // The block that served the last allocation is tried first. Once it is full, the list is
    // searched from the head, and a new block is made only when no block has a free record.
    Block* block = m_AllocateBlock != nullptr && m_AllocateBlock->freeCount != 0 ? m_AllocateBlock : nullptr;
    for (Block* candidate = m_Head; block == nullptr && candidate != nullptr; candidate = candidate->next)
        if (candidate->freeCount != 0)
            block = candidate;
    if (block == nullptr)
    {
        void* memory = LabelledAlloc(kBlockBytes, 16, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
        block = new (memory) Block;
        // Chains the records as 0 to 1 to 2 and so on. The last one gets kRecordsPerBlock, an
        // index that is not followed because freeCount reaches zero first.
        for (int i = 0; i < kRecordsPerBlock; ++i)
            reinterpret_cast<std::uint8_t*>(&block->records[i])[0] = std::uint8_t(i + 1);
        block->next = nullptr;
        block->firstFree = 0;
        block->freeCount = kRecordsPerBlock;
        // Walks the links rather than the blocks, so an empty list and a longer one are handled
        // alike: the new block goes into the first null link.
        Block** tail = &m_Head;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = block;
        m_FreeBlock = block;
    }
    m_AllocateBlock = block;
    TextureRecordMetal* record = &block->records[block->firstFree];
    // Pops the head of the free list. In a new block firstFree is 0 and record 0 holds 1, so
    // record 0 is returned and firstFree becomes 1.
    block->firstFree = reinterpret_cast<const std::uint8_t*>(record)[0];
    --block->freeCount;
    return record;
}

// Finds the block whose record array contains the address, or null if the pool does not own it.
// The last block found is remembered, since frees often come in runs from one block.
TextureRecordPool::Block* TextureRecordPool::FindBlock(const TextureRecordMetal* record)
{
    auto holds = [record](const Block* block) {
        return record >= block->records && record < block->records + kRecordsPerBlock;
    };
    if (m_FreeBlock != nullptr && holds(m_FreeBlock))
        return m_FreeBlock;
    for (Block* block = m_Head; block != nullptr; block = block->next)
        if (holds(block))
            return m_FreeBlock = block;
    return nullptr;
}

// Pushes the record onto the front of its block's free list, so it is the next one that block
// hands out. Null and addresses outside the pool are ignored. A record may be freed only once per
// allocation: a second Free would make it link to itself.
void TextureRecordPool::Free(TextureRecordMetal* record)
{
    Block* block = record != nullptr ? FindBlock(record) : nullptr;
    if (block == nullptr)
        return;
    // The old head must be saved in the record before firstFree is overwritten, or the rest of the
    // list is lost. If firstFree is 5 and record 2 is freed, record 2 stores 5 and firstFree
    // becomes 2.
    reinterpret_cast<std::uint8_t*>(record)[0] = block->firstFree;
    block->firstFree = std::uint8_t(record - block->records);
    ++block->freeCount;
}

// Releases the textures of live records but keeps the records allocated and registered, so lookups
// still find them, now with a null texture.
void TextureRecordPool::ReleaseAllTextures()
{
    for (Block* block = m_Head; block != nullptr; block = block->next)
    {
        // Records carry no in-use flag, so the free list is walked first to mark the free ones.
        // Their bytes are list links or leftovers and must not be taken for texture pointers.
        bool free[kRecordsPerBlock] = {};
        std::uint8_t index = block->firstFree;
        for (int n = 0; n < block->freeCount && index < kRecordsPerBlock; ++n)
        {
            free[index] = true;
            index = reinterpret_cast<const std::uint8_t*>(&block->records[index])[0];
        }
        for (int i = 0; i < kRecordsPerBlock; ++i)
            if (!free[i] && block->records[i].texture != nullptr)
            {
                block->records[i].texture->release();
                // Cleared so that a later unregister or upload does not release the same reference
                // again.
                block->records[i].texture = nullptr;
            }
    }
}

int TextureRecordPool::BlockCount() const
{
    int count = 0;
    for (const Block* block = m_Head; block != nullptr; block = block->next)
        ++count;
    return count;
}

// The id map stores a pointer to the pool record, not the Metal texture itself. The result is null
// for an id without a record.
TextureRecordMetal* LookupTextureMetal(TextureID texture)
{
    return static_cast<TextureRecordMetal*>(TextureIdMap::QueryNativeTexture(texture));
}

// The record holds its own reference to the texture, and the caller keeps the one it came with.
// Without an id map nothing is retained or stored.
void RegisterTextureMetal(TextureID texture, MTLTexture* nativeTexture)
{
    if (TextureIdMap::Get() == nullptr)
        return;
    // The new texture is retained before the old one is released. If both are the same object, the
    // reverse order could destroy it in between.
    if (nativeTexture != nullptr)
        nativeTexture->retain();
    // A known id keeps its record, and with it the filter, wrap and anisotropy settings. Only the
    // texture is swapped.
    if (TextureRecordMetal* record = LookupTextureMetal(texture))
    {
        if (record->texture != nullptr)
            record->texture->release();
        record->texture = nativeTexture;
        return;
    }
    TextureRecordMetal* record = TextureRecordPool::Get().Allocate();
    // Removes the free-list link and whatever the previous user left. Until SetTextureParams runs,
    // the zeros mean nearest filtering and repeat addressing.
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->texture = nativeTexture;
    TextureIdMap::UpdateTexture(texture, record);
}

// Drops the record's reference, returns the record to the pool and removes the id. An unknown id
// is ignored, so deleting twice does no harm.
void UnregisterTextureMetal(TextureID texture)
{
    TextureRecordMetal* record = LookupTextureMetal(texture);
    if (record == nullptr)
        return;
    if (record->texture != nullptr)
        record->texture->release();
    record->texture = nullptr;
    TextureRecordPool::Get().Free(record);
    TextureIdMap::RemoveTexture(texture);
}

// Returns the Metal pixel format together with the layout the bytes must have when handed to
// Metal. If that layout differs from the given format, the upload functions convert the data
// first. Formats without an sRGB variant here ignore colorSpace.
MetalUploadFormat TextureFormatToMetal(int format, int colorSpace)
{
    using P = MTLPixelFormat;
    const bool sRGB = colorSpace == 1;
    auto pick = [sRGB](P linear, P srgb) { return sRGB ? srgb : linear; };
    switch (TextureFormat(format))
    {
        case TextureFormat::Alpha8: return {P::A8Unorm, format};
        case TextureFormat::ARGB4444: return {P::ABGR4Unorm, ToInt(TextureFormat::RGBA4444)};
        case TextureFormat::RGBA4444: return {P::ABGR4Unorm, format};
        // Metal has no 24-bit pixel format, so three-byte pixels are widened to RGBA32. ARGB32 has
        // the right size but needs its channels reordered.
        case TextureFormat::RGB24:
        case TextureFormat::ARGB32:
        case TextureFormat::BGR24: return {pick(P::RGBA8Unorm, P::RGBA8Unorm_sRGB), ToInt(TextureFormat::RGBA32)};
        case TextureFormat::RGBA32: return {pick(P::RGBA8Unorm, P::RGBA8Unorm_sRGB), format};
        case TextureFormat::ARGBFloat:
        case TextureFormat::RGBAFloat: return {P::RGBA32Float, format};
        case TextureFormat::RGB565: return {P::B5G6R5Unorm, format};
        case TextureFormat::R16: return {P::R16Unorm, format};
        case TextureFormat::BGRA32: return {pick(P::BGRA8Unorm, P::BGRA8Unorm_sRGB), format};
        case TextureFormat::RHalf: return {P::R16Float, format};
        case TextureFormat::RGHalf: return {P::RG16Float, format};
        case TextureFormat::RGBAHalf: return {P::RGBA16Float, format};
        case TextureFormat::RFloat: return {P::R32Float, format};
        case TextureFormat::RGFloat: return {P::RG32Float, format};
        case TextureFormat::PVRTC_RGB_2BPP: return {pick(P::PVRTC_RGB_2BPP, P::PVRTC_RGB_2BPP_sRGB), format};
        case TextureFormat::PVRTC_RGBA_2BPP: return {pick(P::PVRTC_RGBA_2BPP, P::PVRTC_RGBA_2BPP_sRGB), format};
        case TextureFormat::PVRTC_RGB_4BPP: return {pick(P::PVRTC_RGB_4BPP, P::PVRTC_RGB_4BPP_sRGB), format};
        case TextureFormat::PVRTC_RGBA_4BPP: return {pick(P::PVRTC_RGBA_4BPP, P::PVRTC_RGBA_4BPP_sRGB), format};
        case TextureFormat::EAC_R11: return {P::EAC_R11Unorm, format};
        case TextureFormat::EAC_R11_Signed: return {P::EAC_R11Snorm, format};
        case TextureFormat::EAC_RG11: return {P::EAC_RG11Unorm, format};
        case TextureFormat::EAC_RG11_Signed: return {P::EAC_RG11Snorm, format};
        case TextureFormat::ETC2_RGB8: return {pick(P::ETC2_RGB8, P::ETC2_RGB8_sRGB), format};
        case TextureFormat::ETC2_RGB8A1: return {pick(P::ETC2_RGB8A1, P::ETC2_RGB8A1_sRGB), format};
        case TextureFormat::ETC2_RGBA8: return {pick(P::EAC_RGBA8, P::EAC_RGBA8_sRGB), format};
        default: break;
    }
    // An edge of 0 means the format is not ASTC, and control falls through to Invalid.
    if (const int edge = GetASTCBlockEdge(TextureFormat(format)); edge != 0)
    {
        static const P kLinear[] = {P::ASTC_4x4_LDR, P::ASTC_5x5_LDR, P::ASTC_6x6_LDR,
                                    P::ASTC_8x8_LDR, P::ASTC_10x10_LDR, P::ASTC_12x12_LDR};
        static const P kSRGB[] = {P::ASTC_4x4_sRGB, P::ASTC_5x5_sRGB, P::ASTC_6x6_sRGB,
                                  P::ASTC_8x8_sRGB, P::ASTC_10x10_sRGB, P::ASTC_12x12_sRGB};
        // Both tables are ordered by block edge and must stay parallel. An edge of 8 gives index
        // 3, the 8x8 entry in each; an edge not tested for lands on the 12x12 entry.
        const int index = edge == 4 ? 0 : edge == 5 ? 1 : edge == 6 ? 2 : edge == 8 ? 3 : edge == 10 ? 4 : 5;
        return {sRGB ? kSRGB[index] : kLinear[index], format};
    }
    return {P::Invalid, format};
}

namespace
{
bool IsPVRTCPixelFormat(MTLPixelFormat format)
{
    // A range test, which relies on the PVRTC values being consecutive in the enum, from the first
    // to the last named here.
    return format >= MTLPixelFormat::PVRTC_RGB_2BPP && format <= MTLPixelFormat::PVRTC_RGBA_4BPP_sRGB;
}

// Rows of blocks for block formats, of pixels otherwise.
std::uint32_t RowBytes(MTLPixelFormat format, int width)
{
    const MTLFormatInfo info = MTLGetFormatInfo(format);
    // Rounds up to whole blocks. For 8x8 blocks of 16 bytes, a width of 20 gives (20 + 7) / 8 = 3
    // blocks, or 48 bytes. For a 1x1 format of 4 bytes it gives 80.
    return (std::uint32_t(width) + info.blockWidth - 1) / info.blockWidth * info.blockBytes;
}

std::uint32_t ImageBytes(MTLPixelFormat format, int width, int height)
{
    const MTLFormatInfo info = MTLGetFormatInfo(format);
    // The height is rounded up in the same way: with those 8x8 blocks, 20 pixels are 3 block rows,
    // so 3 * 48 = 144 bytes.
    return RowBytes(format, width) * ((std::uint32_t(height) + info.blockHeight - 1) / info.blockHeight);
}

// One image of the source format converted into the upload format.
void ConvertImage(TextureFormat source, TextureFormat upload, int width, int height, const std::uint8_t* data,
                  std::size_t dataBytes, std::uint8_t* buffer)
{
    // Compressed sources are decoded and others are blitted. The buffer must hold a whole image of
    // the upload format. If decoding fails it is zeroed, so that stale heap contents do not reach
    // the texture.
    if (IsCompressedTextureFormat(source))
    {
        if (!DecompressNativeTextureFormat(source, width, height, data, dataBytes, width, height, buffer))
            std::memset(buffer, 0, std::size_t(CalculateImageSize(width, height, upload)));
        return;
    }
    // ImageReference takes a writable pointer, hence the cast. This image is only the source of
    // the blit.
    ImageReference from(width, height, GetRowBytesFromWidthAndFormat(width, source), source,
                        const_cast<std::uint8_t*>(data));
    ImageReference to(width, height, GetRowBytesFromWidthAndFormat(width, upload), upload, buffer);
    to.BlitImage(from, ImageBlitMode::Copy);
}

} // namespace

// Shared path of the four public uploads. Dimension 3 is a volume, 4 a cube, 5 an array, and
// anything else a plain 2D texture. The data is read face by face, each face holding its mip
// levels from largest to smallest, and each level of a volume its depth slices in order.
void GfxDeviceMetal::UploadTextureMetal(TextureID texture, int dimension, int format, const std::uint8_t* data,
                                        std::size_t dataSize, std::uint32_t faceBytes, int width, int height,
                                        int depth, int mipCount, int colorSpace)
{
    MTLDevice* device = GetGfxMetalDevice();
    if (device == nullptr || width <= 0 || height <= 0)
        return;
    const TextureFormat given = TextureFormat(format);
    MetalUploadFormat target;
    int minimumSize = 1;
    // A block format the device cannot sample is decoded on the CPU into RGBA32. The minimum size
    // then stays 1, because uncompressed levels can go down to a single pixel.
    if (IsCompressedFormatUnsupported(given))
    {
        PrintUnsupportedFormatWarning(given);
        target = {colorSpace == 1 ? MTLPixelFormat::RGBA8Unorm_sRGB : MTLPixelFormat::RGBA8Unorm,
                  ToInt(TextureFormat::RGBA32)};
    }
    else
    {
        target = TextureFormatToMetal(format, colorSpace);
        minimumSize = GetMinimumCompressedMipSize(TextureFormat(target.uploadFormat));
        const bool pvrtc4 = given == TextureFormat::PVRTC_RGB_4BPP || given == TextureFormat::PVRTC_RGBA_4BPP;
        // Cubes in 4-bit PVRTC stop at 16 pixels. If the full chain of a 16-pixel image counts 5
        // levels, 4 are dropped, and a 64-pixel cube with 7 levels keeps 64, 32 and 16.
        if (dimension == 4 && pvrtc4)
            minimumSize = 16;
    }
    const TextureFormat upload = TextureFormat(target.uploadFormat);
    // The smallest levels, below the format's minimum size, are not made.
    const int levels = std::max(1, mipCount - (CalculateMipMapCount3D(minimumSize, 1, 1) - 1));

    // The Metal texture is made only when the id has none yet. Otherwise the existing one is
    // written in place.
    TextureRecordMetal* record = LookupTextureMetal(texture);
    if (record == nullptr || record->texture == nullptr)
    {
        MTLTextureDescriptor descriptor;
        descriptor.width = std::uint32_t(width);
        descriptor.height = std::uint32_t(height);
        // Depth counts slices only for volumes. For arrays the same parameter becomes arrayLength,
        // and the texture's own depth stays 1.
        descriptor.depth = dimension == 3 ? std::uint32_t(std::max(depth, 1)) : 1;
        descriptor.pixelFormat = target.pixelFormat;
        descriptor.arrayLength = dimension == 5 ? std::uint32_t(std::max(depth, 1)) : 1;
        descriptor.mipmapLevelCount = std::uint32_t(levels);
        descriptor.textureType = dimension == 3   ? MTLTextureType::Type3D
                                 : dimension == 4 ? MTLTextureType::TypeCube
                                 : dimension == 5 ? MTLTextureType::Type2DArray
                                                  : MTLTextureType::Type2D;
        MTLTexture* made = device->newTextureWithDescriptor(descriptor);
        if (made == nullptr)
        {
            // Removes a record that had no texture, so the id is unknown afterwards instead of
            // half set up.
            UnregisterTextureMetal(texture);
            return;
        }
        RegisterTextureMetal(texture, made);
        // Creation returned one reference and registering added another. Dropping the first leaves
        // the record as the owner.
        made->release();
        // Looked up again because registering may have created the record, or done nothing if
        // there is no id map.
        record = LookupTextureMetal(texture);
        if (record == nullptr)
            return;
    }
    MTLTexture* metalTexture = record->texture;
    const int faces = dimension == 4 ? 6 : dimension == 5 ? std::max(depth, 1) : 1;
    const bool converting = upload != given;
    const bool pvrtc = IsPVRTCPixelFormat(target.pixelFormat);
    const std::uint8_t* end = data + dataSize;
    for (int face = 0; face < faces; ++face)
    {
        // Each face is located from the start of the data, not from where the previous one ended.
        // Levels that are not uploaded would otherwise shift every later face.
        const std::uint8_t* source = data + std::size_t(face) * faceBytes;
        std::uint8_t* buffer = nullptr;
        // One buffer per face, sized for level 0. Later levels are no larger, so they reuse it.
        if (converting)
            buffer = static_cast<std::uint8_t*>(LabelledAlloc(std::uint64_t(CalculateImageSize(width, height, upload)) + 16,
                                                              16, kMemTempAlloc, kAllocateOptionNone, __FILE__,
                                                              __LINE__));
        for (int level = 0; level < levels; ++level)
        {
            // A side stops at 1 while the other keeps halving: an 8x2 texture is 2x1 at level 2.
            const int w = std::max(1, width >> level);
            const int h = std::max(1, height >> level);
            const int d = dimension == 3 ? std::max(1, std::max(depth, 1) >> level) : 1;
            // Measured in the format the data arrived in, since this is the distance the source
            // pointer moves, whatever the converted size is.
            const std::size_t sourceBytes = std::size_t(CalculateImageSize(w, h, given));
            // In the check below, min keeps the subtraction from going negative and wrapping to a
            // huge unsigned value. A source already past the end has 0 bytes left and fails.
            for (int z = 0; z < d; ++z)
            {
                // Pixel data comes from outside: never read past its end.
                if (source < data || sourceBytes > std::size_t(end - std::min(source, end)))
                {
                    // The upload stops here, leaving the levels and faces already written in the
                    // texture. The conversion buffer has to be freed on this exit as well.
                    ConsolePrintError("Metal: texture %u upload data is shorter than its mip chain\n", texture);
                    LabelledFree(buffer, kMemTempAlloc);
                    return;
                }
                const std::uint8_t* bytes = source;
                if (converting)
                {
                    ConvertImage(given, upload, w, h, source, sourceBytes, buffer);
                    bytes = buffer;
                }
                // Metal requires a row size of 0 for PVRTC, whose blocks are not stored in rows.
                const std::uint32_t rowBytes = pvrtc ? 0 : RowBytes(target.pixelFormat, w);
                const std::uint32_t imageBytes = pvrtc ? 0 : ImageBytes(target.pixelFormat, w, h);
                // Depth slices are addressed through the z origin, while cube faces and array
                // layers go through the slice argument.
                metalTexture->replaceRegion(MTLRegion{{0, 0, std::uint32_t(z)}, {std::uint32_t(w), std::uint32_t(h), 1}},
                                            std::uint32_t(level), std::uint32_t(face), bytes, rowBytes, imageBytes);
                source += sourceBytes;
            }
        }
        LabelledFree(buffer, kMemTempAlloc);
    }
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::uint32_t dataSize,
                                     const GfxTextureUploadDesc& desc)
{
    if (desc.width == 0 || desc.height == 0)
        return;
    UploadTextureMetal(texture, dimension, desc.format, data, dataSize, 0, desc.width, desc.height, 1, desc.mipCount,
                       desc.colorSpace);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const std::uint8_t* data, std::uint32_t faceDataSize,
                                       int faceSize, const GfxTextureUploadDesc& desc)
{
    // The product is taken in size_t, so six large faces do not overflow 32 bits.
    UploadTextureMetal(texture, 4, desc.format, data, std::size_t(faceDataSize) * 6, faceDataSize, faceSize, faceSize,
                       1, desc.mipCount, desc.colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const std::uint8_t* data, std::uint32_t dataSize,
                                     const GfxTextureUploadDesc& desc)
{
    // Volumes are uploaded with colour space 0, so they get the linear pixel format whatever the
    // description says.
    UploadTextureMetal(texture, 3, desc.format, data, dataSize, 0, desc.width, desc.height, desc.depth, desc.mipCount,
                       0);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint32_t sliceSize,
                                          const GfxTextureUploadDesc& desc)
{
    // The depth is clamped to 1 as in the shared path, so the total size covers the same number of
    // layers as the loop there visits.
    UploadTextureMetal(texture, 5, desc.format, data, std::size_t(sliceSize) * std::max(desc.depth, 1), sliceSize,
                       desc.width, desc.height, desc.depth, desc.mipCount, desc.colorSpace);
}

// The data is converted as a full upload converts it: written unconverted, an
// RGB24 rectangle would be read as RGBA8 past the end of its bytes.
void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, int mipLevel,
                                            const RectInt& rect, int format, int colorSpace)
{
    TextureRecordMetal* record = LookupTextureMetal(texture);
    if (record == nullptr || record->texture == nullptr || data == nullptr || rect.width <= 0 || rect.height <= 0 ||
        rect.x < 0 || rect.y < 0 || mipLevel < 0)
        return;
    const TextureFormat given = TextureFormat(format);
    // Must choose the same layout as the full upload did, because the texture was created for it.
    const TextureFormat upload = IsCompressedFormatUnsupported(given)
                                     ? TextureFormat::RGBA32
                                     : TextureFormat(TextureFormatToMetal(format, colorSpace).uploadFormat);
    const std::uint8_t* bytes = data;
    std::uint8_t* buffer = nullptr;
    if (upload != given)
    {
        // Sized for the rectangle in the upload format. A 16x4 RGB24 rectangle has 48 bytes per
        // row on arrival and 64 once it is RGBA32.
        buffer = static_cast<std::uint8_t*>(LabelledAlloc(
            std::uint64_t(CalculateImageSize(rect.width, rect.height, upload)) + 16, 16, kMemTempAlloc,
            kAllocateOptionNone, __FILE__, __LINE__));
        ConvertImage(given, upload, rect.width, rect.height, data,
                     std::size_t(CalculateImageSize(rect.width, rect.height, given)), buffer);
        bytes = buffer;
    }
    // The row and image sizes follow the pixel format the texture really has, so the bytes passed
    // must be in that format's layout.
    const MTLPixelFormat pixelFormat = record->texture->pixelFormat();
    record->texture->replaceRegion(MTLRegion{{std::uint32_t(rect.x), std::uint32_t(rect.y), 0},
                                             {std::uint32_t(rect.width), std::uint32_t(rect.height), 1}},
                                   std::uint32_t(mipLevel), 0, bytes, RowBytes(pixelFormat, rect.width),
                                   ImageBytes(pixelFormat, rect.width, rect.height));
    LabelledFree(buffer, kMemTempAlloc);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    UnregisterTextureMetal(texture);
}

// Takes a reference of its own, so the caller's reference stays the caller's to release. The last
// argument is unused.
void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, void* nativeTexture, int)
{
    RegisterTextureMetal(texture, static_cast<MTLTexture*>(nativeTexture));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    UnregisterTextureMetal(texture);
}

// Stores the settings BindTexture later turns into a sampler key. They live in the record, so they
// are ignored for an id that is not registered and lost when it is unregistered.
void GfxDeviceMetal::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    TextureRecordMetal* record = LookupTextureMetal(texture);
    if (record == nullptr)
        return;
    // Values are clamped before being narrowed to a byte. Without that, an anisotropy of 256 would
    // wrap to 0.
    record->filterMode = std::uint8_t(std::clamp(params.filterMode, 0, 2));
    record->wrapMode = std::uint8_t(std::clamp(params.wrapMode, 0, 255));
    record->anisotropy = std::uint8_t(std::clamp(params.anisoLevel, 0, 255));
    record->flags = params.hasMipMaps != 0 ? 1 : 0;
}

// Returns the cached sampler for the key, creating it on first use. A failed creation gives null
// and is not cached, so the next call tries again.
MTLSamplerState* GfxDeviceMetal::GetSamplerState(const SamplerKeyMetal& key)
{
    auto found = m_Samplers.find(key);
    if (found != m_Samplers.end())
        return found->second;
    MTLSamplerDescriptor descriptor;
    // Mode 0 is nearest throughout, 1 is linear within a level but picks the nearest level, and 2
    // also blends between levels.
    const MTLSamplerMinMagFilter filter =
        key.filterMode == 0 ? MTLSamplerMinMagFilter::Nearest : MTLSamplerMinMagFilter::Linear;
    descriptor.minFilter = descriptor.magFilter = filter;
    descriptor.mipFilter = key.filterMode == 2 ? MTLSamplerMipFilter::Linear : MTLSamplerMipFilter::Nearest;
    // Metal accepts 1 to 16. Zero leaves the descriptor's default in place, and 40 becomes 16.
    if (key.anisotropy != 0)
        descriptor.maxAnisotropy = std::min<std::uint32_t>(key.anisotropy, 16);
    // Wrap mode 0 repeats and every other value clamps to the edge. The same mode applies to all
    // three axes.
    const MTLSamplerAddressMode address =
        key.wrapMode == 0 ? MTLSamplerAddressMode::Repeat : MTLSamplerAddressMode::ClampToEdge;
    descriptor.rAddressMode = descriptor.sAddressMode = descriptor.tAddressMode = address;
    char label[64];
    // Anisotropy is not part of the label, so two different samplers can carry the same one.
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", int(key.filterMode), int(key.wrapMode));
    descriptor.label = label;
    MTLDevice* device = GetGfxMetalDevice();
    MTLSamplerState* state = device != nullptr ? device->newSamplerStateWithDescriptor(descriptor) : nullptr;
    if (state != nullptr)
        m_Samplers.emplace(key, state);
    return state;
}

// The result tells whether the id has a record, not whether anything was encoded. SetTextures uses
// it to decide if the binding may be remembered.
bool GfxDeviceMetal::BindTexture(int stage, int textureUnit, int samplerUnit, TextureID texture,
                                 MTLRenderCommandEncoder* encoder)
{
    const TextureRecordMetal* record = LookupTextureMetal(texture);
    if (record == nullptr)
        return false;
    if (encoder == nullptr || (stage != 1 && stage != 2))
        return true;
    SamplerKeyMetal key;
    // Copies the record's bytes from the zero field onwards straight into the key. The fields
    // there must keep the order and size of SamplerKeyMetal, and changing one struct means
    // changing the other.
    std::memcpy(&key, &record->zero, sizeof(key));
    MTLSamplerState* sampler = GetSamplerState(key);
    const std::uint32_t unit = std::uint32_t(std::max(textureUnit, 0));
    const std::uint32_t samplerIndex = std::uint32_t(std::max(samplerUnit, 0));
    // Stage 2 is the fragment stage. The check above leaves stage 1, the vertex stage, for the
    // other branch.
    if (stage == 2)
    {
        encoder->setFragmentTexture(record->texture, unit);
        encoder->setFragmentSamplerState(sampler, samplerIndex);
    }
    else
    {
        encoder->setVertexTexture(record->texture, unit);
        encoder->setVertexSamplerState(sampler, samplerIndex);
    }
    return true;
}

// Binds only what differs from the table of bound ids, so repeated calls with the same textures
// add no encoder commands.
void GfxDeviceMetal::SetTextures(int programStage, int count, const GfxTextureBinding* bindings)
{
    if (programStage < 0 || programStage >= 6 || bindings == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureBinding& binding = bindings[i];
        // The unit indexes the table, so one out of range is skipped and the remaining bindings
        // are still handled.
        if (binding.textureUnit < 0 || binding.textureUnit >= 32)
            continue;
        TextureID& recorded = m_BoundTextures[programStage][binding.textureUnit];
        if (recorded == binding.texture)
            continue;
        // The table is updated only on success. An id that is not registered yet is therefore
        // tried again on the next call.
        if (BindTexture(programStage, binding.textureUnit, binding.samplerUnit, binding.texture,
                        m_Context.renderEncoder))
            recorded = binding.texture;
    }
}

void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordMetal* record = LookupTextureMetal(texture);
    if (record == nullptr || record->texture == nullptr)
        return nullptr;
    // The extra autoreleased reference keeps the pointer usable until the autorelease pool drains,
    // even if the texture is deleted meanwhile. A caller that keeps it longer must retain it.
    return record->texture->retain()->autorelease();
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecordMetal* record = LookupTextureMetal(texture);
    if (record != nullptr && record->texture != nullptr && name != nullptr)
        record->texture->setLabel(name);
}
