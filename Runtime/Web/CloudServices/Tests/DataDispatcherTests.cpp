#include "Runtime/Web/CloudServices/DataDispatcher.h"

#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/CloudServices/Tests/CloudServicesTestSupport.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <rapidjson/document.h>

#include <atomic>
#include <cstdio>

namespace
{
using namespace OrvanEngine::CloudWebService;
using CloudServicesTests::CloudServicesTest;
using CloudServicesTests::FakeWallClock;
using CloudServicesTests::ManualScheduler;
using Server = LoopbackHttpServer;

constexpr std::uint64_t kDay = 24 * 3600;

std::string HashText(const std::string& body)
{
    std::uint64_t hash[2] = {0, 0};
    SpookyHash::Hash128(body.data(), body.size(), &hash[0], &hash[1]);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(hash);
    std::string out;
    char digits[3];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        out += digits;
    }
    return out;
}

void QueueRecord(EventBlockProducer& producer, const std::string& text, std::uint32_t flags)
{
    QueuedEventRecord* record = new QueuedEventRecord(text, "", flags);
    EXPECT_TRUE(producer.Add(record));
    record->Release();
}

class DataDispatcherTest : public CloudServicesTest
{
protected:
    void SetUp() override
    {
        CloudServicesTest::SetUp();
        std::filesystem::create_directories(Archive());
        m_Server.Route("/events", [this](const Server::Request&) { return Server::Response{m_Status.load(), {}, "{}"}; });
        m_Config.maxEventsPerRequest = 30;
        m_Config.eventsUrl = m_Server.Url("/events");
        m_Config.retryIntervalsSec = {1, 2, 30, 60, 120, 300};
        ASSERT_TRUE(m_Dispatcher.Init(Archive(), m_Buffer, sizeof m_Buffer, &m_Scheduler));
    }
    void TearDown() override
    {
        m_Dispatcher.Shutdown();
        m_Scheduler.RunAll();
        CloudServicesTest::TearDown();
    }

    std::string Archive() const { return At("ArchivedEvents"); }

    // A block folder of count records "{"n":i}" made at the given time.
    std::string WriteArchivedBlock(std::uint64_t createdAt, int count, std::uint32_t sequence = 0)
    {
        const std::string name = MakeBlockFolderName(createdAt * 100000 + sequence, "{\"c\":1}");
        std::string events;
        for (int i = 0; i < count; ++i)
            events += "{\"n\":" + std::to_string(i) + "}\n";
        WriteDisk(Archive() + "/" + name + "/e", events);
        WriteDisk(Archive() + "/" + name + "/s", "{\"c\":1}");
        return name;
    }

    // Runs jobs and hears out requests until nothing is left to do now.
    void Pump()
    {
        for (;;)
        {
            m_Scheduler.RunAll();
            if (!m_Dispatcher.IsRequestRunning())
            {
                m_Dispatcher.Poll();
                if (m_Scheduler.Pending() == 0)
                    return;
                continue;
            }
            Await([this] {
                m_Dispatcher.Poll();
                return !m_Dispatcher.IsRequestRunning();
            });
        }
    }

    // Steps the clock by the current wait, checking nothing fires a second
    // early, and runs what the retry sends.
    void WaitOut(std::uint32_t expectedWait)
    {
        ASSERT_EQ(m_Dispatcher.GetRetryWait(), expectedWait);
        const int before = m_Server.RequestCount("/events");
        m_Clock.Advance(expectedWait - 1);
        Pump();
        ASSERT_EQ(m_Server.RequestCount("/events"), before) << "wait " << expectedWait;
        m_Clock.Advance(1);
        Pump();
        ASSERT_GT(m_Server.RequestCount("/events"), before) << "wait " << expectedWait;
    }

    std::vector<Server::Request> Requests() const { return m_Server.Requests(); }

    FakeWallClock m_Clock;
    ManualScheduler m_Scheduler;
    Server m_Server;
    std::atomic<int> m_Status{200};
    DispatcherConfig m_Config;
    char m_Buffer[2048];
    WWWRestClient m_Client;
    DataDispatcher m_Dispatcher{m_Client};
};

TEST_F(DataDispatcherTest, BlockGoesOutInBatches)
{
    const std::string folder = WriteArchivedBlock(m_Clock.Seconds() - 10, 65);
    // Whether the folder was still there when each batch arrived.
    std::vector<bool> folderPresent;
    m_Server.Route("/events", [&](const Server::Request&) {
        folderPresent.push_back(std::filesystem::exists(Archive() + "/" + folder));
        return Server::Response{200, {}, "{}"};
    });
    ASSERT_TRUE(m_Dispatcher.Configure(m_Config));
    Pump();
    EXPECT_EQ(folderPresent, std::vector<bool>({true, true, true}));
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 3u);
    const int counts[] = {30, 30, 5};
    int next = 0;
    for (std::size_t i = 0; i < requests.size(); ++i)
    {
        const Server::Request& request = requests[i];
        EXPECT_EQ(request.method, "POST") << i;
        EXPECT_EQ(request.Header("event_count"), std::to_string(counts[i])) << i;
        EXPECT_EQ(request.Header("data_block_id"), HashText(request.body)) << i;
        EXPECT_EQ(request.Header("Accept"), "*/*") << i;
        EXPECT_EQ(request.Header("Content-Type"), "application/json") << i;
        EXPECT_EQ(request.Header("data_retry_count"), "1") << i;
        EXPECT_EQ(request.Header("continuous_request"), std::to_string(i + 1)) << i;
        EXPECT_EQ(request.Header("expired_session_dropped"), "0") << i;
        rapidjson::Document body;
        body.Parse(request.body.c_str());
        ASSERT_FALSE(body.HasParseError()) << request.body;
        ASSERT_TRUE(body.IsObject()) << i;
        auto member = body.MemberBegin();
        ASSERT_EQ(body.MemberCount(), 2u) << i;
        EXPECT_STREQ(member->name.GetString(), "header") << i;
        EXPECT_EQ(member->value["c"].GetInt(), 1) << i;
        ++member;
        EXPECT_STREQ(member->name.GetString(), "events") << i;
        ASSERT_EQ(member->value.Size(), rapidjson::SizeType(counts[i])) << i;
        for (const auto& event : member->value.GetArray())
            EXPECT_EQ(event["n"].GetInt(), next++) << i;
    }
    EXPECT_FALSE(std::filesystem::exists(Archive() + "/" + folder));
    EXPECT_TRUE(m_Dispatcher.IsIdle());
}

TEST_F(DataDispatcherTest, ServerErrorsBackOffAndASuccessResets)
{
    WriteArchivedBlock(m_Clock.Seconds(), 1);
    m_Status = 503;
    ASSERT_TRUE(m_Dispatcher.Configure(m_Config));
    Pump();
    ASSERT_EQ(m_Server.RequestCount("/events"), 1);
    for (const std::uint32_t wait : {2u, 30u, 60u, 120u, 300u, 300u})
        WaitOut(wait);
    const auto requests = Requests();
    EXPECT_EQ(requests.back().Header("data_retry_count"), "7");
    EXPECT_EQ(requests.back().body, requests.front().body);

    m_Status = 200;
    WaitOut(300);
    EXPECT_EQ(m_Dispatcher.GetRetryWait(), 0u);
    // The next failure starts the list again.
    m_Status = 503;
    WriteArchivedBlock(m_Clock.Seconds(), 1, 1);
    m_Dispatcher.RequestScan();
    Pump();
    EXPECT_EQ(m_Dispatcher.GetRetryWait(), 2u);
}

TEST_F(DataDispatcherTest, ClientErrorDropsTheBatch)
{
    const std::string folder = WriteArchivedBlock(m_Clock.Seconds(), 3);
    m_Status = 404;
    ASSERT_TRUE(m_Dispatcher.Configure(m_Config));
    Pump();
    EXPECT_EQ(m_Server.RequestCount("/events"), 1);
    EXPECT_EQ(m_Dispatcher.GetRetryWait(), 0u);
    EXPECT_FALSE(std::filesystem::exists(Archive() + "/" + folder));
}

TEST_F(DataDispatcherTest, ContinuousRequestsPause)
{
    m_Config.maxEventsPerRequest = 1;
    WriteArchivedBlock(m_Clock.Seconds(), 22);
    ASSERT_TRUE(m_Dispatcher.Configure(m_Config));
    Pump();
    ASSERT_EQ(m_Server.RequestCount("/events"), 20);
    EXPECT_EQ(Requests().back().Header("continuous_request"), "20");
    WaitOut(60);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 22u);
    EXPECT_EQ(requests[20].Header("continuous_request"), "1");
    EXPECT_EQ(requests[21].Header("continuous_request"), "2");
}

TEST_F(DataDispatcherTest, ExpiredBlocksAreDroppedAndCounted)
{
    const std::string expired = WriteArchivedBlock(m_Clock.Seconds() - 31 * kDay, 2);
    const std::string future = WriteArchivedBlock(m_Clock.Seconds() + 400 * kDay, 1);
    ASSERT_TRUE(m_Dispatcher.Configure(m_Config));
    Pump();
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("expired_session_dropped"), "1");
    EXPECT_EQ(requests[0].Header("event_count"), "1");
    EXPECT_FALSE(std::filesystem::exists(Archive() + "/" + expired));
    EXPECT_FALSE(std::filesystem::exists(Archive() + "/" + future));
}

TEST_F(DataDispatcherTest, BlockExpiringDuringRetriesIsDropped)
{
    const std::string folder = WriteArchivedBlock(m_Clock.Seconds() - 30 * kDay + 100, 1);
    m_Status = 500;
    ASSERT_TRUE(m_Dispatcher.Configure(m_Config));
    Pump();
    m_Clock.Advance(200);
    Pump();
    EXPECT_EQ(m_Server.RequestCount("/events"), 1);
    EXPECT_FALSE(std::filesystem::exists(Archive() + "/" + folder));
}

TEST_F(DataDispatcherTest, OpenBlockOnDiskWaitsUntilClosed)
{
    EventBlockProducer producer;
    ASSERT_TRUE(producer.Init(Archive(), &m_Scheduler));
    producer.SetListener(&m_Dispatcher);
    ASSERT_TRUE(producer.Configure("{\"c\":1}", 300, 300));
    ASSERT_TRUE(m_Dispatcher.Configure(m_Config));
    QueueRecord(producer, "{\"device\":1}", kDispatchWriteNow);
    Pump();
    EXPECT_EQ(m_Server.RequestCount("/events"), 0);
    m_Dispatcher.RequestScan();
    Pump();
    EXPECT_EQ(m_Server.RequestCount("/events"), 0);

    ASSERT_TRUE(producer.RequestFlush());
    Pump();
    ASSERT_EQ(m_Server.RequestCount("/events"), 1);
    EXPECT_EQ(Requests()[0].body, "{\"header\":{\"c\":1},\"events\":[{\"device\":1}]}");
    EXPECT_TRUE(std::filesystem::is_empty(Archive()));
    producer.Shutdown();
}
TEST_F(DataDispatcherTest, FolderThatResistsDeletionIsReportedOnce)
{
    // An archive on a handler that refuses to delete the block's folder, at a
    // path that needs escaping in JSON.
    const std::string archive = "/mem/a\"rch";
    const std::string name = MakeBlockFolderName(m_Clock.Seconds() * 100000, "{\"c\":1}");
    FilesTests::TestMemoryHandler memory("/mem", FilesTests::TestMemoryHandler::Access::ReadWrite);
    memory.AddDirectory("/mem");
    memory.AddDirectory(archive);
    memory.AddDirectory(archive + "/" + name);
    memory.AddFile(archive + "/" + name + "/e", "{\"n\":0}\n{\"n\":1}\n");
    memory.AddFile(archive + "/" + name + "/s", "{\"c\":1}");
    memory.FailDeleteOf(archive + "/" + name);
    ASSERT_TRUE(GetFileSystem().Mount(&memory));

    DataDispatcher dispatcher(m_Client);
    char buffer[64];
    ASSERT_TRUE(dispatcher.Init(archive, buffer, sizeof buffer, &m_Scheduler));
    ASSERT_TRUE(dispatcher.Configure(m_Config));
    Await([&] {
        m_Scheduler.RunAll();
        dispatcher.Poll();
        return m_Scheduler.Pending() == 0 && !dispatcher.IsRequestRunning() && m_Server.RequestCount("/events") == 2;
    });
    // A later scan only tries to delete it again.
    dispatcher.RequestScan();
    m_Scheduler.RunAll();
    dispatcher.Shutdown();
    GetFileSystem().Unmount(&memory);

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("event_count"), "2");
    EXPECT_EQ(requests[1].Header("event_count"), "1");
    rapidjson::Document report;
    report.Parse(requests[1].body.c_str());
    ASSERT_FALSE(report.HasParseError()) << requests[1].body;
    EXPECT_EQ(report["header"]["c"].GetInt(), 1);
    const auto& event = report["events"][0];
    EXPECT_STREQ(event["type"].GetString(), "error");
    EXPECT_STREQ(event["name"].GetString(), "delete_failed");
    EXPECT_EQ(event["custom_params"]["path"].GetString(), archive);
    EXPECT_EQ(event["custom_params"]["folder"].GetString(), name);
    const auto& files = event["custom_params"]["files"];
    ASSERT_EQ(files.Size(), 2u);
    EXPECT_STREQ(files[0]["name"].GetString(), "e");
    EXPECT_EQ(files[0]["result"].GetInt(), 1);
    EXPECT_STREQ(files[1]["name"].GetString(), "s");
    EXPECT_EQ(files[1]["result"].GetInt(), 1);
    EXPECT_TRUE(memory.Has(archive + "/" + name + "/d"));
}
} // namespace
