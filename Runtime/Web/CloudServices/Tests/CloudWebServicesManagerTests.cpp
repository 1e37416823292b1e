#include "Runtime/Web/CloudServices/CloudWebServicesManager.h"

#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/CloudServices/Tests/CloudServicesTestSupport.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <rapidjson/document.h>

#include <map>
#include <mutex>
#include <vector>

namespace
{
using namespace OrvanEngine::CloudWebService;
using CloudServicesTests::CloudServicesTest;
using CloudServicesTests::FakeWallClock;
using Server = LoopbackHttpServer;

class RecordingHandlerListener : public ICloudServiceHandlerListener
{
public:
    struct Downloaded
    {
        std::string name;
        std::string etag;
        bool changed;
        std::int32_t status;
    };
    void OnFileDownloaded(const std::string& name, const std::string& etag, bool changed, std::int32_t status) override
    {
        downloaded.push_back({name, etag, changed, status});
        if (onDownloaded)
            onDownloaded(name);
    }
    void OnFileRead(FileReadRequest& request, const std::string& content, bool success) override
    {
        std::lock_guard<std::mutex> lock(readLock);
        reads.push_back(request.name + "=" + content + (success ? "" : " (failed)"));
    }
    std::vector<std::string> Reads()
    {
        std::lock_guard<std::mutex> lock(readLock);
        return reads;
    }

    std::vector<Downloaded> downloaded;
    std::function<void(const std::string&)> onDownloaded;
    std::mutex readLock;
    std::vector<std::string> reads;
};

class CloudWebServicesManagerTest : public CloudServicesTest
{
protected:
    void SetUp() override
    {
        CloudServicesTest::SetUp();
        FoundationSetHomeDirectory(m_Folder);
        StartObjectModel();
        m_Manager = static_cast<CloudWebServicesManager*>(
            Produce(CloudWebServicesManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
        ASSERT_NE(m_Manager, nullptr);
        SetGlobalManager(ManagerContext::kCloudWebServicesManager, m_Manager);
    }
    void TearDown() override
    {
        StopObjectModel();
        GetPlayerLoopHooks().CloudServicesUpdate = nullptr;
        FoundationSetHomeDirectory("");
        CloudServicesTest::TearDown();
    }

    // One frame's early hook.
    static void Frame() { GetPlayerLoopHooks().CloudServicesUpdate(); }

    template <class Condition>
    static void FramesUntil(Condition condition)
    {
        Await([&] {
            Frame();
            return condition();
        });
    }

    static void Queue(CloudServiceContext& context, const std::string& text)
    {
        QueuedEventRecord* record = new QueuedEventRecord(text, "", 0);
        EXPECT_TRUE(context.QueueEvent(record));
        record->Release();
    }

    FakeWallClock m_Clock;
    CloudWebServicesManager* m_Manager = nullptr;
};

TEST_F(CloudWebServicesManagerTest, ContextsByKindAndTheirFolders)
{
    EXPECT_EQ(m_Manager->GetOrCreateContext(CloudServiceKind::Unknown), nullptr);
    EXPECT_EQ(m_Manager->GetOrCreateContext(CloudServiceKind::Reserved), nullptr);
    CloudServiceContext* analytics = m_Manager->GetOrCreateContext(CloudServiceKind::Analytics);
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(m_Manager->GetOrCreateContext(CloudServiceKind::Analytics), analytics);
    EXPECT_FALSE(analytics->IsStarted());
    EXPECT_FALSE(analytics->ConfigureProducer("{}", 300, 300));

    ASSERT_TRUE(analytics->Start("project-id"));
    EXPECT_FALSE(analytics->Start("other"));
    EXPECT_EQ(analytics->GetFolder(), GetPersistentDataFolder() + "/Orvan/project-id/Analytics");
    EXPECT_TRUE(std::filesystem::is_directory(analytics->GetFolder() + "/ArchivedEvents"));

    CloudServiceContext* editor = m_Manager->GetOrCreateContext(CloudServiceKind::EditorAnalytics);
    ASSERT_TRUE(editor->Start("project-id"));
    EXPECT_EQ(m_Manager->GetActiveContextCount(), 2u);
    // The editor context is dropped from the per-frame list on its first frame.
    Frame();
    EXPECT_EQ(m_Manager->GetActiveContextCount(), 1u);
    EXPECT_TRUE(editor->IsStarted());

    EXPECT_TRUE(analytics->Stop());
    EXPECT_FALSE(analytics->Stop());
    EXPECT_EQ(m_Manager->GetActiveContextCount(), 0u);
}

TEST_F(CloudWebServicesManagerTest, DownloadsRunInTurn)
{
    Server server;
    server.Route("/config", [](const Server::Request&) { return Server::Response{200, {{"ETag", "\"e1\""}}, "{\"c\":1}"}; });
    server.Route("/other", [](const Server::Request&) { return Server::Response{404, {}, "no"}; });
    CloudServiceContext* context = m_Manager->GetOrCreateContext(CloudServiceKind::Analytics);
    ASSERT_TRUE(context->Start("key"));
    RecordingHandlerListener listener;
    int otherRequestsAtFirstReport = -1;
    listener.onDownloaded = [&](const std::string& name) {
        if (name == "config")
            otherRequestsAtFirstReport = server.RequestCount("/other");
    };
    context->SetListener(&listener);
    const WWWRestHeaderMap headers = {{"If-None-Match", "\"e1\""}};
    ASSERT_TRUE(context->DownloadFile("config", server.Url("/config"), &headers));
    ASSERT_TRUE(context->DownloadFile("other", server.Url("/other"), nullptr));
    FramesUntil([&] { return listener.downloaded.size() == 2; });
    EXPECT_EQ(otherRequestsAtFirstReport, 0);
    EXPECT_EQ(listener.downloaded[0].name, "config");
    EXPECT_EQ(listener.downloaded[0].etag, "\"e1\"");
    EXPECT_FALSE(listener.downloaded[0].changed);
    EXPECT_EQ(listener.downloaded[0].status, 200);
    EXPECT_EQ(listener.downloaded[1].name, "other");
    EXPECT_EQ(listener.downloaded[1].status, 404);
    EXPECT_TRUE(listener.downloaded[1].changed);
    std::string config;
    EXPECT_TRUE(context->ReadFile("config", config));
    EXPECT_EQ(config, "{\"c\":1}");
}

TEST_F(CloudWebServicesManagerTest, FilesOfAContext)
{
    CloudServiceContext* context = m_Manager->GetOrCreateContext(CloudServiceKind::Analytics);
    EXPECT_FALSE(context->WriteFile("values", "x"));
    ASSERT_TRUE(context->Start("key"));
    RecordingHandlerListener listener;
    context->SetListener(&listener);
    ASSERT_TRUE(context->WriteFile("values", "{\"v\":2}"));
    std::string text = "unchanged";
    EXPECT_FALSE(context->ReadFile("missing", text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(context->ReadFile("values", text));
    EXPECT_EQ(text, "{\"v\":2}");
    ASSERT_TRUE(context->ReadFileAsync("values"));
    ASSERT_TRUE(context->ReadFileAsync("missing"));
    // Stopping waits for the worker's jobs.
    ASSERT_TRUE(context->Stop());
    EXPECT_EQ(listener.Reads(), std::vector<std::string>({"values={\"v\":2}", "missing= (failed)"}));
}

TEST_F(CloudWebServicesManagerTest, StopMidBlockUploadsEachRecordOnce)
{
    Server server;
    std::mutex lock;
    int answered = 0;
    std::map<int, int> delivered;  // record number -> deliveries answered 200
    server.Route("/events", [&](const Server::Request& request) {
        std::lock_guard<std::mutex> guard(lock);
        // The first batch is taken, the second refused until the restart.
        const int status = (answered++ == 1) ? 503 : 200;
        if (status == 200)
        {
            rapidjson::Document body;
            body.Parse(request.body.c_str());
            for (const auto& event : body["events"].GetArray())
                ++delivered[event["n"].GetInt()];
        }
        return Server::Response{status, {}, "{}"};
    });
    DispatcherConfig config;
    config.maxEventsPerRequest = 30;
    config.eventsUrl = server.Url("/events");
    config.retryIntervalsSec = {1, 2, 30};

    CloudServiceContext* context = m_Manager->GetOrCreateContext(CloudServiceKind::Analytics);
    ASSERT_TRUE(context->Start("key"));
    ASSERT_TRUE(context->ConfigureProducer("{\"c\":1}", 300, 300));
    ASSERT_TRUE(context->ConfigureDispatcher(config, {{"debug_device", "true"}}));
    for (int i = 0; i < 65; ++i)
        Queue(*context, "{\"n\":" + std::to_string(i) + "}");
    ASSERT_TRUE(context->FlushAll());
    FramesUntil([&] { return context->GetDispatcher().GetRetryWait() != 0; });
    EXPECT_EQ(server.RequestCount("/events"), 2);
    EXPECT_EQ(server.Requests()[0].Header("debug_device"), "true");
    context->Release();

    // The next run finds what was left in the archive.
    context = m_Manager->GetOrCreateContext(CloudServiceKind::Analytics);
    ASSERT_TRUE(context->Start("key"));
    ASSERT_TRUE(context->ConfigureProducer("{\"c\":1}", 300, 300));
    ASSERT_TRUE(context->ConfigureDispatcher(config, {}));
    const std::string archive = context->GetArchiveFolder();
    FramesUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return delivered.size() == 65 && context->GetDispatcher().IsIdle() && std::filesystem::is_empty(archive);
    });
    EXPECT_EQ(server.RequestCount("/events"), 4);
    for (const auto& [number, count] : delivered)
        EXPECT_EQ(count, 1) << number;
}
} // namespace
