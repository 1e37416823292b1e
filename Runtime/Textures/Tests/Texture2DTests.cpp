#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

#include <algorithm>
#include <cstring>

namespace
{
using Texture2DTest = TextureTest;

TEST_F(Texture2DTest, CreationRefusesSidesAndFormatsOutOfRange)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        const char* message;
    };
    const Case cases[] = {
        {16385, 16, TextureFormat::RGBA32, "Texture has out of range width / height"},
        {16, 16, TextureFormat::RGBFloat, "TextureFormat is invalid!"},
        {16, 16, TextureFormat::Crunch28, "TextureFormat is invalid!"},
        // 4 GiB of pixels: past what one texture may hold.
        {16384, 16384, TextureFormat::RGBAFloat, "Texture of 16384x16384 needs 4294967296 bytes, 2 GiB or more"},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        Texture2D* texture = ProduceObject<Texture2D>();
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, c.format, 0, 1, -1, nullptr));
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_EQ(texture->GetPixelData(), nullptr);
    }
}

TEST_F(Texture2DTest, GPUSizeFollowsTheDevice)
{
    struct Case
    {
        int npot;
        int width, height;
        TextureFormat format;
        int flags;
        int gpuWidth, gpuHeight;
    };
    const Case cases[] = {
        {1, 100, 60, TextureFormat::ARGB32, kTextureCreateMipChain, 128, 64},
        {1, 100, 60, TextureFormat::ARGB32, 0, 100, 60},
        {2, 100, 60, TextureFormat::ARGB32, kTextureCreateMipChain, 100, 60},
        {0, 100, 60, TextureFormat::ARGB32, 0, 128, 64},
        {1, 30, 30, TextureFormat::DXT1, 0, 32, 32},  // blocks of 4 give 32; a power of two besides
        {2, 30, 30, TextureFormat::DXT1, 0, 32, 32},
        {2, 30, 22, TextureFormat::ETC1_RGB8, 0, 32, 24},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().npot = c.npot;
        Texture2D* texture = MakeTexture(c.width, c.height, c.format, c.flags);
        EXPECT_EQ(texture->GetGPUWidth(), c.gpuWidth) << c.width << "x" << c.height << " npot " << c.npot;
        EXPECT_EQ(texture->GetGPUHeight(), c.gpuHeight) << c.width << "x" << c.height << " npot " << c.npot;
        EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / c.gpuWidth);
    }
}

TEST_F(Texture2DTest, NewPixelsAndMipCounts)
{
    Texture2D* texture = ProduceObject<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(8, 4, TextureFormat::RGBA32, 0, 1, -1, nullptr));
    const SharedTextureData* record = texture->GetPixelData();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetDataSize(), 8 * 4 * 4);
    EXPECT_TRUE(std::all_of(record->GetData(), record->GetData() + record->GetDataSize(),
                            [](std::uint8_t b) { return b == 0xCD; }));
    EXPECT_EQ(texture->GetMipmapCount(), 1);

    ASSERT_TRUE(texture->InitTexture(16, 16, TextureFormat::RGBA32, 0, 1, 12, nullptr));
    EXPECT_EQ(texture->GetMipmapCount(), 1) << "more levels than the size has";
    ASSERT_TRUE(texture->InitTexture(16, 16, TextureFormat::RGBA32, kTextureCreateMipChain, 1, -1, nullptr));
    EXPECT_EQ(texture->GetMipmapCount(), 5);
    EXPECT_EQ(texture->GetPixelData()->GetImageSize(), CalculateImageMipMapSize(16, 16, TextureFormat::RGBA32));
}

TEST_F(Texture2DTest, APixelWriteDuringAPendingUploadChangesOnlyTheNewCopy)
{
    Texture2D* texture = MakeTexture(4, 4, TextureFormat::RGBA32, 0);
    m_Device.holdRecords = true;
    texture->Apply(false, false);
    ASSERT_EQ(m_Device.held.size(), 1u);
    const SharedTextureData* pending = static_cast<const SharedTextureData*>(m_Device.held[0]);
    ASSERT_EQ(pending, texture->GetPixelData());
    const std::vector<std::uint8_t> before(pending->GetData(), pending->GetData() + pending->GetDataSize());

    ImageReference image;
    ASSERT_TRUE(texture->GetWriteImageReference(&image, 0, 0));
    std::memset(image.GetImageData(), 0x11, 16);
    EXPECT_NE(texture->GetPixelData(), pending);
    EXPECT_EQ(std::vector<std::uint8_t>(pending->GetData(), pending->GetData() + pending->GetDataSize()), before);
    EXPECT_EQ(texture->GetPixelData()->GetData()[0], 0x11);
    EXPECT_EQ(pending->GetRefCount(), 1) << "only the device holds the old record";
}

TEST_F(Texture2DTest, RebuildMipMapAveragesFromLevelZero)
{
    Texture2D* texture = MakeTexture(2, 2, TextureFormat::Alpha8, kTextureCreateMipChain);
    SharedTextureData* record = const_cast<SharedTextureData*>(texture->GetPixelData());
    const std::uint8_t level0[4] = {10, 20, 30, 40};
    std::memcpy(record->GetData(), level0, 4);
    texture->RebuildMipMap();
    EXPECT_EQ(texture->GetPixelData()->GetData()[4], 25);

    ScopedLogCapture log;
    Texture2D* compressed = MakeTexture(8, 8, TextureFormat::DXT1, kTextureCreateMipChain);
    const std::vector<std::uint8_t> bytes(compressed->GetPixelData()->GetData(),
                                          compressed->GetPixelData()->GetData() + compressed->GetPixelData()->GetDataSize());
    compressed->RebuildMipMap();
    EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed textures is not supported"));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), compressed->GetPixelData()->GetData()));
}

TEST_F(Texture2DTest, AnExplicitMipCountWithoutTheChainFlagRebuildsNothingPastItsLevel)
{
    Texture2D* texture = MakeTexture(8, 8, TextureFormat::RGBA32, 0, 4);
    EXPECT_EQ(texture->GetMipmapCount(), 4);
    EXPECT_EQ(texture->GetPixelData()->GetImageSize(), 8 * 8 * 4);
    texture->RebuildMipMap();  // would write three levels past the record
    texture->Apply(true, false);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].mipCount, 1) << "only the level the record holds";
    EXPECT_EQ(m_Device.uploads[0].bytes.size(), 8u * 8 * 4);
}

TEST_F(Texture2DTest, ExtractImageFitsTheMipAndRefusesWithoutPixels)
{
    Texture2D* texture = MakeTexture(8, 8, TextureFormat::RGBA32, kTextureCreateMipChain);
    SharedTextureData* record = const_cast<SharedTextureData*>(texture->GetPixelData());
    ImageReference mip2;
    ASSERT_TRUE(record->GetImageReference(&mip2, 0, 2));
    EXPECT_EQ(mip2.GetWidth(), 2);
    std::memset(mip2.GetImageData(), 0x42, 2 * 2 * 4);
    Image destination(2, 2, TextureFormat::RGBA32);
    ASSERT_TRUE(texture->ExtractImage(&destination, 0, true, 0));
    EXPECT_EQ(destination.GetImageData()[0], 0x42);

    texture->SetIsReadable(false);
    texture->Apply(false, false);
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    ScopedLogCapture log;
    EXPECT_FALSE(texture->ExtractImage(&destination, 0, true, 0));
    EXPECT_TRUE(log.Contains("Texture is not accessible."));
}

TEST_F(Texture2DTest, SettersApplyOnlyChanges)
{
    Texture2D* texture = MakeTexture(4, 4, TextureFormat::RGBA32, 0);
    m_Device.settings.clear();
    texture->SetFilterMode(2);
    texture->SetFilterMode(2);
    texture->SetWrapMode(1);
    texture->SetWrapMode(1);
    ASSERT_EQ(m_Device.settings.size(), 2u);
    EXPECT_EQ(m_Device.settings[1].second.filterMode, 2);
    EXPECT_EQ(m_Device.settings[1].second.wrapMode, 1);
    EXPECT_EQ(texture->GetFilterMode(), 2);
}

TEST_F(Texture2DTest, AScriptMadeTextureIsCreatedAndUploaded)
{
    Texture2D* texture = Texture2D::CreateFromScript(nullptr, 16, 8, TextureFormat::RGBA32, true, false, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetMipmapCount(), 5);
    EXPECT_EQ(texture->GetStoredColorSpace(), 1) << "not linear: sRGB";
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].mipCount, 5);
    EXPECT_EQ(m_Device.uploads[0].flags & 3u, kUploadTextureCreate);
}

TEST_F(Texture2DTest, ReCreatingANativeTextureKeepsTheNewRegistration)
{
    Texture2D* texture = ProduceObject<Texture2D>();
    int first = 0, second = 0;
    ASSERT_TRUE(texture->InitTexture(4, 4, TextureFormat::RGBA32, 0, 1, -1, &first));
    EXPECT_EQ(texture->GetPixelData(), nullptr) << "a native texture has no pixels of its own";
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(texture->GetTextureID()), &first);
    ASSERT_TRUE(texture->InitTexture(4, 4, TextureFormat::RGBA32, 0, 1, -1, &second));
    const TextureID id = texture->GetTextureID();
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(id), &second);
    DestroyObjectHighLevel(texture);
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(id), nullptr);
}

// Serialized form ------------------------------------------------------------

// Byte offsets of the stored form of an unnamed texture.
constexpr std::size_t kWidthOffset = 4;
constexpr std::size_t kImageSizeOffset = 12;
constexpr std::size_t kFormatOffset = 16;
constexpr std::size_t kMipCountOffset = 20;
constexpr std::size_t kReadableOffset = 24;
constexpr std::size_t kImageDataCountOffset = 60;
constexpr std::size_t kImageDataOffset = 64;

void PutInt(Bytes& bytes, std::size_t offset, std::int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

TEST_F(Texture2DTest, StoredFormRoundTripsItsPixels)
{
    Texture2D* source = MakeTexture(4, 2, TextureFormat::RGB565, 0);
    source->SetUsageMode(2);
    const Bytes bytes = WriteObject(*source);
    std::int32_t count = 0;
    std::memcpy(&count, bytes.data() + kImageDataCountOffset, 4);
    ASSERT_EQ(count, 4 * 2 * 2);

    Texture2D* loaded = ProduceObject<Texture2D>();
    ReadObject<StreamReadTransfer>(bytes, *loaded);
    ASSERT_NE(loaded->GetPixelData(), nullptr);
    EXPECT_EQ(loaded->GetDataWidth(), 4);
    EXPECT_EQ(loaded->GetTextureFormat(), TextureFormat::RGB565);
    EXPECT_EQ(loaded->GetUsageMode(), 2);
    EXPECT_TRUE(std::equal(bytes.begin() + kImageDataOffset, bytes.begin() + kImageDataOffset + count,
                           loaded->GetPixelData()->GetData()));

    // The other byte order: every stored word reversed, and the 16-bit pixel
    // words swapped, which the reader swaps back.
    Bytes bigEndian = bytes;
    for (std::size_t offset = 0; offset + 4 <= bytes.size(); offset += 4)
    {
        if (offset == kReadableOffset)
            continue;
        if (offset >= kImageDataOffset && offset < kImageDataOffset + std::size_t(count))
            std::swap(bigEndian[offset], bigEndian[offset + 1]), std::swap(bigEndian[offset + 2], bigEndian[offset + 3]);
        else
            std::reverse(bigEndian.begin() + offset, bigEndian.begin() + offset + 4);
    }
    Texture2D* swapped = ProduceObject<Texture2D>();
    ReadObject<StreamReadSwapTransfer>(bigEndian, *swapped);
    ASSERT_NE(swapped->GetPixelData(), nullptr);
    EXPECT_EQ(swapped->GetUsageMode(), 2);
    EXPECT_TRUE(std::equal(bytes.begin() + kImageDataOffset, bytes.begin() + kImageDataOffset + count,
                           swapped->GetPixelData()->GetData()));
}

TEST_F(Texture2DTest, StoredFormsThatLieAboutTheirPixelsAreRefused)
{
    Texture2D* source = MakeTexture(4, 4, TextureFormat::RGBA32, kTextureCreateMipChain);
    const Bytes bytes = WriteObject(*source);
    struct Case
    {
        const char* what;
        std::size_t offset;
        std::int32_t value;
    };
    const Case cases[] = {
        {"side above 16384", kWidthOffset, 16385},
        {"invalid format", kFormatOffset, 23},
        {"mip count beyond the chain", kMipCountOffset, 4},
        {"image size beyond the data", kImageSizeOffset, 4096},
    };
    for (const Case& c : cases)
    {
        Bytes changed = bytes;
        PutInt(changed, c.offset, c.value);
        ScopedLogCapture log;
        Texture2D* loaded = ProduceObject<Texture2D>();
        ReadObject<StreamReadTransfer>(changed, *loaded);
        EXPECT_EQ(loaded->GetPixelData(), nullptr) << c.what;
        EXPECT_FALSE(log.GetEntries().empty()) << c.what;
        loaded->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    }
    EXPECT_TRUE(m_Device.uploads.empty());
}

TEST_F(Texture2DTest, EmptyImageDataOfANonReadableTextureLeavesARecordWithoutBytes)
{
    Texture2D* source = MakeTexture(4, 4, TextureFormat::RGBA32, 0);
    Bytes bytes = WriteObject(*source);
    // Not readable, no image bytes, the stream data right behind.
    bytes[kReadableOffset] = 0;
    PutInt(bytes, kImageDataCountOffset, 0);
    bytes.erase(bytes.begin() + kImageDataOffset, bytes.begin() + kImageDataOffset + 64);
    Texture2D* loaded = ProduceObject<Texture2D>();
    ReadObject<StreamReadTransfer>(bytes, *loaded);
    ASSERT_NE(loaded->GetPixelData(), nullptr);
    EXPECT_FALSE(loaded->GetPixelData()->HasData());
    EXPECT_EQ(loaded->GetPixelData()->GetWidth(), 4);
    loaded->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    EXPECT_TRUE(m_Device.uploads.empty());
}

// The first stored form: a mip flag instead of a count.
struct Texture2DVersion1
{
    static const char* GetTypeString() { return "Texture2D"; }
    std::string name;
    std::int32_t width = 16, height = 16, imageSize = 0, format = 4;
    bool mipMap = true, readable = true, readAllowed = true;
    std::int32_t imageCount = 1, dimension = 2;
    GLTextureSettings settings;
    std::int32_t lightmapFormat = 0, colorSpace = 1;
    std::vector<std::uint8_t> data;
    StreamingInfo streamData;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(imageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Transfer(readAllowed, "m_ReadAllowed");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(lightmapFormat, "m_LightmapFormat");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        std::uint32_t size = std::uint32_t(data.size());
        transfer.TransferTypeless(&size, "image data");
        transfer.TransferTypelessData(size, data.data());
        transfer.Transfer(streamData, "m_StreamData");
    }
};

TEST_F(Texture2DTest, TheFirstStoredFormGetsTheFullChainFromItsMipFlag)
{
    Texture2DVersion1 stored;
    stored.imageSize = std::int32_t(CalculateImageMipMapSize(16, 16, TextureFormat::RGBA32));
    stored.data.assign(std::size_t(stored.imageSize), 0x5A);
    TypeTree tree;
    BuildTree(stored, tree);
    const Bytes bytes = WriteToBytes(stored);

    Texture2D* loaded = ProduceObject<Texture2D>();
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    TypeTreeReadTransfer transfer;
    CachedReader& reader = transfer.BeginReading(tree.Root(), 0, std::int64_t(bytes.size()),
                                                 kNoTransferInstructionFlags, kMemSerialization);
    reader.BeginRead(&cache, 0, bytes.size());
    loaded->TransferSafeRead(transfer);
    (void)reader.EndRead();

    EXPECT_EQ(loaded->GetMipmapCount(), 5);
    EXPECT_EQ(loaded->GetStoredColorSpace(), 1);
    ASSERT_NE(loaded->GetPixelData(), nullptr);
    EXPECT_EQ(loaded->GetPixelData()->GetData()[stored.imageSize - 1], 0x5A);
}
} // namespace
