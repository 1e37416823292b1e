/*
 * Checks the build settings object: its stored form, its scene lookup by name, its level names and
 * its two hash tables. Settings are filled by hand, written in each writer layout and read back,
 * then compared by stored bytes and by single fields. Other tests query an object directly, or
 * load one and put it in the manager slot that the global getters read. The hash tables have to be
 * filled in ascending order, since their lookups are binary searches.
 */
#include "Runtime/Player/BuildSettings.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Sets only the two outermost bytes, so two hashes can share their first word and differ in the
// second, as the search test needs.
Hash128 HashOf(std::uint8_t first, std::uint8_t last = 0)
{
    Hash128 hash;
    hash.bytes[0] = first;
    hash.bytes[15] = last;
    return hash;
}

using BuildSettingsTest = PlayerManagerTest;
} // namespace

TEST_F(BuildSettingsTest, RoundTripsThroughTheWriterInEveryLayout)
{
    BuildSettings* source = ProduceObject<BuildSettings>();
    source->scenes = {"Assets/Menu.scene", "Assets/Levels/A.scene", "Assets/Levels/B.scene"};
    source->preloadedPlugins = {"libfx"};
    source->enabledVRDevices = {"None", "Cardboard"};
    source->hasShadows = false;
    source->hasSoftShadows = false;
    source->usesOnMouseEvents = false;
    source->hasClusterRendering = true;
    source->m_Version = "2.0.1f3";
    source->m_AuthToken = "token";
    // Class ids are signed, so -4 has to stand before 114 for the lookup below to find it.
    source->runtimeClassHashes.push_back({-4, HashOf(1)});
    source->runtimeClassHashes.push_back({114, HashOf(2, 9)});
    source->scriptHashes.push_back({HashOf(3), HashOf(4)});
    source->m_GraphicsAPIs.push_back(16);
    source->m_GraphicsAPIs.push_back(8);

    for (const WriterLayout& layout : kWriterLayouts)
    {
        BuildSettings* copy = WriteAndReadBack(*source, layout);
        ASSERT_NE(copy, nullptr) << layout.name;
        // Equal bytes cover each stored field at once; the checks after it show that values and
        // lookups survive too, not just the same defaults on both sides.
        EXPECT_EQ(StoredBytes(*copy), StoredBytes(*source)) << layout.name;
        EXPECT_EQ(copy->scenes, source->scenes) << layout.name;
        EXPECT_FALSE(copy->hasShadows) << layout.name;
        EXPECT_TRUE(copy->hasClusterRendering) << layout.name;
        EXPECT_EQ(copy->m_Version, "2.0.1f3") << layout.name;
        EXPECT_EQ(copy->GetRuntimeClassHash(114), HashOf(2, 9)) << layout.name;
        EXPECT_EQ(copy->GetScriptHash(HashOf(3)), HashOf(4)) << layout.name;
        DestroyObjectHighLevel(copy);
    }
}

TEST_F(BuildSettingsTest, StoredFormAlignsAfterTheSwitchesAndTheTexts)
{
    BuildSettings* settings = ProduceObject<BuildSettings>();
    TypeTree tree;
    BuildTree(*settings, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "BuildSettings");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    EXPECT_EQ(ChildNames(root),
              (std::vector<std::string>{"scenes", "preloadedPlugins", "enabledVRDevices", "hasShadows",
                                        "hasSoftShadows", "hasLocalLightShadows", "enableDynamicBatching",
                                        "isDebugBuild", "usesOnMouseEvents", "hasClusterRendering", "m_Version",
                                        "m_AuthToken", "runtimeClassHashes", "scriptHashes", "m_GraphicsAPIs"}));
    // These are the places where a run of odd length can end: the last of the seven one-byte
    // switches and each of the two texts. The switch before the last must not carry the flag, or
    // padding would split the run.
    const char* const aligned[] = {"hasClusterRendering", "m_Version", "m_AuthToken"};
    for (const char* name : aligned)
        EXPECT_NE(ChildNamed(root, name).GetNode().m_MetaFlag & kAlignBytesFlag, 0u) << name;
    EXPECT_EQ(ChildNamed(root, "usesOnMouseEvents").GetNode().m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_STREQ(ChildNamed(root, "runtimeClassHashes").Type(), "map");
    // map > Array > data (pair) > second (Hash128) > bytes[15].
    const TypeTreeIterator pair = ChildNamed(ChildNamed(root, "scriptHashes").Children(), "data");
    const TypeTreeIterator second = ChildNamed(pair, "second");
    EXPECT_STREQ(second.Type(), "Hash128");
    EXPECT_STREQ(ChildNamed(second, "bytes[15]").Type(), "UInt8");

    // Defaults: seven switches, then padding to 4.
    const Bytes bytes = StoredBytes(*settings);
    // Three empty lists come first, each stored as a 4-byte count, so the switches begin at byte
    // 12. Seven switches and one byte of padding end at 20. The seventh value is
    // hasClusterRendering, off by default; the eighth is the padding.
    const std::vector<std::uint8_t> switches(bytes.begin() + 12, bytes.begin() + 20);
    EXPECT_EQ(switches, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 0, 0}));
}

TEST_F(BuildSettingsTest, FindSceneIndexMatchesShortAndRelativeNames)
{
    BuildSettings* settings = ProduceObject<BuildSettings>();
    EXPECT_EQ(settings->FindSceneIndex("Menu"), -1); // empty list
    // A scene answers to its short name, such as "Menu", and to its path without first folder and
    // extension, such as "Scenes/Menu". Two scenes here share the short name "Menu": the first in
    // the list wins, and the second is reached only by its relative name.
    settings->scenes = {"Assets/Scenes/Menu.x", "Assets/Levels/World/Menu.x", "Assets/Game.x", "Top",
                        "Assets/v1.2/Level"};
    struct Case
    {
        const char* name;
        int expected;
    };
    const Case cases[] = {
        {"menu", 0},
        {"Levels/World/Menu", 1},
        {"Assets/Game", -1}, // the relative name drops the first component
        {"GAME", 2},
        {"Game.x", -1},
        {"top", 3},          // no '/': short name only
        {"Level", 4},        // a '.' before the last '/' is no extension
        {"v1.2/Level", 4},
        {"M\xC3\xA9nu", -1}, // only A-Z fold
        {"", -1},           // "Top" has an empty relative name, which names no scene
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings->FindSceneIndex(c.name), c.expected) << c.name;
}

TEST_F(BuildSettingsTest, LoadedManagerNamesItsLevelsAndAnswersOutsideIndexes)
{
    BuildSettings* source = ProduceObject<BuildSettings>();
    for (int i = 0; i < 12; ++i)
        source->scenes.push_back("Assets/Scene" + std::to_string(i) + ".scene");
    BuildSettings* loaded = WriteAndReadBack(*source, kWriterLayouts[0]);
    ASSERT_NE(loaded, nullptr);
    // Level names are read after FinishLoad. They are numbered by position and owe nothing to the
    // scene path, so twelve scenes give level0 to level11.
    loaded->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    ASSERT_EQ(loaded->GetLevelNames().size(), 12u);
    EXPECT_EQ(loaded->GetLevelNames().front(), "level0");
    EXPECT_EQ(loaded->GetLevelNames().back(), "level11");

    EXPECT_EQ(loaded->GetScenePath(11), "Assets/Scene11.scene");
    // Both sides of the valid range 0 to 11 are tried; an index outside it gives an empty path
    // instead of a failure.
    EXPECT_EQ(loaded->GetScenePath(-1), "");
    EXPECT_EQ(loaded->GetScenePath(12), "");
    // No class hash was stored, so the lookup in an empty table has to answer the all-zero hash.
    EXPECT_EQ(loaded->GetRuntimeClassHash(1), Hash128());

    // The getters read slot 10.
    EXPECT_EQ(GetBuildSettingsRaw(), nullptr);
    SetGlobalManager(ManagerContext::kBuildSettings, loaded);
    EXPECT_EQ(GetBuildSettingsRaw(), loaded);
    EXPECT_EQ(&GetBuildSettings(), loaded);
}

TEST_F(BuildSettingsTest, HashTablesAreSearchedByLowerBound)
{
    BuildSettings* settings = ProduceObject<BuildSettings>();
    // Sorted as stored: class ids signed, script hashes by their two words.
    const int ids[] = {-7, 0, 3, 114, 1000};
    // The first byte is the position plus one, so id -7 gets 1 and id 1000 gets 5, and 0 stays
    // free to mean "not found" in the table below.
    for (int i = 0; i < 5; ++i)
        settings->runtimeClassHashes.push_back({ids[i], HashOf(std::uint8_t(i + 1))});
    settings->scriptHashes.push_back({HashOf(1, 0), HashOf(10)});
    settings->scriptHashes.push_back({HashOf(1, 5), HashOf(11)});
    settings->scriptHashes.push_back({HashOf(2, 0), HashOf(12)});

    struct ClassCase
    {
        int classID;
        int expectedFirstByte; // 0: all-zero hash
    };
    // The last three miss in different ways: -8 lies before the first entry, 4 lands on the entry
    // for 114, and 5000 runs past the end. The search must therefore check both the end and the id
    // it landed on.
    const ClassCase classCases[] = {{-7, 1}, {0, 2}, {3, 3}, {114, 4}, {1000, 5}, {-8, 0}, {4, 0}, {5000, 0}};
    for (const ClassCase& c : classCases)
    {
        const Hash128 expected = c.expectedFirstByte != 0 ? HashOf(std::uint8_t(c.expectedFirstByte)) : Hash128();
        EXPECT_EQ(settings->GetRuntimeClassHash(c.classID), expected) << c.classID;
    }
    EXPECT_EQ(settings->GetScriptHash(HashOf(1, 5)), HashOf(11));
    EXPECT_EQ(settings->GetScriptHash(HashOf(2, 0)), HashOf(12));
    // The search lands on the entry (1, 5), which shares the first word; only a full comparison
    // rejects it.
    EXPECT_EQ(settings->GetScriptHash(HashOf(1, 4)), Hash128());
}
