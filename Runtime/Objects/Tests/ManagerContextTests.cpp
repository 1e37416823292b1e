#include "Runtime/Objects/ManagerContext.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

using ManagerContextTest = ObjectModelTest;

TEST_F(ManagerContextTest, SlotsTakeTheClassIdsOfTheirClassNames)
{
    struct Case
    {
        int slot;
        int classID;
    };
    const Case cases[] = {
        {ManagerContext::kPlayerSettings, 129},
        {ManagerContext::kTagManager, 78},
        {ManagerContext::kBuildSettings, 141},
        {ManagerContext::kRuntimeInitializeOnLoadManager, 300},
        {ManagerContext::kConnectSettings, 310},
        {ManagerContext::kRenderSettings, 104},
        {ManagerContext::kLightmapSettings, 157},
        // Classes this system does not register.
        {ManagerContext::kNavMeshAreas, -1},
        {ManagerContext::kAdsSettings, -1},
        {ManagerContext::kClusterInputManager, -1},
        {ManagerContext::kSceneSettings, -1},
        {ManagerContext::kNavMeshSettings, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[c.slot], c.classID) << GetManagerSlotClassName(c.slot);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kNavMeshAreas), nullptr);
    EXPECT_FALSE(HasGlobalManager(ManagerContext::kNavMeshAreas));
    EXPECT_TRUE(IsPlaying());
}

TEST_F(ManagerContextTest, ADestroyedManagerLeavesEverySlotThatHeldIt)
{
    GameManager* tags = ProduceObject<StandInTagManager>();
    GameManager* time = ProduceObject<StandInTimeManager>();
    SetGlobalManager(ManagerContext::kTagManager, tags);
    SetGlobalManager(ManagerContext::kScriptMapper, tags);
    SetGlobalManager(ManagerContext::kTimeManager, time);
    EXPECT_EQ(GetGlobalManagerPointer(ManagerContext::kTagManager), tags);

    DestroyObjectHighLevel(tags);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kTagManager), nullptr);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kScriptMapper), nullptr);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kTimeManager), time);
}

TEST_F(ManagerContextTest, ManagersAreNamedAfterTheirClass)
{
    EXPECT_STREQ(ProduceObject<StandInTimeManager>()->GetName(), "TimeManager");
    EXPECT_STREQ(ProduceObject<StandInRenderSettings>()->GetName(), "RenderSettings");
}

TEST_F(ManagerContextTest, ReferencesResolveOnlyToLiveObjectsOfTheirClass)
{
    Object* mesh = ProduceObject<StandInMesh>();
    Object* camera = ProduceObject<StandInCamera>();
    const int cameraID = camera->GetInstanceID();

    EXPECT_EQ(PPtr<NamedObject>().Dereference(), nullptr);
    EXPECT_TRUE(PPtr<NamedObject>().IsNull());
    EXPECT_EQ(PPtr<NamedObject>(mesh->GetInstanceID()).Dereference(), mesh);
    // Another class: the typed dereference gives null.
    EXPECT_EQ(PPtr<NamedObject>(cameraID).Dereference(), nullptr);
    EXPECT_EQ(DereferenceInstanceIDOfClass(cameraID, 2), camera);
    EXPECT_EQ(DereferenceInstanceIDOfClass(cameraID, 130), nullptr);

    DestroyObjectHighLevel(camera);
    EXPECT_EQ(PPtr<Object>(cameraID).Dereference(), nullptr);
}
