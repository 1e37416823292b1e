/*
 * Drives a DelayedCallManager by hand, with no player loop: a test queues calls, moves the clock
 * with AdvanceFrame, and runs single passes by handing Update a pass mask. The manager hands each
 * callback its user data, a Call on the test's stack, and the callbacks write what happened to one
 * shared journal. Tests then compare the journal, often with its exact order, and the number of
 * calls still queued. A Call must therefore outlive its queued record for as long as the manager
 * may still run or clean it up.
 */
#include "Runtime/Objects/DelayedCallManager.h"

#include "Runtime/Objects/ComponentUtility.h"

#include "Runtime/Objects/Tests/FrameManagersTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Masks of the player loop's passes.
constexpr int kFixedPass = 1;
// A call runs in a pass when its mode shares a bit with the pass mask. Mode 3 (1 + 2) matches both
// the fixed and the update pass; mode 10 (8 + 2) matches the update pass but not the fixed one,
// since 10 & 1 is 0.
constexpr int kUpdatePass = 2;
constexpr int kStartOfFramePass = 4;
constexpr int kEndOfFramePass = 32;

// What the callbacks did, in order: "run:<name>" or "cleanup:<name>".
std::vector<std::string>& Journal()
{
    // The static outlives a single test, so entries would leak into the next one if SetUp did not
    // clear it.
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

// User data of a queued call. It names the journal entries, sets what the callback returns, and
// can make the callback call back into the manager while a pass is running.
struct Call
{
    std::string name;
    // Handed back to the manager by Record. For a call that does not repeat, 1 asks for the
    // cleanup to run; 0 and 2 do not.
    int result = 0;
    // Runs inside the callback when set.
    void (*action)(Call& call) = nullptr;
    // The action is a plain function pointer, so a lambda stored there cannot capture anything.
    // This and the next two fields carry what it needs.
    DelayedCallManager* manager = nullptr;
    int instanceID = 0;
    Call* other = nullptr;
};

int Record(Object*, void* userData)
{
    Call& call = *static_cast<Call*>(userData);
    // Written before the action runs, so whatever the action triggers lands after this entry, as
    // in "run:first" followed by "cleanup:second".
    Journal().push_back("run:" + call.name);
    if (call.action != nullptr)
        call.action(call);
    return call.result;
}

// A second callback with its own address, which lets a test check that cancelling and querying
// tell calls apart by callback as well as by object.
int OtherCallback(Object*, void* userData)
{
    Journal().push_back("other:" + static_cast<Call*>(userData)->name);
    return 0;
}

void Cleanup(void* userData)
{
    Journal().push_back("cleanup:" + static_cast<Call*>(userData)->name);
}

// Matcher for cancelling and querying: nonzero selects the call. The match data must point to a
// std::string, because the cast is unchecked and the pointer is dereferenced.
int MatchName(void* userData, void* matchData)
{
    return static_cast<Call*>(userData)->name == *static_cast<std::string*>(matchData) ? 1 : 0;
}

class DelayedCallManagerTest : public FrameManagersTest
{
protected:
    void SetUp() override
    {
        FrameManagersTest::SetUp();
        Journal().clear();
        m_Object = ProduceObject<StandInGameObject>();
        // Frames 1 and 2 put the frame clock at 0.02.
        AdvanceFrame(0.0);
        AdvanceFrame(0.0);
    }

    int Count(const std::string& entry) const
    {
        int count = 0;
        for (const std::string& e : Journal())
            count += e == entry ? 1 : 0;
        return count;
    }

    Object* m_Object = nullptr;
};

TEST_F(DelayedCallManagerTest, NextFrameCallRunsInFirstUpdatePassOfNextFrame)
{
    Call call{"wait"};
    m_Calls->Update(kStartOfFramePass);
    m_Calls->Update(kUpdatePass);
    // The delay is zero, so the call is due at once by time; bit 8 of mode 10 is what holds it
    // back until the next frame.
    m_Calls->CallDelayed(&Record, m_Object->GetInstanceID(), &call, &Cleanup, 10, 0.0f, 0.0f);

    // The second update pass of the same frame (after late update) skips it.
    m_Calls->Update(kUpdatePass);
    m_Calls->Update(kEndOfFramePass);
    EXPECT_TRUE(Journal().empty());

    AdvanceFrame(0.016);
    m_Calls->Update(kFixedPass);
    EXPECT_TRUE(Journal().empty());
    m_Calls->Update(kUpdatePass);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"run:wait"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_F(DelayedCallManagerTest, OverdueRepeatingCallCatchesUpInOnePass)
{
    Call call{"tick"};
    // The limit has to allow the 0.35 step below, or the clock would fall short and fewer repeats
    // would be due.
    m_Time->SetMaximumDeltaTime(1.0f);
    m_Calls->CallDelayed(&Record, m_Object->GetInstanceID(), &call, &Cleanup, kRunDynamicFrameRate, 0.0f, 0.1f);
    AdvanceFrame(0.35);
    m_Calls->Update(kUpdatePass);
    // Queued at 0.02 with a rate of 0.1, the call is due at 0.02, 0.12, 0.22 and 0.32. The clock
    // now stands at 0.37, so four runs fit and the next waits for 0.42.
    EXPECT_EQ(Count("run:tick"), 4);
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);

    // Later passes of the same time find nothing due.
    m_Calls->Update(kUpdatePass);
    EXPECT_EQ(Count("run:tick"), 4);
    EXPECT_EQ(Count("cleanup:tick"), 0);

    // A null matcher ignores the user data and cancels by object and callback alone. For this
    // repeating call, cancelling is what finally runs the cleanup.
    m_Calls->CancelCallDelayed(m_Object->GetInstanceID(), &Record, nullptr, nullptr);
    EXPECT_EQ(Count("cleanup:tick"), 1);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_F(DelayedCallManagerTest, RepeatingCallsWithoutPositiveRateRunOncePerPass)
{
    // A rate of zero or less never moves the call into the future; it is due
    // again in the next pass (or the next frame with mode bit 3), never twice
    // in one pass.
    struct Case
    {
        const char* name;
        int mode;
        float rate;
        int runsInTwoPassesOfOneFrame;
        int runsAfterNextFrame;
    };
    // With bit 8 clear, both passes of a frame run the call, giving 2 and then 3. Mode 10 allows
    // one run per frame, giving 1 and then 2.
    const Case cases[] = {
        {"negative rate, every pass", kRunDynamicFrameRate, -1.0f, 2, 3},
        {"negative rate, next frame", 10, -1.0f, 1, 2},
    };
    for (const Case& c : cases)
    {
        Journal().clear();
        Call call{c.name};
        m_Calls->CallDelayed(&Record, m_Object->GetInstanceID(), &call, &Cleanup, c.mode, 0.0f, c.rate);
        AdvanceFrame(0.016);
        m_Calls->Update(kUpdatePass);
        m_Calls->Update(kUpdatePass);
        EXPECT_EQ(Count(std::string("run:") + c.name), c.runsInTwoPassesOfOneFrame) << c.name;
        AdvanceFrame(0.016);
        m_Calls->Update(kUpdatePass);
        EXPECT_EQ(Count(std::string("run:") + c.name), c.runsAfterNextFrame) << c.name;
        // The repeating record points at this iteration's Call, so it must be gone before the loop
        // body ends and that Call is destroyed.
        m_Calls->CancelCallDelayed(m_Object->GetInstanceID(), &Record, nullptr, nullptr);
    }
}

// A rate of zero means one run, after which the record leaves the queue whatever the callback
// returned. Cleanup follows only for a result of exactly 1, so with any other result tried here
// the user data stays the callback's responsibility.
TEST_F(DelayedCallManagerTest, ZeroRateCallRunsOnceAndCleansUpOnResultOne)
{
    struct Case
    {
        const char* name;
        int result;
        bool cleanedUp;
    };
    const Case cases[] = {{"result 1", 1, true}, {"result 0", 0, false}, {"result 2", 2, false}};
    for (const Case& c : cases)
    {
        Journal().clear();
        Call call{c.name, c.result};
        m_Calls->CallDelayed(&Record, m_Object->GetInstanceID(), &call, &Cleanup, 3, 0.0f, 0.0f);
        m_Calls->Update(kUpdatePass);
        m_Calls->Update(kUpdatePass);
        EXPECT_EQ(Count(std::string("run:") + c.name), 1) << c.name;
        EXPECT_EQ(Count(std::string("cleanup:") + c.name), c.cleanedUp ? 1 : 0) << c.name;
        EXPECT_EQ(m_Calls->GetCallCount(), 0u) << c.name;
    }
}

TEST_F(DelayedCallManagerTest, CallQueuedInsidePassRunsInNextMatchingPass)
{
    Call inner{"inner"};
    Call outer{"outer"};
    outer.manager = m_Calls;
    outer.instanceID = m_Object->GetInstanceID();
    outer.other = &inner;
    // The inner call has no delay and a matching mode, so it is already due while the pass that
    // queued it is still running. It must wait all the same; otherwise a callback that requeues
    // itself could keep one pass going forever.
    outer.action = [](Call& self) {
        self.manager->CallDelayed(&Record, self.instanceID, self.other, &Cleanup, kRunDynamicFrameRate, 0.0f, 0.0f);
    };
    Call tail{"tail"};
    m_Calls->CallDelayed(&Record, m_Object->GetInstanceID(), &outer, &Cleanup, kRunDynamicFrameRate, 0.0f, 0.0f);
    // Keeps the pass going past the point where the inner call is queued.
    m_Calls->CallDelayed(&Record, m_Object->GetInstanceID(), &tail, &Cleanup, kRunDynamicFrameRate, 0.0f, 0.0f);

    m_Calls->Update(kUpdatePass);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"run:outer", "run:tail"}));
    m_Calls->Update(kFixedPass);
    // The fixed pass shares no bit with the inner call's mode, so the journal keeps its two
    // entries.
    EXPECT_EQ(Journal().size(), 2u);
    m_Calls->Update(kUpdatePass);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"run:outer", "run:tail", "run:inner"}));
}

TEST_F(DelayedCallManagerTest, PassRunsOnlyDueCallsOfMatchingModeInQueueOrder)
{
    Call first{"first"};
    Call second{"second"};
    Call fixedOnly{"fixed"};
    Call later{"later"};
    const int id = m_Object->GetInstanceID();
    m_Calls->CallDelayed(&Record, id, &first, nullptr, kRunDynamicFrameRate, 0.0f, 0.0f);
    // The negative delay puts the due time a second behind the clock, so only the mode can keep
    // this call out of the update pass.
    m_Calls->CallDelayed(&Record, id, &fixedOnly, nullptr, kRunFixedFrameRate, -1.0f, 0.0f);
    m_Calls->CallDelayed(&Record, id, &second, nullptr, kRunDynamicFrameRate, 0.0f, 0.0f);
    m_Calls->CallDelayed(&Record, id, &later, nullptr, kRunDynamicFrameRate, 0.3f, 0.0f);

    m_Calls->Update(kUpdatePass);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"run:first", "run:second"}));
    m_Calls->Update(kFixedPass);
    EXPECT_EQ(Journal().back(), "run:fixed");
    // Only "later" is left: queued at 0.02 with a delay of 0.3, it is due at 0.32.
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);

    AdvanceFrame(1.0);
    m_Calls->Update(kUpdatePass);
    EXPECT_EQ(Journal().back(), "run:later");
}

TEST_F(DelayedCallManagerTest, DestroyedObjectsCallIsDroppedWithCleanup)
{
    Call call{"orphan"};
    Object* doomed = ProduceObject<StandInGameObject>();
    m_Calls->CallDelayed(&Record, doomed->GetInstanceID(), &call, &Cleanup, kRunDynamicFrameRate, 0.5f, 0.25f);
    // Destroying the object does not take its call out of the queue. The manager notices the
    // missing object once the call comes due at 0.52, so the first pass below leaves the journal
    // empty.
    DestroyObjectHighLevel(doomed);

    m_Calls->Update(kUpdatePass);
    EXPECT_TRUE(Journal().empty());
    // Two steps of 0.3 take the clock from 0.02 to 0.62, past the due time. The call is then
    // dropped without running, and its repeat rate does not requeue it.
    AdvanceFrame(0.3);
    AdvanceFrame(0.3);
    m_Calls->Update(kUpdatePass);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"cleanup:orphan"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_F(DelayedCallManagerTest, DelayedDestructionWaitsForTheManagersNextRun)
{
    Object* doomed = ProduceObject<StandInMaterial>();
    // Read while the object is alive, since the pointer cannot be used for the lookup after the
    // destruction.
    const int id = doomed->GetInstanceID();
    // Even a zero delay only queues a call: the object stays in the ID map until a pass runs.
    DestroyObjectDelayed(doomed, 0.0f);
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
    EXPECT_EQ(FindObjectInIDMap(id), doomed);

    m_Calls->Update(kUpdatePass);
    EXPECT_EQ(FindObjectInIDMap(id), nullptr);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);

    Object* later = ProduceObject<StandInMaterial>();
    DestroyObjectDelayed(later, 0.5f);
    m_Calls->Update(kUpdatePass);
    EXPECT_EQ(FindObjectInIDMap(later->GetInstanceID()), later);
}

TEST_F(DelayedCallManagerTest, CancellingTheNextRecordFromACallbackKeepsThePassIntact)
{
    Call third{"third"};
    Call second{"second"};
    Call first{"first"};
    first.manager = m_Calls;
    first.instanceID = m_Object->GetInstanceID();
    // Removes the record right behind the one being run, the one the pass would visit next. The
    // pass must neither run it nor lose the third call. Matching by name matters, as a null
    // matcher would select the third call too.
    first.action = [](Call& self) {
        std::string target = "second";
        self.manager->CancelCallDelayed(self.instanceID, &Record, &MatchName, &target);
    };
    const int id = m_Object->GetInstanceID();
    m_Calls->CallDelayed(&Record, id, &first, &Cleanup, kRunDynamicFrameRate, 0.0f, 0.0f);
    m_Calls->CallDelayed(&Record, id, &second, &Cleanup, kRunDynamicFrameRate, 0.0f, 0.0f);
    m_Calls->CallDelayed(&Record, id, &third, &Cleanup, kRunDynamicFrameRate, 0.0f, 0.0f);

    m_Calls->Update(kUpdatePass);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"run:first", "cleanup:second", "run:third"}));
}

TEST_F(DelayedCallManagerTest, CancelAndQueryMatchObjectCallbackAndData)
{
    Call a{"a"};
    Call b{"b"};
    Call c{"c"};
    Object* otherObject = ProduceObject<StandInGameObject>();
    const int id = m_Object->GetInstanceID();
    m_Calls->CallDelayed(&Record, id, &a, &Cleanup, 3, 5.0f, 0.0f);
    m_Calls->CallDelayed(&Record, id, &b, &Cleanup, 3, 5.0f, 0.0f);
    m_Calls->CallDelayed(&OtherCallback, id, &c, &Cleanup, 3, 5.0f, 0.0f);
    // Shares its user data with the first call but has no cleanup, so the single "cleanup:a"
    // expected below can come only from the first call.
    m_Calls->CallDelayed(&Record, otherObject->GetInstanceID(), &a, nullptr, 3, 5.0f, 0.0f);

    std::string wanted = "b";
    EXPECT_TRUE(m_Calls->HasDelayedCall(id, &Record, &MatchName, &wanted));
    m_Calls->CancelCallDelayed(id, &Record, &MatchName, &wanted);
    EXPECT_FALSE(m_Calls->HasDelayedCall(id, &Record, &MatchName, &wanted));
    EXPECT_TRUE(m_Calls->HasDelayedCall(id, &Record, nullptr, nullptr));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"cleanup:b"}));

    // Takes the object's remaining calls with either callback: "a" through Record and "c" through
    // OtherCallback.
    m_Calls->CancelCallDelayedEither(id, &Record, &OtherCallback);
    EXPECT_EQ(Count("cleanup:a"), 1);
    EXPECT_EQ(Count("cleanup:c"), 1);
    EXPECT_FALSE(m_Calls->HasDelayedCall(id, &OtherCallback, nullptr, nullptr));
    // The other object's call stays.
    EXPECT_TRUE(m_Calls->HasDelayedCall(otherObject->GetInstanceID(), &Record, nullptr, nullptr));
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
}

TEST_F(DelayedCallManagerTest, ClearAllRunsFinalCallbacksForLiveObjectsAndEveryCleanup)
{
    Call destroyLater{"destroy"};
    Call invoke{"invoke"};
    Call orphan{"orphan"};
    Object* doomed = ProduceObject<StandInGameObject>();
    const int id = m_Object->GetInstanceID();
    // Mode 67 is 64 + 3. Compared with the mode 3 call below, bit 64 is what makes ClearAll run
    // the callback before the cleanup, although the delay of 10 is far from over.
    m_Calls->CallDelayed(&Record, id, &destroyLater, &Cleanup, 67, 10.0f, 0.0f);
    m_Calls->CallDelayed(&Record, id, &invoke, &Cleanup, 3, 10.0f, 0.0f);
    // Has bit 64 as well, but its object is gone by the time of ClearAll, so it gets the cleanup
    // without the callback.
    m_Calls->CallDelayed(&Record, doomed->GetInstanceID(), &orphan, &Cleanup, 67, 10.0f, 0.0f);
    DestroyObjectHighLevel(doomed);

    m_Calls->ClearAll();
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"run:destroy", "cleanup:destroy", "cleanup:invoke", "cleanup:orphan"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_F(DelayedCallManagerTest, QueueingBaseFollowsModeClocks)
{
    // During a fixed step the fixed clock lags the frame clock: a call on
    // both clocks takes the earlier one, a call on neither the active clock.
    AdvanceFrame(0.03);
    // The rest depends on a fixed step being in progress; outside one, the two clocks would not
    // differ in the way tested here.
    ASSERT_TRUE(m_Time->NextFixedStep());
    Call both{"both"};
    Call frameOnly{"frame"};
    const int id = m_Object->GetInstanceID();
    m_Calls->CallDelayed(&Record, id, &both, nullptr, 3, 0.0f, 0.0f);
    m_Calls->CallDelayed(&Record, id, &frameOnly, nullptr, kRunDynamicFrameRate, 0.0f, 0.0f);
    // Still inside the fixed step: only the call on the fixed clock is due.
    m_Calls->Update(kUpdatePass);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"run:both"}));
    // Runs the remaining fixed steps until none is left, which makes the frame clock the active
    // one again and so brings the second call due.
    while (m_Time->NextFixedStep())
    {
    }
    m_Calls->Update(kUpdatePass);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"run:both", "run:frame"}));
}
} // namespace
