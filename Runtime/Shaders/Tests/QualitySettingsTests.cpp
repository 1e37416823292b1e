/*
 * Tests the quality settings from their built-in levels through clamping, changing the level,
 * storing and loading, up to their effect on textures. The current level reaches beyond the
 * settings object: changing it writes a preference and sets global texture state, so the base
 * fixture gives every test its own home directory. Two small fixtures add a device to that base,
 * one for loading the global managers from a file and one for counting texture uploads. The
 * structs with older versions write data in earlier layouts, which the tests read back into the
 * current class.
 */
#include "Runtime/Shaders/Renderers/QualitySettings.h"

#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Platform/iOS/Preferences.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Shaders/Tests/ScreenTestSupport.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The engine's classes running, with an app home of the test's own so that
// the stored quality level never touches real preferences.
class QualitySettingsTest : public PlayerManagerTest
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the template has to end in them and
        // the string must be writable.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvan-quality-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Home = pattern;
        // The home is set before the defaults are reset, and both before the base SetUp, so that
        // preferences used from here on belong to the temporary directory.
        FoundationSetHomeDirectory(m_Home.string());
        NSUserDefaults::resetStandardUserDefaults();
        PlayerManagerTest::SetUp();
    }
    void TearDown() override
    {
        PlayerManagerTest::TearDown();
        // The defaults are dropped before the home is changed back and the directory removed, so a
        // test's stored level doesn't carry over to the next one.
        NSUserDefaults::resetStandardUserDefaults();
        FoundationSetHomeDirectory("");
        // This overload of remove_all reports through the error code and not by a filesystem
        // exception, so a directory that can't be removed doesn't fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_Home, ignored);
    }

    // Reset is what fills in the six levels. An object straight from ProduceObject has an empty
    // list, which the clamping test uses to add its own levels.
    QualitySettings* MakeDefaultSettings()
    {
        QualitySettings* settings = ProduceObject<QualitySettings>();
        settings->Reset();
        return settings;
    }

    std::filesystem::path m_Home;
};

// A level as the first stored form had it: vertical sync as a flag.
struct LevelVersion1
{
    // The type name is the one the current level is stored under, so the version number is what
    // marks this data as old.
    static const char* GetTypeString() { return "QualitySetting"; }
    std::string name;
    std::int32_t pixelLightCount = 0;
    bool syncToVBL = false;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(syncToVBL, "syncToVBL");
        // Pads after the one-byte flag, so that the next level in the list starts at an aligned
        // position.
        transfer.Align();
    }
};

// Version 4: a list of levels and a default per platform.
struct SettingsVersion4
{
    static const char* GetTypeString() { return "QualitySettings"; }
    std::vector<LevelVersion1> m_QualitySettings;
    // The three numbers differ, so a test can tell which of them became the current level.
    std::int32_t m_DefaultMobileQuality = 1;
    std::int32_t m_EditorQuality = 4;
    std::int32_t m_StrippedMaximumLODLevel = 3;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(m_QualitySettings, "m_QualitySettings");
        transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality");
        transfer.Transfer(m_EditorQuality, "m_EditorQuality");
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    }
};

// Version 3: the six levels as fields of their own; this file has two.
struct SettingsVersion3
{
    static const char* GetTypeString() { return "QualitySettings"; }
    // Both fields use the present QualitySetting record; it is the layout around them that is old.
    // A test sets a few values and leaves the rest at their defaults.
    QualitySetting fast;
    QualitySetting good;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        // The stored field name decides the place in the new list: "Fast" ends up at index 1 and
        // "Good" at index 3.
        transfer.Transfer(fast, "Fast");
        transfer.Transfer(good, "Good");
    }
};
} // namespace

TEST_F(QualitySettingsTest, ResetGivesTheSixBuiltInLevels)
{
    QualitySettings* settings = MakeDefaultSettings();
    ASSERT_EQ(settings->m_QualitySettings.size(), 6u);
    // Reset chooses the last level, so other tests pick another number when they need to see that
    // a value was really loaded.
    EXPECT_EQ(settings->GetCurrentIndex(), 5);
    const std::vector<QualitySetting>& levels = settings->m_QualitySettings;
    EXPECT_EQ(levels[0].name, "Fastest");
    EXPECT_EQ(levels[0].textureQuality, 1);
    EXPECT_EQ(levels[3].name, "Good");
    EXPECT_EQ(levels[3].shadowCascades, 2);
    EXPECT_TRUE(levels[3].softVegetation);
    EXPECT_FALSE(levels[3].softParticles);
    EXPECT_EQ(levels[4].antiAliasing, 2);
    EXPECT_EQ(levels[5].particleRaycastBudget, 4096);
    EXPECT_EQ(levels[5].shadowDistance, 150.0f);
    // The floats are compared exactly, which works as long as the settings compute them by the
    // same division.
    EXPECT_EQ(levels[5].shadowCascade2Split, 1.0f / 3.0f);
    EXPECT_EQ(levels[5].shadowCascade4Split.z, 7.0f / 15.0f);
    // A default record is the "Fastest" level.
    const QualitySetting fastest;
    EXPECT_EQ(fastest.name, "Fastest");
    EXPECT_EQ(fastest.lodBias, 0.3f);
}

TEST_F(QualitySettingsTest, ConsistencyClampsEveryLevel)
{
    struct Case
    {
        int cascades, antiAliasing, blendWeights;
        float lodBias;
        int expectedCascades, expectedAntiAliasing, expectedBlendWeights;
        float expectedLodBias;
    };
    // Values between two supported ones go down to the lower: 3 cascades become 2, and
    // anti-aliasing of 5 becomes 4. Values past either end go to that end, as 9 cascades become 4
    // and -1 samples become 0. A lodBias that is not a number becomes 0, as a negative one does.
    const Case cases[] = {
        {3, 3, 3, std::numeric_limits<float>::quiet_NaN(), 2, 2, 2, 0.0f},
        {0, 5, 0, -1.0f, 1, 4, 1, 0.0f},
        {9, 16, 7, 0.5f, 4, 8, 4, 0.5f},
        {4, -1, 2, 2.0f, 4, 0, 2, 2.0f},
    };
    QualitySettings* settings = ProduceObject<QualitySettings>();
    for (const Case& c : cases)
    {
        QualitySetting level;
        level.shadowCascades = c.cascades;
        level.antiAliasing = c.antiAliasing;
        level.blendWeights = c.blendWeights;
        level.lodBias = c.lodBias;
        settings->m_QualitySettings.push_back(level);
    }
    // The fields are written directly, without the setters, so the out-of-range values are still
    // there when CheckConsistency runs.
    settings->m_QualitySettings[0].textureQuality = 12;
    settings->m_QualitySettings[0].maximumLODLevel = -3;
    settings->m_QualitySettings[0].shadowDistance = -1.0f;
    // With four levels in the list, index 9 must come down to 3.
    settings->m_CurrentQuality = 9;
    settings->CheckConsistency();
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const QualitySetting& level = settings->m_QualitySettings[i];
        EXPECT_EQ(level.shadowCascades, cases[i].expectedCascades) << i;
        EXPECT_EQ(level.antiAliasing, cases[i].expectedAntiAliasing) << i;
        EXPECT_EQ(level.blendWeights, cases[i].expectedBlendWeights) << i;
        EXPECT_EQ(level.lodBias, cases[i].expectedLodBias) << i;
    }
    EXPECT_EQ(settings->m_QualitySettings[0].textureQuality, 10);
    EXPECT_EQ(settings->m_QualitySettings[0].maximumLODLevel, 0);
    EXPECT_EQ(settings->m_QualitySettings[0].shadowDistance, 0.0f);
    EXPECT_EQ(settings->GetCurrentIndex(), 3);

    // An empty list gets one "Good" level.
    settings->m_QualitySettings.clear();
    // The old index of 7 is also corrected, to 0, the one place in the new list.
    settings->m_CurrentQuality = 7;
    settings->CheckConsistency();
    ASSERT_EQ(settings->m_QualitySettings.size(), 1u);
    EXPECT_EQ(settings->m_QualitySettings[0].name, "Good");
    EXPECT_EQ(settings->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, ChangingTheLevelClampsStoresAndApplies)
{
    QualitySettings* settings = MakeDefaultSettings();
    settings->SetCurrentIndex(9, true);
    EXPECT_EQ(settings->GetCurrentIndex(), 5);
    // The preference holds the clamped 5 and not the requested 9. The -1 is the fallback, so a
    // missing key would show up as a failure.
    EXPECT_EQ(GetPreferenceInt(QualitySettings::kPreferenceKey, -1), 5);
    // These two are read from the global texture settings, which shows that the level was applied
    // and not just remembered.
    EXPECT_EQ(GetAnisotropicFilteringMode(), 2);
    EXPECT_EQ(GetMasterTextureLimit(), 0);

    // Passing false leaves out the expensive changes, but the index, the preference, the filtering
    // mode and the texture limit still follow the new level.
    settings->SetCurrentIndex(-2, false);
    EXPECT_EQ(settings->GetCurrentIndex(), 0);
    EXPECT_EQ(GetPreferenceInt(QualitySettings::kPreferenceKey, -1), 0);
    EXPECT_EQ(GetAnisotropicFilteringMode(), 0);
    EXPECT_EQ(GetMasterTextureLimit(), 1);

    // A texture limit outside the range is clamped, then applied.
    settings->SetMasterTextureLimit(14);
    // The limit is written into the current level as well as the global state, and both hold the
    // clamped 10.
    EXPECT_EQ(settings->GetCurrent().textureQuality, 10);
    EXPECT_EQ(GetMasterTextureLimit(), 10);

    settings->SetShadowDistance(-5.0f);
    EXPECT_EQ(settings->GetShadowDistance(), 0.0f);
}

TEST_F(QualitySettingsTest, OnlyAntiAliasingOrVerticalSyncChangesReapplyTheResolution)
{
    // Stands in for the screen and counts the requests to apply the current resolution again.
    ScopedTestScreen screen;
    QualitySettings* settings = MakeDefaultSettings();
    settings->SetCurrentIndex(3, false);
    // The step from level 3 to 4 changes one of the two settings in question, so it makes one
    // request. The step from 4 to 5 changes neither, and the count stays at 1.
    settings->SetCurrentIndex(4, true);
    EXPECT_EQ(screen.Get().currentResolutionRequests, 1);
    settings->SetCurrentIndex(5, true);
    EXPECT_EQ(screen.Get().currentResolutionRequests, 1);
    // Without the expensive changes nothing is requested.
    settings->SetCurrentIndex(0, false);
    EXPECT_EQ(screen.Get().currentResolutionRequests, 1);
}

TEST_F(QualitySettingsTest, LoadingRestoresTheStoredLevelWithinTheList)
{
    struct Case
    {
        const char* description;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*store)();
        int expected;
    };
    // Stored integers are clamped to the six levels, so 9 gives 5 and -4 gives 0. Text is not
    // taken as a level, even when it reads "3", and like a missing key it leaves the index as it
    // was.
    const Case cases[] = {
        {"integer 3", [] { SetPreferenceInt(QualitySettings::kPreferenceKey, 3); }, 3},
        {"text 3", [] { SetPreferenceString(QualitySettings::kPreferenceKey, "3"); }, 1},
        {"integer 9", [] { SetPreferenceInt(QualitySettings::kPreferenceKey, 9); }, 5},
        {"integer -4", [] { SetPreferenceInt(QualitySettings::kPreferenceKey, -4); }, 0},
        {"nothing", [] { NSUserDefaults::standardUserDefaults().removeObjectForKey("OrvanGraphicsQuality"); }, 1},
    };
    for (const Case& c : cases)
    {
        QualitySettings* settings = MakeDefaultSettings();
        // Reset leaves 5, which is also what a stored 9 is clamped to. Starting from 1 keeps an
        // untouched index apart from the clamped results.
        settings->m_CurrentQuality = 1;
        c.store();
        settings->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        EXPECT_EQ(settings->GetCurrentIndex(), c.expected) << c.description;
        // Loading has to apply the level too, so the global texture limit must match the level
        // that was chosen.
        EXPECT_EQ(GetMasterTextureLimit(), settings->GetCurrent().textureQuality) << c.description;
        DestroyObjectHighLevel(settings);
    }
}

TEST_F(QualitySettingsTest, RoundTripsThroughTheWriterInEveryLayout)
{
    QualitySettings* source = MakeDefaultSettings();
    source->m_CurrentQuality = 2;
    // The values changed here differ from what Reset gives, so a field that was skipped on the way
    // would show in the copy.
    source->m_StrippedMaximumLODLevel = 3;
    source->m_QualitySettings[1].name = "Renamed level";
    source->m_QualitySettings[1].shadowCascade4Split = Vector3f(0.1f, 0.2f, 0.3f);
    source->m_QualitySettings[1].billboardsFaceCameraPosition = true;
    source->m_QualitySettings[1].asyncUploadBufferSize = 16;
    // Five levels remain, so the copy must take the length of its list from the data and not from
    // the six built-in levels.
    source->m_QualitySettings.pop_back();
    for (const WriterLayout& layout : kWriterLayouts)
    {
        QualitySettings* copy = WriteAndReadBack(*source, layout);
        ASSERT_NE(copy, nullptr) << layout.name;
        // Compares the whole stored form of both objects. The checks that follow name single
        // fields, which makes a failure easier to place.
        EXPECT_EQ(StoredBytes(*copy), StoredBytes(*source)) << layout.name;
        ASSERT_EQ(copy->m_QualitySettings.size(), 5u) << layout.name;
        EXPECT_EQ(copy->m_QualitySettings[1].name, "Renamed level") << layout.name;
        EXPECT_EQ(copy->m_QualitySettings[1].shadowCascade4Split.y, 0.2f) << layout.name;
        EXPECT_EQ(copy->m_StrippedMaximumLODLevel, 3) << layout.name;
        DestroyObjectHighLevel(copy);
    }

    TypeTree tree;
    BuildTree(*source, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 5);
    EXPECT_EQ(ChildNames(root),
              (std::vector<std::string>{"m_CurrentQuality", "m_QualitySettings", "m_StrippedMaximumLODLevel"}));
    // Just this one flag bit is checked; the mask hides the others.
    EXPECT_EQ(ChildNamed(root, "m_CurrentQuality").GetNode().m_MetaFlag & 0x800u, 0x800u);
    // The list node holds an "Array" node whose first child is the size, so Next() steps on to the
    // element that describes a level.
    const TypeTreeIterator level = ChildNamed(ChildNamed(root, "m_QualitySettings"), "Array").Children().Next();
    EXPECT_STREQ(level.Type(), "QualitySetting");
    EXPECT_EQ(level.GetNode().m_Version, 2);
    const std::vector<std::string> fields = ChildNames(level);
    // The count is asserted before the fields are indexed, as fields[18] would be out of range in
    // a shorter list.
    ASSERT_EQ(fields.size(), 24u);
    EXPECT_EQ(fields[14], "softParticles");
    EXPECT_EQ(fields[18], "vSyncCount");
    // The wider mask makes this check stricter: within the low twelve bits exactly these two must
    // be set.
    EXPECT_EQ(ChildNamed(level, "softVegetation").GetNode().m_MetaFlag & 0xFFFu, 0x801u);
}

TEST_F(QualitySettingsTest, VersionFourListsAndVersionOneLevelsAreConverted)
{
    SettingsVersion4 old;
    for (int i = 0; i < 6; ++i)
    {
        LevelVersion1 level;
        level.name = "old " + std::to_string(i);
        level.pixelLightCount = i;
        // One level has the old flag set, so the test sees both conversions: true becomes a
        // vSyncCount of 1 and false becomes 0.
        level.syncToVBL = i == 2;
        old.m_QualitySettings.push_back(level);
    }
    QualitySettings* settings = ProduceObject<QualitySettings>();
    const ReadResult result = SafeRead(old, *settings);
    EXPECT_FALSE(result.outOfBounds);
    ASSERT_EQ(settings->m_QualitySettings.size(), 6u);
    // A version 4 list of exactly six levels takes the built-in names, so "old 0" becomes
    // "Fastest". Other values such as pixelLightCount are kept.
    EXPECT_EQ(settings->m_QualitySettings[0].name, "Fastest");
    EXPECT_EQ(settings->m_QualitySettings[5].name, "Fantastic");
    EXPECT_EQ(settings->m_QualitySettings[4].pixelLightCount, 4);
    EXPECT_EQ(settings->m_QualitySettings[2].vSyncCount, 1);
    EXPECT_EQ(settings->m_QualitySettings[3].vSyncCount, 0);
    // The mobile default becomes the current level.
    EXPECT_EQ(settings->GetCurrentIndex(), 1);
    EXPECT_EQ(settings->m_StrippedMaximumLODLevel, 3);

    // Five levels keep their names.
    old.m_QualitySettings.pop_back();
    QualitySettings* five = ProduceObject<QualitySettings>();
    SafeRead(old, *five);
    // The list stays at five and is not filled up to six, and without the full six the stored
    // names are left alone.
    ASSERT_EQ(five->m_QualitySettings.size(), 5u);
    EXPECT_EQ(five->m_QualitySettings[0].name, "old 0");
}

TEST_F(QualitySettingsTest, VersionThreeFieldsOverTheBuiltInLevels)
{
    SettingsVersion3 old;
    old.fast.pixelLightCount = 7;
    old.fast.shadowProjection = 1;
    old.good.lodBias = 5.0f;
    QualitySettings* settings = ProduceObject<QualitySettings>();
    SafeRead(old, *settings);
    ASSERT_EQ(settings->m_QualitySettings.size(), 6u);
    // A fresh set of the built-in levels, used to check the places that the old data has no fields
    // for.
    QualitySetting builtIn[kBuiltinQualityLevelCount];
    GetDefaultQualitySettings(builtIn);
    EXPECT_EQ(settings->m_QualitySettings[1].pixelLightCount, 7);
    EXPECT_EQ(settings->m_QualitySettings[1].shadowProjection, 1);
    EXPECT_EQ(settings->m_QualitySettings[3].lodBias, 5.0f);
    // The four levels without a stored field must match the built-in ones byte for byte, so
    // reading "Fast" and "Good" may not disturb their neighbours.
    for (int i : {0, 2, 4, 5})
    {
        EXPECT_EQ(StoredBytes(settings->m_QualitySettings[std::size_t(i)]), StoredBytes(builtIn[i])) << i;
    }
    EXPECT_EQ(settings->GetCurrentIndex(), 2);
}

// The global managers ---------------------------------------------------------------

class GlobalManagersOnTheNullDevice : public QualitySettingsTest
{
protected:
    void SetUp() override
    {
        // The device is set once the base has started and cleared after the base has stopped, so
        // the base TearDown still runs with it in place.
        QualitySettingsTest::SetUp();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        QualitySettingsTest::TearDown();
        SetGfxDevice(nullptr);
    }

    RecordingGfxDevice m_Device;
};

TEST_F(GlobalManagersOnTheNullDevice, EssentialManagersLoadTheRealSettings)
{
    const std::string path = (m_Home / "globalgamemanagers").string();
    {
        // The inner scope ends the writer before the file is loaded again.
        SerializedFileWriter writer;
        const std::pair<int, int> kSlots[] = {
            {ManagerContext::kPlayerSettings, 129}, {ManagerContext::kInputManager, 13},
            {ManagerContext::kBuildSettings, 141},  {ManagerContext::kGraphicsSettings, GraphicsSettings::kClassID},
            {ManagerContext::kQualitySettings, QualitySettings::kClassID},
            {ManagerContext::kRuntimeInitializeOnLoadManager, 300},
        };
        // Every manager is produced, reset, written under its slot plus one, and destroyed. Slot 0
        // would thus be stored as object 1. What the test finds later must have come from the
        // file.
        for (const auto& [slot, classID] : kSlots)
        {
            Object* manager = ProduceObjectOfClass(classID);
            ASSERT_NE(manager, nullptr) << classID;
            manager->Reset();
            // Reset would give index 5, so the 2 found after loading proves that the stored value
            // was read. The lens flare mode serves the same purpose for the graphics settings.
            if (auto* quality = ObjectCast<QualitySettings>(manager))
                quality->m_CurrentQuality = 2;
            if (auto* graphics = ObjectCast<GraphicsSettings>(manager))
                graphics->m_LensFlare.m_Mode = 0;
            writer.AddObject(*manager, slot + 1);
            DestroyObjectHighLevel(manager);
        }
        ASSERT_TRUE(writer.WriteToFile(path));
    }

    // An empty string means success; any other text is the error and would be printed by the
    // failed assert.
    ASSERT_EQ(LoadEssentialGlobalManagers(path.c_str()), "");
    QualitySettings* quality = GetQualitySettingsPointer();
    ASSERT_NE(quality, nullptr);
    ASSERT_EQ(quality->GetClassID(), QualitySettings::kClassID);
    EXPECT_EQ(quality->GetCurrentIndex(), 2);
    EXPECT_EQ(quality->m_QualitySettings.size(), 6u);
    GraphicsSettings* graphics = GetGraphicsSettingsPointer();
    ASSERT_NE(graphics, nullptr);
    ASSERT_EQ(graphics->GetClassID(), GraphicsSettings::kClassID);
    EXPECT_EQ(graphics->GetBuiltinShaderSettings(BuiltinShaderType::LensFlare).m_Mode, 0);

    // Clears the earlier device calls, so the text found below can only come from applying the
    // upload settings.
    m_Device.ClearLog();
    ApplyAsyncUploadQualitySettings();
    EXPECT_NE(m_Device.GetLogText().find("SetAsyncUploadSettings(2, 4)"), std::string::npos)
        << m_Device.GetLogText();
}

namespace
{
// Every live texture goes back to the device at a new texture limit; the
// lower-resolution blit texture has no pixels and sends nothing.
class UploadCounter : public GfxDeviceNull
{
public:
    // Notes the texture and the width it is sent with, and does not pass the call on, as the test
    // needs nothing else from an upload.
    void UploadTexture2D(TextureID texture, int, const std::uint8_t*, std::uint32_t,
                         const GfxTextureUploadDesc& desc) override
    {
        uploads.emplace_back(texture, desc.width);
    }
    std::vector<std::pair<TextureID, int>> uploads;
};

class QualityTextureLimitTest : public QualitySettingsTest
{
protected:
    void SetUp() override
    {
        // Chosen before the base SetUp, so that the choice is in place when the base starts its
        // classes.
        m_TextureClasses = TextureClasses::Engine;
        QualitySettingsTest::SetUp();
        SetGfxDevice(&m_Device);
        TextureIdMap::Initialize();
        m_Caps = GetGraphicsCaps();
        GetGraphicsCaps().npot = 2;
        // The largest texture in the test is 128 wide, far below this maximum, so a smaller upload
        // is due to the texture limit alone.
        GetGraphicsCaps().maxTextureSize = 4096;
    }
    void TearDown() override
    {
        QualitySettingsTest::TearDown();
        TextureIdMap::Uninitialize();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_Caps;
        // The limit is global and outlives the fixture. Left at 2, it would still be in force for
        // the tests that run afterwards.
        SetMasterTextureLimit(0, false);
    }

    UploadCounter m_Device;
    GraphicsCaps m_Caps;
};
} // namespace

TEST_F(QualityTextureLimitTest, ALimitChangeReuploadsEveryLiveTexture)
{
    QualitySettings* settings = MakeDefaultSettings();
    // Level 5 has a texture limit of 0, so the later call with 2 is a real change.
    settings->SetCurrentIndex(5, true);
    ASSERT_EQ(GetMasterTextureLimit(), 0);
    TestScreen screen;
    // Asking for the blit texture makes sure that it exists while the limit changes; otherwise its
    // absence from the uploads would mean nothing.
    ASSERT_NE(screen.GetLowerResBlitTexture(), nullptr);
    std::vector<Texture2D*> textures;
    // The two sizes differ, so the widths alone give the uploads a definite order after sorting.
    for (int side : {64, 128})
    {
        Texture2D* texture = ProduceObject<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(side, side, TextureFormat::RGBA32, kTextureCreateMipChain, 1, -1, nullptr));
        texture->Apply(false, false);
        textures.push_back(texture);
    }
    // Creating and applying the textures may have sent uploads of its own, and these must not be
    // counted.
    m_Device.uploads.clear();

    settings->SetMasterTextureLimit(2);
    // The order in which textures are sent again is not part of the test, so the list is sorted by
    // width before it is compared.
    std::sort(m_Device.uploads.begin(), m_Device.uploads.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // A limit of 2 halves the width twice: 64 becomes 16 and 128 becomes 32. Comparing the full
    // list also shows that each texture was sent once.
    const std::vector<std::pair<TextureID, int>> expected = {{textures[0]->GetTextureID(), 16},
                                                             {textures[1]->GetTextureID(), 32}};
    EXPECT_EQ(m_Device.uploads, expected) << "the blit texture sends nothing";
}
