// Asset bundles end to end: bundles are written with the serialized-file
// writer and packed with the archive packer into the test's folder, then
// loaded through the load operation, checked, expanded and unloaded.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundle.h"
#include "Runtime/Files/AssetBundleCompatibility.h"
#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Files/AssetBundleLoadOperation.h"
#include "Runtime/Files/Compression.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Files/AssetBundleManager.h"
#include "Runtime/Files/AssetBundleRequest.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FilesMemoryInternal.h"
#include "Runtime/Files/StreamedAssetBundle.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Player/SceneUnloading.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/Tests/PersistentTestSupport.h"
#include "Tools/ArchivePacker/ArchivePacker.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace
{
// Adds the class-version check to the two default ones. Load uses the default set unless a test
// passes its own.
constexpr std::uint32_t kAllChecks = kAssetBundleCheckTypeHashes | kAssetBundleCheckRuntimeCompatibility |
                                     kAssetBundleCheckClassVersions;
constexpr std::uint32_t kDefaultChecks = kAssetBundleCheckTypeHashes | kAssetBundleCheckRuntimeCompatibility;

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Asks the disk directly, without the engine's file system. Folders count as existing too.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A version-1 or version-2 bundle as older builds stored it.
template <int Version>
struct StoredBundle
{
    // Uses the type name "AssetBundle", so the stored type tree looks like that of the real class
    // although the fields are laid out differently.
    static const char* GetTypeString() { return "AssetBundle"; }

    std::string name;
    // Version 1 maps a name straight to an object. There is no preload slice, so a loaded bundle
    // has to show an index and size of 0 for such an entry.
    std::multimap<std::string, PPtr<Object>> oldContainer;
    PPtr<Object> oldMainAsset;
    dynamic_array<PPtr<Object>> preloadTable{kMemTempAlloc};
    std::multimap<std::string, AssetInfo> container;
    AssetInfo mainAsset;
    dynamic_array<std::pair<std::int32_t, std::int32_t>> classVersions{kMemTempAlloc};
    std::string bundleName;
    std::vector<std::string> dependencies;
    bool streamed = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is set before any field so that it belongs to the whole structure. Neither
        // branch below writes a runtime compatibility value, and the tests expect 0 for it after
        // loading.
        transfer.SetVersion(Version);
        transfer.Transfer(name, "m_Name", kHiddenMetaFlag);
        if constexpr (Version == 1)
        {
            transfer.Transfer(oldContainer, "m_Container");
            transfer.Transfer(oldMainAsset, "m_MainAsset");
        }
        else
        {
            transfer.Transfer(preloadTable, "m_PreloadTable");
            transfer.Transfer(container, "m_Container");
            transfer.Transfer(mainAsset, "m_MainAsset");
            transfer.TransferWithTypeString(classVersions, "m_ClassVersionMap", "map");
            transfer.Transfer(bundleName, "m_AssetBundleName");
            transfer.Transfer(dependencies, "m_Dependencies");
            transfer.Transfer(streamed, "m_IsStreamedSceneAssetBundle");
            // The flag before this takes a single byte, so the stream is padded back to its
            // alignment.
            transfer.Align();
        }
    }
};

// The tree of a stand-in object of the named type holding one int.
struct RawObject
{
    // The name comes from a static, which lets this one struct build trees for any class. It has
    // to be set before a tree is built, and the next AddRawObject call replaces it.
    static const char* GetTypeString() { return s_TypeName; }
    static inline const char* s_TypeName = "";
    std::int32_t value = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_Value");
    }
};

void AddRawObject(SerializedFileWriter& writer, LocalIdentifierInFileType localID, int classID, const char* typeName)
{
    RawObject::s_TypeName = typeName;
    RawObject object;
    // The tree describes one 32-bit int, and the data passed below is four zero bytes. The two
    // have to keep the same size or the object could not be read.
    TypeTree tree(kMemTempAlloc);
    TypeTreeBuildTransfer build(tree, kReadWriteFromSerializedFile);
    build.Transfer(object, "Base");
    writer.AddRawObject(localID, classID, std::vector<std::uint8_t>(4, 0), &tree);
}

// Kept outside the fixture because the cache's hook is a plain function without access to a test
// object. SetUp empties it so that entries from an earlier test do not show up.
std::vector<std::string> s_ReleasedCacheEntries;

void RecordReleasedEntry(const std::string& path)
{
    s_ReleasedCacheEntries.push_back(path);
}

struct LoadOutcome
{
    // As the tests below use it, 0 means that the archive is open and can be completed on the main
    // thread, 1 that it holds streamed compressed blocks and must be converted first, and -1 that
    // opening failed.
    int openResult = -1;
    std::int32_t code = kAssetBundleLoadNone;
    std::string text;
    AssetBundle* bundle = nullptr;
};

// Supplies the whole cycle the bundle tests share: build a bundle in memory, write it as a
// serialized file, pack that into an archive, load the archive, and unload in TearDown whatever is
// left. Objects made for writing are usually destroyed before the load, so that later checks can
// find only what came from the archive.
class AssetBundleTest : public PersistentTest
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        // Serialized files find their files through the front end, as in the
        // player, so "archive:/" paths reach the mounted bundles.
        SetFileCacherServices(&GetFrontEndFileCacherServices());
        PersistentTest::SetUp();
        // Class compatibility entries live in a global registry. It is cleared before and after
        // each test, so a version registered by one test cannot make another refuse its bundles.
        GetAssetBundleClassCompatibility().Clear();
        s_ReleasedCacheEntries.clear();
        GetCachingManager().SetReleaseEntryHook(&RecordReleasedEntry);
        // The cache's index thread reads through the file system this test ends.
        GetCachingManager().GetCurrentCache().WaitForIndex();
    }

    void TearDown() override
    {
        // Goes through instance IDs because a test may already have destroyed a bundle, in which
        // case the lookup gives null and the bundle is skipped.
        for (int instanceID : m_Bundles)
        {
            AssetBundle* bundle = ObjectCast<AssetBundle>(FindObjectInIDMap(instanceID));
            if (bundle == nullptr)
                continue;
            // A bundle whose files are already unloaded has no archive storage. Unloading it again
            // would log a message, so it is just destroyed.
            if (bundle->GetArchiveStorage() != nullptr)
                UnloadAssetBundleFiles(*bundle, true);
            DestroyObjectHighLevel(bundle);
        }
        GetCachingManager().SetReleaseEntryHook(nullptr);
        GetAssetBundleClassCompatibility().Clear();
        PersistentTest::TearDown();
        // The front-end services are removed before the file system they work with is destroyed.
        SetFileCacherServices(nullptr);
        DestroyFileSystem();
    }

    // A run-time bundle named bundleName whose container lists each asset
    // under "Assets/<name>.asset" with a preload slice of the asset alone.
    AssetBundle* MakeBundle(const char* bundleName, const std::vector<Object*>& assets)
    {
        AssetBundle* bundle = Make<AssetBundle>();
        bundle->m_AssetBundleName = bundleName;
        for (Object* asset : assets)
        {
            // The slot is read before the push, so it is the index the asset is about to get. Two
            // assets a and b yield the slices {0, 1} and {1, 1}.
            const std::int32_t index = std::int32_t(bundle->m_PreloadTable.size());
            bundle->m_PreloadTable.push_back(PPtr<Object>(asset));
            bundle->m_Container.emplace(std::string("Assets/") + asset->GetName() + ".asset",
                                        AssetInfo{index, 1, PPtr<Object>(asset)});
        }
        // The lookup tables are derived from the container and do not follow direct edits, so they
        // are rebuilt once it is filled.
        bundle->RebuildAssetLookup();
        return bundle;
    }

    // Writes a serialized file: the bundle (if any) at local id 1, the
    // objects from local id 2 on. extra runs before the objects are added.
    std::string WriteFile(const std::string& name, Object* bundle, const std::vector<Object*>& objects,
                          SerializedWriterOptions options = SerializedWriterOptions(),
                          const std::function<void(SerializedFileWriter&)>& extra = nullptr)
    {
        // Objects are all declared before any of them is added. The bundle refers to assets that
        // are written after it, and their local ids have to be known by then. With two objects the
        // ids are 1 for the bundle, then 2 and 3.
        SerializedFileWriter writer(options);
        if (bundle != nullptr)
            writer.DeclareObject(*bundle, 1);
        for (std::size_t i = 0; i < objects.size(); ++i)
            writer.DeclareObject(*objects[i], LocalIdentifierInFileType(i + 2));
        if (extra)
            extra(writer);
        if (bundle != nullptr)
        {
            EXPECT_TRUE(writer.AddObject(*bundle, 1));
        }
        for (std::size_t i = 0; i < objects.size(); ++i)
            EXPECT_TRUE(writer.AddObject(*objects[i], LocalIdentifierInFileType(i + 2)));
        const std::string path = Path((name + ".serialized").c_str());
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }

    // Packs files into an archive; each node is (node name, file on disk).
    std::string Pack(const std::string& name, const std::vector<std::pair<std::string, std::string>>& nodes,
                     std::uint32_t flags = kNodeSerializedFile)
    {
        // The flags apply to every node of the archive. Passing 0 leaves the nodes unmarked as
        // serialized files, which some tests use to have the load refused.
        ArchivePackOptions options;
        options.outputPath = Path((name + ".bundle").c_str());
        for (const auto& [node, disk] : nodes)
            options.inputs.push_back(ArchivePackInput{node, disk, flags});
        std::string error;
        EXPECT_TRUE(PackArchive(options, &error)) << error;
        return options.outputPath;
    }

    // One bundle named bundleName in node nodeName holding the assets.
    std::string MakeBundleArchive(const std::string& nodeName, const char* bundleName,
                                  const std::vector<Object*>& assets,
                                  SerializedWriterOptions options = SerializedWriterOptions())
    {
        AssetBundle* bundle = MakeBundle(bundleName, assets);
        const std::string file = WriteFile(nodeName, bundle, assets, options);
        // The bundle is needed just for writing. The assets stay alive and belong to the caller,
        // who may write them into another archive.
        DestroyObjectHighLevel(bundle);
        return Pack(nodeName, {{nodeName, file}});
    }

    LoadOutcome Load(const std::string& archive, const char* name, std::uint32_t crc = 0,
                     std::uint32_t checks = kDefaultChecks,
                     const std::function<void(AssetBundleLoadFromAsyncOperation&)>& prepare = nullptr)
    {
        AssetBundleLoadFromAsyncOperation* operation =
            CreateAsyncOperation<AssetBundleLoadFromAsyncOperation>(kMemFile, std::string(name));
        // The operation starts with two references, which is why Release is called twice at the
        // end. One call fewer would leak it.
        EXPECT_EQ(operation->GetRefCount(), 2);
        operation->SetExpectedCRC(crc);
        operation->SetCompatibilityChecks(checks);
        // Runs after the CRC and checks are set but before the archive is opened, so a callback
        // can still change how the load behaves.
        if (prepare)
            prepare(*operation);
        LoadOutcome outcome;
        // The main-thread step follows a result of 0 alone. After -1 the outcome already holds its
        // code and text, and after 1 the archive waits for a conversion that this helper does not
        // do.
        outcome.openResult = operation->OpenArchive(archive.c_str(), 0);
        if (outcome.openResult == 0)
            operation->CompleteOnMainThread();
        outcome.code = operation->GetResult();
        outcome.text = operation->GetResultString();
        // Any error code must also leave the operation done, or a caller waiting for it would
        // hang.
        if (outcome.code != kAssetBundleLoadNone)
        {
            EXPECT_TRUE(operation->IsDone());
        }
        // A refused load may leave no bundle behind, so the lookup can give null. A bundle that
        // exists is remembered for TearDown even when its load reported an error.
        outcome.bundle = ObjectCast<AssetBundle>(FindObjectInIDMap(operation->GetAssetBundleInstanceID()));
        if (outcome.bundle != nullptr)
            m_Bundles.push_back(outcome.bundle->GetInstanceID());
        operation->Release();
        operation->Release();
        return outcome;
    }

    static AssetBundle* FindRegistered(const std::string& name)
    {
        AssetBundleManager& manager = GetAssetBundleManager();
        // The manager's lock is held for reading while its name table is searched, since the
        // iterator is meaningful only as long as the table does not change.
        ReadWriteLock::AutoReadLock lock(manager.GetLock());
        auto found = manager.FindBundleByName(name);
        return found != manager.end() ? found->second : nullptr;
    }

    // Gives the instance ID for a place in a file. The object need not be in memory for this, so
    // tests can use the ID to show that something is not loaded yet.
    static int IDOf(const char* path, LocalIdentifierInFileType localID)
    {
        return GetPersistentManager().InstanceIDFromPathAndLocalID(path, localID);
    }

    // Instance IDs instead of pointers, so that a bundle destroyed during a test leaves no
    // dangling entry.
    std::vector<int> m_Bundles;
};

TEST(AssetBundleMountPath, FollowsTheFirstNodeName)
{
    // A recognised, case-sensitive prefix gives the archive a folder of its own, and other names
    // mount at the root. The ".sharedAssets" ending is dropped, so both files of a level lead to
    // the same mount.
    const std::pair<const char*, const char*> kCases[] = {
        {"CAB-0a1b", "archive:/CAB-0a1b/"},
        {"CustomAssetBundle-77", "archive:/CustomAssetBundle-77/"},
        {"BuildPlayer-Level2.sharedAssets", "archive:/BuildPlayer-Level2/"},
        {"BuildPlayer-Level2", "archive:/BuildPlayer-Level2/"},
        {"data", "archive:/"},
        {"cab-lower", "archive:/"},
    };
    for (const auto& [node, mount] : kCases)
        EXPECT_EQ(GetArchiveMountPath(node), mount) << node;
    EXPECT_EQ(PathJoin(GetArchiveMountPath("CAB-0a1b"), "CAB-0a1b"), "archive:/CAB-0a1b/CAB-0a1b");
    // The short name loses the folders and the last extension. A dot in a folder name does not
    // count, and a name with two dots loses only the part after the second.
    EXPECT_EQ(GetAssetShortName("Assets/Levels/Intro.level"), "Intro");
    EXPECT_EQ(GetAssetShortName("Assets/v1.2/Name"), "Name");
    EXPECT_EQ(GetAssetShortName("Plain.Multi.Dot"), "Plain.Multi");
}

TEST_F(AssetBundleTest, LookupTablesFollowTheContainer)
{
    TestAsset* a = MakeAsset("a", 1);
    TestAsset* b = MakeAsset("b", 2);
    AssetBundle* bundle = Make<AssetBundle>();
    // A newly made bundle starts with runtime compatibility 1. Bundles stored before the value
    // existed load with 0, which is how the two can be told apart.
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    EXPECT_EQ(bundle->GetHideFlags(), 61);
    bundle->m_PreloadTable.push_back(PPtr<Object>(a));
    bundle->m_PreloadTable.push_back(PPtr<Object>(b));
    // Asset a is listed under three names with three different slices, and b has a slice of size
    // 0. The container sorts by name, so "Assets/First/A.prefab" is the first entry for a,
    // whatever the order of insertion.
    bundle->m_Container.emplace("Assets/First/A.prefab", AssetInfo{0, 2, PPtr<Object>(a)});
    bundle->m_Container.emplace("Assets/Second/A.mat", AssetInfo{1, 1, PPtr<Object>(a)});
    bundle->m_Container.emplace("Assets/B.asset", AssetInfo{1, 0, PPtr<Object>(b)});
    // A null reference in the data and a slice running past the table.
    bundle->m_Container.emplace("Assets/Null.asset", AssetInfo{0, 1, PPtr<Object>()});
    bundle->m_Container.emplace("Assets/Z.asset", AssetInfo{1, 50, PPtr<Object>(a)});
    bundle->RebuildAssetLookup();

    // Both "A.prefab" and "A.mat" shorten to "A" and are kept side by side. The lookup is
    // case-sensitive.
    EXPECT_EQ(bundle->GetShortNameTable().count("A"), 2u);
    EXPECT_EQ(bundle->GetShortNameTable().count("a"), 0u);
    // The first name in container order stands for an asset listed twice.
    dynamic_array<int> ids(kMemTempAlloc);
    // The entry that wins has the slice {0, 2}, giving a and b. The entry under "Second" would
    // have given b alone, so the result shows which one was used.
    EXPECT_TRUE(bundle->CollectPreloadForAsset(a->GetInstanceID(), ids));
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{a->GetInstanceID(), b->GetInstanceID()}));
    ids.clear();
    // b is found, hence true, but its slice is empty and nothing is appended. Being listed and
    // having something to preload are separate answers.
    EXPECT_TRUE(bundle->CollectPreloadForAsset(b->GetInstanceID(), ids));
    EXPECT_TRUE(ids.empty());
    // ID 0 is what the null reference in the container has, and it must not match as an asset. A
    // failed lookup leaves the output list as it was.
    EXPECT_FALSE(bundle->CollectPreloadForAsset(0, ids));
    EXPECT_FALSE(bundle->CollectPreloadForAsset(12345, ids));
    EXPECT_TRUE(ids.empty());

    std::vector<std::string> scenes;
    bundle->CollectSceneNames(scenes);
    EXPECT_TRUE(scenes.empty());
    // The same container counts as a list of scenes once this flag is set. Names come in container
    // order and are not made unique, so "A" appears twice.
    bundle->m_IsStreamedSceneAssetBundle = true;
    bundle->CollectSceneNames(scenes);
    EXPECT_EQ(scenes, (std::vector<std::string>{"B", "A", "Null", "A", "Z"}));
}

TEST_F(AssetBundleTest, ReadsEveryStoredVersion)
{
    TestAsset* asset = MakeAsset("stored", 4);
    const auto writeOld = [&](auto& stored, const char* name) {
        SerializedFileWriter writer;
        writer.DeclareObject(*asset, 2);
        IFileReferenceResolver* previous = GetFileReferenceResolver();
        // While the stored structure is written, the file writer resolves object references,
        // turning them into file and local ids. The previous resolver is put back afterwards
        // because it is global state.
        SetFileReferenceResolver(&writer);
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        MemoryCacheWriter cache(buffer);
        StreamWriteTransfer write(kReadWriteFromSerializedFile);
        write.GetCachedWriter().BeginWrite(&cache);
        write.Transfer(stored, "Base");
        (void)write.GetCachedWriter().FinishWrite();
        // The tree is built from the same Transfer function that wrote the bytes, so layout and
        // data cannot drift apart.
        TypeTree tree(kMemTempAlloc);
        TypeTreeBuildTransfer build(tree, kReadWriteFromSerializedFile);
        build.Transfer(stored, "Base");
        SetFileReferenceResolver(previous);
        // The bytes go in under the class ID of the real bundle class at local id 1. Loading
        // therefore creates an AssetBundle that has to convert the old fields through the type
        // tree.
        writer.AddRawObject(1, AssetBundle::kClassID, std::vector<std::uint8_t>(buffer.begin(), buffer.end()), &tree);
        EXPECT_TRUE(writer.AddObject(*asset, 2));
        const std::string path = Path(name);
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    };

    StoredBundle<1> first;
    first.name = "old";
    first.oldContainer.emplace("Assets/Stored.asset", PPtr<Object>(asset));
    first.oldMainAsset = PPtr<Object>(asset);
    const std::string firstPath = writeOld(first, "first.serialized");

    StoredBundle<2> second;
    second.name = "older";
    second.preloadTable.push_back(PPtr<Object>(asset));
    second.container.emplace("Assets/Stored.asset", AssetInfo{0, 1, PPtr<Object>(asset)});
    second.classVersions.push_back({48, 2});
    second.bundleName = "second";
    second.dependencies = {"dep"};
    const std::string secondPath = writeOld(second, "second.serialized");

    AssetBundle* current = MakeBundle("third", {asset});
    // Values other than the defaults, so that a field skipped while reading would be noticed.
    current->m_RuntimeCompatibility = 7;
    current->m_ClassVersionMap.push_back({48, 3});
    current->m_Dependencies = {"x", "y"};
    current->m_IsStreamedSceneAssetBundle = true;
    const std::string thirdPath = WriteFile("third", current, {asset});
    // The same bundle is written again with big-endian numbers. Both files must load to the same
    // values.
    SerializedWriterOptions bigEndian;
    bigEndian.bigEndian = true;
    const std::string swappedPath = WriteFile("swapped", current, {asset}, bigEndian);
    // With the originals gone, the dereferences below have to load from the files.
    DestroyObjectHighLevel(current);
    DestroyObjectHighLevel(asset);

    AssetBundle* one = ObjectCast<AssetBundle>(DereferenceInstanceID(IDOf(firstPath.c_str(), 1)));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->m_RuntimeCompatibility, 0u);
    ASSERT_EQ(one->m_Container.size(), 1u);
    const AssetInfo& oneEntry = one->m_Container.begin()->second;
    // The plain reference of version 1 has become a full asset entry pointing to local id 2 of the
    // same file, with an empty preload slice.
    EXPECT_EQ(oneEntry.asset.GetInstanceID(), IDOf(firstPath.c_str(), 2));
    EXPECT_EQ(oneEntry.preloadIndex, 0);
    EXPECT_EQ(oneEntry.preloadSize, 0);
    EXPECT_EQ(one->m_MainAsset.asset.GetInstanceID(), IDOf(firstPath.c_str(), 2));
    // Finding the asset by its ID shows that the lookup tables were rebuilt after the load,
    // without a call from the test.
    EXPECT_NE(one->FindAssetInfo(IDOf(firstPath.c_str(), 2)), nullptr);

    AssetBundle* two = ObjectCast<AssetBundle>(DereferenceInstanceID(IDOf(secondPath.c_str(), 1)));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->m_RuntimeCompatibility, 0u);
    EXPECT_EQ(two->m_AssetBundleName, "second");
    EXPECT_EQ(two->m_Dependencies, (std::vector<std::string>{"dep"}));
    EXPECT_EQ(two->GetRecordedClassVersion(48), 2);
    dynamic_array<int> ids(kMemTempAlloc);
    EXPECT_TRUE(two->CollectPreloadForAsset(IDOf(secondPath.c_str(), 2), ids));
    EXPECT_EQ(ids.size(), 1u);

    AssetBundle* three = ObjectCast<AssetBundle>(DereferenceInstanceID(IDOf(thirdPath.c_str(), 1)));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->m_RuntimeCompatibility, 7u);
    EXPECT_EQ(three->m_AssetBundleName, "third");
    EXPECT_EQ(three->GetRecordedClassVersion(48), 3);
    // A class without a record answers 0 instead of failing, the same as a class recorded with
    // version 0.
    EXPECT_EQ(three->GetRecordedClassVersion(49), 0);
    EXPECT_EQ(three->m_Dependencies, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(three->m_IsStreamedSceneAssetBundle);
    EXPECT_EQ(three->GetShortNameTable().count("stored"), 1u);

    AssetBundle* swapped = ObjectCast<AssetBundle>(DereferenceInstanceID(IDOf(swappedPath.c_str(), 1)));
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(swapped->m_RuntimeCompatibility, 7u);
    EXPECT_EQ(swapped->GetRecordedClassVersion(48), 3);
    EXPECT_EQ(swapped->m_Dependencies, (std::vector<std::string>{"x", "y"}));
    ids.clear();
    EXPECT_TRUE(swapped->CollectPreloadForAsset(IDOf(swappedPath.c_str(), 2), ids));
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), std::vector<int>{IDOf(swappedPath.c_str(), 2)});
}

TEST_F(AssetBundleTest, ManagerRegistersNamesAndScenes)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    // Scenes are registered by the names in the container, so the entries need no asset behind
    // them.
    const auto sceneBundle = [&](const char* name, std::vector<const char*> scenes) {
        AssetBundle* bundle = Make<AssetBundle>();
        bundle->m_AssetBundleName = name;
        bundle->m_IsStreamedSceneAssetBundle = true;
        for (const char* scene : scenes)
            bundle->m_Container.emplace(scene, AssetInfo{});
        bundle->RebuildAssetLookup();
        return bundle;
    };
    // Both names shorten to "Intro", so the bundle collides with itself. The first one is
    // registered and the second gives the single message expected below.
    AssetBundle* levels = sceneBundle("levels", {"Assets/Levels/Intro.level", "Assets/Other/Intro.level"});
    AssetBundle* nameless = sceneBundle("", {"Assets/Credits.level"});
    AssetBundle* later = sceneBundle("later", {"Assets/Intro.level"});
    AssetBundle* replacement = sceneBundle("levels", {});

    {
        ScopedLogCapture capture;
        manager.AddAssetBundle(*levels);
        const std::vector<std::string> messages = capture.GetMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Level 'Intro' is already registered with another AssetBundle");
    }
    // A bundle without a name gets no slot in the name table, but its scenes can still be found.
    manager.AddAssetBundle(*nameless);
    {
        ScopedLogCapture capture;
        manager.AddAssetBundle(*later);
        EXPECT_TRUE(capture.Contains("Level 'Intro' is already registered with another AssetBundle"));
    }
    EXPECT_EQ(FindRegistered("levels"), levels);
    EXPECT_EQ(FindRegistered(""), nullptr);
    EXPECT_EQ(FindRegistered("Levels"), nullptr);
    EXPECT_EQ(manager.FindSceneBundle("Intro"), levels);
    EXPECT_EQ(manager.FindSceneBundle("Credits"), nameless);
    EXPECT_EQ(manager.FindSceneBundle("intro"), nullptr);
    // No archive behind the scene: no path.
    EXPECT_EQ(manager.GetStreamedScenePath("Intro"), "");

    // The later bundle does not own "Intro": removing it leaves the entry.
    manager.RemoveAssetBundle(later);
    // Removing a null bundle is accepted and changes nothing.
    manager.RemoveAssetBundle(nullptr);
    EXPECT_EQ(manager.FindSceneBundle("Intro"), levels);
    EXPECT_EQ(FindRegistered("later"), nullptr);

    // A second bundle of the same name takes the slot silently; removing by
    // name removes the slot whatever it points to.
    manager.AddAssetBundle(*replacement);
    EXPECT_EQ(FindRegistered("levels"), replacement);
    // The slot goes by name, so removing the first "levels" also takes away the replacement's
    // registration. Its scene entry does go by owner, and since this bundle owns "Intro", that
    // entry disappears too.
    manager.RemoveAssetBundle(levels);
    EXPECT_EQ(FindRegistered("levels"), nullptr);
    EXPECT_EQ(manager.FindSceneBundle("Intro"), nullptr);
    manager.RemoveAssetBundle(nameless);
    EXPECT_EQ(manager.FindSceneBundle("Credits"), nullptr);
}

TEST_F(AssetBundleTest, LoadsMountsAndRegistersABundle)
{
    TestAsset* asset = MakeAsset("a", 5);
    const std::string archive = MakeBundleArchive("CAB-0a1b", "first", {asset});
    DestroyObjectHighLevel(asset);

    ScopedLogCapture capture;
    const LoadOutcome outcome = Load(archive, "first.bundle");
    EXPECT_EQ(outcome.openResult, 0);
    EXPECT_EQ(outcome.code, kAssetBundleLoadNone);
    EXPECT_EQ(outcome.text, "");
    ASSERT_NE(outcome.bundle, nullptr);
    EXPECT_TRUE(capture.GetMessages().empty());
    EXPECT_EQ(FindRegistered("first"), outcome.bundle);
    EXPECT_NE(outcome.bundle->GetArchiveStorage(), nullptr);
    // The file's path is the mount folder made from the node name, followed by the node name
    // itself. That is why the name appears twice.
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("archive:/CAB-0a1b/CAB-0a1b"));
    EXPECT_EQ(outcome.bundle->GetInstanceID(), IDOf("archive:/CAB-0a1b/CAB-0a1b", 1));

    const AssetInfo& entry = outcome.bundle->m_Container.begin()->second;
    // Following the container's reference loads the asset from the mounted archive. The name and
    // number then show that the stored data came back.
    TestAsset* loaded = ObjectCast<TestAsset>(DereferenceInstanceID(entry.asset.GetInstanceID()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "a");
    EXPECT_EQ(loaded->m_Number, 5);
}

TEST_F(AssetBundleTest, CRCIsCheckedOverTheUncompressedData)
{
    TestAsset* asset = MakeAsset("a", 1);
    AssetBundle* bundle = MakeBundle("crc", {asset});
    const std::string file = WriteFile("CAB-crc", bundle, {asset});
    DestroyObjectHighLevel(bundle);
    DestroyObjectHighLevel(asset);
    const std::string archive = Pack("CAB-crc", {{"CAB-crc", file}});
    // zlib's CRC-32 of the one node's bytes, which are the whole stream.
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    const std::uint32_t expected = std::uint32_t(crc32(0, bytes.data(), uInt(bytes.size())));

    ScopedLogCapture capture;
    // Flipping one bit gives a value that is sure to differ from the real CRC.
    const LoadOutcome wrong = Load(archive, "crc.bundle", expected ^ 0x10);
    // The mismatch is already reported by opening the archive, so the main-thread step is not
    // reached and no bundle is made.
    EXPECT_EQ(wrong.openResult, -1);
    EXPECT_EQ(wrong.code, kAssetBundleLoadInvalidCRC);
    EXPECT_EQ(wrong.text, Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                                 expected ^ 0x10, expected, "crc.bundle"));
    EXPECT_EQ(wrong.bundle, nullptr);

    const LoadOutcome right = Load(archive, "crc.bundle", expected);
    EXPECT_EQ(right.code, kAssetBundleLoadNone);
    EXPECT_NE(right.bundle, nullptr);
    // The files have to be unloaded first, because the next load uses the same archive and would
    // otherwise be refused as already loaded.
    UnloadAssetBundleFiles(*right.bundle, true);
    // No CRC: no check.
    const LoadOutcome unchecked = Load(archive, "crc.bundle", 0);
    EXPECT_EQ(unchecked.code, kAssetBundleLoadNone);
    EXPECT_NE(unchecked.bundle, nullptr);
}

TEST_F(AssetBundleTest, ArchivesThatCannotBeLoadedAsTheyAre)
{
    TestAsset* asset = MakeAsset("a", 1);
    AssetBundle* bundle = MakeBundle("plain", {asset});
    const std::string file = WriteFile("CAB-plain", bundle, {asset});
    DestroyObjectHighLevel(bundle);
    DestroyObjectHighLevel(asset);
    const ArchiveTests::Bytes bytes = ReadBytes(file);

    // Streamed compressed blocks must be converted first.
    ArchiveTests::FixtureArchive streamed;
    // Built with the fixture because this case needs a streamed LZMA block. A result of 1 without
    // an error code tells the caller to convert the archive, not that the load failed.
    streamed.blocks = {{ArchiveTests::BlockKind::LzmaStreamed, bytes}};
    streamed.nodes = {{"CAB-plain", 0, bytes.size(), kNodeSerializedFile}};
    ArchiveTests::WriteFile(Path("streamed.bundle"), streamed.Build());
    const LoadOutcome converted = Load(Path("streamed.bundle"), "streamed");
    EXPECT_EQ(converted.openResult, 1);
    EXPECT_EQ(converted.code, kAssetBundleLoadNone);

    ScopedLogCapture capture;
    // No node flagged as a serialized file, or no node at all.
    const std::string unflagged = Pack("unflagged", {{"CAB-plain", file}}, 0);
    const LoadOutcome noFiles = Load(unflagged, "unflagged");
    EXPECT_EQ(noFiles.code, kAssetBundleLoadNoSerializedData);
    EXPECT_EQ(noFiles.text, "The AssetBundle 'unflagged' can't be loaded because it doesn't have serialized data.");
    EXPECT_TRUE(capture.Contains(noFiles.text.c_str()));

    ArchiveTests::FixtureArchive empty;
    empty.blocks = {{ArchiveTests::BlockKind::Stored, ArchiveTests::Bytes(16, 0)}};
    ArchiveTests::WriteFile(Path("empty.bundle"), empty.Build());
    const LoadOutcome noNodes = Load(Path("empty.bundle"), "empty");
    // The archive itself opens without trouble. The missing serialized file is noticed only in the
    // main-thread step.
    EXPECT_EQ(noNodes.openResult, 0);
    EXPECT_EQ(noNodes.code, kAssetBundleLoadNoSerializedData);

    EXPECT_EQ(Load(Path("missing.bundle"), "missing").openResult, -1);
}

TEST_F(AssetBundleTest, SecondLoadOfTheSameFilesIsRefused)
{
    TestAsset* asset = MakeAsset("a", 1);
    const std::string archive = MakeBundleArchive("CAB-twice", "twice", {asset});
    DestroyObjectHighLevel(asset);

    const LoadOutcome first = Load(archive, "twice");
    ASSERT_NE(first.bundle, nullptr);
    ScopedLogCapture capture;
    const LoadOutcome second = Load(archive, "twice");
    EXPECT_EQ(second.code, kAssetBundleLoadAlreadyLoaded);
    EXPECT_EQ(second.text, "The AssetBundle 'twice' can't be loaded because another AssetBundle with the same files "
                           "is already loaded.");
    // The refusal is logged exactly once, with the same text that the operation returns.
    EXPECT_EQ(capture.GetMessages(), std::vector<std::string>{second.text});
    // The refused load must not touch the name slot or the mount of the bundle that is already
    // there.
    EXPECT_EQ(FindRegistered("twice"), first.bundle);
    // The first bundle's archive is still served.
    EXPECT_NE(DereferenceInstanceID(first.bundle->m_Container.begin()->second.asset.GetInstanceID()), nullptr);
}

TEST_F(AssetBundleTest, FileWithoutBundleObjectNeedsTheRuntimeCheckOff)
{
    TestAsset* asset = MakeAsset("loose", 1);
    // No bundle object is passed, so local id 1 stays unused and the asset still sits at local id
    // 2.
    const std::string file = WriteFile("CAB-loose", nullptr, {asset});
    DestroyObjectHighLevel(asset);
    const std::string archive = Pack("CAB-loose", {{"CAB-loose", file}});

    ScopedLogCapture capture;
    const LoadOutcome refused = Load(archive, "loose");
    EXPECT_EQ(refused.code, kAssetBundleLoadNotCompatible);
    const std::string text = "The AssetBundle 'loose' could not be loaded because it is not compatible with this newer "
                             "version of the Orvan runtime. Rebuild the AssetBundle to fix this error.";
    EXPECT_EQ(refused.text, text);
    EXPECT_EQ(capture.GetMessages(), std::vector<std::string>{text});
    EXPECT_EQ(refused.bundle, nullptr);
    // Everything the load did is undone: the files load again.
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-loose/CAB-loose"));

    // This leaves out the runtime compatibility check and keeps the type hash check.
    const LoadOutcome accepted = Load(archive, "loose", 0, kAssetBundleCheckTypeHashes);
    EXPECT_EQ(accepted.code, kAssetBundleLoadNone);
    ASSERT_NE(accepted.bundle, nullptr);
    // The load supplies a bundle object of its own, empty and not tied to any file. Its runtime
    // compatibility is 0, which is why the default checks refuse such an archive.
    EXPECT_EQ(accepted.bundle->m_RuntimeCompatibility, 0u);
    EXPECT_TRUE(accepted.bundle->m_Container.empty());
    EXPECT_FALSE(accepted.bundle->IsPersistent());
    TestAsset* loaded = ObjectCast<TestAsset>(DereferenceInstanceID(IDOf("archive:/CAB-loose/CAB-loose", 2)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "loose");
}

TEST_F(AssetBundleTest, TypeHashesAreCheckedOnlyWithoutTypeTrees)
{
    SerializedWriterOptions options;
    options.typeTrees = false;
    // A made-up hash that does not match the running class. Both archives carry it, and only the
    // type trees differ between them.
    options.typeHashes[AssetBundle::kClassID] = {1, 2, 3, 4};
    TestAsset* asset = MakeAsset("a", 1);
    const std::string archive = MakeBundleArchive("CAB-hashes", "hashes", {asset}, options);
    options.typeTrees = true;
    const std::string withTrees = MakeBundleArchive("CAB-trees", "trees", {asset}, options);
    DestroyObjectHighLevel(asset);

    ScopedLogCapture capture;
    const LoadOutcome refused = Load(archive, "hashes");
    EXPECT_EQ(refused.code, kAssetBundleLoadNotCompatible);
    EXPECT_EQ(refused.text, "The AssetBundle 'hashes' could not be loaded because it contains run-time classes of "
                            "incompatible version. Rebuild the AssetBundle to fix this error.");
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-hashes/CAB-hashes"));

    const LoadOutcome unchecked = Load(archive, "hashes", 0, kAssetBundleCheckRuntimeCompatibility);
    EXPECT_EQ(unchecked.code, kAssetBundleLoadNone);
    ASSERT_NE(unchecked.bundle, nullptr);
    EXPECT_EQ(unchecked.bundle->m_AssetBundleName, "hashes");

    // With type trees in the file the fields can be matched by name, so the wrong hash does not
    // stop the load.
    const LoadOutcome trees = Load(withTrees, "trees");
    EXPECT_EQ(trees.code, kAssetBundleLoadNone);
}

TEST_F(AssetBundleTest, ScriptTypesWithUnknownHashesAreRefused)
{
    // The build settings know no script: the runtime answers a zero hash.
    SerializedWriterOptions options;
    options.typeTrees = false;
    options.typeHashes[kMonoBehaviourClassID] = {9, 9, 9, 9};
    TestAsset* asset = MakeAsset("a", 1);
    AssetBundle* bundle = MakeBundle("scripts", {asset});
    // A script type has to be present for the script check to have anything to compare. The
    // callback adds one, together with a MonoBehaviour object of 16 zero bytes that has no type
    // tree.
    const std::string file = WriteFile("CAB-scripts", bundle, {asset}, options, [](SerializedFileWriter& writer) {
        writer.AddScriptType(0, 3);
        writer.AddRawObject(9, kMonoBehaviourClassID, std::vector<std::uint8_t>(16, 0), nullptr, 0);
    });
    DestroyObjectHighLevel(bundle);
    DestroyObjectHighLevel(asset);
    const std::string archive = Pack("CAB-scripts", {{"CAB-scripts", file}});

    ScopedLogCapture capture;
    const LoadOutcome refused = Load(archive, "scripts");
    EXPECT_EQ(refused.code, kAssetBundleLoadNotCompatible);
    EXPECT_EQ(refused.text, "The AssetBundle 'scripts' could not be loaded because it references scripts that are not "
                            "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.");
}

TEST_F(AssetBundleTest, ClassVersionsAreCheckedForStoredClassesOnly)
{
    RegisterAssetBundleClassCompatibility(kShaderClassID, 1, 1);
    std::uint32_t packed = 0;
    ASSERT_TRUE(GetAssetBundleClassCompatibility().Find(kShaderClassID, packed));
    // Two versions share one number, one in each 16-bit half: 1 and 1 give (1 << 16) | 1 =
    // 0x10001.
    EXPECT_EQ(packed, 0x10001u);

    const auto shaderBundle = [&](const char* name, std::int32_t recorded) {
        TestAsset* asset = MakeAsset("a", 1);
        AssetBundle* bundle = MakeBundle(name, {asset});
        // A negative value leaves the class out of the version map, which is a different case from
        // recording version 0.
        if (recorded >= 0)
            bundle->m_ClassVersionMap.push_back({kShaderClassID, recorded});
        const std::string node = std::string("CAB-") + name;
        const std::string file =
            WriteFile(node, bundle, {asset}, SerializedWriterOptions(), [](SerializedFileWriter& writer) {
                AddRawObject(writer, 9, kShaderClassID, "Shader");
            });
        DestroyObjectHighLevel(bundle);
        DestroyObjectHighLevel(asset);
        return Pack(node, {{node, file}});
    };

    ScopedLogCapture capture;
    const std::string expected = "The AssetBundle 'old' could not be loaded because it contains run-time classes of "
                                 "incompatible version. Rebuild the AssetBundle to fix this error. Incompatible "
                                 "class: Shader";
    const LoadOutcome zero = Load(shaderBundle("old", 0), "old", 0, kAllChecks);
    EXPECT_EQ(zero.code, kAssetBundleLoadNotCompatible);
    EXPECT_EQ(zero.text, expected);
    EXPECT_EQ(zero.bundle, nullptr);
    EXPECT_EQ(FindRegistered("old"), nullptr);
    // The class check needs the bundle object, so the file was already loaded when the refusal
    // came. These checks make sure that bundle, file and mount are all taken back.
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-old/CAB-old"));
    EXPECT_FALSE(GetAssetBundleFileSystem().IsMounted());

    // A missing record counts as version 0 and is refused in the same way.
    const LoadOutcome unrecorded = Load(shaderBundle("none", -1), "none", 0, kAllChecks);
    EXPECT_EQ(unrecorded.code, kAssetBundleLoadNotCompatible);
    const LoadOutcome current = Load(shaderBundle("current", 1), "current", 0, kAllChecks);
    EXPECT_EQ(current.code, kAssetBundleLoadNone);
    // Without the class-version bit an old shader passes.
    const LoadOutcome unchecked = Load(shaderBundle("unchecked", 0), "unchecked", 0, kDefaultChecks);
    EXPECT_EQ(unchecked.code, kAssetBundleLoadNone);

    // A bundle storing no shader passes whatever it records.
    TestAsset* asset = MakeAsset("b", 2);
    const std::string plain = MakeBundleArchive("CAB-noshader", "noshader", {asset});
    DestroyObjectHighLevel(asset);
    EXPECT_EQ(Load(plain, "noshader", 0, kAllChecks).code, kAssetBundleLoadNone);
}

TEST_F(AssetBundleTest, ResultIsSetOnce)
{
    AssetBundleLoadFromAsyncOperation* operation =
        CreateAsyncOperation<AssetBundleLoadFromAsyncOperation>(kMemFile, std::string("once"));
    EXPECT_FALSE(operation->IsDone());
    operation->SetResult(kAssetBundleLoadCancelled);
    // The first result stays and the second call is ignored, along with its text. Otherwise a read
    // failure that follows a cancel would hide the cancel.
    operation->SetResult(kAssetBundleLoadReadFailure, "later");
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetResult(), kAssetBundleLoadCancelled);
    EXPECT_EQ(operation->GetResultString(), "Cancelled loading AssetBundle 'once'.");
    {
        // A cancelled load fails quietly.
        ScopedLogCapture capture;
        operation->CompleteOnMainThread();
        EXPECT_TRUE(capture.GetMessages().empty());
    }
    operation->Release();
    operation->Release();

    // The codes are written as plain numbers so that a change to the constants' values would be
    // noticed here.
    const std::pair<std::int32_t, const char*> kTexts[] = {
        {0, ""},
        {2, "AssetBundle 'n' has invalid crc!"},
        {3, "Failed to initialize cache for the AssetBundle 'n'."},
        {4, "The 'n' file is not a valid AssetBundle."},
        {8, "Failed to read data for the AssetBundle 'n'."},
        {9, "Failed to decompress data for the AssetBundle 'n'."},
        {10, "The AssetBundle 'n' can't be loaded because of internal error."},
    };
    for (const auto& [code, text] : kTexts)
        EXPECT_EQ(AssetBundleLoadFromAsyncOperation::FormatResultMessage(code, "n"), text) << code;
}

// Two bundles: "main" holds A, whose slice names a script S and D of "dep";
// "dep" holds D, whose slice names E.
class AssetBundlePreloadTest : public AssetBundleTest
{
protected:
    // Both bundles are filled by hand because their slices reach beyond the asset itself.
    // Everything is then written, destroyed and loaded again, and the four IDs at the end name
    // objects inside the mounted archives.
    void SetUp() override
    {
        AssetBundleTest::SetUp();
        TestAsset* d = MakeAsset("d", 1);
        TestAsset* e = MakeAsset("e", 2);
        AssetBundle* dep = Make<AssetBundle>();
        dep->m_AssetBundleName = "dep";
        dep->m_PreloadTable.push_back(PPtr<Object>(d));
        // Object e is in the preload table but not in the container. It can be reached through d's
        // slice but not looked up as an asset.
        dep->m_PreloadTable.push_back(PPtr<Object>(e));
        dep->m_Container.emplace("Assets/d.asset", AssetInfo{0, 2, PPtr<Object>(d)});
        const std::string depFile = WriteFile("CAB-dep", dep, {d, e});

        TestAsset* a = MakeAsset("a", 3);
        AssetBundle* main = Make<AssetBundle>();
        main->m_AssetBundleName = "main";
        // "missing" names a bundle that is not loaded. Expansion has to skip it and still reach
        // "dep".
        main->m_Dependencies = {"missing", "dep"};
        main->m_PreloadTable.push_back(PPtr<Object>(a));
        main->m_PreloadTable.push_back(PPtr<Object>(12345678)); // the script, mapped below
        main->m_PreloadTable.push_back(PPtr<Object>(d));
        main->m_Container.emplace("Assets/a.asset", AssetInfo{0, 3, PPtr<Object>(a)});
        const int dID = d->GetInstanceID();
        const std::string mainFile =
            WriteFile("CAB-main", main, {a}, SerializedWriterOptions(), [&](SerializedFileWriter& writer) {
                // Reference targets are set by hand because they are not among the objects
                // declared in this file. d was written as the first object of "dep" and therefore
                // has local id 2 there. The placeholder ID is sent to local id 5 of this same
                // file, where the script is added.
                const int external = writer.AddExternal("archive:/CAB-dep/CAB-dep");
                writer.MapReference(dID, FileReference{external, 2});
                writer.MapReference(12345678, FileReference{0, 5});
                AddRawObject(writer, 5, kMonoScriptClassID, "MonoScript");
            });
        for (Object* object : std::initializer_list<Object*>{d, e, dep, a, main})
            DestroyObjectHighLevel(object);

        // The order of these two loads matters. Preload lists are sorted by when a file was
        // loaded, and the tests expect objects of "dep" ahead of those of "main".
        m_Dep = Load(Pack("CAB-dep", {{"CAB-dep", depFile}}), "dep").bundle;
        m_Main = Load(Pack("CAB-main", {{"CAB-main", mainFile}}), "main").bundle;
        ASSERT_NE(m_Dep, nullptr);
        ASSERT_NE(m_Main, nullptr);
        m_A = IDOf("archive:/CAB-main/CAB-main", 2);
        m_S = IDOf("archive:/CAB-main/CAB-main", 5);
        m_D = IDOf("archive:/CAB-dep/CAB-dep", 2);
        m_E = IDOf("archive:/CAB-dep/CAB-dep", 3);
    }

    std::vector<int> Collect(std::vector<int> ids, int mode = kPreloadAll, bool withDependencies = true)
    {
        dynamic_array<int> list(kMemTempAlloc);
        list.assign(ids.begin(), ids.end());
        const std::vector<std::string> none;
        // The list is both input and output: it goes in with the requested IDs and comes back
        // expanded and ordered.
        GetAssetBundleManager().CollectPreloadData(m_Main, withDependencies ? m_Main->m_Dependencies : none, mode,
                                                   list);
        return std::vector<int>(list.begin(), list.end());
    }

    AssetBundle* m_Dep = nullptr;
    AssetBundle* m_Main = nullptr;
    int m_A = 0;
    int m_S = 0;
    int m_D = 0;
    int m_E = 0;
};

TEST_F(AssetBundlePreloadTest, ExpandsThroughDependenciesInLoadOrder)
{
    // Scripts first, then the dependency's file (loaded first), then main's.
    EXPECT_EQ(Collect({m_A}), (std::vector<int>{m_S, m_D, m_E, m_A}));
    EXPECT_EQ(Collect({m_A}, kPreloadScriptsOnly), (std::vector<int>{m_S}));
    EXPECT_EQ(Collect({}), std::vector<int>{});
    // Without dependency names the list is only ordered, duplicates kept.
    EXPECT_EQ(Collect({m_A, m_D, m_A}, kPreloadAll, false), (std::vector<int>{m_D, m_A, m_A}));

    dynamic_array<int> slice(kMemTempAlloc);
    // The search starts at "main" but finds d through the dependency names, and the slice returned
    // is the one from the bundle that owns d.
    EXPECT_EQ(GetAssetBundleManager().FindBundleContainingAsset(m_D, m_Main, m_Main->m_Dependencies, slice), m_Dep);
    EXPECT_EQ(std::vector<int>(slice.begin(), slice.end()), (std::vector<int>{m_D, m_E}));
    // e is absent from every container, so no bundle claims it.
    EXPECT_EQ(GetAssetBundleManager().FindBundleContainingAsset(m_E, m_Main, m_Main->m_Dependencies, slice), nullptr);

    // An object in memory stays in the list but is not expanded.
    ASSERT_NE(DereferenceInstanceID(m_D), nullptr);
    EXPECT_EQ(Collect({m_A}), (std::vector<int>{m_S, m_D, m_A}));
}

TEST_F(AssetBundlePreloadTest, RequestsAnswerTheSameBeforeAndAfterTheyFinish)
{
    const auto range = m_Main->m_Container.equal_range("Assets/a.asset");
    AssetLoadOperation* request =
        CreateAsyncOperation<AssetLoadOperation>(kMemFile, m_Main, TestAsset::kClassID, range.first, range.second);
    request->m_InstanceIDs.push_back(m_A);
    GetAssetBundleManager().RegisterPendingAssetLoad(request);
    dynamic_array<int> pending(kMemTempAlloc);
    // The request is registered but has not expanded its list yet, so it contributes nothing.
    // After the synchronous completion below it reports the whole list.
    GetAssetBundleManager().CollectPendingAssetInstanceIDs(pending);
    EXPECT_TRUE(pending.empty());

    EXPECT_EQ(FindObjectInIDMap(m_E), nullptr);
    // Asking before the request is done completes it on the spot instead of returning null.
    Object* early = GetAssetBundleRequestAsset(*request);
    ASSERT_NE(early, nullptr);
    EXPECT_STREQ(early->GetName(), "a");
    // The synchronous completion loaded the whole expanded list.
    EXPECT_NE(FindObjectInIDMap(m_E), nullptr);
    request->SetDone();
    // The answer after completion must be the very same object, not a second copy.
    EXPECT_EQ(GetAssetBundleRequestAsset(*request), early);
    dynamic_array<Object*> all(kMemTempAlloc);
    GetAssetBundleRequestAllAssets(*request, all);
    EXPECT_EQ(std::vector<Object*>(all.begin(), all.end()), std::vector<Object*>{early});

    GetAssetBundleManager().CollectPendingAssetInstanceIDs(pending);
    std::vector<int> expected = {m_S, m_D, m_E, m_A};
    // The pending IDs come back sorted by value, not in load order, so the expected list is sorted
    // as well.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<int>(pending.begin(), pending.end()), expected);
    GetAssetBundleManager().UnregisterPendingAssetLoad(request);
    request->Release();

    // The same container entry is requested as a texture. The asset has another class, so the
    // filter leaves no result.
    AssetLoadOperation* other =
        CreateAsyncOperation<AssetLoadOperation>(kMemFile, m_Main, kTexture2DClassID, range.first, range.second);
    other->SetDone();
    EXPECT_EQ(GetAssetBundleRequestAsset(*other), nullptr);
    // The list still holds the object from the earlier call, so finding it empty shows that it is
    // cleared first.
    GetAssetBundleRequestAllAssets(*other, all);
    EXPECT_TRUE(all.empty());
    other->Release();
}

TEST_F(AssetBundleTest, UnloadingFilesKeepsOrDestroysLoadedObjects)
{
    TestAsset* asset = MakeAsset("kept", 1);
    const std::string keepArchive = MakeBundleArchive("CAB-keep", "keep", {asset});
    // One object serves both archives. Renaming it in between lets the loaded copies be told
    // apart.
    asset->SetName("dropped");
    const std::string dropArchive = MakeBundleArchive("CAB-drop", "drop", {asset});
    DestroyObjectHighLevel(asset);
    const std::string temporary = Path("temporary.data");
    const std::string cacheEntry = Path("cache.entry");
    FilesTests::WriteDiskFile(temporary, "bytes");
    FilesTests::WriteDiskFile(cacheEntry, "bytes");

    const LoadOutcome keep = Load(keepArchive, "keep", 0, kDefaultChecks,
                                  [&](AssetBundleLoadFromAsyncOperation& operation) {
                                      // With false the path is a temporary file that goes away
                                      // with the bundle. With true, as in the next load, it is a
                                      // cache entry that is handed back through the release hook.
                                      operation.SetDataPath(temporary, false);
                                  });
    const LoadOutcome drop = Load(dropArchive, "drop", 0, kDefaultChecks,
                                  [&](AssetBundleLoadFromAsyncOperation& operation) {
                                      operation.SetDataPath(cacheEntry, true);
                                  });
    ASSERT_NE(keep.bundle, nullptr);
    ASSERT_NE(drop.bundle, nullptr);
    const int keptID = IDOf("archive:/CAB-keep/CAB-keep", 2);
    const int droppedID = IDOf("archive:/CAB-drop/CAB-drop", 2);
    ASSERT_NE(DereferenceInstanceID(keptID), nullptr);
    ASSERT_NE(DereferenceInstanceID(droppedID), nullptr);

    // Passing false drops the archive and its file but leaves loaded objects alone. The checks
    // below read the kept object's name and values after the archive is gone.
    UnloadAssetBundleFiles(*keep.bundle, false);
    TestAsset* kept = ObjectCast<TestAsset>(FindObjectInIDMap(keptID));
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept->GetName(), "kept");
    EXPECT_EQ(kept->m_Values, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(FindRegistered("keep"), nullptr);
    // The bundle object outlives its files and merely has no storage any more. Unloading it a
    // second time is harmless apart from one log message.
    EXPECT_EQ(keep.bundle->GetArchiveStorage(), nullptr);
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-keep/CAB-keep"));
    EXPECT_FALSE(Exists(temporary));
    {
        ScopedLogCapture capture;
        UnloadAssetBundleFiles(*keep.bundle, false);
        EXPECT_EQ(capture.GetMessages(), std::vector<std::string>{"Resource file has already been unloaded."});
    }
    // The object was kept on purpose, so nothing else will destroy it.
    DestroyObjectHighLevel(kept);

    UnloadAssetBundleFiles(*drop.bundle, true);
    // Passing true destroys the objects loaded from the file, but not the bundle object itself.
    EXPECT_EQ(FindObjectInIDMap(droppedID), nullptr);
    EXPECT_NE(FindObjectInIDMap(drop.bundle->GetInstanceID()), nullptr);
    // A cache entry goes back to the cache, never deleted.
    EXPECT_TRUE(Exists(cacheEntry));
    EXPECT_EQ(s_ReleasedCacheEntries, std::vector<std::string>{cacheEntry});
    EXPECT_FALSE(GetAssetBundleFileSystem().IsMounted());

    // The same files load again once unloaded.
    EXPECT_EQ(Load(dropArchive, "drop").code, kAssetBundleLoadNone);
}

TEST_F(AssetBundleTest, StreamedScenePathLiesUnderTheMount)
{
    TestAsset* asset = MakeAsset("Intro", 1);
    AssetBundle* bundle = MakeBundle("scenes", {asset});
    // The container is replaced after MakeBundle built its tables. No rebuild is needed here,
    // because the bundle is just written to disk and the loaded copy builds its own.
    bundle->m_Container.clear();
    bundle->m_Container.emplace("Assets/Levels/Intro.unity", AssetInfo{});
    bundle->m_IsStreamedSceneAssetBundle = true;
    const std::string file = WriteFile("CAB-scenes", bundle, {asset});
    DestroyObjectHighLevel(bundle);
    DestroyObjectHighLevel(asset);
    const LoadOutcome outcome = Load(Pack("CAB-scenes", {{"CAB-scenes", file}}), "scenes");
    ASSERT_NE(outcome.bundle, nullptr);
    // The path is put together from the mount folder, "BuildPlayer-" and the scene's short name.
    // The archive has no node of that name, so the existence of the file is not checked.
    EXPECT_EQ(GetAssetBundleManager().GetStreamedScenePath("Intro"), "archive:/CAB-scenes/BuildPlayer-Intro");
    EXPECT_EQ(GetAssetBundleManager().GetStreamedScenePath("Outro"), "");
    UnloadAssetBundleFiles(*outcome.bundle, true);
    EXPECT_EQ(GetAssetBundleManager().GetStreamedScenePath("Intro"), "");
}
} // namespace

// ---- Bundles streamed from downloads ----

namespace
{
struct StreamOutcome
{
    bool fromCache = false;
    // Starts true because the feeding loop runs only while it holds. After a load from the cache
    // it keeps that value although nothing was fed.
    bool fed = true;
    bool finished = false;
    std::int32_t code = kAssetBundleLoadNone;
    std::string text;
    std::string dataPath;
    AssetBundle* bundle = nullptr;
};

// Adds a cache inside the test's own folder to the bundle fixture, and helpers that feed an
// archive in pieces the way a download would.
class StreamedBundleTest : public AssetBundleTest
{
protected:
    void SetUp() override
    {
        AssetBundleTest::SetUp();
        // The home folder has to change before the cache is selected, since the cache's location
        // follows from it. Waiting for the index keeps its thread from running into the test.
        FoundationSetHomeDirectory(Path("home"));
        GetCachingManager().SetCurrentCache(kSharedCacheName, kCacheUnlimitedBytes);
        GetCachingManager().GetCurrentCache().WaitForIndex();
    }
    void TearDown() override
    {
        // The cache is moved back and its index finished while the file system still exists. The
        // base class ends the file system last.
        FoundationSetHomeDirectory("");
        GetCachingManager().SetCurrentCache(kSharedCacheName, kCacheUnlimitedBytes);
        GetCachingManager().GetCurrentCache().WaitForIndex();
        AssetBundleTest::TearDown();
    }

    // The bytes of one bundle file, packed as one LZMA stream.
    ArchiveTests::Bytes LzmaBundle(const std::string& nodeName, const char* bundleName)
    {
        TestAsset* asset = MakeAsset("a", 9);
        AssetBundle* bundle = MakeBundle(bundleName, {asset});
        const std::string file = WriteFile(nodeName, bundle, {asset});
        DestroyObjectHighLevel(bundle);
        DestroyObjectHighLevel(asset);
        const ArchiveTests::Bytes bytes = ArchiveTests::ReadFile(file);
        ArchiveTests::FixtureArchive fixture;
        // A single streamed LZMA block covers the whole file, the form that the plain load answers
        // with 1. Here the stream operation has to convert it.
        fixture.blocks = {{ArchiveTests::BlockKind::LzmaStreamed, bytes}};
        fixture.nodes = {{nodeName, 0, bytes.size(), kNodeSerializedFile}};
        return fixture.Build();
    }

    StreamOutcome Stream(const ArchiveTests::Bytes& bytes, const char* name, const std::string& cacheName,
                         std::uint32_t crc = 0, bool threaded = false)
    {
        AssetBundleLoadFromStreamAsyncOperation* operation =
            CreateAsyncOperation<AssetBundleLoadFromStreamAsyncOperation>(kMemFile, std::string(name));
        operation->SetCacheName(cacheName);
        operation->SetExpectedCRC(crc);
        operation->SetThreadedConversion(threaded);
        StreamOutcome outcome;
        // The cache is asked first, and a hit means that bytes is not used at all. That lets a
        // test pass an empty download to prove where the bundle came from.
        outcome.fromCache = operation->TryLoadFromCache();
        if (!outcome.fromCache)
        {
            // Pieces of 7000 bytes do not line up with the archive's own structure, so the parser
            // has to cope with cuts anywhere. 16000 bytes arrive as 7000, 7000 and 2000.
            for (std::size_t at = 0; at < bytes.size() && outcome.fed; at += 7000)
                outcome.fed = operation->FeedStream(bytes.data() + at, std::min<std::size_t>(7000, bytes.size() - at));
            // Refused after a failure, whatever comes.
            if (!outcome.fed)
            {
                EXPECT_FALSE(operation->FeedStream(bytes.data(), 1));
                EXPECT_FALSE(operation->FinishStream());
            }
            else
                outcome.finished = operation->FinishStream();
        }
        // A failure while feeding or finishing has already set the result. The main-thread step
        // runs only if none was set.
        if (operation->GetResult() == kAssetBundleLoadNone)
            operation->CompleteOnMainThread();
        outcome.code = operation->GetResult();
        outcome.text = operation->GetResultString();
        outcome.bundle = ObjectCast<AssetBundle>(FindObjectInIDMap(operation->GetAssetBundleInstanceID()));
        // Tells whether the bundle ended up on a cache file or in memory, which some tests
        // compare.
        if (outcome.bundle != nullptr && outcome.bundle->GetArchiveStorage() != nullptr)
            outcome.dataPath = outcome.bundle->GetArchiveStorage()->GetPath();
        if (outcome.bundle != nullptr)
            m_Bundles.push_back(outcome.bundle->GetInstanceID());
        operation->Release();
        operation->Release();
        return outcome;
    }

    // Destroys the bundle as well as its files. Callers then clear m_Bundles, as the remembered ID
    // no longer leads to a bundle.
    void Unload(AssetBundle* bundle)
    {
        UnloadAssetBundleFiles(*bundle, true);
        DestroyObjectHighLevel(bundle);
    }

    static std::string EntryFolder(const std::string& cacheName)
    {
        return GetCachingManager().GetCurrentCache().GetEntryFolder(cacheName, false);
    }
};

TEST_F(StreamedBundleTest, ADownloadedLzmaBundleIsCachedAsChunkedLz4AndOpenedFromTheCacheNextTime)
{
    const ArchiveTests::Bytes bytes = LzmaBundle("CAB-stream", "streamed");
    const std::string cacheName = Cache::GetEntryNameForURL("http://host/streamed.bundle?v=1", Hash128());
    // Runs once with the conversion on the calling thread and once threaded. Both have to leave
    // the same files in the cache.
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        // The entry from the previous round has to go, or the second round would be answered from
        // the cache and convert nothing.
        DeleteFileOrDirectory(EntryFolder(cacheName).c_str());
        const StreamOutcome first = Stream(bytes, "streamed.bundle", cacheName, 0, threaded);
        EXPECT_FALSE(first.fromCache);
        EXPECT_TRUE(first.finished);
        ASSERT_EQ(first.code, kAssetBundleLoadNone) << first.text;
        ASSERT_NE(first.bundle, nullptr);
        EXPECT_EQ(first.bundle->m_AssetBundleName, "streamed");

        const std::string data = EntryFolder(cacheName) + "/__data";
        ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
        ASSERT_EQ(reader->InitializeFromPath(data.c_str(), 0), 0);
        // The download was one LZMA block. What the cache holds has to be LZ4 throughout and free
        // of streamed blocks, so that it can be opened directly next time.
        EXPECT_FALSE(reader->HasStreamedCompressedBlocks());
        for (const ArchiveBlockEntry& block : reader->GetBlocks())
            EXPECT_EQ(block.flags & kBlockCompressionMask, kCompressionLz4);
        reader->Release(kMemFile);
        // A finished entry has a readable info file and no lock file left over.
        EXPECT_TRUE(Cache::ReadInfoFile(EntryFolder(cacheName), nullptr, nullptr));
        EXPECT_FALSE(FilesTests::DiskPathExists(EntryFolder(cacheName) + "/__lock"));
        Unload(first.bundle);
        m_Bundles.clear();

        // The next request needs no data.
        const StreamOutcome second = Stream({}, "streamed.bundle", cacheName);
        EXPECT_TRUE(second.fromCache);
        ASSERT_NE(second.bundle, nullptr) << second.text;
        Unload(second.bundle);
        m_Bundles.clear();
    }
}

TEST_F(StreamedBundleTest, AnArchiveWithoutSerializedFilesFailsAtItsDirectory)
{
    TestAsset* asset = MakeAsset("a", 1);
    const std::string file = WriteFile("plain", nullptr, {asset});
    DestroyObjectHighLevel(asset);
    const std::string archive = Pack("plain", {{"plain", file}}, 0);
    const StreamOutcome outcome = Stream(ArchiveTests::ReadFile(archive), "plain.bundle", "");
    // The refusal comes while the data is still being fed, so a download without any usable file
    // need not run to its end.
    EXPECT_FALSE(outcome.fed);
    EXPECT_EQ(outcome.code, kAssetBundleLoadNotValidBundle);
    EXPECT_EQ(outcome.bundle, nullptr);

    // Not an archive at all: the conversion fails.
    const StreamOutcome junk = Stream(ArchiveTests::Bytes(100, 'j'), "junk.bundle", "");
    EXPECT_EQ(junk.code, kAssetBundleLoadConversionFailure);
}

TEST_F(StreamedBundleTest, WithoutRoomInTheCacheTheBundleLoadsFromMemory)
{
    // A limit of 10 bytes is too small for any bundle. TearDown sets the cache back to unlimited.
    GetCachingManager().SetCurrentCache(kSharedCacheName, 10);
    const ArchiveTests::Bytes bytes = LzmaBundle("CAB-nospace", "nospace");
    const std::string cacheName = Cache::GetEntryNameForURL("nospace.bundle", Hash128());
    ScopedLogCapture log;
    const StreamOutcome outcome = Stream(bytes, "nospace.bundle", cacheName);
    ASSERT_NE(outcome.bundle, nullptr) << outcome.text;
    // rfind with position 0 matches only at the start, so this checks that the path begins with
    // the in-memory prefix.
    EXPECT_EQ(outcome.dataPath.rfind("mem:/CAB-nospace", 0), 0u) << outcome.dataPath;
    EXPECT_FALSE(FilesTests::DiskPathExists(EntryFolder(cacheName)));
    const std::vector<std::string> messages = log.GetMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Not enough space in cache to write file."), messages.end());
}

TEST_F(StreamedBundleTest, AWrongCRCFailsAfterTheConversionAndCommitsNothing)
{
    const ArchiveTests::Bytes bytes = LzmaBundle("CAB-crc", "crc");
    const std::string cacheName = Cache::GetEntryNameForURL("crc.bundle", Hash128());
    ScopedLogCapture log;
    const StreamOutcome outcome = Stream(bytes, "crc.bundle", cacheName, 0x1234);
    // The pieces are all accepted, and the mismatch shows up in FinishStream, since the CRC is
    // complete only after the last byte.
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(outcome.code, kAssetBundleLoadInvalidCRC);
    // The calculated CRC is not compared. The provided one is printed in hexadecimal without a
    // prefix.
    EXPECT_EQ(outcome.text.rfind("CRC Mismatch. Provided 1234, calculated ", 0), 0u) << outcome.text;
    EXPECT_FALSE(FilesTests::DiskPathExists(EntryFolder(cacheName)));
}
TEST_F(StreamedBundleTest, ABrokenCachedEntryIsDeletedAndUncompressedCachingKeepsPlainBlocks)
{
    const ArchiveTests::Bytes bytes = LzmaBundle("CAB-plain", "plain");
    const std::string cacheName = Cache::GetEntryNameForURL("plain.bundle", Hash128());
    const std::string entry = GetCachePath(std::string(kSharedCacheName) + "/" + cacheName, true);
    FilesTests::WriteDiskFile(entry + "/__data", "not an archive");
    // With a matching info file the entry looks complete, so the broken content is noticed only
    // when the archive is opened.
    ASSERT_GT(Cache::WriteInfoFile(entry, {"__data"}), 0u);

    GetCachingManager().SetCompressCachedBundles(false);
    ScopedLogCapture log;
    const StreamOutcome outcome = Stream(bytes, "plain.bundle", cacheName);
    // The setting is global, so it is restored before the ASSERT below can leave the test.
    GetCachingManager().SetCompressCachedBundles(true);
    EXPECT_FALSE(outcome.fromCache);
    ASSERT_NE(outcome.bundle, nullptr) << outcome.text;
    // The new download was stored under the same path, which shows that the broken entry was
    // removed and not just skipped.
    EXPECT_EQ(outcome.dataPath, entry + "/__data");
    for (const ArchiveBlockEntry& block : outcome.bundle->GetArchiveStorage()->GetBlocks())
        EXPECT_EQ(block.flags & kBlockCompressionMask, kCompressionNone);
}

// A download's record hands its finished load to the preload queue, whose
// main-thread completion makes the bundle; a bundle refused there is the
// record's failure. The second copy of the same files is refused; a cached
// copy needs no bytes at all.
TEST_F(StreamedBundleTest, ARecordsBundleIsMadeByThePreloadQueue)
{
    const ArchiveTests::Bytes bytes = LzmaBundle("CAB-record", "recorded");
    const std::string cachedURL = "http://host/recorded.bundle";
    ScopedLogCapture log;
    // Both records download the same URL. The first is still loaded when the second one completes,
    // and that makes the second fail.
    StreamedAssetBundle* records[2] = {};
    for (StreamedAssetBundle*& record : records)
    {
        record = NewLabelledObject<StreamedAssetBundle>(kMemFile, cachedURL.c_str(), 0, 0, 0u, true);
        record->AddRef(); // the download's
        record->Feed(bytes.data(), bytes.size(), true);
        ASSERT_FALSE(record->HasFailed()) << record->GetFailureText();
        IntegrateStreamedAssetBundles();
        // Integration only puts the load into the preload queue. The record is not done until the
        // queue has run its main-thread step.
        EXPECT_FALSE(record->IsDone());
        GetPreloadManager().CompleteAllOperations();
        EXPECT_TRUE(record->IsDone());
    }
    AssetBundle* bundle = FindRegistered("recorded");
    ASSERT_NE(bundle, nullptr);
    m_Bundles.push_back(bundle->GetInstanceID());
    // The first record must not be affected by the failure of the second, and its data must have
    // reached the cache.
    EXPECT_FALSE(records[0]->HasFailed());
    EXPECT_TRUE(records[0]->IsCached());
    EXPECT_TRUE(records[1]->HasFailed());
    // The record's text names the bundle by its full URL, so the expected message is formatted
    // with that.
    const std::string refused =
        AssetBundleLoadFromAsyncOperation::FormatResultMessage(kAssetBundleLoadAlreadyLoaded, cachedURL.c_str());
    EXPECT_EQ(records[1]->GetFailureText(), refused);
    EXPECT_TRUE(log.Contains(refused.c_str()));
    for (StreamedAssetBundle* record : records)
        record->Release();

    // From the cache: done without a byte once the queue has made it.
    Unload(bundle);
    m_Bundles.clear();
    StreamedAssetBundle* cached =
        NewLabelledObject<StreamedAssetBundle>(kMemFile, cachedURL.c_str(), 0, 0, 0u, true);
    cached->AddRef();
    // No Feed call follows. The record still has to pass through integration and the queue before
    // it counts as done.
    ASSERT_TRUE(cached->TryLoadFromCache());
    EXPECT_FALSE(cached->IsDone());
    IntegrateStreamedAssetBundles();
    GetPreloadManager().CompleteAllOperations();
    EXPECT_TRUE(cached->IsDone());
    EXPECT_FALSE(cached->HasFailed()) << cached->GetFailureText();
    AssetBundle* again = FindRegistered("recorded");
    ASSERT_NE(again, nullptr);
    m_Bundles.push_back(again->GetInstanceID());
    cached->Release();
    // The queue was used directly here, so it is shut down and then destroyed before the fixture
    // ends the file system.
    ShutdownPreloadManager();
    DestroyPreloadManager();
}
} // namespace
