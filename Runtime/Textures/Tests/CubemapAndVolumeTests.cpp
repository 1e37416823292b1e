/*
 * Checks cube maps, 2D texture arrays and volumes from creation through upload to the stored form.
 * InitTexture validates size, format and device support, logs the reason when it refuses, and
 * otherwise allocates the buffer the test may fill. Applying the texture hands that buffer to a
 * recording device, whose list of uploads shows the dimension, slice size, flags and bytes sent.
 * The stream tests write one object to bytes and read them into a fresh one, in one case after
 * patching the bytes to break the expected size.
 */
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cstring>

namespace
{
class CubemapAndVolumeTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTexture = true;
        caps.has2DArrayTexture = true;
        // The refusal message for arrays quotes this limit, so the expected text below changes
        // with it.
        caps.maxTextureArraySlices = 256;
    }
};

// Cube maps ------------------------------------------------------------------

TEST_F(CubemapAndVolumeTest, CubeFacesMustBeSquarePowersOfTwo)
{
    struct Case
    {
        int width;
        int height;
        const char* message;
    };
    // Each case breaks one rule: 64x32 has power-of-two sides but is not square, 48x48 is square
    // but not a power of two.
    const Case cases[] = {
        {64, 32, "Cubemap faces must be square"},
        {48, 48, "Texture has non-power of two size"},
    };
    for (const Case& c : cases)
    {
        // A new capture per case keeps the message of one case from satisfying the next.
        ScopedLogCapture log;
        Cubemap* cube = ProduceObject<Cubemap>();
        EXPECT_FALSE(cube->InitTexture(c.width, c.height, TextureFormat::RGBA32, 0, 6, -1, nullptr));
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        // A refused size leaves the cube without a buffer.
        EXPECT_EQ(cube->GetPixelData(), nullptr);
    }
}

TEST_F(CubemapAndVolumeTest, CubeHoldsSixFacesAndUploadsThemClamped)
{
    Cubemap* cube = ProduceObject<Cubemap>();
    // The image count passed is 1, yet the cube ends up with six faces.
    ASSERT_TRUE(cube->InitTexture(8, 8, TextureFormat::RGBA32, 0, 1, -1, nullptr));
    ASSERT_NE(cube->GetPixelData(), nullptr);
    EXPECT_EQ(cube->GetPixelData()->GetImageCount(), 6);
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetDimension(), 4);
    for (int face = 0; face < 6; ++face)
    {
        ImageReference view;
        ASSERT_TRUE(cube->GetWriteImageReference(&view, face, 0));
        // Each face gets its own value, 10 to 15, so faces swapped or repeated in the upload show
        // up.
        std::memset(view.GetImageData(), 10 + face, 8 * 8 * 4);
    }
    // Repeat is set on purpose: the upload has to turn it into clamp, checked below.
    cube->SetWrapMode(0);
    {
        ScopedLogCapture log;
        // Rebuilding mipmaps on a cube that has a single level must pass without a message.
        cube->RebuildMipMap();
        EXPECT_TRUE(log.GetEntries().empty());
    }
    cube->ApplyKeepingMipmaps();
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    const TextureUploadCall& call = m_Device.uploads[0];
    EXPECT_EQ(call.dimension, 4);
    EXPECT_EQ(call.width, 8);
    EXPECT_EQ(call.sliceSize, 8u * 8u * 4u);
    EXPECT_EQ(call.flags, kUploadTextureCreate);
    // Faces lie one slice apart: at 256 bytes a slice, face 5 starts at byte 1280 and holds 15.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(call.bytes[std::size_t(face) * call.sliceSize], 10 + face);
    EXPECT_EQ(cube->GetWrapMode(), 1);
    EXPECT_TRUE(cube->IsUploaded());
    EXPECT_EQ(Texture::FindTextureByID(cube->GetTextureID()), cube);

    // The texture now exists on the device, so the second upload is an update and not a create.
    cube->ApplyKeepingMipmaps();
    EXPECT_EQ(m_Device.uploads.back().flags, kUploadTextureUpdate);
}

TEST_F(CubemapAndVolumeTest, CubeWithoutSixFacesUploadsNothing)
{
    Cubemap* cube = ProduceObject<Cubemap>();
    ScopedLogCapture log;
    // InitTexture was not called, so there are no faces; the upload logs the failed check and
    // sends nothing.
    cube->UploadTexture(true);
    EXPECT_TRUE(m_Device.uploads.empty());
    EXPECT_TRUE(log.Contains("GetImageCount() != 6"));
}

TEST_F(CubemapAndVolumeTest, CubeSourceTexturesSurviveTheStreamForm)
{
    Cubemap* source = ProduceObject<Cubemap>();
    ASSERT_TRUE(source->InitTexture(4, 4, TextureFormat::RGBA32, 0, 6, -1, nullptr));
    // The ID needs no object behind it, since only the ID is compared after the round trip.
    source->GetSourceTextures()[2] = PPtr<Texture2D>(1234);
    const Bytes bytes = WriteObject(*source);
    Cubemap* loaded = ProduceObject<Cubemap>();
    ReadObject<StreamReadTransfer>(bytes, *loaded);
    ASSERT_EQ(loaded->GetSourceTextures().size(), 6u);
    EXPECT_EQ(loaded->GetSourceTextures()[2].GetInstanceID(), 1234);
    ASSERT_NE(loaded->GetPixelData(), nullptr);
    EXPECT_EQ(loaded->GetPixelData()->GetImageCount(), 6);
    EXPECT_EQ(loaded->GetDimension(), 4);
}

// Arrays and volumes ---------------------------------------------------------

TEST_F(CubemapAndVolumeTest, ArrayAndVolumeRefuseSizesOutOfRange)
{
    {
        ScopedLogCapture log;
        Texture2DArray* array = ProduceObject<Texture2DArray>();
        EXPECT_FALSE(array->InitTexture(256, 256, 0, TextureFormat::RGBA32, false));
        EXPECT_TRUE(log.Contains("Texture2DArray has out of range depth (got 0 max supported 256)"));
    }
    {
        ScopedLogCapture log;
        Texture3D* volume = ProduceObject<Texture3D>();
        // One side beyond 2048 is enough to refuse the volume.
        EXPECT_FALSE(volume->InitTexture(4096, 4, 4, TextureFormat::RGBA32, false));
        EXPECT_TRUE(log.Contains("Texture3D has out of range width / height / depth (4096x4x4, max allowed 2048)"));
    }
    {
        ScopedLogCapture log;
        Texture3D* volume = ProduceObject<Texture3D>();
        // The size is within range, so the compressed format alone causes the refusal.
        EXPECT_FALSE(volume->InitTexture(32, 32, 32, TextureFormat::DXT1, false));
        EXPECT_TRUE(log.Contains("Texture3D does not support compressed formats (format 10)"));
    }
    {
        // Support is withdrawn in the last block because the first one needs arrays to be
        // supported to reach the depth check.
        GetGraphicsCaps().has2DArrayTexture = false;
        ScopedLogCapture log;
        Texture2DArray* array = ProduceObject<Texture2DArray>();
        EXPECT_FALSE(array->InitTexture(4, 4, 1, TextureFormat::RGBA32, false));
        EXPECT_TRUE(log.Contains("Texture2DArray is not supported on this platform/GPU"));
    }
}

TEST_F(CubemapAndVolumeTest, NewBuffersAreFilledAndUploadKeepsOrDropsThem)
{
    Texture2DArray* array = ProduceObject<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 3, TextureFormat::RGBA32, true));
    // One slice holds its whole mip chain: 16 + 4 + 1 = 21 texels of 4 bytes, 84 bytes.
    EXPECT_EQ(array->GetSliceSize(), (16 + 4 + 1) * 4);
    EXPECT_EQ(array->GetDimension(), 5);
    EXPECT_EQ(array->GetImageCount(), 3);
    EXPECT_TRUE(std::all_of(array->GetData(), array->GetData() + array->GetDataSize(),
                            [](std::uint8_t b) { return b == 0xFF; }));
    // Not being readable does not drop the buffer by itself: the array keeps its data after
    // Apply(true), while the volume below loses its own after Apply(false).
    array->SetIsReadable(false);
    array->Apply(true);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].dimension, 5);
    EXPECT_EQ(m_Device.uploads[0].depth, 3);
    EXPECT_EQ(m_Device.uploads[0].sliceSize, std::uint32_t(array->GetSliceSize()));
    EXPECT_NE(array->GetData(), nullptr);

    Texture3D* volume = ProduceObject<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 2, TextureFormat::RGBA32, false));
    EXPECT_EQ(volume->GetDimension(), 3);
    // The fill reaches four bytes past GetDataSize, so the allocation must be at least that much
    // larger than the reported size.
    EXPECT_TRUE(std::all_of(volume->GetData(), volume->GetData() + volume->GetDataSize() + 4,
                            [](std::uint8_t b) { return b == 0xCD; }));
    volume->SetIsReadable(false);
    volume->Apply(false);
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    EXPECT_EQ(m_Device.uploads[1].dimension, 3);
    EXPECT_EQ(m_Device.uploads[1].bytes.size(), 4u * 4u * 2u * 4u);
    EXPECT_EQ(volume->GetData(), nullptr);
    EXPECT_EQ(volume->GetDataSize(), 0u);
}

TEST_F(CubemapAndVolumeTest, VolumeMipChainHalvesEverySide)
{
    Texture3D* volume = ProduceObject<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 2, 8, TextureFormat::Alpha8, true));
    // The longest side sets the count: 4x2x8, 2x1x4, 1x1x2, 1x1x1. A side that reaches 1 stays
    // there, which gives 64, 8, 2 and 1 bytes.
    EXPECT_EQ(volume->GetMipmapCount(), 4);
    EXPECT_EQ(volume->GetDataSize(), 64u + 8u + 2u + 1u);
}

TEST_F(CubemapAndVolumeTest, ReadArraySliceSizeFollowsTheStoredData)
{
    Texture2DArray* source = ProduceObject<Texture2DArray>();
    ASSERT_TRUE(source->InitTexture(4, 4, 3, TextureFormat::Alpha8, false));
    Bytes bytes = WriteObject(*source);
    // Shorten the stored image data to 100 bytes.
    const std::size_t dataCountOffset = bytes.size() - 48 - 4;
    // The image data ends the stream as a 4-byte count followed by 4 * 4 * 3 = 48 bytes. The check
    // on 48 stops the test before it patches a wrong place if that layout changes.
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.data() + dataCountOffset, 4);
    ASSERT_EQ(count, 48u);
    const std::uint32_t shorter = 100;
    std::memcpy(bytes.data() + dataCountOffset, &shorter, 4);
    bytes.resize(dataCountOffset + 4);
    bytes.insert(bytes.end(), 100, 7);
    Texture2DArray* loaded = ProduceObject<Texture2DArray>();
    ReadObject<StreamReadTransfer>(bytes, *loaded);
    EXPECT_EQ(loaded->GetDataSize(), 100u);
    // The slice size comes from the bytes read, not from width and height: 100 / 3 slices is 33,
    // the remainder dropped.
    EXPECT_EQ(loaded->GetSliceSize(), 33);
    EXPECT_EQ(loaded->GetData()[99], 7);

    // A slice shorter than the chain of the stored size is never uploaded.
    Texture2DArray* shortened = ProduceObject<Texture2DArray>();
    // Cuts off the count together with the data, so both are appended anew.
    bytes.resize(dataCountOffset);
    const std::uint32_t tiny = 30;
    bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(&tiny),
                 reinterpret_cast<const std::uint8_t*>(&tiny) + 4);
    bytes.insert(bytes.end(), 30, 1);
    ReadObject<StreamReadTransfer>(bytes, *shortened);
    // 30 / 3 gives 10 bytes a slice, but a 4x4 Alpha8 slice needs 16; uploading it would read past
    // the slice.
    EXPECT_EQ(shortened->GetSliceSize(), 10);
    shortened->Apply(false);
    EXPECT_TRUE(m_Device.uploads.empty());
}

TEST_F(CubemapAndVolumeTest, VolumeRoundTripsThroughTheStreamForm)
{
    Texture3D* source = ProduceObject<Texture3D>();
    ASSERT_TRUE(source->InitTexture(2, 2, 2, TextureFormat::RGBA32, false));
    // Rising values 0 to 31 make any shifted or swapped byte visible in the comparison.
    for (std::uint32_t i = 0; i < source->GetDataSize(); ++i)
        source->GetData()[i] = std::uint8_t(i);
    const Bytes bytes = WriteObject(*source);
    Texture3D* loaded = ProduceObject<Texture3D>();
    ReadObject<StreamReadTransfer>(bytes, *loaded);
    ASSERT_EQ(loaded->GetDataSize(), 32u);
    EXPECT_EQ(loaded->GetDepth(), 2);
    EXPECT_EQ(std::memcmp(loaded->GetData(), source->GetData(), 32), 0);
}
} // namespace
