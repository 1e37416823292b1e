/*
 * Exercises the player settings from their stored bytes to the engine state they drive. The
 * settings objects come from ProduceObject inside the object model that the fixture starts, and
 * tear-down destroys what a test leaves behind. The storage tests go through WriteAndReadBack,
 * BuildTree, StoredBytes or SafeRead; the others set fields and call the methods directly.
 * FinishLoad writes process-wide state, the stack-trace policies and the default cursor, so a test
 * that calls it must save that state first and put it back.
 */
#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Serialization/SerializeMathTraits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using PlayerSettingsTest = PlayerManagerTest;

// Player settings as older data stored them: the bundle identifier under
// its earlier name, a four-entry stack-trace list and the retired
// full-screen mode 0.
struct OldPlayerSettings
{
    static const char* GetTypeString() { return "PlayerSettings"; }
    std::string iPhoneBundleIdentifier;
    std::string iPhoneBundleVersion;
    bool enableHWStatistics = false;
    int defaultWebScreenWidth = 0;
    // The index is a log type and the value its trace type. Entries 4 and 5 of the current list
    // have no counterpart here.
    dynamic_array<int> m_StackTraceTypes = dynamic_array<int>({2, 0, 2, 0}, kMemTempAlloc);
    int macFullscreenMode = 0;

    // The names passed here are what the reader has to match. Several differ from the current
    // fields: enableHWStatistics is read into submitAnalytics, and defaultWebScreenWidth into
    // defaultScreenWidthWeb. No version is declared, while the current form's root carries version
    // 8.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
        transfer.Transfer(iPhoneBundleVersion, "iPhoneBundleVersion");
        transfer.Transfer(enableHWStatistics, "enableHWStatistics");
        // The bool before this takes one byte; without the padding the next int would not start on
        // a four-byte boundary.
        transfer.Align();
        transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
        transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
        transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    }
};

// Restores the engine's stack-trace policies after a test that loads
// settings.
class StackTracePolicyGuard
{
public:
    StackTracePolicyGuard()
    {
        for (int i = 0; i < PlayerSettings::kStackTraceTypeCount; ++i)
            m_Saved[i] = GetStackTraceType(static_cast<LogType>(i));
    }
    // Being a destructor, this also runs when a failed ASSERT returns early from the test body.
    ~StackTracePolicyGuard()
    {
        for (int i = 0; i < PlayerSettings::kStackTraceTypeCount; ++i)
            SetStackTraceType(static_cast<LogType>(i), m_Saved[i]);
    }

private:
    StackTraceLogType m_Saved[PlayerSettings::kStackTraceTypeCount];
};
} // namespace

TEST_F(PlayerSettingsTest, RoundTripsThroughTheWriterInEveryLayout)
{
    PlayerSettings* source = ProduceObject<PlayerSettings>();
    source->Reset();
    // The last word has four different bytes, so a wrong byte order in the big-endian layouts
    // changes the value.
    source->productGUID = GUID(1, 2, 3, 0xA0B0C0D0);
    source->AndroidProfiler = true;
    source->defaultScreenOrientation = 3;
    source->accelerometerFrequency = 30;
    source->companyName = "Company";
    source->productName = "Music Player";
    source->cursorHotspot = Vector2f(2.5f, -1.0f);
    source->m_ActiveColorSpace = 1;
    source->m_StackTraceTypes = dynamic_array<int>({0, 1, 2, 0, 1, 2}, kMemManager);
    source->iosAppInBackgroundBehavior = 1;
    source->allowedAutorotateToLandscapeLeft = false;
    source->disableDepthAndStencilBuffers = true;
    source->runInBackground = true;
    source->overrideIPodMusic = true;
    source->prepareIOSForRecording = true;
    source->submitAnalytics = false;
    source->macFullscreenMode = 3;
    // This needs all 32 bits: a field stored in fewer would come back changed.
    source->xboxSpeechDB = 0xFFFFFFF0u;
    source->xboxOneLoggingLevel = 7;
    source->wiiUControllerCount = 2;
    source->m_SupportedAspectRatios.ratio5x4 = false;
    source->m_SupportedAspectRatios.others = false;
    source->bundleIdentifier = "org.example.player";
    source->bundleVersion = "3.1";
    source->protectGraphicsMemory = true;
    source->cloudProjectId = "project-id";
    source->organizationId = "org";
    source->cloudEnabled = true;

    for (const WriterLayout& layout : kWriterLayouts)
    {
        // A file that fails to open gives null, and the ASSERT below ends the test before the copy
        // is dereferenced.
        PlayerSettings* copy = WriteAndReadBack(*source, layout);
        ASSERT_NE(copy, nullptr) << layout.name;
        // Equal streams cover the transferred fields at once, but a field left out of the transfer
        // would be missing from both. The checks below therefore look at single members of the
        // copy.
        EXPECT_EQ(StoredBytes(*copy), StoredBytes(*source)) << layout.name;
        EXPECT_EQ(copy->productGUID, GUID(1, 2, 3, 0xA0B0C0D0)) << layout.name;
        EXPECT_EQ(copy->cursorHotspot.x, 2.5f) << layout.name;
        EXPECT_EQ(copy->xboxSpeechDB, 0xFFFFFFF0u) << layout.name;
        EXPECT_FALSE(copy->m_SupportedAspectRatios.ratio5x4) << layout.name;
        EXPECT_TRUE(copy->m_SupportedAspectRatios.ratio16x9) << layout.name;
        EXPECT_EQ(copy->bundleIdentifier, "org.example.player") << layout.name;
        EXPECT_TRUE(copy->cloudEnabled) << layout.name;
        // Destroyed in each pass so that copies do not pile up over the layouts; tear-down takes
        // care of the source.
        DestroyObjectHighLevel(copy);
    }
}

TEST_F(PlayerSettingsTest, StoredFormHasNinetyFiveFieldsWithTheirAligns)
{
    PlayerSettings* settings = ProduceObject<PlayerSettings>();
    TypeTree tree;
    BuildTree(*settings, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 8);
    const std::vector<std::string> names = ChildNames(root);
    // An ASSERT, because the next lines index into the list.
    ASSERT_EQ(names.size(), 95u);
    EXPECT_EQ(names.front(), "productGUID");
    // The stored name has spaces and differs from the member overrideIPodMusic. Stored names are
    // part of the data format, so renaming a member must leave them as they are.
    EXPECT_EQ(names[38], "Override IPod Music");
    EXPECT_EQ(names.back(), "cloudEnabled");

    struct Case
    {
        const char* field;
        bool aligned;
    };
    const Case cases[] = {
        {"AndroidProfiler", true}, {"defaultScreenOrientation", false}, {"accelerometerFrequency", true},
        {"m_MobileMTRendering", true}, {"allowFullscreenSwitch", true}, {"d3d11FullscreenMode", true},
        {"xboxEnablePIXSampling", true}, {"wiiUAllowScreenCapture", true}, {"protectGraphicsMemory", true},
        {"singlePassStereoRendering", false}, {"cloudEnabled", false},
    };
    // The flag on a field means padding after that field. In defaultScreenOrientation and
    // cloudEnabled it must be absent, and the byte offsets and the stream length checked below
    // agree with that.
    for (const Case& c : cases)
        EXPECT_EQ((ChildNamed(root, c.field).GetNode().m_MetaFlag & kAlignBytesFlag) != 0, c.aligned) << c.field;

    EXPECT_NE(ChildNamed(root, "cursorHotspot").GetNode().m_MetaFlag & kCompactRecordMetaFlag, 0u);
    EXPECT_STREQ(ChildNamed(root, "defaultCursor").Type(), "PPtr<Texture2D>");
    EXPECT_STREQ(ChildNamed(root, "productGUID").Type(), "GUID");
    // Every vector's "Array" carries the align flag.
    for (const char* vector : {"m_StackTraceTypes", "preloadedAssets"})
        EXPECT_NE(ChildNamed(ChildNamed(root, vector), "Array").GetNode().m_MetaFlag & kAlignBytesFlag, 0u) << vector;
    // The aspect ratios are stored Others last, padded after it.
    const TypeTreeIterator ratios = ChildNamed(root, "m_SupportedAspectRatios");
    EXPECT_EQ(ChildNames(ratios), (std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others"}));
    EXPECT_NE(ChildNamed(ratios, "Others").GetNode().m_MetaFlag & kAlignBytesFlag, 0u);

    // The stream: the GUID's 16 bytes, AndroidProfiler padded to 4, the
    // orientation at 20, accelerometerFrequency at 32, then companyName.
    settings->Reset();
    // The offsets add up as 16 bytes of GUID, one byte for AndroidProfiler and three of padding,
    // which puts the orientation at 20. With accelerometerFrequency at 32 and four bytes long,
    // companyName begins at 36.
    const Bytes bytes = StoredBytes(*settings);
    // Copies the bytes out instead of casting the pointer, which would break the aliasing rules.
    // It has no bounds check, so the size has to be tested before the first call.
    const auto intAt = [&bytes](std::size_t offset) {
        std::int32_t value;
        std::memcpy(&value, bytes.data() + offset, sizeof(value));
        return value;
    };
    // The furthest read starts at 36 and ends at byte 40.
    ASSERT_GT(bytes.size(), 40u);
    EXPECT_EQ(intAt(20), 4);
    EXPECT_EQ(intAt(24), 2);
    EXPECT_EQ(intAt(32), 60);
    EXPECT_EQ(intAt(36), 0);
    // The last field, cloudEnabled, is one byte with no padding after it.
    EXPECT_EQ(bytes.size() % 4, 1u);
}

TEST_F(PlayerSettingsTest, ConstructionAndResetGiveTheirValues)
{
    PlayerSettings* settings = ProduceObject<PlayerSettings>();
    EXPECT_EQ(settings->bundleIdentifier, "");
    EXPECT_TRUE(settings->m_SupportedAspectRatios.others);
    // These three changes show what Reset touches: the width goes from 1 back to 1024 and the
    // emptied list back to six entries, but the aspect ratio stays false.
    settings->m_SupportedAspectRatios.ratio4x3 = false;
    settings->defaultScreenWidth = 1;
    settings->m_StackTraceTypes.clear();
    settings->Reset();
    EXPECT_EQ(settings->bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(settings->bundleVersion, "1.0");
    EXPECT_EQ(settings->defaultScreenWidth, 1024);
    EXPECT_EQ(settings->macFullscreenMode, 2);
    EXPECT_EQ(settings->m_StackTraceTypes.size(), 6u);
    EXPECT_EQ(settings->iosShowActivityIndicatorOnLoading, -1);
    // Set at construction only.
    EXPECT_FALSE(settings->m_SupportedAspectRatios.ratio4x3);
}

TEST_F(PlayerSettingsTest, OlderDataIsReadIntoTheCurrentFields)
{
    StackTracePolicyGuard guard;
    OldPlayerSettings old;
    old.iPhoneBundleIdentifier = "com.example.old";
    old.iPhoneBundleVersion = "0.9";
    old.defaultWebScreenWidth = 480;
    PlayerSettings* settings = ProduceObject<PlayerSettings>();
    settings->Reset();
    // The target has been Reset first, so the identifier, the version and the width of 480 can
    // only have come from the old data.
    const ReadResult result = SafeRead(old, *settings);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(settings->bundleIdentifier, "com.example.old");
    EXPECT_EQ(settings->bundleVersion, "0.9");
    EXPECT_FALSE(settings->submitAnalytics);
    EXPECT_EQ(settings->defaultScreenWidthWeb, 480);
    EXPECT_EQ(settings->macFullscreenMode, 1);

    // Finish-load reads only the four stored entries; the check brings the
    // list to six, the new entries 1.
    settings->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    // Entry 0 of the stored list is 2, which gives Full, and entry 1 is 0, which gives None.
    // Exception lies beyond the four entries, so nothing in the list decides its policy.
    EXPECT_EQ(GetStackTraceType(LogType::Error), StackTraceLogType::Full);
    EXPECT_EQ(GetStackTraceType(LogType::Assert), StackTraceLogType::None);
    EXPECT_EQ(GetStackTraceType(LogType::Exception), StackTraceLogType::ScriptOnly);
    // Filling up appends only: the stored 2, 0, 2, 0 keep their places and two entries of 1
    // follow.
    settings->CheckConsistency();
    EXPECT_EQ(std::vector<int>(settings->m_StackTraceTypes.begin(), settings->m_StackTraceTypes.end()),
              (std::vector<int>{2, 0, 2, 0, 1, 1}));
}

TEST_F(PlayerSettingsTest, StoredFullScreenModeZeroReadsAsOne)
{
    // The 3 is the counter-case: it must come through unchanged, so the conversion may apply to
    // the retired 0 only.
    for (const int stored : {0, 3})
    {
        OldPlayerSettings old;
        old.macFullscreenMode = stored;
        PlayerSettings* target = ProduceObject<PlayerSettings>();
        SafeRead(old, *target);
        EXPECT_EQ(target->macFullscreenMode, stored == 0 ? 1 : stored) << stored;
    }
}

TEST_F(PlayerSettingsTest, ConsistencyCheckClampsAndTrims)
{
    PlayerSettings* settings = ProduceObject<PlayerSettings>();
    // One value lies above its range and one below: 9 comes back as 3, and -2 as 0. The list of
    // eight loses its last two entries; the older-data test covers a list that is too short.
    settings->m_RenderingPath = 9;
    settings->m_ActiveColorSpace = -2;
    settings->m_StackTraceTypes = dynamic_array<int>({2, 2, 2, 2, 2, 2, 2, 2}, kMemManager);
    settings->CheckConsistency();
    EXPECT_EQ(settings->m_RenderingPath, 3);
    EXPECT_EQ(settings->m_ActiveColorSpace, 0);
    EXPECT_EQ(settings->m_StackTraceTypes.size(), 6u);
}

TEST_F(PlayerSettingsTest, AutorotationAndColourSpaceQueries)
{
    PlayerSettings* settings = ProduceObject<PlayerSettings>();
    settings->Reset();
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeLeft = false;
    // Indexed by orientation. The two fields cleared above account for the false entries at 1 and
    // 3; 0 and 2 keep what Reset gave them.
    const bool expected[] = {true, false, true, false};
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_EQ(settings->IsAutorotationAllowed(orientation), expected[orientation]) << orientation;
    // These are the nearest values outside 0 to 3. The capture is made anew in each pass, so the
    // comparison demands exactly one message per call.
    for (const int outside : {4, -1})
    {
        ScopedLogCapture log;
        EXPECT_FALSE(settings->IsAutorotationAllowed(outside));
        EXPECT_EQ(log.GetMessages(), std::vector<std::string>{"orientation out of range"}) << outside;
    }

    // Linear falls back to gamma on a device that cannot read and write
    // sRGB.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are shared by the whole process. The checks up to the restore are EXPECTs, so a
    // failure among them does not skip it.
    const bool hadSRGB = caps.hasSRGBReadWrite;
    settings->m_ActiveColorSpace = 1;
    caps.hasSRGBReadWrite = false;
    EXPECT_EQ(settings->GetColorSpaceForDevice(), 0);
    caps.hasSRGBReadWrite = true;
    EXPECT_EQ(settings->GetColorSpaceForDevice(), 1);
    caps.hasSRGBReadWrite = hadSRGB;

    EXPECT_EQ(GetPlayerSettingsRaw(), nullptr);
    // The slot is empty until here. The readers below take no object, so they depend on this
    // registration.
    SetGlobalManager(ManagerContext::kPlayerSettings, settings);
    EXPECT_EQ(&GetPlayerSettings(), settings);

    // The shell's readers answer the loaded fields.
    settings->disableDepthAndStencilBuffers = true;
    settings->useOSAutorotation = false;
    settings->accelerometerFrequency = 30;
    settings->iosAppInBackgroundBehavior = -1;
    // The readers answer ints: a bool becomes 1 or 0, and the -1 further down passes through
    // unchanged.
    EXPECT_EQ(GetDisableDepthAndStencilBuffers(), 1);
    EXPECT_EQ(GetUseOSAutorotation(), 0);
    EXPECT_EQ(GetAccelerometerFrequency(), 30);
    EXPECT_EQ(GetAppInBackgroundBehavior(), -1);
}

TEST_F(PlayerSettingsTest, SettingsLoadedFromAFileWithADeviceInstallTheDefaultCursor)
{
    StackTracePolicyGuard guard;
    PlayerSettings* settings = ProduceObject<PlayerSettings>();
    settings->Reset();
    settings->defaultCursor.SetInstanceID(42);
    settings->cursorHotspot = Vector2f(3.0f, 5.0f);
    // A copy, not a reference, since the loop overwrites the global cursor.
    const DefaultCursor saved = GetDefaultCursor();
    GfxDeviceNull device;
    struct Case
    {
        AwakeFromLoadMode mode;
        bool withDevice;
        bool installs;
    };
    // Only the first case has both conditions, loading from a file and a device. Each of the
    // others drops one of them.
    for (const Case& c : {Case{AwakeFromLoadMode::LoadedFromFile, true, true},
                          Case{AwakeFromLoadMode::LoadedFromFile, false, false},
                          Case{AwakeFromLoadMode::Default, true, false},
                          Case{AwakeFromLoadMode::Created, true, false}})
    {
        // Cleared in each pass; otherwise isSet could be left over from the first case and hide a
        // wrong result.
        GetDefaultCursor() = DefaultCursor{};
        SetGfxDevice(c.withDevice ? &device : nullptr);
        settings->FinishLoad(c.mode);
        // The device is a local of this test, so it must not stay installed once the call is over.
        SetGfxDevice(nullptr);
        EXPECT_EQ(c.installs, GetDefaultCursor().isSet) << int(c.mode) << " " << c.withDevice;
        if (c.installs)
        {
            // The ID is compared as a plain number; the test creates no texture for it.
            EXPECT_EQ(42, GetDefaultCursor().textureInstanceID);
            EXPECT_EQ(3.0f, GetDefaultCursor().hotspotX);
            EXPECT_EQ(5.0f, GetDefaultCursor().hotspotY);
        }
    }
    GetDefaultCursor() = saved;
}
