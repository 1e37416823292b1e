// A coroutine waiting on a download through the delayed-call manager.

#include "Runtime/Files/WWW.h"
#include "Runtime/Files/WWWMemorySource.h"
#include "Runtime/Objects/Tests/FrameManagersTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kUpdatePass = 2;

struct Waiter
{
    int resumed = 0;
    int cleaned = 0;
    Object* resumedFor = nullptr;
};

void Resume(Object* waitingObject, void* userData)
{
    Waiter* waiter = static_cast<Waiter*>(userData);
    ++waiter->resumed;
    waiter->resumedFor = waitingObject;
}

void Cleanup(void* userData)
{
    ++static_cast<Waiter*>(userData)->cleaned;
}

// Fixture with a live object and a download that stays unfinished until a test calls
// FinishTransfer. It is made directly because CreateLocalWWW would return one that has already
// ended.
class WWWWaitTest : public FrameManagersTest
{
protected:
    void SetUp() override
    {
        FrameManagersTest::SetUp();
        m_Object = ProduceObject<StandInGameObject>();
        m_Download = new MemoryWWW("mem://wait", nullptr, -1, {}, false, 0, 0, 0);
    }
    void TearDown() override
    {
        // Gives back the fixture's reference, the last one once the wait has let go of its own.
        m_Download->Release();
        FrameManagersTest::TearDown();
    }

    void NextFrame()
    {
        AdvanceFrame(0.016);
        m_Calls->Update(kUpdatePass);
    }

    Object* m_Object = nullptr;
    MemoryWWW* m_Download = nullptr;
};

TEST_F(WWWWaitTest, ResumesOnceAfterTheDownloadIsDoneAndLetsItGo)
{
    Waiter waiter;
    WWW::CallWhenDone(m_Download, Resume, m_Object, &waiter, Cleanup);
    // One reference is the fixture's, the other belongs to the queued wait.
    EXPECT_EQ(m_Download->GetRefCount(), 2);

    // Polling an unfinished download must leave the wait queued.
    NextFrame();
    NextFrame();
    EXPECT_EQ(waiter.resumed, 0);

    m_Download->FinishTransfer(std::string());
    NextFrame();
    EXPECT_EQ(waiter.resumed, 1);
    EXPECT_EQ(waiter.resumedFor, m_Object);
    EXPECT_EQ(waiter.cleaned, 1);
    EXPECT_EQ(m_Download->GetRefCount(), 1);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);

    // A further frame shows that the finished wait was cancelled rather than polled again.
    NextFrame();
    EXPECT_EQ(waiter.resumed, 1);
}

TEST_F(WWWWaitTest, AWaitWhoseObjectIsGoneIsDroppedWithoutResuming)
{
    Waiter waiter;
    WWW::CallWhenDone(m_Download, Resume, m_Object, &waiter, Cleanup);
    // The object goes before the download ends, so the wait is discarded instead of resumed; the
    // clean-up and the release of its reference still have to happen.
    DestroyObjectHighLevel(m_Object);
    m_Download->FinishTransfer(std::string());
    NextFrame();
    EXPECT_EQ(waiter.resumed, 0);
    EXPECT_EQ(waiter.cleaned, 1);
    EXPECT_EQ(m_Download->GetRefCount(), 1);
}
} // namespace
