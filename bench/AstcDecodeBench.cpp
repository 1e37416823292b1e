// Decoding a 1024 x 1024 ASTC 4x4 image through our glue, beside the codec's
// own decode call on a context of its own. The data is compressed from a
// generated picture in the set-up, so the blocks are real encodings.

#include "bench/RatioReporter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <astcenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
// A multiple of 4, so 4x4 blocks tile the picture exactly: 256 x 256 blocks, none of them partial.
constexpr int kSize = 1024;

// Filled once by Compress before the runs; both benchmarks only read it, so they decode the same
// bytes.
std::vector<std::uint8_t> s_Blocks;

// Returns null if either step fails; otherwise the caller must free the context. It is allocated
// for one thread, so the calls that use it pass thread index 0.
astcenc_context* MakeContext(unsigned flags)
{
    astcenc_config config;
    astcenc_context* context = nullptr;
    if (astcenc_config_init(ASTCENC_PRF_LDR, 4, 4, 1, ASTCENC_PRE_FASTEST, flags, &config) != ASTCENC_SUCCESS ||
        astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
        return nullptr;
    return context;
}

bool Compress()
{
    std::vector<std::uint8_t> pixels(std::size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            std::uint8_t* p = &pixels[(std::size_t(y) * kSize + x) * 4];
            p[0] = static_cast<std::uint8_t>(x / 4);
            p[1] = static_cast<std::uint8_t>(y / 4);
            // The product of sine and cosine stays within -1..1, so the result stays within 0..254
            // and fits a byte.
            p[2] = static_cast<std::uint8_t>(127 + 127 * std::sin(x * 0.05) * std::cos(y * 0.03));
            // The xor can reach 1023, so the mask keeps its low eight bits: x = 300 and y = 5 give
            // 297, stored as 41.
            p[3] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
        }
    astcenc_context* context = MakeContext(0);
    if (context == nullptr)
        return false;
    void* slices[1] = {pixels.data()};
    astcenc_image image = {kSize, kSize, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // An ASTC block takes 16 bytes whatever its footprint: 65,536 blocks need 1,048,576 bytes, a
    // quarter of the raw pixels.
    s_Blocks.resize(std::size_t(kSize / 4) * (kSize / 4) * 16);
    const bool ok = astcenc_compress_image(context, &image, &identity, s_Blocks.data(), s_Blocks.size(), 0) == ASTCENC_SUCCESS;
    astcenc_context_free(context);
    return ok;
}

void BM_DecompressThroughGlue(benchmark::State& state)
{
    // Allocated ahead of the loop, so the timing covers the decode and not the buffer.
    std::vector<std::uint8_t> out(std::size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(TextureFormat::ASTC_RGBA_4x4, kSize, kSize, s_Blocks.data(), s_Blocks.size(), kSize,
                                      kSize, out.data());
        benchmark::ClobberMemory();
    }
}

void BM_DecompressDirect(benchmark::State& state)
{
    astcenc_context* context = MakeContext(ASTCENC_FLG_DECOMPRESS_ONLY);
    std::vector<std::uint8_t> out(std::size_t(kSize) * kSize * 4);
    void* slices[1] = {out.data()};
    astcenc_image image = {kSize, kSize, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    for (auto _ : state)
    {
        astcenc_decompress_image(context, s_Blocks.data(), s_Blocks.size(), &image, &identity, 0);
        // The one context serves all iterations, so its decompression state is reset before the
        // next image.
        astcenc_decompress_reset(context);
        benchmark::ClobberMemory();
    }
    astcenc_context_free(context);
}
} // namespace

// UseRealTime adds "/real_time" to the reported name, which main has to spell out when it asks for
// the ratio.
BENCHMARK(BM_DecompressThroughGlue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecompressDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    if (!Compress())
    {
        std::fprintf(stderr, "could not compress the bench picture\n");
        return 1;
    }
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    // The ratio compares times, so 90% of the throughput is 1 / 0.9, about 1.11 times the direct
    // time.
    reporter.PrintRatio("BM_DecompressThroughGlue/real_time", "BM_DecompressDirect/real_time",
                        "aim: at least 90% of the direct throughput, i.e. at most 1.11x");
    return result;
}
