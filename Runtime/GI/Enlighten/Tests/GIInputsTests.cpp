// What the GI runtime takes from the scene besides lights: the meta pass
// picture's post-processing and colour conversions, and the sky lighting
// hash and cube from the render settings.

#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Pixels = std::vector<std::uint8_t>;

// Four bytes per pixel with no row padding. Zero fill makes every pixel start fully transparent,
// which the dilation tests rely on.
Pixels Image(int width, int height)
{
    return Pixels(std::size_t(width) * std::size_t(height) * 4, 0);
}
// Nothing checks x, y or the row width, so the caller must stay inside the image. With width 3,
// pixel (1, 0) occupies bytes 4 to 7.
void Put(Pixels& image, int width, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    std::uint8_t* p = image.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}
const std::uint8_t* At(const Pixels& image, int width, int x, int y)
{
    return image.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
}

TEST(GIMetaImages, DilationFillsOnlyFromOpaqueNeighboursOfTheSameId)
{
    // Fully transparent stays so.
    Pixels empty = Image(3, 3), out = Image(3, 3);
    GIDilationPass(empty.data(), out.data(), 3, 3, 3, nullptr);
    EXPECT_EQ(out, Image(3, 3));

    // A transparent corner beside one opaque red pixel becomes red; the
    // opaque pixel is copied.
    Pixels one = Image(3, 3);
    // In the top row (0, 0) and (2, 0) both touch this pixel, while (1, 2) is two rows away and
    // must stay transparent: one pass spreads colour by a single pixel.
    Put(one, 3, 1, 0, 255, 0, 0, 255);
    GIDilationPass(one.data(), out.data(), 3, 3, 3, nullptr);
    for (int x : {0, 1, 2})
    {
        const std::uint8_t* p = At(out, 3, x, 0);
        EXPECT_EQ(p[0], 255) << x;
        EXPECT_EQ(p[1], 0) << x;
        EXPECT_EQ(p[3], 255) << x;
    }
    EXPECT_EQ(At(out, 3, 1, 2)[3], 0);

    // The only opaque neighbour has another id: the pixel is left as the
    // destination has it.
    const std::uint32_t ids[9] = {1, 2, 1, 1, 1, 1, 1, 1, 1};
    // ids[1] belongs to the opaque pixel at (1, 0) and differs from the rest. The 9s mark the
    // destination, so a skipped pixel can be told from one written as zero.
    Pixels destination = Image(3, 3);
    Put(destination, 3, 0, 0, 9, 9, 9, 0);
    GIDilationPass(one.data(), destination.data(), 3, 3, 3, ids);
    EXPECT_EQ(At(destination, 3, 0, 0)[0], 9);
    EXPECT_EQ(At(destination, 3, 0, 0)[3], 0);
    // A half-transparent neighbour weighs in by its alpha.
    Pixels half = Image(2, 1);
    // With one contributing neighbour the weight cancels out, 200 * 128 / 128 = 200, so the colour
    // arrives undimmed and only the alpha shows the partial coverage.
    Put(half, 2, 1, 0, 200, 100, 50, 128);
    Pixels halfOut = Image(2, 1);
    GIDilationPass(half.data(), halfOut.data(), 2, 1, 2, nullptr);
    EXPECT_EQ(At(halfOut, 2, 0, 0)[0], 200);
    EXPECT_EQ(At(halfOut, 2, 0, 0)[3], 128);
}

TEST(GIMetaImages, DownsamplingAveragesBlocksTruncatingAndDilatesFirst)
{
    Pixels image = Image(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            Put(image, 4, x, y, std::uint8_t(x * 10 + y), std::uint8_t(x + y * 20), 3, 255);
    // The halving works in place, so the untouched image is kept to compute the expected values
    // from.
    Pixels copy = image;
    DownsampleRGBA32Box2x2(copy.data(), 4, 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 3; ++c)
            {
                // The shift drops the fraction instead of rounding. Red in the first block is 0,
                // 1, 10 and 11, which sums to 22 and gives 5, not 6.
                unsigned sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += At(image, 4, 2 * x + dx, 2 * y + dy)[c];
                // The result is read with a row width of 2, so the smaller picture must be packed
                // at the start of the same buffer, not left at the old row spacing.
                EXPECT_EQ(At(copy, 2, x, y)[c], sum >> 2) << x << " " << y << " " << c;
            }

    // One opaque texel in a 2x2 picture: dilated over its block, then halved.
    Pixels sparse = Image(2, 2);
    // A plain average with the three empty texels would give red 40 / 4 = 10. Getting 40 back
    // proves that they were filled before the averaging.
    Put(sparse, 2, 0, 0, 40, 80, 120, 255);
    std::uint8_t result[4] = {};
    DilateAndDownsample(sparse.data(), 2, 2, 1, 1, result, nullptr);
    EXPECT_EQ(result[0], 40);
    EXPECT_EQ(result[2], 120);
    EXPECT_EQ(result[3], 255);

    std::uint8_t argb[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The count is in pixels, not bytes: 2 covers the whole array. The leading alpha moves to the
    // end of each group of four, so 1, 2, 3, 4 becomes 2, 3, 4, 1.
    ConvertARGB32ToRGBA32(argb, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(argb, argb + 8), (std::vector<std::uint8_t>{2, 3, 4, 1, 6, 7, 8, 5}));
}

TEST(GIMetaImages, ColourConversionsFollowTheEngines)
{
    // The cases cover separate branches: exactly 1 stays exact, values above 1 follow a plain 2.2
    // power, small values such as 0.02 use the straight segment, and negative input to the inverse
    // gives 0.
    EXPECT_EQ(ConvertGammaToLinear(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(ConvertGammaToLinear(2.0f), std::pow(2.0f, 2.2f));
    EXPECT_FLOAT_EQ(ConvertGammaToLinear(0.02f), 0.02f / 12.92f);
    EXPECT_EQ(ConvertLinearToGamma(-0.5f), 0.0f);
    EXPECT_EQ(ConvertLinearToGamma(1.0f), 1.0f);
    EXPECT_NEAR(ConvertLinearToGamma(ConvertGammaToLinear(0.5f)), 0.5f, 1e-5f);
}

// Provides a render settings object registered as the global manager, because the functions under
// test take no settings argument. Tests change m_Settings directly and recompute.
class GIEnvironmentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::StandIn, TextureClasses::Engine,
                         ShaderClasses::Engine, CameraClasses::Engine);
        SetGfxDevice(&m_Device);
        TextureIdMap::Initialize();
        m_Settings = ProduceObject<RenderSettings>();
        // Registration has to precede any hash or capture call. The flat mode and intensity 1 set
        // below are the baseline each test starts from.
        SetGlobalManager(ManagerContext::kRenderSettings, m_Settings);
        m_Settings->m_AmbientMode = RenderSettings::kAmbientFlat;
        m_Settings->m_AmbientIntensity = 1.0f;
    }
    void TearDown() override
    {
        // The global slot is cleared first, so that it never refers to the settings object once
        // the loop below has destroyed it.
        SetGlobalManager(ManagerContext::kRenderSettings, nullptr);
        dynamic_array<Object*> remaining(kMemTempAlloc);
        // Asking for the base class collects every remaining object, including materials and game
        // objects a test made. They go while the object model and the device still exist.
        FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
        for (Object* object : remaining)
            DestroyObjectHighLevel(object);
        StopObjectModel();
        TextureIdMap::Uninitialize();
        SetGfxDevice(nullptr);
    }
    std::vector<float> Capture(int resolution = 2)
    {
        // Six faces of RGBA floats, 96 values at resolution 2. The -1 fill differs from every
        // colour the tests expect, so a checked texel that was not written fails its comparison.
        std::vector<float> cube(std::size_t(resolution) * std::size_t(resolution) * 6 * 4, -1.0f);
        EXPECT_TRUE(CaptureGIEnvironment(resolution, cube.data()));
        return cube;
    }

    // SetUp registers this by address, so it has to live until TearDown clears the device.
    GfxDeviceNull m_Device;
    RenderSettings* m_Settings = nullptr;
};

TEST_F(GIEnvironmentTest, TheHashIsZeroOnlyWithoutIntensityAndSkyBoxesQuantizeTheSun)
{
    // Black at full intensity must still hash to something, because the default hash is kept for
    // an environment that contributes nothing.
    m_Settings->m_AmbientSkyColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    const Hash128 black = ComputeEnvironmentHash();
    EXPECT_NE(black, Hash128());
    m_Settings->m_AmbientIntensity = 0.0f;
    EXPECT_EQ(ComputeEnvironmentHash(), Hash128());
    m_Settings->m_AmbientIntensity = 1.0f;
    m_Settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f);
    const Hash128 flat = ComputeEnvironmentHash();
    EXPECT_NE(flat, black);

    // Mode 0 without a sky box is the flat colour, in hash and cube.
    const std::vector<float> flatCube = Capture();
    m_Settings->m_AmbientMode = RenderSettings::kAmbientSkybox;
    EXPECT_EQ(ComputeEnvironmentHash(), flat);
    EXPECT_EQ(Capture(), flatCube);
    EXPECT_FLOAT_EQ(flatCube[0], GammaToLinearSpace(0.5f));
    // Index 82 is face 5, first texel, blue: 5 faces of 4 texels with 4 channels, plus 2. Together
    // with index 0 it checks the first and last face.
    EXPECT_FLOAT_EQ(flatCube[5 * 4 * 4 + 2], GammaToLinearSpace(0.125f));

    // With a sky box, sun directions that quantize alike hash alike.
    Material* sky = Material::CreateMaterial(nullptr, 0);
    m_Settings->m_SkyboxMaterial = PPtr<Material>(sky->GetInstanceID());
    GameObject& sunObject = CreateGameObject("Sun", {"Transform", "Light"});
    Light* sun = sunObject.QueryComponent<Light>();
    m_Settings->m_Sun = PPtr<Object>(sun->GetInstanceID());
    Transform& transform = *sunObject.QueryComponent<Transform>();
    transform.SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    const Hash128 first = ComputeEnvironmentHash();
    EXPECT_NE(first, flat);
    const float tiny = 0.0001f;  // a tenth of the quantum
    // The w term keeps the quaternion at unit length, so only the direction changes and not the
    // scale.
    transform.SetRotation(Quaternionf(tiny, 0.0f, 0.0f, std::sqrt(1.0f - tiny * tiny)));
    EXPECT_EQ(ComputeEnvironmentHash(), first);
    // 0.04 is 0.2 squared. This turns the sun by about 23 degrees, well past one quantization
    // step.
    transform.SetRotation(Quaternionf(0.2f, 0.0f, 0.0f, std::sqrt(1.0f - 0.04f)));
    EXPECT_NE(ComputeEnvironmentHash(), first);
    // A saved property and the GI flags take part.
    const Hash128 before = ComputeMaterialHash(sky);
    sky->GetSavedProperties().m_Colors[ShaderPropertyID::Lookup("_Tint")] = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    const Hash128 tinted = ComputeMaterialHash(sky);
    EXPECT_NE(tinted, before);
    // Flipping the lowest bit guarantees different flags whatever the material started with.
    sky->SetLightmapFlags(sky->GetLightmapFlags() ^ 1u);
    EXPECT_NE(ComputeMaterialHash(sky), tinted);
    EXPECT_EQ(ComputeMaterialHash(nullptr), Hash128());
}

TEST_F(GIEnvironmentTest, AGradientCubeHasItsFacesAndClampsAboveOne)
{
    m_Settings->m_AmbientMode = RenderSettings::kAmbientTrilight;
    m_Settings->m_AmbientSkyColor = ColorRGBAf(2.0f, 0.5f, 0.0f, 1.0f);
    m_Settings->m_AmbientEquatorColor = ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f);
    m_Settings->m_AmbientGroundColor = ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f);
    const Hash128 gradient = ComputeEnvironmentHash();
    EXPECT_NE(gradient, Hash128());
    const std::vector<float> cube = Capture(2);
    // Reads only the first texel of a face, at face * 16 + channel, which is enough where a face
    // has a single colour.
    const auto texel = [&](int face, int channel) { return cube[std::size_t(face) * 2 * 2 * 4 + std::size_t(channel)]; };
    // Colours pass through 8 bits before the linear conversion: 0.5 * 255 + 0.5 floors to 128, so
    // the expected input is 128 / 255, slightly above one half. For the equator, 0.25 becomes 64
    // in the same way.
    const float half = GammaToLinearSpace((std::floor(0.5f * 255.0f + 0.5f)) / 255.0f);
    // +Y the sky (red clamped to 255), -Y the ground, the others the equator.
    EXPECT_EQ(texel(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(texel(2, 1), half);
    EXPECT_EQ(texel(3, 2), 1.0f);
    for (int face : {0, 1, 4, 5})
        EXPECT_FLOAT_EQ(texel(face, 0), GammaToLinearSpace(64.0f / 255.0f)) << face;
    for (float value : cube)
        EXPECT_LE(value, 1.0f);
    // Changing the ground colour alone must alter the hash, or a gradient edit below the horizon
    // would go unnoticed.
    m_Settings->m_AmbientGroundColor = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(ComputeEnvironmentHash(), gradient);
}
}  // namespace
