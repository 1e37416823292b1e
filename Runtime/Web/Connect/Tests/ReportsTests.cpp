#include "Runtime/Web/Connect/CrashReportingSettings.h"
#include "Runtime/Web/Connect/HardwareStatistics.h"

#include "Platform/Foundation/NSURLConnection.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Platform/iOS/Preferences.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Web/CloudServices/Tests/CloudServicesTestSupport.h"
#include "Runtime/Web/Connect/DeviceFacts.h"
#include "Runtime/Web/Connect/OrvanConnectService.h"
#include "Runtime/Web/Connect/OrvanConnectSettings.h"
#include "Runtime/Web/WebRequest.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <rapidjson/document.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace OrvanEngine::Connect;
using Server = LoopbackHttpServer;

// Reports over a TLS loopback server, with player settings, connect
// settings, the web request module and a calendar clock the test sets.
class ReportsTest : public CloudServicesTests::CloudServicesTest
{
protected:
    void SetUp() override
    {
        CloudServicesTest::SetUp();
        SetMainThreadID();
        if (GetJobQueue() == nullptr)
            ::CreateJobQueue();
        WebRequestModule::Initialize();
        NSURLConnection::setAdditionalTrustedCertificateFile(m_Server.CertificateFile());
        DeleteAllPreferences();
        SetupArgv(int(std::size(kArguments)), const_cast<const char**>(kArguments));
        StartObjectModel();
        m_Settings = ProduceObject<PlayerSettings>(kMemManager);
        m_Settings->cloudProjectId = "proj";
        SetGlobalManager(ManagerContext::kPlayerSettings, m_Settings);
        m_Saved = GetHardwareStatisticsSettings();
        SetHardwareStatisticsSettings({m_Server.Url(""), std::string(28, 's')});
        InitializeHardwareStatistics();
        for (const char* path : {"/HWStats.cgi", "/HWStatsUpdate.cgi", "/crash/proj"})
            m_Server.Route(path, [](const Server::Request&) { return Server::Response{}; });
    }
    void TearDown() override
    {
        CleanupHardwareStatistics();
        SetHardwareStatisticsSettings(m_Saved);
        SetGlobalManager(ManagerContext::kConnectSettings, nullptr);
        StopObjectModel();
        SetupArgv(0, nullptr);
        DeleteAllPreferences();
        WebRequestModule::Shutdown();
        while (ExecuteMainThreadJob())
        {
        }
        CloudServicesTest::TearDown();
    }

    std::vector<Server::Request> Await(const std::string& path, int count)
    {
        CloudServicesTest::Await([&] { return m_Server.RequestCount(path) >= count; });
        std::vector<Server::Request> found;
        for (const Server::Request& request : m_Server.Requests())
            if (request.target == path)
                found.push_back(request);
        return found;
    }

    static constexpr const char* kArguments[] = {"orvan-player"};
    Server m_Server{Server::Security::Tls};
    CloudServicesTests::FakeWallClock m_Clock;
    PlayerSettings* m_Settings = nullptr;
    HardwareStatisticsSettings m_Saved;
};

std::vector<std::pair<std::string, std::string>> Fields(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = body.empty() || body[0] != '&' ? 0 : 1;
    while (start <= body.size())
    {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string field = body.substr(start, end - start);
        const std::size_t equals = field.find('=');
        fields.emplace_back(field.substr(0, equals), field.substr(equals + 1));
        start = end + 1;
    }
    return fields;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::vector<std::string> names;
    for (const auto& field : fields)
        names.push_back(field.first);
    return names;
}

// No log entry names one of the ids.
void ExpectNoIdsLogged(const ScopedLogCapture& capture, const std::vector<std::string>& ids)
{
    for (const std::string& message : capture.GetMessages())
        for (const std::string& id : ids)
        {
            if (!id.empty())
            {
                EXPECT_EQ(message.find(id), std::string::npos) << message;
            }
        }
}

TEST(FormEscapeTest, SpecialBytesBecomeHexAndSpacesPlus)
{
    EXPECT_EQ(EscapeFormValue("Metal 2/A"), "Metal+2%2fA");
    EXPECT_EQ(EscapeFormValue("a&b=c?d"), "a%26b%3dc%3fd");
    EXPECT_EQ(EscapeFormValue("@;:<>\"'\\!#%+"), "%40%3b%3a%3c%3e%22%27%5c%21%23%25%2b");
    EXPECT_EQ(EscapeFormValue(std::string("\x01\x7f\xc3\xa9-_.~", 8)), "%01%7f%c3%a9-_.~");
    EXPECT_EQ(MD5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(ReportsTest, FullReportOncePerInstallation)
{
    SetGlobalManager(ManagerContext::kConnectSettings, ProduceObject<OrvanConnectSettings>(kMemManager));
    ScopedLogCapture capture;
    GlobalCallbacks::Get().managersLoadedGraphics.Invoke();
    EXPECT_EQ(GetPreferenceString("StatsDone", ""), "yes");
    const Server::Request request = Await("/HWStats.cgi", 1).front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");

    const auto fields = Fields(request.body);
    const std::vector<std::string> expected = {
        "os",     "cpu",     "gfxname", "gfxvendor", "gfxversion", "gfxdriver", "gfxshader",   "gfxtex",
        "gfxrt",  "gfxflags", "cpucount", "cpufreq", "ram",        "vram",      "screen",      "dpi",
        "platform", "lang", "sensors", "flags", "hash",     "appId",
        "debug",  "uuid",    "model",   "orvan",     "build",      "projectId", "localProjectId", "orvanId"};
    EXPECT_EQ(Names(fields), expected) << "no gfxapi without a device";
    EXPECT_EQ(fields[0].second, EscapeFormValue(GetOSText()));
    EXPECT_EQ(fields[20].second, MD5Hex(std::string(28, 's') + GetDeviceId() + GetOSText() + GetCPUText() +
                                        GetGraphicsName() + GetGraphicsVendor() +
                                        GetGraphicsVersionWithoutDriver()));
    EXPECT_EQ(fields[27].second, "proj");
    EXPECT_EQ(fields[29].second, EscapeFormValue(GetConnectSettings()->GetCloudUserId()));

    // Once per installation: the stored mark stops the next start.
    WWW* sent = GetFullHardwareReport();
    ASSERT_NE(sent, nullptr);
    SendFullHardwareReport();
    EXPECT_EQ(GetFullHardwareReport(), sent);
    ExpectNoIdsLogged(capture, {GetDeviceId(), GetConnectSettings()->GetCloudUserId()});
}

TEST_F(ReportsTest, NoFullReportInBatchModeOrWithoutConsent)
{
    static const char* const kBatch[] = {"orvan-player", "-batchmode"};
    SetupArgv(2, const_cast<const char**>(kBatch));
    SendFullHardwareReport();
    EXPECT_FALSE(HasPreferenceKey("StatsDone"));
    SetupArgv(int(std::size(kArguments)), const_cast<const char**>(kArguments));
    m_Settings->submitAnalytics = false;
    SendFullHardwareReport();
    EXPECT_FALSE(HasPreferenceKey("StatsDone"));
    EXPECT_EQ(GetFullHardwareReport(), nullptr);
}

TEST_F(ReportsTest, UpdateReportOnlyAfterHalfAnHourInTheBackground)
{
    ScopedLogCapture capture;
    OrvanConnectService service;
    service.SetState(kSessionStarted);
    service.SetState(kSessionPaused);
    m_Clock.Advance(1799);
    service.SetState(kSessionResumed);
    EXPECT_EQ(service.GetUpdateReport(), nullptr);

    service.SetState(kSessionPaused);
    m_Clock.Advance(1801);
    service.SetState(kSessionResumed);
    ASSERT_NE(service.GetUpdateReport(), nullptr);
    const Server::Request request = Await("/HWStatsUpdate.cgi", 1).front();
    const auto fields = Fields(request.body);
    const std::string deviceId = GetDeviceId();
    std::vector<std::string> expected = {"orvan", "os"};
    if (!deviceId.empty())
        expected.push_back("uuid");
    for (const char* name : {"platform", "lang", "appId", "projectId"})
        expected.push_back(name);
    EXPECT_EQ(Names(fields), expected) << request.body;

    // An advertising id with tracking off is left out; with tracking on it
    // stands in for the device id.
    service.OnAdsIdReceived("ad id", false, "");
    EXPECT_EQ(BuildUpdateReportBody(service).find("&idfa="), std::string::npos);
    service.OnAdsIdReceived("ad id", true, "");
    const std::string body = BuildUpdateReportBody(service);
    EXPECT_NE(body.find("&idfa=ad+id&limitAdTracking=0&platform="), std::string::npos) << body;
    EXPECT_EQ(body.find("&uuid="), std::string::npos);
    ExpectNoIdsLogged(capture, {GetDeviceId(), "ad id", std::to_string(service.GetSessionId())});
}

// The record members in their order.
std::vector<std::string> Members(const std::string& body, rapidjson::Document& document)
{
    document.Parse(body.c_str());
    std::vector<std::string> names;
    if (!document.IsObject())
        return names;
    for (const auto& member : document.GetObject())
        names.push_back(member.name.GetString());
    return names;
}

std::uint32_t Counter(const Server::Request& request)
{
    rapidjson::Document document;
    document.Parse(request.body.c_str());
    return document["counter"].GetUint();
}

void LogException(const std::string& message, const char* stack = "at Main()")
{
    InvokeLogMessageHooks(message.c_str(), stack, LogType::Exception, true);
}

TEST_F(ReportsTest, ExceptionsArePostedOnceAndCountedUntilTheFlush)
{
    CrashReporter reporter(m_Server.Url("/crash"), "proj");
    InvokeLogMessageHooks("an error", "", LogType::Error, true);
    InvokeLogMessageHooks("a warning", "", LogType::Warning, true);
    for (int i = 0; i < 3; ++i)
        LogException("boom");
    std::vector<Server::Request> posts = Await("/crash/proj", 1);
    EXPECT_EQ(reporter.Flush(), 1u);
    posts = Await("/crash/proj", 2);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(Counter(posts[0]) + Counter(posts[1]), 3u);
    EXPECT_EQ(std::min(Counter(posts[0]), Counter(posts[1])), 1u);
    EXPECT_EQ(posts[0].Header("Content-Type"), "application/json");

    rapidjson::Document record;
    EXPECT_EQ(Members(posts[0].body, record),
              (std::vector<std::string>{"project_id", "message", "stack_trace", "version", "os", "cpu", "gfx",
                                        "counter"}));
    EXPECT_STREQ(record["project_id"].GetString(), "proj");
    EXPECT_STREQ(record["message"].GetString(), "boom");
    EXPECT_STREQ(record["stack_trace"].GetString(), "at Main()");
    EXPECT_EQ(record["version"].GetString(), m_Settings->bundleVersion);

    // The flush emptied the map: the next occurrence is new again.
    EXPECT_EQ(reporter.GetRecordCount(), 0u);
    LogException("boom");
    EXPECT_EQ(Counter(Await("/crash/proj", 3)[2]), 1u);
}

TEST_F(ReportsTest, LongMessagesAreCutAndShareTheirKey)
{
    CrashReporter reporter(m_Server.Url("/crash"), "proj");
    const std::string message(300, 'm');
    LogException(message);
    LogException(message.substr(0, 255) + std::string(45, 'x'));
    EXPECT_EQ(reporter.GetRecordCount(), 1u);
    rapidjson::Document record;
    Members(Await("/crash/proj", 1)[0].body, record);
    EXPECT_EQ(std::string(record["message"].GetString()), message.substr(0, 255));
    EXPECT_EQ(reporter.Flush(), 1u);
    Await("/crash/proj", 2);

    // A cut never splits a character.
    EXPECT_EQ(CutUtf8(std::string(254, 'a') + "\xc3\xa9", 255), std::string(254, 'a'));
    EXPECT_EQ(CutUtf8("abc", 255), "abc");
}

TEST_F(ReportsTest, TooManyDistinctExceptionsEndReportingWithAFlush)
{
    CrashReporter reporter(m_Server.Url("/crash"), "proj");
    LogException("first");
    LogException("first");
    for (int i = 1; i <= 100; ++i)
        LogException("exception " + std::to_string(i));
    EXPECT_FALSE(reporter.IsActive());
    EXPECT_EQ(reporter.GetRecordCount(), 0u) << "the final flush emptied the map";
    LogException("after");
    const std::vector<Server::Request> posts = Await("/crash/proj", 102);
    EXPECT_EQ(posts.size(), 102u) << "101 first occurrences and the repeat";
    for (const Server::Request& post : posts)
        EXPECT_EQ(post.body.find("after"), std::string::npos);
}

TEST_F(ReportsTest, SettingsRunTheReporterFromStartToStop)
{
    auto* connect = ProduceObject<OrvanConnectSettings>(kMemManager);
    SetGlobalManager(ManagerContext::kConnectSettings, connect);
    CrashReportingSettings& settings = connect->crashReporting;
    settings.eventUrl = m_Server.Url("/crash");
    settings.OnSessionState(kSessionStarted, 1, 0);
    EXPECT_EQ(settings.GetReporter(), nullptr) << "not enabled";
    settings.enabled = true;
    settings.OnSessionState(kSessionStarted, 1, 0);
    ASSERT_NE(settings.GetReporter(), nullptr);
    EXPECT_EQ(settings.GetReporter()->GetUrl(), m_Server.Url("/crash/proj"));

    LogException("boom");
    LogException("boom");
    // The stop notification registers the log callback again only when it
    // is missing: each exception still counts once.
    GlobalCallbacks::Get().beforeCleanupObjects.Invoke();
    LogException("boom");
    Await("/crash/proj", 1);
    settings.OnSessionState(kSessionPaused, 1, 0);
    const std::vector<Server::Request> posts = Await("/crash/proj", 2);
    EXPECT_EQ(Counter(posts[0]) + Counter(posts[1]), 3u);

    settings.OnSessionState(kSessionStopped, 1, 0);
    EXPECT_EQ(settings.GetReporter(), nullptr);
}
} // namespace
