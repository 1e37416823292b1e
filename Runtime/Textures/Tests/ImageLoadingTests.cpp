// PNG and JPEG bytes made here with libpng and libjpeg loaded into textures
// and compared with the pixels they hold (or libjpeg's own decode), the
// error image for bytes that do not decode, DXT5 compression of a loaded
// image, textures made from downloaded bytes, and PNG encoding read back by
// libpng.

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoder.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Tests/Support/ImageFixtures.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Pixels = std::vector<std::uint8_t>;

// The texture's level-0 bytes, each row bottom first as stored.
Pixels LevelZero(const Texture2D& texture)
{
    // A missing record or one without data yields an empty vector, so a comparison with expected
    // pixels fails as an ordinary mismatch instead of reading through a null pointer.
    const SharedTextureData* record = texture.GetPixelData();
    if (record == nullptr || !record->HasData())
        return {};
    // The size follows from the record's own width, height and format, so the same helper serves
    // RGB24, ARGB32 and the DXT5 blocks. A 16x8 DXT5 level gives 4 x 2 blocks of 16 bytes, 128 in
    // all.
    const std::int64_t size = CalculateImageSize(record->GetWidth(), record->GetHeight(), record->GetFormat());
    // The bytes are copied, so the result stays valid after the texture is loaded again or
    // destroyed.
    return Pixels(record->GetImageData(0), record->GetImageData(0) + size);
}

// RGBA top-first pixels as a bottom-up image of the layout (ARGB32: alpha
// first; RGB24: no alpha).
Pixels BottomUp(const Pixels& rgba, int width, int height, TextureFormat format)
{
    Pixels out;
    // Rows are walked from the last to the first, which turns the top-first input into the
    // bottom-first order that LevelZero returns.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
        {
            // Four source bytes per pixel: with width 5, pixel (2, 3) starts at (3 x 5 + 2) x 4 =
            // 68. The cast comes first so that the product is formed in size_t.
            const std::uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
            // RGBA 10, 20, 30, 40 becomes 40, 10, 20, 30 for ARGB32. Any other format passed here
            // gets the three colour bytes without alpha.
            if (format == TextureFormat::ARGB32)
                out.insert(out.end(), {p[3], p[0], p[1], p[2]});
            else
                out.insert(out.end(), {p[0], p[1], p[2]});
        }
    return out;
}

Pixels ErrorImage()
{
    // The bounds rely on kErrorImageRGB24 being a real array: sizeof on a pointer would give the
    // size of the pointer and not of the image.
    return Pixels(kErrorImageRGB24, kErrorImageRGB24 + sizeof(kErrorImageRGB24));
}

// One pixel of a DXT5 block (4-colour mode, 8 or 6 interpolated alphas).
std::array<int, 4> DecodeDXT5Pixel(const std::uint8_t* block, int x, int y)
{
    // A block is 16 bytes: two alpha endpoints, six bytes of 3-bit alpha indices, two 5:6:5 colour
    // endpoints and four bytes of 2-bit colour indices.
    const int a0 = block[0], a1 = block[1];
    // The six index bytes are joined lowest first into one 48-bit number, because a 3-bit index
    // can straddle two bytes.
    std::uint64_t alphaBits = 0;
    for (int i = 0; i < 6; ++i)
        alphaBits |= std::uint64_t(block[2 + i]) << (8 * i);
    // Pixel (1, 2) is number 2 x 4 + 1 = 9, so its index sits in bits 27 to 29.
    const int alphaIndex = int(alphaBits >> (3 * (y * 4 + x))) & 7;
    int alpha = 0;
    // Indices 0 and 1 name the endpoints themselves. With a0 above a1 the other six are blends in
    // sevenths: a0 = 240, a1 = 100 and index 2 give (6 x 240 + 100) / 7 = 220. Otherwise indices 2
    // to 5 blend in fifths, while 6 and 7 stand for 0 and 255.
    if (alphaIndex == 0)
        alpha = a0;
    else if (alphaIndex == 1)
        alpha = a1;
    else if (a0 > a1)
        alpha = ((8 - alphaIndex) * a0 + (alphaIndex - 1) * a1) / 7;
    else
        alpha = alphaIndex == 6 ? 0 : alphaIndex == 7 ? 255 : ((6 - alphaIndex) * a0 + (alphaIndex - 1) * a1) / 5;
    // Widens the 5, 6 and 5 bit fields to 0..255 with integer division, so fractions are cut off:
    // red 16 becomes 16 x 255 / 31 = 131. The full values 31 and 63 both reach exactly 255.
    auto expand = [](int c) {
        return std::array<int, 3>{((c >> 11) & 31) * 255 / 31, ((c >> 5) & 63) * 255 / 63, (c & 31) * 255 / 31};
    };
    // Endpoints are stored low byte first; the bytes 0x00, 0xF8 make 0xF800, which is pure red.
    const auto c0 = expand(block[8] | block[9] << 8), c1 = expand(block[10] | block[11] << 8);
    // One byte holds a row of four pixels, two bits for each with the leftmost lowest, so x = 3 is
    // read from bits 6 and 7.
    const int index = (block[12 + y] >> (2 * x)) & 3;
    std::array<int, 4> out{0, 0, 0, alpha};
    // DXT5 colour uses the four-colour blend whatever the order of the endpoints, so c0 and c1 are
    // not compared the way the alphas are.
    for (int i = 0; i < 3; ++i)
        out[std::size_t(i)] = index == 0 ? c0[std::size_t(i)]
                              : index == 1 ? c1[std::size_t(i)]
                              : index == 2 ? (2 * c0[std::size_t(i)] + c1[std::size_t(i)]) / 3
                                           : (c0[std::size_t(i)] + 2 * c1[std::size_t(i)]) / 3;
    return out;
}

Pixels Gradient(int width, int height)
{
    // Red and green rise with x and y and stay below 255: at width 157 the last column is 156 x
    // 255 / 157 = 253. Blue climbs by 4 per step and wraps to 0 once x + y reaches 64, which gives
    // the larger JPEGs sharp edges as well as smooth slopes.
    Pixels rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {std::uint8_t(x * 255 / width), std::uint8_t(y * 255 / height),
                                     std::uint8_t((x + y) * 4), 255});
    return rgba;
}

// Shared helpers for the loading tests. The uploads they count are recorded by m_Device from the
// base fixture, which is why several tests clear that list after making their texture.
class ImageLoadingTest : public TextureTest
{
protected:
    bool Load(Texture2D& texture, const Pixels& bytes, int compress = 0, bool markNonReadable = false)
    {
        // An empty vector arrives as size 0, possibly with a null pointer, and this is one of the
        // inputs tested below.
        return LoadImageIntoTexture(texture, bytes.data(), std::uint32_t(bytes.size()), compress, markNonReadable);
    }
    void ExpectErrorImage(const Texture2D& texture)
    {
        EXPECT_EQ(8, texture.GetDataWidth());
        EXPECT_EQ(8, texture.GetDataHeight());
        EXPECT_EQ(TextureFormat::RGB24, texture.GetTextureFormat());
        // The error image has a single level even when the texture was made with a mip chain, as
        // the 16x16 textures of the undecodable cases are.
        EXPECT_FALSE(texture.HasMipMap());
        EXPECT_EQ(ErrorImage(), LevelZero(texture));
    }
};

TEST_F(ImageLoadingTest, PngsOfEveryKindLoadAsBottomUpARGB32)
{
    for (const PngCase& png : MakePngCases())
    {
        SCOPED_TRACE(png.name);
        // The texture starts as RGB24, so finding ARGB32 afterwards shows that the load changed
        // the format.
        Texture2D* texture = MakeTexture(2, 2, TextureFormat::RGB24, 0);
        // Uploads recorded so far are dropped, so that the count at the end of the loop body
        // belongs to this load alone.
        m_Device.uploads.clear();
        ASSERT_TRUE(Load(*texture, WritePngFile(png.fixture)));
        EXPECT_EQ(png.fixture.width, texture->GetDataWidth());
        EXPECT_EQ(png.fixture.height, texture->GetDataHeight());
        EXPECT_EQ(TextureFormat::ARGB32, texture->GetTextureFormat());
        EXPECT_EQ(BottomUp(png.rgba, png.fixture.width, png.fixture.height, TextureFormat::ARGB32),
                  LevelZero(*texture));
        EXPECT_EQ(1u, m_Device.uploads.size());
    }
}

TEST_F(ImageLoadingTest, JpegsEqualTheLibrarysOwnDecodeAlsoWhenTruncated)
{
    // Neither 157 nor 93 is a multiple of 8 (both leave 5), so the right and bottom edges end
    // inside a JPEG block and the padding has to be cropped.
    const Pixels jpeg = WriteJpegFile(157, 93, Gradient(157, 93), 85);
    // Cut in the middle of the scan data, well past the tables.
    for (std::size_t length : {jpeg.size(), jpeg.size() * 3 / 4})
    {
        SCOPED_TRACE(length);
        const Pixels bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(length));
        int width = 0, height = 0;
        // JPEG is lossy, so the expected pixels come from libjpeg's decode of the same bytes and
        // not from the gradient. For the shortened file this also covers whatever the library
        // fills in for the absent rows.
        const Pixels expected = DecodeJpegWithLibrary(bytes, width, height);
        ASSERT_EQ(157, width);
        // Starting from ARGB32 makes the RGB24 found below a result of the load.
        Texture2D* texture = MakeTexture(4, 4, TextureFormat::ARGB32, 0);
        ASSERT_TRUE(Load(*texture, bytes));
        EXPECT_EQ(TextureFormat::RGB24, texture->GetTextureFormat());
        EXPECT_EQ(93, texture->GetDataHeight());
        EXPECT_EQ(BottomUp(expected, width, height, TextureFormat::RGB24), LevelZero(*texture));
    }
}

TEST_F(ImageLoadingTest, UndecodableBytesGiveTheErrorImageAndFalse)
{
    // The first byte matches the start of a JPEG, but the second would have to be 0xD8.
    Pixels notJpeg(64, 0xFF);
    // The complete 8-byte PNG signature followed by three bytes, one fewer than the length field
    // of the first chunk needs.
    Pixels notPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0};
    Pixels truncatedPng = WritePngFile(MakePngCases()[3].fixture);
    truncatedPng.resize(truncatedPng.size() / 2);
    // A side above the texture limit is refused by the re-initialisation.
    PngFixture wide{16385, 1, 1, 0, false, Pixels((16385 + 7) / 8, 0xAA), {}, {}};
    // The wide image is a well-formed file: 16385 one-bit pixels take (16385 + 7) / 8 = 2049 bytes
    // in its single row. It therefore passes decoding and fails at a later stage than the other
    // cases. The last case has no bytes at all.
    const Pixels cases[] = {notJpeg, notPng, truncatedPng, Pixels{'G', 'I', 'F'}, WritePngFile(wide), Pixels{}};
    for (const Pixels& bytes : cases)
    {
        SCOPED_TRACE(bytes.size());
        Texture2D* texture = MakeTexture(16, 16, TextureFormat::ARGB32, kTextureCreateMipChain);
        m_Device.uploads.clear();
        // The call asks for the pixels to be dropped, yet the texture is still readable
        // afterwards: a failed load leaves the error image in memory.
        EXPECT_FALSE(Load(*texture, bytes, 0, true));
        ExpectErrorImage(*texture);
        EXPECT_TRUE(texture->IsReadable());
        ASSERT_EQ(1u, m_Device.uploads.size());  // the error image is shown
    }
    Texture2D* texture = MakeTexture(4, 4, TextureFormat::ARGB32, 0);
    // A null pointer is refused even though the size claims 10 bytes.
    EXPECT_FALSE(LoadImageIntoTexture(*texture, nullptr, 10, 0, false));
    ExpectErrorImage(*texture);
}

// Damaged files: the reason reaches the engine log in one line (with the
// library's own text, which never goes to the console), the texture shows
// the error image, and a header claiming more pixels than the bytes can
// hold never allocates them.
TEST_F(ImageLoadingTest, ForgedAndCutFilesLogWhyAndGiveTheErrorImage)
{
    // A small JPEG whose frame header claims 16000 x 16000.
    Pixels forged = WriteJpegFile(16, 16, Gradient(16, 16), 85);
    // Looks for the baseline frame header, marker FF C0. After the marker come a 2-byte length,
    // one byte of precision, then height and width in two bytes each, so the height is at i + 5
    // and the width at i + 7. The bound i + 8 < size keeps the last written byte inside the file.
    for (std::size_t i = 0; i + 8 < forged.size(); ++i)
        if (forged[i] == 0xFF && forged[i + 1] == 0xC0)
        {
            // The sizes are stored high byte first: 16000 is 62 x 256 + 128, so 62 goes into the
            // high bytes and 128 into the low ones.
            forged[i + 5] = forged[i + 7] = 16000 >> 8;
            forged[i + 6] = forged[i + 8] = 16000 & 0xFF;
            break;
        }
    // Three quarters of this same picture still load in the truncation test above; a quarter must
    // be refused.
    const Pixels jpeg = WriteJpegFile(157, 93, Gradient(157, 93), 85);
    // Cut a little past the tables: most rows would be the library's filling.
    const Pixels cutJpeg(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 4));
    Pixels cutPng = WritePngFile(MakePngCases()[3].fixture);
    cutPng.resize(cutPng.size() / 2);
    struct Case
    {
        const char* name;
        Pixels bytes;
        // A fragment searched for within the message, so the surrounding wording may change
        // without breaking the test.
        const char* reason;
    };
    const Case cases[] = {
        {"forged size", forged, "JPEG of 16000x16000 cannot come from"},
        {"cut JPEG", cutJpeg, "JPEG data damaged (Corrupt JPEG data"},
        {"cut PNG", cutPng, "PNG data damaged (Read Error)"},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = MakeTexture(4, 4, TextureFormat::ARGB32, 0);
        // Capturing starts after the texture is made, so the count below covers the load and the
        // checks that follow it. A new capture for each case keeps earlier messages out.
        ScopedLogCapture log;
        EXPECT_FALSE(Load(*texture, c.bytes)) << c.name;
        ExpectErrorImage(*texture);
        // This has to be an ASSERT, since the next line indexes message 0.
        ASSERT_EQ(log.GetMessages().size(), 1u) << c.name;
        EXPECT_NE(log.GetMessages()[0].find(c.reason), std::string::npos) << c.name << ": " << log.GetMessages()[0];
    }
}

TEST_F(ImageLoadingTest, ATextureOfTheImagesSizeAndFormatKeepsItsPixelsAndRebuildsItsMips)
{
    // The rows start empty and are filled below with 64 equal RGBA pixels, 256 bytes in total.
    PngFixture solid{8, 8, 8, 6, false, {}, {}, {}};
    for (int i = 0; i < 64; ++i)
        solid.rows.insert(solid.rows.end(), {10, 20, 30, 40});
    Texture2D* texture = MakeTexture(8, 8, TextureFormat::ARGB32, kTextureCreateMipChain);
    // Kept to compare addresses: the same record after the load means the pixels were written in
    // place, without a re-initialisation.
    const SharedTextureData* before = texture->GetPixelData();
    ASSERT_TRUE(Load(*texture, WritePngFile(solid)));
    EXPECT_EQ(before, texture->GetPixelData());
    EXPECT_TRUE(texture->IsReadable());
    // An 8x8 image has the levels 8, 4, 2 and 1.
    ASSERT_EQ(4, texture->GetMipmapCount());
    ASSERT_FALSE(m_Device.uploads.empty());
    // This refers to an element of the recorder's list, so it has to be read before the second
    // load below adds to that list.
    const TextureUploadCall& upload = m_Device.uploads.back();
    EXPECT_EQ(4, upload.mipCount);
    // Averaging equal pixels gives the same pixel, so one ARGB value is right for the whole chain
    // and the loop needs no level offsets. Stale mips from before the load would show up as other
    // bytes.
    const std::uint8_t argb[4] = {40, 10, 20, 30};
    for (std::size_t i = 0; i < upload.bytes.size(); i += 4)
        ASSERT_EQ(0, std::memcmp(argb, upload.bytes.data() + i, 4)) << "byte " << i;

    // Another size re-initialises, keeping the mip chain; the pixels are
    // dropped after the upload when asked.
    ASSERT_TRUE(Load(*texture, WritePngFile(MakePngCases()[2].fixture), 0, true));
    EXPECT_EQ(4, texture->GetDataWidth());
    // Width 4 gives the levels 4, 2 and 1.
    EXPECT_EQ(3, texture->GetMipmapCount());
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_TRUE(texture->ArePixelsDiscarded());
}

TEST_F(ImageLoadingTest, CompressingOnADeviceWithDXTGivesDXT5Blocks)
{
    GetGraphicsCaps().supportsTextureFormat[ToInt(TextureFormat::DXT5)] = true;
    // The slopes are gentle so that one block can represent them: across four pixels red changes
    // by 18, green by 24 and alpha by 12. Each channel also has its own pattern, so swapped
    // channels or flipped rows would exceed the tolerance.
    Pixels rgba;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            rgba.insert(rgba.end(), {std::uint8_t(x * 6), std::uint8_t(200 - y * 8), 128, std::uint8_t(255 - x * 4)});
    PngFixture png{16, 8, 8, 6, false, rgba, {}, {}};
    Texture2D* texture = MakeTexture(4, 4, TextureFormat::DXT5, kTextureCreateMipChain);
    m_Device.uploads.clear();
    ASSERT_TRUE(Load(*texture, WritePngFile(png), kLoadImageCompress));
    EXPECT_EQ(TextureFormat::DXT5, texture->GetTextureFormat());
    // 16x8 halves to 8x4, 4x2, 2x1 and 1x1, five levels with the first.
    EXPECT_EQ(5, texture->GetMipmapCount());
    const Pixels blocks = LevelZero(*texture);
    ASSERT_EQ(std::size_t(4 * 2 * 16), blocks.size());
    // Stored bottom-up: block row 0 holds the picture's last rows.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Picture pixel (9, 1) lies in stored row 6: block row 1, block column 2, so its block
            // starts at (1 x 4 + 2) x 16 = 96 and the pixel inside it is (1, 2).
            const int storedRow = 7 - y;
            const auto pixel =
                DecodeDXT5Pixel(blocks.data() + ((storedRow / 4) * 4 + x / 4) * 16, x % 4, storedRow % 4);
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(rgba[(std::size_t(y) * 16 + x) * 4 + std::size_t(c)], pixel[std::size_t(c)], 16)
                    << x << "," << y << " channel " << c;
        }
    // The smallest level holds the average (alpha 255 - 7.5 x 4).
    const SharedTextureData* record = texture->GetPixelData();
    // Level 4 is a single pixel but still occupies a whole block, of which pixel (0, 0) is the one
    // that counts.
    const auto last = DecodeDXT5Pixel(record->GetImageData(0) + record->GetMipOffset(4), 0, 0);
    EXPECT_NEAR(225, last[3], 2);
    // The five levels travel in one upload.
    ASSERT_EQ(1u, m_Device.uploads.size());
    EXPECT_EQ(5, m_Device.uploads[0].mipCount);

    // Without DXT support the texture stays uncompressed.
    GetGraphicsCaps().supportsTextureFormat[ToInt(TextureFormat::DXT5)] = false;
    // The request to compress is still made and the load still succeeds; without the capability it
    // is simply not carried out, and the DXT5 texture becomes ARGB32.
    ASSERT_TRUE(Load(*texture, WritePngFile(png), kLoadImageCompress));
    EXPECT_EQ(TextureFormat::ARGB32, texture->GetTextureFormat());
}

TEST_F(ImageLoadingTest, DownloadedBytesMakeATextureThatAJobRegistersAndUploads)
{
    // The queue has to exist before the scheduling call below and is destroyed at the end of the
    // test, after the fence has been waited for.
    CreateJobQueue();
    const PngCase png = MakePngCases()[1];
    Texture2D* texture = nullptr;
    // The encoded bytes are a temporary that ends with this statement, while the job may run until
    // the fence is synced. The test therefore also relies on the job not needing the caller's
    // buffer.
    JobFence fence = ScheduleTextureFromImageData(WritePngFile(png.fixture).data(),
                                                  std::uint32_t(WritePngFile(png.fixture).size()), false, texture);
    // The texture pointer is handed out by the scheduling call itself; its ID and upload are
    // checked after the fence.
    ASSERT_NE(nullptr, texture);
    SyncFence(fence);
    EXPECT_NE(0, texture->GetInstanceID());
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(BottomUp(png.rgba, 5, 4, TextureFormat::ARGB32), LevelZero(*texture));
    DestroyObjectHighLevel(texture);

    // Undecodable bytes still hand out the error image.
    const Pixels junk = {0xFF, 1, 2, 3};
    Texture2D* error = CreateTextureFromImageData(junk.data(), std::uint32_t(junk.size()), true);
    ASSERT_NE(nullptr, error);
    // An ID of 0 means that the direct call has not registered the texture. It gets an ID below,
    // before it is passed to DestroyObjectHighLevel.
    EXPECT_EQ(0, error->GetInstanceID());
    ExpectErrorImage(*error);
    EXPECT_TRUE(error->IsReadable());
    AllocateAndAssignInstanceID(error);
    DestroyObjectHighLevel(error);
    DestroyJobQueue();
}

TEST_F(ImageLoadingTest, EncodedPngsReadBackAsTheImageTopRowFirst)
{
    struct Case
    {
        TextureFormat format;
        int colorType;
    };
    // Formats that carry alpha must be written as PNG colour type 6 (RGBA), the others as type 2
    // (RGB). Alpha8 counts as one with alpha although it stores no colour.
    for (const Case& c : {Case{TextureFormat::RGBA32, 6}, Case{TextureFormat::RGB24, 2},
                          Case{TextureFormat::Alpha8, 6}, Case{TextureFormat::RGB565, 2}})
    {
        SCOPED_TRACE(ToInt(c.format));
        Image source(13, 7, TextureFormat::RGBA32);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
            {
                // The largest values are 12 x 19 = 228, 6 x 36 = 216 and 12 x 6 = 72, and alpha
                // falls from 200 to 80, so nothing wraps and neighbouring pixels differ.
                const std::uint8_t p[4] = {std::uint8_t(x * 19), std::uint8_t(y * 36), std::uint8_t(x * y),
                                           std::uint8_t(200 - x * 10)};
                std::memcpy(source.GetRowPtr(y) + x * 4, p, 4);
            }
        Image image(13, 7, c.format);
        image.BlitImage(source, ImageBlitMode::Copy);
        // What the image holds, as RGBA.
        Image expectedImage(13, 7, TextureFormat::RGBA32);
        // The expectation is read back from the converted image and not from the source, because
        // RGB565 and Alpha8 have already lost detail that the PNG cannot hold.
        expectedImage.BlitImage(image, ImageBlitMode::Copy);

        dynamic_array<std::uint8_t> png(kMemTempAlloc);
        ASSERT_TRUE(EncodeImageToPNG(image, png));
        ASSERT_GT(png.size(), 26u);
        // Offset 25 is 8 bytes of signature, 4 of length, 4 of chunk type, 4 of width, 4 of height
        // and 1 of bit depth.
        EXPECT_EQ(c.colorType, png[25]);  // the IHDR's colour type
        int width = 0, height = 0;
        const Pixels decoded = DecodePngWithLibrary(Pixels(png.begin(), png.end()), width, height);
        ASSERT_EQ(13, width);
        ASSERT_EQ(7, height);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
            {
                // Row 0 of an Image is the bottom one while the PNG starts at the top, so decoded
                // row 0 is compared with image row 6.
                const std::uint8_t* want = expectedImage.GetRowPtr(6 - y) + x * 4;
                const std::uint8_t* got = decoded.data() + (std::size_t(y) * 13 + x) * 4;
                // A type 2 file has no alpha, so the fourth decoded byte says nothing about the
                // encoder and is left out.
                const int channels = c.colorType == 6 ? 4 : 3;
                ASSERT_EQ(0, std::memcmp(want, got, std::size_t(channels))) << x << "," << y;
            }
    }
    dynamic_array<std::uint8_t> empty(kMemTempAlloc);
    // An image without pixels is refused and the output array stays empty.
    EXPECT_FALSE(EncodeImageToPNG(Image(), empty));
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(WriteImageToPNGFile(Image(4, 4, TextureFormat::RGB24), "/nonexistent-folder/x.png"));
}
} // namespace
