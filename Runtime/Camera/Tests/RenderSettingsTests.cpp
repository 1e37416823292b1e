#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/ForwardObjectLights.h"
#include "Runtime/Camera/LightShaderSetup.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
int s_ColorSpace = kGammaColorSpace;
bool TestColorSpace(int& out)
{
    out = s_ColorSpace;
    return true;
}
bool AnySupported(int)
{
    return true;
}

class RenderSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModel(nullptr, CoreClasses::Engine, CameraClasses::Engine);
        CreateAsyncReadManager();
        CreatePersistentManager();
        InitBuiltinParamNames();
        SetGfxDevice(&m_Device);
        if (GetGlobalShaderPassContext() == nullptr)
        {
            CreateGlobalShaderPassContext();
            m_MadeContext = true;
        }
        s_ColorSpace = kGammaColorSpace;
        SetColorSpaceSource(&TestColorSpace, &AnySupported);
    }
    void TearDown() override
    {
        dynamic_array<Object*> remaining(kMemTempAlloc);
        FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
        for (Object* object : remaining)
            DestroyObjectHighLevel(object);
        CleanupPersistentManager();
        StopObjectModel();
        if (m_MadeContext)
            DestroyGlobalShaderPassContext();
        SetColorSpaceSource(nullptr, nullptr);
        SetGfxDevice(nullptr);
    }

    static const float* Vector(const char* name)
    {
        std::int32_t id = -1;
        EXPECT_TRUE(FindBuiltinShaderPropertyID(name, id)) << name;
        return GetGfxDevice()->GetState().builtins.vectors[std::uint32_t(id) & ~kBuiltinPropertyKindMask];
    }
    static void ExpectVector(const char* name, float x, float y, float z, float w)
    {
        const float* v = Vector(name);
        EXPECT_NEAR(v[0], x, 1e-5f) << name;
        EXPECT_NEAR(v[1], y, 1e-5f) << name;
        EXPECT_NEAR(v[2], z, 1e-5f) << name;
        EXPECT_NEAR(v[3], w, 1e-5f) << name;
    }
    static bool Keyword(int index) { return GetGlobalShaderPassContext()->keywords.IsEnabled(index); }

    GfxDeviceNull m_Device;
    bool m_MadeContext = false;
};

// The stored form of version 1 files: one ambient colour.
struct VersionOneSettings
{
    static const char* GetTypeString() { return "RenderSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(fog, "m_Fog");
        transfer.Align();
        transfer.Transfer(ambientLight, "m_AmbientLight");
        transfer.Transfer(intensity, "m_AmbientIntensity");
    }
    bool fog = true;
    ColorRGBAf ambientLight{0.2f, 0.4f, 0.6f, 1.0f};
    float intensity = 0.5f;
};
} // namespace

TEST_F(RenderSettingsTest, FogParametersAndKeywords)
{
    RenderSettings* settings = ProduceObject<RenderSettings>();
    settings->m_FogDensity = 0.5f;
    settings->m_LinearFogStart = 10.0f;
    settings->m_LinearFogEnd = 30.0f;

    settings->SetUseFog(false);
    ExpectVector("orvan_FogStart", 10000, 10000, 10000, 10000);
    ExpectVector("orvan_FogEnd", 20000, 20000, 20000, 20000);
    ExpectVector("orvan_FogDensity", 0, 0, 0, 0);
    ExpectVector("orvan_FogParams", 0, 0, 0, 0);
    EXPECT_FALSE(Keyword(17) || Keyword(18) || Keyword(19));
    EXPECT_EQ(settings->CalculateFogFactor(100.0f), 0.0f);
    EXPECT_EQ(settings->GetEffectiveFogMode(), 0);

    struct Case
    {
        int mode;
        float end;
        float z, w;
        int keyword;
    };
    const Case cases[] = {
        {1, 30.0f, -1.0f / 20.0f, 30.0f / 20.0f, 17},
        {1, 10.00005f, 0.0f, 0.0f, 17}, // start = end: no linear ramp
        {2, 30.0f, 0.0f, 0.0f, 18},
        {3, 30.0f, 0.0f, 0.0f, 19},
        {7, 30.0f, 0.0f, 0.0f, -1},
    };
    for (const Case& c : cases)
    {
        settings->m_FogMode = c.mode;
        settings->m_LinearFogEnd = c.end;
        settings->SetUseFog(true);
        ExpectVector("orvan_FogStart", 10, 10, 10, 10);
        ExpectVector("orvan_FogParams", 0.5f * 1.2011224f, 0.5f * 1.4426950f, c.z, c.w);
        for (int keyword = 17; keyword <= 19; ++keyword)
            EXPECT_EQ(Keyword(keyword), keyword == c.keyword) << c.mode << " " << keyword;
        EXPECT_EQ(settings->GetEffectiveFogMode(), c.mode);
    }
    // Every mode fogs flares by the squared exponential.
    EXPECT_NEAR(settings->CalculateFogFactor(2.0f), 1.0f - std::exp(-1.0f), 1e-6f);
}

TEST_F(RenderSettingsTest, FogColourFollowsTheColourSpace)
{
    RenderSettings* settings = ProduceObject<RenderSettings>();
    settings->m_FogColor = ColorRGBAf(0.5f, 1.0f, 0.0f, 0.25f);
    settings->ApplyFog();
    ExpectVector("orvan_FogColor", 0.5f, 1.0f, 0.0f, 0.25f);
    s_ColorSpace = kLinearColorSpace;
    SetColorSpaceSource(&TestColorSpace, &AnySupported);
    settings->ApplyFog();
    ExpectVector("orvan_FogColor", GammaToLinearSpace(0.5f), 1.0f, 0.0f, 0.25f);
}

TEST_F(RenderSettingsTest, AmbientProbeByMode)
{
    RenderSettings* settings = ProduceObject<RenderSettings>();
    settings->m_AmbientSkyColor = ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f);
    settings->m_AmbientEquatorColor = ColorRGBAf(0.3f, 0.2f, 0.1f, 1.0f);
    settings->m_AmbientGroundColor = ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f);
    const ColorRGBAf sky(GammaToLinearSpace(0.8f), GammaToLinearSpace(0.6f), GammaToLinearSpace(0.4f), 1.0f);
    const ColorRGBAf equator(GammaToLinearSpace(0.3f), GammaToLinearSpace(0.2f), GammaToLinearSpace(0.1f), 1.0f);
    const ColorRGBAf ground(GammaToLinearSpace(0.1f), GammaToLinearSpace(0.1f), GammaToLinearSpace(0.1f), 1.0f);

    SphericalHarmonicsL2 flat;
    flat.AddAmbient(sky);
    // Flat, and the skybox mode without a skybox material.
    for (int mode : {3, 0})
    {
        settings->m_AmbientMode = mode;
        settings->UpdateAmbientProbe();
        const SphericalHarmonicsL2& probe = settings->GetActiveAmbientProbe();
        for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
            EXPECT_NEAR(probe.m_Coefficients[i], flat.m_Coefficients[i], 1e-6f) << mode << " " << i;
    }

    SphericalHarmonicsL2 trilight;
    trilight.AddAmbient(equator);
    trilight.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, 0));
    trilight.AddDirectionalLight(Vector3f(0, -1, 0),
                                 ColorRGBAf(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, 0));
    settings->m_AmbientMode = 1;
    settings->UpdateAmbientProbe();
    for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
        EXPECT_NEAR(settings->GetActiveAmbientProbe().m_Coefficients[i], trilight.m_Coefficients[i], 1e-6f) << i;

    // Custom copies the stored probe even without a skybox material.
    settings->m_AmbientProbe.m_Coefficients[5] = 7.0f;
    settings->m_AmbientMode = 4;
    settings->UpdateAmbientProbe();
    EXPECT_EQ(settings->GetActiveAmbientProbe(), settings->m_AmbientProbe);
}

TEST_F(RenderSettingsTest, AmbientVectorsAndApply)
{
    RenderSettings* settings = ProduceObject<RenderSettings>();
    settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.8f);
    settings->m_AmbientIntensity = 3.0f;
    settings->m_SkyboxMaterial = PPtr<Material>(12345); // does not resolve
    settings->m_IndirectSpecularColor = ColorRGBAf(1, 1, 1, 1);
    settings->ApplySettings();
    // No skybox material: black indirect specular.
    EXPECT_EQ(settings->m_IndirectSpecularColor, ColorRGBAf(0, 0, 0, 1));
    settings->SetupAmbient();
    ExpectVector("glstate_lightmodel_ambient", 0.25f, 0.125f, 0.5f, 0.4f);
    ExpectVector("orvan_AmbientSky", 0.5f, 0.25f, 1.0f, 0.8f);
    ExpectVector("orvan_IndirectSpecColor", 0, 0, 0, 1);

    s_ColorSpace = kLinearColorSpace;
    SetColorSpaceSource(&TestColorSpace, &AnySupported);
    settings->SetupAmbient();
    ExpectVector("orvan_AmbientSky", GammaToLinearSpace(0.5f), GammaToLinearSpace(0.25f), 1.0f, 0.8f);
}

TEST_F(RenderSettingsTest, CheckConsistencyClamps)
{
    RenderSettings* settings = ProduceObject<RenderSettings>();
    settings->m_DefaultReflectionResolution = 1;
    settings->m_ReflectionBounces = 0;
    settings->m_FogDensity = -1.0f;
    settings->m_HaloStrength = 2.0f;
    settings->m_LinearFogStart = 50.0f;
    settings->m_LinearFogEnd = 20.0f;
    settings->CheckConsistency();
    EXPECT_EQ(settings->m_DefaultReflectionResolution, 2);
    EXPECT_EQ(settings->m_ReflectionBounces, 1);
    EXPECT_EQ(settings->m_FogDensity, 0.0f);
    EXPECT_EQ(settings->m_HaloStrength, 1.0f);
    EXPECT_FLOAT_EQ(settings->m_LinearFogEnd, 50.01f);
    settings->m_ReflectionBounces = 9;
    settings->CheckConsistency();
    EXPECT_EQ(settings->m_ReflectionBounces, 5);
}

TEST_F(RenderSettingsTest, StoredFormAndRoundTrip)
{
    RenderSettings* source = ProduceObject<RenderSettings>();
    EXPECT_EQ(StoredBytes(*source).size(), 316u);

    TypeTree tree;
    BuildTree(*source, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 7);
    const std::vector<std::string> names = ChildNames(root);
    ASSERT_EQ(names.size(), 26u);
    EXPECT_EQ(names.front(), "m_Fog");
    EXPECT_EQ(names[10], "m_AmbientMode");
    EXPECT_EQ(names.back(), "m_IndirectSpecularColor");
    EXPECT_EQ(ChildNamed(root, "m_SkyboxMaterial").GetNode().m_MetaFlag & 0x800u, 0x800u);
    EXPECT_STREQ(ChildNamed(root, "m_Sun").Type(), "PPtr<Light>");
    EXPECT_STREQ(ChildNamed(root, "m_SpotCookie").Type(), "PPtr<Texture2D>");
    const std::vector<std::string> probe = ChildNames(ChildNamed(root, "m_AmbientProbe"));
    ASSERT_EQ(probe.size(), 27u);
    EXPECT_EQ(probe[0], "sh[ 0]");
    EXPECT_EQ(probe[26], "sh[26]");

    source->m_Fog = true;
    source->m_FogMode = 1;
    source->m_AmbientGroundColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    source->m_AmbientProbe.m_Coefficients[26] = 2.5f;
    source->m_ReflectionBounces = 4;
    for (const WriterLayout& layout : kWriterLayouts)
    {
        RenderSettings* copy = WriteAndReadBack(*source, layout);
        ASSERT_NE(copy, nullptr) << layout.name;
        EXPECT_EQ(StoredBytes(*copy), StoredBytes(*source)) << layout.name;
        EXPECT_EQ(copy->m_AmbientProbe.m_Coefficients[26], 2.5f) << layout.name;
        DestroyObjectHighLevel(copy);
    }
}

TEST_F(RenderSettingsTest, VersionOneAmbientLightBecomesThreeScaledColours)
{
    VersionOneSettings stored;
    TypeTree tree;
    BuildTree(stored, tree);
    RenderSettings* settings = ProduceObject<RenderSettings>();
    settings->m_AmbientMode = 1;
    const ReadResult result = SafeReadBytes(tree, WriteToBytes(stored), *settings);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_TRUE(settings->m_Fog);
    EXPECT_EQ(settings->m_AmbientMode, 3);
    const ColorRGBAf expected(0.1f, 0.2f, 0.3f, 0.5f);
    for (const ColorRGBAf* colour :
         {&settings->m_AmbientSkyColor, &settings->m_AmbientEquatorColor, &settings->m_AmbientGroundColor})
    {
        EXPECT_FLOAT_EQ(colour->r, expected.r);
        EXPECT_FLOAT_EQ(colour->g, expected.g);
        EXPECT_FLOAT_EQ(colour->b, expected.b);
        EXPECT_FLOAT_EQ(colour->a, expected.a);
    }
}

namespace
{
// A light record of its own, released when the test ends.
struct LightRecord
{
    LightRecord() : data(*NewThreadSharedObject<SharedLightData>(kMemVertexData)) {}
    ~LightRecord() { data.ReleaseRecord(); }
    SharedLightData& data;
};
} // namespace

TEST_F(RenderSettingsTest, AttenuationFalloff)
{
    const float cases[][2] = {{0.0f, 1.0f}, {0.64f, 1.0f / 17.0f}, {0.8f, 0.0265f}, {1.0f, 0.0f}, {1.5f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(LightAttenuateNormalized(c[0]), c[1], 1e-4f) << c[0];
}

TEST_F(RenderSettingsTest, LightShaderBlockByType)
{
    LightRecord spot;
    spot.data.m_Type = kLightSpot;
    spot.data.m_SpotAngle = 40.0f;
    PrecalcLightShaderBlock(spot.data, 0);
    EXPECT_FLOAT_EQ(spot.data.m_ShaderBlock.attenuation, 0.25f);
    EXPECT_FLOAT_EQ(spot.data.m_ShaderBlock.spotAngle, 40.0f);
    EXPECT_EQ(spot.data.m_ShaderBlock.type, kLightSpot);

    LightRecord sun;
    sun.data.m_Type = kLightDirectional;
    sun.data.m_Intensity = 0.5f;
    s_ColorSpace = kLinearColorSpace;
    SetColorSpaceSource(&TestColorSpace, &AnySupported);
    PrecalcLightShaderBlock(sun.data, 0);
    EXPECT_EQ(sun.data.m_ShaderBlock.attenuation, 0.0f);
    EXPECT_EQ(sun.data.m_ShaderBlock.spotAngle, -1.0f);
    EXPECT_NEAR(sun.data.m_ShaderBlock.color[0], 0.214f, 1e-3f);
    EXPECT_FLOAT_EQ(sun.data.m_ShaderBlock.color[3], 0.5f);
    EXPECT_EQ(sun.data.m_ShaderBlock.position[3], 0.0f);

    sun.data.m_Type = 9;
    ScopedLogCapture log;
    PrecalcLightShaderBlock(sun.data, 0);
    ASSERT_EQ(log.GetMessages().size(), 1u);
    EXPECT_EQ(log.GetMessages()[0], "Unsupported light type");
    EXPECT_EQ(sun.data.m_ShaderBlock.spotAngle, -1.0f);
}

TEST_F(RenderSettingsTest, ForwardAddLightKeywordsMatrixAndTexture)
{
    std::int32_t textureID = ShaderPropertyID::Lookup("_LightTexture0");
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    ShaderPropertySheet sheet(kMemTempAlloc);
    LightRecord sun;
    sun.data.m_Type = kLightDirectional;
    PrecalcLightShaderBlock(sun.data, 0);
    std::int32_t matrixID = -1;
    ASSERT_TRUE(FindBuiltinShaderPropertyID("_LightMatrix0", matrixID));
    Matrix4x4f& lightMatrix = GetGfxDevice()->GetState().builtins.matrices[std::uint32_t(matrixID) & ~kBuiltinPropertyKindMask];
    lightMatrix.SetScale(Vector3f(7.0f, 7.0f, 7.0f));
    SetupForwardAddLight(sun.data, context.keywords, sheet, nullptr, nullptr, nullptr, 1.0f);
    EXPECT_TRUE(Keyword(kKeywordDirectional));
    EXPECT_EQ(lightMatrix.Get(0, 0), 7.0f);  // untouched without a cookie
    EXPECT_FALSE(sheet.HasProperty(textureID));
    ExpectVector("_WorldSpaceLightPos0", 0, 0, -1, 0);

    LightRecord point;
    point.data.m_Range = 4.0f;
    point.data.m_Intensity = 2.0f;
    point.data.m_LocalToWorld.SetTranslate(Vector3f(1, 2, 3));
    point.data.m_WorldToLocal.SetTranslate(Vector3f(-1, -2, -3));
    PrecalcLightShaderBlock(point.data, 0);
    SetupForwardAddLight(point.data, context.keywords, sheet, nullptr, nullptr, GetAttenuationTexture(), 0.5f);
    EXPECT_TRUE(Keyword(kKeywordPoint));
    EXPECT_FALSE(Keyword(kKeywordDirectional));
    EXPECT_FLOAT_EQ(lightMatrix.Get(0, 0), 0.25f);
    EXPECT_FLOAT_EQ(lightMatrix.Get(0, 3), -0.25f);
    EXPECT_TRUE(sheet.HasProperty(textureID));
    ExpectVector("_WorldSpaceLightPos0", 1, 2, 3, 1);
    ExpectVector("_LightColor0", 1, 1, 1, 1);

    // Vertex-lit rendering with directional lights only names no type.
    ActiveLight records[2];
    records[0].light = &sun.data;
    records[1].light = &sun.data;
    Matrix4x4f view;
    view.SetIdentity();
    SetupVertexLightsFromActiveLights(2, records, view, context.keywords);
    for (int k = kKeywordSpot; k <= kKeywordPointCookie; ++k)
        EXPECT_FALSE(Keyword(k)) << k;
    ExpectVector("orvan_VertexLightParams", 2, 0, 1, 0);
    ExpectVector("orvan_LightPosition2", 0, 0, 1, 0);
    records[1].light = &point.data;
    SetupVertexLightsFromActiveLights(2, records, view, context.keywords);
    EXPECT_TRUE(Keyword(kKeywordPoint));
    ExpectVector("orvan_LightAtten1", -1, 1, 25.0f / 16.0f, 16.0f);
}

namespace
{
// Active point lights (and a directional one on request) over records of
// their own.
struct ForwardFixture
{
    explicit ForwardFixture(int pointCount, bool directionalFirst = false)
    {
        for (int i = 0; i < pointCount + (directionalFirst ? 1 : 0); ++i)
        {
            records.emplace_back(new LightRecord());
            ActiveLight light;
            light.light = &records.back()->data;
            light.type = directionalFirst && i == 0 ? kLightDirectional : kLightPoint;
            records.back()->data.m_Type = light.type;
            records.back()->data.m_LocalToWorld.SetTranslate(Vector3f(float(i), 0, 0));
            active.lights.push_back(light);
        }
        active.counts[kActivePointLights] = pointCount;
    }
    std::vector<std::unique_ptr<LightRecord>> records;
    ActiveLights active;
};

std::uint64_t Limit(int limit)
{
    return std::uint64_t(limit) << 32;
}
} // namespace

TEST_F(RenderSettingsTest, ForwardListsSplitAtThePixelLimit)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    SphericalHarmonicsL2 ambient;
    ForwardObjectInfo object;
    object.worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));

    ForwardFixture four(4);
    const ForwardLightEntry entries[] = {{0, 5.0f}, {1, 4.0f}, {2, 3.0f}, {3, 2.0f}};
    const std::size_t at = BuildForwardObjectLights(buffer, entries, 4, four.active, object, false, Limit(2), ambient);
    const ForwardLightsBlock& record = GetForwardLightsBlock(buffer, at);
    EXPECT_EQ(record.mainLight, nullptr);
    EXPECT_EQ(record.pixelLightCount, 2);
    EXPECT_EQ(record.vertexLightCount, 3);
    EXPECT_NEAR(record.pixelFade, 1.0f / 2.001f, 1e-5f);
    EXPECT_EQ(record.vertexFade, 1.0f);
    const ActiveLight* const* lights = record.GetLights();
    EXPECT_EQ(lights[1], &four.active.lights[1]);
    EXPECT_EQ(lights[2], &four.active.lights[1]);  // the boundary fades out as a vertex light
    EXPECT_EQ(lights[3], &four.active.lights[2]);

    // Limit 1: the boundary is the first light, so nothing fades.
    const std::size_t one = BuildForwardObjectLights(buffer, entries, 3, four.active, object, false, Limit(1), ambient);
    EXPECT_EQ(GetForwardLightsBlock(buffer, one).pixelLightCount, 1);
    EXPECT_EQ(GetForwardLightsBlock(buffer, one).vertexLightCount, 2);
    EXPECT_EQ(GetForwardLightsBlock(buffer, one).pixelFade, 1.0f);

    // Five lights past the limit: four vertex lights, the fifth in the
    // harmonics.
    ForwardFixture five(5);
    const ForwardLightEntry fiveEntries[] = {{0, 5.0f}, {1, 4.0f}, {2, 3.0f}, {3, 2.0f}, {4, 1.0f}};
    const std::size_t past = BuildForwardObjectLights(buffer, fiveEntries, 5, five.active, object, false, Limit(0), ambient);
    const ForwardLightsBlock& pastRecord = GetForwardLightsBlock(buffer, past);
    EXPECT_EQ(pastRecord.pixelLightCount, 0);
    EXPECT_EQ(pastRecord.vertexLightCount, 4);
    EXPECT_NE(pastRecord.harmonics, SphericalHarmonicsL2());

    // Important lights pass the limit; not-important ones never are per
    // pixel; no per-object lights leaves the harmonics alone.
    five.active.lights[3].renderMode = 1;
    five.active.lights[0].renderMode = 2;
    const std::size_t modes = BuildForwardObjectLights(buffer, fiveEntries, 5, five.active, object, false, Limit(0), ambient);
    EXPECT_EQ(GetForwardLightsBlock(buffer, modes).pixelLightCount, 1);
    EXPECT_EQ(GetForwardLightsBlock(buffer, modes).GetLights()[0], &five.active.lights[3]);
    const std::size_t none = BuildForwardObjectLights(buffer, fiveEntries, 5, five.active, object, false,
                                                      Limit(4) | kForwardPassNoObjectLights, ambient);
    EXPECT_EQ(GetForwardLightsBlock(buffer, none).pixelLightCount + GetForwardLightsBlock(buffer, none).vertexLightCount, 0);
    EXPECT_EQ(GetForwardLightsBlock(buffer, none).harmonics, ambient);
}

TEST_F(RenderSettingsTest, ForwardMainLightAndBasePass)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    SphericalHarmonicsL2 ambient;
    ForwardObjectInfo object;
    ForwardFixture lights(2, true);
    lights.active.hasMainLight = true;
    lights.active.counts[kActiveDirectionalLights] = 1;
    for (auto& record : lights.records)
        PrecalcLightShaderBlock(record->data, 0);
    const ForwardLightEntry entries[] = {{0, 9.0f}, {1, 4.0f}, {2, 3.0f}};
    const std::size_t at = BuildForwardObjectLights(buffer, entries, 3, lights.active, object, false, Limit(0), ambient);
    const ForwardLightsBlock& record = GetForwardLightsBlock(buffer, at);
    EXPECT_EQ(record.mainLight, &lights.active.lights[0]);
    EXPECT_EQ(record.vertexLightCount, 2);

    ShaderPassContext& context = *GetGlobalShaderPassContext();
    ShaderPropertySheet sheet(kMemTempAlloc);
    SetupForwardBaseLights(record, context.keywords, sheet, nullptr, nullptr);
    EXPECT_TRUE(Keyword(kKeywordVertexLightOn));
    EXPECT_TRUE(Keyword(kKeywordDirectional));
    ExpectVector("orvan_4LightPosX0", 1, 2, 0, 0);
    ExpectVector("orvan_4LightAtten0", 0.25f, 0.25f, 1, 1);
    ExpectVector("orvan_LightColor2", 0, 0, 0, 0);
    ExpectVector("_WorldSpaceLightPos0", 0, 0, -1, 0);
}

// The render settings class makes the built-in textures once the engine's
// graphics are up, and forgets them when the classes stop.
TEST(RenderSettingsClass, BuiltinTexturesComeWithTheGraphicsAndGoWithTheClasses)
{
    GfxDeviceNull device;
    SetGfxDevice(&device);
    TextureIdMap::Initialize();
    StartObjectModel(nullptr, CoreClasses::Engine, CameraClasses::Engine, ShaderClasses::Engine,
                     TextureClasses::Engine);
    EXPECT_EQ(GetWhiteTexture(), nullptr);
    GlobalCallbacks::Get().graphicsInitialized.Invoke();
    ASSERT_NE(GetWhiteTexture(), nullptr);
    EXPECT_EQ(GetWhiteTexture()->GetName(), std::string("OrvanWhite"));
    EXPECT_NE(GetAttenuationTexture(), nullptr);
    StopObjectModel();
    EXPECT_EQ(GetWhiteTexture(), nullptr);
    // Stopped classes no longer listen.
    EXPECT_EQ(GlobalCallbacks::Get().graphicsInitialized.GetNumRegistered(), 0);
    TextureIdMap::Uninitialize();
    SetGfxDevice(nullptr);
}
