/*
 * Drives the runtime scene manager through a started object model and checks what scenes do with
 * their root transforms, their managers and the active-scene state. Each fixture test begins with
 * no recorded callbacks. It creates scenes with CreateEmptyActiveScene, which makes the newest one
 * active, so the order of scene and object creation decides which scene a root lands in. Scene
 * changes and unloads reach two file-level lists through global callbacks, and the tests compare
 * those lists with the manager's own state. The last two tests stand apart from the scenes and pin
 * the seeding and stepping of the engine's random state.
 */
#include "Runtime/Objects/RuntimeSceneManager.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Scene.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/UnusedAssetCollector.h"
#include "Runtime/Serialization/AwakeFromLoadQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Index into a scene's own managers. Adding Scene::kFirstManagerTableSlot gives the index of the
// same manager in the global table, which is how the tests check that the table follows the active
// scene.
constexpr int kRenderSettingsSlot = 1; // table slot 24

// What the scene callbacks reported, in order.
std::vector<std::pair<int, int>> s_ActiveChanges;
// Both lists live at file level because the callbacks are plain functions with no fixture to write
// to. They outlive a single test, so SetUp has to empty them.
std::vector<int> s_Unloaded;

void RecordActiveChange(int previousHandle, int newHandle)
{
    s_ActiveChanges.emplace_back(previousHandle, newHandle);
}

void RecordUnloaded(int handle)
{
    s_Unloaded.push_back(handle);
}

class RuntimeSceneManagerTest : public testing::Test
{
protected:
    // The lists are cleared before the recorders are registered, so a test sees just the events
    // raised after its own start. Tests that create scenes first and then want the effect of one
    // call clear s_ActiveChanges again themselves.
    void SetUp() override
    {
        StartObjectModel();
        CreateRuntimeSceneManager();
        s_ActiveChanges.clear();
        s_Unloaded.clear();
        GlobalCallbacks::Get().activeSceneChange.Register(&RecordActiveChange);
        GlobalCallbacks::Get().sceneUnloading.Register(&RecordUnloaded);
    }

    // The recorders are taken off first, by the same function addresses that registered them, so
    // that nothing raised during shutdown reaches the lists. The scene manager is destroyed last
    // and therefore still exists while the object model stops.
    void TearDown() override
    {
        GlobalCallbacks::Get().activeSceneChange.Unregister(&RecordActiveChange);
        GlobalCallbacks::Get().sceneUnloading.Unregister(&RecordUnloaded);
        StopObjectModel();
        DestroyRuntimeSceneManager();
    }

    static RuntimeSceneManager& Manager() { return GetRuntimeSceneManager(); }

    // A root game object, created into the active scene.
    static GameObject& MakeRoot(const char* name) { return CreateGameObject(name, {"Transform"}); }

    // The child starts as a root of the active scene, like any new game object here, and leaves
    // the root list when SetParent puts it below the parent. It therefore never shows up in
    // RootNames afterwards.
    static GameObject& MakeChild(const char* name, GameObject& parent)
    {
        GameObject& child = CreateGameObject(name, {"Transform"});
        child.QueryTransform()->SetParent(parent.QueryTransform(), TransformParentMode::LocalPositionStays);
        return child;
    }

    // Root names from the front (newest) to the back (oldest).
    static std::vector<std::string> RootNames(const Scene& scene)
    {
        // The names keep the order that GetRootTransforms delivers. Nothing is sorted here,
        // because the tests compare the order as well as the content.
        dynamic_array<Transform*> roots(kMemDynamicArray);
        scene.GetRootTransforms(roots);
        std::vector<std::string> names;
        for (Transform* root : roots)
            names.emplace_back(root->GetName());
        return names;
    }
};

// With an empty name the build index picks the entry directly: index 0 gives level0 and
// sharedassets0.assets. With a name and index -1 the list is searched, and both "Second" and
// "Levels/Second" find entry 1, without the leading folder or the extension. A bad index fails
// silently, while an unknown name logs one error that quotes the name and the index.
TEST_F(RuntimeSceneManagerTest, ResolveSceneLoadInfoUsesBuildSettingsAndReportsUnknownScenes)
{
    BuildSettings* settings = ProduceObject<BuildSettings>();
    settings->scenes = {"Assets/Main.scene", "Assets/Levels/Second.scene"};
    settings->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    SetGlobalManager(ManagerContext::kBuildSettings, settings);
    const std::string unknownError =
        "Scene 'Missing' (-1) couldn't be loaded because it has not been added to the build settings or the "
        "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build "
        "Settings...";

    struct Case
    {
        const char* name;
        const char* scene;
        int buildIndex;
        bool ok;
        const char* path;
        const char* levelFile;
        const char* assetPath;
        int outIndex;
        const char* error; // exact logged text, or null for silence
    };
    const Case cases[] = {
        // By build index.
        {"first index", "", 0, true, "Assets/Main.scene", "level0", "sharedassets0.assets", 0, nullptr},
        {"index equal to count", "", 2, false, "", "", "", -1, nullptr},
        {"negative index", "", -7, false, "", "", "", -1, nullptr},
        // By name or path.
        {"by name", "Second", -1, true, "Assets/Levels/Second.scene", "level1", "sharedassets1.assets", 1, nullptr},
        {"by relative name", "Levels/Second", -1, true, "Assets/Levels/Second.scene", "level1",
         "sharedassets1.assets", 1, nullptr},
        {"unknown name", "Missing", -1, false, "", "", "", -1, unknownError.c_str()},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        SceneLoadInfo info;
        // The old value proves that a failed lookup empties the path, so a caller who reuses the
        // structure can't go on with the result of an earlier call.
        info.path = "stale";
        EXPECT_EQ(ResolveSceneLoadInfo(c.scene, c.buildIndex, info), c.ok) << c.name;
        if (c.ok)
        {
            EXPECT_EQ(info.path, c.path) << c.name;
            EXPECT_EQ(info.levelFile, c.levelFile) << c.name;
            EXPECT_EQ(info.assetPath, c.assetPath) << c.name;
            EXPECT_EQ(info.buildIndex, c.outIndex) << c.name;
        }
        else
        {
            EXPECT_TRUE(info.path.empty()) << c.name;
        }
        // The whole message list is compared, so an extra message fails the case just as a missing
        // one does.
        const std::vector<std::string> messages = log.GetMessages();
        if (c.error != nullptr)
            EXPECT_EQ(messages, std::vector<std::string>{c.error}) << c.name;
        else
            EXPECT_TRUE(messages.empty()) << c.name;
    }
}

// New roots go in at the front, so creating A, B and C gives C, B, A, and the oldest root is the
// one at the back. The test then takes B out and back in, and destroys C, checking the list after
// each step.
TEST_F(RuntimeSceneManagerTest, RootsJoinTheActiveSceneNewestFirstAndFollowParentChanges)
{
    Scene* scene = Manager().CreateEmptyActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(GetActiveSceneHandle(), scene->GetHandle());
    // A scene created at run time has no build index and gives -1. A handle that belongs to no
    // scene gives -1 too, so the result can't tell the two apart.
    EXPECT_EQ(GetSceneBuildIndexByHandle(scene->GetHandle()), -1);
    EXPECT_EQ(GetSceneBuildIndexByHandle(12345), -1);

    GameObject& a = MakeRoot("A");
    GameObject& b = MakeRoot("B");
    GameObject& c = MakeRoot("C");
    EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(scene->GetOldestRootTransform(), a.QueryTransform());

    // A root that becomes a child leaves the list; its scene is its root's.
    ASSERT_TRUE(b.QueryTransform()->SetParent(c.QueryTransform(), TransformParentMode::LocalPositionStays));
    EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"C", "A"}));
    // GetSceneInternal gives the transform's own scene entry, which a child doesn't have, while
    // GetScene still finds the scene through the root. Code that may be handed a child needs
    // GetScene.
    EXPECT_EQ(b.QueryTransform()->GetSceneInternal(), nullptr);
    EXPECT_EQ(b.QueryTransform()->GetScene(), scene);

    // Back to root: it rejoins its old root's scene at the front.
    ASSERT_TRUE(b.QueryTransform()->SetParent(nullptr, TransformParentMode::LocalPositionStays));
    EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"B", "C", "A"}));

    // A destroyed root leaves the list.
    DestroyObject(&c);
    EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"B", "A"}));
}

// The refusal must have no side effects: the scene stays loaded and active, its objects live on,
// and no unload is reported. The caller gets false and one warning that carries the scene's build
// index, -1 here.
TEST_F(RuntimeSceneManagerTest, UnloadingTheOnlyLoadedSceneWarnsAndKeepsIt)
{
    Scene* scene = Manager().CreateEmptyActiveScene();
    GameObject& root = MakeRoot("Kept");
    // The ID is kept so that the object can be looked up after the call without relying on the
    // reference still being valid.
    const int rootID = root.GetInstanceID();

    ScopedLogCapture log;
    EXPECT_FALSE(Manager().UnloadScene(scene));
    EXPECT_EQ(log.GetMessages(),
              std::vector<std::string>{"Unloading the last scene (build index: -1), is not supported. Please use "
                                       "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to "
                                       "another scene."});
    EXPECT_EQ(scene->GetLoadState(), SceneLoadState::Loaded);
    EXPECT_EQ(Manager().GetActiveScene(), scene);
    EXPECT_EQ(FindObjectInIDMap(rootID), &root);
    EXPECT_TRUE(s_Unloaded.empty());
}

// Unloading the active scene has to hand over before it is done: another loaded scene becomes
// active, its managers take the global table slots, and the objects of the unloaded scene are
// destroyed, children included. The scene's record is a separate matter and goes with RemoveScene.
TEST_F(RuntimeSceneManagerTest, UnloadingTheActiveSceneActivatesAnotherAndDestroysItsContent)
{
    Scene* first = Manager().CreateEmptyActiveScene();
    // Creating the second scene also activates it, so the two objects made below belong to it and
    // not to the first.
    Scene* second = Manager().CreateEmptyActiveScene();
    ASSERT_EQ(Manager().GetActiveScene(), second);
    GameObject& doomed = MakeRoot("Doomed");
    GameObject& child = MakeChild("Child", doomed);
    // IDs are read while the objects exist. After the unload the references dangle, and a lookup
    // by ID is the way left to show that the objects are gone.
    const int doomedID = doomed.GetInstanceID();
    const int childID = child.GetInstanceID();
    GameManager* manager = second->GetManager(kRenderSettingsSlot);
    ASSERT_NE(manager, nullptr);
    const int managerID = manager->GetInstanceID();
    // Drops what creating the two scenes reported, so that the list compared below holds just the
    // change caused by the unload.
    s_ActiveChanges.clear();

    EXPECT_TRUE(Manager().UnloadScene(second));

    EXPECT_EQ(Manager().GetActiveScene(), first);
    EXPECT_EQ(s_ActiveChanges, (std::vector<std::pair<int, int>>{{second->GetHandle(), first->GetHandle()}}));
    EXPECT_EQ(s_Unloaded, std::vector<int>{second->GetHandle()});
    EXPECT_EQ(FindObjectInIDMap(doomedID), nullptr);
    EXPECT_EQ(FindObjectInIDMap(childID), nullptr);
    EXPECT_EQ(FindObjectInIDMap(managerID), nullptr);
    // An instance ID of 0 marks an empty slot. The destroyed manager's ID must not stay behind in
    // the scene.
    EXPECT_EQ(second->GetManagerInstanceID(kRenderSettingsSlot), 0);
    // The global table must now point at the first scene's manager. Left alone, the slot would
    // still refer to the manager that was just destroyed.
    EXPECT_EQ(GetGlobalManager(Scene::kFirstManagerTableSlot + kRenderSettingsSlot),
              first->GetManager(kRenderSettingsSlot));
    EXPECT_EQ(second->GetLoadState(), SceneLoadState::NotLoaded);
    EXPECT_FALSE(second->HasRootTransforms());

    // The record stays until removed; a second unload has nothing to do.
    EXPECT_TRUE(Manager().ContainsScene(second));
    EXPECT_TRUE(Manager().UnloadScene(second));
    // Read before the removal, while the pointer still leads to a record.
    const int secondHandle = second->GetHandle();
    EXPECT_TRUE(Manager().RemoveScene(second));
    EXPECT_EQ(Manager().FindSceneByHandle(secondHandle), nullptr);
    EXPECT_FALSE(Manager().RemoveScene(second));
}

// Three kinds of request are refused: the scene that is already active, null, and a scene whose
// state is not Loaded. The single recorded change at the end shows that none of the refusals
// raised the callback.
TEST_F(RuntimeSceneManagerTest, SetActiveSceneRefusesUnloadedAndAlreadyActiveScenes)
{
    Scene* first = Manager().CreateEmptyActiveScene();
    Scene* second = Manager().CreateEmptyActiveScene();
    s_ActiveChanges.clear();

    EXPECT_FALSE(Manager().SetActiveScene(second));
    EXPECT_FALSE(Manager().SetActiveScene(nullptr));
    // The state is set by hand to stand for a load in progress, then put back, so the same scene
    // is refused first and accepted afterwards with nothing but its state changed.
    first->SetLoadState(SceneLoadState::Loading);
    EXPECT_FALSE(Manager().SetActiveScene(first));
    first->SetLoadState(SceneLoadState::Loaded);
    EXPECT_TRUE(Manager().SetActiveScene(first));
    EXPECT_EQ(s_ActiveChanges, (std::vector<std::pair<int, int>>{{second->GetHandle(), first->GetHandle()}}));
    EXPECT_EQ(GetGlobalManager(Scene::kFirstManagerTableSlot + kRenderSettingsSlot),
              first->GetManager(kRenderSettingsSlot));
}

// Survivors are kept as whole root objects. A kept root leaves its scene, so unloading that scene
// no longer reaches it, and its GetScene gives null from then on. A child is refused, whether
// passed as a game object or as its component, because it would have to leave its parent behind.
TEST_F(RuntimeSceneManagerTest, DontDestroyOnLoadKeepsRootsOnlyAndDropsDestroyedSurvivors)
{
    Scene* scene = Manager().CreateEmptyActiveScene();
    GameObject& parent = MakeRoot("Parent");
    GameObject& child = MakeChild("Child", parent);
    {
        ScopedLogCapture log;
        EXPECT_FALSE(Manager().DontDestroyOnLoad(&child));
        EXPECT_FALSE(Manager().DontDestroyOnLoad(child.QueryTransform()));
        // Both refused calls log the same text, hence the list of two equal entries.
        EXPECT_EQ(log.GetMessages(),
                  std::vector<std::string>(
                      2, "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."));
    }
    EXPECT_TRUE(Manager().GetDontDestroyOnLoadIDs().empty());

    GameObject& first = MakeRoot("First");
    GameObject& second = MakeRoot("Second");
    GameObject& third = MakeRoot("Third");
    EXPECT_TRUE(Manager().DontDestroyOnLoad(&first));
    // By a component: its game object survives.
    EXPECT_TRUE(Manager().DontDestroyOnLoad(second.QueryTransform()));
    EXPECT_TRUE(Manager().DontDestroyOnLoad(&third));
    EXPECT_EQ(RootNames(*scene), std::vector<std::string>{"Parent"});
    EXPECT_EQ(first.QueryTransform()->GetScene(), nullptr);

    // The set receives the instance IDs of the surviving game objects. Parent was never passed to
    // the call successfully and must not appear in it.
    InstanceIDSet survivors;
    Manager().CollectDontDestroyOnLoadObjects(survivors);
    for (GameObject* gameObject : {&first, &second, &third})
        EXPECT_EQ(survivors.count(gameObject->GetInstanceID()), 1u) << gameObject->GetName();
    EXPECT_EQ(survivors.count(parent.GetInstanceID()), 0u);

    // A destroyed survivor is replaced by the last one in the list.
    const int secondID = second.GetInstanceID();
    const int thirdID = third.GetInstanceID();
    // The list holds first, second and third in this order. When the first drops out, third moves
    // into position 0 and second stays at position 1, which gives third, second. The order of
    // survivors is therefore not stable.
    DestroyObject(&first);
    Manager().CollectDontDestroyOnLoadObjects(survivors);
    EXPECT_EQ(std::vector<int>(Manager().GetDontDestroyOnLoadIDs().begin(), Manager().GetDontDestroyOnLoadIDs().end()),
              (std::vector<int>{thirdID, secondID}));
    EXPECT_EQ(survivors.count(thirdID), 1u);
}

// Removing all scenes leaves the objects themselves to the caller. Left still exists afterwards
// but belongs to no scene, while the managers of the scenes are destroyed and the survivor list is
// kept.
TEST_F(RuntimeSceneManagerTest, SurvivorsKeepTheirObjectsWhenAllScenesAreUnloaded)
{
    Scene* first = Manager().CreateEmptyActiveScene();
    Scene* second = Manager().CreateEmptyActiveScene();
    GameObject& kept = MakeRoot("Kept");
    GameObject& left = MakeRoot("Left");
    ASSERT_TRUE(Manager().DontDestroyOnLoad(&kept));
    // Handles and the manager ID are copied beforehand, because the scenes no longer exist after
    // the call. The handles are in creation order, which is also the order in which the unloads
    // must be reported.
    const std::vector<int> handles{first->GetHandle(), second->GetHandle()};
    const int firstManagerID = first->GetManagerInstanceID(kRenderSettingsSlot);

    // The single load destroys the other objects itself; the scenes only
    // drop their roots and managers.
    Manager().UnloadAllScenes();

    EXPECT_EQ(s_Unloaded, handles);
    EXPECT_EQ(Manager().GetSceneCount(), 0u);
    EXPECT_EQ(Manager().GetActiveScene(), nullptr);
    // Handle 0 stands for no active scene.
    EXPECT_EQ(GetActiveSceneHandle(), 0);
    EXPECT_EQ(left.QueryTransform()->GetSceneInternal(), nullptr);
    // The link must be released too. A root still linked would hold on to the list of a scene that
    // is gone.
    EXPECT_FALSE(left.QueryTransform()->GetSceneRootLink().IsLinked());
    EXPECT_EQ(FindObjectInIDMap(firstManagerID), nullptr);
    InstanceIDSet survivors;
    Manager().CollectDontDestroyOnLoadObjects(survivors);
    EXPECT_EQ(survivors.count(kept.GetInstanceID()), 1u);
}

// The source's roots go in front as a block and keep their order: S2, S1 before T2, T1 gives S2,
// S1, T2, T1. The target's oldest root stays the oldest.
TEST_F(RuntimeSceneManagerTest, MergeMovesRootsInFrontOfTheTargetAndRemovesTheSource)
{
    Scene* target = Manager().CreateEmptyActiveScene();
    GameObject& t1 = MakeRoot("T1");
    MakeRoot("T2");
    Scene* source = Manager().CreateEmptyActiveScene();
    MakeRoot("S1");
    MakeRoot("S2");
    const int sourceHandle = source->GetHandle();

    EXPECT_TRUE(Manager().MergeSceneAndUnload(source, target));

    EXPECT_EQ(RootNames(*target), (std::vector<std::string>{"S2", "S1", "T2", "T1"}));
    EXPECT_EQ(Manager().FindSceneByHandle(sourceHandle), nullptr);
    // The source was created last and so was the active scene. Its removal makes the target take
    // over.
    EXPECT_EQ(Manager().GetActiveScene(), target);
    EXPECT_EQ(target->GetOldestRootTransform(), t1.QueryTransform());
    // Being in the target's list is not enough. Each moved transform must also name the target as
    // its scene, or later parent changes would work on the wrong list.
    dynamic_array<Transform*> roots(kMemDynamicArray);
    target->GetRootTransforms(roots);
    for (Transform* root : roots)
        EXPECT_EQ(root->GetScene(), target) << root->GetName();
    // A scene can't be merged into itself, since it would be removed along with its own roots.
    EXPECT_FALSE(Manager().MergeSceneAndUnload(target, target));
}

// The target transform takes over the place of the one it replaces, including the scene, so To
// moves out of the scene it was created in. Stays shows that the other roots of that scene are not
// touched.
TEST_F(RuntimeSceneManagerTest, MergedTransformJoinsTheSceneOfTheTransformItReplaces)
{
    Scene* fromScene = Manager().CreateEmptyActiveScene();
    GameObject& from = MakeRoot("From");
    Scene* toScene = Manager().CreateEmptyActiveScene();
    GameObject& to = MakeRoot("To");
    MakeRoot("Stays");

    MergeTransformInto(*from.QueryTransform(), *to.QueryTransform(), false);

    EXPECT_EQ(to.QueryTransform()->GetSceneInternal(), fromScene);
    EXPECT_EQ(RootNames(*toScene), std::vector<std::string>{"Stays"});
    // Counting the name checks that To was linked exactly once, and doesn't depend on what else is
    // in the list or where.
    const std::vector<std::string> fromRoots = RootNames(*fromScene);
    EXPECT_EQ(std::count(fromRoots.begin(), fromRoots.end(), "To"), 1) << fromRoots.size();
}

// The scene already has a manager from its creation. The queue brings two more of the same class,
// and the first one queued takes the slot while the second is reported, so the order of the queue
// decides.
TEST_F(RuntimeSceneManagerTest, SecondLoadedManagerOfAClassIsReportedAndTheFirstKept)
{
    Scene* scene = Manager().CreateEmptyActiveScene();
    Object* first = Produce(StandInRenderSettings::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default);
    Object* second = Produce(StandInRenderSettings::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    AwakeFromLoadQueue queue(kMemDynamicArray);
    queue.Add(*first);
    queue.Add(*second);

    ScopedLogCapture log;
    scene->AssignSceneManagers(queue);

    EXPECT_EQ(log.GetMessages(), std::vector<std::string>{"Multiple managers are loaded of type: RenderSettings"});
    EXPECT_EQ(scene->GetManagerInstanceID(kRenderSettingsSlot), first->GetInstanceID());
    // Slots whose class is not registered stay empty.
    EXPECT_EQ(scene->GetManagerInstanceID(0), 0);
    EXPECT_EQ(scene->GetManager(7), nullptr);
}

// An empty queue doesn't leave the old manager in place: the slot gets a newly produced one, which
// the changed instance ID shows. IDs of scene managers must not be kept across this call.
TEST_F(RuntimeSceneManagerTest, AssignSceneManagersProducesMissingManagers)
{
    Scene* scene = Manager().CreateEmptyActiveScene();
    const int previous = scene->GetManagerInstanceID(kRenderSettingsSlot);
    AwakeFromLoadQueue empty(kMemDynamicArray);

    scene->AssignSceneManagers(empty);

    GameManager* manager = scene->GetManager(kRenderSettingsSlot);
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(manager->GetInstanceID(), previous);
    EXPECT_EQ(manager->GetClassID(), StandInRenderSettings::kClassID);
}

// Two objects of the same class are tracked, and just the one held by a scene gets marked.
// Reachability comes from the scene's slot and not from the class.
TEST_F(RuntimeSceneManagerTest, SceneManagersAreReportedReachable)
{
    Scene* scene = Manager().CreateEmptyActiveScene();
    Object* loose = Produce(StandInRenderSettings::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default);
    const int managerID = scene->GetManagerInstanceID(kRenderSettingsSlot);
    UnusedAssetCollector collector;
    collector.Track(managerID);
    collector.Track(loose->GetInstanceID());

    GlobalCallbacks::Get().unusedAssetCollection.Invoke(collector);

    EXPECT_TRUE(collector.IsMarked(managerID));
    EXPECT_FALSE(collector.IsMarked(loose->GetInstanceID()));
}

TEST(EngineRandomStateTest, SeedWordsFollowTheRecurrenceModulo32Bits)
{
    // With seed 1 the words are 1, then 1812433253 + 1 = 1812433254, then 88293849 + 1812433254 =
    // 1900727103. Seed 0xFFFFFFFF acts as -1, so its last word is 1900727103 - 1790253981 =
    // 110473122. Seed 0 leaves just the added constants, so the state is still not all zero, from
    // which an xorshift generator could never move on.
    struct Case
    {
        std::uint32_t seed;
        std::uint32_t words[4];
    };
    // word1 = t*1812433253 + 1, word2 = t*88293849 + 1812433254,
    // word3 = t*1790253981 + 1900727103, all modulo 2^32.
    const Case cases[] = {
        {0u, {0u, 1u, 1812433254u, 1900727103u}},
        {1u, {1u, 1812433254u, 1900727103u, 3690981084u}},
        {12345u, {12345u, 2003863422u, 878305975u, 684417332u}},
        {0xFFFFFFFFu, {0xFFFFFFFFu, 2482534044u, 1724139405u, 110473122u}},
    };
    for (const Case& c : cases)
    {
        EngineRandomState state{};
        SeedRandomState(state, c.seed);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(state.words[i], c.words[i]) << "seed " << c.seed << " word " << i;
    }
}

TEST(EngineRandomStateTest, DrawIsTheXorshift128Step)
{
    // The generator's published start state and its first output.
    EngineRandomState state{{123456789u, 362436069u, 521288629u, 88675123u}};
    EXPECT_EQ(DrawRandomState(state), 3701687786u);
    // The words move down one place, so the old word 1 is now word 0, and the new output is stored
    // as word 3.
    EXPECT_EQ(state.words[0], 362436069u);
    EXPECT_EQ(state.words[3], 3701687786u);
}
} // namespace
