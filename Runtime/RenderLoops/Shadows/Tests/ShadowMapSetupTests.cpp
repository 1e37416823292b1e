/*
 * Checks the steps that lead to a shadow map: its size, cascade splits, format and memory fit,
 * then the matrices, and last the callbacks that report casters. The first tests call plain
 * functions with a GraphicsCaps from MakeCaps. The matrix tests share the DirectionalSetup
 * fixture, which builds a camera, a light, receivers and casters once per test; MakeHeader turns
 * these into a job header that SetupShadowMapMatrices fills in. A header points into the fixture's
 * caster bounds, so each test releases its header before it changes them.
 */
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/Textures/RenderTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The texture limits are set to 8192, above the sizes the table expects, so that the light type,
// quality and video memory decide the result. A test that wants the device limit to matter lowers
// it itself.
GraphicsCaps MakeCaps(float videoMemoryMB)
{
    GraphicsCaps caps;
    caps.videoMemoryMB = videoMemoryMB;
    caps.maxRenderTextureSize = 8192;
    caps.maxCubeMapSize = 8192;
    return caps;
}

// One row of the size table. A customResolution of 0 leaves the size to the quality resolution,
// the screen size and u and v; in the rows with 700 the result is 1024 at resolution 0 as well as
// 3.
struct SizeCase
{
    int lightType;
    int customResolution;
    int resolution;
    float u, v;
    float videoMemoryMB;
    int expected;
};

TEST(ShadowMapSize, FollowsTheLightTypeRules)
{
    // One step down in resolution halves the map: the spot light at 0.5 goes from 2048 at 3 to
    // 1024 at 2. For the directional light three steps take 8192 to 1024, which is below the video
    // memory cap and so is not reduced again.
    const SizeCase cases[] = {
        // A custom resolution is rounded up whatever the quality setting.
        {kLightSpot, 700, 0, 0.5f, 0.5f, 1024.0f, 1024},
        {kLightDirectional, 700, 3, 1.0f, 1.0f, 1024.0f, 1024},
        // 1136 x 3.8 = 4316 -> 8192, capped by video memory.
        {kLightDirectional, 0, 3, 1.0f, 1.0f, 480.0f, 4096},
        {kLightDirectional, 0, 3, 1.0f, 1.0f, 479.0f, 2048},
        {kLightDirectional, 0, 0, 1.0f, 1.0f, 1024.0f, 1024},
        {kLightSpot, 0, 3, 0.001f, 0.001f, 1024.0f, 16},
        {kLightSpot, 0, 3, 0.5f, 0.5f, 1024.0f, 2048},
        {kLightSpot, 0, 2, 0.5f, 0.5f, 1024.0f, 1024},
        {kLightSpot, 0, 3, 1.0f, 1.0f, 256.0f, 1024},
        {kLightPoint, 0, 3, 0.0f, 0.0f, 1024.0f, 16},
        {kLightPoint, 0, 3, 1.0f, 1.0f, 1024.0f, 1024},
        {kLightPoint, 0, 3, 1.0f, 1.0f, 256.0f, 512},
        {kLightArea, 0, 3, 1.0f, 1.0f, 256.0f, 128},
    };
    for (const SizeCase& c : cases)
    {
        const GraphicsCaps caps = MakeCaps(c.videoMemoryMB);
        EXPECT_EQ(CalculateShadowMapSize(c.lightType, c.customResolution, c.resolution, 1136.0f, 640.0f, c.u, c.v,
                                         caps),
                  c.expected)
            << "type " << c.lightType << " resolution " << c.resolution << " u " << c.u;
    }
    // The same directional light with ample video memory is now held at 2048 by the device's
    // texture limit alone.
    GraphicsCaps small = MakeCaps(1024.0f);
    small.maxRenderTextureSize = 2048;
    EXPECT_EQ(CalculateShadowMapSize(kLightDirectional, 0, 3, 1136.0f, 640.0f, 1, 1, small), 2048);
}

TEST(ShadowMapSplits, FillUpwardPastTheCascades)
{
    float d[5], f[5];
    EXPECT_EQ(CalculateShadowSplits(kLightDirectional, false, 2, true, 0.3f, 50.0f, 0.33f, Vector3f(0.1f, 0.2f, 0.5f),
                                    d, f),
              2);
    // The range is 49.7 long, so the first split lies at 0.3 + 0.33 * 49.7 = 16.701 and the second
    // at the far end, 50. The slots past the last cascade each grow by one percent, 50.5 and then
    // 51.005, which keeps the distances strictly ascending.
    const float expected[5] = {0.3f, 16.701f, 50.0f, 50.5f, 51.005f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(d[i], expected[i], 1e-3f) << i;
    EXPECT_FLOAT_EQ(f[1], 0.33f);
    EXPECT_FLOAT_EQ(f[2], 1.0f);

    EXPECT_EQ(CalculateShadowSplits(kLightDirectional, false, 4, true, 1.0f, 101.0f, 0.33f,
                                    Vector3f(0.1f, 0.2f, 0.5f), d, f),
              4);
    // Four cascades take their inner splits from the vector instead of the 0.33: over a range of
    // 100 starting at 1, the fractions 0.1 and 0.5 give 11 and 51.
    EXPECT_NEAR(d[1], 11.0f, 1e-4f);
    EXPECT_NEAR(d[3], 51.0f, 1e-4f);
    EXPECT_NEAR(d[4], 101.0f, 1e-4f);

    // An orthographic camera, a tier without cascades and other lights: one.
    EXPECT_EQ(CalculateShadowSplits(kLightDirectional, true, 4, true, 0.3f, 50.0f, 0.33f, Vector3f(), d, f), 1);
    EXPECT_EQ(CalculateShadowSplits(kLightDirectional, false, 4, false, 0.3f, 50.0f, 0.33f, Vector3f(), d, f), 1);
    EXPECT_EQ(CalculateShadowSplits(kLightSpot, false, 4, true, 0.3f, 50.0f, 0.33f, Vector3f(), d, f), 1);
    // A single cascade reaches straight to 50, and the filling by one percent begins right after
    // it.
    EXPECT_FLOAT_EQ(d[1], 50.0f);
    EXPECT_FLOAT_EQ(d[2], 50.5f);
    // Counts without inner fractions split at the near distance.
    EXPECT_EQ(CalculateShadowSplits(kLightDirectional, false, 3, true, 0.3f, 50.0f, 0.33f, Vector3f(), d, f), 3);
    EXPECT_FLOAT_EQ(d[1], 0.3f);
    EXPECT_FLOAT_EQ(d[3], 50.0f);
}

TEST(ShadowMapFormat, PointLightsNeedCubeTargets)
{
    GraphicsCaps caps = MakeCaps(1024.0f);
    // With each format switched off first, the results depend only on what the test turns on. The
    // flags set below stay on, so each step builds on those before it.
    for (bool& b : caps.supportsRenderTextureFormat)
        b = false;
    caps.hasNativeShadowMap = true;
    EXPECT_EQ(ChooseShadowMapFormat(kLightDirectional, caps), kShadowFormatShadowMap);
    // Without a native shadow map the spot light falls back to the depth format, although no
    // render texture format is marked as supported.
    caps.hasNativeShadowMap = false;
    EXPECT_EQ(ChooseShadowMapFormat(kLightSpot, caps), kShadowFormatDepth);

    caps.hasCubeRenderTexture = false;
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, caps), -1);
    // A cube target alone is not enough: -1 stays the answer until a usable format is supported
    // too.
    caps.hasCubeRenderTexture = true;
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, caps), -1);
    caps.supportsRenderTextureFormat[kShadowFormatRHalf] = true;
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, caps), kShadowFormatRHalf);
    // Both float formats are on now, and the two-channel one wins over the half-precision one.
    caps.supportsRenderTextureFormat[kShadowFormatRGFloat] = true;
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, caps), kShadowFormatRGFloat);
    // On ES the float formats are passed over even though they are still marked as supported, so
    // only ARGB32 ends the -1.
    caps.isES = true;
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, caps), -1);
    caps.supportsRenderTextureFormat[kShadowFormatARGB32] = true;
    EXPECT_EQ(ChooseShadowMapFormat(kLightPoint, caps), kShadowFormatARGB32);
}

TEST(ShadowMapMemory, HalvesUntilTheMapFitsThirtyPercent)
{
    // The figures below assume 6 bytes a texel: colour and a 16-bit depth.
    ASSERT_EQ(RenderTexture::EstimateMemorySize(1, 1, kShadowFormatDepth, 1, false), 6);
    // Width and height are in and out parameters: each call starts from the values the last one
    // left, unless the test resets them.
    int w = 4096, h = 4096;
    // 4096 x 4096 x 6 bytes is 96 MB, well below 0.3 x 1024 MB, so nothing is halved.
    EXPECT_TRUE(FitShadowMapToMemory(w, h, kShadowFormatDepth, false, 1024.0f, 0));
    EXPECT_EQ(w, 4096);
    // 96 MB does not fit 0.3 x 128 MB; 24 MB does.
    EXPECT_TRUE(FitShadowMapToMemory(w, h, kShadowFormatDepth, false, 128.0f, 0));
    EXPECT_EQ(w, 2048);
    EXPECT_EQ(h, 2048);
    // Memory already used by other textures leaves less: 24 MB is not below
    // 0.3 x 80 MB.
    w = h = 4096;
    EXPECT_TRUE(FitShadowMapToMemory(w, h, kShadowFormatDepth, false, 128.0f, std::int64_t(48) << 20));
    // 2048 would need exactly 24 MB, and an equal size does not count as fitting, so a second
    // halving brings the map to 6 MB.
    EXPECT_EQ(w, 1024);
    // Nothing left: the map shrinks to nothing and the light goes without.
    w = h = 4096;
    EXPECT_FALSE(FitShadowMapToMemory(w, h, kShadowFormatDepth, false, 0.0f, 0));
    EXPECT_LE(w, 4);
}

// A camera at the origin looking down +z, a plane of receivers under it and
// one caster cube above the plane.
class DirectionalSetup : public testing::Test
{
protected:
    // Fills the camera before SetupShadowCullingState derives the culling state from it, since
    // MakeHeader and the tests read only the derived state and the projection.
    void SetUp() override
    {
        ShadowCullingCamera camera;
        camera.fieldOfView = 60.0f;
        camera.aspect = 1.5f;
        camera.nearClip = camera.projectionNear = 0.3f;
        camera.farClip = camera.projectionFar = 100.0f;
        camera.shadowDistance = 50.0f;
        projection.SetPerspective(camera.fieldOfView, camera.aspect, camera.nearClip, camera.farClip);
        // View space looks down minus z while this camera looks down plus z, so z is negated. The
        // flip is its own inverse and can serve as both worldToCamera and cameraToWorld.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        camera.worldToCamera = flip;
        camera.cameraToWorld = flip;
        camera.worldToClip = projection * camera.worldToCamera;
        SetupShadowCullingState(camera, nullptr, -1, parameters, culling);

        light = NewThreadSharedObject<SharedLightData>(kMemVertexData);
        light->m_Type = kLightDirectional;
        // Straight down; right +x, up +z.
        light->m_LocalToWorld.SetAxesAndPosition(Vector3f(0, 10, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1),
                                                 Vector3f(0, -1, 0));
        light->m_WorldDirection = Vector3f(0, -1, 0);
        // A slab 0.1 thick that runs to z = 60, past the shadow distance of 50.
        receivers = MinMaxAABB{Vector3f(-20, -2.1f, 1), Vector3f(20, -2, 60)};
        // The boxes are given as centre and half size. They sit at z = 10 and z = 40, on either
        // side of the two-cascade split at 16.701, so each cascade has a caster of its own.
        bounds.push_back(AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)));
        bounds.push_back(AABB(Vector3f(3, 0, 40), Vector3f(1, 1, 1)));
    }
    // Gives back the reference that came with creating the light in SetUp.
    void TearDown() override { light->ReleaseRecord(); }

    // Builds a directional job header from the fixture's camera, light and casters, ready for
    // SetupShadowMapMatrices. projectionType 0 is close fit and 1 stable fit. The caller owns the
    // result and must pass it to ReleaseShadowMapJobHeader.
    ShadowMapJobHeader* MakeHeader(int cascadeCount, int projectionType, int width, int height)
    {
        auto* header = NewThreadSharedObject<ShadowMapJobHeader>(kMemTempJobAlloc, culling, *light, receivers);
        header->lightType = kLightDirectional;
        header->direction = light->m_WorldDirection;
        header->width = width;
        header->height = height;
        header->projectionType = projectionType;
        header->cameraProjection = projection;
        header->cameraToWorld = culling.cameraToWorld;
        // The count is taken from the return value, because the split rules may allow fewer
        // cascades than were asked for. The vector's fractions matter for four cascades; with two,
        // the 0.33 applies.
        header->cascadeCount = CalculateShadowSplits(kLightDirectional, false, cascadeCount, true, 0.3f, 50.0f,
                                                     0.33f, Vector3f(0.067f, 0.2f, 0.467f), header->splitDistances,
                                                     header->splitFractions);
        // Each record keeps a pointer to an element of bounds. Adding or erasing boxes while the
        // header is alive could leave these pointers dangling or aimed at another box.
        for (std::size_t i = 0; i < bounds.size(); ++i)
            header->casters.push_back(ShadowCasterRecord{&bounds[i], 0.0f, int(i), 1, std::int64_t(i),
                                                         std::int64_t(i + 1)});
        return header;
    }

    Matrix4x4f projection;
    SceneCullingParameters parameters;
    ShadowCullingState culling;
    SharedLightData* light = nullptr;
    MinMaxAABB receivers;
    std::vector<AABB> bounds;
};

// Applies a shadow matrix with the perspective divide, so it serves the spot light's projection as
// well as the orthographic cascades. Points inside the map come out between 0 and 1 on each axis.
Vector3f ToShadow(const Matrix4x4f& m, const Vector3f& p)
{
    Vector3f out;
    m.PerspectiveMultiplyPoint3(p, out);
    return out;
}

TEST_F(DirectionalSetup, CloseFitCascadesMapTheirCastersIntoTheirTiles)
{
    for (int count : {1, 2})
    {
        // Two cascades lie side by side, so 2048 x 1024 gives two square tiles of 1024, while one
        // cascade uses the full 2048 x 2048.
        ShadowMapJobHeader* header = MakeHeader(count, 0, 2048, count == 2 ? 1024 : 2048);
        SetupShadowMapMatrices(*header);
        EXPECT_EQ(header->tileWidth, header->tileHeight) << count;
        for (int k = 0; k < count; ++k)
            ASSERT_TRUE(header->cascades[k].enabled) << count << " " << k;
        // The near caster lands in cascade 0's tile; x within its column.
        const Vector3f p = ToShadow(header->worldToShadow[0], Vector3f(0, 1, 10));
        EXPECT_GT(p.x, 0.0f);
        // With two cascades the first tile is the left half of the map, so x has to stay below
        // 0.5.
        EXPECT_LT(p.x, 1.0f / float(count));
        EXPECT_GT(p.y, 0.0f);
        EXPECT_LT(p.y, 1.0f);
        EXPECT_GT(p.z, 0.0f);
        EXPECT_LT(p.z, 1.0f);
        // The caster's top is nearer the light than the plane under it.
        const Vector3f floor = ToShadow(header->worldToShadow[0], Vector3f(0, -2, 10));
        EXPECT_LT(p.z, floor.z);
        // Close fit keeps the split spheres unused.
        EXPECT_FLOAT_EQ(header->splitSpheres[0][3], 1e18f);
        // Unused slots take the first cascade's matrix.
        EXPECT_TRUE(Matrix4x4f::NearlyEqual(header->worldToShadow[3], header->worldToShadow[0], 0.0f));
        ReleaseShadowMapJobHeader(header);
    }
}

TEST_F(DirectionalSetup, StableFitIsSquareAndSnapsToTexels)
{
    // Two stable-fit cascades in a 2048 x 1024 map, so each tile is 1024 texels wide, the figure
    // used in the border check below.
    ShadowMapJobHeader* header = MakeHeader(2, 1, 2048, 1024);
    SetupShadowMapMatrices(*header);
    for (int k = 0; k < 2; ++k)
    {
        const ShadowCascade& cascade = header->cascades[k];
        ASSERT_TRUE(cascade.enabled);
        // Width and height: the sphere's diameter plus the ten-texel border.
        const float w = 2.0f / cascade.projection.Get(0, 0);
        // An orthographic projection has 2 / size on its diagonal, so dividing 2 by the entry
        // gives the size back.
        const float ht = 2.0f / cascade.projection.Get(1, 1);
        EXPECT_NEAR(w, ht, w * 1e-5f);
        // For a sphere of radius 10 the width is 20 * (1 + 10 / 1024), about 20.195.
        EXPECT_NEAR(w, 2.0f * cascade.splitSphereRadius * (1.0f + 10.0f / 1024.0f), w * 1e-4f);
        EXPECT_FLOAT_EQ(header->splitSpheres[k][3], cascade.splitSphereRadius * cascade.splitSphereRadius);
        // The light camera sits on whole texels.
        const Vector3f position = cascade.lightBasis.GetPosition();
        // The position divided by the texel size has to come out almost whole. With such snapping
        // a moving camera shifts the map by full texels, which keeps shadow edges from shimmering.
        const double texels = double(position.x) / double(cascade.texelSizeX);
        EXPECT_NEAR(texels, std::round(texels), 1e-2) << k;
    }
    EXPECT_GT(header->cascades[1].splitSphereRadius, header->cascades[0].splitSphereRadius);
    // The far caster only in the far cascade; the near one in the near one.
    EXPECT_EQ(header->casters[0].cascadeMask & 1, 1);
    // Bit k of the mask stands for cascade k. The check on the near caster looks at bit 0 alone,
    // so that caster may also be in cascade 1, but the far caster must have bit 1 and no other.
    EXPECT_EQ(header->casters[1].cascadeMask, 2);
    ReleaseShadowMapJobHeader(header);
}

TEST_F(DirectionalSetup, NoCastersDisablesEveryCascade)
{
    ShadowMapJobHeader* header = MakeHeader(2, 0, 2048, 1024);
    // The casters have to go before the setup runs, as that is where cascades are enabled or
    // disabled.
    header->casters.clear();
    SetupShadowMapMatrices(*header);
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_FALSE(header->cascades[k].enabled);
        // A disabled cascade still gets a fixed projection and a default light basis rather than
        // leftovers; the tolerance of 0 asks for exact equality.
        Matrix4x4f expected;
        expected.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
        EXPECT_TRUE(Matrix4x4f::NearlyEqual(header->cascades[k].projection, expected, 0.0f));
        EXPECT_TRUE(Matrix4x4f::NearlyEqual(header->cascades[k].lightBasis, Matrix4x4f(), 0.0f));
        // The matrix receivers use is all zeros, the case for which SetCascadeShadowParams adds a
        // small term to its axis lengths.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(header->worldToShadow[k][i], 0.0f);
    }
    ReleaseShadowMapJobHeader(header);
}

TEST_F(DirectionalSetup, CastersInViewMakeTheCasterBounds)
{
    // One caster behind the camera: it counts only while none is in view.
    bounds.push_back(AABB(Vector3f(0, 0, -30), Vector3f(1, 1, 1)));
    ShadowMapJobHeader* header = MakeHeader(1, 0, 1024, 1024);
    SetupShadowMapMatrices(*header);
    // The near edge of the box at z = 10 is 10 - 1 = 9. Had the box behind the camera counted, the
    // minimum would be -31.
    EXPECT_FLOAT_EQ(header->casterBounds.m_Min.z, 9.0f);
    ReleaseShadowMapJobHeader(header);

    // Leaves only the box behind the camera. Erasing moves it to the front of the vector, which is
    // fine only because the first header, with its pointers into bounds, is already released.
    bounds.erase(bounds.begin(), bounds.begin() + 2);
    header = MakeHeader(1, 0, 1024, 1024);
    SetupShadowMapMatrices(*header);
    EXPECT_FLOAT_EQ(header->casterBounds.m_Min.z, -31.0f);
    ReleaseShadowMapJobHeader(header);
}

// Reuses a directional header for the other light types by changing its type and the fields that
// type needs before each setup call.
TEST_F(DirectionalSetup, SpotAndPointMatrices)
{
    ShadowMapJobHeader* header = MakeHeader(1, 0, 512, 512);
    header->lightType = kLightSpot;
    header->range = 20.0f;
    // A cotangent of 1 means a half angle of 45 degrees, a cone of 90 degrees.
    light->m_CotanHalfSpotAngle = 1.0f;
    light->m_WorldToLocal.SetTranslate(Vector3f(0, 0, -5));  // light at z = 5 looking down +z
    SetupShadowMapMatrices(*header);
    // A point on the light's axis maps to the map's centre.
    const Vector3f p = ToShadow(header->worldToShadow[0], Vector3f(0, 0, 15));
    EXPECT_NEAR(p.x, 0.5f, 1e-5f);
    EXPECT_NEAR(p.y, 0.5f, 1e-5f);

    // The second setup runs on the same header and fills the six face views and projections, which
    // are checked instead of worldToShadow.
    header->lightType = kLightPoint;
    header->position = Vector3f(1, 2, 3);
    SetupShadowMapMatrices(*header);
    for (int f = 0; f < 6; ++f)
    {
        // Each face's view looks along its direction (minus z of the view).
        const Vector3f ahead = header->faceViews[f].MultiplyPoint3(Vector3f(1, 2, 3) + header->faceDirections[f]);
        // The point lies one unit from the light along the face's direction, so in view space it
        // has to be at z = -1.
        EXPECT_NEAR(ahead.z, -1.0f, 1e-5f) << f;
        // A cube face spans 90 degrees, and the cotangent of its 45 degree half angle is the 1 on
        // the diagonal.
        EXPECT_NEAR(header->faceProjections[f].Get(0, 0), 1.0f, 1e-5f);
    }
    ReleaseShadowMapJobHeader(header);
}
} // namespace

namespace
{
// Runs PrepareShadowMap twice on one request, first with empty receiver bounds and then with real
// ones but no casters. It must return null both times and hold no reference on the light.
TEST_F(DirectionalSetup, PrepareGivesUpWithoutReceiversOrCasters)
{
    ActiveLight active;
    active.light = light;
    active.type = kLightDirectional;
    ShadowCasterCullEntry entry;
    RendererCullingList lists[kRendererListCount];
    const GraphicsCaps caps = MakeCaps(1024.0f);
    QualitySetting quality;
    ShadowMapRequest request;
    // The request stores plain pointers, so the locals above have to outlive both calls.
    request.culling = &culling;
    request.light = &active;
    request.casterEntry = &entry;
    request.rendererLists = lists;
    request.pixelWidth = 1136.0f;
    request.pixelHeight = 640.0f;
    request.quality = &quality;
    request.caps = &caps;
    request.tierCascadedShadows = 1;

    // A minimum at infinity, above the maximum, stands for bounds that contain no receiver.
    const MinMaxAABB empty{Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(1, 1, 1)};
    request.receiverBounds = &empty;
    EXPECT_EQ(PrepareShadowMap(request), nullptr);
    // The receivers are valid now, so the default entry, whose caster lists were never filled, is
    // what ends the second call.
    request.receiverBounds = &receivers;
    EXPECT_EQ(PrepareShadowMap(request), nullptr);
    // Only the caller's reference on the light is left.
    EXPECT_EQ(light->GetRefCount(), 1);
}
} // namespace

namespace
{
// A renderer reduced to its kind, which is what the callbacks are sorted by; the overrides return
// zeros or do nothing.
class KindRenderer final : public BaseRenderer
{
public:
    explicit KindRenderer(int kind) : BaseRenderer(kind) {}
    std::uint32_t GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    std::int32_t GetMaterial(int) const override { return 0; }
    void UpdateTransformInfo() override {}
};

// HearCasters is a plain function without any state of its own, so it leaves what it received in
// these two globals for the test to read.
std::vector<BaseRenderer*> s_Heard;
Matrix4x4f s_HeardMatrix;
void HearCasters(BaseRenderer* const* renderers, int count, Camera*, const Matrix4x4f& matrix)
{
    // Copies the pointers, so the check does not need the caller's array to last. As assign
    // replaces the old content, both meshes can only be found together if they came in one call.
    s_Heard.assign(renderers, renderers + count);
    s_HeardMatrix = matrix;
}

// Only the kinds with callbacks hear of the light's casters, each of its own
// kind only, from every list, with the light's world-to-local matrix.
TEST(ShadowCasterCallbacks, EachRegisteredKindHearsItsOwnCastersOfTheLight)
{
    KindRenderer meshA(kRendererMesh), meshB(kRendererMesh), sprite(kRendererSprite);
    RendererSceneEntry staticNodes[2] = {};
    staticNodes[0].renderer = &meshA;
    staticNodes[1].renderer = &sprite;
    RendererSceneEntry dynamicNodes[1] = {};
    dynamicNodes[0].renderer = &meshB;
    RendererCullingList lists[kRendererListCount];
    lists[0].nodes = staticNodes;
    lists[0].count = 2;
    lists[1].nodes = dynamicNodes;
    lists[1].count = 1;
    // The values are indices into the nodes of the list with the same number. In list 0 the sprite
    // comes first, so the test also shows that it is skipped and does not end the search.
    std::int32_t staticCasters[2] = {1, 0};
    std::int32_t dynamicCasters[1] = {0};
    ShadowCasterCullEntry entry;
    entry.casterLists[0].indices = staticCasters;
    entry.casterLists[0].size = 2;
    entry.casterLists[1].indices = dynamicCasters;
    entry.casterLists[1].size = 1;
    SharedLightData* light = NewThreadSharedObject<SharedLightData>(kMemVertexData);
    // The offset gives the matrix a position that can be recognised when it arrives in the
    // callback.
    light->m_WorldToLocal.SetTranslate(Vector3f(0, -10, 0));

    // The registry is global and shared by the whole test program, so the callback is removed
    // again right after the call, before the results are checked.
    auto& callbacks = GlobalCallbacks::Get().rendererTypeVisible[kRendererMesh];
    callbacks.Register(&HearCasters);
    // Drops whatever an earlier call may have left, so the list shows this call alone.
    s_Heard.clear();
    InvokeShadowCasterTypeCallbacks(entry, lists, *light);
    callbacks.Unregister(&HearCasters);
    // The comparison includes order: the mesh from list 0 comes before the one from list 1.
    EXPECT_EQ(s_Heard, (std::vector<BaseRenderer*>{&meshA, &meshB}));
    EXPECT_EQ(s_HeardMatrix.GetPosition(), Vector3f(0, -10, 0));

    // A kind nobody listens to is not gathered.
    s_Heard.clear();
    // The callback is unregistered by now, so the same casters must leave the list empty.
    InvokeShadowCasterTypeCallbacks(entry, lists, *light);
    EXPECT_TRUE(s_Heard.empty());
    light->ReleaseRecord();
}
} // namespace
