// Loading a 1024 x 1024 PNG and JPEG into a texture of that size and format
// (LoadImageData: the decoders' glue, straight into the pixels) beside bare
// libpng and libjpeg-turbo decodes with the same transforms and row order.
// The files are written in the set-up from a generated picture.

#include "bench/RatioReporter.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/ImageFixtures.h"

#include <csetjmp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace
{
constexpr int kSize = 1024;

std::vector<std::uint8_t> s_Png;
std::vector<std::uint8_t> s_Jpeg;

// A generated picture keeps the benchmark free of input files and the same on each run.
void MakeFiles()
{
    std::vector<std::uint8_t> rgba(std::size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            std::uint8_t* p = &rgba[(std::size_t(y) * kSize + x) * 4];
            // Each channel stays within a byte: x / 4 and y / 4 reach 255 at 1,023, the wave runs
            // from 0 to 254, and alpha falls from 255 to 0 at the far corner, where (x + y) / 8 is
            // 255.
            p[0] = static_cast<std::uint8_t>(x / 4);
            p[1] = static_cast<std::uint8_t>(y / 4);
            p[2] = static_cast<std::uint8_t>(127 + 127 * std::sin(x * 0.05) * std::cos(y * 0.03));
            p[3] = static_cast<std::uint8_t>(255 - (x + y) / 8);
        }
    PngFixture fixture{kSize, kSize, 8, PNG_COLOR_TYPE_RGBA, false, rgba, {}, {}};
    s_Png = WritePngFile(fixture);
    s_Jpeg = WriteJpegFile(kSize, kSize, rgba, 90);
}

// The caller picks the format that fits the file, ARGB32 for the PNG and RGB24 for the JPEG, so a
// load can write into the existing pixels without a conversion.
Texture2D* MakeTexture(TextureFormat format)
{
    auto* texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    texture->InitTexture(kSize, kSize, format, 0, 1, -1, nullptr);
    return texture;
}

void BM_LoadImageDataPng(benchmark::State& state)
{
    Texture2D* texture = MakeTexture(TextureFormat::ARGB32);
    for (auto _ : state)
    {
        if (!LoadImageData(*texture, s_Png.data(), std::uint32_t(s_Png.size()), 0, false))
            state.SkipWithError("PNG did not load");
        // Forces the pixel writes to be treated as seen, so that they are not optimised away.
        benchmark::ClobberMemory();
    }
    DestroyObjectHighLevel(texture);
}

// The io pointer is the address of the caller's read position. Each call copies the bytes asked
// for and moves that position on, so libpng reads the file in sequence.
void ReadPng(png_structp png, png_bytep data, png_size_t length)
{
    auto** next = static_cast<const std::uint8_t**>(png_get_io_ptr(png));
    std::copy(*next, *next + length, data);
    *next += length;
}

// libpng alone: RGBA to ARGB by swapping alpha, rows bottom-up.
void BM_LibpngDecode(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(std::size_t(kSize) * kSize * 4);
    std::vector<png_bytep> rows(kSize);
    // Row pointers run backwards through the buffer: file row 0 goes to memory row 1,023, giving
    // the bottom-up order without a separate flip.
    for (int i = 0; i < kSize; ++i)
        rows[std::size_t(i)] = pixels.data() + std::size_t(kSize - 1 - i) * kSize * 4;
    for (auto _ : state)
    {
        // A libpng read structure serves one image only, so its creation and release belong to the
        // cost of each decode.
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // Starts at the beginning of the file again for each decode, since ReadPng moves it to the
        // end.
        const std::uint8_t* next = s_Png.data();
        // libpng reports errors by jumping back here, where setjmp then returns non-zero. It must
        // be armed before the first call that reads the file.
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &next, &ReadPng);
        png_read_info(png, info);
        png_set_swap_alpha(png);
        // Tells libpng to use chunk data without checking its CRC. It is set before the image data
        // is read, so the checksum work is left out of the decode.
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_interlace_handling(png);
        // Has to follow the transform settings above, as it fixes the layout of the output rows.
        png_read_update_info(png, info);
        png_read_rows(png, rows.data(), nullptr, kSize);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_LoadImageDataJpeg(benchmark::State& state)
{
    Texture2D* texture = MakeTexture(TextureFormat::RGB24);
    for (auto _ : state)
    {
        if (!LoadImageData(*texture, s_Jpeg.data(), std::uint32_t(s_Jpeg.size()), 0, false))
            state.SkipWithError("JPEG did not load");
        benchmark::ClobberMemory();
    }
    DestroyObjectHighLevel(texture);
}

// libjpeg-turbo alone: RGB rows, bottom-up, from a memory source.
void BM_LibjpegDecode(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(std::size_t(kSize) * kSize * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        // The error handler must be attached before the decompressor is created, because creation
        // itself can report errors. The standard handler ends the process on a fatal error, so no
        // jump target is needed.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, s_Jpeg.data(), static_cast<unsigned long>(s_Jpeg.size()));
        jpeg_read_header(&info, TRUE);
        // Reading the header fills in the default output colour space, so the choice has to come
        // after it and before the decompression starts.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            // The library advances output_scanline with each row read, so the target moves up the
            // buffer: scanline 0 goes to row 1,023 and the last one to row 0.
            JSAMPROW row = pixels.data() + std::size_t(kSize - 1 - info.output_scanline) * kSize * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_LoadImageDataPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadImageDataJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    // Runs once before the benchmarks, so that encoding is never timed. An empty result stops the
    // program, since there would be nothing to decode.
    MakeFiles();
    if (s_Png.empty() || s_Jpeg.empty())
    {
        std::fprintf(stderr, "could not write the bench pictures\n");
        return 1;
    }
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    // The figures are times, so 90% of the throughput becomes 1 / 0.9, about 1.11 times the bare
    // decode's time.
    const char* aim = "aim: at least 90% of the bare decode's throughput, i.e. at most 1.11x";
    reporter.PrintRatio("BM_LoadImageDataPng/real_time", "BM_LibpngDecode/real_time", aim);
    reporter.PrintRatio("BM_LoadImageDataJpeg/real_time", "BM_LibjpegDecode/real_time", aim);
    return result;
}
