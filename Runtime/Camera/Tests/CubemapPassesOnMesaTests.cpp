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

// The OpenGL ES capability set-up leaves mipmapped render textures off; the
// driver under test has them (ES 3), and the passes only matter with mips.
class CubemapPassesOnMesa : public CameraOnMesa
{
protected:
    void SetUp() override
    {
        CameraOnMesa::SetUp();
        m_SavedMips = GetGraphicsCaps().hasMipMappedRenderTexture;
        m_SavedCubeMips = GetGraphicsCaps().hasCubeRenderTextureMips;
        GetGraphicsCaps().hasMipMappedRenderTexture = true;
        GetGraphicsCaps().hasCubeRenderTextureMips = true;
    }
    void TearDown() override
    {
        GetGraphicsCaps().hasMipMappedRenderTexture = m_SavedMips;
        GetGraphicsCaps().hasCubeRenderTextureMips = m_SavedCubeMips;
        CameraOnMesa::TearDown();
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

    bool m_SavedMips = false;
    bool m_SavedCubeMips = false;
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
} // namespace
