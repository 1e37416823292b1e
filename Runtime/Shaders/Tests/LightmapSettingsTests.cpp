// The realtime GI scene mapping (lookups, appending and removing a scene,
// terrain chunks, the check after a read) and the lightmap settings manager
// (texture ids and their copy-on-write record, the lightmap limit, scene
// loads and unloads with the renderers' lightmap indices, the saved form's
// older versions, barycentric weights).

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GISettings.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/AwakeFromLoadQueue.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Textures/BuiltinTextures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A concrete renderer whose lightmap indices the manager renumbers.
class LightmappedRenderer : public Renderer
{
    ORVAN_OBJECT_CLASS(LightmappedRenderer, Renderer, 323, "LightmappedRenderer", false)

protected:
    explicit LightmappedRenderer(MemoryLabel label) : Renderer(label, kRendererMesh) {}
    ~LightmappedRenderer() override = default;
};

namespace
{
Hash128 HashOf(int value)
{
    Hash128 hash;
    hash.bytes[0] = std::uint8_t(value);
    hash.bytes[1] = 0x5A;
    return hash;
}

// A mapping of systems (each with the given renderer count and atlas),
// renderers numbered from firstRenderer, one atlas per distinct index.
EnlightenSceneMapping MakeMapping(const std::vector<std::pair<int, int>>& systems, int atlasCount, int firstRenderer,
                                  int hashBase)
{
    EnlightenSceneMapping mapping;
    for (std::size_t s = 0; s < systems.size(); ++s)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = std::uint32_t(mapping.m_Renderers.size());
        system.rendererSize = std::uint32_t(systems[s].first);
        system.atlasIndex = systems[s].second;
        system.inputSystemHash = HashOf(hashBase + int(s));
        mapping.m_Systems.push_back(system);
        for (int r = 0; r < systems[s].first; ++r)
        {
            EnlightenRendererInformation renderer;
            renderer.renderer = PPtr<Object>(firstRenderer + int(mapping.m_Renderers.size()));
            renderer.systemId = std::int32_t(s);
            mapping.m_Renderers.push_back(renderer);
        }
    }
    for (int a = 0; a < atlasCount; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        for (std::size_t s = 0; s < systems.size(); ++s)
        {
            if (systems[s].second == a)
            {
                atlas.firstSystemId = std::int32_t(s);
                break;
            }
        }
        mapping.m_SystemAtlases.push_back(atlas);
    }
    mapping.BuildRendererLookup();
    return mapping;
}

dynamic_array<LightmapData> Lightmaps(int count)
{
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    lightmaps.resize_initialized(std::size_t(count), LightmapData());
    return lightmaps;
}

class LightmapSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(LightmappedRenderer::kClassID, &ObjectClass<LightmappedRenderer>::RegisterRTTI,
                               nullptr, nullptr, nullptr);
        StartObjectModel();
        m_Active = ProduceObject<LightmapSettings>();
        SetGlobalManager(ManagerContext::kLightmapSettings, m_Active);
    }
    void TearDown() override
    {
        SetGlobalManager(ManagerContext::kLightmapSettings, nullptr);
        StopObjectModel();
    }

    LightmapSettings* m_Active = nullptr;
    ScopedLogCapture m_Log;
};
} // namespace

// Scene mapping -------------------------------------------------------------------------

TEST_F(LightmapSettingsTest, AppendingAMappingOffsetsItsIndices)
{
    EnlightenSceneMapping mapping = MakeMapping({{4, 0}, {2, 0}, {2, 1}, {2, 1}}, 2, 100, 0);
    mapping.m_Probesets.push_back(HashOf(1));
    EnlightenSceneMapping other = MakeMapping({{1, 0}, {2, 0}}, 1, 200, 50);
    other.m_Probesets.push_back(HashOf(2));
    ASSERT_EQ(10u, mapping.m_Renderers.size());

    mapping.Append(7, other);
    ASSERT_EQ(13u, mapping.m_Renderers.size());
    EXPECT_EQ(4, mapping.m_Renderers[10].systemId);
    EXPECT_EQ(5, mapping.m_Renderers[11].systemId);
    EXPECT_EQ(5, mapping.m_Renderers[12].systemId);
    EXPECT_EQ(10u, mapping.m_Systems[4].rendererIndex);
    EXPECT_EQ(11u, mapping.m_Systems[5].rendererIndex);
    EXPECT_EQ(2, mapping.m_Systems[4].atlasIndex);
    EXPECT_EQ(4, mapping.m_SystemAtlases[2].firstSystemId);
    ASSERT_EQ(1u, mapping.m_SceneRanges.size());
    EXPECT_EQ(7, mapping.m_SceneRanges[0].sceneHandle);
    EXPECT_EQ(4, mapping.m_SceneRanges[0].first);
    EXPECT_EQ(2, mapping.m_SceneRanges[0].count);
    EXPECT_EQ(1u, mapping.m_Probesets.size());
    ASSERT_NE(nullptr, mapping.FindRendererInformation(202));
    EXPECT_EQ(5, mapping.FindRendererInformation(202)->systemId);
}

TEST_F(LightmapSettingsTest, RemovingAScenePacksTheAtlasShift)
{
    EnlightenSceneMapping mapping = MakeMapping({{1, 0}, {1, 1}}, 2, 100, 0);
    mapping.AssignToScene(1);
    mapping.Append(2, MakeMapping({{1, 0}, {2, 1}}, 2, 200, 10));
    mapping.Append(3, MakeMapping({{1, 1}, {1, 0}}, 2, 300, 20));
    mapping.m_TerrainChunks.push_back({2, 1, 1});
    mapping.m_TerrainChunks.push_back({4, 1, 1});
    ASSERT_EQ(5, mapping.m_Systems[4].atlasIndex);

    const std::uint64_t shift = mapping.RemoveScene(mapping.FindSceneRange(2));
    EXPECT_EQ(4u, IndexShiftFirst(shift));
    EXPECT_EQ(-2, IndexShiftChange(shift));
    ASSERT_EQ(4u, mapping.m_Systems.size());
    EXPECT_EQ(3, mapping.m_Systems[2].atlasIndex);
    EXPECT_EQ(2u, mapping.m_Systems[2].rendererIndex);
    EXPECT_EQ(2, mapping.m_Renderers[2].systemId);
    EXPECT_EQ(4u, mapping.m_SystemAtlases.size());
    EXPECT_EQ(3, mapping.m_SystemAtlases[2].firstSystemId);
    ASSERT_EQ(1u, mapping.m_TerrainChunks.size());
    EXPECT_EQ(2, mapping.m_TerrainChunks[0].firstSystemId);
    EXPECT_EQ(2, mapping.m_SceneRanges[1].first);
    EXPECT_EQ(nullptr, mapping.FindRendererInformation(201));
    EXPECT_TRUE(mapping.IsValid());

    EXPECT_EQ(kNoIndexShift, mapping.RemoveScene(mapping.FindSceneRange(3)));
    EXPECT_EQ(2u, mapping.m_Systems.size());
    EXPECT_EQ(-1, mapping.FindSceneRange(3));
}

TEST_F(LightmapSettingsTest, QueriesOutsideTheMappingFindNothing)
{
    const EnlightenSceneMapping mapping = MakeMapping({{2, 0}}, 1, 100, 0);
    EXPECT_EQ(nullptr, mapping.FindRendererInformation(55));
    EXPECT_EQ(Hash128(), mapping.GetInputSystemHash(55));
    EXPECT_EQ(HashOf(0), mapping.GetInputSystemHash(101));
    EXPECT_EQ(nullptr, mapping.GetSystemRenderer(-1));
    EXPECT_EQ(nullptr, mapping.GetSystemRenderer(1));
    EXPECT_EQ(0, mapping.GetSystemRendererCount(-1));
    EXPECT_EQ(0, mapping.GetSystemRendererCount(1));
    EXPECT_EQ(2, mapping.GetSystemRendererCount(0));
    EXPECT_EQ(-1, mapping.FindSystemIndex(HashOf(9)));
    EXPECT_EQ(nullptr, mapping.GetSystemAtlas(HashOf(9)));
}

TEST_F(LightmapSettingsTest, ATerrainChunkLiesInItsGridCell)
{
    std::vector<std::pair<int, int>> systems(8, {1, 0});
    EnlightenSceneMapping mapping = MakeMapping(systems, 1, 100, 0);
    mapping.m_TerrainChunks.push_back({0, 4, 2});
    Vector4f st;
    ASSERT_TRUE(mapping.GetTerrainChunkScaleOffset(100, HashOf(5), st));
    EXPECT_EQ(0.25f, st.x);
    EXPECT_EQ(0.5f, st.y);
    EXPECT_EQ(0.25f, st.z);
    EXPECT_EQ(0.5f, st.w);
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(101, HashOf(5), st));
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(100, HashOf(9), st));
    int first = -1;
    int x = 0;
    int y = 0;
    ASSERT_TRUE(mapping.FindTerrainChunks(100, first, x, y));
    EXPECT_EQ(0, first);
    EXPECT_EQ(4, x);
    EXPECT_EQ(2, y);
}

TEST_F(LightmapSettingsTest, AReadMappingWithIndicesOutsideItIsCleared)
{
    struct Case
    {
        const char* name;
        void (*damage)(EnlightenSceneMapping&);
    };
    const Case cases[] = {
        {"system id", [](EnlightenSceneMapping& m) { m.m_Renderers[1].systemId = 2; }},
        {"renderer range", [](EnlightenSceneMapping& m) { m.m_Systems[1].rendererSize = 3; }},
        {"atlas index", [](EnlightenSceneMapping& m) { m.m_Systems[0].atlasIndex = -1; }},
        {"atlas first system", [](EnlightenSceneMapping& m) { m.m_SystemAtlases[0].firstSystemId = 5; }},
        {"terrain first system", [](EnlightenSceneMapping& m) { m.m_TerrainChunks.push_back({2, 1, 1}); }},
    };
    for (const Case& c : cases)
    {
        EnlightenSceneMapping stored = MakeMapping({{1, 0}, {1, 0}}, 1, 100, 0);
        c.damage(stored);
        const Bytes bytes = WriteToBytes(stored);
        EnlightenSceneMapping read;
        m_Log.Clear();
        ReadFromBytes<StreamReadTransfer>(bytes, read);
        EXPECT_TRUE(read.m_Systems.empty()) << c.name;
        EXPECT_TRUE(read.m_Renderers.empty()) << c.name;
        EXPECT_EQ(nullptr, read.FindRendererInformation(100)) << c.name;
        EXPECT_TRUE(m_Log.Contains("EnlightenSceneMapping")) << c.name;
    }
    EnlightenSceneMapping sound = MakeMapping({{1, 0}, {1, 0}}, 1, 100, 0);
    EnlightenSceneMapping read;
    TypeTree tree;
    BuildTree(sound, tree);
    SafeReadBytes(tree, WriteToBytes(sound), read);
    EXPECT_EQ(2u, read.m_Systems.size());
    ASSERT_NE(nullptr, read.FindRendererInformation(101));
    EXPECT_EQ(1, read.FindRendererInformation(101)->systemId);
}

// Lightmap settings ----------------------------------------------------------------------

TEST_F(LightmapSettingsTest, AppendingStopsAtTheLightmapLimit)
{
    m_Active->AppendLightmaps(1, Lightmaps(65523));
    m_Active->AppendLightmaps(2, Lightmaps(0));
    EXPECT_TRUE(m_Log.GetMessages().empty());
    m_Active->AppendLightmaps(2, Lightmaps(11));
    EXPECT_TRUE(m_Log.Contains("Can't append 11 lightmaps, since that would exceed the 65533 lightmaps limit. "));
    EXPECT_EQ(65523u, m_Active->GetLightmaps().size());
    EXPECT_EQ(1u, m_Active->GetLightmapRanges().size());
    m_Active->AppendLightmaps(2, Lightmaps(10));
    EXPECT_EQ(65533u, m_Active->GetLightmaps().size());
    EXPECT_EQ(2u, m_Active->GetLightmapRanges().size());
    // Missing textures read as the black texture.
    const SharedLightmapSettingsData& data = m_Active->GetSharedData();
    ASSERT_EQ(65533u, data.lightmapTextureIDs.size());
    EXPECT_EQ(std::uint32_t(GetBlackTextureID()), data.lightmapTextureIDs[65532].lightmap);
    EXPECT_EQ(std::uint32_t(GetBlackTextureID()), data.lightmapTextureIDs[0].indirectLightmap);
}

TEST_F(LightmapSettingsTest, UnloadingAMiddleSceneRenumbersTheOtherRenderers)
{
    m_Active->AppendLightmaps(1, Lightmaps(2));
    m_Active->AppendLightmaps(2, Lightmaps(4));
    m_Active->AppendLightmaps(3, Lightmaps(5));
    const std::uint16_t before[] = {9, 1, 3, 0xFFFE, 0xFFFF};
    const std::uint16_t after[] = {5, 1, 3, 0xFFFE, 0xFFFF};
    std::vector<LightmappedRenderer*> renderers;
    for (std::uint16_t index : before)
    {
        renderers.push_back(ProduceObject<LightmappedRenderer>());
        renderers.back()->SetLightmapIndexWord(0xFFFF0000u | index);
    }
    LightmapSettings::OnSceneUnloaded(2);
    EXPECT_EQ(7u, m_Active->GetLightmaps().size());
    ASSERT_EQ(2u, m_Active->GetLightmapRanges().size());
    EXPECT_EQ(2, m_Active->GetLightmapRanges()[1].first);
    for (std::size_t i = 0; i < renderers.size(); ++i)
        EXPECT_EQ(0xFFFF0000u | after[i], renderers[i]->GetLightmapIndexWord()) << before[i];

    // The last scene's share goes without renumbering anybody.
    EXPECT_EQ(kNoIndexShift, m_Active->RemoveSceneLightmaps(3));
    EXPECT_EQ(kNoIndexShift, m_Active->RemoveSceneLightmaps(3));
    LightmapSettings::OnSceneUnloaded(1);
    EXPECT_EQ(0xFFFF0005u, renderers[0]->GetLightmapIndexWord());
}

TEST_F(LightmapSettingsTest, AnAdditiveLoadShiftsTheLoadedRenderersIndices)
{
    m_Active->AppendLightmaps(1, Lightmaps(3));
    m_Active->GetEnlightenSceneMapping() = MakeMapping({{1, 0}, {1, 1}}, 2, 100, 0);
    m_Active->GetEnlightenSceneMapping().AssignToScene(1);

    auto* loaded = ProduceObject<LightmapSettings>();
    loaded->GetLightmaps() = Lightmaps(1);
    loaded->GetEnlightenSceneMapping() = MakeMapping({{1, 0}, {1, 1}}, 2, 200, 10);
    loaded->SetLightmapsMode(2);
    auto* shifted = ProduceObject<LightmappedRenderer>();
    shifted->SetLightmapIndexWord(0x00010000u);
    auto* unlit = ProduceObject<LightmappedRenderer>();
    unlit->SetLightmapIndexWord(0xFFFFFFFFu);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    queue.Add(*shifted);
    queue.Add(*unlit);

    LightmapSettings::OnSceneLoaded(4, queue, 1);
    EXPECT_EQ(0x00030003u, shifted->GetLightmapIndexWord());
    EXPECT_EQ(0xFFFFFFFFu, unlit->GetLightmapIndexWord());
    EXPECT_EQ(4u, m_Active->GetLightmaps().size());
    EXPECT_EQ(4u, m_Active->GetEnlightenSceneMapping().m_SystemAtlases.size());
    EXPECT_EQ(2u, m_Active->GetEnlightenSceneMapping().m_SceneRanges.size());
    EXPECT_EQ(1, m_Active->GetLightmapsMode());
    EXPECT_TRUE(m_Log.Contains("Current: 1. Loaded: 2. Will use: 1."));

    // A single load makes the active manager's own data the scene's.
    auto* single = ProduceObject<LightmapSettings>();
    single->GetLightmaps() = Lightmaps(2);
    single->GetEnlightenSceneMapping() = MakeMapping({{1, 0}}, 1, 300, 20);
    SetGlobalManager(ManagerContext::kLightmapSettings, single);
    LightmapSettings::OnSceneLoaded(5, queue, 0);
    ASSERT_EQ(1u, single->GetLightmapRanges().size());
    EXPECT_EQ(5, single->GetLightmapRanges()[0].sceneHandle);
    EXPECT_EQ(2, single->GetLightmapRanges()[0].count);
    EXPECT_EQ(0, single->GetEnlightenSceneMapping().FindSceneRange(5));
}

TEST_F(LightmapSettingsTest, AHeldSharedRecordKeepsItsPairs)
{
    m_Active->AppendLightmaps(1, Lightmaps(2));
    SharedLightmapSettingsData* held = m_Active->AcquireSharedData();
    m_Active->AppendLightmaps(2, Lightmaps(3));
    EXPECT_EQ(2u, held->lightmapTextureIDs.size());
    EXPECT_NE(held, &m_Active->GetSharedData());
    EXPECT_EQ(5u, m_Active->GetSharedData().lightmapTextureIDs.size());
    EXPECT_EQ(1, held->GetRefCount());
    held->Release(kMemDefault);

    // A record nobody else holds is changed in place.
    SharedLightmapSettingsData* own = &m_Active->GetSharedData();
    m_Active->RebuildLightmapTextureIDs();
    EXPECT_EQ(own, &m_Active->GetSharedData());
}

TEST_F(LightmapSettingsTest, OlderSavedFormsAreConverted)
{
    auto* source = ProduceObject<LightmapSettings>();
    source->SetLightmapsMode(2);
    source->GetLightmaps() = Lightmaps(2);
    source->GetGISettings().m_EnableRealtimeLightmaps = true;
    TypeTree tree;
    BuildTree(*source, tree);
    const Bytes bytes = WriteToBytes(*source);

    struct Case
    {
        const char* name;
        int version;
        int mode;
        bool realtime;
    };
    const Case cases[] = {
        {"current", 7, 2, true},
        {"version 3", 3, 1, true},
        {"version 1", 1, 1, false},
    };
    for (const Case& c : cases)
    {
        tree.GetNode(tree.Root()).m_Version = std::int16_t(c.version);
        auto* read = ProduceObject<LightmapSettings>();
        SafeReadBytes(tree, bytes, *read);
        EXPECT_EQ(c.mode, read->GetLightmapsMode()) << c.name;
        EXPECT_EQ(2u, read->GetLightmaps().size()) << c.name;
        EXPECT_EQ(c.realtime, read->GetGISettings().m_EnableRealtimeLightmaps) << c.name;
        EXPECT_TRUE(read->GetGISettings().m_EnableBakedLightmaps) << c.name;
    }
    auto* streamed = ProduceObject<LightmapSettings>();
    EXPECT_EQ(bytes.size(), ReadFromBytes<StreamReadTransfer>(bytes, *streamed).position);
    EXPECT_EQ(2, streamed->GetLightmapsMode());
}

// The GI settings of version 1 had a dynamic-environment flag.
struct GISettingsVersion1
{
    float m_BounceScale = 2.0f;
    bool m_DynamicEnv = false;

    static const char* GetTypeString() { return "GISettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_BounceScale, "m_BounceScale");
        transfer.Transfer(m_DynamicEnv, "m_DynamicEnv");
        transfer.Align();
    }
};

TEST_F(LightmapSettingsTest, AVersion1DynamicEnvironmentFlagBecomesTheLightingMode)
{
    for (bool dynamic : {false, true})
    {
        GISettingsVersion1 stored;
        stored.m_DynamicEnv = dynamic;
        GISettings read;
        SafeRead(stored, read);
        EXPECT_EQ(dynamic ? 0u : 1u, read.m_EnvironmentLightingMode);
        EXPECT_EQ(2.0f, read.m_BounceScale);
    }
}

TEST_F(LightmapSettingsTest, TheDeviceLayerReadsTheActiveManagersGISettings)
{
    // Realtime on, baked lighting mode: realtime environment lighting only
    // while nothing is baked; realtime off: never.
    struct Case
    {
        const char* name;
        bool realtime;
        std::uint32_t mode;
        bool baked;
        bool expected;
    };
    const Case cases[] = {
        {"defaults", true, 0, true, true},
        {"baked mode with baked lightmaps", true, 1, true, false},
        {"baked mode without baked lightmaps", true, 1, false, true},
        {"realtime off", false, 0, false, false},
    };
    for (const Case& c : cases)
    {
        GISettings& stored = m_Active->GetGISettings();
        stored.m_EnableRealtimeLightmaps = c.realtime;
        stored.m_EnvironmentLightingMode = c.mode;
        stored.m_EnableBakedLightmaps = c.baked;
        EXPECT_EQ(&GetGISettings(), &stored) << c.name;
        EXPECT_EQ(GetGISettings().IsEnvironmentLightingRealtime(), c.expected) << c.name;
    }
    SetGlobalManager(ManagerContext::kLightmapSettings, nullptr);
    EXPECT_TRUE(GetGISettings().IsEnvironmentLightingRealtime()) << "no manager: the defaults";
}

TEST_F(LightmapSettingsTest, DecodeValuesFollowTheColorSpace)
{
    const Vector4f gamma = GetRealtimeLightmapDecodeValues(*m_Active);
    EXPECT_EQ(5.0f, gamma.x);
    EXPECT_EQ(0.45454547f, gamma.y);
    EXPECT_EQ(0.0f, gamma.z);
}

TEST_F(LightmapSettingsTest, BarycentricWeightsProjectOnTheTrianglesPlane)
{
    struct Case
    {
        const char* name;
        Vector3f p0, p1, p2, p;
        float expected[3];
    };
    const Case cases[] = {
        {"corner 0 in the xy plane", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}},
        {"centre", {0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {1, 1, 0}, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
        {"x-facing, off the plane", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 1}, {0, 0, 1}},
        {"y-facing", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 2, 1}, {0, 1, 0}},
        {"degenerate", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        float weights[3];
        ComputeTriangleBarycentric(c.p0, c.p1, c.p2, c.p, weights);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.expected[i], weights[i], 1e-5f) << c.name << " weight " << i;
    }
}
