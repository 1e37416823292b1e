#include "Runtime/Web/CloudServices/EventBlockProducer.h"

#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/CloudServices/Tests/CloudServicesTestSupport.h"

#include <vector>

namespace
{
using namespace OrvanEngine::CloudWebService;
using CloudServicesTests::CloudServicesTest;
using CloudServicesTests::FakeWallClock;
using CloudServicesTests::ManualScheduler;

// What the listener saw of each block when it was told.
struct SeenBlock
{
    std::string folderName;
    std::size_t records;
    std::int32_t slot;
};

class RecordingProducerListener : public IDataProducerListener
{
public:
    void OnBlockWritten(EventBlock& block) override { written.push_back({block.folderName, block.records.size(), block.slotIndex}); }
    void OnBlockReady(EventBlock& block) override { ready.push_back({block.folderName, block.records.size(), block.slotIndex}); }
    std::vector<SeenBlock> written;
    std::vector<SeenBlock> ready;
};

class EventBlockProducerTest : public CloudServicesTest
{
protected:
    void SetUp() override
    {
        CloudServicesTest::SetUp();
        std::filesystem::create_directories(Archive());
        ASSERT_TRUE(m_Producer.Init(Archive(), &m_Scheduler));
        m_Producer.SetListener(&m_Listener);
    }
    void TearDown() override
    {
        m_Producer.Shutdown();
        m_Scheduler.RunAll();
        CloudServicesTest::TearDown();
    }

    std::string Archive() const { return At("ArchivedEvents"); }

    void Add(const std::string& text, std::uint32_t flags = 0)
    {
        QueuedEventRecord* record = new QueuedEventRecord(text, "", flags);
        EXPECT_TRUE(m_Producer.Add(record));
        record->Release();
    }

    FakeWallClock m_Clock;
    ManualScheduler m_Scheduler;
    RecordingProducerListener m_Listener;
    EventBlockProducer m_Producer;
};

TEST_F(EventBlockProducerTest, FullBlockClosesAtItsLimit)
{
    ASSERT_TRUE(m_Producer.Configure("{\"h\":1}", 300, 300));
    for (int i = 0; i < 301; ++i)
        Add("{\"n\":" + std::to_string(i) + "}");
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.ready.size(), 1u);
    EXPECT_EQ(m_Listener.ready[0].records, 300u);
    // Written on close: 300 lines and the header.
    const std::string folder = Archive() + "/" + m_Listener.ready[0].folderName;
    const std::string events = ReadDisk(folder + "/e");
    EXPECT_EQ(std::count(events.begin(), events.end(), '\n'), 300);
    EXPECT_EQ(events.substr(0, 8), "{\"n\":0}\n");
    EXPECT_EQ(ReadDisk(folder + "/s"), "{\"h\":1}");
    EXPECT_FALSE(std::filesystem::exists(folder + "/g"));
    // The 301st record opened the next block.
    const std::int32_t current = m_Producer.GetCurrentBlock();
    ASSERT_NE(current, EventBlockProducer::kNoBlock);
    EXPECT_EQ(m_Producer.GetBlock(current).records.size(), 1u);
}

TEST_F(EventBlockProducerTest, DispatchFlags)
{
    ASSERT_TRUE(m_Producer.Configure("{}", 300, 300));
    // Flags 1 close the block at once, even as its first record.
    Add("{\"t\":1}", kDispatchSendNow);
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.ready.size(), 1u);
    EXPECT_EQ(m_Listener.ready[0].records, 1u);
    EXPECT_EQ(ReadDisk(Archive() + "/" + m_Listener.ready[0].folderName + "/e"), "(1){\"t\":1}\n");
    EXPECT_EQ(m_Producer.GetCurrentBlock(), EventBlockProducer::kNoBlock);

    // Flags 2 write the folder and leave the block open.
    Add("{\"d\":2}", kDispatchWriteNow);
    Add("{\"x\":3}");
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.written.size(), 1u);
    EXPECT_EQ(m_Listener.ready.size(), 1u);
    EXPECT_EQ(ReadDisk(Archive() + "/" + m_Listener.written[0].folderName + "/e"), "(2){\"d\":2}\n");
    EXPECT_NE(m_Producer.GetCurrentBlock(), EventBlockProducer::kNoBlock);
}

TEST_F(EventBlockProducerTest, BlocksOfOneSecondGetTheirOwnNames)
{
    ASSERT_TRUE(m_Producer.Configure("{\"same\":1}", 300, 300));
    Add("{}", kDispatchSendNow);
    Add("{}", kDispatchSendNow);
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.ready.size(), 2u);
    const std::string& first = m_Listener.ready[0].folderName;
    const std::string& second = m_Listener.ready[1].folderName;
    EXPECT_NE(first, second);
    EXPECT_EQ(ParseBlockId(first) / 100000, m_Clock.Seconds());
    EXPECT_EQ(ParseBlockId(second) / 100000, m_Clock.Seconds());
    // Same header, same hash part.
    EXPECT_EQ(first.substr(first.find('.')), second.substr(second.find('.')));
    EXPECT_EQ(first.size() - first.find('.'), 9u);
}

TEST_F(EventBlockProducerTest, TimeoutCountsFromTheFirstFrameThatSeesTheBlock)
{
    ASSERT_TRUE(m_Producer.Configure("{}", 300, 300));
    Add("{\"a\":1}");
    m_Scheduler.RunAll();
    m_Producer.CheckTimeout();
    m_Clock.Advance(299);
    m_Producer.CheckTimeout();
    EXPECT_EQ(m_Scheduler.Pending(), 0u);
    m_Clock.Advance(1);
    m_Producer.CheckTimeout();
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.ready.size(), 1u);
    EXPECT_EQ(m_Listener.ready[0].records, 1u);

    // A paused producer never times out.
    Add("{\"b\":2}");
    m_Scheduler.RunAll();
    ASSERT_TRUE(m_Producer.Pause(false));
    m_Producer.CheckTimeout();
    m_Clock.Advance(1000);
    m_Producer.CheckTimeout();
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Listener.ready.size(), 1u);
}

TEST_F(EventBlockProducerTest, StopWritesTheOpenBlockWithoutOfferingIt)
{
    ASSERT_TRUE(m_Producer.Configure("{}", 300, 300));
    Add("{\"a\":1}");
    Add("{\"b\":2}");
    ASSERT_TRUE(m_Producer.StopProducing());
    QueuedEventRecord* late = new QueuedEventRecord("{}", "", 0);
    EXPECT_FALSE(m_Producer.Add(late));
    EXPECT_EQ(late->GetRefCount(), 1);
    late->Release();
    m_Scheduler.RunAll();
    EXPECT_TRUE(m_Listener.ready.empty());
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(Archive()))
        folders.push_back(entry.path().filename().string());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(ReadDisk(Archive() + "/" + folders[0] + "/e"), "{\"a\":1}\n{\"b\":2}\n");
}

TEST_F(EventBlockProducerTest, EventLinesLoadWithTheirFlags)
{
    const std::string folder = "1700000000" "00003.0000abcd";
    WriteDisk(Archive() + "/" + folder + "/e",
              "(2){\"a\":1}\n"        // flags 2
              "{\"b\":2}\n"           // flags 0
              "\n"                    // empty: ignored
              "(){\"c\":3}\n"         // no number: loads whole
              "(x1){\"d\":4}\n"       // not a number: loads whole
              "(4294967296){}\n"      // beyond 32 bits: loads whole
              "{\"tail\":0}");        // no newline: ignored
    WriteDisk(Archive() + "/" + folder + "/s", "{\"h\":0}");
    WriteDisk(Archive() + "/" + folder + "/g", "grp");
    struct Expected
    {
        const char* text;
        std::uint32_t flags;
    };
    const Expected expected[] = {{"{\"a\":1}", 2},  {"{\"b\":2}", 0},       {"(){\"c\":3}", 0},
                                 {"(x1){\"d\":4}", 0}, {"(4294967296){}", 0}};
    // Small pieces carry lines over from one read to the next.
    for (const std::size_t bufferSize : {std::size_t(3), std::size_t(2048)})
    {
        std::vector<char> buffer(bufferSize);
        EventBlock block;
        block.basePath = Archive();
        ASSERT_TRUE(block.LoadBlock(folder, buffer.data(), buffer.size())) << bufferSize;
        EXPECT_EQ(block.blockId, 170000000000003ull) << bufferSize;
        EXPECT_EQ(block.createdAt, 1700000000u) << bufferSize;
        EXPECT_EQ(block.sequence, 3u) << bufferSize;
        EXPECT_EQ(block.header, "{\"h\":0}") << bufferSize;
        EXPECT_EQ(block.group, "grp") << bufferSize;
        ASSERT_EQ(block.records.size(), std::size(expected)) << bufferSize;
        for (std::size_t i = 0; i < std::size(expected); ++i)
        {
            EXPECT_EQ(block.records[i]->text, expected[i].text) << bufferSize << " line " << i;
            EXPECT_EQ(block.records[i]->flags, expected[i].flags) << bufferSize << " line " << i;
        }
    }
    EventBlock missing;
    missing.basePath = Archive();
    char buffer[16];
    EXPECT_FALSE(missing.LoadBlock("123.00000000", buffer, sizeof buffer));
}

TEST_F(EventBlockProducerTest, RewriteAfterAPartialSendReplacesTheEvents)
{
    EventBlock block;
    block.basePath = Archive();
    block.header = "{}";
    for (int i = 0; i < 5; ++i)
        block.records.push_back(new QueuedEventRecord("{\"long record\":" + std::to_string(i) + "}", "", 0));
    block.records.push_back(new QueuedEventRecord(std::string(20000, 'x'), "", 1));
    ASSERT_TRUE(block.WriteBlock());
    block.RemoveFirst(4);
    EXPECT_TRUE(block.dirty);
    ASSERT_TRUE(block.WriteBlock());
    EXPECT_EQ(ReadDisk(block.FolderPath() + "/e"), "{\"long record\":4}\n(1)" + std::string(20000, 'x') + "\n");
    ASSERT_TRUE(block.DeleteBlock());
    EXPECT_FALSE(std::filesystem::exists(block.FolderPath()));
}
} // namespace
