#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

#include <algorithm>
#include <vector>

namespace
{
// Read-back fills the asked rectangle with one byte value.
class ReadbackDevice : public TextureRecordingDevice
{
public:
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override
    {
        (void)left;
        (void)bottom;
        readbacks++;
        for (int y = 0; y < height; ++y)
            std::fill_n(image.GetRowPtr(destY + y) + destX * 3, width * 3, std::uint8_t(40 + y));
        return true;
    }
    int readbacks = 0;
};

class Texture2DPixelTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        SetGfxDevice(&m_Readback);
        m_Readback.GetState().insideFrame = true;
    }
    ReadbackDevice m_Readback;
};

const std::uint8_t* Pixel(const Texture2D* texture, int x, int y, int width = 4)
{
    return texture->GetPixelData()->GetData() + (y * width + x) * 4;
}

TEST_F(Texture2DPixelTest, SetPixelWrapsOrClampsByWrapMode)
{
    for (int wrap : {0, 1})
    {
        Texture2D* texture = MakeTexture(4, 4, TextureFormat::RGBA32, 0);
        texture->SetWrapMode(wrap);
        texture->SetPixel(0, -1, 0, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        const int written = wrap == 0 ? 3 : 0;
        EXPECT_EQ(Pixel(texture, written, 0)[0], 255) << wrap;
        EXPECT_EQ(Pixel(texture, written, 0)[1], 0) << wrap;
    }
}

TEST_F(Texture2DPixelTest, RefusalsLogAndLeaveThePixels)
{
    Texture2D* texture = MakeTexture(4, 4, TextureFormat::RGBA32, kTextureCreateMipChain);
    const std::vector<ColorRGBAf> colors(16, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    {
        ScopedLogCapture log;
        texture->SetPixels(0, 0, 1, 1, 1, colors.data(), texture->GetMipmapCount(), 0);
        EXPECT_TRUE(log.Contains("Invalid mip level"));
        texture->SetPixel(1, 0, 0, colors[0]);
        EXPECT_TRUE(log.Contains("SetPixel called on an undefined image (valid values are 0 - 0"));
    }
    {
        ScopedLogCapture log;
        const std::vector<ColorRGBA32> fifteen(15);
        EXPECT_FALSE(texture->SetPixelsFromColor32(0, fifteen.data(), 15));
        EXPECT_TRUE(log.GetEntries().empty());
        const std::vector<ColorRGBA32> sixteen(16, ColorRGBA32(1, 2, 3, 4));
        EXPECT_TRUE(texture->SetPixelsFromColor32(0, sixteen.data(), 16));
        EXPECT_EQ(Pixel(texture, 3, 3)[2], 3);
    }
    std::vector<ColorRGBAf> read(4);
    EXPECT_TRUE(texture->GetPixels(0, 0, 2, 2, 1, read.data(), 0));

    // The log-once set exists.
    RunInitCallbacks();
    Texture2D* unreadable = ProduceObject<Texture2D>();
    unreadable->SetIsReadable(false);
    ScopedLogCapture log;
    for (int i = 0; i < 2; ++i)
    {
        const ColorRGBAf white = unreadable->GetPixelBilinear(0, 0.5f, 0.5f);
        EXPECT_EQ(white.r, 1.0f);
        EXPECT_EQ(white.a, 1.0f);
    }
    EXPECT_EQ(log.GetEntries().size(), 1u);
    EXPECT_TRUE(log.Contains("is not readable, the texture memory can not be accessed from scripts."));
}

TEST_F(Texture2DPixelTest, CubeFacesAreImages)
{
    Cubemap* cube = ProduceObject<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, TextureFormat::RGBA32, 0, 6, -1, nullptr));
    cube->SetPixel(5, 1, 1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(cube->GetPixelData()->GetImageData(5)[(4 + 1) * 4 + 1], 255);
    const std::vector<ColorRGBAf> green(16, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    cube->SetPixels(0, 0, 4, 4, 16, green.data(), 0, 5);
    const ColorRGBAf sample = cube->GetPixelBilinear(5, 1.5f / 4.0f, 1.5f / 4.0f);
    EXPECT_FLOAT_EQ(sample.g, 1.0f);
}

TEST_F(Texture2DPixelTest, ReadPixelsFormatsByRenderer)
{
    {
        Texture2D* rgba = MakeTexture(4, 4, TextureFormat::RGBA32, 0);
        ScopedLogCapture log;
        rgba->ReadPixels(0, 0, 0, 4, 4, 0, 0, 0);
        EXPECT_TRUE(log.Contains("Unsupported texture format for ReadPixels"));
        EXPECT_EQ(m_Readback.readbacks, 0);
    }
    for (int renderer : {8, 11, 16, 17})
    {
        m_Readback.SetRenderer(renderer);
        Texture2D* alpha = MakeTexture(4, 4, TextureFormat::Alpha8, 0);
        ScopedLogCapture log;
        const int before = m_Readback.readbacks;
        // Alpha8 read back is refused before the device is asked on other
        // renderers; the recording device writes three bytes per pixel, so
        // only check that it was asked.
        alpha->ReadPixels(0, 0, 0, 1, 1, 0, 0, 0);
        EXPECT_EQ(m_Readback.readbacks - before, renderer == 17 ? 0 : 1) << renderer;
    }
    Texture2D* rgb = MakeTexture(4, 4, TextureFormat::RGB24, 0);
    ScopedLogCapture log;
    rgb->ReadPixels(0, -1, 0, 4, 2, 2, 0, 1);
    EXPECT_EQ(m_Readback.readbacks, 4);
    // The source rectangle lost its column left of the target, the width
    // then its part past the texture's right edge; row order flipped.
    const std::uint8_t* data = rgb->GetPixelData()->GetData();
    EXPECT_EQ(data[2 * 3], 41);
    EXPECT_EQ(data[4 * 3 + 2 * 3], 40);
    EXPECT_EQ(data[3 * 3], 41);
    EXPECT_NE(data[1 * 3], 41);
    {
        ScopedLogCapture bounds;
        rgb->ReadPixels(0, 0, 0, 1, 1, 4, 0, 0);
        EXPECT_TRUE(bounds.Contains("Trying to read pixels out of bounds"));
    }
}
} // namespace
