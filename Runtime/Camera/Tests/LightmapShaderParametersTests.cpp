/*
 * Feeds lightmap indices, node transform flags and texture dimensions to the shader parameter code
 * and checks the keywords, device state and log output that result. The fixture installs a null
 * device that records front face flips, so the functions under test write to its state, and the
 * tests read the builtin texture slots back from there. Pass keywords are read from the context
 * handed to the call instead. The texture property test needs neither the fixture nor a context.
 */
#include "Runtime/Camera/LightmapShaderParameters.h"
#include "Runtime/Camera/TextureProperty.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class FlipRecordingDevice : public GfxDeviceNull
{
public:
    void SetFrontFaceFlip(bool flip) override { flips.push_back(flip); }
    std::vector<bool> flips;
};

class LightmapParametersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The device becomes the global one, and each slot gets a marker, so a slot that was
        // skipped can be told from one set to 0.
        SetGfxDevice(&m_Device);
        for (BuiltinTextureSlot& slot : m_Device.GetState().builtins.textures)
            slot.texture = kUntouched;
    }
    // Unregisters the device before the fixture, which owns it, is destroyed.
    void TearDown() override { SetGfxDevice(nullptr); }
    TextureID Builtin(int slot) { return m_Device.GetState().builtins.textures[slot].texture; }

    // Differs from 0 and from the texture ids used in the tables below.
    static constexpr TextureID kUntouched = 777;
    FlipRecordingDevice m_Device;
};

TEST_F(LightmapParametersTest, KeywordsAndTexturesPerRendererCase)
{
    const LightmapTexturePair baked[3] = {{1, 2}, {3, 4}, {5, 6}};
    const DynamicLightmapTextures dynamic[1] = {{21, 22, 23}};
    struct Case
    {
        std::uint16_t staticIndex;
        std::uint16_t dynamicIndex;
        int mode;
        std::vector<int> keywords;
        std::vector<std::pair<int, TextureID>> textures;  // slot, id
    };
    // Index 0xFFFE or 0xFFFF means no lightmap and leaves the slots alone, while 7 lies past the
    // three baked pairs: the keyword still turns on and both slots get 0. Index 1 picks the pair
    // {3, 4}. The directional keyword needs at least one lightmap, so mode 1 adds none in the
    // first row, and only mode 2 binds the dynamic normal texture, 23.
    const Case cases[] = {
        {0xFFFE, 0xFFFF, 1, {kKeywordLightmapOff, kKeywordDynamicLightmapOff}, {}},
        {0xFFFF, 0, 1, {kKeywordLightmapOff, kKeywordDirLightmapCombined, kKeywordDynamicLightmapOn},
         {{kBuiltinTexDynamicLightmap, 21}, {kBuiltinTexDynamicDirectionality, 22}}},
        {7, 0xFFFF, 0, {kKeywordLightmapOn, kKeywordDynamicLightmapOff},
         {{kBuiltinTexLightmap, 0}, {kBuiltinTexLightmapInd, 0}}},
        {1, 0, 2, {kKeywordLightmapOn, kKeywordDirLightmapSeparate, kKeywordDynamicLightmapOn},
         {{kBuiltinTexLightmap, 3}, {kBuiltinTexLightmapInd, 4}, {kBuiltinTexDynamicLightmap, 21},
          {kBuiltinTexDynamicDirectionality, 22}, {kBuiltinTexDynamicNormal, 23}}},
    };
    for (const Case& c : cases)
    {
        // Runs again for each case to put the markers back, or textures bound by the previous case
        // would show up.
        SetUp();
        SharedLightmapData data;
        data.m_LightmapsMode = c.mode;
        data.lightmaps = baked;
        data.lightmapCount = 3;
        data.dynamicLightmaps = dynamic;
        data.dynamicLightmapCount = 1;
        ShaderPassContext state(kMemShader);
        state.keywords.Enable(kKeywordDirLightmapSeparate);  // left from an earlier draw
        SetupRendererLightmaps(data, c.staticIndex, c.dynamicIndex, state);
        ShaderKeywordSet expected;
        for (int keyword : c.keywords)
            expected.Enable(keyword);
        // Compares the whole set, so a leftover separate keyword fails the rows that don't list
        // it.
        EXPECT_EQ(state.keywords, expected) << c.staticIndex << " " << c.dynamicIndex;
        for (int slot = kBuiltinTexLightmap; slot <= kBuiltinTexDynamicNormal; ++slot)
        {
            // Slots the case doesn't list must still hold the marker.
            TextureID want = kUntouched;
            for (const auto& [texSlot, id] : c.textures)
                want = texSlot == slot ? id : want;
            EXPECT_EQ(Builtin(slot), want) << "slot " << slot;
        }
    }
}

TEST_F(LightmapParametersTest, SecondaryModeTwoSuppressesDirectionalKeywords)
{
    SharedLightmapData data;
    data.m_LightmapsMode = 1;
    data.secondaryMode = 2;
    ShaderPassContext state(kMemShader);
    SetupRendererLightmaps(data, 0, 0xFFFF, state);
    EXPECT_FALSE(state.keywords.IsEnabled(kKeywordDirLightmapCombined));
    EXPECT_TRUE(state.keywords.IsEnabled(kKeywordLightmapOn));
}

TEST_F(LightmapParametersTest, TransformTypeBitTwoFlipsTheFrontFace)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // 4 | 2 is 6, which contains the flag of value 2 and flips; 1 lacks it, so the second call
    // must switch the flip off again.
    ApplyNodeTransform(matrix, 4 | 2);
    ApplyNodeTransform(matrix, 1);
    EXPECT_EQ(m_Device.flips, (std::vector<bool>{true, false}));
}

TEST(TextureProperty, DimensionChecks)
{
    const std::int32_t property = std::int32_t(kBuiltinTexturePropertyBit | kBuiltinTexLightmap);
    const std::string name = ShaderPropertyID::GetName(property);
    ScopedLogCapture log;
    TexturePropertyEntry entry{0, 0, kTexDim2D};
    // A mismatch is reported but not refused: the entry still takes texture 5 and its cube
    // dimension.
    SetTextureProperty(entry, 5, kTexDimCube, property);
    EXPECT_TRUE(log.Contains(("Error assigning cubemap texture to 2D texture property '" + name + "': Dimensions must match").c_str()));
    EXPECT_EQ(entry.texture, 5u);
    EXPECT_EQ(entry.dimension, kTexDimCube);
    log.Clear();
    SetTextureProperty(entry, 0, 0, property);
    // Dimension 9 has no name, so the message prints the number. The property still counts as 2D
    // after the cubemap was assigned.
    SetTextureProperty(entry, 6, 9, property);
    EXPECT_TRUE(log.Contains("Error assigning 9 texture to 2D texture property"));
    log.Clear();
    TexturePropertyEntry any{0, 0, kTexDimAny};
    SetTextureProperty(any, 5, kTexDimCube, property);
    EXPECT_TRUE(log.GetMessages().empty());
}
} // namespace
