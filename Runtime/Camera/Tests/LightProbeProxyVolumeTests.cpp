// Light probe proxy volumes: the grid resolution rules, the boxes, and the
// coefficient texels of a volume inside one tetrahedron whose probes carry
// coefficients linear in position, so that every cell centre has a value the
// test computes itself, in both texel layouts; an unsupported device makes no
// texture.

#include "Runtime/Camera/LightProbeProxyVolumes.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/Tests/RendererTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/RenderLoops/LightProbeInterpolation.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Textures/Texture3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Each case drives the two update steps on a fresh volume and reads back the stored resolution.
// Mode 0 derives it from the box size and mode 1 takes the custom value, and in both the result
// stays within 1 to 32.
TEST(ProxyVolumeResolution, AutomaticAndCustomRules)
{
    const struct
    {
        int mode;
        float size;
        int custom;
        int expected;
    } cases[] = {
        {0, 10.0f, 0, 4},   // 5.5 truncates to 5, nearer to 4
        {0, 12.0f, 0, 8},   // 6, as near 4 as 8: the upper
        {0, 200.0f, 0, 32}, // 100, nearer 128, stored as 32
        {0, 1.0f, 0, 1},
        {0, 1e30f, 0, 32},
        {1, 10.0f, 0, 1},
        {1, 10.0f, 40, 32},
        {1, 10.0f, -3, 32}, // above 1 as an unsigned number
        {1, 10.0f, 7, 7},
    };
    for (const auto& c : cases)
    {
        LightProbeProxyVolume volume;
        // Mode 2 takes the box from customSize and customCenter, so no game object or renderers
        // are needed.
        volume.boundingBoxMode = 2;
        volume.resolutionMode = c.mode;
        volume.customResolution[0] = volume.customResolution[1] = volume.customResolution[2] = c.custom;
        volume.customSize = Vector3f(c.size, c.size, c.size);
        // Bounds come first, so that the box already reflects customSize when the resolution is
        // worked out. For size 10 the expected steps are 10 * 0.5 + 0.5 = 5.5, then 5, then the
        // power of two 4.
        UpdateVolumeBounds(volume);
        UpdateVolumeResolution(volume);
        // One axis is enough, since all three were given the same size and the same custom value.
        EXPECT_EQ(volume.resolution[0], c.expected) << c.mode << " " << c.size << " " << c.custom;
    }
    // Casting a NaN, negative or oversized double straight to unsigned is undefined in C++, so the
    // helper has to settle these inputs itself: NaN and negatives become 0, and values too large
    // become the maximum.
    EXPECT_EQ(SaturatingToUnsigned(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(SaturatingToUnsigned(-4.0), 0u);
    EXPECT_EQ(SaturatingToUnsigned(1e300), 0xFFFFFFFFu);
}

// The grid box is the volume's box scaled by n / (n - 1) on an axis of n cells. With a half size
// of 2, two cells give 4, four give 2 * 4 / 3, and a single cell keeps 2, which avoids dividing by
// zero.
TEST(ProxyVolumeBounds, CustomBoxWithoutRenderersAndTheGridExtent)
{
    LightProbeProxyVolume volume;
    volume.boundingBoxMode = 2;
    UpdateVolumeBounds(volume);
    EXPECT_EQ(volume.customSize, Vector3f(1, 1, 1));
    EXPECT_EQ(volume.box.m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(volume.dirty);

    // Resolution 2: the outer cell centres land on the faces; 1: the centre.
    volume.customSize = Vector3f(4, 4, 4);
    volume.resolutionMode = 1;
    volume.customResolution[0] = 2;
    volume.customResolution[1] = 1;
    volume.customResolution[2] = 4;
    UpdateVolumeBounds(volume);
    UpdateVolumeResolution(volume);
    const AABB grid = GetVolumeGridBox(volume);
    EXPECT_FLOAT_EQ(grid.m_Extent.x, 4.0f);
    EXPECT_FLOAT_EQ(grid.m_Extent.y, 2.0f);
    EXPECT_FLOAT_EQ(grid.m_Extent.z, 2.0f * 4.0f / 3.0f);
    // With this flag the box itself is taken as the grid's outer extent, so x drops from the
    // scaled 4 back to the plain half size 2.
    volume.boxIsGridExtent = true;
    EXPECT_FLOAT_EQ(GetVolumeGridBox(volume).m_Extent.x, 2.0f);

    // An unchanged box leaves an automatic volume clean; a moved one not.
    volume.dirty = false;
    // customSize has not changed since the last bounds update, so the recomputed box equals the
    // stored one and the flag cleared by hand must stay clear.
    UpdateVolumeBounds(volume);
    EXPECT_FALSE(volume.dirty);
    // Only the centre moves while the size stays the same, so the change test must compare the
    // centre as well as the extent.
    volume.customCenter = Vector3f(1, 0, 0);
    UpdateVolumeBounds(volume);
    EXPECT_TRUE(volume.dirty);
}

// The coefficient k of probe at p: a_k + b_k . p.
float Linear(int k, const Vector3f& p)
{
    // Weights that sum to one reproduce a linear function exactly, so this formula also gives the
    // interpolated value. The slopes vary with k so that swapped coefficients show up. For k = 7
    // at (1, 2, 3) it is 0.7 + 0.08 - 0.08 + 0.09 = 0.79.
    return 0.1f * float(k) + 0.01f * float(k + 1) * p.x - 0.02f * float(k % 5) * p.y + 0.03f * float(k % 3) * p.z;
}

// Gives each test a new object model with four baked probes, reached through the lightmap settings
// in their manager slot. Tests may change the global graphics caps freely, because TearDown puts
// the saved copy back.
class ProxyVolumeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The class has to be registered before Produce is asked for it by its class id below.
        RegisterLightProbesClass();
        StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::StandIn, TextureClasses::Engine,
                         ShaderClasses::StandIn, CameraClasses::Engine);
        SetGfxDevice(&m_Device);
        TextureIdMap::Initialize();
        CreateJobQueue(2);
        // GetGraphicsCaps returns a reference to global state, so a copy is kept before anything
        // is changed through it.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        // With these entries set the volume manager reports itself as supported. Clearing
        // has3DTexture alone is enough to turn that off, which the last test relies on.
        caps.has3DTexture = true;
        caps.shaderLevel = 40;
        caps.supportsTextureFormat[6] = true;

        m_Probes = static_cast<LightProbes*>(Produce(LightProbes::kClassID, 0, kMemBaseObject,
                                                     ObjectCreationMode::Default));
        m_Probes->Reset();
        // The positions must exist before the loop below, which adds one coefficient set per
        // position. That keeps coefficient i, position i and corner index i referring to the same
        // probe.
        BuildTetrahedron(m_Probes->GetData());
        for (const Vector3f& position : m_Probes->GetData().positions)
        {
            SphericalHarmonicsL2 sh;
            for (int k = 0; k < 27; ++k)
                sh.m_Coefficients[k] = Linear(k, position);
            m_Probes->GetBakedCoefficients().push_back(sh);
        }
        m_Settings = static_cast<LightmapSettings*>(
            Produce(LightmapSettings::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        m_Settings->Reset();
        // The settings refer to the probes by instance id, so the probes have to be produced
        // first.
        m_Settings->SetLightProbesInstanceID(m_Probes->GetInstanceID());
        SetGlobalManager(ManagerContext::kLightmapSettings, m_Settings);
    }
    void TearDown() override
    {
        // The slot is emptied before the object model stops, so that the global does not go on
        // pointing at m_Settings.
        SetGlobalManager(ManagerContext::kLightmapSettings, nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        DestroyJobQueue();
        // The object model stops while the texture id map and the device are still in place, so
        // whatever it tears down can still use both.
        StopObjectModel();
        TextureIdMap::Uninitialize();
        SetGfxDevice(nullptr);
    }

    // One tetrahedron well around the volumes, its inverse matrix worked out
    // in double precision.
    static void BuildTetrahedron(LightProbeData& data)
    {
        const Vector3f v[4] = {Vector3f(-10, -10, -10), Vector3f(30, -10, -10), Vector3f(-10, 30, -10),
                               Vector3f(-10, -10, 30)};
        for (const Vector3f& p : v)
        {
            data.positions.push_back(p);
            data.hullRays.push_back(Vector3f(0, 0, 0));
        }
        // Column c is the edge from corner 3 to corner c. The inverse therefore turns a position
        // relative to corner 3 into the weights of corners 0 to 2, and corner 3 gets one minus
        // their sum.
        double m[3][3];
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m[r][c] = double(v[c][r]) - double(v[3][r]);
        // For these corners the determinant is -64000, so the division below is well defined.
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        Tetrahedron cell = {};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                // Element (r, c) of the inverse is the cofactor of m[c][r] over the determinant.
                // The cyclic indices carry the cofactor's sign, so no separate sign table is
                // needed. The result is stored column by column: r = 0, c = 2 gives 1600 / -64000
                // = -0.025 in matrix[6].
                const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
                const double cofactor = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
                cell.matrix[c * 3 + r] = float(cofactor / det);
            }
        for (int i = 0; i < 4; ++i)
        {
            cell.indices[i] = i;
            // With a single cell no face has an adjoining tetrahedron, which -1 marks on all four.
            cell.neighbours[i] = -1;
        }
        data.tetrahedra.push_back(cell);
    }

    // The device is installed by address, so it must outlive its use. TearDown uninstalls it
    // before the fixture is destroyed.
    GfxDeviceNull m_Device;
    GraphicsCaps m_SavedCaps;
    LightProbes* m_Probes = nullptr;
    LightmapSettings* m_Settings = nullptr;
};

// Runs the whole update once per texel layout and compares every cell with the linear formula.
// Those expected texels come from WriteVolumeCellTexels itself, so the loop proves interpolation
// and placement, and the literal values at the end prove the packing order.
TEST_F(ProxyVolumeTest, CellTexelsHoldTheInterpolatedCoefficientsInBothLayouts)
{
    ASSERT_NE(GetLightProbeProxyVolumeManager(), nullptr); // made with the render settings' class
    LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManager();
    for (bool nativeOrder : {true, false})
    {
        // Entry 6 alone decides the layout between the two passes, as entry 20 is set in both.
        GetGraphicsCaps().supportsTextureFormat[6] = nativeOrder;
        GetGraphicsCaps().supportsTextureFormat[20] = true;
        LightProbeProxyVolume volume;
        volume.boundingBoxMode = 2;
        volume.customSize = Vector3f(6, 4, 2);
        volume.customCenter = Vector3f(1, 2, 3);
        volume.resolutionMode = 1;
        volume.customResolution[0] = 8;
        volume.customResolution[1] = 4;
        volume.customResolution[2] = 8; // 256 cells: four jobs
        // The manager works on this very object: the update writes its textures and dirty flag.
        // The volume must therefore be removed before it goes out of scope.
        manager.AddVolume(volume);
        UpdateAllLightProbeProxyVolumes(manager);
        ASSERT_EQ(manager.GetRenderData().size(), 1u);
        auto* texture = dynamic_cast<Texture3D*>(DereferenceInstanceID(volume.textures[volume.currentTexture]));
        ASSERT_NE(texture, nullptr);
        // The width is four blocks of 8 cells side by side. The loop below checks the first three,
        // one per colour channel.
        EXPECT_EQ(texture->GetDataWidth(), 32);
        EXPECT_EQ(texture->GetDataHeight(), 4);
        EXPECT_EQ(texture->GetDepth(), 8);
        EXPECT_STREQ(texture->GetName(), "LPPV_SHCoefficients");
        EXPECT_EQ(manager.GetRenderData()[0].textureID, std::int32_t(texture->GetTextureID()));
        EXPECT_FALSE(volume.dirty);

        const float* texels = reinterpret_cast<const float*>(texture->GetData());
        const AABB grid = GetVolumeGridBox(volume);
        // Differences are counted over 256 cells * 3 channels * 4 floats = 3072 comparisons, so a
        // broken layout gives one failure instead of thousands.
        int mismatches = 0;
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    // The half steps to the cell's centre: x = 0 lies one sixteenth of the grid's
                    // width inside its minimum.
                    const Vector3f local(grid.GetMin().x + (float(x) + 0.5f) * 2.0f * grid.m_Extent.x / 8.0f,
                                         grid.GetMin().y + (float(y) + 0.5f) * 2.0f * grid.m_Extent.y / 4.0f,
                                         grid.GetMin().z + (float(z) + 0.5f) * 2.0f * grid.m_Extent.z / 8.0f);
                    const Vector3f world = local + volume.customCenter;
                    float k[27];
                    for (int i = 0; i < 27; ++i)
                        k[i] = Linear(i, world);
                    float expected[3][4];
                    WriteVolumeCellTexels(k, nativeOrder, expected[0], expected[1], expected[2]);
                    for (int channel = 0; channel < 3; ++channel)
                    {
                        // A slice holds 32 * 4 texels and a row 32, with the channel blocks 8
                        // apart. For z = 1, y = 2, x = 3, channel 2 that is 128 + 64 + 3 + 16 =
                        // 211, so its floats start at 844.
                        const std::size_t p = std::size_t(z * 32 * 4 + y * 32 + x + channel * 8);
                        for (int i = 0; i < 4; ++i)
                            mismatches += std::fabs(texels[p * 4 + std::size_t(i)] - expected[channel][i]) > 1e-4f;
                    }
                }
        EXPECT_EQ(mismatches, 0) << (nativeOrder ? "native" : "swizzled");
        manager.RemoveVolume(volume);
    }
    // The layouts themselves.
    float k[27];
    // Each coefficient equals its own index, so the packed values show directly where they came
    // from. Each channel owns nine in a row, green starting at 9 and blue at 18.
    for (int i = 0; i < 27; ++i)
        k[i] = float(i);
    float r[4], g[4], b[4];
    WriteVolumeCellTexels(k, true, r, g, b);
    // The constant term comes last here and first in the other layout, and in both the channel's
    // seventh coefficient is already subtracted from it: 9 - 15 for green, 18 - 24 for blue.
    EXPECT_EQ(std::vector<float>(g, g + 4), (std::vector<float>{12, 10, 11, 9 - 15}));
    WriteVolumeCellTexels(k, false, r, g, b);
    EXPECT_EQ(std::vector<float>(b, b + 4), (std::vector<float>{18 - 24, 21, 19, 20}));
}

TEST_F(ProxyVolumeTest, ARendererTakesTheVolumeOnItsObjectElseTheOneItNames)
{
    LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManager();
    GameObject& first = CreateGameObject("First", {"Transform"});
    GameObject& second = CreateGameObject("Second", {"Transform"});
    GameObject& plain = CreateGameObject("Plain", {"Transform"});
    LightProbeProxyVolume a, b;
    a.gameObject = &first;
    b.gameObject = &second;
    // The order of adding sets the expected indices: 0 for the volume on the first object, 1 for
    // the one on the second.
    manager.AddVolume(a);
    manager.AddVolume(b);
    UpdateAllLightProbeProxyVolumes(manager);
    ASSERT_TRUE(manager.IsSupported());

    TestRenderer renderer;
    renderer.SetLightProbeUsage(kLightProbeUsageProxyVolume);
    // The renderer counts as sitting on whichever object's id it carries. Here that object and the
    // override both lead to a volume, so the result shows which one wins.
    renderer.instanceID = second.GetInstanceID();
    renderer.SetProbeVolumeOverride(first.GetInstanceID());
    EXPECT_EQ(GetRendererProbeVolumeIndex(&manager, renderer), 1) << "its own object's volume first";
    renderer.instanceID = plain.GetInstanceID();
    EXPECT_EQ(GetRendererProbeVolumeIndex(&manager, renderer), 0) << "then the one it names";
    renderer.SetProbeVolumeOverride(plain.GetInstanceID());
    EXPECT_EQ(GetRendererProbeVolumeIndex(&manager, renderer), -1) << "a named object without a volume";
    renderer.SetProbeVolumeOverride(0);
    EXPECT_EQ(GetRendererProbeVolumeIndex(&manager, renderer), -1);
    // Back on an object that has a volume, so the -1 below can only come from the changed usage.
    renderer.instanceID = second.GetInstanceID();
    renderer.SetLightProbeUsage(kLightProbeUsageBlendProbes);
    EXPECT_EQ(GetRendererProbeVolumeIndex(&manager, renderer), -1) << "only for proxy-volume usage";
    EXPECT_EQ(GetRendererProbeVolumeIndex(nullptr, renderer), -1);

    // The volumes hold plain pointers to their game objects, so they leave the manager before
    // those objects are destroyed.
    manager.RemoveVolume(b);
    manager.RemoveVolume(a);
    DestroyGameObject(first);
    DestroyGameObject(second);
    DestroyGameObject(plain);
}

// Without 3D textures the volume still gets its render data entry, with texture id 0, and stays
// dirty. That flag is what lets the next update fill it once support returns.
TEST_F(ProxyVolumeTest, UnsupportedDevicesMakeNoTextureButKeepRenderData)
{
    ASSERT_NE(GetLightProbeProxyVolumeManager(), nullptr); // made with the render settings' class
    LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManager();
    GetGraphicsCaps().has3DTexture = false;
    LightProbeProxyVolume volume;
    volume.boundingBoxMode = 2;
    manager.AddVolume(volume);
    UpdateAllLightProbeProxyVolumes(manager);
    EXPECT_FALSE(manager.IsSupported());
    EXPECT_EQ(volume.textures[0], 0);
    EXPECT_EQ(volume.textures[1], 0);
    ASSERT_EQ(manager.GetRenderData().size(), 1u);
    EXPECT_EQ(manager.GetRenderData()[0].textureID, 0);
    EXPECT_TRUE(volume.dirty);

    // Changed light probes mark automatic volumes dirty, others not.
    GetGraphicsCaps().has3DTexture = true;
    UpdateAllLightProbeProxyVolumes(manager);
    EXPECT_FALSE(volume.dirty);
    LightProbeProxyVolume manual;
    manual.refreshMode = 2;
    // This volume is added after the last update, so its flag is cleared by hand to make any later
    // marking visible.
    manual.dirty = false;
    manager.AddVolume(manual);
    SetRealtimeProbeCoefficients(*m_Probes, nullptr); // refused: there are probes
    EXPECT_FALSE(volume.dirty);
    // Four entries, one for each probe of the tetrahedron.
    dynamic_array<SphericalHarmonicsL2> realtime(4, kMemTempAlloc);
    SetRealtimeProbeCoefficients(*m_Probes, &realtime);
    EXPECT_TRUE(volume.dirty);
    EXPECT_FALSE(manual.dirty);
    manager.RemoveVolume(manual);
    manager.RemoveVolume(volume);
}
} // namespace
