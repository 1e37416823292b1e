/*
 * Checks that a queue runs posted commands once and in order, destroys each of them, and accepts
 * posts from several threads while one thread drains it. Commands report to counters or a journal
 * outside the queue, so results can be read after the commands are gone. Those records must
 * outlive the queue, because leftover commands still write to them when it is destroyed.
 */
#include "Runtime/Core/Pools/MessageLoopQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Journal
{
    std::vector<int> ran;
    int destroyed = 0;
};

class RecordCommand : public MessageLoopCommand
{
public:
    RecordCommand(Journal* journal, int id, MessageLoopQueue* repost = nullptr)
        : m_Journal(journal), m_Id(id), m_Repost(repost)
    {
    }
    ~RecordCommand() override { ++m_Journal->destroyed; }

    // The follow-up is posted without a queue of its own, so command 1 leads to 101 and the chain
    // ends there.
    void Execute() override
    {
        m_Journal->ran.push_back(m_Id);
        if (m_Repost != nullptr)
            PostMessageLoopCommand<RecordCommand>(*m_Repost, m_Journal, m_Id + 100);
    }

private:
    Journal* m_Journal;
    int m_Id;
    MessageLoopQueue* m_Repost;
};
}

TEST(MessageLoopQueue, RunsCommandsInPostingOrderAndDestroysThem)
{
    MessageLoopQueue queue;
    Journal journal;
    queue.ExecuteAll();  // empty: nothing happens

    // More commands than prefilled nodes; the first posts another, which
    // runs in the same call.
    PostMessageLoopCommand<RecordCommand>(queue, &journal, 1, &queue);
    for (int id = 2; id <= 12; ++id)
        PostMessageLoopCommand<RecordCommand>(queue, &journal, id);
    queue.ExecuteAll();
    // The follow-up 101 was posted while 1 ran, behind the eleven already waiting, so it comes
    // last. That makes 13 commands in all.
    std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 101};
    EXPECT_EQ(journal.ran, expected);
    EXPECT_EQ(journal.destroyed, 13);

    queue.ExecuteAll();
    EXPECT_EQ(journal.ran.size(), expected.size());
}

TEST(MessageLoopQueue, CommandsPostedFromManyThreadsAllRunOnce)
{
    struct Count : MessageLoopCommand
    {
        explicit Count(std::atomic<int>* runs) : runs(runs) {}
        void Execute() override { runs->fetch_add(1); }
        std::atomic<int>* runs;
    };
    MessageLoopQueue queue;
    std::atomic<int> runs{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                PostMessageLoopCommand<Count>(queue, &runs);
        });
    // The round limit keeps a lost command from hanging the test.
    int rounds = 0;
    while (runs.load() < 4000 && rounds < 1000000)  // drains while the posters post
    {
        queue.ExecuteAll();
        ++rounds;
    }
    for (std::thread& poster : posters)
        poster.join();
    // Picks up whatever is left if the loop stopped at its round limit before the posters were
    // done.
    queue.ExecuteAll();
    EXPECT_EQ(runs.load(), 4000);
}

TEST(MessageLoopQueue, CommandsLeftAtDestructionAreDestroyedUnrun)
{
    Journal journal;
    {
        MessageLoopQueue queue;
        PostMessageLoopCommand<RecordCommand>(queue, &journal, 1);
        PostMessageLoopCommand<RecordCommand>(queue, &journal, 2);
    }
    EXPECT_TRUE(journal.ran.empty());
    EXPECT_EQ(journal.destroyed, 2);
}
