#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobFenceCombine.h"
#include "Runtime/Core/Jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
template <typename Predicate>
void SpinUntil(Predicate predicate)
{
    while (!predicate())
        std::this_thread::yield();
}

// Runs body on the calling thread while a watchdog waits for it with a
// time-out; a body that never returns (a deadlock) ends the test program
// with a message instead of hanging it.
template <typename Body>
void RunWithDeadline(std::chrono::seconds deadline, const char* what, Body body)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, deadline, [&] { return finished; }))
        {
            std::fprintf(stderr, "%s did not finish: deadlock\n", what);
            std::abort();
        }
    });
    body();
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
}

struct Gate
{
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};
};

void WaitAtGate(void* data, unsigned)
{
    Gate* gate = static_cast<Gate*>(data);
    gate->entered.fetch_add(1);
    SpinUntil([&] { return gate->open.load(); });
}

void Increment(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

void IncrementForEach(void* data, unsigned)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}
}

TEST(JobQueue, JobCountAndBlockRangesFollowTheWorkerCount)
{
    struct Case
    {
        const char* name;
        unsigned workers;
        int items;
        int minimumPerJob;
        int expected;
    };
    constexpr Case kCases[] = {
        {"no workers", 0, 1000, 10, 1},
        {"3 workers: 2 x 3 + 2", 3, 1000, 10, 8},
        {"10 workers: at most 16", 10, 1000, 10, 16},
        {"few items", 10, 25, 10, 3},
        {"no items", 3, 0, 10, 1},
    };
    for (const Case& c : kCases)
    {
        JobQueue queue(c.workers, 0, -1, "Test", "Worker Thread");
        EXPECT_EQ(queue.CalculateJobCountWithMinIndicesPerJob(c.items, c.minimumPerJob), c.expected) << c.name;
    }

    struct RangeCase
    {
        const char* name;
        int items;
        int jobs;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    };
    const RangeCase kRangeCases[] = {
        {"10 over 3", 10, 3, {{0, 4}, {4, 4}, {8, 2}}},
        {"10 over 4", 10, 4, {{0, 3}, {3, 3}, {6, 3}, {9, 1}}},
        {"fewer items than jobs", 3, 16, {{0, 1}, {1, 1}, {2, 1}}},
        {"no items", 0, 4, {}},
    };
    for (const RangeCase& c : kRangeCases)
    {
        BlockRange ranges[16] = {};
        const int count = ConfigureBlockRanges(ranges, c.items, c.jobs);
        ASSERT_EQ(count, static_cast<int>(c.ranges.size())) << c.name;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(ranges[i].start, c.ranges[i].first) << c.name << " range " << i;
            EXPECT_EQ(ranges[i].count, c.ranges[i].second) << c.name << " range " << i;
            EXPECT_EQ(ranges[i].jobCount, static_cast<std::uint64_t>(count)) << c.name << " range " << i;
        }
    }
}

namespace
{
struct ForEachRecord
{
    static constexpr int kJobs = 64;
    std::atomic<int> jobsDone{0};
    std::atomic<int> combineCalls{0};
    std::atomic<int> jobsDoneAtCombine{-1};
    std::atomic<bool> indexSeen[kJobs] = {};
};

void RecordJob(void* data, unsigned index)
{
    ForEachRecord* record = static_cast<ForEachRecord*>(data);
    if (index < ForEachRecord::kJobs)
        record->indexSeen[index] = true;
    record->jobsDone.fetch_add(1);
}

void RecordCombine(void* data)
{
    ForEachRecord* record = static_cast<ForEachRecord*>(data);
    record->jobsDoneAtCombine = record->jobsDone.load();
    record->combineCalls.fetch_add(1);
}
}

TEST(JobQueue, ForEachCombineRunsOnceAfterTheLastJob)
{
    for (unsigned workers : {0u, 3u})
    {
        JobQueue queue(workers, 0, -1, "Test", "Worker Thread");
        for (int round = 0; round < 200; ++round)
        {
            ForEachRecord record;
            JobFence fence;
            queue.ScheduleJobForEach(fence, &RecordJob, &record, ForEachRecord::kJobs, &RecordCombine,
                                     round % 2 == 0 ? kKickQueued : kKickImmediate);
            SyncFence(fence);
            EXPECT_TRUE(fence.IsEmpty());
            ASSERT_EQ(record.combineCalls.load(), 1) << "workers " << workers << " round " << round;
            ASSERT_EQ(record.jobsDoneAtCombine.load(), ForEachRecord::kJobs) << "workers " << workers;
            for (int i = 0; i < ForEachRecord::kJobs; ++i)
                ASSERT_TRUE(record.indexSeen[i]) << "index " << i;
        }
    }
}

namespace
{
struct Ordering
{
    Gate gate;
    std::atomic<int> firstGroupDone{0};
    std::atomic<int> seenBySecond{-1};
};

void FirstGroupJob(void* data, unsigned index)
{
    Ordering* ordering = static_cast<Ordering*>(data);
    if (index == 0)
        WaitAtGate(&ordering->gate, 0);
    ordering->firstGroupDone.fetch_add(1);
}

void SecondGroupJob(void* data)
{
    Ordering* ordering = static_cast<Ordering*>(data);
    ordering->seenBySecond = ordering->firstGroupDone.load();
}
}

TEST(JobQueue, DependentJobStartsOnlyAfterTheLastJobOfARunningGroup)
{
    for (int kick : {kKickQueued, kKickImmediate})
    {
        JobQueue queue(3, 0, -1, "Test", "Worker Thread");
        Ordering ordering;
        JobFence first;
        queue.ScheduleJobForEach(first, &FirstGroupJob, &ordering, 8, nullptr, kick);
        // The group is running once its gated job started.
        SpinUntil([&] { return ordering.gate.entered.load() == 1; });
        JobFence second;
        queue.ScheduleJobDepends(second, &SecondGroupJob, &ordering, first, kick);
        SpinUntil([&] { return ordering.firstGroupDone.load() == 7; });
        EXPECT_FALSE(IsJobFenceDone(second));
        EXPECT_EQ(ordering.seenBySecond.load(), -1) << "started before the group it depends on ended";
        ordering.gate.open = true;
        SyncFence(second);
        EXPECT_EQ(ordering.seenBySecond.load(), 8);
        EXPECT_TRUE(IsJobFenceDone(first));
    }
}

namespace
{
struct RunsByIndex
{
    explicit RunsByIndex(int count) : runs(std::size_t(count)) {}
    std::vector<std::atomic<int>> runs;
};

void CountRunOfIndex(void* data, unsigned index)
{
    static_cast<RunsByIndex*>(data)->runs[index].fetch_add(1);
}
}

TEST(JobQueue, LargeGroupsReleasedByARunningGroupRunEachJobOnce)
{
    // Groups hung on a running group come onto the ready stack (theirs or
    // another queue's) together when it completes, and threads then take
    // their jobs several at a time by their place in the group: out of order
    // they would take the wrong jobs.
    for (unsigned workers : {1u, 3u})
    {
        for (bool otherQueue : {false, true})
        {
            for (int kick : {kKickQueued, kKickImmediate})
            {
                // The first group's worker pushes the dependents into their
                // queue after its fence reads complete: the queue holding them
                // must outlive the one releasing them, so it is made first.
                JobQueue second(workers, 0, -1, "Second", "Second Worker");
                JobQueue queue(workers, 0, -1, "Test", "Worker Thread");
                JobQueue& dependents = otherQueue ? second : queue;
                Ordering ordering;
                JobFence first;
                queue.ScheduleJobForEach(first, &FirstGroupJob, &ordering, 8, nullptr, kick);
                SpinUntil([&] { return ordering.gate.entered.load() == 1; });
                RunsByIndex below(300);
                RunsByIndex above(170);
                JobFence belowFence;
                JobFence aboveFence;
                dependents.ScheduleJobForEachDepends(belowFence, &CountRunOfIndex, &below, 300, nullptr, first, kick);
                dependents.ScheduleJobForEachDepends(aboveFence, &CountRunOfIndex, &above, 170, nullptr, first, kick);
                ordering.gate.open = true;
                // A job taken twice counts its group off twice, one never
                // taken not at all: either can leave a fence that never
                // completes.
                RunWithDeadline(std::chrono::seconds(60), "groups released by a running group", [&] {
                    SyncFence(aboveFence);
                    SyncFence(belowFence);
                });
                for (const RunsByIndex* group : {&below, &above})
                    for (std::size_t i = 0; i < group->runs.size(); ++i)
                        ASSERT_EQ(group->runs[i].load(), 1)
                            << "workers " << workers << " other queue " << otherQueue << " kick " << kick
                            << " group of " << group->runs.size() << " job " << i;
            }
        }
    }
}

namespace
{
struct CountedGroup
{
    std::atomic<int> done{0};
    std::atomic<int> seenByDependent{-1};
    std::atomic<int> seenByCombine{-1};
};

void CountJob(void* data, unsigned)
{
    static_cast<CountedGroup*>(data)->done.fetch_add(1);
}

void CountCombine(void* data)
{
    CountedGroup* group = static_cast<CountedGroup*>(data);
    group->seenByCombine = group->done.load();
}

void RecordDone(void* data)
{
    CountedGroup* group = static_cast<CountedGroup*>(data);
    group->seenByDependent = group->done.load();
}
}

TEST(JobQueue, AJobAfterAGroupRunBackToBackStartsOnlyAfterAllOfIt)
{
    // A thread that runs a group's jobs one after another counts them off the
    // group only at the end of the run: the combine and the dependent job
    // must still come after the last of them.
    for (unsigned workers : {0u, 1u})
    {
        JobQueue queue(workers, 0, -1, "Test", "Worker Thread");
        for (int kick : {kKickQueued, kKickImmediate})
        {
            constexpr int kJobs = 300;
            CountedGroup group;
            JobFence jobs;
            queue.ScheduleJobForEach(jobs, &CountJob, &group, kJobs, &CountCombine, kick);
            JobFence dependent;
            queue.ScheduleJobDepends(dependent, &RecordDone, &group, jobs, kick);
            SyncFence(dependent);
            EXPECT_EQ(group.seenByCombine.load(), kJobs) << "workers " << workers << " kick " << kick;
            EXPECT_EQ(group.seenByDependent.load(), kJobs) << "workers " << workers << " kick " << kick;
            EXPECT_TRUE(IsJobFenceDone(jobs));
        }
    }
}

TEST(JobQueue, OneJobRunsAloneAndAWaitersRunStopsAtAnotherGroup)
{
    JobQueue queue(0, 0, -1, "Test", "Worker Thread");
    CountedGroup below;
    CountedGroup above;
    JobFence belowFence;
    JobFence aboveFence;
    queue.ScheduleJobForEach(belowFence, &CountJob, &below, 2, nullptr, kKickImmediate);
    queue.ScheduleJobForEach(aboveFence, &CountJob, &above, 3, nullptr, kKickImmediate);

    EXPECT_TRUE(queue.ExecuteOneJob());
    EXPECT_EQ(above.done.load(), 1);
    // The wait runs the rest of its group and leaves the next group's jobs.
    SyncFence(aboveFence);
    EXPECT_EQ(above.done.load(), 3);
    EXPECT_EQ(below.done.load(), 0);
    EXPECT_FALSE(IsJobFenceDone(belowFence));
    SyncFence(belowFence);
    EXPECT_EQ(below.done.load(), 2);
}

TEST(JobQueue, GroupsOfEverySizeRunEachJobOnceWithItsOwnData)
{
    // Sizes on both sides of the node blocks' powers of two, twice, so the
    // second round runs on blocks the first gave back.
    const int sizes[] = {1, 2, 3, 4, 5, 7, 8, 9, 63, 64, 65, 1000, 1024, 1025, 3, 1};
    for (unsigned workers : {0u, 1u})
    {
        JobQueue queue(workers, 0, -1, "Test", "Worker Thread");
        for (int round = 0; round < 2; ++round)
        {
            std::vector<std::vector<std::atomic<int>>> counts;
            std::vector<std::vector<JobInfo>> lists;
            for (int size : sizes)
            {
                counts.emplace_back(std::size_t(size));
                lists.emplace_back();
            }
            std::vector<JobFence> fences(std::size(sizes));
            for (std::size_t g = 0; g < std::size(sizes); ++g)
            {
                for (std::atomic<int>& count : counts[g])
                    lists[g].push_back(JobInfo{&Increment, &count});
                queue.ScheduleDifferentJobs(fences[g], lists[g].data(), sizes[g],
                                            g % 2 == 0 ? kKickQueued : kKickImmediate);
            }
            for (std::size_t g = std::size(sizes); g-- > 0;)
            {
                SyncFence(fences[g]);
                for (std::size_t j = 0; j < counts[g].size(); ++j)
                    ASSERT_EQ(counts[g][j].load(), 1)
                        << "workers " << workers << " round " << round << " size " << sizes[g] << " job " << j;
            }
        }
    }
}

namespace
{
struct RunOrder
{
    static constexpr int kJobs = 40;
    std::atomic<int> next{0};
    std::atomic<int> order[kJobs] = {};
    std::atomic<int> runs[kJobs] = {};
};

void RecordOrder(void* data, unsigned index)
{
    RunOrder* order = static_cast<RunOrder*>(data);
    order->order[order->next.fetch_add(1)] = static_cast<int>(index);
    order->runs[index].fetch_add(1);
}
}

// A large queued group is split into a slice per thread: the thread that
// claims it runs its own slice from the front, then takes the jobs left in
// the others from their back, away from where their own threads work.
TEST(JobQueue, ALargeGroupsThreadsTakeTheirOwnSliceFirstAndHelpFromTheBack)
{
    JobQueue queue(1, 0, -1, "Test", "Worker Thread");
    // The worker is held in a job of its own, so the waiting main thread
    // (slice 0 of 2) runs the whole group.
    Gate gate;
    JobFence held;
    queue.ScheduleJobForEach(held, &WaitAtGate, &gate, 1, nullptr, kKickImmediate);
    SpinUntil([&] { return gate.entered.load() == 1; });

    RunOrder order;
    JobFence fence;
    queue.ScheduleJobForEach(fence, &RecordOrder, &order, RunOrder::kJobs, nullptr);
    SyncFence(fence);
    gate.open = true;
    SyncFence(held);

    ASSERT_EQ(order.next.load(), RunOrder::kJobs);
    for (int i = 0; i < RunOrder::kJobs; ++i)
        EXPECT_EQ(order.runs[i].load(), 1) << "job " << i;
    constexpr int kHalf = RunOrder::kJobs / 2;
    for (int i = 0; i < kHalf; ++i)
        EXPECT_EQ(order.order[i].load(), i) << "own slice, place " << i;
    for (int i = kHalf; i < RunOrder::kJobs; ++i)
        EXPECT_EQ(order.order[i].load(), RunOrder::kJobs - 1 - (i - kHalf)) << "other slice, place " << i;
}

// Slices on several workers, with a combine function, through both kinds
// of group and sizes on both sides of the split's threshold: every job runs
// once and the combine function after all of them; ExecuteOneJob beside the
// wait takes a slice's job, not a whole slice.
TEST(JobQueue, SlicedGroupsRunEachJobOnceAndCombineAfterTheLast)
{
    for (unsigned workers : {1u, 2u, 3u})
    {
        JobQueue queue(workers, 0, -1, "Test", "Worker Thread");
        const int threads = static_cast<int>(workers) + 1;
        for (const int size : {8 * threads - 1, 8 * threads, 8 * threads + 1, 1000})
        {
            for (int round = 0; round < 20; ++round)
            {
                std::vector<std::atomic<int>> counts(static_cast<std::size_t>(size));
                std::vector<JobInfo> jobs;
                for (std::atomic<int>& count : counts)
                    jobs.push_back(JobInfo{&Increment, &count});
                JobFence different;
                queue.ScheduleDifferentJobs(different, jobs.data(), size);
                ForEachRecord record;
                JobFence forEach;
                const int forEachJobs = std::min(size, ForEachRecord::kJobs);
                queue.ScheduleJobForEach(forEach, &RecordJob, &record, forEachJobs, &RecordCombine);
                while (queue.ExecuteOneJob())
                {
                }
                SyncFence(forEach);
                SyncFence(different);
                for (int j = 0; j < size; ++j)
                    ASSERT_EQ(counts[std::size_t(j)].load(), 1)
                        << "workers " << workers << " size " << size << " job " << j;
                ASSERT_EQ(record.combineCalls.load(), 1) << "workers " << workers << " size " << size;
                ASSERT_EQ(record.jobsDoneAtCombine.load(), forEachJobs) << "workers " << workers;
            }
        }
    }
}

TEST(JobQueue, DependencyChainOnPendingGroupsRunsInOrderWithoutWorkers)
{
    // Nobody runs the groups until the waiter does: the waiter claims the
    // last group, which claims its pending dependency, and so on down.
    JobQueue queue(0, 0, -1, "Test", "Worker Thread");
    std::vector<int> order;
    std::mutex orderMutex;
    struct Step
    {
        std::vector<int>* order;
        std::mutex* mutex;
        int id;
    };
    Step steps[4];
    JobFence fences[4];
    for (int i = 0; i < 4; ++i)
    {
        steps[i] = Step{&order, &orderMutex, i};
        queue.ScheduleJobDepends(
            fences[i],
            [](void* data) {
                Step* step = static_cast<Step*>(data);
                std::lock_guard<std::mutex> lock(*step->mutex);
                step->order->push_back(step->id);
            },
            &steps[i], i > 0 ? fences[i - 1] : JobFence());
    }
    for (const JobFence& fence : fences)
        EXPECT_FALSE(IsJobFenceDone(fence));
    JobFence last = fences[3];
    SyncFence(last);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    for (const JobFence& fence : fences)
        EXPECT_TRUE(IsJobFenceDone(fence));
}

TEST(JobQueue, QueueWithoutWorkersRunsItsJobsOnTheWaitingThread)
{
    JobQueue queue(0, 0, -1, "Test", "Worker Thread");
    EXPECT_EQ(queue.GetWorkerCount(), 0u);
    struct Threads
    {
        std::mutex mutex;
        std::vector<std::thread::id> ids;
    } threads;
    JobFence fence;
    queue.ScheduleJobForEach(
        fence,
        [](void* data, unsigned) {
            Threads* t = static_cast<Threads*>(data);
            std::lock_guard<std::mutex> lock(t->mutex);
            t->ids.push_back(std::this_thread::get_id());
        },
        &threads, 20, nullptr);
    EXPECT_FALSE(IsJobFenceDone(fence));

    // A thread other than the main one waits: it runs them all.
    std::thread::id waiter;
    std::thread other([&] {
        waiter = std::this_thread::get_id();
        SyncFence(fence);
    });
    other.join();
    ASSERT_EQ(threads.ids.size(), 20u);
    for (std::thread::id id : threads.ids)
        EXPECT_EQ(id, waiter);

    JobFence empty;
    SyncFence(empty);  // returns at once
    EXPECT_TRUE(IsJobFenceDone(empty));
}

TEST(JobQueue, FenceKeptAfterItsGroupWasRecycledReadsAsComplete)
{
    JobQueue queue(0, 0, -1, "Test", "Worker Thread");
    std::atomic<int> counter{0};
    JobFence fence;
    queue.ScheduleJob(fence, &Increment, &counter);
    const JobFence kept = fence;
    SyncFence(fence);
    ASSERT_TRUE(IsJobFenceDone(kept));
    // The waiter claimed the group; its pending-queue entry still refers to
    // it until somebody takes that entry and drops the reference, which
    // returns the record to the pool.
    EXPECT_TRUE(queue.ExecuteOneJob());
    EXPECT_FALSE(queue.ExecuteOneJob());

    // The pools are LIFO: the next group reuses the record, and stays
    // pending because nobody runs it yet.
    JobFence reuse;
    queue.ScheduleJob(reuse, &Increment, &counter);
    ASSERT_EQ(reuse.group, kept.group);
    EXPECT_NE(reuse.version, kept.version);
    EXPECT_FALSE(IsJobFenceDone(reuse));
    EXPECT_TRUE(IsJobFenceDone(kept));
    WaitForJobFence(kept);  // returns at once
    EXPECT_EQ(counter.load(), 1);
    SyncFence(reuse);
    EXPECT_EQ(counter.load(), 2);
}

namespace
{
// A tree of jobs: every inner job schedules its children and waits for them.
struct TreeJob
{
    JobQueue* queue;
    int depth;
    int kick;
    std::atomic<long long>* sum;
};

void RunTreeJob(void* data);

void RunChildren(TreeJob* parent)
{
    constexpr int kFanOut = 4;
    TreeJob children[kFanOut];
    for (int i = 0; i < kFanOut; ++i)
        children[i] = TreeJob{parent->queue, parent->depth - 1, (parent->kick + i) % 2, parent->sum};
    // Half the children in one group, the rest as single groups that depend
    // on it, so waiting, claiming and chaining all happen inside jobs.
    JobInfo firstHalf[2] = {{&RunTreeJob, &children[0]}, {&RunTreeJob, &children[1]}};
    JobFence group;
    parent->queue->ScheduleDifferentJobs(group, firstHalf, 2, parent->kick);
    JobFence dependent[2];
    for (int i = 0; i < 2; ++i)
        parent->queue->ScheduleJobDepends(dependent[i], &RunTreeJob, &children[2 + i], group, kKickQueued);
    SyncFence(dependent[1]);
    SyncFence(dependent[0]);
    SyncFence(group);
}

void RunTreeJob(void* data)
{
    TreeJob* job = static_cast<TreeJob*>(data);
    job->sum->fetch_add(1);
    if (job->depth > 0)
        RunChildren(job);
}
}

TEST(JobQueue, WaitersThatHelpDoNotDeadlockWhenJobsWaitForJobs)
{
    // Depth 5 with a fan-out of 4: 1365 jobs per tree, every inner one
    // waiting for its children.
    constexpr long long kJobsPerTree = 1 + 4 + 16 + 64 + 256 + 1024;
    for (unsigned workers : {0u, 1u, 3u, 7u})
    {
        JobQueue queue(workers, 0, -1, "Stress", "Worker Thread");
        RunWithDeadline(std::chrono::seconds(120), "job tree stress", [&] {
            for (int round = 0; round < 10; ++round)
            {
                std::atomic<long long> sum{0};
                TreeJob roots[3] = {{&queue, 5, kKickQueued, &sum},
                                    {&queue, 5, kKickImmediate, &sum},
                                    {&queue, 5, kKickQueued, &sum}};
                JobFence fences[3];
                for (int i = 0; i < 3; ++i)
                    queue.ScheduleJob(fences[i], &RunTreeJob, &roots[i], roots[i].kick);
                // The main thread waits (and sleeps when it cannot help);
                // another thread waits for the last tree at the same time.
                std::thread other([&] { SyncFence(fences[2]); });
                SyncFence(fences[0]);
                SyncFence(fences[1]);
                other.join();
                ASSERT_EQ(sum.load(), 3 * kJobsPerTree) << "workers " << workers << " round " << round;
            }
        });
    }
}

namespace
{
// Keeps the calling thread (and the threads it starts) on the first count
// processors it may run on, for the scope; holds false when it has fewer.
class ProcessorRestriction
{
public:
    explicit ProcessorRestriction(int count)
    {
        CPU_ZERO(&m_Saved);
        if (sched_getaffinity(0, sizeof(m_Saved), &m_Saved) != 0 || CPU_COUNT(&m_Saved) < count)
            return;
        cpu_set_t restricted;
        CPU_ZERO(&restricted);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
        {
            if (CPU_ISSET(cpu, &m_Saved))
            {
                CPU_SET(cpu, &restricted);
                ++taken;
            }
        }
        m_Applied = sched_setaffinity(0, sizeof(restricted), &restricted) == 0;
    }
    ~ProcessorRestriction()
    {
        if (m_Applied)
            sched_setaffinity(0, sizeof(m_Saved), &m_Saved);
    }
    explicit operator bool() const { return m_Applied; }

private:
    cpu_set_t m_Saved;
    bool m_Applied = false;
};
}

TEST(JobQueue, GroupsCompleteWithAsManyWorkersAsProcessorsOrMore)
{
    // With a worker per processor or more, idle workers and the waiting
    // thread give their processor up while they spin, or (a compute queue)
    // only processors - 1 workers stay awake and spin without yielding; no
    // group may be held up for it, and jobs nobody waits for must still wake
    // a worker, whichever way they are published and however soon after the
    // workers went idle.
    for (JobQueueWaking waking : {JobQueueWaking::EveryWorker, JobQueueWaking::LeaveWaiterAProcessor})
    {
        for (int processors : {1, 2})
        {
            ProcessorRestriction restriction(processors);
            if (!restriction)
                continue;
            for (unsigned workers : {0u, 1u, 2u, 3u})
            {
                JobQueue queue(workers, 0, -1, "Test", "Worker Thread", waking);
                const auto where = [&] {
                    return testing::Message() << "waking " << int(waking) << ", " << processors << " processors, "
                                              << workers << " workers";
                };
                RunWithDeadline(std::chrono::seconds(120), "groups on few processors", [&] {
                    for (int round = 0; round < 200; ++round)
                    {
                        std::atomic<int> count{0};
                        JobFence fence;
                        queue.ScheduleJobForEach(fence, &IncrementForEach, &count, 8, nullptr);
                        SyncFence(fence);
                        ASSERT_EQ(count.load(), 8) << where();
                        if (workers == 0)
                            continue;
                        // Nobody helps: only a worker woken for them runs the
                        // jobs (queued, straight to the ready stack, batched).
                        std::atomic<int> unwaited{0};
                        JobFence queued;
                        JobFence immediate;
                        JobFence batched;
                        queue.ScheduleJob(queued, &Increment, &unwaited);
                        queue.ScheduleJobForEach(immediate, &IncrementForEach, &unwaited, 3, nullptr,
                                                 kKickImmediate);
                        {
                            JobBatchDispatcher batch(0, JobBatchDispatcher::kKickNever, &queue);
                            batch.ScheduleJob(batched, &Increment, &unwaited);
                        }
                        SpinUntil([&] {
                            return IsJobFenceDone(queued) && IsJobFenceDone(immediate) && IsJobFenceDone(batched);
                        });
                        ASSERT_EQ(unwaited.load(), 5) << where();
                    }
                });
            }
        }
    }
}

TEST(JobQueue, ShutdownWhenIdleFinishesPendingJobs)
{
    // Fences must not outlive every queue: this one keeps the shared pools.
    JobQueue keepsPoolsAlive(0, 0, -1, "Test", "Worker Thread");
    for (unsigned workers : {0u, 2u})
    {
        std::atomic<int> counter{0};
        {
            JobQueue queue(workers, 0, -1, "Test", "Worker Thread");
            JobFence fences[100];
            for (JobFence& fence : fences)
                queue.ScheduleJobForEach(fence, &IncrementForEach, &counter, 10, nullptr);
            queue.Shutdown(JobQueueShutdown::StopWhenIdle);
            for (const JobFence& fence : fences)
                EXPECT_TRUE(IsJobFenceDone(fence)) << "workers " << workers;
        }
        EXPECT_EQ(counter.load(), 1000) << "workers " << workers;
    }
}

TEST(JobQueue, StopNowShutdownLeavesUnrunGroupsComplete)
{
    JobQueue keepsPoolsAlive(0, 0, -1, "Test", "Worker Thread");
    std::atomic<int> counter{0};
    JobQueue queue(0, 0, -1, "Test", "Worker Thread");
    JobFence fence;
    queue.ScheduleJob(fence, &Increment, &counter);
    // Jobs already ready are dropped, and their group completes as the
    // queued one does, taking what waited for it along unrun.
    JobFence ready;
    queue.ScheduleJobForEach(ready, &IncrementForEach, &counter, 5, &Increment, kKickImmediate);
    JobFence dependent;
    queue.ScheduleJobDepends(dependent, &Increment, &counter, ready, kKickImmediate);
    JobFence single;
    queue.ScheduleJob(single, &Increment, &counter, kKickImmediate);
    queue.Shutdown(JobQueueShutdown::StopNow);
    EXPECT_EQ(counter.load(), 0);
    EXPECT_TRUE(IsJobFenceDone(fence));
    EXPECT_TRUE(IsJobFenceDone(ready));
    EXPECT_TRUE(IsJobFenceDone(dependent));
    EXPECT_TRUE(IsJobFenceDone(single));
}

TEST(JobQueue, MainThreadJobsRunOnlyOnTheMainThread)
{
    JobQueue queue(2, 0, -1, "Test", "Worker Thread");
    struct Record
    {
        std::atomic<int> runs{0};
        std::thread::id thread;
    } record;
    auto mainThreadJob = [](void* data) {
        Record* r = static_cast<Record*>(data);
        r->thread = std::this_thread::get_id();
        r->runs.fetch_add(1);
    };

    JobFence fence;
    queue.ScheduleJob(fence, mainThreadJob, &record, kKickMainThread);
    // Workers never take it, however long they look. (Waited for off the
    // main thread, which would run it when idle.)
    std::atomic<int> other{0};
    JobFence unrelated;
    queue.ScheduleJobForEach(unrelated, &IncrementForEach, &other, 100, nullptr);
    std::thread([&] { SyncFence(unrelated); }).join();
    EXPECT_EQ(record.runs.load(), 0);
    EXPECT_FALSE(IsJobFenceDone(fence));

    EXPECT_TRUE(queue.ExecuteMainThreadJob());
    EXPECT_FALSE(queue.ExecuteMainThreadJob());
    EXPECT_EQ(record.runs.load(), 1);
    EXPECT_EQ(record.thread, std::this_thread::get_id());
    EXPECT_TRUE(IsJobFenceDone(fence));

    // Waiting on the main thread for a group that depends on a main-thread
    // job runs that job instead of sleeping forever.
    JobFence mainJob;
    queue.ScheduleJob(mainJob, mainThreadJob, &record, kKickMainThread);
    JobFence dependent;
    queue.ScheduleJobDepends(dependent, &Increment, &other, mainJob, kKickQueued);
    RunWithDeadline(std::chrono::seconds(60), "wait behind a main-thread job", [&] { SyncFence(dependent); });
    EXPECT_EQ(record.runs.load(), 2);
    EXPECT_EQ(other.load(), 101);
}

namespace
{
long KernelThreadID()
{
    return syscall(SYS_gettid);
}

// True when the kernel reports the thread blocked (sleeping on a semaphore,
// say); also true when its state cannot be read, so callers carry on.
bool IsThreadBlocked(long threadID)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%ld/stat", threadID);
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return true;
    char text[512];
    const std::size_t length = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[length] = '\0';
    // "tid (name) S ...": the name may hold spaces and parentheses.
    const char* nameEnd = std::strrchr(text, ')');
    return nameEnd == nullptr || nameEnd[1] != ' ' || nameEnd[2] == 'S' || nameEnd[2] == 'D';
}

// A worker job that waits until the main thread sleeps in its wait, then
// schedules a main-thread group and waits for it; with depth > 1 that group
// schedules the next such worker job and waits for it on the main thread, so
// the main thread sleeps inside a wait nested in an earlier one.
struct MainThreadRelay
{
    JobQueue* queue;
    long mainThreadID;
    int depth;
    std::atomic<int>* mainThreadRuns;
    std::atomic<int>* offMainThreadRuns;
    std::atomic<bool> workerStarted{false};
};

void RunRelayOnMainThread(void* data);
void RunRelayOnWorker(void* data);

// Waits only once a worker runs the step: a waiter that finds it still
// pending would run it itself.
void RunRelayStepOnWorkerAndWait(MainThreadRelay* relay)
{
    relay->workerStarted = false;
    JobFence fence;
    relay->queue->ScheduleJob(fence, &RunRelayOnWorker, relay);
    SpinUntil([&] { return relay->workerStarted.load(); });
    SyncFence(fence);
}

void RunRelayOnWorker(void* data)
{
    MainThreadRelay* relay = static_cast<MainThreadRelay*>(data);
    relay->workerStarted = true;
    // Bounded, so a thread that never shows as blocked cannot stall the test;
    // two blocked looks in a row make a passing page fault unlikely to count.
    int blockedLooks = 0;
    for (int look = 0; look < 200000 && blockedLooks < 2; ++look)
    {
        blockedLooks = IsThreadBlocked(relay->mainThreadID) ? blockedLooks + 1 : 0;
        std::this_thread::yield();
    }
    JobFence mainThreadFence;
    relay->queue->ScheduleJob(mainThreadFence, &RunRelayOnMainThread, relay, kKickMainThread);
    SyncFence(mainThreadFence);
}

void RunRelayOnMainThread(void* data)
{
    MainThreadRelay* relay = static_cast<MainThreadRelay*>(data);
    (KernelThreadID() == relay->mainThreadID ? relay->mainThreadRuns : relay->offMainThreadRuns)->fetch_add(1);
    if (--relay->depth > 0)
        RunRelayStepOnWorkerAndWait(relay);
}
}

TEST(JobQueue, SleepingMainThreadWakesForMainThreadGroupsQueuedLater)
{
    // A worker queues the main-thread group only once the main thread sleeps
    // waiting for that worker's job, which in turn waits for the group. Each
    // level of the relay keeps one worker waiting, so there are enough.
    JobQueue queue(3, 0, -1, "Test", "Worker Thread");
    for (int depth : {1, 3})
    {
        std::atomic<int> mainThreadRuns{0};
        std::atomic<int> offMainThreadRuns{0};
        MainThreadRelay relay{&queue, KernelThreadID(), depth, &mainThreadRuns, &offMainThreadRuns};
        RunWithDeadline(std::chrono::seconds(20), "main thread asleep while a worker queues a main-thread job",
                        [&] { RunRelayStepOnWorkerAndWait(&relay); });
        EXPECT_EQ(mainThreadRuns.load(), depth) << "depth " << depth;
        EXPECT_EQ(offMainThreadRuns.load(), 0) << "depth " << depth;
    }
}

TEST(JobQueue, MainThreadWaitRunsMainThreadGroupsWithoutWorkers)
{
    // Without workers the waiting main thread is the only thread that can run
    // the main-thread group its fence depends on.
    JobQueue queue(0, 0, -1, "Test", "Worker Thread");
    std::atomic<int> counter{0};
    JobFence mainJob;
    queue.ScheduleJob(mainJob, &Increment, &counter, kKickMainThread);
    JobFence dependent;
    queue.ScheduleJobDepends(dependent, &Increment, &counter, mainJob, kKickQueued);
    RunWithDeadline(std::chrono::seconds(20), "wait behind a main-thread job without workers",
                    [&] { SyncFence(dependent); });
    EXPECT_EQ(counter.load(), 2);
    EXPECT_TRUE(IsJobFenceDone(mainJob));
}

TEST(JobQueue, BatchPublishesTogetherAndKeepsDependencies)
{
    JobQueue queue(3, 0, -1, "Test", "Worker Thread");
    std::vector<int> order;
    struct Step
    {
        std::vector<int>* order;
        int id;
    };
    Step steps[8];
    JobFence fences[8];
    {
        JobBatchDispatcher batch(0, JobBatchDispatcher::kKickNever, &queue);
        for (int i = 0; i < 8; ++i)
        {
            steps[i] = Step{&order, i};
            // Each step depends on the one before, so they never overlap.
            batch.ScheduleJob(
                fences[i], [](void* data) { static_cast<Step*>(data)->order->push_back(static_cast<Step*>(data)->id); },
                &steps[i], i > 0 ? fences[i - 1] : JobFence());
        }
        for (const JobFence& fence : fences)
            EXPECT_FALSE(IsJobFenceDone(fence));
    }  // kicked here
    SyncFence(fences[7]);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    // A fence of a batch not yet kicked is run by whoever waits for it.
    std::atomic<int> counter{0};
    JobBatchDispatcher batch(0, JobBatchDispatcher::kKickNever, &queue);
    JobFence waitedEarly;
    batch.ScheduleJob(waitedEarly, &Increment, &counter);
    SyncFence(waitedEarly);
    EXPECT_EQ(counter.load(), 1);
    batch.KickJobs();
}

TEST(JobQueue, CombinedFenceCompletesAfterEveryAddedGroup)
{
    CreateJobQueue();
    ASSERT_NE(GetJobQueue(), nullptr);
    {
        std::atomic<int> counter{0};
        Gate gate;
        CombinedJobFence slot;
        BeginJobFenceCombine(slot, 3);
        AddJobToFenceCombine(slot, &IncrementForEach, &counter, 5, nullptr);
        AddJobToFenceCombine(slot, &WaitAtGate, &gate, 1, nullptr);  // holds the middle group open
        AddJobToFenceCombine(slot, &IncrementForEach, &counter, 7, nullptr);
        EndJobFenceCombine(slot);
        ASSERT_FALSE(slot.fence.IsEmpty());
        if (GetJobQueueThreadCount() > 0)
        {
            // The gate holds one worker; only a second one can finish the
            // other groups meanwhile. This thread must not help: the job it
            // could take may be the combine's own wait, which blocks on the
            // gate it alone opens.
            SpinUntil([&] { return gate.entered.load() == 1; });
            EXPECT_FALSE(IsJobFenceDone(slot.fence));
            if (GetJobQueueThreadCount() > 1)
                SpinUntil([&] { return counter.load() == 12; });
            EXPECT_FALSE(IsJobFenceDone(slot.fence));
            gate.open = true;
        }
        else
        {
            gate.open = true;
        }
        SyncFence(slot);
        EXPECT_EQ(counter.load(), 12);
        EXPECT_EQ(gate.entered.load(), 1);

        BeginJobFenceCombine(slot, 2);
        EndJobFenceCombine(slot);  // nothing listed: empty
        EXPECT_TRUE(slot.fence.IsEmpty());
    }
    DestroyJobQueue();
    EXPECT_EQ(GetJobQueue(), nullptr);
}

namespace
{
// One group of the random dependency graph. Every job checks, as it starts,
// that the group it depends on has finished all its jobs (combine included).
struct RandomGroup
{
    int expected = 0;  // jobs, plus one for a combine
    std::atomic<int> done{0};
    RandomGroup* dependency = nullptr;
    bool mainThread = false;
    std::thread::id mainThreadID;
    std::atomic<int>* violations = nullptr;
};

void CheckAndFinishRandomJob(RandomGroup& group)
{
    if (group.dependency != nullptr && group.dependency->done.load() != group.dependency->expected)
        group.violations->fetch_add(1);
    if (group.mainThread && std::this_thread::get_id() != group.mainThreadID)
        group.violations->fetch_add(1);
    group.done.fetch_add(1);
}

void RandomJob(void* data)
{
    CheckAndFinishRandomJob(*static_cast<RandomGroup*>(data));
}

void RandomForEachJob(void* data, unsigned)
{
    CheckAndFinishRandomJob(*static_cast<RandomGroup*>(data));
}

void RandomCombine(void* data)
{
    RandomGroup& group = *static_cast<RandomGroup*>(data);
    if (group.done.load() != group.expected - 1)
        group.violations->fetch_add(1);
    CheckAndFinishRandomJob(group);
}
}

TEST(JobQueue, AMainThreadGroupWaitsForItsDependency)
{
    // Without workers nothing runs the queued group until this thread
    // helps, so a main-thread group that ignored it would run first.
    struct Seen
    {
        std::atomic<int> counter{0};
        int atMainThreadJob = -1;
    } seen;
    JobQueue queue(0, 0, -1, "Ordered", "Worker Thread");
    JobFence first, second;
    queue.ScheduleJobForEach(first, &IncrementForEach, &seen.counter, 3, nullptr);
    queue.ScheduleJobDepends(
        second,
        [](void* data) {
            Seen& s = *static_cast<Seen*>(data);
            s.atMainThreadJob = s.counter.load();
        },
        &seen, first, kKickMainThread);
    EXPECT_FALSE(queue.ExecuteMainThreadJob());
    EXPECT_EQ(seen.atMainThreadJob, -1);
    while (queue.ExecuteOneJob())
    {
    }
    EXPECT_TRUE(queue.ExecuteMainThreadJob());
    EXPECT_EQ(seen.atMainThreadJob, 3);
    SyncFence(second);
}

TEST(JobQueue, RandomGroupsAndDependenciesCompleteInOrder)
{
    // Random groups (single jobs, for-each groups with and without a combine,
    // lists of different jobs; queued, immediate and main-thread kicks), each
    // depending on a random earlier group or on none. The main thread and
    // another thread wait for them at once while the main thread also runs
    // main-thread groups. Seeded, so a failure repeats.
    constexpr int kGroups = 150;
    for (unsigned workers : {0u, 2u, 5u})
    {
        for (unsigned seed = 1; seed <= 4; ++seed)
        {
            std::mt19937 random(seed * 7919u + workers);
            JobQueue queue(workers, 0, -1, "Stress", "Worker Thread");
            std::atomic<int> violations{0};
            std::vector<RandomGroup> groups(kGroups);
            std::vector<JobFence> fences(kGroups);
            std::vector<JobInfo> lists(kGroups * 4);
            RunWithDeadline(std::chrono::seconds(120), "random job graph", [&] {
                for (int i = 0; i < kGroups; ++i)
                {
                    RandomGroup& group = groups[i];
                    group.violations = &violations;
                    group.mainThreadID = std::this_thread::get_id();
                    const int dependency = random() % 3 == 0 ? -1 : int(random() % unsigned(i + 1)) - 1;
                    const JobFence dependsOn = dependency >= 0 ? fences[dependency] : JobFence();
                    group.dependency = dependency >= 0 ? &groups[dependency] : nullptr;
                    const int kick = random() % 4 == 0 ? kKickMainThread
                                                       : (random() % 2 == 0 ? kKickQueued : kKickImmediate);
                    const unsigned shape = kick == kKickMainThread ? 0 : random() % 4;
                    if (shape == 0)
                    {
                        group.mainThread = kick == kKickMainThread;
                        group.expected = 1;
                        queue.ScheduleJobDepends(fences[i], &RandomJob, &group, dependsOn, kick);
                    }
                    else if (shape == 1 || shape == 2)
                    {
                        const int count = 1 + int(random() % 8);
                        JobCombineFunc* combine = shape == 2 ? &RandomCombine : nullptr;
                        group.expected = count + (combine != nullptr ? 1 : 0);
                        queue.ScheduleJobForEachDepends(fences[i], &RandomForEachJob, &group, count, combine,
                                                        dependsOn, kick);
                    }
                    else
                    {
                        const int count = 1 + int(random() % 4);
                        for (int j = 0; j < count; ++j)
                            lists[i * 4 + j] = JobInfo{&RandomJob, &group};
                        group.expected = count;
                        queue.ScheduleDifferentJobsDepends(fences[i], &lists[i * 4], count, dependsOn, kick);
                    }
                }
                // The other thread waits for the odd groups, the main thread for
                // the even ones, then runs main-thread groups until the other
                // thread is through.
                std::atomic<bool> otherDone{false};
                std::thread other([&] {
                    for (int i = kGroups - 1; i >= 0; --i)
                    {
                        if (i % 2 == 1)
                            WaitForJobFence(fences[i]);
                    }
                    otherDone = true;
                });
                for (int i = 0; i < kGroups; i += 2)
                    WaitForJobFence(fences[i]);
                while (!otherDone.load())
                {
                    if (!queue.ExecuteMainThreadJob())
                        std::this_thread::yield();
                }
                other.join();
            });
            for (int i = 0; i < kGroups; ++i)
            {
                ASSERT_TRUE(IsJobFenceDone(fences[i])) << "workers " << workers << " seed " << seed << " group " << i;
                ASSERT_EQ(groups[i].done.load(), groups[i].expected)
                    << "workers " << workers << " seed " << seed << " group " << i;
            }
            EXPECT_EQ(violations.load(), 0) << "workers " << workers << " seed " << seed;
        }
    }
}

TEST(BlockRangeBuilder, SplitsRunsIntoBlocksAndCompactsFromTheEnd)
{
    BlockRangeBuilder builder(4, kMemTempAlloc);
    struct Run
    {
        std::uint64_t count;
        std::int32_t firstPiece;
        std::int32_t pieceCount;
    };
    // Capacity 4: 3 fit in block 0; 6 fill it (1) and block 1 (4) and start
    // block 2 (1); 0 adds nothing; 3 finish block 2.
    const Run kRuns[] = {{3, 0, 1}, {6, 1, 3}, {0, 4, 0}, {3, 4, 1}};
    std::int32_t input = 0;
    for (const Run& run : kRuns)
    {
        const BlockRangeBuilder::AddResult result = builder.Add(run.count, input++);
        EXPECT_EQ(result.firstPiece, run.firstPiece) << "run of " << run.count;
        EXPECT_EQ(result.pieceCount, run.pieceCount) << "run of " << run.count;
    }
    const auto& pieces = builder.GetPieces();
    ASSERT_EQ(pieces.size(), 5u);
    const std::uint64_t kStarts[] = {0, 3, 4, 8, 9};
    const std::uint64_t kCounts[] = {3, 1, 4, 1, 3};
    const std::int32_t kInputs[] = {0, 1, 1, 1, 3};
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        EXPECT_EQ(pieces[i].start, kStarts[i]) << "piece " << i;
        EXPECT_EQ(pieces[i].count, kCounts[i]) << "piece " << i;
        EXPECT_EQ(pieces[i].inputNumber, kInputs[i]) << "piece " << i;
    }
    const auto& blocks = builder.GetBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].firstPiece, 0);
    EXPECT_EQ(blocks[0].pieceCount, 2);
    EXPECT_EQ(blocks[1].firstPiece, 2);
    EXPECT_EQ(blocks[1].pieceCount, 1);
    EXPECT_EQ(blocks[2].firstPiece, 3);
    EXPECT_EQ(blocks[2].pieceCount, 2);

    // Three jobs wrote 2, 0 and 3 results into blocks of 4.
    BlockRange ranges[3] = {{0, 2, 3}, {4, 0, 3}, {8, 3, 3}};
    EXPECT_EQ(GetCompactedBlockRangeSize(ranges, 3), 11u);
    EXPECT_EQ(PopLastBlockRangeElement(ranges, 3, 0), 10);
    EXPECT_EQ(PopLastBlockRangeElement(ranges, 3, 0), 9);
    EXPECT_EQ(PopLastBlockRangeElement(ranges, 3, 0), 8);
    EXPECT_EQ(PopLastBlockRangeElement(ranges, 3, 0), -1);  // ranges 1 and 2 are empty now
    EXPECT_EQ(GetCompactedBlockRangeSize(ranges, 3), 2u);
}
