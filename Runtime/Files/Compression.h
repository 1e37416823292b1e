#pragma once
// Codecs of archive blocks and other compressed payloads. Callers never name
// a codec: they ask CreateCompressor / CreateDecompressor for a compression
// type and talk to the result through ICompressor / IDecompressor. Codec
// objects hold no state, so one object may serve several threads; a stream
// state belongs to one decoding at a time.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdint>

enum CompressionType : std::uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,  // decoded by the LZ4 decoder; no compressor exists
};

// Largest size the 32-bit codecs accept for a source or a destination.
constexpr std::uint64_t kCompressionMaxBufferSize = 0x7FFFFFFE;

class ICompressor
{
public:
    virtual ~ICompressor() = default;
    virtual std::uint32_t GetCompressionType() const = 0;
    virtual std::uint64_t GetMaxCompressedSize(std::uint64_t size) const = 0;
    // destinationSize holds the capacity on entry and the compressed size on
    // success.
    virtual bool Compress(const void* source, std::uint64_t sourceSize, void* destination,
                          std::uint64_t* destinationSize, std::uint32_t level) const = 0;
    virtual bool CreateStreamState(void** state, std::uint32_t level) const = 0;
    virtual void DestroyStreamState(void* state) const = 0;
    virtual bool CompressStream(void* state, const void* source, std::uint64_t* sourceSize, void* destination,
                                std::uint64_t* destinationSize, bool finish) const = 0;
};

class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual std::uint32_t GetCompressionType() const = 0;
    // sourceSize and destinationSize hold the available bytes on entry and
    // the consumed / produced bytes on success.
    virtual bool Decompress(const void* source, std::uint64_t* sourceSize, void* destination,
                            std::uint64_t* destinationSize) const = 0;
    // Allocates *state when null, otherwise resets it; either way the next
    // DecompressStream starts a new stream.
    virtual bool CreateStreamState(void** state) const = 0;
    virtual void DestroyStreamState(void* state) const = 0;
    // finish: the destination covers the last bytes of the stream.
    virtual bool DecompressStream(void* state, const void* source, std::uint64_t* sourceSize, void* destination,
                                  std::uint64_t* destinationSize, bool finish) const = 0;
};

class Lz4Compressor final : public ICompressor
{
public:
    std::uint32_t GetCompressionType() const override { return kCompressionLz4; }
    std::uint64_t GetMaxCompressedSize(std::uint64_t size) const override;
    bool Compress(const void* source, std::uint64_t sourceSize, void* destination, std::uint64_t* destinationSize,
                  std::uint32_t level) const override;
    bool CreateStreamState(void**, std::uint32_t) const override { return false; }
    void DestroyStreamState(void*) const override {}
    bool CompressStream(void*, const void*, std::uint64_t*, void*, std::uint64_t*, bool) const override
    {
        return false;
    }
};

class Lz4Decompressor final : public IDecompressor
{
public:
    std::uint32_t GetCompressionType() const override { return kCompressionLz4; }
    bool Decompress(const void* source, std::uint64_t* sourceSize, void* destination,
                    std::uint64_t* destinationSize) const override;
    bool CreateStreamState(void**) const override { return false; }
    void DestroyStreamState(void*) const override {}
    bool DecompressStream(void*, const void*, std::uint64_t*, void*, std::uint64_t*, bool) const override
    {
        return false;
    }
};

// Input: 5 property bytes (lc/lp/pb and the little-endian dictionary size),
// then the raw stream; neither a size field nor an end mark is needed.
class LzmaDecompressor final : public IDecompressor
{
public:
    std::uint32_t GetCompressionType() const override { return kCompressionLzma; }
    bool Decompress(const void* source, std::uint64_t* sourceSize, void* destination,
                    std::uint64_t* destinationSize) const override;
    bool CreateStreamState(void** state) const override;
    void DestroyStreamState(void* state) const override;
    bool DecompressStream(void* state, const void* source, std::uint64_t* sourceSize, void* destination,
                          std::uint64_t* destinationSize, bool finish) const override;
};

// Type 2 gives an Lz4Compressor allocated under label; any other type null.
ICompressor* CreateCompressor(std::uint32_t type, MemoryLabel label);
// Type 1 gives an LzmaDecompressor, 2 and 3 an Lz4Decompressor, others null.
IDecompressor* CreateDecompressor(std::uint32_t type, MemoryLabel label);
// Destroy what the factories made, under the label given to them.
void DestroyCompressor(ICompressor* compressor, MemoryLabel label);
void DestroyDecompressor(IDecompressor* decompressor, MemoryLabel label);
