/*
 * Checks that deleted objects leave the id map at once but are destroyed later on the deleting
 * thread, or on the caller when that thread isn't running. The fixture swaps the factory of a test
 * class for one whose destructor notes the name of its thread. Each test produces such objects,
 * deletes them, and stops the thread before it reads the notes, since stopping both drains the
 * queue and joins the writer.
 */
#include "Runtime/Player/BatchDelete.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Tests/TestComponents.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Destructor threads, written by the deleting thread: read only after it
// was joined (StopBatchDeleteThread) or on the main thread without it.
std::mutex g_Lock;
std::vector<std::string> g_DestructorThreads;

class DyingRecorder : public TestRecorder
{
public:
    static Object* Produce(MemoryLabel label, ObjectCreationMode)
    {
        // Memory comes from the labelled allocator and the object is built in place; a failed
        // allocation gives null instead of a constructor call on null.
        void* memory = LabelledNew(sizeof(DyingRecorder), label, 16, "", 0);
        return memory != nullptr ? new (memory) DyingRecorder(label) : nullptr;
    }

protected:
    explicit DyingRecorder(MemoryLabel label) : TestRecorder(label) {}
    ~DyingRecorder() override
    {
        // Sixteen bytes hold the longest name the system keeps, 15 characters, and its terminator.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> lock(g_Lock);
        g_DestructorThreads.emplace_back(name);
    }
};

class BatchDeleteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModel();
        InstallTestComponentFactories();
        RTTI* record = FindRTTIByClassID(TestRecorder::kClassID);
        ASSERT_NE(record, nullptr);
        // Producing the class id of TestRecorder now builds a DyingRecorder. Factory and size
        // change together so that the record describes the class really built.
        record->factory = &DyingRecorder::Produce;
        record->size = static_cast<int>(sizeof(DyingRecorder));
        g_DestructorThreads.clear();
    }
    void TearDown() override
    {
        // The thread goes first: objects still queued are then destroyed while the object model is
        // up.
        StopBatchDeleteThread();
        StopObjectModel();
    }

    std::vector<int> MakeRecorders(int count)
    {
        std::vector<int> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(ProduceObjectOfClass(TestRecorder::kClassID)->GetInstanceID());
        return ids;
    }
};
}  // namespace

TEST_F(BatchDeleteTest, SixHundredObjectsGoInBatchesOf256AndDieOnTheDeletingThread)
{
    StartBatchDeleteThread();
    ASSERT_TRUE(IsBatchDeleteThreadRunning());
    std::vector<int> ids = MakeRecorders(600);
    ids.insert(ids.begin() + 10, 987654);  // not loaded: skipped

    const BatchDeleteStats before = GetBatchDeleteStats();
    // The list has 601 ids, and the count leaves out the last, whose object must survive. Of the
    // 600 passed, one is unknown, so 599 objects go, in batches of 256, 256 and the rest.
    BatchDeleteObjects(ids.data(), static_cast<std::uint32_t>(ids.size() - 1));
    const BatchDeleteStats after = GetBatchDeleteStats();
    EXPECT_EQ(after.batchCount - before.batchCount, 3u);
    EXPECT_EQ(after.largestBatch, 256u);
    // Unregistered at once on the main thread.
    for (std::size_t i = 0; i + 1 < ids.size(); ++i)
        EXPECT_EQ(FindObjectInIDMap(ids[i]), nullptr);
    EXPECT_NE(FindObjectInIDMap(ids.back()), nullptr);

    // Stopping drains what was queued.
    StopBatchDeleteThread();
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    ASSERT_EQ(g_DestructorThreads.size(), 599u);
    std::map<std::string, int> byThread;
    for (const std::string& name : g_DestructorThreads)
        ++byThread[name];
    EXPECT_EQ(byThread.size(), 1u);
    EXPECT_EQ(byThread.begin()->first, "BatchDeleteObje");  // the system keeps 15 bytes
}

TEST_F(BatchDeleteTest, RingWrapsManyTimesAndUnusedSlotsAreSkipped)
{
    StartBatchDeleteThread();
    // 8,000 batches of 256 slots pass 16 MiB through the 1 MiB ring; each
    // holds one object and 255 empty slots.
    constexpr int kBatches = 8000;
    for (int i = 0; i < kBatches; ++i)
    {
        BatchDelete batch = BeginBatchDelete(1000);
        // A request for 1000 is cut to the batch limit, so a caller has to work with the count
        // reserved, not the count asked for.
        ASSERT_EQ(batch.reservedObjectCount, 256u);
        batch.objects[0] = ProduceObjectOfClass(TestRecorder::kClassID);
        batch.objectCount = 1;
        EndBatchDelete(batch);
    }
    StopBatchDeleteThread();
    EXPECT_EQ(g_DestructorThreads.size(), static_cast<std::size_t>(kBatches));
}

TEST_F(BatchDeleteTest, WithoutTheThreadObjectsDieOnTheCallingThread)
{
    ASSERT_FALSE(IsBatchDeleteThreadRunning());
    std::vector<int> ids = MakeRecorders(3);
    BatchDeleteObjects(ids.data(), 3);
    // No join is needed before this read, because the destructors ran inside the call on this same
    // thread.
    ASSERT_EQ(g_DestructorThreads.size(), 3u);
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    EXPECT_EQ(g_DestructorThreads[0], name);
}
