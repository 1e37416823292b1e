#pragma once
// The Metal device's texture records: for every texture id that has a Metal
// texture, the texture and the sampling settings last given for it, kept in
// the process-wide texture id map. Records come from a pool of 4096-byte
// blocks of 255 records, so thousands of textures cost no heap allocation
// each; blocks are released only when the pool goes (engine cleanup).
//
// Thread contract: the thread that drives the device; no locks.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class MTLTexture;
enum class MTLPixelFormat : std::uint32_t;

struct TextureRecordMetal
{
    MTLTexture* texture;  // owned reference
    // From here on the sampler key, compared byte for byte.
    std::uint32_t zero;
    std::uint8_t filterMode;
    std::uint8_t wrapMode;
    std::uint8_t anisotropy;
    std::uint8_t flags;  // bit 0: mip maps
};
static_assert(sizeof(TextureRecordMetal) == 16, "255 records and the trailer fill one block");

class TextureRecordPool
{
public:
    static constexpr int kRecordsPerBlock = 255;
    static constexpr std::size_t kBlockBytes = 4096;

    TextureRecordPool() = default;
    ~TextureRecordPool();
    TextureRecordPool(const TextureRecordPool&) = delete;
    TextureRecordPool& operator=(const TextureRecordPool&) = delete;

    // Never null (a new block when every one is full); the record's bytes are
    // left as they were.
    TextureRecordMetal* Allocate();
    void Free(TextureRecordMetal* record);
    int BlockCount() const;
    // Drops the texture of every record in use (the device is going; the
    // records stay with their ids).
    void ReleaseAllTextures();

    // The process-wide pool, made on first use or by the engine's init table.
    static TextureRecordPool& Get();
    static void Destroy();

    struct Block;

private:
    Block* FindBlock(const TextureRecordMetal* record);

    Block* m_Head = nullptr;
    Block* m_AllocateBlock = nullptr;
    Block* m_FreeBlock = nullptr;
};

// The record of an id; null when the id has none.
TextureRecordMetal* LookupTextureMetal(TextureID texture);
// Replaces the texture of an existing record, else makes a zeroed one.
void RegisterTextureMetal(TextureID texture, MTLTexture* nativeTexture);
void UnregisterTextureMetal(TextureID texture);

// The pixel format and the format the data must be uploaded in.
struct MetalUploadFormat
{
    MTLPixelFormat pixelFormat;
    int uploadFormat;
};
MetalUploadFormat TextureFormatToMetal(int format, int colorSpace);
