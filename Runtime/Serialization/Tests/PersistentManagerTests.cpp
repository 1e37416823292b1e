/*
 * Checks how PersistentManager maps pairs of path and local id to instance ids and loads the
 * objects behind them. A typical test writes a file with SerializedFileWriter, destroys the
 * originals, redirects a short path name to the file, and then loads through the manager and
 * inspects the result. A threaded load leaves its objects in an activation queue until they are
 * integrated, and only then does FindObjectInIDMap find them; DereferenceInstanceID does both
 * steps in one call. Later tests load the global managers, use companion resource files, record
 * script set-up, and alter bytes of a written file to check that game objects and transforms still
 * agree.
 */
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Objects/Tests/TestComponents.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/SerializeUtility.h"
#include "Runtime/Serialization/Tests/PersistentTestSupport.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <vector>

class PersistentManagerTest : public PersistentTest
{
protected:
    PersistentManager& Manager() { return GetPersistentManager(); }

    // Writes assets with the given local ids (numbers = local id × 10) to
    // the file and redirects pathName to it; destroys the originals.
    std::string WriteAssets(const char* pathName, std::initializer_list<LocalIdentifierInFileType> localIDs,
                            const SerializedWriterOptions& options = SerializedWriterOptions())
    {
        SerializedFileWriter writer(options);
        for (LocalIdentifierInFileType localID : localIDs)
            writer.AddObject(*MakeAsset(("asset " + std::to_string(localID)).c_str(), std::int32_t(localID * 10)),
                             localID);
        const std::string path = Path(pathName);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so works
        // only in void functions.
        EXPECT_TRUE(writer.WriteToFile(path));
        // With the originals gone, whatever a test finds afterwards must have come from the file.
        DestroyAll();
        Manager().SetPathRedirect(pathName, path.c_str());
        return path;
    }
};

TEST_F(PersistentManagerTest, InstanceIDsAreEvenAndStable)
{
    PersistentManager& manager = Manager();
    // Each new pair of path and local id takes the next even number, starting at 2 in a fresh
    // manager; a known pair gives its old number back. "A.Assets" is found as "a.assets", so the
    // last call returns 2 again and not 8.
    EXPECT_EQ(manager.InstanceIDFromPathAndLocalID("a.assets", 1), 2);
    EXPECT_EQ(manager.InstanceIDFromPathAndLocalID("a.assets", 7), 4);
    EXPECT_EQ(manager.InstanceIDFromPathAndLocalID("b.assets", 1), 6);
    EXPECT_EQ(manager.InstanceIDFromPathAndLocalID("A.Assets", 1), 2);

    // Names differing in letter case are one file, named as first registered.
    const std::int32_t index = manager.RegisterPathName("Some/Level.assets", true);
    EXPECT_EQ(manager.RegisterPathName("some/level.ASSETS", true), index);
    EXPECT_EQ(manager.GetPathName(index), "Some/Level.assets");
    // With false the call only looks the name up, and an unknown name gives -1.
    EXPECT_EQ(manager.RegisterPathName("never.assets", false), -1);

    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(manager.InstanceIDToSerializedObjectIdentifier(4, identifier));
    EXPECT_EQ(identifier.localIdentifierInFile, 7);
    // 6 is the highest id handed out, so 8 is unknown. The failed call resets the file index to -1
    // and does not leave the result for id 4 in place.
    EXPECT_FALSE(manager.InstanceIDToSerializedObjectIdentifier(8, identifier));
    EXPECT_EQ(identifier.serializedFileIndex, -1);
}

// Local ids come from files and may take any 64-bit value, near or far from
// each other: each maps to its own id and back, and forgetting some leaves
// the rest.
TEST_F(PersistentManagerTest, LocalIDsOfAnyValueMapBothWays)
{
    PersistentManager& manager = Manager();
    // Close neighbours, wide gaps, negative values and both ends of the range. INT64_MAX -
    // INT64_MIN does not fit in 64 signed bits, so a map that relied on such a difference would
    // break here.
    const LocalIdentifierInFileType localIDs[] = {5, 1, 2, 1000000, -3, 0, INT64_MIN, INT64_MIN + 1, INT64_MAX, 3, 300};
    std::vector<int> ids;
    for (LocalIdentifierInFileType localID : localIDs)
        ids.push_back(manager.InstanceIDFromPathAndLocalID("any.assets", localID));
    const std::int32_t file = manager.RegisterPathName("any.assets", false);
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        // Ids follow the order of first request and not the size of the local id: position 3,
        // local id 1000000, is 6 above the first.
        EXPECT_EQ(ids[i], ids.front() + 2 * int(i));
        EXPECT_EQ(manager.InstanceIDFromPathAndLocalID("any.assets", localIDs[i]), ids[i]);
        SerializedObjectIdentifier identifier;
        ASSERT_TRUE(manager.InstanceIDToSerializedObjectIdentifier(ids[i], identifier));
        EXPECT_EQ(identifier.serializedFileIndex, file);
        EXPECT_EQ(identifier.localIdentifierInFile, localIDs[i]);
    }

    // Every other pair forgotten; mapped again, each gets a new id.
    for (std::size_t i = 0; i < ids.size(); i += 2)
        manager.MakeObjectUnpersistent(ids[i], UnpersistMode::Detach);
    // Even positions are gone (5, 2, -3, INT64_MIN, INT64_MAX and 300); odd ones must still
    // resolve.
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        SerializedObjectIdentifier identifier;
        EXPECT_EQ(manager.InstanceIDToSerializedObjectIdentifier(ids[i], identifier), i % 2 == 1) << i;
    }
    // Taken before anything is mapped again. INT64_MIN + 1, at odd position 7, was kept and
    // returns its old id. INT64_MIN and 5 were forgotten, and they get numbers above the highest
    // id so far; their old ids are not given out again.
    const int next = manager.GetHighestInstanceID() + 2;
    EXPECT_EQ(manager.InstanceIDFromPathAndLocalID("any.assets", INT64_MIN + 1), ids[7]);
    EXPECT_EQ(manager.InstanceIDFromPathAndLocalID("any.assets", INT64_MIN), next);
    EXPECT_EQ(manager.InstanceIDFromPathAndLocalID("any.assets", 5), next + 2);

    // Forgetting the file drops the ids that survived the first round as well as the ones handed
    // out since.
    ASSERT_TRUE(manager.ForgetFileMappings("any.assets"));
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(manager.InstanceIDToSerializedObjectIdentifier(ids[1], identifier));
    EXPECT_FALSE(manager.InstanceIDToSerializedObjectIdentifier(next, identifier));
}

// A file's loaded objects are listed in local-id order, whatever order their
// ids were handed out in.
TEST_F(PersistentManagerTest, LoadedObjectsOfAFileListInLocalIDOrder)
{
    WriteAssets("order.assets", {1, 2, 3, 40});
    PersistentManager& manager = Manager();
    // Asking for local id 40 before 2 gives 40 the smaller instance id, so a list sorted by
    // instance id would come out in a different order.
    const int third = manager.InstanceIDFromPathAndLocalID("order.assets", 40);
    const int first = manager.InstanceIDFromPathAndLocalID("order.assets", 2);
    // LoadFileCompletely returns true on failure, hence ASSERT_FALSE; the same holds for
    // LoadFileCompletelyThreaded.
    ASSERT_FALSE(manager.LoadFileCompletely("order.assets"));
    dynamic_array<Object*> loaded(kMemTempAlloc);
    manager.CollectLoadedObjectsOfFile("order.assets", loaded);
    ASSERT_EQ(loaded.size(), 4u);
    std::vector<std::int32_t> numbers;
    for (Object* object : loaded)
        numbers.push_back(ObjectCast<TestAsset>(object)->m_Number);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{10, 20, 30, 400}));
    // The load used the ids handed out beforehand and did not make new ones for local ids 2 and
    // 40.
    EXPECT_EQ(loaded[1]->GetInstanceID(), first);
    EXPECT_EQ(loaded[3]->GetInstanceID(), third);
}

TEST_F(PersistentManagerTest, DereferenceLoadsOnDemandAndIntegrates)
{
    WriteAssets("level.assets", {1, 2});
    // Mapping a local id neither loads the object nor checks that it exists. Local id 3 gets an
    // instance id below as well, but IsObjectAvailable reports that the file has no such object.
    const int id = Manager().InstanceIDFromPathAndLocalID("level.assets", 2);
    EXPECT_TRUE(Manager().IsObjectAvailable(id));
    EXPECT_FALSE(Manager().IsObjectAvailable(Manager().InstanceIDFromPathAndLocalID("level.assets", 3)));

    auto* asset = ObjectCast<TestAsset>(DereferenceInstanceID(id));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetInstanceID(), id);
    EXPECT_EQ(asset->m_Number, 20);
    // One finished load, an entry in the id map and an empty activation queue together show that
    // the object was integrated exactly once. Dereferencing again returns the same object.
    EXPECT_EQ(asset->m_FinishLoadCount, 1);
    EXPECT_EQ(FindObjectInIDMap(id), asset);
    EXPECT_EQ(Manager().GetActivationQueueSize(), 0u);
    EXPECT_EQ(DereferenceInstanceID(id), asset);
    EXPECT_EQ(Manager().GetClassIDFromInstanceID(id), TestAsset::kClassID);

    // Destroying marks nothing; detaching with MarkDestroyed keeps it from
    // loading again.
    Manager().MakeObjectUnpersistent(id, UnpersistMode::MarkDestroyed);
    // The object stays alive and only loses its tie to the file, so asset may still be used here.
    EXPECT_FALSE(asset->IsPersistent());
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(Manager().InstanceIDToSerializedObjectIdentifier(id, identifier));
    dynamic_array<LocalIdentifierInFileType> loadable(kMemTempAlloc);
    Manager().GetLoadableFileIDs("level.assets", loadable);
    // Local id 2 is still in the file but counts as destroyed, which leaves local id 1 as the only
    // loadable one.
    ASSERT_EQ(loadable.size(), 1u);
    EXPECT_EQ(loadable[0], 1);
}

TEST_F(PersistentManagerTest, MissingAndTooNewFiles)
{
    EXPECT_EQ(DereferenceInstanceID(Manager().InstanceIDFromPathAndLocalID("missing.assets", 1)), nullptr);
    EXPECT_EQ(Manager().GetStreamLoadError("missing.assets"), "");
    EXPECT_TRUE(Manager().LoadFileCompletely("missing.assets"));

    SerializedWriterOptions options;
    // A header version of 18 is above what the reader accepts and has a message of its own.
    // Version 1, set further down, also fails to open but is reported with the general message.
    options.headerVersionOverride = 18;
    WriteAssets("future.assets", {1}, options);
    EXPECT_EQ(DereferenceInstanceID(Manager().InstanceIDFromPathAndLocalID("future.assets", 1)), nullptr);
    EXPECT_EQ(Manager().GetStreamLoadError("future.assets"),
              "Failed to load 'future.assets' because its serialized file version is higher than what this version "
              "of Orvan supports.");

    options.headerVersionOverride = 1;
    WriteAssets("broken.assets", {1}, options);
    EXPECT_TRUE(Manager().LoadFileCompletely("broken.assets"));
    EXPECT_EQ(Manager().GetStreamLoadError("broken.assets"), "Unknown error occurred while loading 'broken.assets'.");
}

TEST_F(PersistentManagerTest, SceneLoadUsesAPreallocatedRange)
{
    WriteAssets("level1", {1, 3, 10});
    PersistentManager& manager = Manager();
    for (int i = 0; i < 20; ++i)
        (void)manager.InstanceIDFromPathAndLocalID("filler", i + 1);
    // Twenty filler pairs take the ids 2 to 40, which fixes where the range of the scene load
    // begins.
    ASSERT_EQ(manager.GetHighestInstanceID(), 40);

    LoadProgress progress;
    float value = 0.0f;
    progress.progress = &value;
    // Receives one instance id per object of the file, in local-id order: 1, 3 and 10.
    int ids[3] = {};
    EXPECT_FALSE(manager.LoadFileCompletelyThreaded("level1", nullptr, ids, -1, true, progress));
    // The range starts above the highest id, 40, and local id n gets 42 + 2 * n, so the ids can be
    // computed without a lookup: 1 gives 44, 3 gives 48 and 10 gives 62. The gaps between local
    // ids use up numbers too, which is why the highest id ends at 62 after only three objects.
    EXPECT_EQ(ids[1], 48);
    EXPECT_EQ(ids[0], 44);
    EXPECT_EQ(manager.GetHighestInstanceID(), 62);
    // The read phase ends at 0.9, with the objects still waiting to be integrated.
    EXPECT_FLOAT_EQ(value, 0.9f);
    // Read but not integrated yet; the range is gone after the load.
    Object* queued = manager.FindLoadedObjectInActivationQueue(48);
    ASSERT_NE(queued, nullptr);
    EXPECT_FALSE(queued->IsPersistent());
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(manager.InstanceIDToSerializedObjectIdentifier(48, identifier));
    {
        // The manager's mutex is held while the queue is emptied into the id map, and released
        // before the result is looked up.
        Mutex::AutoLock lock(manager.GetMutex());
        manager.IntegrateAllThreadedObjects();
    }
    // Instance id 48 is local id 3, whose number was written as 3 * 10.
    EXPECT_EQ(ObjectCast<TestAsset>(FindObjectInIDMap(48))->m_Number, 30);
}

TEST_F(PersistentManagerTest, ReferencesResolveThroughExternals)
{
    // Object 1 refers to local id 7 of its first external; object 2 to a
    // local file index the file does not have.
    TestAsset* first = MakeAsset("first", 1);
    TestAsset* second = MakeAsset("second", 2);
    // The two targets are never written to the file. They exist only to give the writer instance
    // ids that it can map to file references.
    TestAsset* outside = MakeAsset("outside", 3);
    TestAsset* nowhere = MakeAsset("nowhere", 4);
    first->m_Other = outside;
    second->m_Other = nowhere;
    SerializedFileWriter writer;
    writer.AddExternal("shared.assets");
    writer.AddExternal("other.assets");
    // File index 0 is the file itself and the externals count from 1, so {1, 7} is local id 7 in
    // "shared.assets". With two externals the highest valid index is 2, which makes {3, 5} point
    // nowhere.
    writer.MapReference(outside->GetInstanceID(), FileReference{1, 7});
    writer.MapReference(nowhere->GetInstanceID(), FileReference{3, 5});
    writer.AddObject(*first, 1);
    writer.AddObject(*second, 2);
    const std::string path = Path("refs.assets");
    ASSERT_TRUE(writer.WriteToFile(path));
    DestroyAll();
    Manager().SetPathRedirect("refs.assets", path.c_str());

    ASSERT_FALSE(Manager().LoadFileCompletely("refs.assets"));
    auto* loadedFirst = ObjectCast<TestAsset>(FindObjectInIDMap(Manager().InstanceIDFromPathAndLocalID("refs.assets", 1)));
    auto* loadedSecond = ObjectCast<TestAsset>(FindObjectInIDMap(Manager().InstanceIDFromPathAndLocalID("refs.assets", 2)));
    ASSERT_TRUE(loadedFirst != nullptr && loadedSecond != nullptr);
    // Resolving a reference gives an instance id without opening the target: no "shared.assets"
    // was written for this test. The index that does not exist becomes 0, the null reference.
    EXPECT_EQ(loadedFirst->m_Other.GetInstanceID(), Manager().InstanceIDFromPathAndLocalID("shared.assets", 7));
    EXPECT_EQ(loadedSecond->m_Other.GetInstanceID(), 0);
    // Outside a read no file is active.
    EXPECT_EQ(Manager().FileRefToInstanceID(FileReference{0, 1}), 0);
}

TEST_F(PersistentManagerTest, StreamsCloseAndReopenWithTheSameIDs)
{
    const std::string kept = WriteAssets("kept.assets", {1});
    WriteAssets("loose.assets", {1, 2});
    PersistentManager& manager = Manager();
    // Opened explicitly, unlike "loose.assets", which is opened later by a dereference. The
    // difference decides which of the two UnloadNonDirtyStreams closes.
    ASSERT_TRUE(manager.LoadStream("kept.assets", kept.c_str(), 0, 0, -1));
    {
        ScopedLogCapture log;
        EXPECT_FALSE(manager.LoadStream("kept.assets", kept.c_str(), 0, 0, -1));
        EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));
    }
    EXPECT_TRUE(manager.IsStreamLoaded("kept.assets"));

    const int looseID = manager.InstanceIDFromPathAndLocalID("loose.assets", 2);
    Object* loose = DereferenceInstanceID(looseID);
    ASSERT_NE(loose, nullptr);
    EXPECT_TRUE(manager.IsStreamOpen("loose.assets"));
    {
        ScopedLogCapture log;
        manager.UnloadNonDirtyStreams();
        // The first count is the streams closed, the second those still open: "loose.assets" goes
        // and "kept.assets" stays.
        EXPECT_TRUE(log.Contains("Unloading 1 Unused Serialized files (Serialized files now loaded: 1)"));
    }
    EXPECT_FALSE(manager.IsStreamOpen("loose.assets"));
    EXPECT_TRUE(manager.IsStreamOpen("kept.assets"));

    DestroyObjectHighLevel(loose);
    const int otherID = manager.InstanceIDFromPathAndLocalID("loose.assets", 1);
    // Closing the stream did not lose the redirect, so a dereference opens the file again without
    // help.
    Object* reopened = DereferenceInstanceID(otherID);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(manager.IsStreamOpen("loose.assets"));

    // An explicit unload closes the stream that UnloadNonDirtyStreams had spared.
    manager.UnloadStream("kept.assets", false);
    EXPECT_FALSE(manager.IsStreamLoaded("kept.assets"));
    EXPECT_FALSE(manager.IsStreamOpen("kept.assets"));
}

TEST_F(PersistentManagerTest, RecursiveLoadIsRefused)
{
    WriteAssets("outer.assets", {1});
    WriteAssets("inner.assets", {1});
    const int innerID = Manager().InstanceIDFromPathAndLocalID("inner.assets", 1);
    // A non-null marker that is never dereferenced. If the hook did not run, the marker would
    // remain and the check for nullptr below would fail.
    Object* innerSeen = reinterpret_cast<Object*>(1);
    // Runs inside the read of the outer object and asks for another load from there. The hook is
    // shared state and captures locals by reference, so it has to be cleared before the test
    // returns.
    TestAsset::GetReadHook() = [&] { innerSeen = Manager().LoadObjectOnDemand(innerID); };
    ScopedLogCapture log;
    Object* outer = DereferenceInstanceID(Manager().InstanceIDFromPathAndLocalID("outer.assets", 1));
    TestAsset::GetReadHook() = nullptr;
    // Refusing the inner load must not spoil the outer one, which still delivers its object.
    EXPECT_NE(outer, nullptr);
    EXPECT_EQ(innerSeen, nullptr);
    EXPECT_TRUE(log.Contains("Recursive Serialization is not supported."));
    // Outside the read the same id loads.
    EXPECT_NE(DereferenceInstanceID(innerID), nullptr);
}

TEST_F(PersistentManagerTest, ActivationQueueGrowsAndShrinks)
{
    ActivationQueue queue;
    EXPECT_EQ(queue.capacity(), 32u);
    // 200 entries are inserted, and the multiples of 4 are flagged, so the loop after the growth
    // can tell whether each entry kept its own contents.
    for (int id = 2; id <= 400; id += 2)
        queue.Insert(id).readComplete = id % 4 == 0;
    EXPECT_EQ(queue.size(), 200u);
    // At 200 entries the table must be no more than half full.
    EXPECT_GE(queue.capacity(), 400u);
    for (int id = 2; id <= 400; id += 2)
    {
        ASSERT_NE(queue.Find(id), nullptr) << id;
        EXPECT_EQ(queue.Find(id)->readComplete, id % 4 == 0) << id;
    }
    // Removes 190 entries and leaves the ten ids from 382 to 400. The table must shrink with them,
    // to 64 places at most.
    for (int id = 2; id <= 380; id += 2)
        EXPECT_TRUE(queue.Erase(id)) << id;
    EXPECT_FALSE(queue.Erase(2));
    EXPECT_EQ(queue.size(), 10u);
    EXPECT_LE(queue.capacity(), 64u);
    EXPECT_EQ(queue.Find(2), nullptr);
    EXPECT_NE(queue.Find(400), nullptr);

    // Cleared, it forgets every entry and takes new ones.
    queue.Reserve(1000);
    queue.Clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.Find(400), nullptr);
    queue.Insert(402).readComplete = true;
    ASSERT_NE(queue.Find(402), nullptr);
    EXPECT_TRUE(queue.Find(402)->readComplete);
}

class GlobalManagersTest : public PersistentManagerTest
{
protected:
    // "globalgamemanagers" with the essential managers at slot + 1, the
    // object at local id 11 (build settings' slot) of the given class, and
    // "globalgamemanagers.assets" with a preload data listing one asset.
    void WriteManagerFiles(int buildSettingsClassID, bool withPreloadData)
    {
        SerializedFileWriter managers;
        AddEssentialManagers(managers, buildSettingsClassID);
        // Local id 5 (slot 4, the script mapper) holds an asset.
        managers.AddObject(*MakeAsset("not a manager", 5), 5);
        ASSERT_TRUE(managers.WriteToFile(Path("globalgamemanagers")));

        SerializedFileWriter assets;
        TestAsset* asset = MakeAsset("preloaded", 7);
        // Declared before the preload data is written, so that the reference to the asset can be
        // stored as local id 2 although the asset itself is added last.
        assets.DeclareObject(*asset, 2);
        // Without the preload data local id 1 stays unused; the asset keeps local id 2 in both
        // cases.
        if (withPreloadData)
        {
            auto* preload = Make<PreloadData>();
            preload->m_Assets.push_back(PPtr<Object>(asset));
            preload->m_Dependencies.push_back("bundle");
            assets.AddObject(*preload, 1);
        }
        assets.AddObject(*asset, 2);
        ASSERT_TRUE(assets.WriteToFile(Path("globalgamemanagers.assets")));
        DestroyAll();
    }
};

TEST_F(GlobalManagersTest, LoadsEssentialAndOtherManagers)
{
    WriteManagerFiles(StandInBuildSettings::kClassID, true);
    const std::string managers = Path("globalgamemanagers");
    const std::string assets = Path("globalgamemanagers.assets");
    EXPECT_EQ(LoadEssentialGlobalManagers(managers.c_str()), "");
    // The managers needed at start-up must be there after the first call, before
    // LoadGlobalManagers has run.
    for (int slot : {0, 1, 10, 6, 11, 19})
        EXPECT_NE(GetGlobalManager(slot), nullptr) << slot;
    EXPECT_EQ(GetGlobalManager(ManagerContext::kBuildSettings)->GetClassID(), StandInBuildSettings::kClassID);

    EXPECT_EQ(LoadGlobalManagers(managers.c_str(), assets.c_str(), -1), "");
    // Slot 4 is read from local id 5, where a TestAsset lies. It is not a global manager, so the
    // slot stays null, and neither this nor the empty navigation slot makes the load fail.
    EXPECT_EQ(GetGlobalManager(ManagerContext::kScriptMapper), nullptr);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kNavMeshAreas), nullptr);
    // FindObjectInIDMap does not load anything, so finding the asset shows that LoadGlobalManagers
    // has already brought it in.
    auto* preloaded =
        ObjectCast<TestAsset>(FindObjectInIDMap(Manager().InstanceIDFromPathAndLocalID(assets.c_str(), 2)));
    ASSERT_NE(preloaded, nullptr);
    EXPECT_EQ(preloaded->m_Number, 7);
    auto* preload =
        ObjectCast<PreloadData>(FindObjectInIDMap(Manager().InstanceIDFromPathAndLocalID(assets.c_str(), 1)));
    ASSERT_NE(preload, nullptr);
    ASSERT_EQ(preload->m_Dependencies.size(), 1u);
    EXPECT_EQ(preload->m_Dependencies[0], "bundle");
}

TEST_F(GlobalManagersTest, WrongOrMissingManagersFail)
{
    // Puts graphics settings where build settings belong, at local id 11, and leaves the preload
    // data out.
    WriteManagerFiles(StandInGraphicsSettings::kClassID, false);
    const std::string managers = Path("globalgamemanagers");
    EXPECT_EQ(LoadEssentialGlobalManagers(managers.c_str()),
              "Failed to load BuildSettings (internal index #10).\r\nMost likely data file is corrupted, or built with "
              "mismatching\r\neditor and platform support versions.");
    // The error about slot 10 does not undo the managers that did load.
    EXPECT_NE(GetGlobalManager(ManagerContext::kInputManager), nullptr);
    // The slot keeps the global manager that was found, of the wrong class.
    ASSERT_NE(GetGlobalManager(ManagerContext::kBuildSettings), nullptr);
    EXPECT_EQ(GetGlobalManager(ManagerContext::kBuildSettings)->GetClassID(), StandInGraphicsSettings::kClassID);

    const std::string assets = Path("globalgamemanagers.assets");
    EXPECT_EQ(LoadGlobalManagers(managers.c_str(), assets.c_str(), -1),
              "PreloadData is missing. It should always be there.");
    // rfind with position 0 can match only at the start, so comparing it with 0 asks whether the
    // message begins with this text. With no file at all, slot 0 is the first to be reported.
    EXPECT_EQ(LoadEssentialGlobalManagers(Path("nothing").c_str()).rfind("Failed to load PlayerSettings (internal "
                                                                          "index #0).",
                                                                          0),
              0u);
}

// Companion resource files ------------------------------------------------------

TEST_F(PersistentManagerTest, StreamedBytesComeFromTheCompanionImage)
{
    auto* asset = Make<TestStreamedAsset>();
    // Five bytes from offset 3 of "abcdefghij" are "defgh".
    asset->m_StreamData.offset = 3;
    asset->m_StreamData.size = 5;
    // The path is the manager's name for the companion. On disk the file lies next to the
    // redirected one, under its real path with the same ".resG" ending, and has to be found
    // through the redirect.
    asset->m_StreamData.path = "streamed.assets.resG";
    SerializedFileWriter writer;
    writer.AddObject(*asset, 1);
    const std::string path = Path("streamed.assets");
    ASSERT_TRUE(writer.WriteToFile(path));
    const std::string text = "abcdefghij";
    ASSERT_TRUE(WriteBytes(path + ".resG", std::vector<std::uint8_t>(text.begin(), text.end())));
    DestroyAll();
    Manager().SetPathRedirect("streamed.assets", path.c_str());

    auto* loaded =
        ObjectCast<TestStreamedAsset>(DereferenceInstanceID(Manager().InstanceIDFromPathAndLocalID("streamed.assets", 1)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->m_BytesFound);
    EXPECT_EQ(std::string(loaded->m_Bytes.begin(), loaded->m_Bytes.end()), "defgh");
}

TEST_F(PersistentManagerTest, CompanionLargerThanMemoryFailsTheOpen)
{
    ScopedLogCapture log;
    const std::string path = WriteAssets("huge.assets", {1});
    // Sparse: 100 GB claimed, nothing stored.
    std::FILE* companion = std::fopen((path + ".resG").c_str(), "wb");
    ASSERT_NE(companion, nullptr);
    // ftruncate sets the length without storing any data. 100 << 30 is 107374182400, the number
    // expected in the log.
    ASSERT_EQ(ftruncate(fileno(companion), 100ll << 30), 0);
    std::fclose(companion);

    // The asset itself uses nothing from the companion, yet the oversized companion stops the
    // whole file from opening.
    EXPECT_EQ(DereferenceInstanceID(Manager().InstanceIDFromPathAndLocalID("huge.assets", 1)), nullptr);
    EXPECT_TRUE(log.Contains(("Serialized file: companion resource file '" + path +
                              ".resG' is longer than a resource image may be (107374182400 bytes)")
                                 .c_str()));
    EXPECT_FALSE(Manager().IsStreamOpen("huge.assets"));
    EXPECT_EQ(Manager().GetStreamLoadError("huge.assets"), "Unknown error occurred while loading 'huge.assets'.");

    // A usable companion lets the next request open the file.
    std::remove((path + ".resG").c_str());
    // The same request succeeds once the oversized file is gone, so the earlier failure does not
    // stick to the path.
    EXPECT_NE(DereferenceInstanceID(Manager().InstanceIDFromPathAndLocalID("huge.assets", 1)), nullptr);
}

// Script behaviours ----------------------------------------------------------

namespace
{
// Records what loading asks of the scripting bridge.
class ScriptLoadRecorder final : public NoScriptRuntimeSupport
{
public:
    // One record for each SetupScript call. The script pointer is kept only to be compared.
    struct Setup
    {
        int behaviourID;
        ScriptingClassPtr scriptClass;
        Object* script;
    };
    // A made-up address that serves as a recognisable token; the recorder hands it out and never
    // follows it.
    ScriptingClassPtr kClass = reinterpret_cast<ScriptingClassPtr>(std::uintptr_t(0x1000));
    std::vector<std::pair<int, int>> scripts; // behaviour id, script id
    std::vector<Setup> setups;

    void SetBehaviourScript(Orvan::Component& behaviour, int scriptInstanceID) override
    {
        scripts.emplace_back(behaviour.GetInstanceID(), scriptInstanceID);
    }
    void SetupScript(Orvan::Component& behaviour, ScriptingClassPtr scriptClass, Object* script) override
    {
        setups.push_back(Setup{behaviour.GetInstanceID(), scriptClass, script});
    }
    ScriptingClassPtr GetScriptClass(Object&) override { return kClass; }
};
} // namespace

TEST_F(PersistentManagerTest, LoadedScriptBehaviourGetsItsScript)
{
    InstallTestComponentFactories();
    ScriptLoadRecorder recorder;
    // The support pointer is global while the recorder is a local, so it is set back to null
    // further down, before the recorder goes out of scope.
    SetScriptBehaviourSupport(&recorder);

    // Local id 1: the script (an asset here); 2 and 3: behaviours whose
    // script type names it. The behaviours' data has no tree to go with it.
    SerializedWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    writer.AddObject(*MakeAsset("script", 1), 1);
    dynamic_array<std::uint8_t> data(kMemTempAlloc);
    // One behaviour is produced and turned into bytes, and both stored behaviours use the same
    // copy. What tells them apart later is their local id.
    SerializeObjectToBuffer(*Produce(kMonoBehaviourClassID, 0, kMemBaseObject, ObjectCreationMode::Default), data, 0);
    // File 0 is this file itself, so the script type names local id 1, the asset added above.
    writer.AddScriptType(0, 1);
    for (LocalIdentifierInFileType localID : {2, 3})
        writer.AddRawObject(localID, kMonoBehaviourClassID, std::vector<std::uint8_t>(data.begin(), data.end()),
                            nullptr, 0);
    const std::string path = Path("scripts.assets");
    ASSERT_TRUE(writer.WriteToFile(path));
    DestroyAll();
    Manager().SetPathRedirect("scripts.assets", path.c_str());

    const int scriptID = Manager().InstanceIDFromPathAndLocalID("scripts.assets", 1);
    const int firstID = Manager().InstanceIDFromPathAndLocalID("scripts.assets", 2);
    const int secondID = Manager().InstanceIDFromPathAndLocalID("scripts.assets", 3);

    // The script is not loaded yet: the reference is set, the set-up has no class.
    ASSERT_NE(DereferenceInstanceID(firstID), nullptr);
    // Loaded now: the set-up gets the script and its class.
    Object* script = DereferenceInstanceID(scriptID);
    ASSERT_NE(script, nullptr);
    ASSERT_NE(DereferenceInstanceID(secondID), nullptr);
    SetScriptBehaviourSupport(nullptr);

    const std::vector<std::pair<int, int>> expectedScripts = {{firstID, scriptID}, {secondID, scriptID}};
    // Both behaviours are told the script's instance id, whether or not the script is loaded at
    // that moment.
    EXPECT_EQ(recorder.scripts, expectedScripts);
    ASSERT_EQ(recorder.setups.size(), 2u);
    EXPECT_EQ(recorder.setups[0].behaviourID, firstID);
    // Loading a behaviour does not load its script: the first set-up arrives with neither a class
    // nor an object.
    EXPECT_EQ(recorder.setups[0].scriptClass, nullptr);
    EXPECT_EQ(recorder.setups[0].script, nullptr);
    EXPECT_EQ(recorder.setups[1].behaviourID, secondID);
    EXPECT_EQ(recorder.setups[1].scriptClass, recorder.kClass);
    EXPECT_EQ(recorder.setups[1].script, script);

    dynamic_array<LocalIdentifierInFileType> localIDs(kMemTempAlloc);
    dynamic_array<int> classIDs(kMemTempAlloc);
    Manager().GetLoadableFileIDsAndClassIDs("scripts.assets", localIDs, classIDs);
    // The two arrays run in parallel, one entry for each object: index 0 is the script asset and
    // index 2 is the second behaviour.
    ASSERT_EQ(localIDs.size(), 3u);
    ASSERT_EQ(classIDs.size(), 3u);
    EXPECT_EQ(localIDs[2], 3);
    EXPECT_EQ(classIDs[0], TestAsset::kClassID);
    EXPECT_EQ(classIDs[2], kMonoBehaviourClassID);
}

TEST_F(PersistentManagerTest, LoadedGameObjectKnowsItsTransformWhateverTheStoredClassID)
{
    // A root with a child, each with its transform, in the old big-endian
    // layout; the root's entry for its transform then has a damaged class id.
    GameObject& root = CreateGameObject("Root", {"Transform"});
    GameObject& child = CreateGameObject("Child", {"Transform"});
    ASSERT_TRUE(child.QueryTransform()->SetParent(root.QueryTransform(), TransformParentMode::LocalPositionStays));
    SerializedWriterOptions options;
    options.typeTrees = false;
    options.version = 8;
    options.bigEndian = true;
    SerializedFileWriter writer(options);
    // The position decides the local id: root 1, child 2, the root's transform 3, the child's
    // transform 4. After the load, ids has the same order, so ids[2] is the root's transform.
    const std::vector<Object*> objects = {&root, &child, root.QueryTransform(), child.QueryTransform()};
    // All four are declared before any is added, because they refer to each other and each
    // reference needs a known local id when it is written.
    for (std::size_t i = 0; i < objects.size(); ++i)
        writer.DeclareObject(*objects[i], LocalIdentifierInFileType(i + 1));
    for (std::size_t i = 0; i < objects.size(); ++i)
        ASSERT_TRUE(writer.AddObject(*objects[i], LocalIdentifierInFileType(i + 1)));
    std::vector<std::uint8_t> bytes = writer.Build();
    DestroyGameObject(root);
    // The root's list: one entry {class 4, {file 0, local id 3}}.
    const std::uint8_t entry[] = {0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
    // The final 3 makes the pattern specific to the root, since the child's entry names local id
    // 4.
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(entry), std::end(entry));
    ASSERT_NE(at, bytes.end());
    // Byte 4 is the top byte of the class id, so 4 becomes 0xE7000004, while the reference after
    // it stays intact.
    at[4] = 0xe7;
    const std::string path = Path("damaged.assets");
    ASSERT_TRUE(WriteBytes(path, bytes));
    Manager().SetPathRedirect("damaged.assets", path.c_str());

    int ids[4] = {};
    {
        // Held across both steps, so the loaded objects are integrated under the same lock they
        // were read under.
        Mutex::AutoLock lock(Manager().GetMutex());
        LoadProgress progress;
        (void)Manager().LoadFileCompletelyThreaded("damaged.assets", nullptr, ids, -1, true, progress);
        Manager().IntegrateAllThreadedObjects();
    }
    GameObject* loadedRoot = dynamic_cast<GameObject*>(FindObjectInIDMap(ids[0]));
    ASSERT_NE(loadedRoot, nullptr);
    // The class id must come from the component that was loaded and not from the damaged value in
    // the file.
    EXPECT_EQ(loadedRoot->GetComponentClassIDAtIndex(0), Transform::kClassID);
    ASSERT_EQ(loadedRoot->QueryTransform(), FindObjectInIDMap(ids[2]));

    // Destroying the root takes the child along: no child is left on the
    // hierarchy freed with the root's transform.
    DestroyObject(loadedRoot, true);
    // All four objects have to be gone, the child and its transform included.
    for (int id : ids)
        EXPECT_EQ(FindObjectInIDMap(id), nullptr) << id;
}

TEST_F(PersistentManagerTest, ComponentListedByTwoGameObjectsStaysWithItsOwner)
{
    // Two roots, each with its transform; the second root's list is damaged
    // to name the first root's transform. Destroying the first root must not
    // leave the second holding the freed transform.
    GameObject& first = CreateGameObject("First", {"Transform"});
    GameObject& second = CreateGameObject("Second", {"Transform"});
    SerializedWriterOptions options;
    options.typeTrees = false;
    options.version = 8;
    options.bigEndian = true;
    SerializedFileWriter writer(options);
    // Here the local ids are: first root 1, second root 2, first transform 3, second transform 4.
    const std::vector<Object*> objects = {&first, &second, first.QueryTransform(), second.QueryTransform()};
    for (std::size_t i = 0; i < objects.size(); ++i)
        writer.DeclareObject(*objects[i], LocalIdentifierInFileType(i + 1));
    for (std::size_t i = 0; i < objects.size(); ++i)
        ASSERT_TRUE(writer.AddObject(*objects[i], LocalIdentifierInFileType(i + 1)));
    std::vector<std::uint8_t> bytes = writer.Build();
    DestroyGameObject(first);
    DestroyGameObject(second);
    // The second root's list: one entry {class 4, {file 0, local id 4}}.
    const std::uint8_t entry[] = {0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(entry), std::end(entry));
    ASSERT_NE(at, bytes.end());
    // Byte 19 is the lowest byte of the big-endian local id, so the second root's entry now names
    // 3, the first root's transform. Both roots list it, and the second transform is listed by
    // neither.
    at[19] = 3;
    const std::string path = Path("shared.assets");
    ASSERT_TRUE(WriteBytes(path, bytes));
    Manager().SetPathRedirect("shared.assets", path.c_str());

    int ids[4] = {};
    // Captures the log of the load, which must mention the conflict in some form.
    ScopedLogCapture log;
    {
        Mutex::AutoLock lock(Manager().GetMutex());
        LoadProgress progress;
        (void)Manager().LoadFileCompletelyThreaded("shared.assets", nullptr, ids, -1, true, progress);
        Manager().IntegrateAllThreadedObjects();
    }
    GameObject* loadedFirst = dynamic_cast<GameObject*>(FindObjectInIDMap(ids[0]));
    GameObject* loadedSecond = dynamic_cast<GameObject*>(FindObjectInIDMap(ids[1]));
    ASSERT_NE(loadedFirst, nullptr);
    ASSERT_NE(loadedSecond, nullptr);
    Transform* firstTransform = loadedFirst->QueryTransform();
    ASSERT_EQ(firstTransform, FindObjectInIDMap(ids[2]));
    // The transform belongs to the first root, so the second must not hold it anywhere in its
    // list.
    for (std::size_t i = 0; i < loadedSecond->GetComponentCount(); ++i)
        EXPECT_NE(loadedSecond->GetComponentPtrAtIndex(i), firstTransform);
    // The second root still ends up with a transform, and that transform points back to it,
    // although the damaged list did not name one of its own.
    ASSERT_NE(loadedSecond->QueryTransform(), nullptr);
    EXPECT_EQ(loadedSecond->QueryTransform()->GetGameObjectPtr(), loadedSecond);
    EXPECT_FALSE(log.GetEntries().empty());

    // The first root goes first, since that is the order in which a shared transform would be left
    // dangling in the second.
    DestroyObject(loadedFirst, true);
    DestroyObject(loadedSecond, true);
    // Nothing may remain, not even the second transform, which no list in the file mentioned.
    for (int id : ids)
        EXPECT_EQ(FindObjectInIDMap(id), nullptr) << id;
}
