/*
 * Checks the table of global managers and the class lookups around it: the class id each slot
 * expects, how a destroyed manager vanishes from its slots, whether the real frame managers can be
 * produced by id, and when references resolve. The tests share the ObjectModelTest fixture, which
 * starts the object model before the body and stops it afterwards. A test may therefore leave
 * objects and filled slots behind, because the stop destroys the objects and empties the slots.
 */
#include "Runtime/Objects/ManagerContext.h"

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/TimeManager.h"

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
        {ManagerContext::kInputManager, 13},
        {ManagerContext::kTimeManager, 5},
        {ManagerContext::kDelayedCallManager, 98},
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
    GameManager* time = ProduceObject<TimeManager>();
    SetGlobalManager(ManagerContext::kTagManager, tags);
    // One object fills two slots, so clearing must go by object and not end at the first match.
    // The time manager is the control: its slot has to survive the destruction of another manager.
    SetGlobalManager(ManagerContext::kScriptMapper, tags);
    SetGlobalManager(ManagerContext::kTimeManager, time);
    EXPECT_EQ(GetGlobalManagerPointer(ManagerContext::kTagManager), tags);

    DestroyObjectHighLevel(tags);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kTagManager), nullptr);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kScriptMapper), nullptr);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kTimeManager), time);
}

// The class list registers the frame managers themselves, not only their
// descriptions: they can be produced, and the input manager's class start-up
// and clean-up run with the others.
TEST_F(ManagerContextTest, TheClassListRegistersTheFrameManagers)
{
    struct Case
    {
        int classID;
        const char* className;
    };
    const Case cases[] = {
        {TimeManager::kClassID, "TimeManager"},
        {InputManager::kClassID, "InputManager"},
        {DelayedCallManager::kClassID, "DelayedCallManager"},
    };
    for (const Case& c : cases)
    {
        Object* manager = Produce(c.classID, 0, kMemManager, ObjectCreationMode::Default);
        ASSERT_NE(manager, nullptr) << c.className;
        EXPECT_EQ(manager->GetClassID(), c.classID) << c.className;
        EXPECT_TRUE(manager->IsDerivedFrom(GlobalGameManager::kClassID)) << c.className;
        EXPECT_STREQ(manager->GetName(), c.className);
    }
    // 32 is the character code of a space.
    EXPECT_EQ(KeyNameToCode("space"), 32);
}

TEST_F(ManagerContextTest, ManagersAreNamedAfterTheirClass)
{
    EXPECT_STREQ(ProduceObject<TimeManager>()->GetName(), "TimeManager");
    EXPECT_STREQ(ProduceObject<StandInRenderSettings>()->GetName(), "RenderSettings");
}

TEST_F(ManagerContextTest, ReferencesResolveOnlyToLiveObjectsOfTheirClass)
{
    Object* mesh = ProduceObject<StandInMesh>();
    Object* camera = ProduceObject<StandInCamera>();
    // The id is saved while the camera lives, since the last check needs it after the object is
    // gone.
    const int cameraID = camera->GetInstanceID();

    EXPECT_EQ(PPtr<NamedObject>().Dereference(), nullptr);
    EXPECT_TRUE(PPtr<NamedObject>().IsNull());
    EXPECT_EQ(PPtr<NamedObject>(mesh->GetInstanceID()).Dereference(), mesh);
    // Another class: the typed dereference gives null.
    EXPECT_EQ(PPtr<NamedObject>(cameraID).Dereference(), nullptr);
    // 2 is the component class, a base of the camera, so the id of a base class matches a derived
    // object. 130 is not among the camera's ancestors, so the same live object gives null.
    EXPECT_EQ(DereferenceInstanceIDOfClass(cameraID, 2), camera);
    EXPECT_EQ(DereferenceInstanceIDOfClass(cameraID, 130), nullptr);

    DestroyObjectHighLevel(camera);
    EXPECT_EQ(PPtr<Object>(cameraID).Dereference(), nullptr);
}
