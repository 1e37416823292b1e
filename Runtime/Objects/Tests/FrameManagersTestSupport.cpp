#include "Runtime/Objects/Tests/FrameManagersTestSupport.h"

#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <cmath>

void SteppedClock::Install()
{
    SetTimeSinceStartupClock(&SteppedClock::Read, this);
    // The first reading records the base.
    (void)GetTimeSinceStartup();
}

void SteppedClock::Uninstall()
{
    SetTimeSinceStartupClock(nullptr, nullptr);
}

void SteppedClock::Advance(double seconds)
{
    m_Nanoseconds += static_cast<std::uint64_t>(std::llround(seconds * 1e9));
}

std::uint64_t SteppedClock::Read(void* userData)
{
    return static_cast<SteppedClock*>(userData)->m_Nanoseconds;
}

void FrameManagersTest::SetUp()
{
    m_Clock.Install();

    CreateObjectRegistry();
    CreateEventManager();
    // A concrete class for the objects that delayed calls run for.
    StandInGameObject::Register();
    // A plain asset class that the delayed destruction can destroy for real.
    StandInMaterial::Register();
    StartObjectModelClasses();
    FinishObjectModelClasses();

    m_Time = static_cast<TimeManager*>(Produce(TimeManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    m_Calls = static_cast<DelayedCallManager*>(
        Produce(DelayedCallManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    m_Input =
        static_cast<InputManager*>(Produce(InputManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    ASSERT_NE(m_Time, nullptr);
    ASSERT_NE(m_Calls, nullptr);
    ASSERT_NE(m_Input, nullptr);
    SetGlobalManager(ManagerContext::kTimeManager, m_Time);
    SetGlobalManager(ManagerContext::kDelayedCallManager, m_Calls);
    SetGlobalManager(ManagerContext::kInputManager, m_Input);
}

void FrameManagersTest::TearDown()
{
    // The delayed calls go first, while their objects may still be alive.
    DestroyObjectHighLevel(m_Calls);
    StopObjectModel();
    m_Clock.Uninstall();
}

void FrameManagersTest::AdvanceFrame(double seconds)
{
    m_Clock.Advance(seconds);
    m_Time->AdvanceFrame();
}
