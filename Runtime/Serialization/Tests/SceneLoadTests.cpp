// The loading pipeline end to end: global managers, then scene files loaded
// through the runtime scene manager and the preload manager, synchronously
// and frame by frame.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Scene.h"
#include "Runtime/Objects/Tests/TestComponents.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/SceneUnloading.h"
#include "Runtime/Player/UnusedAssetCollector.h"
#include "Runtime/Serialization/AwakeFromLoadQueue.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/Tests/PersistentTestSupport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

namespace
{
// Every FinishLoad the scene's own classes report, in call order.
struct WakeRecord
{
    int instanceID;
    int classID;
    // The real load mode for UpdatingBehaviour; objects recorded through the fixture's hook have 0
    // here and false below.
    int mode;
    // Whether the component's transform was already a root of some scene.
    bool transformInScene;
};
// One log for two sources, the behaviours' own FinishLoad and the fixture's hook, so the order of
// its entries is the order of waking across both. It outlives a test and has to be cleared.
std::vector<WakeRecord>& WakeLog()
{
    static std::vector<WakeRecord> s_Log;
    return s_Log;
}

// Levels received by the OnLevelWasLoaded handler, by receiver.
std::map<int, int>& LevelsLoaded()
{
    // Keyed by receiver, so the size tells how many objects heard the message; a repeated message
    // overwrites the level and is not counted.
    static std::map<int, int> s_Levels;
    return s_Levels;
}

// A behaviour that joins the per-frame update list (class id 108, whose
// folder is not built) and counts its updates.
class UpdatingBehaviour final : public Behaviour
{
public:
    static constexpr int kClassID = 108;
    int updateCount = 0;

    int GetClassID() const override { return kClassID; }
    // Notes the state of the transform at the moment of waking. Looking later would not do, since
    // the transforms have joined their scene by the end of the load in any case.
    void FinishLoad(AwakeFromLoadMode mode) override
    {
        Behaviour::FinishLoad(mode);
        const Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->QueryTransform() : nullptr;
        WakeLog().push_back(
            {GetInstanceID(), kClassID, int(mode), transform != nullptr && transform->GetScene() != nullptr});
    }
    void Update() override { ++updateCount; }
    // The node is a member and is linked directly into the manager's list, so it has to be
    // unlinked before the behaviour's memory goes.
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_UpdateNode, 0); }
    void RemoveFromManager() override { m_UpdateNode.Unlink(); }

    static Object* Produce(MemoryLabel label, ObjectCreationMode)
    {
        // Memory comes from the labelled allocator and the object is built in place. A failed
        // allocation returns null without running a constructor.
        void* memory = LabelledNew(sizeof(UpdatingBehaviour), label, 16, "", 0);
        return memory != nullptr ? new (memory) UpdatingBehaviour(label) : nullptr;
    }
    // Changes the existing registration of class 108 so that loading a file creates this class.
    // Size and factory belong together: the record has to describe what Produce really allocates.
    static void InstallFactory()
    {
        RTTI* record = FindRTTIByClassID(kClassID);
        ASSERT_NE(record, nullptr);
        record->factory = &Produce;
        record->size = int(sizeof(UpdatingBehaviour));
    }

protected:
    explicit UpdatingBehaviour(MemoryLabel label) : Behaviour(label) {}
    ~UpdatingBehaviour() override = default;

private:
    BehaviourListNode m_UpdateNode{this};
};

void RecordLevelWasLoaded(Object* receiver, int, MessageData& data)
{
    // The message carries the level as an int, matching the kMessageArgInt given at registration.
    LevelsLoaded()[receiver->GetInstanceID()] = data.GetInt();
}

// Snapshot of the awake queue as the scene-loaded-before-wake callbacks see it.
std::vector<std::vector<int>>& AwakeBucketsSeen()
{
    static std::vector<std::vector<int>> s_Buckets;
    return s_Buckets;
}
void RecordAwakeQueue(int, AwakeFromLoadQueue& queue, int)
{
    // Starts afresh on each call, so the snapshot describes the latest load. Class ids are copied
    // because the queue is emptied once the objects wake.
    AwakeBucketsSeen().assign(AwakeFromLoadQueue::kBucketCount, {});
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
    {
        for (const AwakeFromLoadQueue::Item& item : queue.GetBucketItems(bucket))
            AwakeBucketsSeen()[std::size_t(bucket)].push_back(item.classID);
    }
}

// Counts the level changes the audio module is told about.
class CountingAudio final : public IAudio
{
public:
    int levelChanges = 0;
    void SetPause(bool) override {}
    void SetPlayerPause(bool) override {}
    void FixedUpdate() override {}
    void Update() override {}
    void RefreshVideoTextures() override {}
    void UpdateVideoTextures() override {}
    // The one callback that counts. The others do nothing and return neutral values, just enough
    // to satisfy the interface.
    void NotifyVideoTexturesSceneLoad() override { ++levelChanges; }
    void NotifyVideoTexturesA() override {}
    void NotifyVideoTexturesB() override {}
    AudioClip* CreateAudioClipFromWWW(WWW*, bool, bool, int) override { return nullptr; }
    bool IsFormatSupportedByPlatform(const char*) override { return false; }
    AudioKit::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour*) override { return nullptr; }
    void DestroyAudioCustomFilter(AudioCustomFilter*) override {}
    AudioKit::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter*) override { return nullptr; }
    int SetBypassOnDSP(AudioKit::DSP*, bool) override { return 0; }
    void ApplyAudioSettings(int) override {}
    bool SetOutputDevice(const void*) override { return false; }
    void SetInputDeviceId(const void*) override {}
    int GetNumDrivers() override { return 0; }
    bool IsAudioDisabled() override { return true; }
};

// A clock that stands still, so frame budgets never run out.
std::uint64_t StoppedClock(void*)
{
    // With a constant time the elapsed time is zero, so a step stops because its work is done or
    // has to wait, not because a budget ran out.
    return 0;
}

// Gives each test a full set of files (global managers, shared assets and one level) and an empty
// active start scene. The files are made by building live objects, writing them and destroying
// them again.
class SceneLoadTest : public PersistentTest
{
protected:
    void SetUp() override
    {
        // These logs are function statics, so they would still hold the entries of the previous
        // test.
        WakeLog().clear();
        LevelsLoaded().clear();
        AwakeBucketsSeen().clear();
        SetTimeSinceStartupClock(&StoppedClock, nullptr);
        StandInRenderSettings::Register();
        PersistentTest::SetUp();
        // The level manager reports into the same log as the behaviours.
        GetFinishLoadHook() = [](Object& object) {
            WakeLog().push_back({object.GetInstanceID(), object.GetClassID(), 0, false});
        };
        RegisterMessageHandler(UpdatingBehaviour::kClassID, kOnLevelWasLoaded, &RecordLevelWasLoaded, kMessageArgInt);
        // The table is built from the registered handlers, so it has to come after the
        // registration above.
        BuildMessageHandlerTable();
        InstallTestComponentFactories();
        UpdatingBehaviour::InstallFactory();
        // A fresh manager: no scenes or survivors of earlier tests.
        if (GetRuntimeSceneManagerPtr() != nullptr)
            DestroyRuntimeSceneManager();
        CreateRuntimeSceneManager();
        GlobalCallbacks::Get().sceneLoadedBeforeWake.Register(&RecordAwakeQueue);

        WriteManagerFiles();
        WriteSharedAssets();
        // Writing comes before loading the global managers, because each of the three writers ends
        // by destroying the objects it made.
        WriteLevel("level0");
        // Both calls return an error text, so an empty string means success. The essential
        // managers come first, then the rest from the same file together with its assets file.
        ASSERT_EQ(LoadEssentialGlobalManagers(Path("globalgamemanagers").c_str()), "");
        ASSERT_EQ(LoadGlobalManagers(Path("globalgamemanagers").c_str(), Path("globalgamemanagers.assets").c_str(), -1),
                  "");
        m_StartScene = GetRuntimeSceneManager().CreateEmptyActiveScene();
        // Loading the managers wakes objects too. Their entries go, so that a test sees just what
        // its own load adds.
        WakeLog().clear();
    }

    void TearDown() override
    {
        // The loading thread is stopped first; everything after this line takes away things it
        // might still be using.
        ShutdownPreloadManager();
        DestroyPreloadManager();
        GlobalCallbacks::Get().sceneLoadedBeforeWake.Unregister(&RecordAwakeQueue);
        GetFinishLoadHook() = nullptr;
        SetIAudio(nullptr);
        // Objects go while the scene manager still exists, because the transforms to be destroyed
        // belong to its scenes.
        DestroyEverything();
        DestroyRuntimeSceneManager();
        PersistentTest::TearDown();
        SetTimeSinceStartupClock(nullptr, nullptr);
        CreateRuntimeSceneManager();
    }

    // Works in two passes: game objects with their hierarchies first, then whatever objects are
    // left. Objects derived from GameManager survive the second pass.
    static void DestroyEverything()
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfClassID(GameObject::kClassID, objects, ObjectOrder::ByInstanceID);
        // Ids first: destroying a parent frees its children's objects.
        std::vector<int> ids;
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        for (int id : ids)
        {
            // Destroying "Root" takes "Child" with it. The id of "Child" then finds nothing, where
            // a stored pointer would dangle.
            if (Object* alive = FindObjectInIDMap(id))
                DestroyObject(alive, true);
        }
        objects.clear();
        FindObjectsOfClassID(Object::kClassID, objects, ObjectOrder::ByInstanceID);
        for (Object* object : objects)
        {
            if (!object->IsDerivedFrom(GameManager::kClassID))
                DestroyObjectHighLevel(object);
        }
    }

    void WriteManagerFiles()
    {
        SerializedFileWriter managers;
        AddEssentialManagers(managers);
        ASSERT_TRUE(managers.WriteToFile(Path("globalgamemanagers")));

        SerializedFileWriter assets;
        assets.AddObject(*Make<PreloadData>(), 1);
        ASSERT_TRUE(assets.WriteToFile(Path("globalgamemanagers.assets")));
        DestroyEverything();
    }

    // A PreloadData at local id 1 that lists the asset at local id 2.
    void WriteSharedAssets()
    {
        SerializedFileWriter writer;
        TestAsset* asset = MakeAsset("shared", 42);
        // The preload data is written before the asset it points to, so the asset's local id has
        // to be known to the writer already for the reference to resolve.
        writer.DeclareObject(*asset, 2);
        auto* preload = Make<PreloadData>();
        preload->m_Assets.push_back(PPtr<Object>(asset));
        writer.AddObject(*preload, 1);
        writer.AddObject(*asset, 2);
        ASSERT_TRUE(writer.WriteToFile(Path("sharedassets0.assets")));
        DestroyEverything();
    }

    // "Root" (Transform, UpdatingBehaviour, MeshFilter) with a child "Child"
    // (Transform, UpdatingBehaviour), a second root "Other" (Transform), and
    // a RenderSettings. The behaviours get the lowest local ids, so only the
    // awake order puts them last.
    void WriteLevel(const char* name, const SerializedWriterOptions& options = SerializedWriterOptions())
    {
        GameObject& root = CreateGameObject("Root", {"Transform"});
        GameObject& child = CreateGameObject("Child", {"Transform"});
        GameObject& other = CreateGameObject("Other", {"Transform"});
        // Makes "Child" a non-root, so a correct load yields two root transforms from three game
        // objects.
        ASSERT_TRUE(child.QueryTransform()->SetParent(root.QueryTransform(), TransformParentMode::LocalPositionStays));
        Orvan::Component* rootBehaviour = AddComponent(root, UpdatingBehaviour::kClassID);
        Orvan::Component* childBehaviour = AddComponent(child, UpdatingBehaviour::kClassID);
        Orvan::Component* meshFilter = AddComponent(root, TestMeshFilter::kClassID);
        ASSERT_NE(rootBehaviour, nullptr);
        ASSERT_NE(childBehaviour, nullptr);
        ASSERT_NE(meshFilter, nullptr);
        Object* settings = Produce(StandInRenderSettings::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default);

        // Position decides the local id: the behaviours get 1 and 2, the mesh filter 3, the game
        // objects 4 to 6, the transforms 7 to 9 and the settings 10. A load that woke objects in
        // file order would start with the behaviours.
        const std::vector<Object*> objects = {rootBehaviour,          childBehaviour,
                                              meshFilter,             &root,
                                              &child,                 &other,
                                              root.QueryTransform(),  child.QueryTransform(),
                                              other.QueryTransform(), settings};
        SerializedFileWriter writer(options);
        // All objects are declared before the first one is written. Game objects and components
        // point at each other, so no order of writing would have each target known in time.
        for (std::size_t i = 0; i < objects.size(); ++i)
            writer.DeclareObject(*objects[i], LocalIdentifierInFileType(i + 1));
        for (std::size_t i = 0; i < objects.size(); ++i)
            writer.AddObject(*objects[i], LocalIdentifierInFileType(i + 1));
        ASSERT_TRUE(writer.WriteToFile(Path(name)));
        DestroyEverything();
        // Objects may have logged themselves while the level was being built, and those entries do
        // not belong to a load.
        WakeLog().clear();
    }

    // Loads synchronously, so the returned scene is in its final state. It stays null if the call
    // produced no scene, which the callers check before using it.
    Scene* LoadLevel(LoadSceneMode mode, const char* name = "level0")
    {
        Scene* scene = nullptr;
        EXPECT_TRUE(GetRuntimeSceneManager().LoadScene(name, Path(name).c_str(), Path("sharedassets0.assets").c_str(),
                                                       GUID(), 0, mode, &scene));
        return scene;
    }

    // Searches all loaded scenes, not one, so the count grows with each level that stays in
    // memory.
    static std::vector<GameObject*> GameObjectsNamed(const char* name)
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfClassID(GameObject::kClassID, objects, ObjectOrder::ByInstanceID);
        std::vector<GameObject*> out;
        for (Object* object : objects)
        {
            if (std::string(object->GetName()) == name)
                out.push_back(static_cast<GameObject*>(object));
        }
        return out;
    }

    static std::vector<std::string> RootNames(const Scene& scene)
    {
        dynamic_array<Transform*> roots(kMemTempAlloc);
        scene.GetRootTransforms(roots);
        std::vector<std::string> names;
        for (Transform* root : roots)
            names.push_back(root->GetGameObjectPtr() != nullptr ? root->GetGameObjectPtr()->GetName() : "<none>");
        // Sorted, so that a comparison depends on which roots there are and not on their order
        // within the scene.
        std::sort(names.begin(), names.end());
        return names;
    }

    static int TotalUpdates()
    {
        int total = 0;
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfClassID(UpdatingBehaviour::kClassID, objects, ObjectOrder::ByInstanceID);
        for (Object* object : objects)
            total += static_cast<UpdatingBehaviour*>(object)->updateCount;
        return total;
    }

    Scene* m_StartScene = nullptr;
};

// What the console prints while it lives.
class ConsoleTextCapture
{
public:
    ConsoleTextCapture()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // Cleared before the hook is set, so that a line printed right after the installation is
        // not lost.
        Store().clear();
        SetConsoleHook(&Record);
    }
    ~ConsoleTextCapture() { SetConsoleHook(nullptr); }
    static std::string Text()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Store();
    }

private:
    static std::string& Store()
    {
        static std::string s_Text;
        return s_Text;
    }
    // The loading thread prints too (the unused-asset collection's report).
    static std::mutex& Mutex()
    {
        static std::mutex s_Mutex;
        return s_Mutex;
    }
    static bool Record(int, const char* format, va_list args)
    {
        char line[512];
        // Formats into a local buffer before taking the lock. A line longer than 511 characters is
        // cut, never written past the buffer.
        std::vsnprintf(line, sizeof(line), format, args);
        std::lock_guard<std::mutex> lock(Mutex());
        Store() += line;
        return false;
    }
};

TEST_F(SceneLoadTest, SingleLoadWakesTheSceneInAwakeOrder)
{
    ConsoleTextCapture console;
    ScopedLogCapture log;
    // Nothing in the scene refers to the shared asset: a hook holds it
    // through the unused-asset collection that ends a single load.
    static int s_SharedAssetID;
    s_SharedAssetID = GetPersistentManager().InstanceIDFromPathAndLocalID(Path("sharedassets0.assets").c_str(), 2);
    void (*keepSharedAsset)(UnusedAssetCollector&) = [](UnusedAssetCollector& collector) {
        UnusedAssetCollector::MarkInstanceID(s_SharedAssetID, collector);
    };
    GlobalCallbacks::Get().unusedAssetCollection.Register(keepSharedAsset);
    Scene* scene = LoadLevel(LoadSceneMode::Single);
    // Unregistered before the first assertion that can leave the test, so that a failure does not
    // leave the hook active for later tests.
    GlobalCallbacks::Get().unusedAssetCollection.Unregister(keepSharedAsset);
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(ConsoleTextCapture::Text().find("UnloadTime: "), std::string::npos);

    // The queue held the manager, the game objects, the transforms and the
    // components in their buckets.
    ASSERT_EQ(AwakeBucketsSeen().size(), std::size_t(AwakeFromLoadQueue::kBucketCount));
    EXPECT_EQ(AwakeBucketsSeen()[0], std::vector<int>{StandInRenderSettings::kClassID});
    EXPECT_EQ(AwakeBucketsSeen()[1], std::vector<int>(3, GameObject::kClassID));
    EXPECT_EQ(AwakeBucketsSeen()[2], std::vector<int>(3, Transform::kClassID));
    // The two behaviours and the mesh filter share this bucket. Just the count is compared, so the
    // test does not fix their order within it.
    EXPECT_EQ(AwakeBucketsSeen()[11].size(), 3u);

    // The manager woke first; the behaviours after the transforms had
    // joined the scene, with the loaded mode.
    ASSERT_EQ(WakeLog().size(), 3u);
    EXPECT_EQ(WakeLog()[0].classID, StandInRenderSettings::kClassID);
    for (std::size_t i = 1; i < WakeLog().size(); ++i)
    {
        EXPECT_EQ(WakeLog()[i].classID, UpdatingBehaviour::kClassID);
        EXPECT_EQ(WakeLog()[i].mode, int(AwakeFromLoadMode::LoadedFromFile));
        // A behaviour may look at its scene when it wakes, which works because the transforms in
        // bucket 2 were handled before bucket 11.
        EXPECT_TRUE(WakeLog()[i].transformInScene);
    }
    const std::vector<TestMeshFilter*> meshFilters = [] {
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfClassID(TestMeshFilter::kClassID, objects, ObjectOrder::ByInstanceID);
        std::vector<TestMeshFilter*> out;
        for (Object* object : objects)
            out.push_back(static_cast<TestMeshFilter*>(object));
        return out;
    }();
    EXPECT_EQ(meshFilters.size(), 1u);

    // The scene replaced the start scene, is active, and holds the two roots.
    EXPECT_EQ(scene->GetLoadState(), SceneLoadState::Loaded);
    EXPECT_EQ(GetRuntimeSceneManager().GetActiveScene(), scene);
    // Back to one scene: the start scene made in SetUp was unloaded by the single load.
    EXPECT_EQ(GetRuntimeSceneManager().GetSceneCount(), 1u);
    EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"Other", "Root"}));
    EXPECT_NE(scene->GetManager(1), nullptr);

    // The preloaded shared asset is integrated.
    const int assetID = GetPersistentManager().InstanceIDFromPathAndLocalID(Path("sharedassets0.assets").c_str(), 2);
    auto* asset = ObjectCast<TestAsset>(FindObjectInIDMap(assetID));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->m_Number, 42);
    // Exactly one, although the asset is loaded as a preload and then passes through the
    // unused-asset collection.
    EXPECT_EQ(asset->m_FinishLoadCount, 1);

    // Both behaviours are in the update list and heard of the level.
    GetBehaviourManager().Update();
    // Two behaviours with one update each. A behaviour linked twice would give three, a missing
    // one would give one.
    EXPECT_EQ(TotalUpdates(), 2);
    EXPECT_EQ(LevelsLoaded().size(), 2u);
    for (const auto& [receiver, level] : LevelsLoaded())
        EXPECT_EQ(level, 0) << receiver;
}

TEST_F(SceneLoadTest, FramesHoldTheSceneAtNinetyPercentUntilActivationIsAllowed)
{
    Scene* scene = nullptr;
    PreloadManagerOperation* operation = GetRuntimeSceneManager().LoadSceneAsync(
        "level0", Path("level0").c_str(), Path("sharedassets0.assets").c_str(), GUID(), 0,
        LoadSceneMode::Additive, false, &scene);
    ASSERT_NE(operation, nullptr);
    // Set before the operation is performed, so that no step can activate the scene first.
    operation->SetAllowSceneActivation(false);
    // Performed here rather than on the loading thread, so every frame below
    // sees the same state.
    ASSERT_TRUE(GetPreloadManager().PerformNextOperation());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);

    // Four frames are more than the one-frame wait of a normal activation, so what holds the scene
    // back here is the missing permission.
    for (int frame = 0; frame < 4; ++frame)
    {
        GetPreloadManager().UpdateIntegration();
        EXPECT_FALSE(operation->IsDone()) << frame;
        EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f) << frame;
        EXPECT_EQ(scene->GetLoadState(), SceneLoadState::Loading) << frame;
    }
    EXPECT_TRUE(GameObjectsNamed("Root").empty());

    operation->SetAllowSceneActivation(true);
    // One step is enough now, because the assets were integrated during the frames above.
    GetPreloadManager().UpdateIntegration();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(scene->GetLoadState(), SceneLoadState::Loaded);
    EXPECT_EQ(GameObjectsNamed("Root").size(), 1u);
    // Additive: the start scene stays active and the new one is kept beside it.
    EXPECT_EQ(GetRuntimeSceneManager().GetActiveScene(), m_StartScene);
    EXPECT_EQ(GetRuntimeSceneManager().GetSceneCount(), 2u);
    // No level message for an additive load.
    EXPECT_TRUE(LevelsLoaded().empty());
    // The asynchronous call gave the test a reference of its own; it is returned after the last
    // look at the operation.
    operation->Release();
}

TEST_F(SceneLoadTest, ActivationWaitsOneFrameAfterTheAssetsAreIntegrated)
{
    Scene* scene = nullptr;
    PreloadManagerOperation* operation = GetRuntimeSceneManager().LoadSceneAsync(
        "level0", Path("level0").c_str(), Path("sharedassets0.assets").c_str(), GUID(), 0, LoadSceneMode::Single,
        false, &scene);
    ASSERT_NE(operation, nullptr);
    ASSERT_TRUE(GetPreloadManager().PerformNextOperation());
    GetPreloadManager().UpdateIntegration();
    // The first step takes in the preloaded assets but leaves the scene alone. The second step
    // activates it, even though nothing was left to wait for.
    EXPECT_FALSE(operation->IsDone());
    GetPreloadManager().UpdateIntegration();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(GetRuntimeSceneManager().GetActiveScene(), scene);
    operation->Release();
}

TEST_F(SceneLoadTest, SingleLoadKeepsDontDestroyOnLoadRootsAndAdditiveKeepsTheScene)
{
    ASSERT_NE(LoadLevel(LoadSceneMode::Single), nullptr);
    std::vector<GameObject*> roots = GameObjectsNamed("Root");
    ASSERT_EQ(roots.size(), 1u);
    GameObject* survivor = roots[0];
    // Ids instead of pointers, because most of these objects are destroyed by the next load and a
    // lookup by id is still valid then.
    const int survivorID = survivor->GetInstanceID();
    const int childID = GameObjectsNamed("Child")[0]->GetInstanceID();
    const int otherID = GameObjectsNamed("Other")[0]->GetInstanceID();
    // Created in the active scene without coming from a file, to show that a single load removes
    // such objects as well.
    const int runtimeID = CreateGameObject("Runtime", {"Transform"}).GetInstanceID();
    ASSERT_TRUE(GetRuntimeSceneManager().DontDestroyOnLoad(survivor));
    CountingAudio audio;
    // Installed after the first load, so that the count covers just the second one. The object is
    // local to the test, and TearDown takes it out of the slot.
    SetIAudio(&audio);

    Scene* second = LoadLevel(LoadSceneMode::Single);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(audio.levelChanges, 1);
    // The survivor and its child stay, with their hide flags as before; the
    // rest of the previous scene and the run-time object are gone.
    ASSERT_NE(FindObjectInIDMap(survivorID), nullptr);
    EXPECT_NE(FindObjectInIDMap(childID), nullptr);
    EXPECT_EQ(FindObjectInIDMap(survivorID)->GetHideFlags(), 0);
    EXPECT_EQ(FindObjectInIDMap(otherID), nullptr);
    EXPECT_EQ(FindObjectInIDMap(runtimeID), nullptr);
    // The survivor and the new scene's own "Root". The survivor is not among the roots of the new
    // scene, which the next check shows.
    EXPECT_EQ(GameObjectsNamed("Root").size(), 2u);
    EXPECT_EQ(RootNames(*second), (std::vector<std::string>{"Other", "Root"}));

    // An additive load keeps everything of the scene before it.
    Scene* third = LoadLevel(LoadSceneMode::Additive);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(FindObjectInIDMap(survivorID), nullptr);
    // Three roots of that name: the survivor, the second scene's and the third's. "Other" exists
    // twice, because the first scene's copy was destroyed.
    EXPECT_EQ(GameObjectsNamed("Root").size(), 3u);
    EXPECT_EQ(GameObjectsNamed("Other").size(), 2u);
    EXPECT_EQ(RootNames(*second), (std::vector<std::string>{"Other", "Root"}));
    EXPECT_EQ(RootNames(*third), (std::vector<std::string>{"Other", "Root"}));
    EXPECT_EQ(GetRuntimeSceneManager().GetActiveScene(), second);
    // Still one, so an additive load does not count as a change of level for the audio module.
    EXPECT_EQ(audio.levelChanges, 1);
}

TEST_F(SceneLoadTest, SceneUnloadSparesDontSaveObjects)
{
    GameObject& root = CreateGameObject("Root", {"Transform"});
    GameObject& child = CreateGameObject("Child", {"Transform"});
    Transform* parent = root.QueryComponent<Transform>();
    ASSERT_TRUE(child.QueryComponent<Transform>()->SetParent(parent, TransformParentMode::WorldPositionStays));
    const int rootID = root.GetInstanceID();
    const int childID = child.GetInstanceID();
    const int keptID = CreateGameObjectWithHideFlags("Kept", true, kSurviveSceneUnloadHideFlag, {"Transform"})
                           .GetInstanceID();
    ConsoleTextCapture console;
    // Called directly, without a load around it, so the hide flag is the only thing that separates
    // the kept object from the others.
    UnloadSceneObjects();
    EXPECT_EQ(FindObjectInIDMap(rootID), nullptr);
    EXPECT_EQ(FindObjectInIDMap(childID), nullptr);
    EXPECT_NE(FindObjectInIDMap(keptID), nullptr);
    // A reverse search limited to position 0 finds a match only at the start of the text, so
    // nothing was printed before the report.
    EXPECT_EQ(ConsoleTextCapture::Text().rfind("UnloadTime: ", 0), 0u);
}

// Runs the same level in two modes. A first-scene load wakes the manager in slot nine a second
// time and sends no level message; a normal single load wakes it once and sends the message.
TEST_F(SceneLoadTest, FirstSceneSkipsTheLevelMessageAndWakesSlotNineTwice)
{
    struct Case
    {
        const char* name;
        LoadSceneMode mode;
        int slotNineWakes;
        bool levelMessage;
    };
    const Case kCases[] = {
        {"single", LoadSceneMode::Single, 1, true},
        {"first scene", LoadSceneMode::FirstScene, 2, false},
    };
    for (const Case& c : kCases)
    {
        // Any manager stands in for the one of table slot 9.
        auto* slotNine = Make<StandInQualitySettings>();
        SetGlobalManager(ManagerContext::kPhysicsManager, slotNine);
        // Cleared after the manager is made and installed, so that entries from its creation are
        // not counted as wakes of the load.
        WakeLog().clear();
        LevelsLoaded().clear();
        ASSERT_NE(LoadLevel(c.mode), nullptr) << c.name;
        // Counted by instance id, because the log also holds the behaviours and the level's own
        // settings.
        const auto wakes = std::count_if(WakeLog().begin(), WakeLog().end(), [&](const WakeRecord& record) {
            return record.instanceID == slotNine->GetInstanceID();
        });
        EXPECT_EQ(wakes, c.slotNineWakes) << c.name;
        EXPECT_EQ(!LevelsLoaded().empty(), c.levelMessage) << c.name;
        // The slot is emptied before the object is destroyed, so that the manager table does not
        // keep a dangling pointer into the next round.
        SetGlobalManager(ManagerContext::kPhysicsManager, nullptr);
        DestroyObjectHighLevel(slotNine);
    }
}

TEST_F(SceneLoadTest, SceneFileOfNewerFormatIsReported)
{
    SerializedWriterOptions options;
    // One above the highest supported version is the smallest value that has to be refused.
    options.headerVersionOverride = kMaxSerializedFileVersion + 1;
    WriteLevel("level1", options);
    ScopedLogCapture log;
    Scene* scene = LoadLevel(LoadSceneMode::Additive, "level1");
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(log.Contains("because its serialized file version is higher than what this version of Orvan supports"));
    // The refused file does not leave the scene stuck in Loading: it ends up loaded and empty, and
    // the log message is the sign that something went wrong.
    EXPECT_EQ(scene->GetLoadState(), SceneLoadState::Loaded);
    EXPECT_FALSE(scene->HasRootTransforms());
}

TEST_F(SceneLoadTest, ReleasingAnUnperformedLoadRemovesItsScene)
{
    Scene* scene = nullptr;
    PreloadManagerOperation* operation = GetRuntimeSceneManager().LoadSceneAsync(
        "level0", Path("level0").c_str(), Path("sharedassets0.assets").c_str(), GUID(), 0,
        LoadSceneMode::Additive, false, &scene);
    ASSERT_NE(operation, nullptr);
    // The scene is counted as soon as the load is requested, before anything has been performed.
    EXPECT_EQ(GetRuntimeSceneManager().GetSceneCount(), 2u);
    // Shut down before the thread ever ran: the queue drops its reference.
    ShutdownPreloadManager();
    // The creator's reference still keeps the operation alive, and with it the scene. The Release
    // below drops the last reference, which removes the scene, so the pointer to it must not be
    // used after that.
    EXPECT_EQ(GetRuntimeSceneManager().GetSceneCount(), 2u);
    operation->Release();
    EXPECT_EQ(GetRuntimeSceneManager().GetSceneCount(), 1u);
    EXPECT_EQ(GetRuntimeSceneManager().GetSceneAt(0), m_StartScene);
}
} // namespace
