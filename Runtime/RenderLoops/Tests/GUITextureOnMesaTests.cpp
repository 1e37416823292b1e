// A bordered GUI texture on the OpenGL ES device over the real driver: the
// borders keep their texel size while the centre stretches, read back
// through a PNG and compared with the nine-slice image the test works out.

#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/Tests/CameraOnMesaFixture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/RenderLoops/GUILayer/GUITexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <vector>

using namespace CameraOnMesaSupport;

namespace
{
// Draws an 8 x 8 texture of nine flat colours into a 64 x 48 render texture with a 2-texel border
// on each side, then compares the result with an image computed on the CPU. CellOf and CellColor
// supply the colours of both the source texels and the expected pixels, so the check is about
// where each cell lands. ReadBack fetches the target once drawing has finished and turns it top
// row first, the same order in which the expected image is filled.
constexpr int kTextureSide = 8;
constexpr int kBorder = 2;

// The texel colour of nine-slice cell (column, row), rows from the bottom.
Color CellColor(int column, int row)
{
    // The nine cells get distinct colours, so a misplaced cell shows up in the comparison: cell
    // (2, 0) is (240, 40, 0) and the centre (1, 1) is (140, 140, 255). The largest channel value,
    // 40 + 100 * 2 = 240, still fits in a byte.
    return {std::uint8_t(40 + 100 * column), std::uint8_t(40 + 100 * row), std::uint8_t(column == 1 && row == 1 ? 255 : 0),
            255};
}

int CellOf(int texel)
{
    // With side 8 and border 2, texels 0 and 1 give 0, texels 2 to 5 give 1, and texels 6 and 7
    // give 2.
    return texel < kBorder ? 0 : (texel >= kTextureSide - kBorder ? 2 : 1);
}

class GUITextureOnMesa : public CameraOnMesa
{
protected:
    FrameImage ReadBack(RenderTexture& target, const std::string& name)
    {
        RenderTexture::SetActive(&target);
        const int width = target.GetDataWidth();
        const int height = target.GetDataHeight();
        std::vector<std::uint8_t> rows(std::size_t(width) * std::size_t(height) * 4);
        ImageReference readback(width, height, width * 4, TextureFormat::RGBA32, rows.data());
        EXPECT_TRUE(device->ReadbackImage(readback, 0, 0, width, height, 0, 0)) << name;
        FrameImage image;
        image.width = width;
        image.height = height;
        image.rgba.resize(rows.size());
        // Readback row 0 is the bottom row while the image starts at the top, so row y moves to
        // height - 1 - y: of 48 rows, row 0 lands in row 47.
        for (int y = 0; y < height; ++y)
            std::copy_n(rows.begin() + std::ptrdiff_t(y) * width * 4, width * 4,
                        image.rgba.begin() + std::ptrdiff_t(height - 1 - y) * width * 4);
        const std::string path = TestTempDir() + "/" + name + ".png";
        FrameImage read;
        EXPECT_TRUE(WritePNG(path, image) && ReadPNG(path, read)) << path;
        return read;
    }
};
} // namespace

TEST_F(GUITextureOnMesa, ABorderedTextureKeepsItsBordersAndStretchesItsCentre)
{
    StaticObjectRegistry::CreateVertexFormats();
    BakeFile("Internal-GUITexture.shader");
    Texture2D* texture = ProduceObject<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(kTextureSide, kTextureSide, TextureFormat::RGBA32, 0, 1, 1, nullptr));
    std::vector<ColorRGBA32> texels;
    for (int y = 0; y < kTextureSide; ++y)
        for (int x = 0; x < kTextureSide; ++x)
        {
            const Color c = CellColor(CellOf(x), CellOf(y));
            texels.emplace_back(c[0], c[1], c[2], c[3]);
        }
    ASSERT_TRUE(texture->SetPixelsFromColor32(0, texels.data(), std::int64_t(texels.size())));
    // The expected image has hard edges between cells, so neighbouring texels must not blend when
    // the 4 centre texels stretch over 36 pixels.
    texture->SetFilterMode(0);
    texture->Apply(false, false);

    RenderTexture* target = MakeRenderTexture(64, 48);
    ASSERT_TRUE(target->Create());
    RenderTexture::SetActive(target);
    device->SetViewport(RectInt{0, 0, 64, 48});
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    LoadPixelMatrix(Rectf(0.0f, 0.0f, 64.0f, 48.0f), *device, true, false);
    // 40 x 30 pixels from (10, 8): the borders stay 2 texels = 2 pixels.
    DrawGUITexture(Rectf(10.0f, 8.0f, 40.0f, 30.0f), texture, kBorder, kBorder, kBorder, kBorder, 0xFFFFFFFFu,
                   nullptr);
    device->FinishRendering();

    FrameImage expected;
    expected.width = 64;
    expected.height = 48;
    expected.rgba.assign(std::size_t(64 * 48 * 4), 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            Color c = {0, 0, 0, 255};
            if (x >= 10 && x < 50 && y >= 8 && y < 38)
            {
                const int column = x < 12 ? 0 : (x >= 48 ? 2 : 1);
                // The top row of the rectangle shows the first texture rows.
                const int row = y >= 36 ? 0 : (y < 10 ? 2 : 1);
                c = CellColor(column, row);
            }
            // Here y counts from the bottom, so pixel (48, 8) takes column 2, row 2 and is stored
            // in image row 47 - 8 = 39.
            std::copy(c.begin(), c.end(), expected.rgba.begin() + (std::ptrdiff_t(47 - y) * 64 + x) * 4);
        }
    EXPECT_TRUE(ImagesEqual(ReadBack(*target, "gui-nine-slice"), expected, "gui-nine-slice"));
}
