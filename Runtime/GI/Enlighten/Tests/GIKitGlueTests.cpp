/*
 * Exercises the engine's adapters around the GI kit: its allocator, worker threads, update
 * manager, GPU texture wrappers and the textures that receive the output. The central test builds
 * a tiny precomputed scene, queues a system and a light, and follows the bounced light into a
 * block of an atlas. Kit objects can be created only while the allocator is installed, so they are
 * released before the fixture removes it. Manager commands are queued there, which makes Update
 * and Flush the points where results may be read.
 */
#include "Runtime/GI/Enlighten/GIAtlasTextures.h"
#include "Runtime/GI/Enlighten/GIKitCommands.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/OrvanGPUTexture.h"
#include "Runtime/GI/Enlighten/OrvanGPUTextureUpdater.h"

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Used for the expected bounce from floor to wall.
constexpr float kPi = 3.14159265358979f;

// Shared by the console hook and the thread group test, which has to clear it first because it
// checks entries by index.
std::vector<std::string> s_Console;
// The text is formatted at once, since the argument list is valid only during the call. Lines
// longer than 255 characters are cut.
bool RecordConsole(int, const char* format, va_list args)
{
    char line[256];
    std::vsnprintf(line, sizeof(line), format, args);
    s_Console.push_back(line);
    return true;
}

// Whatever a test takes from the kit has to be released before its body ends, because TearDown
// removes the allocator.
class GIKitGlueTest : public testing::Test
{
protected:
    void SetUp() override { InstallGIKitAllocator(); }
    void TearDown() override { RemoveGIKitAllocator(); }
};

// A plain test without the fixture, because it has to begin with no allocator installed.
TEST(GIKitAllocation, KitAllocatesOnlyWhileTheModuleIsInstalled)
{
    EXPECT_EQ(GIKit::Allocate(32), nullptr);
    InstallGIKitAllocator();
    void* memory = GIKit::Allocate(32);
    EXPECT_NE(memory, nullptr);
    GIKit::Free(memory);
    RemoveGIKitAllocator();
    EXPECT_EQ(GIKit::Allocate(32), nullptr);
    // Creating an updater draws on the kit's allocator, so without one the result is null.
    EXPECT_EQ(CreateOrvanGPUTextureUpdater(3, 16, nullptr, 4, 4, 0, 5, 0), nullptr);
}

TEST(GIWorkerThreads, CountFollowsTheRuntimeCPUUsage)
{
    struct Case
    {
        int cores, usage, expected;
    };
    // The count is cores * usage / 100, held between 1 and the core count: 8 cores at 50 give 4,
    // 400 is capped at 8, and 6 cores at 10 give 0.6, raised to 1. A negative usage also ends at
    // 1.
    for (const Case& c : {Case{4, 25, 1}, Case{8, 50, 4}, Case{8, 100, 8}, Case{8, 400, 8}, Case{4, -1, 1}, Case{6, 10, 1}})
        EXPECT_EQ(CalculateGIWorkerThreadCount(c.cores, c.usage), c.expected) << c.cores << " " << c.usage;
}

// Counts the work pieces each thread index runs.
class CountingWork : public GIKit::ThreadWorker
{
public:
    explicit CountingWork(int pieces) : m_Left(pieces) {}
    bool ExecuteNext(int threadIndex) override
    {
        // fetch_sub returns the value before the subtraction, so 5 pieces give five true results
        // and then false. Further calls push the counter below zero, which still reads as
        // finished, and no two threads can claim the same piece.
        if (m_Left.fetch_sub(1) <= 0)
            return false;
        lastIndex = threadIndex;
        ++done;
        return true;
    }
    std::atomic<int> m_Left;
    std::atomic<int> done{0};
    std::atomic<int> lastIndex{-1};
};

TEST_F(GIKitGlueTest, ThreadGroupRunsTasksAndStopsIdleWorkers)
{
    s_Console.clear();
    SetConsoleHook(&RecordConsole);
    HLRTThreadGroup* group = CreateHLRTThreadGroup(1);
    group->Start();
    CountingWork work(5);
    // The task and its worker live on the stack. That works because RunOnAllThreads returns only
    // after the batch is finished, which is also why the counters can be read straight away.
    GIKit::ThreadTask task{&work, nullptr, 0};
    group->RunOnAllThreads(&task);
    EXPECT_EQ(work.done.load(), 5);
    EXPECT_EQ(work.lastIndex.load(), 0);
    // A second batch starts from fresh semaphores.
    CountingWork again(2);
    // The task is reused with only its worker replaced, so a wake-up or completion signal left
    // over from the first batch would show up as a wrong count here.
    task.worker = &again;
    group->RunOnAllThreads(&task);
    EXPECT_EQ(again.done.load(), 2);
    group->Stop();
    // Stopping ends the threads but keeps the configured count.
    EXPECT_EQ(group->GetThreadCount(), 1);
    group->Release();
    // The hook is removed before the checks, so a failed ASSERT cannot leave it installed for
    // later tests.
    SetConsoleHook(nullptr);
    ASSERT_GE(s_Console.size(), 2u);
    EXPECT_EQ(s_Console[0], "Setting up 1 worker threads for Enlighten.\n");
    EXPECT_NE(s_Console[1].find("  Thread -> id: "), std::string::npos);
    EXPECT_NE(s_Console[1].find(" -> priority: 1 \n"), std::string::npos);
}

// A one-cluster-per-texel floor and wall, lit straight down.
struct FloorAndWall
{
    // These three own kit blocks that the destructor frees. Systems and solution spaces are given
    // pointers to them, so the scene has to outlive both.
    GIKit::InputWorkspace workspace;
    GIKit::RadSystemCore core;
    GIKit::ClusterAlbedoWorkspaceMaterialData materials;

    FloorAndWall()
    {
        GIKit::PrecomputeSystem description;
        GIKit::PrecomputeCluster floor, wall;
        floor.normal = {0, 1, 0};
        floor.albedo = {1, 1, 1};
        wall.centre = {0, 1, -1};
        wall.normal = {0, 0, 1};
        description.clusters = {floor, wall};
        description.outputWidth = 2;
        description.outputHeight = 1;
        // Texel 0 shows the floor cluster and texel 1 the wall. This order decides which atlas
        // texel the bounce test reads.
        description.texelClusters = {0, 1};
        GIKit::PrecomputedSystem blocks;
        // The same id is given to the system in the atlas test.
        EXPECT_TRUE(GIKit::Precompute(description, GIKit::Guid{{1, 2, 3, 4}}, blocks));
        EXPECT_TRUE(GIKit::BuildObject(blocks.inputWorkspace, workspace));
        EXPECT_TRUE(GIKit::BuildObject(blocks.core, core));
        EXPECT_TRUE(GIKit::BuildObject(blocks.materialData, materials));
    }
    ~FloorAndWall()
    {
        GIKit::FreeBlocks(workspace.blocks, GIKit::InputWorkspace::kBlockCount);
        GIKit::FreeBlocks(core.blocks, GIKit::RadSystemCore::kBlockCount);
        GIKit::FreeBlocks(materials.blocks, GIKit::ClusterAlbedoWorkspaceMaterialData::kBlockCount);
    }
};

// The path the runtime manager takes: one worker thread, one group thread,
// the outputs written into an atlas block through the engine's adapters.
TEST_F(GIKitGlueTest, AtlasedSystemWritesItsAtlasBlockAndMarksItChanged)
{
    HLRTThreadGroup* group = CreateHLRTThreadGroup(1);
    GIKit::UpdateManagerProperties properties;
    // The manager works on this group's threads, so at the end the manager is released before the
    // group.
    properties.threadGroup = group;
    HLRTManager* manager = CreateHLRTManager(properties);
    ASSERT_NE(manager, nullptr);
    {
        // The inner scope makes the scene and the record end after the queued removals have run
        // but before the manager is released.
        FloorAndWall scene;
        // A 4x2 atlas with the system's 2x1 block at (1, 1).
        std::vector<std::uint8_t> atlas(4 * 2 * 4, 0);
        GIKit::IGpuTexture* textures[2] = {};
        std::vector<std::uint8_t> directions(4 * 2 * 4, 0);
        for (int output = 0; output < 2; ++output)
        {
            std::uint8_t* pixels = output == 0 ? atlas.data() : directions.data();
            // A row is 4 texels of 4 bytes, the pitch of 16. Skipping one row and one texel puts
            // the 2x1 block at byte 20, so it covers bytes 20 to 27.
            textures[output] = CreateOrvanGPUTexture(CreateOrvanGPUTextureUpdater(3, 16, pixels + 16 + 4, 2, 1, 0, 5, output));
        }
        GIKit::SystemSolutionSpace* space = manager->AllocateSystemSolutionSpace(&scene.core, textures, 6);
        auto* system = static_cast<AtlasedSystem*>(manager->AllocateSystem(&scene.workspace, nullptr, 1));
        ASSERT_NE(space, nullptr);
        ASSERT_NE(system, nullptr);
        GIAtlasTextures record;
        // Seeded by hand in place of real users of the textures; the removal and release at the
        // end have to bring it down to 0.
        record.useCount = 2;
        system->SetAtlasTextures(&record);
        system->SetGuid(GIKit::Guid{{1, 2, 3, 4}});
        system->SetMaterialData(&scene.materials);
        system->SetSolutionSpace(space);
        // The system is fully configured before it is queued, because from here on the manager may
        // work on it from its own thread.
        ASSERT_TRUE(manager->EnqueueAddSystem(system));
        GIKit::DirectionalLight light;
        light.direction = {0, -1, 0, 0};
        light.colour = {2, 2, 2, 1};
        EnqueueKitCommand(*manager, GIKit::UpdateLightCommand<GIKit::DirectionalLight>(GIKit::Guid{{9, 9, 9, 9}}, light, GIKit::LightRecord{}));
        manager->Update();
        manager->Flush();
        // The first update does not yet produce output. The changed marks appear only after the
        // second one, so a caller cannot expect lit texels after a single update.
        EXPECT_FALSE(record.dirty[0]);
        manager->Update();
        manager->Flush();
        EXPECT_TRUE(record.dirty[0]);
        EXPECT_TRUE(record.dirty[1]);
        // Only two textures were supplied, so the third slot must stay unmarked.
        EXPECT_FALSE(record.dirty[2]);
        // The wall texel (atlas (2, 1)) holds 2 x F; the rest of the atlas is untouched.
        const float f = 0.5f / (2.0f * kPi + 1.0f);
        // Byte 24 is the block's second texel. The stored colour decodes as red * alpha * 5, and
        // the expected value is 2 * 0.0687, about 0.137, with one percent allowed for 8-bit
        // storage.
        const std::uint8_t* wall = atlas.data() + 16 + 8;
        EXPECT_NEAR(wall[0] / 255.0f * wall[3] / 255.0f * 5.0f, 2.0f * f, 2.0f * f * 0.01f);
        for (std::size_t i = 0; i < atlas.size(); ++i)
            EXPECT_TRUE((i >= 20 && i < 28) || atlas[i] == 0) << i;

        const std::vector<float> input = CopyInputLightingBuffer(*manager, system->GetGuid());
        // Two clusters with four floats each: index 0 is the floor's red and index 4 the wall's.
        // The wall gets exactly 0 because its normal is perpendicular to the light.
        ASSERT_EQ(input.size(), 8u);
        EXPECT_FLOAT_EQ(input[0], 2.0f);  // white floor under the light
        EXPECT_EQ(input[4], 0.0f);
        // An id with no system gives an empty buffer, not an error.
        EXPECT_TRUE(CopyInputLightingBuffer(*manager, GIKit::Guid{{7, 7, 7, 7}}).empty());

        // The system goes before the solution space it uses. Flush then carries out both commands
        // while the record and the scene they refer to still exist.
        manager->EnqueueRemoveSystem(system->GetGuid(), false);
        manager->EnqueueReleaseSolutionSpaces(&space, 1);
        manager->Flush();
        EXPECT_EQ(record.useCount.load(), 0);
    }
    manager->Release();
    group->Release();
}

TEST_F(GIKitGlueTest, AtlasedSystemWithoutRecordLeavesCountsAlone)
{
    FloorAndWall scene;
    GIKit::UpdateManagerProperties properties;
    // Without queueing, this manager needs neither a thread group nor a flush.
    properties.queueCommands = false;
    HLRTManager* manager = CreateHLRTManager(properties);
    GIKit::BaseSystem* system = manager->AllocateSystem(&scene.workspace, nullptr, 1);
    ASSERT_NE(dynamic_cast<AtlasedSystem*>(system), nullptr);
    // With no solution space or atlas record set, there is nothing to output, and the step has to
    // report that instead of failing.
    EXPECT_FALSE(system->OutputStep());
    // The system was never added to the manager, so the test still owns it and has to free it
    // through the kit.
    GIKit::Delete(system);
    manager->Release();
}

TEST_F(GIKitGlueTest, GPUTextureReleasesItsUpdaterOnce)
{
    class CountingUpdater : public OrvanGPUTextureUpdater
    {
    public:
        // The pitch of 64 matches 16 texels of 4 bytes. The pixel pointer may be null because
        // nothing is written in this test.
        explicit CountingUpdater(int* releases) : OrvanGPUTextureUpdater(3, 64, nullptr, 16, 16, 1, 5, 1), m_Releases(releases) {}
        void Release() override
        {
            // The count is kept outside the object and raised first, since the base Release may
            // end the object's life.
            ++*m_Releases;
            OrvanGPUTextureUpdater::Release();
        }
        int* m_Releases;
    };
    int releases = 0;
    auto* updater = GIKit::New<CountingUpdater>(&releases);
    EXPECT_TRUE(updater->IsKind(3));
    EXPECT_FALSE(updater->IsKind(1));
    EXPECT_FALSE(updater->IsKind(4));
    EXPECT_EQ(updater->GetRowPitch(), 64);
    EXPECT_EQ(updater->GetFirstMip(), 0);
    EXPECT_EQ(updater->GetMipCount(), 1);
    OrvanGPUTexture* texture = CreateOrvanGPUTexture(updater);
    EXPECT_EQ(texture->GetUpdater(), updater);
    // The texture owns its updater and releases it along with itself, so the updater must not be
    // touched after this call.
    texture->Release();
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(CreateOrvanGPUTexture(nullptr), nullptr);
}

// Needs the object model and a null device, but not the kit's allocator, as these textures are
// engine objects.
class GITextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModel(nullptr, CoreClasses::Engine, TextureClasses::Engine);
        SetGfxDevice(&m_Device);
        TextureIdMap::Initialize();
    }
    void TearDown() override
    {
        dynamic_array<Object*> remaining(kMemTempAlloc);
        FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
        for (Object* object : remaining)
            DestroyObjectHighLevel(object);
        StopObjectModel();
        TextureIdMap::Uninitialize();
        SetGfxDevice(nullptr);
    }
    GfxDeviceNull m_Device;
};

TEST_F(GITextureTest, TypesPickUsageColourSpaceAndFilter)
{
    Texture2D* plain = CreateGITexture(4, 4, 4, "Orvan GI SystemTex Directionality");
    const int defaultFilter = plain->GetFilterMode();
    // Filter mode 0 stands for point filtering in the table below. If the default were 0 as well,
    // the filter checks could not tell the two apart.
    ASSERT_NE(defaultFilter, 0);
    struct Case
    {
        int type, usage, colorSpace;
        bool point;
    };
    // Among these types, usage 2 goes together with stored colour space 0, and usage 0 with 1.
    // Filtering varies on its own: types 2 and 3 differ in nothing else here.
    for (const Case& c : {Case{1, 0, 1, true}, Case{2, 2, 0, true}, Case{3, 2, 0, false}, Case{4, 0, 1, false}, Case{7, 0, 1, true}})
    {
        Texture2D* texture = CreateGITexture(8, 4, c.type, "Orvan GI SystemTex RGBM");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetUsageMode(), c.usage) << c.type;
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colorSpace) << c.type;
        EXPECT_EQ(texture->GetFilterMode(), c.point ? 0 : defaultFilter) << c.type;
        EXPECT_EQ(texture->GetHideFlags(), 61);
        EXPECT_EQ(texture->GetDataWidth(), 8);
        EXPECT_STREQ(texture->GetName(), "Orvan GI SystemTex RGBM");
        const SharedTextureData* pixels = texture->GetPixelData();
        ASSERT_NE(pixels, nullptr);
        // 128 bytes is one full-size level of 8 by 4 texels, with no room for smaller mips. The
        // loop then checks that new textures start zeroed, so no stray memory shows as light.
        ASSERT_EQ(pixels->GetDataSize(), 8 * 4 * 4);
        for (std::int64_t i = 0; i < pixels->GetDataSize(); ++i)
            ASSERT_EQ(pixels->GetData()[i], 0) << c.type << " " << i;
    }
}
}  // namespace
