#include "Runtime/Files/BackgroundJobQueue.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Recorder
{
    BackgroundJobQueue* queue = nullptr;
    std::vector<std::string> calls;
};

void RecordA(void* userData)
{
    static_cast<Recorder*>(userData)->calls.push_back("a");
}

void RecordB(void* userData)
{
    static_cast<Recorder*>(userData)->calls.push_back("b");
}

// Schedules another callback from inside a running one.
void RecordAndReschedule(void* userData)
{
    Recorder* recorder = static_cast<Recorder*>(userData);
    recorder->calls.push_back("rescheduling");
    recorder->queue->ScheduleMainThreadCallback(&RecordB, recorder);
}

struct WorkerJob
{
    BackgroundJobQueue* queue;
    Recorder* recorder;
};

// Work on the worker queue that hands its completion to the main thread.
void RunWorkerJob(void* userData)
{
    WorkerJob* job = static_cast<WorkerJob*>(userData);
    job->queue->ScheduleMainThreadCallback(&RecordA, job->recorder);
}
} // namespace

TEST(BackgroundJobQueue, CallbacksScheduledWhileRunningWaitForTheNextFrame)
{
    BackgroundJobQueue queue;
    Recorder recorder;
    recorder.queue = &queue;
    // Nothing pending: the frame step runs nothing.
    queue.ExecuteMainThreadCallbacks();

    queue.ScheduleMainThreadCallback(&RecordA, &recorder);
    queue.ScheduleMainThreadCallback(&RecordAndReschedule, &recorder);
    queue.ScheduleMainThreadCallback(&RecordA, &recorder);
    queue.ExecuteMainThreadCallbacks();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"a", "rescheduling", "a"}));

    recorder.calls.clear();
    queue.ExecuteMainThreadCallbacks();
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"b"});
    queue.ExecuteMainThreadCallbacks();
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"b"});
}

TEST(BackgroundJobQueue, WorkersRunTheWorkAndAStoppedQueueDropsCallbacks)
{
    BackgroundJobQueue queue;
    EXPECT_TRUE(queue.IsStarted());
    EXPECT_FALSE(queue.Start());
    JobQueue* workers = queue.GetWorkerQueue();
    ASSERT_NE(workers, nullptr);
    EXPECT_STREQ(workers->GetName(), "Background Workers");
    EXPECT_EQ(int(workers->GetWorkerCount()), GetProcessorCount());

    Recorder recorder;
    WorkerJob job{&queue, &recorder};
    JobFence fence;
    workers->ScheduleJob(fence, &RunWorkerJob, &job);
    SyncFence(fence);
    EXPECT_TRUE(recorder.calls.empty());
    queue.ExecuteMainThreadCallbacks();
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"a"});

    // A pending callback and one scheduled after Stop are both dropped.
    recorder.calls.clear();
    queue.ScheduleMainThreadCallback(&RecordA, &recorder);
    queue.Stop();
    EXPECT_EQ(queue.GetWorkerQueue(), nullptr);
    queue.ScheduleMainThreadCallback(&RecordB, &recorder);
    queue.ExecuteMainThreadCallbacks();
    EXPECT_TRUE(recorder.calls.empty());

    // Started again with a new worker queue.
    EXPECT_TRUE(queue.Start());
    EXPECT_NE(queue.GetWorkerQueue(), nullptr);
}

TEST(BackgroundJobQueue, UnwaitedWorkerJobsRunWhileStartedAndAreRefusedWhenStopped)
{
    BackgroundJobQueue queue;
    std::atomic<int> runs{0};
    const auto count = [](void* userData) { static_cast<std::atomic<int>*>(userData)->fetch_add(1); };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(queue.ScheduleWorkerJob(count, &runs));
    // Nothing waits for these jobs; the test does, by their effect.
    while (runs.load() < 3)
        std::this_thread::yield();
    queue.Stop();
    EXPECT_FALSE(queue.ScheduleWorkerJob(count, &runs));
    EXPECT_EQ(runs.load(), 3);
}

// A worker's completion may be the first use of the process queue while the
// frame asks for it too: both must find one queue, or the completion goes
// to a queue the frame never runs.
TEST(BackgroundJobQueue, AFirstUseOffTheMainThreadReachesTheFrame)
{
    if (GetBackgroundJobQueueIfCreated() != nullptr)
        GTEST_SKIP() << "an earlier test of this process made the queue";
    Recorder recorder;
    BackgroundJobQueue* seenByWorker = nullptr;
    std::thread worker([&] {
        BackgroundJobQueue& queue = GetBackgroundJobQueue();
        seenByWorker = &queue;
        queue.ScheduleMainThreadCallback(&RecordA, &recorder);
    });
    BackgroundJobQueue* seenByFrame = &GetBackgroundJobQueue();
    worker.join();
    EXPECT_EQ(seenByFrame, seenByWorker);
    EXPECT_EQ(&GetBackgroundJobQueue(), seenByWorker);
    GetBackgroundJobQueue().ExecuteMainThreadCallbacks();
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"a"});
}

TEST(BackgroundJobQueue, TheProcessQueueIsMadeStartedOnFirstUse)
{
    // A repeated run finds the queue its first run stopped: start it again.
    static bool s_StoppedByAnEarlierRun = false;
    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    EXPECT_EQ(&queue, &GetBackgroundJobQueue());
    if (s_StoppedByAnEarlierRun)
    {
        ASSERT_TRUE(queue.Start());
    }
    EXPECT_TRUE(queue.IsStarted());
    // As the engine clean-up does: no worker may outlive the statics it
    // uses at process exit.
    queue.Stop();
    s_StoppedByAnEarlierRun = true;
    EXPECT_FALSE(queue.IsStarted());
}
