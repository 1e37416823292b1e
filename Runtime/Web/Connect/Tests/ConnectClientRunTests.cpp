/*
 * Takes a real client from start to posted events against a loopback HTTP server that plays both
 * the configuration and the event endpoint. The fixture brings up the object model and the two
 * global managers, then points the process-wide endpoints at the server. No player loop runs here,
 * so each test pumps the frame hook and the main-thread callbacks itself until the expected state
 * or request shows up. What a client leaves on disk outlives it within a test, so clients built
 * one after another behave like successive launches of the app.
 */
#include "Runtime/Web/Connect/OrvanConnectClient.h"

#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Files/BackgroundJobQueue.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Web/CloudServices/Tests/CloudServicesTestSupport.h"
#include "Runtime/Web/Connect/OrvanConnectSettings.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace
{
using namespace OrvanEngine::Connect;
using namespace OrvanEngine::CloudWebService;
using Server = LoopbackHttpServer;

// A client over a real context, a loopback configuration server and the
// frame's early hook and main-thread callbacks.
class ConnectClientRunTest : public CloudServicesTests::CloudServicesTest
{
protected:
    void SetUp() override
    {
        CloudServicesTest::SetUp();
        // The home directory has to move into the test folder before the object model and the
        // client look up any path. TearDown sets it back only after the object model has stopped.
        FoundationSetHomeDirectory(m_Folder);
        GetBackgroundJobQueue();
        StartObjectModel();
        m_Manager = ProduceObject<CloudWebServicesManager>(kMemManager);
        SetGlobalManager(ManagerContext::kCloudWebServicesManager, m_Manager);
        SetGlobalManager(ManagerContext::kConnectSettings, ProduceObject<OrvanConnectSettings>(kMemManager));
        // The endpoints are process-wide, so the previous pair is saved before it is replaced, and
        // TearDown puts it back for the tests that follow.
        m_Endpoints = GetConnectEndpoints();
        SetConnectEndpoints({m_Server.Url(""), m_Server.Url("/v1/events")});
        // The handler reads m_Answer when a request arrives, not when the route is added, so a
        // later Answer() takes effect without a new route. The lock keeps a request from seeing a
        // half-replaced response if the server handles it on another thread.
        m_Server.Route("/app.json", [this](const Server::Request&) {
            std::lock_guard<std::mutex> guard(m_Lock);
            return m_Answer;
        });
    }
    void TearDown() override
    {
        SetConnectEndpoints(m_Endpoints);
        StopObjectModel();
        // The hook is process-wide too. It is cleared so that no later test calls into managers
        // that are already gone.
        GetPlayerLoopHooks().CloudServicesUpdate = nullptr;
        FoundationSetHomeDirectory("");
        CloudServicesTest::TearDown();
    }

    // Replaces status, tag and body together; the next configuration request gets the new set.
    void Answer(int status, const char* tag, const char* body)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Answer = Server::Response{status, {{"ETag", tag}}, body};
    }

    // One run of the app: start, configure and run.
    std::unique_ptr<OrvanConnectClient> Run(int requestsBefore)
    {
        auto client = std::make_unique<OrvanConnectClient>();
        EXPECT_TRUE(client->Start("app"));
        EXPECT_TRUE(client->RequestState(kClientRunning));
        // requestsBefore is the number of configuration requests earlier runs made, because the
        // server counts over the whole test: 0, 1, 2, then 3. The count alone would not show that
        // the answer was applied, and the state alone would not show that the server was asked, so
        // both are awaited.
        Await([&] {
            GetPlayerLoopHooks().CloudServicesUpdate();
            GetBackgroundJobQueue().ExecuteMainThreadCallbacks();
            return client->GetState() == kClientRunning && m_Server.RequestCount("/app.json") == requestsBefore + 1;
        });
        return client;
    }

    Server::Request LastConfigRequest() const
    {
        // Searches from the newest request back, since earlier runs leave theirs in the same list.
        // Without a match it returns an empty request, whose header checks then fail in the
        // caller.
        const std::vector<Server::Request> requests = m_Server.Requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->target == "/app.json")
                return *it;
        return {};
    }

    std::string StoredConfig() const
    {
        // The "app" folder is the project id given to Start in Run; the two must change together.
        return ReadDisk(GetPersistentDataFolder() + "/Orvan/app/Analytics/config");
    }

    Server m_Server;
    std::mutex m_Lock;
    // Guarded by m_Lock.
    Server::Response m_Answer;
    ConnectEndpoints m_Endpoints;
    CloudWebServicesManager* m_Manager = nullptr;
};

// Four launches in a row share the stored tag and file. Each client lives in its own block, so it
// is destroyed before the next one starts and nothing passes between them in memory.
TEST_F(ConnectClientRunTest, ConfigurationWithItsTagAcrossRuns)
{
    Answer(200, "\"v1\"", R"({"connect":{"protocol_version":0}})");
    {
        auto client = Run(0);
        const Server::Request first = LastConfigRequest();
        EXPECT_EQ(first.target, "/app.json");
        EXPECT_EQ(first.Header("platform"), "iPhonePlayer");
        EXPECT_EQ(first.Header("userid"), GetConnectSettings()->GetCloudUserId());
        EXPECT_EQ(first.Header("If-None-Match"), "");
        EXPECT_EQ(client->GetPersistentValues().config_etag, "\"v1\"");
        EXPECT_EQ(client->GetProtocolVersion(), 0);
        EXPECT_EQ(StoredConfig(), R"({"connect":{"protocol_version":0}})");
    }

    // The next run asks with the tag; an unchanged answer leaves the file
    // and the cached configuration is applied.
    Answer(304, "\"v1\"", "");
    {
        // The 304 carries no body, so the version checked here can only come from the file the
        // first run saved.
        auto client = Run(1);
        EXPECT_EQ(LastConfigRequest().Header("If-None-Match"), "\"v1\"");
        EXPECT_EQ(StoredConfig(), R"({"connect":{"protocol_version":0}})");
        EXPECT_EQ(client->GetProtocolVersion(), 0);
    }

    Answer(200, "\"v2\"", R"({"connect":{"protocol_version":1}})");
    {
        auto client = Run(2);
        EXPECT_EQ(client->GetPersistentValues().config_etag, "\"v2\"");
        EXPECT_EQ(client->GetProtocolVersion(), 1);
    }

    // A failed request must not replace the tag. Had "v9" been kept, the next request would name a
    // configuration that was never stored. The client still reaches the running state, which Run
    // waits for.
    Answer(500, "\"v9\"", "{}");
    {
        auto client = Run(3);
        EXPECT_EQ(LastConfigRequest().Header("If-None-Match"), "\"v2\"");
        EXPECT_EQ(client->GetPersistentValues().config_etag, "\"v2\"");
    }
}
// The types of every event posted so far, in order.
std::vector<std::string> PostedTypes(const std::vector<Server::Request>& requests)
{
    // Order follows the requests as listed and then each events array. Bodies that do not parse or
    // have no such array are skipped, as are entries without a type.
    std::vector<std::string> types;
    for (const Server::Request& request : requests)
    {
        if (request.target != "/v1/events")
            continue;
        rapidjson::Document document;
        document.Parse(request.body.c_str());
        if (!document.IsObject() || !document.HasMember("events") || !document["events"].IsArray())
            continue;
        for (const auto& event : document["events"].GetArray())
            if (event.IsObject() && event.HasMember("type"))
                types.push_back(event["type"].GetString());
    }
    return types;
}

// An event queued before the session starts must still be posted after the lifecycle events of a
// first run.
TEST_F(ConnectClientRunTest, FirstRunSendsItsLifecycleEventsBeforeTheEarlierOnes)
{
    Answer(200, "\"v1\"", R"({"connect":{"protocol_version":0}})");
    m_Server.Route("/v1/events", [](const Server::Request&) { return Server::Response{}; });
    ScopedLogCapture capture;
    auto client = std::make_unique<OrvanConnectClient>();
    ASSERT_TRUE(client->Start("app"));
    OrvanEngine::Analytics::UserCustomEvent early("early");
    client->QueueEvent(early, false);
    // The session id is a long, unusual number so that the log search at the end cannot hit it by
    // chance.
    client->OnSessionState(kSessionStarted, 987654321987ull, 0);
    ASSERT_EQ(client->GetState(), kClientConfiguring);
    Await([&] {
        GetPlayerLoopHooks().CloudServicesUpdate();
        GetBackgroundJobQueue().ExecuteMainThreadCallbacks();
        client->GetContext()->FlushAll();
        const std::vector<std::string> types = PostedTypes(m_Server.Requests());
        // "custom" is the last type expected, so once it has arrived the lifecycle events must
        // already be in the list. The exact comparison below also catches duplicates and extras.
        return std::find(types.begin(), types.end(), "custom") != types.end();
    });
    EXPECT_EQ(PostedTypes(m_Server.Requests()),
              (std::vector<std::string>{"appStart", "appInstall", "deviceInfo", "custom"}));
    EXPECT_TRUE(client->GetPersistentValues().app_installed);
    const std::string userId = GetConnectSettings()->GetCloudUserId();
    const char* deviceId = GetDeviceUniqueIdentifier();
    // The user, session and device ids must not appear in any log message captured during the run.
    for (const std::string& message : capture.GetMessages())
    {
        EXPECT_EQ(message.find(userId), std::string::npos) << message;
        EXPECT_EQ(message.find("987654321987"), std::string::npos) << message;
        // An empty id would be found at position 0 of every message, and a null one cannot be
        // searched for, so both are skipped.
        if (deviceId != nullptr && deviceId[0] != '\0')
        {
            EXPECT_EQ(message.find(deviceId), std::string::npos) << message;
        }
    }
}
} // namespace
