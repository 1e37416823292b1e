// What a script behaviour reaches through "OrvanEngine.dll": delayed
// invokes with their repeat-rate check and case-sensitive names, and
// coroutines that wait in game time on the engine's own yield classes.

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/FrameManagersTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"

#include <gtest/gtest.h>

#include <string>

namespace BehaviourScripts
{
    using Scripting::Ref;

    // The one record all scripts write to, as steps separated by spaces. It outlives a test, so
    // SetUp has to clear it.
    inline std::string s_Steps;

    void Step(const char* step)
    {
        // The first step gets no leading space: "w0" and then "w1" give "w0 w1", which the tests
        // compare as a whole.
        s_Steps += s_Steps.empty() ? step : std::string(" ") + step;
    }

    class Invoked : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Invoked)
    public:
        void Ping() { Step("Ping"); }
        // Not a coroutine itself: it only starts the static body and returns its enumerator as an
        // object. The body takes no arguments, so its frame holds no pointer to the script.
        Ref<System::Object> Waiting() { return WaitingBody(); }

        Ref<System::Object> WaitingRealtime() { return WaitingRealtimeBody(); }

        static Scripting::Enumerator WaitingBody()
        {
            Step("w0");
            // Everything before this yield runs in StartCoroutine, the rest once the wait is over.
            // The two steps around it let a test tell these moments apart.
            co_yield OrvanEngine::WaitForSeconds::New(0.25f);
            Step("w1");
        }

        static Scripting::Enumerator WaitingRealtimeBody()
        {
            Step("r0");
            co_yield OrvanEngine::WaitForSecondsRealtime::New(0.25f);
            Step("r1");
        }
    };

    void Register()
    {
        // The static's initializer runs once per process, so every test's SetUp can call Register
        // without registering the image and class again.
        static const bool s_Done = [] {
            const ScriptingImagePtr image = CreateScriptingImage("BehaviourScripts.dll");
            Scripting::ClassBuilder<Invoked> builder(image, "BehaviourScripts", "Invoked",
                                                     OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, Ping);
            // Scripts are started and invoked by these registered names, so the strings in the
            // tests must match them exactly.
            ORVAN_SCRIPTING_METHOD(builder, Waiting).ReturnsEnumerator();
            ORVAN_SCRIPTING_METHOD(builder, WaitingRealtime).ReturnsEnumerator();
            builder.Register();
            return true;
        }();
        (void)s_Done;
    }
}

namespace
{
    using BehaviourScripts::Invoked;
    using BehaviourScripts::s_Steps;
    using Scripting::NewString;
    using Scripting::Ref;

    class BehaviourApiTest : public SceneScriptTest
    {
    protected:
        void SetUp() override
        {
            BehaviourScripts::Register();
            s_Steps.clear();
            // The stepped clock is installed before the time manager is produced and uninstalled
            // last in TearDown, so it covers the manager's whole use in a test.
            m_Clock.Install();
            SceneScriptTest::SetUp();
            m_Time = static_cast<TimeManager*>(ProduceObjectOfClass(TimeManager::kClassID));
            m_Calls = static_cast<DelayedCallManager*>(ProduceObjectOfClass(DelayedCallManager::kClassID));
            SetGlobalManager(ManagerContext::kTimeManager, m_Time);
            SetGlobalManager(ManagerContext::kDelayedCallManager, m_Calls);
            // Needs both managers, since Frame uses them. It runs one frame without advancing the
            // clock, before the script exists.
            Frame(0.0);
            GameObject& holder = CreateGameObject("Holder", {"Transform"});
            m_Script = Ref<OrvanEngine::GameObject>(static_cast<OrvanEngine::GameObject*>(holder.GetCachedScriptingObject()))
                           ->AddComponent<Invoked>();
            ASSERT_NE(m_Script, nullptr);
            m_Calls->Update(kRunStartupFrame);
        }

        void TearDown() override
        {
            // The fixture lets go of its script reference before the scene that holds the object
            // is torn down.
            m_Script = nullptr;
            DestroyObjectHighLevel(m_Calls);
            SceneScriptTest::TearDown();
            m_Clock.Uninstall();
        }

        // One frame: the clock, the updates, the delayed calls, the frame's end.
        void Frame(double seconds)
        {
            // The clock has to move before AdvanceFrame, or the frame would not see its own step.
            // Delayed calls run after the behaviour updates, so a call that falls due in this
            // frame is made in this frame.
            m_Clock.Advance(seconds);
            m_Time->AdvanceFrame();
            GetBehaviourManager().Update();
            m_Calls->Update(kRunDynamicFrameRate);
            m_Calls->Update(kEndOfFrame);
        }

        SteppedClock m_Clock;
        TimeManager* m_Time = nullptr;
        DelayedCallManager* m_Calls = nullptr;
        Ref<Invoked> m_Script;
    };

    TEST_F(BehaviourApiTest, RepeatRatesAtOrBelowTheLimitAreRefused)
    {
        struct Case
        {
            float repeatRate;
            bool accepted;
        };
        // The limit itself is refused and the next case, just above it, is accepted. Zero is
        // accepted although it lies below the limit, while a negative rate is not.
        const Case cases[] = {{0.00001f, false}, {-1.0f, false}, {0.0000101f, true}, {0.0f, true}};
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.repeatRate);
            // Drops the call left by the case before, so that IsInvoking answers for the current
            // rate alone.
            m_Script->CancelInvoke();
            const std::string raised = Raised([&] { m_Script->InvokeRepeating(NewString("Ping"), 1.0f, test.repeatRate); });
            EXPECT_EQ(raised, test.accepted ? "<nothing raised>"
                                            : "OrvanException: Invoke repeat rate has to be larger than 0.00001F)");
            EXPECT_EQ(m_Script->IsInvoking(NewString("Ping")), test.accepted);
        }
    }

    TEST_F(BehaviourApiTest, InvokeMatchesNamesByCaseAndRunsOnceWhenDue)
    {
        ScopedLogCapture capture;
        // Read before the calls are made, from the same frame time that the loop compares with.
        const double due = m_Time->GetFrameTimeRecord().m_Time + 0.5;
        m_Script->Invoke(NewString("ping"), 0.5f);
        m_Script->Invoke(NewString("Ping"), 0.5f);
        // Ten frames of 0.1 make 1.0 second, well past the 0.5 delay. Five such steps may round to
        // either side of 0.5, so the loop asks the time manager instead of counting frames.
        for (int frame = 0; frame < 10; ++frame)
        {
            Frame(0.1);
            const bool reached = m_Time->GetFrameTimeRecord().m_Time >= due;
            // Only the exact name runs; the other is pending until due, then
            // vanishes without a word.
            EXPECT_EQ(s_Steps, reached ? "Ping" : "") << frame;
            EXPECT_EQ(m_Script->IsInvoking(NewString("ping")), !reached) << frame;
            // Without a name, IsInvoking reports any pending call. It turns false only when both
            // have gone, which happens in the same frame here.
            EXPECT_EQ(m_Script->IsInvoking(), !reached) << frame;
        }
        EXPECT_EQ(s_Steps, "Ping");
        EXPECT_TRUE(capture.GetMessages().empty());
    }

    TEST_F(BehaviourApiTest, CoroutineResumesAfterItsWaitAndOutlivesCancelInvoke)
    {
        const double due = m_Time->GetFrameTimeRecord().m_Time + 0.25;
        // Starting runs the body up to its first yield at once, which is why "w0" is expected
        // below before any frame has passed.
        const Ref<OrvanEngine::Coroutine> routine = m_Script->StartCoroutine(NewString("Waiting"));
        EXPECT_NE(routine, nullptr);
        // Scheduled only to be cancelled. Were it still alive, "Ping" would show up among the
        // steps, and were the coroutine cancelled with it, "w1" would never come.
        m_Script->InvokeRepeating(NewString("Ping"), 0.1f, 0.1f);
        m_Script->CancelInvoke();
        EXPECT_FALSE(m_Script->IsInvoking());
        EXPECT_EQ(s_Steps, "w0");
        for (int frame = 0; frame < 6; ++frame)
        {
            Frame(0.1);
            // With steps of 0.1 the 0.25 wait is over in the third frame, at about 0.3; the
            // remaining frames check that the body does not run again.
            EXPECT_EQ(s_Steps, m_Time->GetFrameTimeRecord().m_Time >= due ? "w0 w1" : "w0") << frame;
        }
        EXPECT_EQ(s_Steps, "w0 w1");
    }

    TEST_F(BehaviourApiTest, RealTimeWaitsIgnoreTheTimeScale)
    {
        // A scale of zero stops scaled game time, so a wait measured in it would never end. The
        // real time still moves by 0.1 a frame and passes 0.25 in the third of the four.
        m_Time->SetTimeScale(0.0f);
        const double due = OrvanEngine::Time::get_realtimeSinceStartup() + 0.25;
        EXPECT_NE(m_Script->StartCoroutine(NewString("WaitingRealtime")), nullptr);
        for (int frame = 0; frame < 4; ++frame)
        {
            Frame(0.1);
            // Resumed in the first frame that finds the time passed.
            const bool passed = OrvanEngine::Time::get_realtimeSinceStartup() >= due;
            EXPECT_EQ(s_Steps, passed ? "r0 r1" : "r0") << frame;
        }
        EXPECT_EQ(s_Steps, "r0 r1");
    }

    TEST_F(BehaviourApiTest, CoroutineStartFailures)
    {
        ScopedLogCapture capture;
        EXPECT_EQ(m_Script->StartCoroutine(NewString("Missing")), nullptr);
        EXPECT_TRUE(capture.Contains("Coroutine 'Missing' couldn't be started!"));
        // The cast selects the overload that takes an enumerator object. A null there raises,
        // whereas an unknown method name above only logs an error and returns null.
        EXPECT_EQ(Raised([&] { m_Script->StartCoroutine(Ref<System::Object>(nullptr)); }),
                  "NullReferenceException: (null)");
        // Neither failed start ran a script step.
        EXPECT_EQ(s_Steps, "");
    }
}
