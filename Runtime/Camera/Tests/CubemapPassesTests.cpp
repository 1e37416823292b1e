// The cube passes on a capturing device: which mip and face each draw
// targets, what it reads at which level, the depth of each quad, and the
// results of the convolution for the cases the reflection probes use.

#include "Runtime/Camera/CubemapPasses.h"
#include "Runtime/Camera/Tests/EffectsTestDevice.h"
#include "Runtime/Camera/Tests/LightEffectsTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/RenderTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
const std::string kErrorSource = TestShaderSource("Hidden/InternalErrorShader", TestPassSource());

struct CubeDraw
{
    int mip;
    int face;
    TextureID source;
    float level;
    float z;
};

class CubeRecordingDevice final : public EffectsTestDevice
{
public:
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        m_Mip = setup.mipLevel;
        m_Face = setup.cubemapFace;
        EffectsTestDevice::SetRenderTargets(setup);
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        std::int32_t level = -1;
        std::int32_t mainTex = -1;
        ShaderPropertyID::Init(level, "_Level");
        ShaderPropertyID::Init(mainTex, "_MainTex");
        const int position = sheet.Find(kShaderPropFloat, level);
        m_Level = position >= 0 ? sheet.GetFloatValue(position - sheet.GetKindBegin(kShaderPropFloat)) : NAN;
        const ShaderTextureRecord* texture = sheet.FindTexture(mainTex);
        m_Source = texture != nullptr ? texture->entry.texture : 0;
    }
    void ImmediateBegin(int primitive, const ChannelAssignments* channels) override
    {
        m_First = true;
        EffectsTestDevice::ImmediateBegin(primitive, channels);
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        if (m_First)
            cubeDraws.push_back({m_Mip, m_Face, m_Source, m_Level, z});
        m_First = false;
        EffectsTestDevice::ImmediateVertex(x, y, z);
    }

    std::vector<CubeDraw> cubeDraws;

private:
    int m_Mip = -1;
    int m_Face = -1;
    TextureID m_Source = 0;
    float m_Level = 0.0f;
    bool m_First = false;
};

class CubemapPassesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_World.Start(m_Device, TextureClasses::Engine);
        m_SavedCaps = GetGraphicsCaps();
        for (bool& supported : GetGraphicsCaps().supportsRenderTextureFormat)
            supported = true;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        GetGraphicsCaps().hasCubeRenderTexture = true;
        GetGraphicsCaps().hasMipMappedRenderTexture = true;
        GetGraphicsCaps().hasCubeRenderTextureMips = true;
        ShadedCameraWorld::UseErrorShader(ShadedCameraWorld::NewShader(kErrorSource));
        if (GetGlobalShaderPassContext() == nullptr)
        {
            CreateGlobalShaderPassContext();
            m_MadeContext = true;
        }
    }
    void TearDown() override
    {
        if (m_MadeContext)
            DestroyGlobalShaderPassContext();
        m_World.Stop();
        GetGraphicsCaps() = m_SavedCaps;
    }
    void AddShaders(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_World.mapper->AddShader(ShadedCameraWorld::NewShader(TestShaderSource(name, TestPassSource())), name);
    }
    static RenderTexture* MakeCube(int width)
    {
        auto* texture = ProduceObject<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(width);
        texture->SetDimension(kRTDimensionCube);
        texture->SetMipMap(true);
        texture->FinishLoad(AwakeFromLoadMode::Default);
        return texture;
    }
    // The targets of consecutive draws as (mip, source) per group of six
    // faces, checking the faces go 0..5 within each group.
    std::vector<std::pair<int, TextureID>> Groups() const
    {
        std::vector<std::pair<int, TextureID>> groups;
        for (std::size_t i = 0; i < m_Device.cubeDraws.size(); i += 6)
        {
            for (std::size_t f = 0; f < 6 && i + f < m_Device.cubeDraws.size(); ++f)
                EXPECT_EQ(m_Device.cubeDraws[i + f].face, int(f));
            groups.emplace_back(m_Device.cubeDraws[i].mip, m_Device.cubeDraws[i].source);
        }
        return groups;
    }

    CubeRecordingDevice m_Device;
    ShadedCameraWorld m_World;
    bool m_MadeContext = false;
    GraphicsCaps m_SavedCaps;
};

TEST_F(CubemapPassesTest, RoughnessLevelsFollowTheCurve)
{
    const struct
    {
        int width;
        std::vector<float> levels;
    } cases[] = {
        {128, {2.063f, 3.984f, 5.072f, 5.851f, 6.414f, 7.0f, 7.0f}},
        {16, {-0.937f, 0.984f, 2.072f, 7.0f}},
        {64, {1.063f, 2.984f, 4.072f, 4.851f, 5.414f, 7.0f}},
    };
    for (const auto& c : cases)
        for (std::size_t t = 0; t < c.levels.size(); ++t)
            EXPECT_NEAR(CubeRoughnessLevel(c.width, int(t + 1)), c.levels[t], 0.001f) << c.width << " mip " << t + 1;
}

TEST_F(CubemapPassesTest, FinishingConvolutionBlursCopiesAndRedrawsEveryMip)
{
    AddShaders({"Hidden/CubeBlur", "Hidden/CubeCopy"});
    RenderTexture* a = MakeCube(64);
    RenderTexture* b = MakeCube(64);
    const TextureID idA = a->GetTextureID();
    const TextureID idB = b->GetTextureID();
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 2, -1, true), 1);

    using G = std::pair<int, TextureID>;
    // Blur 2..6 (A even from B, B odd from A), copies of A's 0, 1, 2, 4, 6
    // into B, then A's mips 1..6 from B.
    const std::vector<G> expected = {G{2, idB}, G{3, idA}, G{4, idB}, G{5, idA}, G{6, idB},
                                     G{0, idA}, G{1, idA}, G{2, idA}, G{4, idA}, G{6, idA},
                                     G{1, idB}, G{2, idB}, G{3, idB}, G{4, idB}, G{5, idB}, G{6, idB}};
    EXPECT_EQ(Groups(), expected);
    const std::vector<CubeDraw>& draws = m_Device.cubeDraws;
    ASSERT_EQ(draws.size(), 16u * 6u);
    const float levels[6] = {1.063f, 2.984f, 4.072f, 4.851f, 5.414f, 7.0f};
    for (int t = 0; t < 6; ++t)
        EXPECT_NEAR(draws[std::size_t(60 + t * 6)].level, levels[t], 0.001f);
    EXPECT_EQ(draws[0].level, 1.0f); // blurring mip 2 reads mip 1
    for (std::size_t i = 0; i < draws.size(); ++i)
        EXPECT_FLOAT_EQ(draws[i].z, 0.99998474f - float(i) * 0.00001526f) << i;
    EXPECT_EQ(a->GetFilterMode(), 2);
    EXPECT_EQ(b->GetFilterMode(), 2);
}

TEST_F(CubemapPassesTest, PartialStepsCopyBackAndReportTheLastMip)
{
    AddShaders({"Hidden/CubeBlur", "Hidden/CubeCopy"});
    RenderTexture* a = MakeCube(4);
    RenderTexture* b = MakeCube(4);
    using G = std::pair<int, TextureID>;

    // Mip 1 only: blurred into B, copied back into A; not the 1x1 mip.
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 1, 1, false), 0);
    EXPECT_EQ(Groups(), (std::vector<G>{G{1, a->GetTextureID()}, G{1, b->GetTextureID()}}));

    // Start 2 with copy mode 0: B first gets A's mip 1; the chain ends at
    // the 1x1 mip 2 without finishing, and nothing odd is left to copy.
    m_Device.cubeDraws.clear();
    EXPECT_EQ(ConvolveCubemap(a, b, 0, 63, 2, -1, false), 0);
    EXPECT_EQ(Groups(), (std::vector<G>{G{1, a->GetTextureID()}, G{2, b->GetTextureID()}}));

    // A face mask of +X alone: every step draws one face; no result.
    m_Device.cubeDraws.clear();
    RenderTexture* c = MakeCube(2);
    RenderTexture* d = MakeCube(2);
    EXPECT_EQ(ConvolveCubemap(c, d, 1, 1, 1, -1, false), 0);
    ASSERT_EQ(m_Device.cubeDraws.size(), 2u);
    EXPECT_EQ(m_Device.cubeDraws[0].face, 0);
    // The same with every face reaches the 1x1 mip through the copy back.
    m_Device.cubeDraws.clear();
    EXPECT_EQ(ConvolveCubemap(c, d, 1, 63, 1, -1, false), 1);
}

TEST_F(CubemapPassesTest, DegenerateInputsDrawNothing)
{
    RenderTexture* a = MakeCube(8);
    // Missing shaders.
    EXPECT_EQ(ConvolveCubemap(a, a, 1, 63, 1, -1, true), -1);
    EXPECT_FALSE(BlendCubemaps(a, a, a, 0.5f));
    AddShaders({"Hidden/CubeBlur", "Hidden/CubeCopy", "Hidden/CubeBlend"});
    EXPECT_EQ(ConvolveCubemap(nullptr, a, 1, 63, 1, -1, true), -1);
    EXPECT_EQ(ConvolveCubemap(a, nullptr, 1, 63, 1, -1, true), -1);
    // A 1x1 cube has no chain to blur.
    RenderTexture* one = MakeCube(1);
    RenderTexture* other = MakeCube(1);
    EXPECT_EQ(ConvolveCubemap(one, other, 1, 63, 0, -1, true), 0);
    EXPECT_TRUE(m_Device.cubeDraws.empty());
    // The blend draws every mip of the target at one depth; a 1x1 target
    // draws mip 0 only.
    EXPECT_TRUE(BlendCubemaps(a, a, one, 2.0f));
    ASSERT_EQ(m_Device.cubeDraws.size(), 6u);
    EXPECT_EQ(m_Device.cubeDraws[5].mip, 0);
    m_Device.cubeDraws.clear();
    EXPECT_TRUE(BlendCubemaps(a, a, a, 0.5f));
    ASSERT_EQ(m_Device.cubeDraws.size(), 4u * 6u);
    for (std::size_t i = 0; i < m_Device.cubeDraws.size(); ++i)
    {
        EXPECT_EQ(m_Device.cubeDraws[i].mip, int(i / 6));
        EXPECT_EQ(m_Device.cubeDraws[i].level, float(i / 6));
        EXPECT_EQ(m_Device.cubeDraws[i].z, 0.99998474f);
    }
}
} // namespace
