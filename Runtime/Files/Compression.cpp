#include "Runtime/Files/Compression.h"

#include "Runtime/Files/FilesMemoryInternal.h"

#include <lz4.h>

extern "C" {
#include <lzma/LzmaDec.h>
}

namespace
{
constexpr std::size_t kLzmaPropsSize = LZMA_PROPS_SIZE;

void* LzmaAlloc(void*, size_t size)
{
    return LabelledAlloc(size, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__);
}

void LzmaFree(void*, void* address)
{
    if (address != nullptr)
        LabelledFree(address, kMemFile);
}

ISzAlloc g_LzmaAllocator = {LzmaAlloc, LzmaFree};

struct LzmaStreamState
{
    CLzmaDec decoder;
    bool initialized;
};
} // namespace

std::uint64_t Lz4Compressor::GetMaxCompressedSize(std::uint64_t size) const
{
    if (size > 0x7E000000)
        return 0;
    return size + size / 255 + 16;
}

bool Lz4Compressor::Compress(const void* source, std::uint64_t sourceSize, void* destination,
                             std::uint64_t* destinationSize, std::uint32_t) const
{
    if (sourceSize > kCompressionMaxBufferSize || *destinationSize > kCompressionMaxBufferSize)
        return false;
    const int written = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
                                             int(sourceSize), int(*destinationSize));
    *destinationSize = written > 0 ? std::uint64_t(written) : 0;
    return written > 0;
}

bool Lz4Decompressor::Decompress(const void* source, std::uint64_t* sourceSize, void* destination,
                                 std::uint64_t* destinationSize) const
{
    if (*sourceSize > kCompressionMaxBufferSize || *destinationSize > kCompressionMaxBufferSize)
        return false;
    const int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                             int(*sourceSize), int(*destinationSize));
    *destinationSize = produced > 0 ? std::uint64_t(produced) : 0;
    return produced > 0;
}

bool LzmaDecompressor::Decompress(const void* source, std::uint64_t* sourceSize, void* destination,
                                  std::uint64_t* destinationSize) const
{
    if (*sourceSize < kLzmaPropsSize)
        return false;
    const Byte* bytes = static_cast<const Byte*>(source);
    SizeT sourceLength = SizeT(*sourceSize - kLzmaPropsSize);
    SizeT destinationLength = SizeT(*destinationSize);
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const SRes result = LzmaDecode(static_cast<Byte*>(destination), &destinationLength, bytes + kLzmaPropsSize,
                                   &sourceLength, bytes, unsigned(kLzmaPropsSize), LZMA_FINISH_ANY, &status,
                                   &g_LzmaAllocator);
    if (result != SZ_OK)
        return false;
    *sourceSize = std::uint64_t(sourceLength) + kLzmaPropsSize;
    *destinationSize = destinationLength;
    return true;
}

bool LzmaDecompressor::CreateStreamState(void** state) const
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(*state);
    if (stream == nullptr)
    {
        stream = NewLabelledObject<LzmaStreamState>(kMemFile);
        LzmaDec_Construct(&stream->decoder);
        *state = stream;
    }
    else if (stream->initialized)
    {
        LzmaDec_Free(&stream->decoder, &g_LzmaAllocator);
        LzmaDec_Construct(&stream->decoder);
    }
    stream->initialized = false;
    return true;
}

void LzmaDecompressor::DestroyStreamState(void* state) const
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return;
    if (stream->initialized)
        LzmaDec_Free(&stream->decoder, &g_LzmaAllocator);
    DeleteLabelledObject(stream, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, std::uint64_t* sourceSize,
                                        void* destination, std::uint64_t* destinationSize, bool finish) const
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return false;
    const Byte* input = static_cast<const Byte*>(source);
    std::uint64_t available = *sourceSize;
    std::uint64_t consumed = 0;
    if (!stream->initialized)
    {
        if (available < kLzmaPropsSize || input == nullptr)
            return false;
        if (LzmaDec_Allocate(&stream->decoder, input, unsigned(kLzmaPropsSize), &g_LzmaAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&stream->decoder);
        stream->initialized = true;
        consumed = kLzmaPropsSize;
    }

    Byte* output = static_cast<Byte*>(destination);
    const std::uint64_t capacity = *destinationSize;
    std::uint64_t produced = 0;
    while (produced < capacity)
    {
        SizeT inLength = SizeT(available - consumed);
        SizeT outLength = SizeT(capacity - produced);
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        const SRes result = LzmaDec_DecodeToBuf(&stream->decoder, output + produced, &outLength,
                                                input != nullptr ? input + consumed : nullptr, &inLength,
                                                finish ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (result != SZ_OK)
            return false;
        consumed += inLength;
        produced += outLength;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        if (inLength == 0 && outLength == 0)
            break;
    }
    *sourceSize = consumed;
    *destinationSize = produced;
    return true;
}

ICompressor* CreateCompressor(std::uint32_t type, MemoryLabel label)
{
    if (type == kCompressionLz4)
        return NewLabelledObject<Lz4Compressor>(label);
    return nullptr;
}

IDecompressor* CreateDecompressor(std::uint32_t type, MemoryLabel label)
{
    switch (type)
    {
        case kCompressionLzma:
            return NewLabelledObject<LzmaDecompressor>(label);
        case kCompressionLz4:
        case kCompressionLz4HC:
            return NewLabelledObject<Lz4Decompressor>(label);
        default:
            return nullptr;
    }
}

void DestroyCompressor(ICompressor* compressor, MemoryLabel label)
{
    DeleteLabelledObject(compressor, label);
}

void DestroyDecompressor(IDecompressor* decompressor, MemoryLabel label)
{
    DeleteLabelledObject(decompressor, label);
}
