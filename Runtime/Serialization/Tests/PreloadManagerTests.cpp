/*
 * Drives the preload manager with operations that log what happens to them, from queueing on the
 * main thread, through Perform on the loading thread, to integration back on the main thread. The
 * tests wait on an operation's published state instead of on time, and a fake clock makes the
 * integration budgets exact. The tests that load objects read serialized files written by the
 * fixture, and use a read hook, a held upload manager or a locked mutex to stop the pipeline at a
 * known point. Creators hold a reference to their operations beside the queue's own, so results
 * can be inspected after the queue has let go.
 */
#include "Runtime/Serialization/PreloadManager.h"

#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/Serialization/IntegrationQueue.h"
#include "Runtime/Serialization/LoadOperation.h"
#include "Runtime/Serialization/Tests/PersistentTestSupport.h"
#include "Runtime/Serialization/UnloadUnusedAssetsOperation.h"
#include "Runtime/Substance/SubstanceSystem.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A clock that moves only when a test moves it.
std::atomic<std::uint64_t> s_FakeNanoseconds{0};

std::uint64_t ReadFakeClock(void*)
{
    return s_FakeNanoseconds.load();
}

void AdvanceFakeClockMs(int milliseconds)
{
    // The value is widened to 64 bits before the multiplication, so 50 ms adds 50,000,000 ns
    // without passing through int arithmetic.
    s_FakeNanoseconds.fetch_add(std::uint64_t(milliseconds) * 1000000u);
}

// What the test operations did, in order.
struct OperationLog
{
    // Perform appends from the loading thread while the other callbacks append from the test's
    // thread. The tests read the lists without the lock, which works because they first wait for a
    // published state or a finished call.
    std::mutex mutex;
    std::vector<int> performed;
    std::vector<int> integrated;
    std::vector<int> completed;
    std::vector<int> cleanedUp;

    // The list has to be one of this log's own vectors, because the lock taken here protects
    // nothing else.
    void Add(std::vector<int>& list, int tag)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(tag);
    }
};

// An operation whose answers to the manager are plain fields. Set them before Enqueue, since the
// loading thread may look at the operation as soon as it is queued; m_Allow is atomic because a
// test changes it later.
class TestOperation final : public PreloadManagerOperation
{
public:
    TestOperation(OperationLog& log, int tag) : m_Log(log), m_Tag(tag) {}

    void Perform() override { m_Log.Add(m_Log.performed, m_Tag); }
    // Records the budget it was offered, then moves the fake clock by its cost, so the manager
    // sees that much time gone when it works out the next budget. Returning true reports that no
    // sliced work is left, which lets the final main-thread step follow.
    bool IntegrateTimeSliced(int budgetMs) override
    {
        m_Budgets.push_back(budgetMs);
        AdvanceFakeClockMs(m_SliceCostMs);
        return true;
    }
    void IntegrateMainThread() override
    {
        m_Log.Add(m_Log.integrated, m_Tag);
        // Reads the priority from inside the integration, because a temporary raise is already
        // undone when the manager's call returns.
        if (m_Manager != nullptr)
            m_PriorityWhileIntegrating = m_Manager->GetThreadPriority();
    }
    bool MustCompleteNextFrame() const override { return m_MustComplete; }
    // Answering false makes the loading thread wait for this operation's integration before it
    // takes the next one.
    bool CanThreadContinue() const override { return m_CanContinue; }
    bool GetAllowSceneActivation() const override { return m_Allow.load(); }
    void SetAllowSceneActivation(bool allow) override { m_Allow.store(allow); }

    // Coroutine callbacks that record into the log.
    void WatchCoroutine(Object* owner)
    {
        // The lambdas capture nothing, so they can be passed as plain function pointers; the
        // operation reaches them through the user pointer instead. The owner is handed over
        // separately because its destruction suppresses the completion but not the clean-up.
        SetCoroutineCallback(
            [](Object&, void* self) {
                auto* operation = static_cast<TestOperation*>(self);
                operation->m_Log.Add(operation->m_Log.completed, operation->m_Tag);
            },
            owner, this,
            [](void* self) {
                auto* operation = static_cast<TestOperation*>(self);
                operation->m_Log.Add(operation->m_Log.cleanedUp, operation->m_Tag);
            });
    }

    OperationLog& m_Log;
    const int m_Tag;
    int m_SliceCostMs = 0;
    bool m_MustComplete = false;
    bool m_CanContinue = true;
    std::atomic<bool> m_Allow{true};
    std::vector<int> m_Budgets;
    PreloadManager* m_Manager = nullptr;
    // Stays -1 until the operation is integrated with m_Manager set, so a test cannot mistake "not
    // integrated" for a real priority.
    int m_PriorityWhileIntegrating = -1;

private:
    // Private, so that an operation can be neither a local variable nor deleted directly; it goes
    // away through Release.
    ~TestOperation() override = default;
};

// Holds the creator's references of test operations.
struct OperationSet
{
    // Tests declare the log first, then the set, then a local manager. Destruction runs backwards:
    // the manager drops its references, the set drops the last ones, and the log that the
    // operations refer to goes last.
    std::vector<TestOperation*> operations;

    TestOperation* Add(OperationLog& log, int tag, int priority = 0)
    {
        TestOperation* operation = CreateAsyncOperation<TestOperation>(kMemSerialization, log, tag);
        operation->SetPriority(priority);
        operations.push_back(operation);
        return operation;
    }
    // Activation not allowed; records the thread priority its integration
    // sees.
    TestOperation* AddHeld(OperationLog& log, int tag, PreloadManager& manager)
    {
        // Add does not queue the operation, so the fields below are set before another thread can
        // see it.
        TestOperation* operation = Add(log, tag);
        operation->m_Allow = false;
        operation->m_Manager = &manager;
        return operation;
    }
    ~OperationSet()
    {
        for (TestOperation* operation : operations)
            operation->Release();
    }
};

// The loading thread publishes the state; spinning on it waits for an event,
// not for time.
void WaitForState(const PreloadManagerOperation& operation, PreloadOperationState state)
{
    // Compares for equality, so a state that has already been passed would be waited for without
    // end. Waiting for Performed works because the waiting thread is also the one that would
    // integrate the operation and move it on.
    while (operation.GetState() != state)
        Thread::Sleep(0);
}

// An upload manager whose uploads finish when the test says so. Objects of
// one instance id start uploads.
class HeldUploadManager final : public AsyncUploadManager
{
public:
    AsyncUploadTicket QueueUploadForObject(Object& object) override
    {
        // Called while objects load, hence the atomic id. An object with another id gets a default
        // ticket, meaning no upload to wait for.
        if (object.GetInstanceID() != m_UploadingID.load())
            return AsyncUploadTicket{};
        // The two handles are arbitrary but different, so IsUploadComplete can check that they
        // come back unchanged and in the same order after travelling through the upload records.
        return AsyncUploadTicket{7, 8, true};
    }
    bool IsUploadComplete(std::uint64_t handle0, std::uint64_t handle1) override
    {
        EXPECT_EQ(handle0, 7u);
        EXPECT_EQ(handle1, 8u);
        return m_Complete.load();
    }

    std::atomic<int> m_UploadingID{0};
    std::atomic<bool> m_Complete{false};
};

using StandInAnimationClip = StandIn<74, NamedObject>;

class PreloadManagerTest : public PersistentTest
{
protected:
    void SetUp() override
    {
        // Texture-like classes are not part of the persistent fixture.
        if (!HasClassRegistrationEntry(StandInTexture2D::kClassID))
            StandInTexture2D::Register();
        // Registration is checked first because class registrations outlast a single test, and the
        // fixture is set up again for each one.
        if (!HasClassRegistrationEntry(StandInMesh::kClassID))
            StandInMesh::Register();
        PersistentTest::SetUp();
        // Reset before the clock is installed, so that no test starts with the time the previous
        // one left behind.
        s_FakeNanoseconds.store(0);
        SetTimeSinceStartupClock(&ReadFakeClock, nullptr);
    }

    void TearDown() override
    {
        // The tests' replacements lived on their stacks.
        SetAsyncUploadManager(nullptr);
        SetSubstanceSystem(nullptr);
        // The loading thread is stopped before the read hook is cleared, because reads on that
        // thread call the hook.
        ShutdownPreloadManager();
        DestroyPreloadManager();
        TestAsset::GetReadHook() = nullptr;
        SetTimeSinceStartupClock(nullptr, nullptr);
        PersistentTest::TearDown();
    }

    // Starts the thread and waits until every operation was performed.
    static void PerformAll(PreloadManager& manager, const OperationSet& set)
    {
        // All operations of the set must already be queued, and each must let the thread continue.
        // One that answers false to CanThreadContinue would leave those behind it pending, and the
        // loop below would not end.
        manager.StartThreadIfNeeded(0);
        for (const TestOperation* operation : set.operations)
            WaitForState(*operation, PreloadOperationState::Performed);
    }

    // Writes the objects to a file and makes it loadable under its short name. The pointers in the
    // list are dead afterwards, so callers go on with ids looked up from the path and the local
    // id.
    std::string WriteFile(const char* pathName, const std::vector<std::pair<Object*, LocalIdentifierInFileType>>& objects)
    {
        SerializedFileWriter writer;
        for (const auto& [object, localID] : objects)
            writer.AddObject(*object, localID);
        const std::string path = Path(pathName);
        EXPECT_TRUE(writer.WriteToFile(path));
        // The originals have to go, otherwise a later lookup could find them and the test would
        // pass without loading anything.
        DestroyAll();
        GetPersistentManager().SetPathRedirect(pathName, path.c_str());
        return path;
    }
};

// Checks the budget for each priority and that the budget is shared by the operations of one step.
// Values without an entry of their own, here 3, 7 and -1, get the same 4 ms as priority 1.
TEST_F(PreloadManagerTest, IntegrationBudgetFollowsThreadPriority)
{
    EXPECT_EQ(PreloadManager().GetThreadPriority(), 1);

    struct Case
    {
        int priority;
        int budgetMs;
    };
    constexpr Case kCases[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {7, 4}, {-1, 4}};
    for (const Case& c : kCases)
    {
        OperationLog log;
        OperationSet set;
        PreloadManager manager;
        manager.SetThreadPriority(c.priority);
        // Each integration costs 1 ms of the fake clock.
        for (int i = 0; i < c.budgetMs + 2; ++i)
        {
            // Two more operations than the budget can pay for. With priority 0 that makes four
            // operations for 2 ms, so two are left over after the first step.
            set.Add(log, i)->m_SliceCostMs = 1;
            manager.Enqueue(set.operations.back());
        }
        PerformAll(manager, set);

        // For priority 0 the first operation is offered 2 ms and uses 1, the second is offered the
        // remaining 1 ms and uses it, and the third is not offered a slice at all.
        manager.UpdateIntegration();
        EXPECT_EQ(int(log.integrated.size()), c.budgetMs) << "priority " << c.priority;
        EXPECT_EQ(set.operations[0]->m_Budgets, std::vector<int>{c.budgetMs}) << "priority " << c.priority;
        if (c.budgetMs > 1)
        {
            EXPECT_EQ(set.operations[1]->m_Budgets, std::vector<int>{c.budgetMs - 1}) << "priority " << c.priority;
        }
        // An empty list shows that the operation just past the budget was not called, rather than
        // called with a budget of zero.
        EXPECT_TRUE(set.operations[c.budgetMs]->m_Budgets.empty()) << "priority " << c.priority;
        manager.Shutdown();
        EXPECT_EQ(int(log.integrated.size()), c.budgetMs + 2) << "performed work is integrated at shut-down";
    }
}

// The higher priority goes first and equal priorities keep their queueing order, so tags 1 to 4
// with priorities 0, 5, 5, 0 are performed as 2, 3, 1, 4.
TEST_F(PreloadManagerTest, PerformsHighestPriorityFirstAndIntegratesInTakenOrder)
{
    OperationLog log;
    OperationSet set;
    PreloadManager manager;
    for (auto [tag, priority] : {std::pair{1, 0}, {2, 5}, {3, 5}, {4, 0}})
        manager.Enqueue(set.Add(log, tag, priority));
    EXPECT_TRUE(manager.HasPendingOperations());
    // The thread starts after everything is queued. Had it been running earlier, it could have
    // taken tag 1 before tag 2 arrived, and the order would depend on timing.
    PerformAll(manager, set);
    EXPECT_EQ(log.performed, (std::vector<int>{2, 3, 1, 4}));

    manager.CompleteAllOperations();
    EXPECT_EQ(log.integrated, (std::vector<int>{2, 3, 1, 4}));
    EXPECT_FALSE(manager.HasPendingOperations());
    for (TestOperation* operation : set.operations)
    {
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(operation->GetRefCount(), 1) << "the queue's reference is dropped";
    }
}

TEST_F(PreloadManagerTest, OperationWithoutActivationHoldsBackLaterOnes)
{
    enum class Release
    {
        AllowActivation,
        CompleteAll,
    };
    for (Release release : {Release::AllowActivation, Release::CompleteAll})
    {
        OperationLog log;
        OperationSet set;
        PreloadManager manager;
        TestOperation* held = set.AddHeld(log, 1, manager);
        manager.Enqueue(held);
        manager.Enqueue(set.Add(log, 2));
        PerformAll(manager, set);

        // Two steps, to show that the hold is not just a delay of one frame.
        manager.UpdateIntegration();
        manager.UpdateIntegration();
        EXPECT_TRUE(log.integrated.empty());
        EXPECT_EQ(held->GetState(), PreloadOperationState::Performed);
        // The second operation is allowed to activate but still waits, because integration follows
        // the order in which the thread took the operations.
        EXPECT_EQ(set.operations[1]->GetState(), PreloadOperationState::Performed);

        if (release == Release::AllowActivation)
        {
            held->SetAllowSceneActivation(true);
            manager.UpdateIntegration();
        }
        else
        {
            // Completing everything overrides the missing permission, and the priority is 4 while
            // it lasts. Callers get their own priority back afterwards.
            manager.CompleteAllOperations();
            EXPECT_EQ(held->m_PriorityWhileIntegrating, 4);
            EXPECT_EQ(manager.GetThreadPriority(), 1) << "priority restored";
        }
        EXPECT_EQ(log.integrated, (std::vector<int>{1, 2}));
        EXPECT_TRUE(held->IsDone() && set.operations[1]->IsDone());
    }
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameCompletesEverything)
{
    OperationLog log;
    OperationSet set;
    PreloadManager manager;
    TestOperation* blocked = set.AddHeld(log, 1, manager);
    manager.Enqueue(blocked);
    manager.Enqueue(set.Add(log, 2));
    // The demand comes from the last operation in the queue, so meeting it means finishing the two
    // before it as well, including the one that is not allowed to activate.
    set.Add(log, 3)->m_MustComplete = true;
    manager.Enqueue(set.operations.back());

    // The thread is started by this step itself.
    manager.UpdateIntegration();
    // One call was enough: it started the thread, waited for all three to be performed and
    // integrated them in order.
    EXPECT_EQ(log.integrated, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(manager.HasPendingOperations());
    EXPECT_EQ(blocked->m_PriorityWhileIntegrating, 4);
    EXPECT_EQ(manager.GetThreadPriority(), 1);
}

// Works on the operations directly, without a manager. Invoking the coroutine also runs the
// clean-up and uses up the registration, so later calls find nothing to do.
TEST_F(PreloadManagerTest, CoroutineCallbacksRunAtMostOnce)
{
    OperationLog log;
    OperationSet set;
    TestAsset* owner = MakeAsset("owner", 1);

    // Live owner: completion, then clean-up; a second call does nothing.
    TestOperation* live = set.Add(log, 1);
    live->WatchCoroutine(owner);
    EXPECT_TRUE(live->HasCoroutineCallback());
    live->InvokeCoroutine();
    live->InvokeCoroutine();
    live->CleanupCoroutine();
    EXPECT_EQ(log.completed, std::vector<int>{1});
    EXPECT_EQ(log.cleanedUp, std::vector<int>{1});

    // Destroyed owner: only the clean-up.
    TestOperation* orphan = set.Add(log, 2);
    orphan->WatchCoroutine(owner);
    // The operation must notice that its owner is gone. Running the completion now would hand the
    // callback a destroyed object.
    DestroyObjectHighLevel(owner);
    orphan->InvokeCoroutine();
    EXPECT_EQ(log.completed, std::vector<int>{1});
    EXPECT_EQ(log.cleanedUp, (std::vector<int>{1, 2}));

    // Clean-up without completion; then nothing is left to invoke.
    TestOperation* abandoned = set.Add(log, 3);
    abandoned->WatchCoroutine(MakeAsset("other", 2));
    abandoned->CleanupCoroutine();
    abandoned->InvokeCoroutine();
    EXPECT_EQ(log.completed, std::vector<int>{1});
    EXPECT_EQ(log.cleanedUp, (std::vector<int>{1, 2, 3}));
}

TEST_F(PreloadManagerTest, ShutdownIntegratesPerformedWorkAndCleansUpTheRest)
{
    OperationLog log;
    OperationSet set;
    TestAsset* owner = MakeAsset("owner", 1);
    PreloadManager manager;
    // The first operation keeps the thread waiting for its integration, so
    // the second is still pending when shut-down begins.
    TestOperation* performed = set.Add(log, 1);
    performed->m_CanContinue = false;
    performed->WatchCoroutine(owner);
    TestOperation* pending = set.Add(log, 2);
    pending->WatchCoroutine(owner);
    manager.Enqueue(performed);
    manager.Enqueue(pending);
    manager.StartThreadIfNeeded(0);
    // Once this state is visible the thread is held by the first operation, so the second cannot
    // be taken before Shutdown.
    WaitForState(*performed, PreloadOperationState::Performed);

    manager.Shutdown();
    EXPECT_FALSE(manager.IsThreadRunning());
    EXPECT_EQ(log.performed, std::vector<int>{1});
    EXPECT_EQ(log.integrated, std::vector<int>{1});
    EXPECT_EQ(log.completed, std::vector<int>{1});
    // Tag 2 was cleaned up without being performed or completed, so its coroutine data is released
    // although its work was dropped.
    EXPECT_EQ(log.cleanedUp, (std::vector<int>{1, 2}));
    EXPECT_EQ(pending->GetState(), PreloadOperationState::Pending);
    // Just the creator's reference is left, which shows that the queue lets go of operations it
    // will not run.
    EXPECT_EQ(pending->GetRefCount(), 1);
    EXPECT_FALSE(manager.HasPendingOperations());

    // No thread starts after shut-down; the destructor releases late work.
    manager.Enqueue(set.Add(log, 3));
    manager.UpdateIntegration();
    EXPECT_FALSE(manager.IsThreadRunning());
}

TEST_F(PreloadManagerTest, UnloadUnusedAssetsKeepsTheThreadWaitingUntilIntegrated)
{
    std::vector<std::pair<Object*, LocalIdentifierInFileType>> objects = {{MakeAsset("loose", 1), 1}};
    WriteFile("loose.assets", objects);
    PersistentManager& persistent = GetPersistentManager();
    // Loading the object opens the file's stream. The check after the operation means something
    // only if the stream was open before.
    ASSERT_NE(DereferenceInstanceID(persistent.InstanceIDFromPathAndLocalID("loose.assets", 1)), nullptr);
    ASSERT_TRUE(persistent.IsStreamOpen("loose.assets"));

    OperationLog log;
    OperationSet set;
    PreloadManager& manager = GetPreloadManager();
    // Creating the operation also queues it on the global manager, so there is no Enqueue for it
    // here, unlike for the next one.
    UnloadUnusedAssetsOperation* unload = CreateUnloadUnusedAssetsOperation(1);
    ASSERT_NE(unload, nullptr);
    EXPECT_EQ(unload->GetFlag(), 1);
    TestOperation* next = set.Add(log, 1);
    manager.Enqueue(next);
    manager.StartThreadIfNeeded(0);
    WaitForState(*unload, PreloadOperationState::Performed);
    // The stream is closed on the loading thread, before any integration step has run.
    EXPECT_FALSE(persistent.IsStreamOpen("loose.assets"));
    EXPECT_EQ(unload->GetProgress(), 0.0f);
    // The thread waits for the integration: the next operation cannot have
    // been taken.
    EXPECT_EQ(next->GetState(), PreloadOperationState::Pending);

    manager.UpdateIntegration();
    EXPECT_TRUE(unload->IsDone());
    EXPECT_EQ(unload->GetProgress(), 1.0f);
    manager.CompleteAllOperations();
    EXPECT_EQ(log.performed, std::vector<int>{1});
    // Returns the reference that came with the creation; the queue's own went when the operation
    // was integrated.
    unload->Release();
}

TEST_F(PreloadManagerTest, LoadOperationIntegratesTextureLikeObjectsEarlyAndWaitsForUploads)
{
    // Texture and mesh first: they are integrated while the assets still
    // load. The last asset starts an upload.
    std::vector<std::pair<Object*, LocalIdentifierInFileType>> objects = {
        {ProduceObject<StandInTexture2D>(), 1},
        {ProduceObject<StandInMesh>(), 2},
        {MakeAsset("plain", 30), 3},
        {MakeAsset("uploading", 40), 4},
    };
    // Local ids 1 to 4 become ids[0] to ids[3] below, so ids[3] is the asset that starts an
    // upload.
    WriteFile("load.assets", objects);
    PersistentManager& persistent = GetPersistentManager();
    std::vector<int> ids;
    for (LocalIdentifierInFileType localID = 1; localID <= 4; ++localID)
        ids.push_back(persistent.InstanceIDFromPathAndLocalID("load.assets", localID));

    HeldUploadManager uploads;
    uploads.m_UploadingID = ids[3];
    SetAsyncUploadManager(&uploads);
    SubstanceSystem substances;
    SetSubstanceSystem(&substances);

    // The loading thread stops inside the first asset's read.
    Semaphore reached;
    Semaphore resume;
    std::atomic<bool> first{true};
    TestAsset::GetReadHook() = [&] {
        // The exchange lets one read through to the semaphores. The second asset's read finds
        // false and goes on without stopping.
        if (first.exchange(false))
        {
            reached.Signal();
            resume.WaitForSignal();
        }
    };

    LoadOperation* operation = CreateLoadOperation(ids.data(), int(ids.size()));
    ASSERT_NE(operation, nullptr);
    bool completed = false;
    // The owner has to stay alive until the end, because a destroyed owner would get no completion
    // and the flag would stay false.
    operation->SetCoroutineCallback([](Object&, void* flag) { *static_cast<bool*>(flag) = true; },
                                    ProduceObject<TestAsset>(), &completed, nullptr);
    PreloadManager& manager = GetPreloadManager();
    manager.StartThreadIfNeeded(0);
    reached.WaitForSignal();
    // From here until the resume signal the loading thread is parked, so the values checked in
    // between cannot change under the test.
    EXPECT_EQ(substances.GetPendingLoads(), 1);
    // Progress is counted when a read begins: the third of four objects gives 0.9 * 3 / 4 = 0.675.
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f * 3 / 4) << "steps before each read";

    // Runs while the operation is still being performed. The texture and the mesh are taken in
    // now, but the asset whose read is parked cannot be.
    manager.UpdateIntegration();
    EXPECT_NE(FindObjectInIDMap(ids[0]), nullptr);
    EXPECT_NE(FindObjectInIDMap(ids[1]), nullptr);
    EXPECT_EQ(FindObjectInIDMap(ids[2]), nullptr);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(substances.GetPendingLoads(), 0) << "the integration step gives the system its update";

    resume.Signal();
    WaitForState(*operation, PreloadOperationState::Performed);
    // Progress describes the loading and reaches 1 when the reads are over, although integration
    // and the upload are still to come. IsDone is the value that tells whether the operation has
    // finished.
    EXPECT_EQ(operation->GetProgress(), 1.0f);

    // The uploading asset waits for its upload; everything else is in.
    manager.UpdateIntegration();
    auto* plain = ObjectCast<TestAsset>(FindObjectInIDMap(ids[2]));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_Number, 30);
    EXPECT_EQ(plain->m_FinishLoadCount, 1);
    EXPECT_EQ(FindObjectInIDMap(ids[3]), nullptr);
    EXPECT_FALSE(operation->IsDone());
    // The completion must not run while one object still waits for its upload.
    EXPECT_FALSE(completed);

    uploads.m_Complete = true;
    manager.UpdateIntegration();
    auto* uploaded = ObjectCast<TestAsset>(FindObjectInIDMap(ids[3]));
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded->m_FinishLoadCount, 1);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(completed);
    // Both queues gave back their blocks, even the one a queue normally keeps for its producer.
    EXPECT_EQ(operation->GetIntegrationQueue().GetIDFifo().GetBlockCount(), 0);
    EXPECT_EQ(operation->GetIntegrationQueue().GetUploadFifo().GetBlockCount(), 0);
    EXPECT_EQ(persistent.GetActivationQueueSize(), 0u);
    // Each object got exactly one FinishLoad.
    std::vector<int> finished;
    for (const FinishLoadCall& call : GetFinishLoadCalls())
        finished.push_back(call.instanceID);
    // The two assets are missing from this list because they count their own calls, which were
    // checked above. The texture and the mesh appear once each, in file order.
    EXPECT_EQ(finished, (std::vector<int>{ids[0], ids[1]}));
    operation->Release();
}

TEST_F(PreloadManagerTest, IntegrationWaitsWhileTheIntegrationMutexIsBusy)
{
    std::vector<std::pair<Object*, LocalIdentifierInFileType>> objects = {{ProduceObject<StandInTexture2D>(), 1}};
    WriteFile("busy.assets", objects);
    const int id = GetPersistentManager().InstanceIDFromPathAndLocalID("busy.assets", 1);

    IntegrationQueue queue;
    LoadProgress progress;
    queue.AttachTo(progress);
    // Called on the test's own thread, so the queue is already filled when it returns and no state
    // has to be waited for.
    GetPersistentManager().LoadObjectsThreaded(&id, 1, progress);
    ASSERT_FALSE(queue.IsEmpty());

    // Another thread holds the mutex: the step gives up without waiting.
    Semaphore locked;
    Semaphore unlock;
    std::thread holder([&] {
        GetPersistentManager().GetIntegrationMutex().Lock();
        locked.Signal();
        unlock.WaitForSignal();
        GetPersistentManager().GetIntegrationMutex().Unlock();
    });
    locked.WaitForSignal();
    // The budget is unlimited, so the false can come only from the busy mutex and not from lack of
    // time.
    EXPECT_FALSE(queue.IntegrateTimeSliced(PreloadManager::kUnlimitedBudgetMs));
    EXPECT_EQ(FindObjectInIDMap(id), nullptr);
    unlock.Signal();
    // Joining guarantees that the mutex is unlocked before the second attempt, which would
    // otherwise be a race.
    holder.join();

    EXPECT_TRUE(queue.IntegrateTimeSliced(PreloadManager::kUnlimitedBudgetMs));
    EXPECT_NE(FindObjectInIDMap(id), nullptr);
    // A drained queue still keeps a block for its producer, so the memory is handed back
    // explicitly.
    queue.FreeBlocks();
}

TEST(IntegrationQueueFifoTest, CrossesBlocksWithOneProducerAndOneConsumer)
{
    BlockFifo<int> ids(IntegrationQueue::kIDBlockSize);
    // Five full blocks and three entries more, so producer and consumer each cross a block
    // boundary five times.
    const int count = int(ids.GetEntriesPerBlock()) * 5 + 3;
    std::thread producer([&] {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(ids.Push(i));
    });
    int expected = 0;
    int maxBlocks = 0;
    while (expected < count)
    {
        const int* front = ids.Front();
        // An empty queue means just that the producer is behind. The end is known from the count,
        // not from a null front.
        if (front == nullptr)
        {
            Thread::Sleep(0);
            continue;
        }
        ASSERT_EQ(*front, expected);
        ids.Pop();
        ++expected;
        maxBlocks = std::max(maxBlocks, ids.GetBlockCount());
    }
    producer.join();
    EXPECT_TRUE(ids.IsEmpty());
    EXPECT_EQ(ids.Front(), nullptr);
    // Consumed blocks were freed along the way; the last one stays for the
    // producer's next entry.
    EXPECT_EQ(ids.GetBlockCount(), 1);
    ids.FreeBlocks();
    EXPECT_EQ(ids.GetBlockCount(), 0);

    // Upload records: 24 bytes each in 32 KB blocks, still in order after
    // a free and across a boundary.
    BlockFifo<AsyncUploadRecord> uploads(IntegrationQueue::kUploadBlockSize);
    const std::size_t perBlock = uploads.GetEntriesPerBlock();
    // Eight bytes of a block are not available to entries. For 24-byte records in a 32 KB block
    // that leaves (32768 - 8) / 24 = 1365 per block.
    EXPECT_EQ(perBlock, (IntegrationQueue::kUploadBlockSize - 8) / sizeof(AsyncUploadRecord));
    for (std::size_t i = 0; i < perBlock + 2; ++i)
        uploads.Push(AsyncUploadRecord{i, i * 2, std::int32_t(i)});
    EXPECT_EQ(uploads.GetBlockCount(), 2);
    EXPECT_EQ(uploads.GetByteCount(), (perBlock + 2) * sizeof(AsyncUploadRecord));
    for (std::size_t i = 0; i < perBlock + 2; ++i)
    {
        const AsyncUploadRecord* front = uploads.Front();
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(front->uploadHandle1, i * 2);
        EXPECT_EQ(front->instanceID, std::int32_t(i));
        uploads.Pop();
    }
    // The first block was freed when the reader moved past it; the second stays although it is
    // empty.
    EXPECT_EQ(uploads.GetBlockCount(), 1);
}
} // namespace
