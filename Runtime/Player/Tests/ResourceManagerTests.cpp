/*
 * Objects made in memory are written to a serialized file in a temporary folder, destroyed, and
 * then loaded back through the persistent manager, so the checks see what was read from disk
 * rather than what was built. The resource manager tests cover the sorting done on reading, path
 * lookup, the preload walk over dependencies, and the global slot that holds the manager. The
 * built-in resource tests build on the same fixture: they redirect the default resource path to
 * such a file and compare lookups before and after initialisation. Since the originals are gone
 * after writing, loaded objects are reached by file path and local id.
 */
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/ResourceManager.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Tests/Support/TestTempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Gives each test a folder of its own. An object found after WriteFile has been read from the
// file, because the originals no longer exist by then.
class ResourceManagerTest : public PlayerManagerTest
{
protected:
    void SetUp() override
    {
        PlayerManagerTest::SetUp();
        std::string pattern = TestTempPattern("orvan-resources");
        // mkdtemp overwrites the end of the pattern in place with the name it picked, so it needs
        // a writable buffer, and m_Folder may be set only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }

    void TearDown() override
    {
        // A test's hook may capture that test's locals by reference. They are gone by now, so the
        // hook has to be dropped before the base teardown runs.
        GetFinishLoadHook() = nullptr;
        PlayerManagerTest::TearDown();
        fs::remove_all(m_Folder);
    }

    static void DestroyEverything()
    {
        // The live objects are gathered into a list first, because destroying them changes the set
        // that the search goes through.
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfClassID(Object::kClassID, objects, ObjectOrder::ByInstanceID);
        for (Object* object : objects)
            DestroyObjectHighLevel(object);
    }

    // Writes the objects at their local ids, then destroys them.
    std::string WriteFile(const char* name, const std::vector<std::pair<Object*, LocalIdentifierInFileType>>& objects,
                          const SerializedWriterOptions& options = SerializedWriterOptions())
    {
        // The local ids are declared for the whole list before the first object is added. An
        // object may refer to one further down: a manager at id 1 points at textures at ids 2 to
        // 4, and those references need their ids when the manager is written.
        SerializedFileWriter writer(options);
        for (const auto& [object, localID] : objects)
            writer.DeclareObject(*object, localID);
        for (const auto& [object, localID] : objects)
            EXPECT_TRUE(writer.AddObject(*object, localID));
        const std::string path = m_Folder + "/" + name;
        EXPECT_TRUE(writer.WriteToFile(path));
        // The pointers passed in are dead from here on. Callers have to go through IDOf with the
        // returned path and the same local ids.
        DestroyEverything();
        return path;
    }

    // Turns a place in a file into an instance id. The id can name an object that is not in memory
    // yet: DereferenceInstanceID loads it, while FindObjectInIDMap only tells whether it is there.
    static int IDOf(const std::string& path, LocalIdentifierInFileType localID)
    {
        return GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID);
    }

    std::string m_Folder;
};

using Dependency = ResourceManager::Dependency;

// Keeps the dependencies in the order given, which the sorting test relies on. An empty list is
// fine and makes an entry that needs nothing.
Dependency DependencyOf(Object* object, std::vector<Object*> dependencies)
{
    Dependency dependency;
    dependency.m_Object = PPtr<Object>(object);
    for (Object* needed : dependencies)
        dependency.m_Dependencies.push_back(PPtr<Object>(needed));
    return dependency;
}

TEST_F(ResourceManagerTest, ReadsSortTheDependenciesAndKeepEqualPathsInStoredOrder)
{
    // The same checks run on a default file and on a big-endian one, so sorting and lookup are
    // also tested on data that went through the other byte order.
    const SerializedWriterOptions kLayouts[] = {SerializedWriterOptions(), [] {
                                                    SerializedWriterOptions swapped;
                                                    swapped.bigEndian = true;
                                                    return swapped;
                                                }()};
    int layoutIndex = 0;
    for (const SerializedWriterOptions& layout : kLayouts)
    {
        auto* manager = ProduceObject<ResourceManager>();
        EXPECT_TRUE(manager->m_NeedsReload);
        Object* a = ProduceObject<StandInTexture2D>();
        Object* b = ProduceObject<StandInTexture2D>();
        Object* c = ProduceObject<StandInTexture2D>();
        // The paths are stored out of order, and one of them occurs twice, with b ahead of c. The
        // lookup below has to return both entries in that same order.
        manager->m_Container = {{"zebra", PPtr<Object>(a)}, {"icons/play", PPtr<Object>(b)},
                                {"icons/play", PPtr<Object>(c)}};
        manager->m_DependentAssets = {DependencyOf(c, {a}), DependencyOf(a, {b, c}), DependencyOf(b, {})};
        // Each layout gets its own file name. With a shared name the second round would ask for
        // the same path and local ids as the first.
        const std::string name = "managers" + std::to_string(layoutIndex++);
        const std::string path = WriteFile(name.c_str(), {{manager, 1}, {a, 2}, {b, 3}, {c, 4}}, layout);

        // Ids in local-id order, so the stored order (4, 2, 3) is unsorted.
        const int idA = IDOf(path, 2);
        const int idB = IDOf(path, 3);
        const int idC = IDOf(path, 4);
        // The expected order below is a, b, c by instance id, which means something only if the
        // ids really rise that way.
        ASSERT_LT(idA, idB);
        ASSERT_LT(idB, idC);
        auto* loaded = ObjectCast<ResourceManager>(DereferenceInstanceID(IDOf(path, 1)));
        ASSERT_NE(loaded, nullptr) << name;

        // Written as c, a, b, the entries must come back as a, b, c: reading sorts them by the
        // instance id of the object they belong to.
        std::vector<int> order;
        for (const Dependency& dependency : loaded->m_DependentAssets)
            order.push_back(dependency.m_Object.GetInstanceID());
        EXPECT_EQ(order, (std::vector<int>{idA, idB, idC})) << name;
        // After the sort the first entry is a's, with the dependencies b and c. Only the outer
        // list is sorted, so c still stands second.
        ASSERT_EQ(loaded->m_DependentAssets[0].m_Dependencies.size(), 2u);
        EXPECT_EQ(loaded->m_DependentAssets[0].m_Dependencies[1].GetInstanceID(), idC) << "dependencies keep their order";

        // The lookup ignores case: "Icons/PLAY" finds the stored "icons/play". The result is a
        // half-open range, so its length is the distance between the two pointers, here 2.
        const ResourceManager::Range range = loaded->GetPathRange("Icons/PLAY");
        ASSERT_EQ(range.second - range.first, 2) << name;
        EXPECT_EQ(range.first[0].second.GetInstanceID(), idB);
        EXPECT_EQ(range.first[1].second.GetInstanceID(), idC);
        // "icons" is only the beginning of a stored path. A prefix does not count as a match, so
        // the range is empty.
        const ResourceManager::Range none = loaded->GetPathRange("icons");
        EXPECT_EQ(none.first, none.second);
        DestroyEverything();
    }
}

// The preload walk follows entries from object to object, so it has to remember where it has been.
// Without that, root, texture and deep would lead it round for ever.
TEST_F(ResourceManagerTest, PreloadLoadsScriptsFirstAndEndsOnACycle)
{
    auto* manager = ProduceObject<ResourceManager>();
    Object* root = ProduceObject<StandInTexture2D>();
    Object* texture = ProduceObject<StandInTexture2D>();
    Object* deep = ProduceObject<StandInTexture2D>();
    Object* script = ProduceObject<MonoScript>();
    // root -> texture -> deep -> root (a cycle); root -> script last.
    manager->m_DependentAssets = {DependencyOf(root, {texture, script}), DependencyOf(texture, {deep}),
                                  DependencyOf(deep, {root})};
    const std::string path =
        WriteFile("managers", {{manager, 1}, {root, 2}, {texture, 3}, {deep, 4}, {script, 5}});

    auto* loaded = ObjectCast<ResourceManager>(DereferenceInstanceID(IDOf(path, 1)));
    ASSERT_NE(loaded, nullptr);
    // The script stands behind the texture in root's list and has the highest local id in the
    // file, so neither of those orders would load it first.
    const int scriptID = IDOf(path, 5);
    std::vector<bool> scriptLoadedBefore;
    // Notes, at each call, whether the script is already in memory. It captures locals by
    // reference, which is why the fixture's TearDown clears it.
    GetFinishLoadHook() = [&](Object&) { scriptLoadedBefore.push_back(FindObjectInIDMap(scriptID) != nullptr); };

    // Starting at local id 2, the walk takes texture and script from root's entry, deep from
    // texture's entry, and root again from deep's entry.
    loaded->PreloadDependencies(IDOf(path, 2));
    EXPECT_NE(FindObjectInIDMap(IDOf(path, 3)), nullptr);
    EXPECT_NE(FindObjectInIDMap(IDOf(path, 4)), nullptr);
    EXPECT_NE(FindObjectInIDMap(scriptID), nullptr);
    EXPECT_NE(FindObjectInIDMap(IDOf(path, 2)), nullptr) << "the cycle leads back to the root";
    // Four objects end up loaded, but three calls are expected, and each of them must already find
    // the script.
    EXPECT_EQ(scriptLoadedBefore, (std::vector<bool>{true, true, true})) << "the script pass runs first";

    // An object without an entry preloads nothing.
    loaded->PreloadDependencies(scriptID);
}

TEST_F(ResourceManagerTest, SlotTwelveAnswersOnlyAResourceManager)
{
    EXPECT_EQ(GetResourceManagerPointer(), nullptr);
    auto* manager = ProduceObject<ResourceManager>();
    SetGlobalManager(ManagerContext::kResourceManager, manager);
    EXPECT_EQ(&GetResourceManager(), manager);
    // The slot accepts a manager of another class, so the getter has to check the type and answer
    // null rather than hand out PlayerSettings as a ResourceManager.
    SetGlobalManager(ManagerContext::kResourceManager, ProduceObject<PlayerSettings>());
    EXPECT_EQ(GetResourceManagerPointer(), nullptr);
    // Empties the slot so that the PlayerSettings object is not left in it for the teardown.
    SetGlobalManager(ManagerContext::kResourceManager, nullptr);
}

// Puts a file with four objects behind the default resource path. Their local ids have to match
// those in the built-in table, since that is how a name leads to an object in the file.
class BuiltinResourcesTest : public ResourceManagerTest
{
protected:
    void SetUp() override
    {
        ResourceManagerTest::SetUp();
        m_Soft = ProduceObject<StandInTexture2D>();
        m_FontMaterial = ProduceObject<StandInMaterial>();
        m_FontTexture = ProduceObject<StandInTexture2D>();
        m_Cube = ProduceObject<StandInMesh>();
        const std::string path = WriteFile(
            "orvan default resources", {{m_Soft, 10001}, {m_FontMaterial, 10100}, {m_FontTexture, 10103}, {m_Cube, 10202}});
        // The redirect has to be in place before a lookup opens the file, so that the fixed
        // library path leads to the temporary file.
        GetPersistentManager().SetPathRedirect("Library/orvan default resources", path.c_str());
        // Replacing the manager makes each test start with an uninitialised one, whatever an
        // earlier test did to it.
        DestroyBuiltinResourceManager();
        CreateBuiltinResourceManager();
    }

    void TearDown() override
    {
        // The manager goes first, while the objects and the file it worked with still exist.
        DestroyBuiltinResourceManager();
        ResourceManagerTest::TearDown();
    }

    Object* m_Soft = nullptr;
    Object* m_FontMaterial = nullptr;
    Object* m_FontTexture = nullptr;
    Object* m_Cube = nullptr;
};

TEST_F(BuiltinResourcesTest, BeforeInitialisationOnlyTheSoftTextureIsFound)
{
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    EXPECT_FALSE(resources.IsInitialized());
    ScopedLogCapture log;
    // The soft texture can be had without the table. The other two names are in the file as well,
    // yet they are refused until initialisation.
    Object* soft = resources.GetResource(StandInTexture2D::kClassID, "Soft.psd");
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(soft->GetClassID(), StandInTexture2D::kClassID);
    EXPECT_EQ(resources.GetResource(StandInMesh::kClassID, "Cube.fbx"), nullptr);
    EXPECT_EQ(resources.GetResource(StandInMaterial::kClassID, "Arial.ttf"), nullptr);
    EXPECT_TRUE(log.GetMessages().empty()) << "refused silently";
}

TEST_F(BuiltinResourcesTest, AfterInitialisationNamesAndClassesFindTheirObjects)
{
    InitializeBuiltinResources();
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    EXPECT_TRUE(resources.IsInitialized());
    const std::vector<BuiltinResourceManager::Resource>& entries = resources.GetResources();
    EXPECT_EQ(entries.size(), 54u);
    // The order is strict by name and then by class id, so a name may repeat only with another
    // class. "Arial.ttf" does so: one entry is a material, another a texture.
    for (std::size_t i = 1; i < entries.size(); ++i)
    {
        const int order = std::strcmp(entries[i - 1].name, entries[i].name);
        EXPECT_TRUE(order < 0 || (order == 0 && entries[i - 1].classID < entries[i].classID)) << entries[i].name;
    }

    ScopedLogCapture log;
    Object* cube = resources.GetResource(StandInMesh::kClassID, "Cube.fbx");
    ASSERT_NE(cube, nullptr);
    // The name alone is ambiguous here, and the class decides: the material stored at 10100 or the
    // texture stored at 10103.
    Object* material = resources.GetResource(StandInMaterial::kClassID, "Arial.ttf");
    Object* texture = resources.GetResource(StandInTexture2D::kClassID, "Arial.ttf");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(material, texture);
    EXPECT_EQ(material->GetClassID(), StandInMaterial::kClassID);
    EXPECT_TRUE(log.GetMessages().empty());

    // Wrong class, a name not in the table, an entry missing from the file.
    EXPECT_EQ(resources.GetResource(StandInTexture2D::kClassID, "Cube.fbx"), nullptr);
    EXPECT_EQ(resources.GetResource(StandInMesh::kClassID, "Teapot.fbx"), nullptr);
    EXPECT_EQ(resources.GetResource(StandInMesh::kClassID, "Sphere.fbx"), nullptr);
    // The three failures give the same wording and are logged in the order of the calls, so each
    // message can be matched to its lookup by position.
    const std::vector<ScopedLogCapture::Entry> entriesLogged = log.GetEntries();
    ASSERT_EQ(entriesLogged.size(), 3u);
    EXPECT_EQ(entriesLogged[0].message, "The resource Cube.fbx could not be loaded from the resource file!");
    EXPECT_EQ(entriesLogged[0].mode, kLogModeError);
    EXPECT_EQ(entriesLogged[1].message, "The resource Teapot.fbx could not be loaded from the resource file!");
    EXPECT_EQ(entriesLogged[2].message, "The resource Sphere.fbx could not be loaded from the resource file!");

    // The id is read while the cube still exists, because ReleaseAll destroys it. Afterwards only
    // the id may be used to ask about it.
    const int cubeID = cube->GetInstanceID();
    resources.ReleaseAll();
    EXPECT_EQ(FindObjectInIDMap(cubeID), nullptr);
    EXPECT_TRUE(resources.GetResources().empty());
}
} // namespace
