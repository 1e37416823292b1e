/*
 * Covers the connect settings manager: its stored form, its reset and the sources of the cloud
 * user id. The stored form is built byte by byte and read by the plain, the byte-swapping and the
 * type-tree reader, which must all give the same values. The id tests work on real files in a
 * temporary home directory and on the preferences, since the lookup falls from one source to the
 * next. The fixture registers its manager in the global slot, as the engine would.
 */
#include "Runtime/Web/Connect/OrvanConnectSettings.h"

#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/Tests/ByteBuilder.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Web/Connect/Tests/ConnectTestSupport.h"

#include <filesystem>
#include <fstream>

namespace
{
using namespace OrvanEngine::Connect;
using OrvanEngine::Analytics::FindStoredUserId;
using OrvanEngine::Analytics::ReadStoredAnalyticsUserId;

class ConnectSettingsTest : public ConnectTests::ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "orvan-connect-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer. The folder's final name is in pattern only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        CreateFileSystem();
        FoundationSetHomeDirectory(m_Folder);
        StartObjectModel();
        m_Settings = ProduceObject<OrvanConnectSettings>(kMemManager);
        ASSERT_NE(m_Settings, nullptr);
        SetGlobalManager(ManagerContext::kConnectSettings, m_Settings);
    }
    void TearDown() override
    {
        // Goes down in the reverse order of the set-up: the objects first, then the home directory
        // and the file system they may use, and the folder last.
        StopObjectModel();
        FoundationSetHomeDirectory("");
        DestroyFileSystem();
        std::error_code ignored;
        // The error_code overload does not throw for file system errors, so a leftover file cannot
        // keep the base class from being torn down.
        std::filesystem::remove_all(m_Folder, ignored);
        ConnectTest::TearDown();
    }

    // Creates missing parent folders and overwrites an existing file. The stream is a temporary,
    // closed at the end of the statement, so the text can be read back right after the call.
    static void WriteDisk(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string m_Folder;
    OrvanConnectSettings* m_Settings = nullptr;
};

// The stored form, field by field.
Bytes StoredSettings(bool bigEndian)
{
    // The order of the calls is the stored format: the manager's own fields first, then crash
    // reporting, the nested service and analytics. Moving a field in the serializer without
    // changing this list breaks the read test.
    ByteBuilder b(bigEndian);
    b.U8(1).U8(1).Align();                  // m_Enabled, m_TestMode
    b.String("https://e.test/events");       // m_TestEventUrl
    b.String("https://c.test/config").Align(); // m_TestConfigUrl
    b.String("https://crash.test");          // CrashReportingSettings.m_EventUrl
    b.U8(1).Align();                         // m_Enabled
    b.U8(1).U8(0).Align();                   // the other service's two bools
    b.U8(1).U8(0).U8(1).Align();             // analytics flags
    b.String("ev").String("cfg").Align();    // analytics test URLs
    const std::vector<std::uint8_t>& bytes = b.Get();
    return Bytes(bytes.begin(), bytes.end());
}

void ExpectStoredValues(const OrvanConnectSettings& s)
{
    EXPECT_TRUE(s.enabled);
    EXPECT_TRUE(s.testMode);
    EXPECT_EQ(s.testEventUrl, "https://e.test/events");
    EXPECT_EQ(s.testConfigUrl, "https://c.test/config");
    EXPECT_EQ(s.crashReporting.eventUrl, "https://crash.test");
    EXPECT_TRUE(s.crashReporting.enabled);
    // The flags of the nested service and of analytics alternate, so two neighbours read in the
    // wrong order would be noticed.
    EXPECT_TRUE(s.nestedService.enabled);
    EXPECT_FALSE(s.nestedService.option);
    EXPECT_TRUE(s.analytics.enabled);
    EXPECT_FALSE(s.analytics.initializeOnStartup);
    EXPECT_TRUE(s.analytics.testMode);
    EXPECT_EQ(s.analytics.testEventUrl, "ev");
    EXPECT_EQ(s.analytics.testConfigUrl, "cfg");
}

TEST_F(ConnectSettingsTest, StoredFormReadsAndWritesBackEqual)
{
    const Bytes stored = StoredSettings(false);
    const ReadResult read = ReadFromBytes<StreamReadTransfer>(stored, *m_Settings);
    EXPECT_FALSE(read.outOfBounds);
    // The reader must end exactly at the last byte; stopping earlier would mean that a field was
    // not read.
    EXPECT_EQ(read.position, stored.size());
    ExpectStoredValues(*m_Settings);
    EXPECT_EQ(WriteToBytes(*m_Settings), stored);

    // The same values in big-endian form, read by the swapping reader into a fresh object so that
    // nothing can remain from the first read.
    OrvanConnectSettings* swapped = ProduceObject<OrvanConnectSettings>(kMemManager);
    EXPECT_FALSE(ReadFromBytes<StreamReadSwapTransfer>(StoredSettings(true), *swapped).outOfBounds);
    ExpectStoredValues(*swapped);

    // Here the fields are located through a type tree built from the settings object, not by the
    // fixed order of the serializer.
    OrvanConnectSettings* safe = ProduceObject<OrvanConnectSettings>(kMemManager);
    TypeTree tree;
    BuildTree(*m_Settings, tree);
    EXPECT_FALSE(SafeReadBytes(tree, stored, *safe).outOfBounds);
    ExpectStoredValues(*safe);
}

TEST_F(ConnectSettingsTest, ResetReachesEveryChild)
{
    ASSERT_EQ(m_Settings->children.size(), 3u);
    for (BaseConnectSettings* child : m_Settings->children)
        EXPECT_EQ(child->GetOwner(), m_Settings);
    // Loads values that differ from the defaults first, so that Reset has something to undo.
    ReadFromBytes<StreamReadTransfer>(StoredSettings(false), *m_Settings);
    m_Settings->Reset();
    EXPECT_FALSE(m_Settings->enabled);
    EXPECT_FALSE(m_Settings->testMode);
    EXPECT_FALSE(m_Settings->crashReporting.enabled);
    EXPECT_FALSE(m_Settings->analytics.enabled);
    // The stored value is false and the default is true, so this check tells a real reset from
    // merely clearing every flag.
    EXPECT_TRUE(m_Settings->analytics.initializeOnStartup);
    EXPECT_FALSE(m_Settings->analytics.testMode);
    EXPECT_EQ(GetConnectSettings(), m_Settings);
}

// The text is searched for a pattern, not parsed as JSON. Junk in front does no harm and the first
// match wins, but a space after the colon, a missing closing quote or a tab in the value yields no
// id. An id of 64 characters is accepted and one of 65 is refused.
TEST(StoredAnalyticsUserIdTest, PatternSearch)
{
    struct Case
    {
        const char* text;
        const char* id;
    };
    const Case cases[] = {
        {R"(junk {"a":1,"userid":"u-123","userid":"second"})", "u-123"},
        {R"({"userid":"open)", ""},
        {R"({"userid": "spaced"})", ""},
        {R"({"user":"x"})", ""},
        {"{\"userid\":\"tab\there\"}", ""},
        {R"({"userid":"0123456789012345678901234567890123456789012345678901234567890123"})",
         "0123456789012345678901234567890123456789012345678901234567890123"},
        {R"({"userid":"01234567890123456789012345678901234567890123456789012345678901234"})", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindStoredUserId(c.text), c.id) << c.text;
}

TEST_F(ConnectSettingsTest, OnlyTheFirstValuesFileIsRead)
{
    const std::string base = m_Folder + "/p";
    WriteDisk(base + "/Orvan/proj/Cloud/Analytics/values", R"({"userid":"cloud"})");
    EXPECT_EQ(ReadStoredAnalyticsUserId(base, "proj"), "cloud");
    // This path is tried before the Cloud one. Once the file exists it decides the result, even
    // though it holds no user id; the search does not go on to the other file.
    WriteDisk(base + "/Orvan/proj/Analytics/values", R"({"other":1})");
    EXPECT_EQ(ReadStoredAnalyticsUserId(base, "proj"), "");
    EXPECT_EQ(ReadStoredAnalyticsUserId(base, "none"), "");
}

TEST_F(ConnectSettingsTest, CloudUserIdSources)
{
    SetPreferenceString("orvan.cloud_userid", "stored");
    EXPECT_EQ(m_Settings->GetCloudUserId(), "stored");
    SetPreferenceString("orvan.cloud_userid", "changed");
    // The id was cached by the first call, so a later change of the preference is not seen.
    EXPECT_EQ(m_Settings->GetCloudUserId(), "stored");

    // Zeros stand for "none": a new GUID, stored.
    m_Settings->cloudUserId.clear();
    SetPreferenceString("orvan.cloud_userid", "00000000000000000000000000000000");
    const std::string fresh = m_Settings->GetCloudUserId();
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_NE(fresh, "00000000000000000000000000000000");
    EXPECT_EQ(GetPreferenceString("orvan.cloud_userid", ""), fresh);

    // An earlier analytics installation's id wins over a new GUID.
    m_Settings->cloudUserId.clear();
    SetPreferenceString("orvan.cloud_userid", "00000000000000000000000000000000");
    // Written only now, because the file would have supplied the id in the GUID case above.
    WriteDisk(GetPersistentDataFolder() + "/Orvan//Analytics/values", R"({"userid":"earlier"})");
    EXPECT_EQ(m_Settings->GetCloudUserId(), "earlier");
    // The id found in the file is also stored, so later launches get it from the preferences.
    EXPECT_EQ(GetPreferenceString("orvan.cloud_userid", ""), "earlier");
}
} // namespace
