/*
 * Checks the GI kit against results worked out by hand on a two-cluster scene: a floor lit from
 * above and a wall that sees it. A scene description goes through the precompute into parsed
 * objects, these become a system of an update manager, commands add lights, and Update leaves
 * results in memory textures that the tests decode. The allocator must be installed before
 * anything else is made and removed last, because the kit allocates and frees through it. Teardown
 * therefore runs backwards: systems, then the manager, then the allocator. Solver tests run their
 * commands inline, while the last test uses the worker thread. The object and light tests need no
 * manager.
 */
#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/GIKitMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace GIKit;

constexpr float kPi = 3.14159265358979f;

// Output texels land in plain memory, as in an atlas block.
using MemoryTexture = MemoryOutputTexture;

// RGBM to linear: colour byte and alpha byte each scale 0 to 1, and their product scales the
// range. With a colour byte of 255 and alpha of 51 the result is 0.2 times kRGBMRange.
float DecodeRGBM(const std::uint8_t* texel, int channel)
{
    return float(texel[channel]) / 255.0f * float(texel[3]) / 255.0f * kRGBMRange;
}

// Distinct arguments give distinct ids, and both the first and last words vary, so a comparison
// that reads only one end differs from one that reads all. For 1 the words are 1, 0, 0, 8.
Guid MakeGuid(std::uint32_t a)
{
    Guid guid;
    guid.words[0] = a;
    guid.words[3] = a * 7 + 1;
    return guid;
}

// Installs a heap allocator for its lifetime. The destructor installs null, not the previous
// allocator, so scopes must not nest. Whatever the kit allocated must be freed before the scope
// ends: afterwards Free does nothing.
class AllocatorScope
{
public:
    AllocatorScope() { SetAllocator(&m_Heap); }
    ~AllocatorScope() { SetAllocator(nullptr); }

private:
    HeapAllocator m_Heap;
};

// A floor facing up and a wall facing it at right angles, one texel each
// (texel 0 floor, texel 1 wall), lit by a light straight down.
PrecomputeSystem FloorAndWall(Float3 floorAlbedo, Float3 wallAlbedo)
{
    PrecomputeSystem system;
    PrecomputeCluster floor;
    floor.centre = {0, 0, 0};
    floor.normal = {0, 1, 0};
    floor.area = 1.0f;
    floor.albedo = floorAlbedo;
    PrecomputeCluster wall;
    wall.centre = {0, 1, -1};
    // Perpendicular to the downward light, so the wall gets no direct light and whatever reaches
    // it has come off the floor.
    wall.normal = {0, 0, 1};
    wall.area = 1.0f;
    wall.albedo = wallAlbedo;
    // The floor keeps the default id 0, so each cluster can be overridden alone. Ids must stay
    // below the cluster count, here 2, or Precompute refuses the scene.
    wall.materialId = 1;
    system.clusters = {floor, wall};
    system.outputWidth = 2;
    system.outputHeight = 1;
    system.texelClusters = {0, 1};
    return system;
}

// One system of the kit, built from a description as the engine will.
struct KitSystem
{
    InputWorkspace workspace;
    RadSystemCore core;
    ClusterAlbedoWorkspaceMaterialData materials;
    // The system writes to these through raw pointers, so they must live until the solution space
    // has been released.
    std::unique_ptr<MemoryTexture> output0;
    std::unique_ptr<MemoryTexture> output1;
    SystemSolutionSpace* space = nullptr;
    BaseSystem* system = nullptr;

    bool Build(MultithreadCpuUpdateManager& manager, const PrecomputeSystem& description, const Guid& guid)
    {
        PrecomputedSystem blocks;
        // Stops at the first failure. Precompute must come first since the three objects are built
        // from its bytes.
        if (!Precompute(description, guid, blocks) || !BuildObject(blocks.inputWorkspace, workspace) ||
            !BuildObject(blocks.core, core) || !BuildObject(blocks.materialData, materials))
            return false;
        // 0xEE marks texels that have not been written; the worker thread test relies on it to
        // tell a solved system from a published one.
        output0 = std::make_unique<MemoryTexture>(int(core.outputWidth), int(core.outputHeight), 0xEE);
        output1 = std::make_unique<MemoryTexture>(int(core.outputWidth), int(core.outputHeight), 0xEE);
        IGpuTexture* textures[2] = {output0.get(), output1.get()};
        space = manager.AllocateSystemSolutionSpace(&core, textures, kOutputFormatRGBM);
        system = manager.AllocateSystem(&workspace, nullptr, 1);
        if (space == nullptr || system == nullptr)
            return false;
        // The id has to be in place before the system is added, as later commands and FindSystem
        // look it up by this GUID.
        system->SetGuid(guid);
        system->SetMaterialData(&materials);
        system->SetSolutionSpace(space);
        return manager.EnqueueAddSystem(system);
    }
    void Free(MultithreadCpuUpdateManager& manager, const Guid& guid)
    {
        // The system goes before the solution space it points to. The flush then lets the worker
        // finish both commands before the blocks are freed, since the parsed objects point
        // straight into that memory.
        manager.EnqueueRemoveSystem(guid, false);
        manager.EnqueueReleaseSolutionSpaces(&space, 1);
        manager.Flush();
        FreeBlocks(workspace.blocks, InputWorkspace::kBlockCount);
        FreeBlocks(core.blocks, RadSystemCore::kBlockCount);
        FreeBlocks(materials.blocks, ClusterAlbedoWorkspaceMaterialData::kBlockCount);
    }
};

DirectionalLight StraightDown(float intensity)
{
    DirectionalLight light;
    light.direction = {0, -1, 0, 0};
    light.colour = {intensity, intensity, intensity, 1};
    return light;
}

// Gives each test an allocator and a manager. The allocator is a member, so it exists before SetUp
// and is destroyed after TearDown, which lets the manager be freed through it.
class GIKitSolveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UpdateManagerProperties properties;
        // Commands then run on the calling thread, so a test can look at their effect as soon as
        // the enqueue call returns.
        properties.queueCommands = false;
        m_Manager = New<MultithreadCpuUpdateManager>(properties);
    }
    void TearDown() override { m_Manager->Release(); }

    // Adds the light under this id, with a default record.
    void SendLight(const Guid& id, const DirectionalLight& light)
    {
        Enqueue(m_Manager->GetWorker(), UpdateLightCommand<DirectionalLight>(id, light, LightRecord{}));
    }

    AllocatorScope m_Allocator;
    MultithreadCpuUpdateManager* m_Manager = nullptr;
};

TEST_F(GIKitSolveTest, FormFactorOfFloorAndWallIsThePointToDiscFormula)
{
    const PrecomputeSystem description = FloorAndWall({1, 1, 1}, {1, 1, 1});
    // Centres sqrt 2 apart, both cosines 1 / sqrt 2, unit areas.
    const float byHand = 0.5f / (2.0f * kPi + 1.0f);
    // The formula is the product of the cosines times the area, over pi times the squared distance
    // plus the area: 0.5 / (2 pi + 1), about 0.0687. Equal areas make it the same in both
    // directions.
    EXPECT_NEAR(PointToDiscFormFactor(description.clusters[0], description.clusters[1]), byHand, 1e-6f);
    EXPECT_NEAR(PointToDiscFormFactor(description.clusters[1], description.clusters[0]), byHand, 1e-6f);
    // Facing away gives nothing.
    PrecomputeCluster away = description.clusters[1];
    away.normal = {0, 0, -1};
    EXPECT_EQ(PointToDiscFormFactor(description.clusters[0], away), 0.0f);
}

TEST_F(GIKitSolveTest, BlackWallReceivesLightTimesFloorAlbedoTimesFormFactor)
{
    const float f = 0.5f / (2.0f * kPi + 1.0f);
    const float light = 3.0f;
    const float floorAlbedo = 0.8f;
    KitSystem kit;
    const Guid guid = MakeGuid(1);
    ASSERT_TRUE(kit.Build(*m_Manager, FloorAndWall({floorAlbedo, floorAlbedo, floorAlbedo}, {0, 0, 0}), guid));
    SendLight(MakeGuid(100), StraightDown(light));
    m_Manager->Update();

    // 3 x 0.8 x 0.0687 is about 0.165. No factor of pi appears: a bounce is irradiance times
    // albedo, and the form factor carries it straight to the receiver.
    const float expected = light * floorAlbedo * f;
    // Four bytes per texel, so the wall, texel 1, starts at byte 4.
    const std::uint8_t* wall = kit.output0->pixels.data() + 4;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(DecodeRGBM(wall, c), expected, expected * 0.01f) << c;
    // The floor sees only the black wall.
    EXPECT_EQ(DecodeRGBM(kit.output0->pixels.data(), 0), 0.0f);
    // The bounce holds the directly lit floor, 2.4, while the floor's output texel is 0: the
    // output carries indirect light only.
    EXPECT_NEAR(kit.system->GetBounce()[0].x, light * floorAlbedo, 1e-5f);
    // The wall's light comes from the floor: down and forward, as bytes.
    const std::uint8_t* direction = kit.output1->pixels.data() + 4;
    // From the wall to the floor is (0, -1, 1) / sqrt 2. Each component is mapped from -1..1 to a
    // byte with rounding, which gives 128, 37 and 218.
    EXPECT_EQ(direction[0], 128);
    EXPECT_EQ(direction[1], std::uint8_t((-0.70710678f * 0.5f + 0.5f) * 255.0f + 0.5f));
    EXPECT_EQ(direction[2], std::uint8_t((0.70710678f * 0.5f + 0.5f) * 255.0f + 0.5f));
    kit.Free(*m_Manager, guid);
}

TEST_F(GIKitSolveTest, TwoAlbedosConvergeToTheClosedForm)
{
    const float f = 0.5f / (2.0f * kPi + 1.0f);
    const float e = 20.0f, af = 0.9f, aw = 0.7f, s = 2.0f;
    // The first property, s, scales each bounce between clusters. At 2 it makes the feedback
    // between floor and wall large enough to measure.
    m_Manager->SetWorkerProperties({s, 1.0f});
    KitSystem kit;
    const Guid guid = MakeGuid(2);
    ASSERT_TRUE(kit.Build(*m_Manager, FloorAndWall({af, af, af}, {aw, aw, aw}), guid));
    SendLight(MakeGuid(100), StraightDown(e));
    m_Manager->Update();

    // B_f = a_f E + s a_f F B_w, B_w = s a_w F B_f.
    const float floor = af * e / (1.0f - s * s * af * aw * f * f);
    // Substituting one equation into the other gives the closed form: the floor is 18 / (1 -
    // 0.0119), about 18.216, and the wall about 1.751. Without feedback the floor would be 18, far
    // outside the tolerance, so a single Update has to iterate until it converges.
    const float wall = s * aw * f * floor;
    EXPECT_NEAR(kit.system->GetBounce()[0].y, floor, 1e-4f);
    EXPECT_NEAR(kit.system->GetBounce()[1].y, wall, 1e-4f);
    // The output is the gathered light without s: about 1.25 on the wall and 0.12 on the floor.
    EXPECT_NEAR(DecodeRGBM(kit.output0->pixels.data() + 4, 1), f * floor, f * floor * 0.01f);
    EXPECT_NEAR(DecodeRGBM(kit.output0->pixels.data(), 1), f * wall, f * wall * 0.02f);
    kit.Free(*m_Manager, guid);
}

TEST_F(GIKitSolveTest, AlbedoBufferReplacesMaterialData)
{
    KitSystem kit;
    const Guid guid = MakeGuid(3);
    ASSERT_TRUE(kit.Build(*m_Manager, FloorAndWall({0.5f, 0.5f, 0.5f}, {0, 0, 0}), guid));
    // The buffers are built in caller memory that must be 16-byte aligned. The 16 spare bytes
    // leave room to round the start up, by 15 at most. The vectors own the memory and must outlive
    // the system's use of the albedo buffer.
    std::vector<std::uint8_t> albedoMemory(CalcAlbedoBufferSize(kit.core) + 16);
    std::vector<std::uint8_t> workspaceMemory(CalcDynamicMaterialWorkspaceSize(kit.materials) + 16);
    auto align = [](std::vector<std::uint8_t>& v) { return reinterpret_cast<void*>((std::uintptr_t(v.data()) + 15) & ~std::uintptr_t(15)); };
    AlbedoBuffer* albedo = CreateAlbedoBuffer(kit.core, align(albedoMemory));
    DynamicMaterialWorkspace* workspace = CreateDynamicMaterialWorkspace(kit.materials, align(workspaceMemory));
    SetMaterialAlbedoColour(*workspace, 0, {0.25f, 0.5f, 1.0f});
    SetMaterialAlbedoColour(*workspace, 7, {1, 1, 1});  // no such material
    // Setting a material colour changes only the workspace; this call carries it into the buffer
    // the solve reads.
    ASSERT_TRUE(UpdateAlbedoBuffer(kit.materials, *workspace, *albedo));
    // Four floats per cluster, so index 4 is the wall's red.
    EXPECT_EQ(albedo->colours[4], 0.0f);  // the wall keeps its stored black

    SendLight(MakeGuid(100), StraightDown(1.0f));
    m_Manager->Update();
    // No albedo buffer is attached yet, so the stored 0.5 still counts. Once it is, the same light
    // gives 0.25 in red and 1 in blue.
    EXPECT_NEAR(kit.system->GetBounce()[0].x, 0.5f, 1e-6f);
    SystemAlbedoData data;
    data.albedo = albedo;
    Enqueue(m_Manager->GetWorker(), SetParameterCommand<BaseSystem, SystemAlbedoData>(guid, data, &BaseSystem::SetAlbedoData));
    m_Manager->Update();
    EXPECT_NEAR(kit.system->GetBounce()[0].x, 0.25f, 1e-6f);
    EXPECT_NEAR(kit.system->GetBounce()[0].z, 1.0f, 1e-6f);
    kit.Free(*m_Manager, guid);
}

TEST_F(GIKitSolveTest, EnvironmentAddsItsCosineWeightedMean)
{
    KitSystem kit;
    const Guid guid = MakeGuid(4);
    // Black clusters bounce nothing, so the output is the environment alone.
    ASSERT_TRUE(kit.Build(*m_Manager, FloorAndWall({0, 0, 0}, {0, 0, 0}), guid));
    const int resolution = 4;
    std::vector<float> cube(std::size_t(resolution) * resolution * 6 * 4);
    for (std::size_t i = 0; i < cube.size(); i += 4)
        cube[i] = 0.5f, cube[i + 1] = 0.25f, cube[i + 2] = 0.0f, cube[i + 3] = 1.0f;
    // Only the -Y face is bright: a floor facing up never sees it.
    const std::size_t faceFloats = std::size_t(resolution) * resolution * 4;
    const Guid environment = MakeGuid(50);
    m_Manager->EnqueueUpdateEnvironment(environment, resolution, cube.data());
    Enqueue(m_Manager->GetWorker(), SetParameterCommand<BaseSystem, Guid>(guid, environment, &BaseSystem::SetEnvironment));
    m_Manager->Update();
    // The cosine-weighted mean of a constant cube is that constant, whatever the normal, so the
    // texel shows the cube's own colour.
    EXPECT_NEAR(DecodeRGBM(kit.output0->pixels.data(), 0), 0.5f, 0.005f);
    EXPECT_NEAR(DecodeRGBM(kit.output0->pixels.data(), 1), 0.25f, 0.005f);

    // Faces are stored one after another, 64 floats each here, so face 3 covers floats 192 to 255.
    // Only red is raised.
    for (std::size_t i = 3 * faceFloats; i < 4 * faceFloats; i += 4)
        cube[i] = 100.0f;
    const Float3 upMean = EvaluateEnvironment(cube, resolution, {0, 1, 0});
    EXPECT_NEAR(upMean.x, 0.5f, 1e-5f);
    // The face straight ahead takes about 55 percent of the cosine weight, so the mean is near
    // 55.6 and the bound leaves room for sampling on a 4 x 4 face.
    EXPECT_GT(EvaluateEnvironment(cube, resolution, {0, -1, 0}).x, 50.0f);
    kit.Free(*m_Manager, guid);
}

TEST(GIKitLights, PointAndSpotLightsFollowTableAndCone)
{
    LightData point;
    point.kind = kPointLight;
    point.position = {0, 5, 0, 1};
    point.colour = {2, 2, 2, 1};
    point.range = 10.0f;
    point.falloff.samples[7] = 0.3f;
    // Half the range is sample 7 exactly.
    EXPECT_NEAR(EvaluateLight(point, {0, 0, 0}, {0, 1, 0}).x, 2.0f * 0.3f, 1e-6f);
    // The distance is 10.5 against a range of 10.
    EXPECT_EQ(EvaluateLight(point, {0, -5.5f, 0}, {0, 1, 0}).x, 0.0f);  // beyond the range
    EXPECT_EQ(EvaluateLight(point, {0, 0, 0}, {0, -1, 0}).x, 0.0f);     // facing away

    LightData spot = point;
    spot.kind = kSpotLight;
    spot.direction = {0, -1, 0, 0};
    spot.outerAngle = kPi / 2;
    // Angles are full cone angles, so half of this is about 35.7 degrees and half of the outer
    // angle is 45.
    spot.innerAngle = 2.0f * std::atan(0.71875f);
    // On the axis the cone takes nothing away, so the spot equals the point light: 2 x 0.3.
    EXPECT_NEAR(EvaluateLight(spot, {0, 0, 0}, {0, 1, 0}).x, 0.6f, 1e-6f);
    // The point is about 50 degrees off the axis but only 7.8 from the light, so the cone, not the
    // range, gives the zero.
    EXPECT_EQ(EvaluateLight(spot, {6, 0, 0}, {0, 1, 0}).x, 0.0f);  // outside the 45 degree half cone
    // About 38.7 degrees off the axis, between the two half angles. Distance and incidence are the
    // same as for the point light, so only the cone fade can make it smaller.
    const float between = EvaluateLight(spot, {4, 0, 0}, {0, 1, 0}).x;
    EXPECT_GT(between, 0.0f);
    EXPECT_LT(between, EvaluateLight(point, {4, 0, 0}, {0, 1, 0}).x);
}

TEST(GIKitObjects, ParseRefusesInconsistentCounts)
{
    AllocatorScope allocator;
    PrecomputedSystem blocks;
    ASSERT_TRUE(Precompute(FloorAndWall({1, 1, 1}, {1, 1, 1}), MakeGuid(1), blocks));
    struct Case
    {
        const char* name;
        int block;  // -1: the header
        std::size_t offset;
        std::uint32_t value;
    };
    // Each case overwrites four bytes of a valid core with 2 clusters and 2 x 1 texels. In the
    // header, width is at 16, height at 20 and cluster count at 24. A count of 3, for example,
    // needs 9 form factors where the block holds 4.
    const Case cases[] = {
        {"cluster count", -1, 24, 3},
        {"output width", -1, 16, 4},
        {"negative output height", -1, 20, 0xFFFFFFFFu},
        {"texel names a missing cluster", 1, 4, 2},
        {"texel below -1", 1, 0, 0xFFFFFFFEu},
        {"form factor not finite", 0, 4, 0x7FC00000u},
    };
    for (const Case& c : cases)
    {
        PrecomputedBlocks broken = blocks.core;
        std::uint8_t* target = c.block < 0 ? broken.header.data() : broken.blocks[c.block].data();
        std::memcpy(target + c.offset, &c.value, 4);
        RadSystemCore core;
        // Nothing to free here: BuildObject frees the blocks itself when it fails.
        EXPECT_FALSE(BuildObject(broken, core)) << c.name;
    }
    PrecomputedBlocks shortGeometry = blocks.inputWorkspace;
    // Two clusters of six floats need 48 bytes; 47 must be refused.
    shortGeometry.blocks[0].pop_back();
    InputWorkspace workspace;
    EXPECT_FALSE(BuildObject(shortGeometry, workspace));
    PrecomputedBlocks missingIds = blocks.materialData;
    missingIds.blocks[1].clear();
    ClusterAlbedoWorkspaceMaterialData materials;
    EXPECT_FALSE(BuildObject(missingIds, materials));
    // A material id sizes the workspaces by itself: one past the clusters
    // is refused before any is made for it, by the reader and the precompute.
    for (const std::uint32_t id : {2u, 0xFFFFFF00u, 0xFFFFFFFFu})
    {
        PrecomputedBlocks farId = blocks.materialData;
        std::memcpy(farId.blocks[1].data(), &id, 4);
        EXPECT_FALSE(BuildObject(farId, materials)) << id;
    }
    PrecomputeSystem farMaterial = FloorAndWall({1, 1, 1}, {1, 1, 1});
    farMaterial.clusters[1].materialId = 2;
    PrecomputedSystem refused;
    EXPECT_FALSE(Precompute(farMaterial, MakeGuid(1), refused));

    RadSystemCore core;
    ASSERT_TRUE(BuildObject(blocks.core, core));
    EXPECT_EQ(core.clusterCount, 2u);
    EXPECT_EQ(core.texelClusters[1], 1);
    // The object has no destructor that frees its blocks, so they are freed by hand before the
    // same variable is built again.
    FreeBlocks(core.blocks, RadSystemCore::kBlockCount);
    // The third block is not needed: readers may skip it.
    PrecomputedBlocks withoutThird = blocks.core;
    withoutThird.blocks[2].clear();
    ASSERT_TRUE(BuildObject(withoutThird, core));
    FreeBlocks(core.blocks, RadSystemCore::kBlockCount);
    // An empty system is consistent.
    PrecomputedSystem empty;
    ASSERT_TRUE(Precompute(PrecomputeSystem{}, Guid{}, empty));
    ASSERT_TRUE(BuildObject(empty.core, core));
    // The empty system has no texels, and a block of length 0 has no buffer.
    EXPECT_EQ(core.blocks[1].data, nullptr);
    FreeBlocks(core.blocks, RadSystemCore::kBlockCount);

    // Counts whose products wrap in 64 bits must not match an empty block.
    PrecomputedBlocks wrapping = blocks.core;
    // 2^31 squared times 4 bytes is 2^64, which wraps to 0 and would match the emptied form factor
    // block. The zero width likewise makes the empty texel map fit, leaving the cluster count as
    // the only ground for refusal.
    const std::uint32_t huge = 0x80000000u, zero = 0;
    std::memcpy(wrapping.header.data() + 24, &huge, 4);
    std::memcpy(wrapping.header.data() + 16, &zero, 4);
    wrapping.blocks[0].clear();
    wrapping.blocks[1].clear();
    EXPECT_FALSE(BuildObject(wrapping, core));
}

TEST(GIKitObjects, RGBXFormRoundTripsAndRefusesDamage)
{
    AllocatorScope allocator;
    const std::uint8_t pixels[2 * 1 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<std::uint8_t> form = WriteRGBXTexture(2, 1, pixels);
    RGBXTexture* texture = LoadRGBXTexture(form.data(), form.size());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 2u);
    EXPECT_EQ(std::memcmp(texture->pixels, pixels, 8), 0);
    texture->Release();

    // Every proper prefix, the empty one included, has to be refused.
    for (std::size_t cut = 0; cut < form.size(); ++cut)
        EXPECT_EQ(LoadRGBXTexture(form.data(), cut), nullptr) << cut;
    std::vector<std::uint8_t> huge = form;
    huge[35] = 0x7F;  // the body claims a far larger image than it holds
    EXPECT_EQ(LoadRGBXTexture(huge.data(), huge.size()), nullptr);
}

TEST(GIKitMemory, NoAllocatorGivesNull)
{
    // Holds only if every earlier test in the process has removed its allocator.
    ASSERT_EQ(GetAllocator(), nullptr);
    EXPECT_EQ(Allocate(64), nullptr);
    EXPECT_EQ(New<RGBXTexture>(), nullptr);
    Free(nullptr);
    DataBlock block;
    const std::uint8_t byte = 1;
    EXPECT_FALSE(MakeDataBlock(block, &byte, 1));
    AllocatorScope allocator;
    // The size is rounded up to a multiple of the alignment, so 100 bytes become 128.
    void* memory = Allocate(100, 64);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(std::uintptr_t(memory) % 64, 0u);
    Free(memory);
}

TEST_F(GIKitSolveTest, CommandsRunBeforeEnqueueReturnsAndMissTargetsHarmlessly)
{
    KitSystem kit;
    const Guid guid = MakeGuid(5);
    ASSERT_TRUE(kit.Build(*m_Manager, FloorAndWall({1, 1, 1}, {1, 1, 1}), guid));
    ASSERT_EQ(m_Manager->GetWorker().FindSystem(guid), kit.system);
    // An update clears the changed flag that adding the system may have left, so the checks below
    // see only the effect of their own command.
    m_Manager->Update();
    EXPECT_FALSE(kit.system->IsChanged());

    Enqueue(m_Manager->GetWorker(), SetParameterCommand<BaseSystem, Guid>(guid, MakeGuid(9), &BaseSystem::SetEnvironment));
    EXPECT_EQ(kit.system->GetEnvironment(), MakeGuid(9));
    EXPECT_TRUE(kit.system->IsChanged());
    m_Manager->Update();
    // No system has this id, so the command finds no target and the existing system keeps both its
    // environment and its unchanged state.
    Enqueue(m_Manager->GetWorker(), SetParameterCommand<BaseSystem, Guid>(MakeGuid(6), MakeGuid(10), &BaseSystem::SetEnvironment));
    EXPECT_EQ(kit.system->GetEnvironment(), MakeGuid(9));
    EXPECT_FALSE(kit.system->IsChanged());
    m_Manager->EnqueueSetUpdateCounters(-1);
    EXPECT_EQ(kit.system->GetUpdateCounter(), -1);
    EXPECT_FALSE(m_Manager->IsBusy());
    kit.Free(*m_Manager, guid);
    EXPECT_EQ(m_Manager->GetWorker().FindSystem(guid), nullptr);
    // The space releases its textures when it goes.
    EXPECT_EQ(kit.output0->releases, 1);
}

TEST_F(GIKitSolveTest, ProbesGatherTheirRowsTimesTheBounce)
{
    KitSystem kit;
    const Guid guid = MakeGuid(7);
    const PrecomputeSystem description = FloorAndWall({0.5f, 0.5f, 0.5f}, {0, 0, 0});
    ASSERT_TRUE(kit.Build(*m_Manager, description, guid));
    const std::vector<Float3> positions = {{0, 1, 0}, {0, 0.5f, -0.5f}};
    RadProbeSetCore probeCore;
    ASSERT_TRUE(BuildObject(PrecomputeProbeSet(description, guid, positions), probeCore));
    // Each probe has 27 floats: nine coefficients for red, then green, then blue. The -1 fill
    // shows which were written.
    std::vector<float> sh(positions.size() * 27, -1.0f);
    BaseProbeSet* probes = m_Manager->AllocateProbeSet(&probeCore, 0, positions.data(), 9, sh.data());
    probes->SetGuid(MakeGuid(8));
    ASSERT_TRUE(m_Manager->EnqueueAddProbeSet(probes));
    SendLight(MakeGuid(100), StraightDown(2.0f));
    m_Manager->Update();

    // Probe 0 sits a unit above the floor, whose bounce is 1: its DC term
    // is the floor disc's solid angle times the constant basis.
    const float solidAngle = 2.0f * kPi * (1.0f - 1.0f / std::sqrt(1.0f + 1.0f / kPi));
    EXPECT_NEAR(sh[0], solidAngle * 0.282095f, 1e-5f);
    EXPECT_NEAR(sh[9], sh[0], 1e-6f);
    // Coefficient 1 is linear in y, so light arriving from straight below makes it negative, about
    // -0.396.
    EXPECT_NEAR(sh[1], -solidAngle * 0.488603f, 1e-5f);  // light from below
    // The first value of probe 1.
    EXPECT_NE(sh[27], -1.0f);
    // The probe set goes first because it reads the transfer rows from the blocks freed next.
    m_Manager->EnqueueRemoveProbeSet(MakeGuid(8), false);
    FreeBlocks(probeCore.blocks, RadProbeSetCore::kBlockCount);
    kit.Free(*m_Manager, guid);
}

// The worker runs on its own thread; the test drives it with flushes.
TEST(GIKitWorkerThread, QueuedCommandsRunInOrderAndUpdatesPublishOnTheNextCall)
{
    AllocatorScope allocator;
    UpdateManagerProperties properties;
    properties.queueCommands = true;
    MultithreadCpuUpdateManager* manager = New<MultithreadCpuUpdateManager>(properties);
    KitSystem kit;
    const Guid guid = MakeGuid(11);
    ASSERT_TRUE(kit.Build(*manager, FloorAndWall({0.8f, 0.8f, 0.8f}, {0, 0, 0}), guid));
    Enqueue(manager->GetWorker(), UpdateLightCommand<DirectionalLight>(MakeGuid(100), StraightDown(3.0f), LightRecord{}));
    // More commands than the ring holds at once: the producer waits for room.
    for (int i = 0; i < 5000; ++i)
        manager->EnqueueSetUpdateCounters(i);
    manager->Update();
    // Waits for the worker; only after this may the test thread read the system or its textures.
    manager->Flush();
    EXPECT_FALSE(manager->IsBusy());
    // The last value sent survives only if the commands ran in order and none was dropped.
    EXPECT_EQ(kit.system->GetUpdateCounter(), 4999);
    EXPECT_EQ(kit.output0->pixels[4], 0xEE);  // solved, not yet written
    // The first update solved on the worker; this second call writes that result to the textures.
    manager->Update();
    manager->Flush();
    const float expected = 3.0f * 0.8f * 0.5f / (2.0f * kPi + 1.0f);
    EXPECT_NEAR(DecodeRGBM(kit.output0->pixels.data() + 4, 0), expected, expected * 0.01f);
    kit.Free(*manager, guid);
    // Stops using the allocator while its scope is still alive, as the manager was made through
    // it.
    manager->Release();
}
}  // namespace
