/*
 * Encodes and decodes PNG and JPEG in memory by calling the libraries directly, and builds PNG
 * cases whose expected pixels are computed next to the samples. Both libraries report fatal errors
 * by a long jump, except in the simplified PNG reader, so the functions set a jump target first
 * and turn a failure into an empty vector. JpegErrors carries that target for both JPEG functions.
 */
#include "Tests/Support/ImageFixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace
{
// libpng calls this with each run of encoded bytes; the io pointer is the output vector that
// WritePngFile registered.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector has nothing to flush. Passing null instead would select libpng's default flush, which
// expects a FILE.
void NoFlush(png_structp) {}

// Grey and palette images fall to the default, as both store one sample per pixel.
int SamplesPerPixel(int colorType)
{
    switch (colorType)
    {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGBA: return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    default: return 1;
    }
}

// The manager has to stay the first member: libjpeg hands back only a pointer to it, and JpegExit
// casts that to the whole struct.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. It must not return, because the
// library assumes control never comes back.
void JpegExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}
} // namespace

std::vector<std::uint8_t> WritePngFile(const PngFixture& fixture)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callback given, libpng's own handler jumps here when a call below fails.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendBytes, &NoFlush);
    png_set_IHDR(png, info, png_uint_32(fixture.width), png_uint_32(fixture.height), fixture.bitDepth, fixture.colorType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes those chunks.
    if (!fixture.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(fixture.palette.data()),
                     int(fixture.palette.size() / 3));
    if (!fixture.transparency.empty())
        png_set_tRNS(png, info, fixture.transparency.data(), int(fixture.transparency.size()), nullptr);
    png_write_info(png, info);
    // Rows are rounded up to whole bytes: 6 pixels of 4-bit grey take (24 + 7) / 8 = 3 bytes, and
    // 4 pixels of 16-bit RGB take 24. The fixture's rows must hold this many bytes for each line.
    const std::size_t rowBytes =
        (std::size_t(fixture.width) * SamplesPerPixel(fixture.colorType) * fixture.bitDepth + 7) / 8;
    std::vector<png_bytep> rows;
    for (int y = 0; y < fixture.height; ++y)
        rows.push_back(const_cast<png_bytep>(fixture.rows.data() + rowBytes * y));
    // For Adam7, png_write_image runs the passes itself, so fixtures always hold plain full rows.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<PngCase> MakePngCases()
{
    std::vector<PngCase> cases;
    {
        // 4-bit grey, 6x3: two pixels a byte, high nibble first; g -> g * 17.
        PngCase c{"grey4", {}, {}};
        c.fixture = {6, 3, 4, PNG_COLOR_TYPE_GRAY, false, {}, {}, {}};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; x += 2)
            {
                // At x = 0, y = 1 the pair is 5 and 6, stored as the byte 0x56 and expected as
                // grey 85 and 102. The three rows together cover all sixteen levels.
                const int a = (x + y * 5) & 15, b = (x + 1 + y * 5) & 15;
                c.fixture.rows.push_back(std::uint8_t(a << 4 | b));
                for (int g : {a, b})
                    c.rgba.insert(c.rgba.end(), {std::uint8_t(g * 17), std::uint8_t(g * 17), std::uint8_t(g * 17), 255});
            }
        cases.push_back(c);
    }
    {
        // 8-bit palette of four colours, the first two partly transparent.
        PngCase c{"palette-trns", {}, {}};
        c.fixture = {5, 4, 8, PNG_COLOR_TYPE_PALETTE, false, {}, {}, {}};
        c.fixture.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
        c.fixture.transparency = {0, 128};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
            {
                const int index = (x + y) % 4;
                c.fixture.rows.push_back(std::uint8_t(index));
                // The tRNS list is shorter than the palette, and entries beyond its end are
                // opaque.
                const std::uint8_t alpha = index < 2 ? c.fixture.transparency[std::size_t(index)] : 255;
                c.rgba.insert(c.rgba.end(), {c.fixture.palette[std::size_t(index) * 3],
                                             c.fixture.palette[std::size_t(index) * 3 + 1],
                                             c.fixture.palette[std::size_t(index) * 3 + 2], alpha});
            }
        cases.push_back(c);
    }
    {
        // 16-bit RGB: the high byte of each sample is what 8 bits keep.
        PngCase c{"rgb16", {}, {}};
        c.fixture = {4, 4, 16, PNG_COLOR_TYPE_RGB, false, {}, {}, {}};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const std::uint8_t r = std::uint8_t(x * 60 + 7), g = std::uint8_t(y * 50 + 3), b = std::uint8_t(x * y * 9);
                // The low byte always differs from the high one, so reading samples in the wrong
                // byte order shows up. For x = 1 red is 67 (0x43), stored as 0x43 0xE6.
                for (std::uint8_t v : {r, g, b})
                    c.fixture.rows.insert(c.fixture.rows.end(), {v, std::uint8_t(0xA5 ^ v)});
                c.rgba.insert(c.rgba.end(), {r, g, b, 255});
            }
        cases.push_back(c);
    }
    {
        // Adam7 RGBA of a size that leaves some passes empty.
        PngCase c{"adam7-rgba", {}, {}};
        c.fixture = {11, 9, 8, PNG_COLOR_TYPE_RGBA, true, {}, {}, {}};
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x)
            {
                // All values fit a byte without wrapping: the largest are 230, 224 and 240, and
                // alpha runs from 255 down to 95.
                const std::uint8_t p[4] = {std::uint8_t(x * 23), std::uint8_t(y * 28), std::uint8_t((x ^ y) * 16),
                                           std::uint8_t(255 - x * y * 2)};
                c.fixture.rows.insert(c.fixture.rows.end(), p, p + 4);
                c.rgba.insert(c.rgba.end(), p, p + 4);
            }
        cases.push_back(c);
    }
    return cases;
}

std::vector<std::uint8_t> WriteJpegFile(int width, int height, const std::vector<std::uint8_t>& rgba, int quality)
{
    jpeg_compress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &JpegExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the output with malloc, growing it as needed, and the caller must free it.
    // Pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    // This libjpeg-turbo extension reads four-byte pixels and skips the alpha. It has to be set
    // before jpeg_set_defaults, which picks its settings from the input colour space.
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // jpeg_write_scanlines advances next_scanline, which both picks the row and ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(rgba.data() + std::size_t(info.next_scanline) * width * 4);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<std::uint8_t> DecodeJpegWithLibrary(const std::vector<std::uint8_t>& bytes, int& width, int& height)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &JpegExit;
    // The vector is on the heap and its pointer is volatile, so the pointer still holds its value
    // after a jump and the error path can delete it.
    std::vector<std::uint8_t>* volatile out = new std::vector<std::uint8_t>();
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&info);
        delete out;
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Reading the header sets a default output colour space, so the override goes after it and
    // before decompression starts.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    width = int(info.output_width);
    height = int(info.output_height);
    out->resize(std::size_t(width) * height * 4);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = out->data() + std::size_t(info.output_scanline) * width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // Moves the pixels out before the heap object that held them is deleted.
    std::vector<std::uint8_t> result = std::move(*out);
    delete out;
    return result;
}

std::vector<std::uint8_t> DecodePngWithLibrary(const std::vector<std::uint8_t>& bytes, int& width, int& height)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // The simplified API needs a zeroed struct with its version set before the first call. It
    // reports errors by return value, so no jump target is needed here.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    // The format must be chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on it:
    // 5x4 RGBA gives 80 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top first. Width and height are passed back
    // only after this succeeds.
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
        return {};
    width = int(image.width);
    height = int(image.height);
    return out;
}
