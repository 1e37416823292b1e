/*
 * Checks the compressor and decompressor factories, then LZ4 as whole blocks and LZMA both whole
 * and streamed. Sizes travel by pointer: the caller passes in the bytes available and reads back
 * the bytes used, so they are set again before a call that needs the full amount. Round trips
 * compare the output with generated text, and the failure cases cover short input, small output, a
 * missing state and damaged properties.
 */
#include "Runtime/Files/Compression.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ArchiveTests;

namespace
{
// Lets a unique_ptr give a decoder back through the factory's own destroy function, with the same
// memory label it was created with.
struct DecompressorDeleter
{
    void operator()(IDecompressor* d) const { DestroyDecompressor(d, kMemFile); }
};
using DecompressorPtr = std::unique_ptr<IDecompressor, DecompressorDeleter>;

TEST(Compression, FactoriesAnswerPerType)
{
    struct Case
    {
        std::uint32_t type;
        bool compressor;
        int decoderType;  // -1: none
    };
    // Types 2 and 3 share one decoder, which reports itself as 2, and only type 2 has a
    // compressor. Types 0 and 4 yield neither.
    const Case cases[] = {{0, false, -1}, {1, false, 1}, {2, true, 2}, {3, false, 2}, {4, false, -1}};
    for (const Case& c : cases)
    {
        ICompressor* compressor = CreateCompressor(c.type, kMemFile);
        EXPECT_EQ(compressor != nullptr, c.compressor) << c.type;
        // Also reached with null, for the types that have no compressor.
        DestroyCompressor(compressor, kMemFile);
        DecompressorPtr decoder(CreateDecompressor(c.type, kMemFile));
        EXPECT_EQ(decoder ? int(decoder->GetCompressionType()) : -1, c.decoderType) << c.type;
    }
}

TEST(Compression, Lz4RoundTripAndLimits)
{
    Lz4Compressor compressor;
    Lz4Decompressor decoder;
    // One byte above the largest input LZ4 accepts, 0x7E000000; zero means the size cannot be
    // compressed.
    EXPECT_EQ(compressor.GetMaxCompressedSize(0x7E000001), 0u);
    // The worst case is n + n / 255 + 16, so 255 bytes need up to 272.
    EXPECT_EQ(compressor.GetMaxCompressedSize(255), 255u + 1 + 16);

    const Bytes data = MakeTextData(70000, 3);
    Bytes packed(compressor.GetMaxCompressedSize(data.size()));
    // Holds the capacity of the buffer going in and the length of the block coming out.
    std::uint64_t packedSize = packed.size();
    ASSERT_TRUE(compressor.Compress(data.data(), data.size(), packed.data(), &packedSize, 5));
    EXPECT_LT(packedSize, data.size());

    Bytes out(data.size());
    std::uint64_t inSize = packedSize;
    std::uint64_t outSize = out.size();
    ASSERT_TRUE(decoder.Decompress(packed.data(), &inSize, out.data(), &outSize));
    EXPECT_EQ(outSize, data.size());
    EXPECT_EQ(inSize, packedSize);
    EXPECT_EQ(out, data);

    // A destination too small for the block, and a block that decodes to
    // nothing, both fail.
    outSize = 100;
    // The buffer still has room for 70000 bytes; the stated size of 100 is what makes the call
    // fail.
    EXPECT_FALSE(decoder.Decompress(packed.data(), &inSize, out.data(), &outSize));
    const Bytes empty = Lz4Compress(Bytes());
    inSize = empty.size();
    outSize = out.size();
    EXPECT_FALSE(decoder.Decompress(empty.data(), &inSize, out.data(), &outSize));

    void* state = nullptr;
    // LZ4 works on whole blocks here, so neither side offers a stream state.
    EXPECT_FALSE(compressor.CreateStreamState(&state, 5));
    EXPECT_FALSE(decoder.CreateStreamState(&state));
}

TEST(Compression, LzmaWholeAndStreamedAgree)
{
    const Bytes data = MakeTextData(300000, 11);
    const Bytes packed = LzmaCompress(data);
    LzmaDecompressor decoder;

    Bytes whole(data.size());
    std::uint64_t inSize = packed.size();
    std::uint64_t outSize = whole.size();
    ASSERT_TRUE(decoder.Decompress(packed.data(), &inSize, whole.data(), &outSize));
    EXPECT_EQ(outSize, data.size());
    EXPECT_EQ(whole, data);

    // Pieces of odd sizes in, windows of odd sizes out, one state.
    void* state = nullptr;
    ASSERT_TRUE(decoder.CreateStreamState(&state));
    Bytes streamed;
    std::size_t consumed = 0;
    while (streamed.size() < data.size())
    {
        // The input left over may be shorter than 777 bytes, and may reach zero while output is
        // still pending.
        const std::size_t pieceIn = std::min<std::size_t>(777, packed.size() - consumed);
        Bytes window(std::min<std::size_t>(5000, data.size() - streamed.size()));
        std::uint64_t in = pieceIn;
        std::uint64_t out = window.size();
        // True only when this window reaches the end of the output and this piece the end of the
        // input. With 300000 bytes and windows of 5000, that cannot happen before the 60th call.
        const bool last = streamed.size() + window.size() == data.size() && consumed + pieceIn == packed.size();
        ASSERT_TRUE(decoder.DecompressStream(state, packed.data() + consumed, &in, window.data(), &out, last));
        // A call that neither takes input nor gives output would repeat forever, so it ends the
        // test.
        ASSERT_TRUE(in != 0 || out != 0);
        // The decoder may take less than it was offered; the untaken bytes are offered again in
        // the next round.
        consumed += in;
        // Only the first out bytes of the window were filled.
        streamed.insert(streamed.end(), window.begin(), window.begin() + std::ptrdiff_t(out));
    }
    EXPECT_EQ(streamed, data);
    decoder.DestroyStreamState(state);
}

TEST(Compression, LzmaStreamNeedsPropertiesFirst)
{
    const Bytes data = MakeTextData(5000, 2);
    const Bytes packed = LzmaCompress(data);
    LzmaDecompressor decoder;
    void* state = nullptr;
    ASSERT_TRUE(decoder.CreateStreamState(&state));
    Bytes out(data.size());
    // The LZMA properties take five bytes, so three are too few to set up the decoder.
    std::uint64_t in = 3;
    std::uint64_t outSize = out.size();
    EXPECT_FALSE(decoder.DecompressStream(state, packed.data(), &in, out.data(), &outSize, false));
    // Still not initialised: the whole stream decodes from the start.
    in = packed.size();
    outSize = out.size();
    ASSERT_TRUE(decoder.DecompressStream(state, packed.data(), &in, out.data(), &outSize, true));
    EXPECT_EQ(outSize, data.size());
    EXPECT_EQ(out, data);

    // Reset and decode again with the same state.
    ASSERT_TRUE(decoder.CreateStreamState(&state));
    in = packed.size();
    // The last call overwrote both sizes, so they are set again before decoding from the start.
    outSize = out.size();
    ASSERT_TRUE(decoder.DecompressStream(state, packed.data(), &in, out.data(), &outSize, true));
    EXPECT_EQ(out, data);
    decoder.DestroyStreamState(state);

    // One byte short of the properties, for the whole-buffer call this time.
    std::uint64_t shortIn = 4;
    outSize = out.size();
    EXPECT_FALSE(decoder.Decompress(packed.data(), &shortIn, out.data(), &outSize));
    EXPECT_FALSE(decoder.DecompressStream(nullptr, packed.data(), &in, out.data(), &outSize, false));
}

TEST(Compression, LzmaDamagedStreamFails)
{
    Bytes packed = LzmaCompress(MakeTextData(20000, 5));
    // The byte packs (pb * 5 + lp) * 9 + lc, which is at most 224, so 255 is rejected before any
    // data is decoded.
    packed[0] = 0xFF;  // lc/lp/pb out of range
    LzmaDecompressor decoder;
    Bytes out(20000);
    std::uint64_t in = packed.size();
    std::uint64_t outSize = out.size();
    EXPECT_FALSE(decoder.Decompress(packed.data(), &in, out.data(), &outSize));
}
} // namespace
