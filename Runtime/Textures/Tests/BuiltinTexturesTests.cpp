/*
 * Creates the built-in textures on a test device and checks their texels, the default texture for
 * each dimension tried and the numbered slots in the device state. InitializeBuiltinTextures picks
 * formats and skips textures by the graphics capabilities, so a test changes those before calling
 * it. The textures are then reached through getters or, by slot index, through the ID bound in the
 * device. As the built-ins are global, the fixture forgets them around each test.
 */
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cstring>

namespace
{
class BuiltinTexturesTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Needed because a second InitializeBuiltinTextures creates nothing anew: textures left
        // from an earlier test would keep formats chosen under that test's capabilities.
        ForgetBuiltinTextures();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTexture = true;
        caps.has2DArrayTexture = true;
        caps.maxTextureArraySlices = 16;
        caps.supportsTextureFormat[ToInt(TextureFormat::R16)] = true;
    }
    void TearDown() override
    {
        ForgetBuiltinTextures();
        TextureTest::TearDown();
    }
    // Reads the CPU copy without a null check, so the texture must still hold its pixel data.
    static const std::uint8_t* Texels(const Texture2D* texture) { return texture->GetPixelData()->GetData(); }
    static Texture* Bound(int builtinIndex)
    {
        // Resolving the slot's ID checks two things at once, that the slot is filled and that the
        // ID is registered. Callers downcast without a check, so the index must match the type
        // they name.
        return Texture::FindTextureByID(GetGfxDevice()->GetState().builtins.textures[builtinIndex].texture);
    }
};

TEST_F(BuiltinTexturesTest, GeneratorsFillTheirTexels)
{
    InitializeBuiltinTextures();
    ASSERT_NE(GetWhiteTexture(), nullptr);
    EXPECT_EQ(GetWhiteTexture()->GetName(), std::string("OrvanWhite"));
    EXPECT_EQ(GetWhiteTexture()->GetHideFlags(), 61);
    EXPECT_EQ(GetWhiteTexture()->GetStoredColorSpace(), 1);
    EXPECT_EQ(Texels(GetBlackTexture())[3], 0);

    const Texture2D* rotation = static_cast<const Texture2D*>(Bound(17));
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->GetName(), std::string("OrvanRandomRotation"));
    const std::uint8_t* first = Texels(rotation);
    // Exact bytes are expected, so the generator has to give the same result on each run.
    EXPECT_EQ(first[0], 17);
    EXPECT_EQ(first[1], 192);
    EXPECT_EQ(first[2], 63);
    EXPECT_EQ(first[3], 17);

    const Texture2D* red = static_cast<const Texture2D*>(Bound(2));
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(red->HasMipMap());
    EXPECT_EQ(Texels(red)[0], 255);
    EXPECT_EQ(Texels(red)[3], 0);

    const Texture2D* attenuation = GetAttenuationTexture();
    EXPECT_EQ(attenuation->GetTextureFormat(), TextureFormat::R16);
    std::uint16_t texel0 = 0;
    std::uint16_t texel1023 = 0;
    // An R16 texel takes two bytes, so texel 1023 starts at byte 1023 * 2 = 2046. The copy avoids
    // reading a 16-bit value through a byte pointer. The falloff starts at full scale and ends
    // close to zero without reaching it.
    std::memcpy(&texel0, Texels(attenuation), 2);
    std::memcpy(&texel1023, Texels(attenuation) + 2046, 2);
    EXPECT_EQ(texel0, 65535);
    EXPECT_GT(texel1023, 0);
    EXPECT_LT(texel1023, 100);
    EXPECT_EQ(attenuation->GetWrapMode(), 1);

    const Texture2D* halo = GetHaloTexture();
    EXPECT_EQ(Texels(halo)[0], 0);
    // Row 32, column 32 at 64 bytes a row is byte 2080: bright in the middle, zero in the corner.
    EXPECT_GT(Texels(halo)[32 * 64 + 32], 250);

    const Texture2D* dither = static_cast<const Texture2D*>(Bound(16));
    ASSERT_NE(dither, nullptr);
    EXPECT_EQ(dither->GetFilterMode(), 0);
    // Counts the 255 bytes of one 16-byte layer; layer 7 covers bytes 112 to 127.
    auto setTexels = [&](int layer) {
        return std::count(Texels(dither) + 16 * layer, Texels(dither) + 16 * layer + 16, 255);
    };
    EXPECT_EQ(setTexels(0), 0);
    EXPECT_EQ(setTexels(7), 7);
    EXPECT_EQ(setTexels(8), 9);
    EXPECT_EQ(setTexels(15), 16);
    // The count steps from 7 in layer 7 to 9 in layer 8, so no layer is exactly half set.
    for (int layer = 0; layer < 16; ++layer)
        EXPECT_NE(setTexels(layer), 8) << layer;
    const Texture3D* dither3D = static_cast<const Texture3D*>(Bound(15));
    ASSERT_NE(dither3D, nullptr);
    // 16 layers of 16 bytes: the volume holds the same 256 bytes as the 2D texture.
    EXPECT_EQ(std::memcmp(dither3D->GetData(), Texels(dither), 256), 0);
}

TEST_F(BuiltinTexturesTest, DefaultsPerDimensionAndGlobalBindings)
{
    // The shader property names (the sheet's default names) exist.
    RunInitCallbacks();
    InitializeBuiltinTextures();
    const TextureID default2D = GetDefaultTextureIDForDimension(2);
    ASSERT_NE(default2D, 0u);
    EXPECT_EQ(Texture::FindTextureByID(default2D)->GetName(), std::string("OrvanDefault2D"));
    // Dimension 6 is the "any" entry, which the ID table answers with the 2D texture; the slot
    // checked further down for the same dimension stays empty.
    EXPECT_EQ(GetDefaultTextureIDForDimension(6), default2D);
    EXPECT_NE(GetDefaultTextureIDForDimension(3), 0u);
    EXPECT_NE(GetDefaultTextureIDForDimension(5), 0u);
    EXPECT_EQ(GetDefaultTextureIDForDimension(0), 0u);
    EXPECT_EQ(GetDefaultTextureIDForDimension(9), 0u);
    EXPECT_EQ(GetDefaultTextureForDimension(4).texture, GetDefaultTextureIDForDimension(4));
    EXPECT_EQ(GetDefaultTextureForDimension(4).dimension, 4);
    // The slots are set before the "any" entry of the table.
    EXPECT_EQ(GetDefaultTextureForDimension(6).texture, 0u);
    EXPECT_EQ(GetDefaultTextureForDimension(6).dimension, 6);

    const Cubemap* blackCube = GetBlackCubeTexture();
    EXPECT_EQ(GetBlackCubeTextureID(), blackCube->GetTextureID());
    EXPECT_EQ(blackCube->GetWrapMode(), 1);
    EXPECT_EQ(Bound(8), blackCube);
    EXPECT_EQ(Bound(19), blackCube);
    EXPECT_EQ(GetGfxDevice()->GetState().builtins.textures[8].dimension, 4);
    EXPECT_EQ(Bound(9), GetBlackTexture());

    ShaderPropertySheet sheet(kMemShader);
    ShaderTextureDeclaration declaration{kTexDim2D, "red"};
    const std::int32_t mainTex = ShaderPropertyID::Lookup("_MainTex");
    // No texture is assigned, only declared with the default name "red", so the lookup has to fall
    // back to the built-in red texture.
    sheet.AddTexture(mainTex, &declaration);
    const ShaderTextureLookup lookup = LookupTextureProperty(&sheet, nullptr, mainTex, kTexDim2D);
    ASSERT_NE(Texture::FindTextureByID(lookup.texture), nullptr);
    EXPECT_EQ(Texture::FindTextureByID(lookup.texture)->GetName(), std::string("OrvanRed"));

    // A repeated initialization must not upload anything again.
    const std::size_t uploads = m_Device.uploads.size();
    InitializeBuiltinTextures();
    EXPECT_EQ(m_Device.uploads.size(), uploads);
}

TEST_F(BuiltinTexturesTest, DeviceWithoutVolumesOrR16)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has3DTexture = false;
    caps.supportsTextureFormat[ToInt(TextureFormat::R16)] = false;
    InitializeBuiltinTextures();
    // Without volume support slot 15 stays zeroed, and dimension 3 has no default texture either.
    const BuiltinTextureSlot& ditherLOD = GetGfxDevice()->GetState().builtins.textures[15];
    EXPECT_EQ(ditherLOD.texture, 0u);
    EXPECT_EQ(ditherLOD.dimension, 0);
    EXPECT_EQ(GetDefaultTextureIDForDimension(3), 0u);
    const Texture2D* attenuation = GetAttenuationTexture();
    EXPECT_EQ(attenuation->GetTextureFormat(), TextureFormat::Alpha8);
    // With one byte per texel the full-scale start of the falloff is 255 instead of 65535.
    EXPECT_EQ(Texels(attenuation)[0], 255);
    EXPECT_EQ(static_cast<const Texture2D*>(Bound(18))->GetTextureFormat(), TextureFormat::Alpha8);
}
} // namespace
