// The realtime GI runtime manager over the kit's queuing worker and one
// EnlightenWorker thread: the test scene's GI data loaded through the
// module interface, frames stepped with a flush between them (never a
// wait for time), and what reaches the atlas textures, the lightmap
// settings and the light probes.

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GI/Enlighten/GIAtlasTextures.h"
#include "Runtime/GI/Enlighten/GIDebugDisplay.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/OrvanGPUTexture.h"
#include "Runtime/GI/Enlighten/Tests/GIRuntimeTestScene.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/RuntimeSceneManagerInternal.h"
#include "Runtime/Objects/Scene.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace
{
// The callback is a plain function, so its count lives in a static. SetUp zeroes it, and tests
// zero it again after loading to count later notifications alone.
int s_ProbesChanged = 0;
void CountProbesChanged()
{
    ++s_ProbesChanged;
}

// Builds the engine parts the GI module needs, then the module, then the test scene's files and
// lightmap settings. Nothing is loaded yet: a test first adds its sun, probes or changes to the
// files, then calls Load and steps frames.
class EnlightenRuntimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::StandIn, TextureClasses::Engine,
                         ShaderClasses::StandIn, CameraClasses::Engine);
        CreateFileSystem();
        SetGfxDevice(&m_Device);
        TextureIdMap::Initialize();
        // A light manager that already exists is used as it is; the flag makes TearDown remove
        // only one made here.
        if (GetLightManager() == nullptr)
        {
            InitializeLightManager();
            m_MadeLightManager = true;
        }
        InitializeEnlightenModule();
        m_Manager = GetEnlightenRuntimeManager();
        ASSERT_NE(m_Manager, nullptr);
        // One EnlightenWorker thread at the default share.
        m_Manager->SetProcessorCount(4);
        s_ProbesChanged = 0;
        GlobalCallbacks::Get().lightProbesChanged.Register(&CountProbesChanged);
        // Data files are on disk from here on, so a test can delete or replace some before its
        // Load.
        m_Scene.WriteData();
        m_Scene.MakeSettings();
    }
    void TearDown() override
    {
        // Unregistered while the module is still up, so that cleaning up cannot add to the count.
        GlobalCallbacks::Get().lightProbesChanged.Unregister(&CountProbesChanged);
        CleanupEnlightenModule();
        // The slot is emptied before the sweep below destroys the settings object it points to.
        SetGlobalManager(ManagerContext::kLightmapSettings, nullptr);
        dynamic_array<Object*> remaining(kMemTempAlloc);
        FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
        for (Object* object : remaining)
            DestroyObjectHighLevel(object);
        if (m_MadeLightManager)
            CleanupLightManager();
        // The object model stops once the remaining objects are destroyed, and the graphics device
        // is detached after that.
        StopObjectModel();
        TextureIdMap::Uninitialize();
        SetGfxDevice(nullptr);
        DestroyFileSystem();
    }

    void Load() { GetIEnlighten()->LoadGIDataFromFolder(m_Scene.folder.Path().c_str()); }
    // One frame, then the kit's queue is drained: the next frame finds the
    // solve this one asked for finished.
    void Frame()
    {
        m_Manager->Update();
        // Fetched after the update rather than before, because Update may replace the kit, as it
        // does when the CPU share changes.
        if (HLRTManager* kit = m_Manager->GetUpdateManager())
            kit->Flush();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Looks the atlas up without inserting. Null means that the manager has dropped the record,
    // which is how the tests see a release.
    GIAtlasTextures* Record() const
    {
        auto found = m_Manager->GetAtlasTextures().find(m_Scene.atlas);
        return found != m_Manager->GetAtlasTextures().end() ? found->second : nullptr;
    }
    // The RGBM texel (x, y) of the atlas's irradiance texture as a value.
    float AtlasValue(int x, int y, int channel) const
    {
        // Asked for through system A, but the texture is the shared atlas, so system B's texels
        // can be read here too. A missing texture gives -1, which cannot be taken for black.
        Texture2D* texture = m_Manager->GetAtlasTextureOfSystem(m_Scene.systemA, 0);
        if (texture == nullptr)
            return -1.0f;
        const std::uint8_t* texel = texture->GetPixelData()->GetData() + (y * GIRuntimeTestScene::kAtlasSize + x) * 4;
        // RGBM with a range of 5: alpha 255 and channel 51 give 5 * 1.0 * 0.2 = 1.0.
        return 5.0f * (texel[3] / 255.0f) * (texel[channel] / 255.0f);
    }
    static std::size_t Count(const ScopedLogCapture& log, const std::string& text)
    {
        // Counts messages, not occurrences: a message holding the text twice adds one.
        std::size_t n = 0;
        for (const std::string& message : log.GetMessages())
            n += message.find(text) != std::string::npos;
        return n;
    }
    // Deletes one chunk file of the given data hash. It has to come before Load, which reads the
    // files.
    void RemoveChunk(const Hash128& hash, const char* extension)
    {
        std::remove((m_Scene.folder.Path() + "/" + GetGIFileRelativeName(hash, extension)).c_str());
    }

    // A member of the fixture, so it outlives TearDown, where the engine lets go of it.
    GfxDeviceNull m_Device;
    bool m_MadeLightManager = false;
    EnlightenRuntimeManager* m_Manager = nullptr;
    GIRuntimeTestScene m_Scene;
};

TEST_F(EnlightenRuntimeManagerTest, TheModuleIsTheEnginesInterfaceAndFrameHookUntilCleanUp)
{
    EXPECT_EQ(GetIEnlighten(), m_Manager);
    EXPECT_TRUE(IsEnlightenRuntimeManagerAvailable());
    EXPECT_NE(GetPlayerLoopHooks().GIUpdate, nullptr);
    EXPECT_NE(GIKit::GetAllocator(), nullptr);
    // A second start-up keeps the one manager.
    InitializeEnlightenModule();
    EXPECT_EQ(GetEnlightenRuntimeManager(), m_Manager);
    // This callback has to take down what start-up installed: the interface, the manager, the
    // frame hook and the kit's allocator.
    GlobalCallbacks::Get().playerCleanup.Invoke();
    EXPECT_EQ(GetIEnlighten(), nullptr);
    EXPECT_EQ(GetEnlightenRuntimeManager(), nullptr);
    EXPECT_EQ(GetPlayerLoopHooks().GIUpdate, nullptr);
    EXPECT_EQ(GIKit::GetAllocator(), nullptr);
    // Started again so that TearDown has a module to clean up; m_Manager must be fetched anew, as
    // the old object is gone.
    InitializeEnlightenModule();
    m_Manager = GetEnlightenRuntimeManager();
    ASSERT_NE(m_Manager, nullptr);
    m_Manager->SetProcessorCount(4);
}

// The floor takes the sun, the wall the floor's radiosity through their form
// factor; the probes get the kit's coefficients of the floor's radiosity,
// the lightmap settings the atlas's three textures.
TEST_F(EnlightenRuntimeManagerTest, ASceneLoadLightsTheWallTheProbesAndPublishesTheAtlas)
{
    m_Scene.MakeProbes();
    m_Scene.MakeSun(3.0f);
    Load();
    ASSERT_NE(m_Manager->GetUpdateManager(), nullptr);
    EXPECT_EQ(m_Manager->GetRegisteredSystems().Size(), 2u);
    EXPECT_EQ(m_Manager->GetRegisteredProbeSets().Size(), 1u);
    ASSERT_NE(Record(), nullptr);
    // Two registered systems make four uses of the shared record; the count falls to 0 once both
    // are removed.
    EXPECT_EQ(Record()->useCount.load(), 4);
    // In the test scene one hash serves as both the system's GUID and the hash of its data.
    EXPECT_EQ(m_Manager->GetDataHashForGuid(m_Scene.systemB), m_Scene.systemB);
    // Compared by address: the light probes read the manager's own output array, not a copy.
    ASSERT_EQ(m_Scene.probes->GetRealtimeCoefficients(), &m_Manager->GetProbeOutput());

    // Published at load: the atlas's textures, the directionality already
    // holding the system's seed texels.
    const auto& ids = m_Scene.settings->GetSharedData().realtimeTextureIDs;
    // One entry for two systems, since both lie in the same atlas.
    ASSERT_EQ(ids.size(), 1u);
    for (int slot = 0; slot < 3; ++slot)
    {
        Texture2D* texture = m_Manager->GetAtlasTextureOfSystem(m_Scene.systemA, slot);
        ASSERT_NE(texture, nullptr) << slot;
        EXPECT_EQ(texture->GetDataWidth(), GIRuntimeTestScene::kAtlasSize);
        EXPECT_EQ(ids[0].ids[slot], std::uint32_t(texture->GetTextureID())) << slot;
        // Both systems must name the same texture object in every slot, not two with equal
        // contents.
        EXPECT_EQ(texture, m_Manager->GetAtlasTextureOfSystem(m_Scene.systemB, slot));
    }
    // Byte 12 is the first channel of texel (3, 0), which belongs to system B. No frame has run
    // yet, so the value can only come from the load.
    EXPECT_EQ(m_Manager->GetAtlasTextureOfSystem(m_Scene.systemA, 2)->GetPixelData()->GetData()[3 * 4], 0x80);

    // Zeroed after the load, so that the count checked below belongs to the two frames.
    s_ProbesChanged = 0;
    // The first frame asks for a solve, which its flush completes; the second frame picks up the
    // result.
    Frames(2);
    EXPECT_EQ(m_Manager->GetUpdateCount(), 2u);
    EXPECT_EQ(m_Manager->GetRegisteredLights().Size(), 1u);
    // MakeSun gets the intensity in gamma space, while the expected radiosity is computed from the
    // linear value.
    const float sun = GammaToLinearSpace(3.0f);
    const float wall = GIRuntimeTestScene::WallFormFactor() * GIRuntimeTestScene::FloorRadiosity(sun);
    for (int c = 0; c < 3; ++c)
    {
        // The atlas keeps 8-bit RGBM, so a lit value is compared within one percent; black is
        // stored exactly and compared exactly.
        EXPECT_NEAR(AtlasValue(1, 0, c), wall, wall * 0.01f) << c;
        // System B's wall texel, beside it in the atlas.
        EXPECT_NEAR(AtlasValue(3, 0, c), wall, wall * 0.01f) << c;
        // The floor sees only the black wall.
        EXPECT_EQ(AtlasValue(0, 0, c), 0.0f);
    }
    // Both frames found dirty textures: new ones, then the kit's output.
    EXPECT_EQ(m_Manager->GetOutputGeneration(), 2u);

    // Each probe: the floor's radiosity times the kit's weights of the floor
    // cluster; the wall is black.
    const GIKit::PrecomputedBlocks weights = GIKit::PrecomputeProbeSet(GIDataWriter::FloorAndWall(),
                                                                       GIRuntimeTestScene::KitGuid(m_Scene.systemA),
                                                                       m_Scene.probePositions);
    // The block is read as rows of nine floats, two clusters per probe with the floor first.
    // Coefficient 4 of probe 1 is at (1 * 2 + 0) * 9 + 4 = 22.
    const auto* rows = reinterpret_cast<const float*>(weights.blocks[0].data());
    const auto& output = m_Manager->GetProbeOutput();
    ASSERT_EQ(output.size(), 2u);
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 9; ++k)
                EXPECT_NEAR(output[p].GetCoefficient(c, k), GIRuntimeTestScene::FloorRadiosity(sun) * rows[(p * 2 + 0) * 9 + k],
                            1e-4f)
                    << p << " " << c << " " << k;
    // Without this, the loop above would also pass if weights and output were all zero.
    EXPECT_GT(output[0].GetCoefficient(0, 0), 0.0f);
    EXPECT_EQ(s_ProbesChanged, 1);

    // The sun switched off leaves the wall dark after the kit's next solve.
    m_Scene.sun->SetEnabled(false);
    // The same two steps as before: one frame to ask for the solve without the sun, one to take
    // over its result.
    Frames(2);
    EXPECT_EQ(m_Manager->GetRegisteredLights().Size(), 0u);
    EXPECT_EQ(AtlasValue(1, 0, 0), 0.0f);
}

TEST_F(EnlightenRuntimeManagerTest, RemovedSystemsGiveTheirSharedRecordAndTexturesBackAtTheNextUpdatesEnd)
{
    m_Scene.MakeSun(1.0f);
    Load();
    Frames(2);
    ASSERT_NE(Record(), nullptr);
    std::int32_t ids[3];
    // Copied out now, because the record that holds them is gone when they are checked.
    std::memcpy(ids, Record()->texture, sizeof(ids));
    // With the mapping cleared no system is wanted, so the load call that follows acts as an
    // unload.
    m_Scene.settings->GetEnlightenSceneMapping().Clear();
    GetIEnlighten()->LoadGIDataFromFolder("");
    EXPECT_TRUE(m_Manager->GetRegisteredSystems().IsEmpty());
    EXPECT_EQ(m_Manager->GetDataStore().GetSystemCount(), 0u);
    // Removed and flushed: the uses are back, the record waits for the update.
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->useCount.load(), 0);
    Frame();
    EXPECT_EQ(Record(), nullptr);
    // Instance IDs are kept instead of pointers, because an ID can still be looked up after its
    // texture is destroyed and then gives null.
    for (std::int32_t id : ids)
        EXPECT_EQ(DereferenceInstanceID(id), nullptr);
}

TEST_F(EnlightenRuntimeManagerTest, ReleasingARecordInUseLogsAndKeepsItUntilItsSystemsAreGone)
{
    Load();
    {
        ScopedLogCapture log;
        // Both systems still use the record, so the request is refused, with one message for the
        // one atlas, and the textures stay alive.
        m_Manager->ReleaseAllAtlasTextures();
        EXPECT_EQ(Count(log, "Attempting to release atlas texture that is in use. Cannot release texture."), 1u);
    }
    ASSERT_NE(Record(), nullptr);
    EXPECT_NE(DereferenceInstanceID(Record()->texture[0]), nullptr);
    m_Scene.settings->GetEnlightenSceneMapping().Clear();
    GetIEnlighten()->LoadGIDataFromFolder("");
    // With the uses given back, an ordinary frame drops the record; the earlier refusal does not
    // hold it.
    Frame();
    EXPECT_EQ(Record(), nullptr);
}

TEST_F(EnlightenRuntimeManagerTest, LoadingTheSameDataTwiceChangesNothing)
{
    m_Scene.MakeProbes();
    Load();
    // Registration goes through the kit's queue, so the worker's lists are read only after a
    // flush.
    m_Manager->GetUpdateManager()->Flush();
    // A copy of the system pointers. Finding the same addresses after the second load shows that
    // no system was removed and added again.
    const std::vector<GIKit::BaseSystem*> systems = m_Manager->GetUpdateManager()->GetWorker().GetSystems();
    const Hash128 registered = m_Manager->GetRegisteredSystems().GetContentHash();
    ASSERT_EQ(systems.size(), 2u);
    // Capturing starts after the first load, so the empty log speaks for the second one.
    ScopedLogCapture log;
    Load();
    m_Manager->GetUpdateManager()->Flush();
    EXPECT_EQ(m_Manager->GetUpdateManager()->GetWorker().GetSystems(), systems);
    EXPECT_EQ(m_Manager->GetUpdateManager()->GetWorker().GetProbeSets().size(), 1u);
    EXPECT_EQ(m_Manager->GetRegisteredSystems().GetContentHash(), registered);
    EXPECT_EQ(Record()->useCount.load(), 4);
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST_F(EnlightenRuntimeManagerTest, ASystemWithMissingFilesLogsBothMessagesAndTheOtherWorks)
{
    // Both files belong to system B alone, so system A's data stays complete.
    RemoveChunk(m_Scene.systemB, "rsc.neo");
    RemoveChunk(m_Scene.systemB, "caw");
    m_Scene.MakeSun(1.0f);
    ScopedLogCapture log;
    Load();
    const std::string hex = BytesToHexString(m_Scene.systemB.bytes);
    // Two messages for one broken system: the first from loading its data, the second from trying
    // to add it to the kit without any.
    EXPECT_EQ(Count(log, "Failed loading Enlighten system data for hash: 0x" + hex), 1u);
    EXPECT_EQ(Count(log, "Error adding Enlighten system data: " + hex + ". RadiosityData is missing."), 1u);
    EXPECT_EQ(m_Manager->GetRegisteredSystems().Size(), 1u);
    EXPECT_TRUE(m_Manager->GetRegisteredSystems().Contains(m_Scene.systemA));
    Frames(2);
    // System A's wall texel still receives light, so the failure of its neighbour in the atlas
    // does not stop the solve.
    EXPECT_GT(AtlasValue(1, 0, 0), 0.0f);
    // B's block in the shared atlas stays black.
    EXPECT_EQ(AtlasValue(3, 0, 0), 0.0f);
}

TEST_F(EnlightenRuntimeManagerTest, AProbeSetTheLightProbesDoNotHoldIsSkippedSilently)
{
    // With false the light probes exist but do not hold the probe set on disk, which is the case
    // under test.
    m_Scene.MakeProbes(false);
    ScopedLogCapture log;
    Load();
    EXPECT_TRUE(m_Manager->GetRegisteredProbeSets().IsEmpty());
    // Checked in the kit's worker as well as in the manager, so a set passed on without being
    // recorded would show.
    EXPECT_EQ(m_Manager->GetUpdateManager()->GetWorker().GetProbeSets().size(), 0u);
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST_F(EnlightenRuntimeManagerTest, WithRealtimeLightmapsOffTheFrameDoesNothing)
{
    m_Scene.MakeProbes();
    m_Scene.MakeSun(1.0f);
    Load();
    // Switched off after the load, so the systems are registered and ready and just the frame work
    // is held back.
    m_Scene.settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    // Set by hand as a marker: an update that did its work would clear it, so finding it still set
    // after three frames shows that none did.
    Record()->dirty[0] = true;
    s_ProbesChanged = 0;
    Frames(3);
    EXPECT_EQ(m_Manager->GetUpdateCount(), 0u);
    EXPECT_TRUE(Record()->dirty[0]);
    EXPECT_TRUE(m_Manager->GetRegisteredLights().IsEmpty());
    EXPECT_EQ(s_ProbesChanged, 0);
    EXPECT_EQ(AtlasValue(1, 0, 0), 0.0f);
}

TEST_F(EnlightenRuntimeManagerTest, TheWorkerThreadCountFollowsTheCPUShare)
{
    // The share in percent, the number of processors and the worker threads expected from them.
    struct Case
    {
        int usage;
        int processors;
        int threads;
    };
    // Processors times share, rounded down, but at least one: 7 at 25 percent is 1.75 and gives 1,
    // 8 gives 2. A share of 150 on 8 processors gives no more than 8, and -20 still gives 1.
    const Case cases[] = {{25, 1, 1}, {25, 4, 1}, {25, 7, 1}, {25, 8, 2}, {100, 8, 8},
                          {150, 8, 8}, {-20, 8, 1}, {50, 3, 1}, {50, 6, 3}};
    for (const Case& c : cases)
    {
        m_Scene.settings->SetRuntimeCPUUsage(c.usage);
        EXPECT_EQ(EnlightenRuntimeManager::CalculateWorkerThreadCount(c.processors), c.threads) << c.usage << " " << c.processors;
    }
    // Without lightmap settings: 25 percent, and every scale 1.0.
    SetGlobalManager(ManagerContext::kLightmapSettings, nullptr);
    EXPECT_EQ(EnlightenRuntimeManager::CalculateWorkerThreadCount(8), 2);
    EXPECT_EQ(EnlightenRuntimeManager::CalculateWorkerThreadCount(7), 1);
    m_Manager->SetProcessorCount(4);
    // Made again by hand, so that the kit under test starts without lightmap settings.
    m_Manager->RecreateUpdateManager();
    EXPECT_EQ(m_Manager->GetWorkerThreadCount(), 1);
    EXPECT_EQ(m_Manager->GetSentWorkerProperties().bounceScale, 1.0f);
    EXPECT_EQ(m_Manager->GetSentWorkerProperties().indirectOutputScale, 1.0f);
    // The checks above read the manager's record of what it sent; the worker's own copy is current
    // only after the queue is drained.
    m_Manager->GetUpdateManager()->Flush();
    EXPECT_EQ(m_Manager->GetUpdateManager()->GetWorker().GetProperties().bounceScale, 1.0f);
}

// A changed share re-creates the kit at the next frame and registers again
// what the store holds.
TEST_F(EnlightenRuntimeManagerTest, AChangedShareRecreatesTheKitWithTheSameSystems)
{
    m_Scene.MakeSun(1.0f);
    m_Manager->SetProcessorCount(4);
    Load();
    Frames(2);
    HLRTManager* before = m_Manager->GetUpdateManager();
    // Four processors at 50 percent give two threads, against one at the default share.
    m_Scene.settings->SetRuntimeCPUUsage(50);
    // One frame more than a plain solve takes, because the kit is replaced first.
    Frames(3);
    EXPECT_NE(m_Manager->GetUpdateManager(), before);
    EXPECT_EQ(m_Manager->GetWorkerThreadCount(), 2);
    EXPECT_EQ(m_Manager->GetRegisteredSystems().Size(), 2u);
    // Four again: registering with the new kit neither loses uses nor counts them twice.
    EXPECT_EQ(Record()->useCount.load(), 4);
    EXPECT_EQ(m_Manager->GetRegisteredLights().Size(), 1u);
    EXPECT_GT(AtlasValue(1, 0, 0), 0.0f);
}

TEST_F(EnlightenRuntimeManagerTest, DebugTexturesOfUnknownTypesAreNullAndTheHashMovesPerGeneration)
{
    m_Scene.MakeSun(1.0f);
    Load();
    // These numbers have no debug view, even for a system that is loaded.
    for (int type : {0, 5, 6})
        EXPECT_EQ(m_Manager->CreateGIDebugTexture(m_Scene.systemA, type), nullptr) << type;
    // The other way to get null: a known type asked for with a hash that no system has.
    EXPECT_EQ(m_Manager->CreateGIDebugTexture(GIDataWriter::MakeHash(0x77), 3), nullptr);

    // Taken before any frame, as the values to compare with after new output. The hash must also
    // differ between systems and between types, or one view could pass for another.
    const Hash128 irradiance = m_Manager->GetGIDebugTextureHash(m_Scene.systemA, 3);
    const Hash128 albedo = m_Manager->GetGIDebugTextureHash(m_Scene.systemA, 1);
    EXPECT_NE(irradiance, m_Manager->GetGIDebugTextureHash(m_Scene.systemB, 3));
    EXPECT_NE(irradiance, m_Manager->GetGIDebugTextureHash(m_Scene.systemA, 4));
    Frames(2);
    // New irradiance output moves the irradiance hash, which tells a viewer to rebuild its
    // texture.
    EXPECT_NE(m_Manager->GetGIDebugTextureHash(m_Scene.systemA, 3), irradiance);
    // No albedo update was issued.
    EXPECT_EQ(m_Manager->GetGIDebugTextureHash(m_Scene.systemA, 1), albedo);

    // The irradiance view: the system's two texels out of the atlas.
    Texture2D* view = m_Manager->CreateGIDebugTexture(m_Scene.systemA, 3);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDataWidth(), 2);
    EXPECT_EQ(view->GetDataHeight(), 1);
    // The name carries the type and the size in texels, matching the width and height checked
    // above.
    EXPECT_STREQ(view->GetName(), "Orvan GI textype:3 (2x1)");
    const std::uint8_t* atlas = m_Manager->GetAtlasTextureOfSystem(m_Scene.systemA, 0)->GetPixelData()->GetData();
    // Eight bytes are two RGBA texels. System A's block starts at the atlas's first texel, so its
    // single row can be compared without an offset.
    EXPECT_EQ(std::memcmp(view->GetPixelData()->GetData(), atlas, 8), 0);
    // The input lighting view: the floor's lit texel and the black wall.
    Texture2D* input = m_Manager->CreateGIDebugTexture(m_Scene.systemA, 7);
    ASSERT_NE(input, nullptr);
    // The sizes in these tests fit a width of floor(sqrt(clusters)) and a height of clusters /
    // width + 1: two clusters give 1 and 2 / 1 + 1 = 3, ten give 3 and 10 / 3 + 1 = 4.
    EXPECT_EQ(input->GetDataWidth(), 1);
    EXPECT_EQ(input->GetDataHeight(), 3);
    const std::uint8_t* lit = input->GetPixelData()->GetData();
    // The view is one texel wide, so byte 4 starts the second texel, the wall, and byte 8 the
    // third, for which there is no cluster.
    EXPECT_NEAR(lit[0], 128, 1);
    EXPECT_EQ(lit[3], 255);
    EXPECT_EQ(lit[4], 0);
    EXPECT_EQ(lit[8], 0);
}

// Systems of their own: ten clusters for the input-lighting view, and the
// first of a 2x2 terrain group of 16x16 outputs in a 32x32 atlas.
TEST_F(EnlightenRuntimeManagerTest, DebugTextureSizesFollowClustersAndTerrainGroups)
{
    GIKit::PrecomputeSystem tenClusters;
    // Ten upward-facing clusters in a row; what matters here is their number, which sets the size
    // of the input-lighting view.
    for (int i = 0; i < 10; ++i)
    {
        GIKit::PrecomputeCluster cluster;
        cluster.centre = {float(i), 0.0f, 0.0f};
        cluster.normal = {0.0f, 1.0f, 0.0f};
        tenClusters.clusters.push_back(cluster);
    }
    tenClusters.outputWidth = 16;
    tenClusters.outputHeight = 16;
    // 256 entries for the 16x16 output. All start at cluster 0, then the first ten texels get one
    // cluster each, so every cluster has a texel.
    tenClusters.texelClusters.assign(256, 0);
    for (int i = 0; i < 10; ++i)
        tenClusters.texelClusters[i] = i;
    const Hash128 chunks[4] = {GIDataWriter::MakeHash(0x31), GIDataWriter::MakeHash(0x32), GIDataWriter::MakeHash(0x33),
                               GIDataWriter::MakeHash(0x34)};
    EnlightenSceneMapping& mapping = m_Scene.settings->GetEnlightenSceneMapping();
    // The fixture's own two systems and their atlas are dropped, so the indices below count from
    // the first chunk.
    mapping.Clear();
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(GIDataWriter::WriteSystem(m_Scene.folder.Path(), chunks[i], tenClusters));
        // Offsets step by 15 for 16-texel blocks, so neighbours share a row or column: chunk 3
        // lies at (15, 15).
        mapping.m_Systems.push_back(GIRuntimeTestScene::System(chunks[i], (i % 2) * 15, (i / 2) * 15));
    }
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 32;
    // The fixture's atlas hash is used again, now for an atlas of 32 texels a side, which holds
    // the 31 that the group covers.
    atlas.atlasHash = m_Scene.atlas;
    mapping.m_SystemAtlases.push_back(atlas);
    EnlightenTerrainChunksInformation terrain;
    // An index into the mapping's systems: chunk 0 is the group's first, and the 2x2 counts take
    // in the other three.
    terrain.firstSystemId = 0;
    terrain.numChunksInX = 2;
    terrain.numChunksInY = 2;
    mapping.m_TerrainChunks.push_back(terrain);
    Load();
    ASSERT_EQ(m_Manager->GetRegisteredSystems().Size(), 4u);

    Texture2D* irradiance = m_Manager->CreateGIDebugTexture(chunks[0], 3);
    ASSERT_NE(irradiance, nullptr);
    // The group is shown as one picture with the shared texels once: 15 + 16 = 31.
    EXPECT_EQ(irradiance->GetDataWidth(), 31);
    EXPECT_EQ(irradiance->GetDataHeight(), 31);
    // Ten clusters: 3 wide, 4 high; a chunk that is not a group's first
    // stands alone, and the group's first tiles its four chunks.
    Texture2D* input = m_Manager->CreateGIDebugTexture(chunks[1], 7);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetDataWidth(), 3);
    EXPECT_EQ(input->GetDataHeight(), 4);
    Texture2D* group = m_Manager->CreateGIDebugTexture(chunks[0], 7);
    ASSERT_NE(group, nullptr);
    // Two chunks each way, 2 * 3 by 2 * 4. Clusters are not shared between chunks, so nothing
    // overlaps here.
    EXPECT_EQ(group->GetDataWidth(), 6);
    EXPECT_EQ(group->GetDataHeight(), 8);
}
}  // namespace

namespace
{
// One scene, found by its handle, in place of the loaded scene list.
class OneSceneManager final : public RuntimeSceneManager
{
public:
    // Not owned. While it is null, no handle finds a scene.
    Scene* scene = nullptr;
    Scene* FindSceneByHandle(std::int32_t handle) const override
    {
        return scene != nullptr && scene->GetHandle() == handle ? scene : nullptr;
    }
};

// A scene's GI folder is "GI/<scene name>" beside the scene file: its own
// path, or the build settings' path for its build index. An object of
// another class in the build settings' slot is no list of scenes.
TEST_F(EnlightenRuntimeManagerTest, ASceneLoadReadsTheGIFolderBesideTheScenesFile)
{
    struct Case
    {
        const char* scenePath;
        int buildIndex;
        const char* buildPath;
        const char* giFolder;
        bool otherClassInTheSlot;
    };
    // The first scene has no build index, so its own path counts. The second has index 1, so the
    // build settings' path wins over its own. The third has index 1 as well, but the slot holds
    // another class, so its own path counts again.
    const Case cases[] = {
        {"Scenes/Floor.scene", -1, "", "Scenes/GI/Floor", false},
        {"Elsewhere/Other.scene", 1, "Levels/Lit.scene", "Levels/GI/Lit", false},
        {"Scenes/Floor.scene", 1, "Levels/Lit.scene", "Scenes/GI/Floor", true},
    };
    auto* build = ProduceObject<BuildSettings>();
    for (const Case& c : cases)
    {
        GameManager* slot = build;
        // The lightmap settings stand in as a global manager that exists but is not a
        // BuildSettings.
        if (c.otherClassInTheSlot)
            slot = m_Scene.settings;
        SetGlobalManager(ManagerContext::kBuildSettings, slot);
        const std::string root = m_Scene.folder.Path() + "/" + c.giFolder;
        const GIKit::PrecomputeSystem system = GIDataWriter::FloorAndWall();
        // The data is written to the expected folder alone, so a load that looks anywhere else
        // finds no systems and logs failures.
        std::filesystem::create_directories(root);
        ASSERT_TRUE(GIDataWriter::WriteSystem(root, m_Scene.systemA, system));
        ASSERT_TRUE(GIDataWriter::WriteSystem(root, m_Scene.systemB, system));
        // The path under test is the second entry, matching build index 1; taking the first would
        // lead to the unused scene.
        build->scenes = {"unused.scene", m_Scene.folder.Path() + "/" + c.buildPath};
        OneSceneManager scenes;
        Scene scene((m_Scene.folder.Path() + "/" + c.scenePath).c_str(), "", GUID(), c.buildIndex);
        scenes.scene = &scene;
        RuntimeSceneManager* previous = GetRuntimeSceneManagerPtr();
        SetRuntimeSceneManagerInternal(&scenes);
        ScopedLogCapture log;
        GetIEnlighten()->LoadGIDataForScene(scene.GetHandle());
        SetRuntimeSceneManagerInternal(previous);
        EXPECT_EQ(m_Manager->GetRegisteredSystems().Size(), 2u) << c.giFolder;
        // A folder that was guessed wrongly would show here as well as in the system count.
        EXPECT_EQ(Count(log, "Failed loading"), 0u) << c.giFolder;
        // Unloaded for the next case, whose data lies elsewhere.
        EnlightenSceneMapping& mapping = m_Scene.settings->GetEnlightenSceneMapping();
        // A copy, because the mapping's list is emptied to make the next load an unload and then
        // restored for the next case.
        const dynamic_array<EnlightenSystemInformation> systems(mapping.m_Systems);
        mapping.m_Systems.clear();
        GetIEnlighten()->LoadGIDataFromFolder("");
        EXPECT_TRUE(m_Manager->GetRegisteredSystems().IsEmpty());
        mapping.m_Systems = systems;
        std::filesystem::remove_all(root);
    }
    // Emptied before TearDown destroys the objects; after the last case the slot still points to
    // the lightmap settings.
    SetGlobalManager(ManagerContext::kBuildSettings, nullptr);
}
}  // namespace

namespace
{
// The flat ambient colour reaches the kit as its environment cube, again
// after a change, and not while it stays.
TEST_F(EnlightenRuntimeManagerTest, AChangedAmbientColourIsCapturedAndSentOnce)
{
    auto* render = ProduceObject<RenderSettings>();
    SetGlobalManager(ManagerContext::kRenderSettings, render);
    render->m_AmbientMode = RenderSettings::kAmbientFlat;
    render->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    Load();
    Frames(2);
    GIKit::Guid environment;
    environment.words[2] = 8;
    // The first float of the cube the kit holds, or -1 when there is none or its resolution is not
    // 8, a value no colour below converts to.
    const auto sent = [&]() -> float {
        int resolution = 0;
        const std::vector<float>* cube = m_Manager->GetUpdateManager()->GetWorker().FindEnvironment(environment, resolution);
        return cube != nullptr && resolution == 8 ? (*cube)[0] : -1.0f;
    };
    // The colour is set in gamma space and must arrive in linear space.
    EXPECT_FLOAT_EQ(sent(), GammaToLinearSpace(0.5f));
    const auto sends = [&] { return m_Manager->GetUpdateManager()->GetWorker().GetEnvironmentUpdateCount(environment); };
    // Two frames with the same colour, one send.
    EXPECT_EQ(sends(), 1);
    // The scene has no sun here, so light on the wall can come only from the ambient colour.
    const float lit = AtlasValue(1, 0, 0);
    EXPECT_GT(lit, 0.0f);

    // Only red changes, and the first float of the cube is the one that shows it.
    render->m_AmbientSkyColor = ColorRGBAf(0.25f, 0.5f, 0.5f, 1.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(sent(), GammaToLinearSpace(0.25f));
    EXPECT_EQ(sends(), 2);
    // Unchanged: nothing is sent again and the kit solves nothing new.
    const std::uint32_t generation = m_Manager->GetOutputGeneration();
    Frames(3);
    EXPECT_EQ(sends(), 2);
    // The generation moves when output arrives, so an unchanged value over three frames shows that
    // no new solve was taken over.
    EXPECT_EQ(m_Manager->GetOutputGeneration(), generation);
    // Emptied before TearDown destroys the render settings.
    SetGlobalManager(ManagerContext::kRenderSettings, nullptr);
}
}  // namespace

namespace
{
// The test scene with three GI renderers in its mapping: two of system A,
// one of system B, the first with the wall's material.
class GIRenderersTest : public EnlightenRuntimeManagerTest
{
protected:
    void SetUp() override
    {
        // The base comes first, because it makes the lightmap settings whose mapping is filled
        // below.
        EnlightenRuntimeManagerTest::SetUp();
        GIDebugDisplay::Create();
        // Three GI renderers: two of system A, one of system B.
        EnlightenSceneMapping& mapping = m_Scene.settings->GetEnlightenSceneMapping();
        for (int i = 0; i < 3; ++i)
        {
            GameObject& gameObject = CreateGameObject("Renderer", {"Transform", "MeshRenderer"});
            // Kept as an instance ID, the form in which the display and the albedo refresh name a
            // renderer.
            m_Renderers[i] = gameObject.QueryComponent<MeshRenderer>()->GetInstanceID();
            EnlightenRendererInformation info;
            info.renderer = PPtr<Object>(m_Renderers[i]);
            // An index into the mapping's systems: 0 is system A, 1 is system B.
            info.systemId = i < 2 ? 0 : 1;
            // The kit's GUID of material 1.
            info.instanceHash.bytes[0] = i == 0 ? 1 : 0;
            mapping.m_Renderers.push_back(info);
        }
        // Built from the finished list, so it has to follow the loop.
        mapping.BuildRendererLookup();
    }
    void TearDown() override
    {
        // The display goes before the module and objects it refers to, the reverse of SetUp.
        GIDebugDisplay::Destroy();
        EnlightenRuntimeManagerTest::TearDown();
    }
    std::int32_t m_Renderers[3] = {};
};

TEST_F(GIRenderersTest, WithNoRendererNothingIsBuilt)
{
    Load();
    GIDebugDisplay& display = GIDebugDisplay::Get();
    // The starting state: no renderer chosen, the irradiance view selected and cycling off.
    EXPECT_EQ(display.renderer, 0);
    EXPECT_EQ(display.textureType, 3);
    EXPECT_FALSE(display.cycling);
    EXPECT_EQ(display.interval, 2.0f);
    display.Draw();
    // Drawing without a renderer must leave both the texture and the remembered hash at their
    // starting values.
    EXPECT_EQ(display.texture, 0);
    EXPECT_EQ(display.contentHash, Hash128());
}

TEST_F(GIRenderersTest, SteppingWrapsAroundTheScenesRenderers)
{
    GIDebugDisplay& display = GIDebugDisplay::Get();
    // No Load is needed here, as stepping works from the mapping alone. Index 2 is the last of
    // three, so one step forward lands on 0.
    display.index = 2;
    display.Step(1);
    EXPECT_EQ(display.index, 0);
    EXPECT_EQ(display.renderer, m_Renderers[0]);
    EXPECT_EQ(display.systemId, m_Scene.systemA);
    display.Step(-1);
    // One step back from 0 wraps to 2 rather than going negative.
    EXPECT_EQ(display.index, 2);
    EXPECT_EQ(display.renderer, m_Renderers[2]);
    EXPECT_EQ(display.systemId, m_Scene.systemB);
    // More than one full turn: 2 + 4 = 6, and 6 modulo 3 is 0.
    display.Step(4);
    EXPECT_EQ(display.index, 0);
}

TEST_F(GIRenderersTest, ThePanelFitsTheScreenKeepingTheTexturesShape)
{
    struct Case
    {
        int width, height, screenWidth, screenHeight;
        float scale;
        GIDebugRect rect;
    };
    // A margin of 5 pixels surrounds the panel, so 1024x768 leaves 1014x758. A 256x128 texture is
    // held by the width, 1014x507, and a 128x256 one by the height, 379x758. Scale 0 keeps the
    // texture's own size, and 0.5 gives half the largest fit: (100 - 10) / 2 = 45.
    const Case cases[] = {
        {256, 128, 1024, 768, 1.0f, {5, 5, 1014, 507}},
        {128, 256, 1024, 768, 1.0f, {5, 5, 379, 758}},
        {256, 128, 1024, 768, 0.0f, {5, 5, 256, 128}},
        {64, 64, 200, 100, 0.5f, {5, 5, 45, 45}},
    };
    for (const Case& c : cases)
    {
        const GIDebugRect rect = ComputeGIDebugTextureRect(c.width, c.height, c.screenWidth, c.screenHeight, c.scale);
        EXPECT_EQ(rect.x, c.rect.x);
        EXPECT_EQ(rect.y, c.rect.y);
        EXPECT_EQ(rect.width, c.rect.width) << c.width << "x" << c.height << " at " << c.scale;
        EXPECT_EQ(rect.height, c.rect.height) << c.width << "x" << c.height << " at " << c.scale;
    }
}

TEST_F(GIRenderersTest, AnUnchangedHashKeepsTheTextureAndNewOutputRebuildsIt)
{
    m_Scene.MakeSun(1.0f);
    Load();
    GIDebugDisplay& display = GIDebugDisplay::Get();
    // A step of zero picks the renderer at the current index without moving on.
    display.Step(0);
    ASSERT_EQ(display.renderer, m_Renderers[0]);
    display.Draw();
    const std::int32_t first = display.texture;
    ASSERT_NE(first, 0);
    // No new output since the last draw, so the hash is the same and the texture is kept.
    display.Draw();
    EXPECT_EQ(display.texture, first);
    // New output raises the generation and with it the hash, so the next draw has to rebuild.
    Frames(2);
    display.Draw();
    EXPECT_NE(display.texture, first);
    // The replaced texture is destroyed on the rebuild, so textures do not pile up as the output
    // changes.
    EXPECT_EQ(DereferenceInstanceID(first), nullptr);
    EXPECT_EQ(display.contentHash, m_Manager->GetGIDebugTextureHash(m_Scene.systemA, 3));
}

// An animated emission colour reaches the kit's emissive buffer of the
// renderer's system (linear), and the wall then lights the floor.
TEST_F(GIRenderersTest, ARenderersEmissionColourReachesItsSystem)
{
    Load();
    Frames(2);
    // With no sun the floor starts black, so the light found on it later must come from the
    // emission.
    EXPECT_EQ(AtlasValue(0, 0, 0), 0.0f);
    auto* renderer = static_cast<Renderer*>(DereferenceInstanceID(m_Renderers[0]));
    const float color[4] = {0.5f, 0.25f, 0.0f, 1.0f};
    EXPECT_TRUE(GetIEnlighten()->UpdateRendererEmission(renderer, color));
    // A colour that is not a number is refused, as is a null renderer.
    const float nan[4] = {std::nanf(""), 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(GetIEnlighten()->UpdateRendererEmission(renderer, nan));
    EXPECT_FALSE(GetIEnlighten()->UpdateRendererEmission(nullptr, color));
    // Read after the two refused calls. One accepted colour must raise it by exactly one over the
    // two frames.
    const std::uint32_t albedo = m_Manager->GetAlbedoGeneration();
    Frames(2);
    EXPECT_EQ(m_Manager->GetAlbedoGeneration(), albedo + 1);
    // Four floats per cluster, so an offset of 4 skips the floor and reaches the wall.
    const float* wall = m_Manager->GetDataStore().FindRadiosityData(m_Scene.systemA)->emissiveBuffer->colours + 4;
    EXPECT_FLOAT_EQ(wall[0], GammaToLinearSpace(0.5f));
    EXPECT_FLOAT_EQ(wall[1], GammaToLinearSpace(0.25f));
    // The floor now receives the wall's emission.
    EXPECT_GT(AtlasValue(0, 0, 0), 0.0f);
    // Any renderer in the mapping is accepted, here one of system B; an ID that belongs to none is
    // refused.
    EXPECT_TRUE(GetIEnlighten()->QueueRendererAlbedoRefresh(m_Renderers[2]));
    EXPECT_FALSE(GetIEnlighten()->QueueRendererAlbedoRefresh(12345));
}
}  // namespace
