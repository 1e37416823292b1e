// The cube passes on the OpenGL ES device over the real driver, with the
// project's own hidden shaders: a blend of two solid cubes read back face by
// face and mip by mip through a PNG, and a full convolution of a solid cube
// that must keep its colour on every mip.

#include "Runtime/Camera/CubemapPasses.h"
#include "Runtime/Camera/Tests/CameraOnMesaFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <string>
#include <vector>

namespace
{
using namespace CameraOnMesaSupport;

// On the device's own capabilities: the driver under test (ES 3) renders
// into mips, and the passes only matter with mips.
class CubemapPassesOnMesa : public CameraOnMesa
{
protected:
    void SetUp() override
    {
        CameraOnMesa::SetUp();
        ASSERT_TRUE(GetGraphicsCaps().hasMipMappedRenderTexture);
        ASSERT_TRUE(GetGraphicsCaps().hasCubeRenderTextureMips);
    }
    RenderTexture* MakeCube(int width, const Color& color)
    {
        auto* texture = ProduceObject<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(width);
        texture->SetDimension(kRTDimensionCube);
        texture->SetMipMap(true);
        // As the probes make theirs: the passes fill the mips themselves.
        texture->SetDepthFormat(0);
        texture->SetGenerateMips(false);
        texture->FinishLoad(AwakeFromLoadMode::Default);
        EXPECT_TRUE(texture->Create());
        const float rgba[4] = {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f};
        for (int mip = 0; (width >> mip) > 0; ++mip)
            for (int face = 0; face < 6; ++face)
            {
                EXPECT_TRUE(RenderTexture::SetActive(texture, mip, face));
                GraphicsHelper::Clear(kGfxClearAll, rgba, 1.0f, 0, *GetGlobalShaderPassContext());
            }
        RenderTexture::SetActive(nullptr);
        return texture;
    }
    // Every face of every mip read back and compared through a PNG.
    void ExpectEverywhere(RenderTexture* texture, const Color& color, const std::string& name)
    {
        const int width = texture->GetDataWidth();
        for (int mip = 0; (width >> mip) > 0; ++mip)
            for (int face = 0; face < 6; ++face)
            {
                const int size = width >> mip;
                RenderTexture::SetActive(texture, mip, face);
                FrameImage image;
                image.width = image.height = size;
                image.rgba = ReadActive(size, size);
                EXPECT_TRUE(MatchesThroughPNG(image, Filled(size, size, color),
                                              name + "-mip" + std::to_string(mip) + "-face" + std::to_string(face)));
            }
        RenderTexture::SetActive(nullptr);
    }

};

TEST_F(CubemapPassesOnMesa, BlendMixesEveryFaceAndMip)
{
    RenderTexture* a = MakeCube(16, {200, 40, 0, 255});
    RenderTexture* b = MakeCube(16, {0, 200, 120, 255});
    RenderTexture* target = MakeCube(16, {9, 9, 9, 9});
    EXPECT_FALSE(BlendCubemaps(a, b, target, 0.25f));
    ASSERT_TRUE(BakeFile("Internal-CubeBlend.shader")->IsSupported());
    device->BeginFrame();
    EXPECT_TRUE(BlendCubemaps(a, b, target, 0.25f));
    device->EndFrame();
    ExpectEverywhere(target, {150, 80, 30, 255}, "cube-blend");
}

TEST_F(CubemapPassesOnMesa, ConvolutionKeepsASolidCubeSolid)
{
    RenderTexture* a = MakeCube(32, {60, 120, 240, 255});
    RenderTexture* b = MakeCube(32, {0, 0, 0, 255});
    ASSERT_TRUE(a->HasMipMap()) << a->GetMipmapCount();
    // Only mip 0 holds the rendered picture: the rest must come from it.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int mip = 1; (32 >> mip) > 0; ++mip)
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(a, mip, face);
            GraphicsHelper::Clear(kGfxClearAll, black, 1.0f, 0, *GetGlobalShaderPassContext());
        }
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 1, 1, false), -1);
    ASSERT_TRUE(BakeFile("Internal-CubeBlur.shader")->IsSupported());
    ASSERT_TRUE(BakeFile("Internal-CubeCopy.shader")->IsSupported());
    // The probes' two steps: mip 1, then the rest with the roughness pass.
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 1, 1, false), 0);
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 2, -1, true), 1);
    ExpectEverywhere(a, {60, 120, 240, 255}, "cube-convolved");
}

// One red face in a blue cube: the sharp mip keeps the faces apart, the
// roughest mips blur the red into its own face's blue surroundings and over
// the edge into the neighbours.
TEST_F(CubemapPassesOnMesa, ConvolutionBlursTheRoughMipsOfAFace)
{
    constexpr int kSize = 32;
    RenderTexture* a = MakeCube(kSize, {0, 0, 255, 255});
    RenderTexture* b = MakeCube(kSize, {0, 0, 0, 255});
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    RenderTexture::SetActive(a, 0, 0);
    GraphicsHelper::Clear(kGfxClearAll, red, 1.0f, 0, *GetGlobalShaderPassContext());
    ASSERT_TRUE(BakeFile("Internal-CubeBlur.shader")->IsSupported());
    ASSERT_TRUE(BakeFile("Internal-CubeCopy.shader")->IsSupported());
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 1, 1, false), 0);
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 2, -1, true), 1);

    // The centre texel of a face at a mip.
    const auto centre = [&](int mip, int face) {
        const int size = kSize >> mip;
        RenderTexture::SetActive(a, mip, face);
        const std::vector<std::uint8_t> rgba = ReadActive(size, size);
        const std::size_t at = (std::size_t(size / 2) * std::size_t(size) + std::size_t(size / 2)) * 4;
        return std::vector<int>{rgba[at], rgba[at + 1], rgba[at + 2]};
    };
    const int roughest = 5;
    EXPECT_EQ(centre(0, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(centre(0, 2), (std::vector<int>{0, 0, 255}));
    const std::vector<int> roughRed = centre(roughest, 0);
    EXPECT_LT(roughRed[0], 245) << roughRed[2];
    EXPECT_GT(roughRed[2], 10) << roughRed[0];
    const std::vector<int> roughUp = centre(roughest, 2);
    EXPECT_GT(roughUp[0], 10) << roughUp[2];
    // The blur grows with roughness.
    EXPECT_GE(centre(1, 0)[0], centre(3, 0)[0]);
    EXPECT_GE(centre(3, 0)[0], roughRed[0]);
    RenderTexture::SetActive(nullptr);
}
} // namespace
