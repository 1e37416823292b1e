/*
 * Turns PNG and JPEG bytes into pixels through libpng and libjpeg, and writes images out as PNG.
 * Setting a source reads the header at once, which fills in width and height so that the caller
 * can size a destination before calling DecodeImage. Library state is kept in m_Library and
 * m_LibraryInfo between those two steps, and both decoders draw their input through the decoder's
 * read function. A failure releases the library state, sets m_Error and zeroes the size, after
 * which the header and decode steps return at once. Encoding is separate: it converts to RGB24 or
 * RGBA32 where needed and appends the library's output to a growing array.
 */
#include "Runtime/Textures/Image/ImageDecoder.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Textures/Image/Image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

// Every library error long-jumps back into the decode or encode step that
// armed it. Those steps hold no object with a destructor, and the frames the
// jump crosses are the libraries' own and the read and write callbacks
// below, which hold none either.

#define ORVAN_W 0xFF, 0xFF, 0xFF
#define ORVAN_R 0xFF, 0x00, 0x00
// Each macro expands to the three bytes of one pixel, so a line of the table is a row of eight
// pixels. A smaller kErrorImageSide would not compile, and a larger one would leave the remaining
// bytes zero.
const std::uint8_t kErrorImageRGB24[kErrorImageSide * kErrorImageSide * 3] = {
    ORVAN_W, ORVAN_W, ORVAN_W, ORVAN_R, ORVAN_R, ORVAN_W, ORVAN_W, ORVAN_W,
    ORVAN_W, ORVAN_W, ORVAN_W, ORVAN_R, ORVAN_R, ORVAN_W, ORVAN_W, ORVAN_W,
    ORVAN_W, ORVAN_W, ORVAN_W, ORVAN_W, ORVAN_W, ORVAN_W, ORVAN_W, ORVAN_W,
    ORVAN_W, ORVAN_W, ORVAN_W, ORVAN_R, ORVAN_R, ORVAN_W, ORVAN_W, ORVAN_W,
    ORVAN_W, ORVAN_W, ORVAN_W, ORVAN_W, ORVAN_R, ORVAN_R, ORVAN_W, ORVAN_W,
    ORVAN_W, ORVAN_R, ORVAN_R, ORVAN_W, ORVAN_W, ORVAN_R, ORVAN_R, ORVAN_W,
    ORVAN_W, ORVAN_R, ORVAN_R, ORVAN_W, ORVAN_W, ORVAN_R, ORVAN_R, ORVAN_W,
    ORVAN_W, ORVAN_W, ORVAN_R, ORVAN_R, ORVAN_R, ORVAN_R, ORVAN_W, ORVAN_W,
};
#undef ORVAN_W
#undef ORVAN_R

namespace
{
// The zeroing matters to JpegDecoder::Release, which may destroy a decompressor that was never
// created: the library skips the teardown when the struct's memory manager pointer is null.
// Returns null when the allocation fails.
void* AllocateZeroed(std::size_t size)
{
    void* block = LabelledAlloc(size, 16, kMemNewDelete, kAllocReturnNullOnFailure, __FILE__, __LINE__);
    if (block != nullptr)
        std::memset(block, 0, size);
    return block;
}

// Destination rows for decoded row i.
std::uint8_t* DestinationRow(std::uint8_t* destination, int rowBytes, int height, int i, bool flipVertically)
{
    // The product is widened before multiplying because large images exceed 32 bits: 80000 bytes a
    // row times 40000 rows is 3.2 billion. With flipping and a height of 4, decoded row 0 lands in
    // row 3, which gives the bottom-row-first layout of Image.
    return destination + static_cast<std::ptrdiff_t>(rowBytes) * (flipVertically ? height - 1 - i : i);
}
} // namespace

// ImageDecoder ----------------------------------------------------------------

void ImageDecoder::SetSource(void* readContext, ReadFunction readFunction)
{
    // The header is read inside this call, so the source must already be readable. DecodeImage
    // continues from where the header stopped, so the context has to stay valid and unmoved until
    // then.
    m_ReadContext = readContext;
    m_ReadFunction = readFunction;
    ReadHeader();
}

// The bytes are not copied and must outlive the decode. The read context is the address of a
// member, so the decoder object must stay in place too. A zero length with a non-null pointer
// passes here and fails in the header step.
void ImageDecoder::InitFromMemory(const void* bytes, std::uint32_t length)
{
    if (bytes == nullptr)
    {
        Fail();
        return;
    }
    m_MemorySource.next = static_cast<const std::uint8_t*>(bytes);
    m_MemorySource.left = length;
    SetSource(&m_MemorySource, [](void* context, void* buffer, std::size_t size) {
        auto* source = static_cast<MemorySource*>(context);
        // Reads past the end are cut short, not refused: with 10 bytes left, a request for 16
        // returns 10 and the next one returns 0. PngRead and JpegFill both detect the end of the
        // data by this short count.
        const std::size_t count = std::min<std::size_t>(source->left, size);
        if (count != 0)
            std::memcpy(buffer, source->next, count);
        source->next += count;
        source->left -= static_cast<std::uint32_t>(count);
        return count;
    });
}

void ImageDecoder::KeepLibraryMessage(const char* text)
{
    // The first message is kept and later ones are dropped, so a warning that came before an error
    // is the text that remains. Long messages are truncated to the buffer.
    if (m_Message[0] == '\0' && text != nullptr)
        std::snprintf(m_Message, sizeof(m_Message), "%s", text);
}

void ImageDecoder::Fail()
{
    m_Error = true;
    width = 0;
    height = 0;
}

// PngDecoder --------------------------------------------------------------------

namespace
{
// libpng expects the full length or no return at all, so a short read becomes an error that jumps
// to the armed step. JPEG input is treated more leniently, see JpegFill.
void PngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* decoder = static_cast<ImageDecoder*>(png_get_io_ptr(png));
    if (decoder->Read(data, length) < length)
        png_error(png, "Read Error");
}

// The library's messages go to the decoder, never to the console.
void PngError(png_structp png, png_const_charp message)
{
    static_cast<ImageDecoder*>(png_get_error_ptr(png))->KeepLibraryMessage(message);
    // libpng does not allow its error handler to return, so control has to leave by the jump.
    png_longjmp(png, 1);
}

void PngWarning(png_structp png, png_const_charp message)
{
    static_cast<ImageDecoder*>(png_get_error_ptr(png))->KeepLibraryMessage(message);
}
} // namespace

PngDecoder::~PngDecoder()
{
    Release();
}

void PngDecoder::Release()
{
    if (m_Library == nullptr)
        return;
    auto png = static_cast<png_structp>(m_Library);
    auto info = static_cast<png_infop>(m_LibraryInfo);
    // The library gets the addresses of local copies, so the members are reset by hand below. That
    // makes a second Release, such as the destructor's after a failure, do nothing.
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    m_Library = nullptr;
    m_LibraryInfo = nullptr;
}

void PngDecoder::ReadHeader()
{
    if (m_Error)
        return;
    // The cast to ImageDecoder* comes before the conversion to void* because the callbacks cast
    // back to exactly that type.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, static_cast<ImageDecoder*>(this), &PngError,
                                             &PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Stored before the jump is armed so that Release can find the structures from the error
    // branch. Release also copes with a missing info struct or a missing png struct.
    m_Library = png;
    m_LibraryInfo = info;
    if (info == nullptr)
    {
        Release();
        Fail();
        return;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        Release();
        Fail();
        return;
    }
    png_set_read_fn(png, static_cast<ImageDecoder*>(this), &PngRead);
    png_read_info(png, info);
    width = static_cast<std::int32_t>(png_get_image_width(png, info));
    height = static_cast<std::int32_t>(png_get_image_height(png, info));
}

void PngDecoder::DecodeImage(std::uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format)
{
    if (m_Error)
        return;
    if (m_Library == nullptr || destination == nullptr ||
        (format != TextureFormat::RGBA32 && format != TextureFormat::ARGB32 && format != TextureFormat::BGRA32))
    {
        Release();
        Fail();
        return;
    }
    png_structp png = static_cast<png_structp>(m_Library);
    png_infop info = static_cast<png_infop>(m_LibraryInfo);
    // Allocated before setjmp and not reassigned afterwards, so the pointer still has a defined
    // value when the error branch frees it.
    auto** rows = static_cast<png_bytep*>(LabelledAlloc(sizeof(png_bytep) * std::size_t(height), 16, kMemTempAlloc,
                                                        kAllocReturnNullOnFailure, __FILE__, __LINE__));
    if (rows == nullptr)
    {
        Release();
        Fail();
        return;
    }
    // Armed again because the jump target set in ReadHeader died with that function's stack frame.
    if (setjmp(png_jmpbuf(png)))
    {
        LabelledFree(rows, kMemTempAlloc);
        Release();
        Fail();
        return;
    }

    png_uint_32 fileWidth = 0, fileHeight = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &fileWidth, &fileHeight, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // This looks only at the colour type. Transparency from a tRNS chunk is added further down,
    // and the filler then has no effect, since libpng applies it only to pixels still without
    // alpha.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (format == TextureFormat::BGRA32)
    {
        png_set_bgr(png);
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    else if (format == TextureFormat::ARGB32)
    {
        // The two calls cover different files. An RGB pixel 10,20,30 gets the filler in front and
        // becomes 255,10,20,30; an RGBA pixel 10,20,30,40 has its alpha moved to the front and
        // becomes 40,10,20,30.
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
    }
    else if (!hasAlpha)
    {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    // Without strict checking, data with a wrong checksum is used silently. This applies to chunks
    // read from here on; those up to the image data were already read by ReadHeader.
    if (!m_StrictCRC)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma) != 0)
        png_set_gamma(png, 2.0, fileGamma);
    const int passes = png_set_interlace_handling(png);
    // Applies the transformations requested above to the info struct. It must follow all of them
    // and precede the size check, which would otherwise see the file's own row size.
    png_read_update_info(png, info);
    // Every target is four bytes a pixel: a row of any other size would
    // write past the destination.
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4 || std::size_t(width) * 4 > std::size_t(rowBytes))
        png_error(png, "Unexpected row size");

    // The whole row table is needed because an interlaced file goes over the image several times.
    // Each pass adds pixels to what earlier passes left in the destination, so it must not be
    // touched in between.
    for (int i = 0; i < height; ++i)
        rows[i] = DestinationRow(destination, rowBytes, height, i, flipVertically);
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, static_cast<png_uint_32>(height));
    // Reads the chunks after the pixels. An error here still fails the decode, although the
    // destination has already been filled.
    png_read_end(png, nullptr);
    LabelledFree(rows, kMemTempAlloc);
}

// JpegDecoder -------------------------------------------------------------------

namespace
{
constexpr std::size_t kJpegChunkBytes = 65536;
constexpr std::uint8_t kJpegEndOfImage[2] = {0xFF, 0xD9};

// The library's standard error manager with the jump target of its exits.
struct JpegErrorBlock
{
    // Must stay the first member: the callbacks receive a pointer to the manager and cast it to
    // the whole block.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    ImageDecoder* decoder;
    // The output row at which the data ran out, -1 while it has not.
    std::int64_t dataEndRow;
};

struct JpegSource
{
    // Must stay the first member, because JpegFill casts info->src back to JpegSource.
    jpeg_source_mgr manager;
    ImageDecoder* decoder;
    JOCTET* buffer;  // one chunk and the end-of-image marker appended after a short read
};

void JpegOutputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    reinterpret_cast<JpegErrorBlock*>(info->err)->decoder->KeepLibraryMessage(text);
}

void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JpegErrorBlock*>(info->err)->jump, 1);
}

// Warnings are kept like errors; the end of the data (the end-of-image
// marker the source appends after a short read) records the row reached.
void JpegEmitMessage(j_common_ptr info, int level)
{
    // Negative levels are warnings; the rest is trace output and is dropped.
    if (level >= 0)
        return;
    auto* errors = reinterpret_cast<JpegErrorBlock*>(info->err);
    const int code = info->err->msg_code;
    if (errors->dataEndRow < 0 && info->is_decompressor && (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF))
        errors->dataEndRow = reinterpret_cast<j_decompress_ptr>(info)->output_scanline;
    // Only the first warning is formatted and passed on, while the counter goes on counting all of
    // them.
    if (info->err->num_warnings++ == 0)
        (*info->err->output_message)(info);
}

void JpegNothing(j_decompress_ptr) {}

// A short read ends with an end-of-image marker, so a truncated file
// decodes up to its missing data.
boolean JpegFill(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    std::size_t count = source->decoder->Read(source->buffer, kJpegChunkBytes);
    // A file whose length is an exact multiple of the chunk gets its marker on the next call, when
    // Read returns 0 and the buffer holds the marker alone. The library therefore always receives
    // at least two bytes, and returning TRUE never suspends it.
    if (count < kJpegChunkBytes)
    {
        std::memcpy(source->buffer + count, kJpegEndOfImage, sizeof(kJpegEndOfImage));
        count += sizeof(kJpegEndOfImage);
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = count;
    return TRUE;
}

void JpegSkip(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = *info->src;
    // A skip may span several chunks: skipping 70000 with 65536 buffered drops the whole buffer,
    // refills, then advances by the remaining 4464. Past the end of the data each refill still
    // supplies the marker's two bytes, so the loop ends.
    while (static_cast<std::size_t>(count) > source.bytes_in_buffer)
    {
        count -= static_cast<long>(source.bytes_in_buffer);
        JpegFill(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<std::size_t>(count);
}
} // namespace

JpegDecoder::~JpegDecoder()
{
    Release();
}

void JpegDecoder::Release()
{
    if (m_Library != nullptr)
    {
        // The decompressor goes first because its err pointer refers to the block freed below.
        // Destroying it also frees the source struct and chunk buffer, which come from its
        // permanent pool.
        jpeg_destroy_decompress(static_cast<jpeg_decompress_struct*>(m_Library));
        LabelledFree(m_Library, kMemNewDelete);
    }
    if (m_LibraryInfo != nullptr)
        LabelledFree(m_LibraryInfo, kMemNewDelete);
    m_Library = nullptr;
    m_LibraryInfo = nullptr;
}

void JpegDecoder::ReadHeader()
{
    if (m_Error)
        return;
    auto* info = static_cast<jpeg_decompress_struct*>(AllocateZeroed(sizeof(jpeg_decompress_struct)));
    auto* errors = static_cast<JpegErrorBlock*>(AllocateZeroed(sizeof(JpegErrorBlock)));
    m_Library = info;
    m_LibraryInfo = errors;
    if (info == nullptr || errors == nullptr)
    {
        Release();
        Fail();
        return;
    }
    // The error manager must be in place before jpeg_create_decompress, which can already report
    // errors. jpeg_std_error fills in every callback, so the replacements have to come after it.
    info->err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = &JpegErrorExit;
    errors->manager.output_message = &JpegOutputMessage;
    errors->manager.emit_message = &JpegEmitMessage;
    errors->decoder = this;
    errors->dataEndRow = -1;
    if (setjmp(errors->jump))
    {
        Release();
        Fail();
        return;
    }
    jpeg_create_decompress(info);
    auto* source = static_cast<JpegSource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegSource)));
    // The two extra bytes leave room for the marker after a read of up to 65535 bytes, one short
    // of a full chunk. The permanent pool keeps the buffer alive from the header step to the
    // decode.
    source->buffer = static_cast<JOCTET*>((*info->mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kJpegChunkBytes + sizeof(kJpegEndOfImage)));
    source->decoder = this;
    source->manager.init_source = &JpegNothing;
    source->manager.fill_input_buffer = &JpegFill;
    source->manager.skip_input_data = &JpegSkip;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &JpegNothing;
    info->src = &source->manager;
    // Loads the first chunk by hand, since init_source does nothing and the pool memory holding
    // next_input_byte and bytes_in_buffer is not initialised.
    JpegFill(info);
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK || info->image_height == 0)
    {
        Release();
        Fail();
        return;
    }
    width = static_cast<std::int32_t>(info->image_width);
    height = static_cast<std::int32_t>(info->image_height);
}

void JpegDecoder::DecodeImage(std::uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format)
{
    if (m_Error)
        return;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    switch (format)
    {
    case TextureFormat::RGB24: space = JCS_RGB; break;
    case TextureFormat::RGBA32: space = JCS_EXT_RGBA; break;
    case TextureFormat::ARGB32: space = JCS_EXT_ARGB; break;
    case TextureFormat::BGR24: space = JCS_EXT_BGR; break;
    case TextureFormat::BGRA32: space = JCS_EXT_BGRA; break;
    default: break;
    }
    if (space == JCS_UNKNOWN || m_Library == nullptr || destination == nullptr)
    {
        Release();
        Fail();
        return;
    }
    auto* info = static_cast<jpeg_decompress_struct*>(m_Library);
    auto* errors = static_cast<JpegErrorBlock*>(m_LibraryInfo);
    info->out_color_space = space;
    if (setjmp(errors->jump))
    {
        Release();
        Fail();
        return;
    }
    // The size is checked before any row is written. The width counts in output bytes, so 100
    // pixels need a rowBytes of at least 300 for RGB24 and 400 for RGBA32.
    if (!jpeg_start_decompress(info) || static_cast<std::int32_t>(info->output_height) != height ||
        static_cast<std::int64_t>(info->output_width) * info->output_components > rowBytes)
    {
        Release();
        Fail();
        return;
    }
    // jpeg_read_scanlines advances output_scanline, which drives the loop. The height check above
    // keeps each computed row inside the destination.
    while (info->output_scanline < info->output_height)
    {
        JSAMPROW row = DestinationRow(destination, rowBytes, height, static_cast<int>(info->output_scanline),
                                      flipVertically);
        jpeg_read_scanlines(info, &row, 1);
    }
    // Rows past the end of the data are filled by the library, not decoded:
    // an image that is mostly filling is damaged, not shown.
    const bool mostlyMissing = errors->dataEndRow >= 0 && errors->dataEndRow < height / 2;
    // The result above had to be taken first, because Release frees the error block and Fail
    // zeroes height. For a height of 100, data ending at row 30 fails the image and data ending at
    // row 50 keeps it. Once released, another DecodeImage call fails.
    jpeg_finish_decompress(info);
    Release();
    if (mostlyMissing)
        Fail();
}

// PNG encoding ------------------------------------------------------------------

namespace
{
void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<dynamic_array<std::uint8_t>*>(png_get_io_ptr(png));
    const std::size_t needed = output->size() + length;
    // Grows by at least half to avoid reallocating on each small write: with a capacity of 4096
    // and 4190 bytes needed, it reserves 6144.
    if (needed > output->capacity())
        output->reserve(std::max(needed, output->capacity() + output->capacity() / 2));
    // The old size is the append position, so it has to be read before the resize changes it.
    const std::size_t at = output->size();
    output->resize_uninitialized(needed, false);
    std::memcpy(output->data() + at, data, length);
}

void PngFlush(png_structp) {}

// image is RGB24 or RGBA32.
bool WritePngRows(const ImageReference& image, dynamic_array<std::uint8_t>& output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // From here on, a libpng error in any write call returns to this branch, which can leave part
    // of a file in output; EncodeImageToPNG clears it.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, &PngWrite, &PngFlush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()), 8,
                 image.GetFormat() == TextureFormat::RGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores the top row first while row 0 of an image is the bottom one, so the rows are
    // written from last to first.
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRowPtr(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool EncodeImageToPNG(const ImageReference& image, dynamic_array<std::uint8_t>& output)
{
    output.clear();
    if (!image.IsValid())
        return false;
    const TextureFormat target =
        HasAlphaTextureFormat(image.GetFormat()) ? TextureFormat::RGBA32 : TextureFormat::RGB24;
    // Declared outside the branch because source may point to it until the rows have been written.
    Image converted;
    const ImageReference* source = &image;
    if (image.GetFormat() != target)
    {
        converted.SetDimensions(image.GetWidth(), image.GetHeight(), target, true);
        if (!converted.IsValid())
            return false;
        converted.BlitImage(image, ImageBlitMode::Copy);
        source = &converted;
    }
    output.reserve(4096);
    if (!WritePngRows(*source, output))
        output.clear();
    return !output.empty();
}

bool WriteImageToPNGFile(const ImageReference& image, const char* path)
{
    dynamic_array<std::uint8_t> output(kMemTempAlloc);
    // The file is written only after encoding succeeds, so a failed encode does not touch the
    // path.
    return EncodeImageToPNG(image, output) && WriteBytesToFile(output.data(), output.size(), path);
}
