/*
 * Runs coroutines on a scripted behaviour under a stepped clock and checks in which frame and pass
 * each step happens. Coroutine bodies and script methods append to one shared log, the fixture's
 * Frame brackets each frame in it with "|" and "end", and the tests compare the joined log with an
 * expected line. The managed classes must be registered before the fixture's SetUp looks them up.
 * Some bodies yield objects held in globals, which a test has to set before it starts the body.
 * The same fixture also serves the tests of script entry points, message sending, component search
 * by managed type and asynchronous operations.
 */
#include "Runtime/Mono/Coroutine.h"

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Runtime/Mono/ComponentSearch.h"

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Mono/ScriptingSendMessage.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/AsyncOperation.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/FrameManagersTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Player/UnusedAssets.h"

#include <string>
#include <thread>
#include <vector>

namespace
{
    using Scripting::Ref;

    // The position of an entry tells which pass ran it: between "Update" and "end" it was the
    // delayed calls after the updates, after "end" it was the end-of-frame pass.
    std::vector<std::string> s_Steps;
    // What the script method Cull destroys.
    GameObject* s_Victim = nullptr;
    // A Coroutine object that scripts keep between calls.
    Ref<System::Object> s_Kept = nullptr;

    // Carries the length of a wait to the engine in m_Seconds, which Seconds() fills in.
    class WaitForSecondsClass : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(WaitForSecondsClass)
    public:
        float m_Seconds;
    };

    // Has no fields: the class of the yielded object alone selects the end-of-frame pass.
    class WaitForEndOfFrameClass : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(WaitForEndOfFrameClass)
    };

    class AsyncOperationClass : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AsyncOperationClass)
    public:
        // The native operation behind the handle. The handle does not own it; the test that
        // creates the operation releases it.
        void* m_Ptr;
    };

    // Work that finishes when the test says so.
    class ManualOperation : public AsyncOperation
    {
    public:
        // Setting m_Done resumes nobody by itself; the test calls InvokeCoroutine afterwards to
        // continue the waiter.
        bool IsDone() const override { return m_Done; }
        float GetProgress() const override { return m_Done ? 1.0f : 0.0f; }
        bool m_Done = false;
    };

    Ref<System::Object> s_Operation = nullptr;

    // The name tells two waiters apart in the log, as a0 and b0. The frame keeps just the pointer
    // across the yield, so callers pass string literals, which outlive any routine.
    Scripting::Enumerator AwaitOperationBody(const char* name)
    {
        s_Steps.push_back(std::string(name) + "0");
        co_yield s_Operation;
        s_Steps.push_back(std::string(name) + "1");
    }

    class CoroutineClass : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(CoroutineClass)
    public:
        // The native Coroutine record. Tests cast it back to read its flags and reference count.
        void* m_Ptr;
    };

    Ref<System::Object> Seconds(float seconds)
    {
        auto* wait = static_cast<WaitForSecondsClass*>(NewScriptingObject(WaitForSecondsClass::s_ScriptingClass));
        wait->m_Seconds = seconds;
        return wait;
    }

    // The co_return is what makes this function a coroutine, since it has no co_yield.
    Scripting::Enumerator EndsAtOnceBody()
    {
        s_Steps.push_back("once");
        co_return;
    }

    // Two yields make three steps: n0 runs inside the start call, n1 and n2 in the two frames that
    // follow.
    Scripting::Enumerator NullStepsBody()
    {
        s_Steps.push_back("n0");
        co_yield nullptr;
        s_Steps.push_back("n1");
        co_yield nullptr;
        s_Steps.push_back("n2");
    }

    Scripting::Enumerator WaitBody(float seconds)
    {
        s_Steps.push_back("w0");
        co_yield Seconds(seconds);
        s_Steps.push_back("w1");
    }

    Scripting::Enumerator EndOfFrameBody()
    {
        s_Steps.push_back("e0");
        co_yield Ref<System::Object>(NewScriptingObject(WaitForEndOfFrameClass::s_ScriptingClass));
        s_Steps.push_back("e1");
    }

    // Whether the second step runs at once, later or not at all depends on the state of the
    // coroutine in s_Kept and on whether it already has a waiter.
    Scripting::Enumerator AwaitKeptBody(const char* name)
    {
        s_Steps.push_back(std::string(name) + "0");
        co_yield s_Kept;
        s_Steps.push_back(std::string(name) + "1");
    }

    // Holds its argument in the coroutine frame until the second step.
    Scripting::Enumerator HoldBody(Ref<System::Object> held)
    {
        // The parameter lives in the coroutine frame across this yield, so while the routine waits
        // its frame holds the reference.
        co_yield nullptr;
        s_Steps.push_back(held.Get() != nullptr ? "held" : "lost");
    }

    // Destructions of the text a routine holds across its wait.
    int s_HeldTextDestroyed = 0;

    // Memory of its own, past the short-string buffer: a frame reclaimed
    // without the destructor would leak it.
    struct HeldText
    {
        std::string text = std::string(100, 't');
        // Counting in the destructor tells a frame that was properly destroyed from one whose
        // memory was merely reclaimed.
        ~HeldText() { ++s_HeldTextDestroyed; }
    };

    Scripting::Enumerator HoldTextBody(float seconds)
    {
        // Declared before the yield and used after it, so the text has to live in the coroutine
        // frame and not on the stack.
        const HeldText held;
        s_Steps.push_back("h0");
        co_yield Seconds(seconds);
        // Logs "h100" when the text is intact after the wait.
        s_Steps.push_back("h" + std::to_string(held.text.size()));
    }

    // Out of line, so that no slot of the test's own frame keeps the
    // enumerator's address for the collector to find there.
    [[gnu::noinline]] ScriptingObjectPtr StartHoldingText(MonoBehaviour& behaviour)
    {
        return behaviour.StartCoroutineFromEnumerator(ScriptingObjectPtr(HoldTextBody(1.0f).Get().Get()));
    }

    class RoutineScript : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RoutineScript)
    public:
        // The native behaviour of this script object; Vanish casts it back to reach the game
        // object.
        void* m_CachedPtr;
        void Update() { s_Steps.push_back("Update"); }
        Ref<System::Object> NullSteps() { return NullStepsBody(); }
        Ref<System::Object> EndsAtOnce() { return EndsAtOnceBody(); }
        void Ping() { s_Steps.push_back("Ping"); }
        void Vanish()
        {
            s_Steps.push_back("Vanish");
            // Destroys the game object whose script method is running at this moment, which the
            // sender has to cope with when the method returns.
            DestroyObject(static_cast<MonoBehaviour*>(m_CachedPtr)->GetGameObjectPtr());
        }
        void Cull()
        {
            s_Steps.push_back("Cull");
            // The global is cleared before the destruction, so a second Cull finds null and does
            // not destroy the same object twice.
            GameObject* victim = s_Victim;
            s_Victim = nullptr;
            if (victim != nullptr)
                DestroyObject(victim);
        }
    };

    // The delayed-call pass that Frame runs between the update methods and the end of the frame.
    constexpr int kUpdatePass = kRunDynamicFrameRate;

    class CoroutineTest : public MonoManagerTest
    {
    protected:
        void SetUp() override
        {
            MonoManagerTest::SetUp();
            s_Steps.clear();
            s_Kept = nullptr;
            // The stepped clock is in place before the time manager is produced and is removed
            // last in TearDown, so time moves only by what Frame adds.
            m_Clock.Install();
            m_Time = static_cast<TimeManager*>(
                Produce(TimeManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
            m_Calls = static_cast<DelayedCallManager*>(
                Produce(DelayedCallManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
            SetGlobalManager(ManagerContext::kTimeManager, m_Time);
            SetGlobalManager(ManagerContext::kDelayedCallManager, m_Calls);
            // Takes a first frame with no time added, before the script exists.
            Frame(0.0);
            m_GameObject = &CreateGameObject("Holder", {"Transform"});
            m_Behaviour = static_cast<MonoBehaviour*>(AddComponent(
                *m_GameObject, MonoBehaviour::kClassID, MonoTests::FindTestClass("Scripts", "Routines")));
            ASSERT_NE(m_Behaviour, nullptr);
            // The first frame's Start.
            m_Calls->Update(kRunStartupFrame);
            // Drops what the opening Frame and the start-up pass have logged, so each test begins
            // with an empty log.
            s_Steps.clear();
        }

        void TearDown() override
        {
            // The script reference goes first, then the holder, then the delayed-call manager.
            // Ending the holder's coroutines takes their pending calls out of that manager, so it
            // must still exist at that point.
            s_Kept = nullptr;
            DestroyObject(m_GameObject);
            DestroyObjectHighLevel(m_Calls);
            MonoManagerTest::TearDown();
            m_Clock.Uninstall();
        }

        // One frame: the clock, the update methods, the delayed calls
        // after them, the end of the frame.
        void Frame(double seconds)
        {
            s_Steps.push_back("|");
            // The clock moves before the frame time is taken, so a wait that ends within the added
            // seconds is due in this same frame.
            m_Clock.Advance(seconds);
            m_Time->AdvanceFrame();
            GetBehaviourManager().Update();
            m_Calls->Update(kUpdatePass);
            s_Steps.push_back("end");
            m_Calls->Update(kEndOfFrame);
        }

        // A further object with its own Routines script, whose Update is logged next to the
        // holder's when a frame runs.
        static GameObject& Scripted(const char* name)
        {
            GameObject& gameObject = CreateGameObject(name, {"Transform"});
            AddComponent(gameObject, MonoBehaviour::kClassID, MonoTests::FindTestClass("Scripts", "Routines"));
            return gameObject;
        }

        // The parameter keeps the enumerator referenced during the call. The result is null when
        // the routine ends in its first step or the game object is inactive.
        ScriptingObjectPtr Start(Scripting::Enumerator enumerator)
        {
            return m_Behaviour->StartCoroutineFromEnumerator(ScriptingObjectPtr(enumerator.Get().Get()));
        }

        // Puts a space between entries but none in front: "n0", "|", "Update" gives "n0 | Update".
        static std::string Joined()
        {
            std::string text;
            for (const std::string& step : s_Steps)
                text += (text.empty() ? "" : " ") + step;
            return text;
        }

        // Counts the coroutines still linked to the behaviour. A finished one is no longer in this
        // list, even while its record lives on for a script that keeps the managed object.
        int CountListed() const
        {
            int count = 0;
            for (Coroutine* c = m_Behaviour->GetFirstCoroutine(); c != nullptr; c = c->m_Next)
                ++count;
            return count;
        }

        SteppedClock m_Clock;
        TimeManager* m_Time = nullptr;
        DelayedCallManager* m_Calls = nullptr;
        GameObject* m_GameObject = nullptr;
        MonoBehaviour* m_Behaviour = nullptr;
    };
}

namespace MonoTests
{
    // The names given here are the ones FindTestClass and the engine look up. Base classes and
    // interfaces come before the classes that name them, so Routines is registered last.
    void RegisterCoroutineTestClasses()
    {
        ScriptingImagePtr engine = FindScriptingImage("OrvanEngine.dll");
        ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        {
            Scripting::ClassBuilder<WaitForSecondsClass> builder(engine, "OrvanEngine", "WaitForSeconds", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Seconds);
            builder.Register();
        }
        Scripting::RegisterClass<WaitForEndOfFrameClass>(engine, "OrvanEngine", "WaitForEndOfFrame", object);
        {
            Scripting::ClassBuilder<AsyncOperationClass> builder(engine, "OrvanEngine", "AsyncOperation", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<CoroutineClass> builder(engine, "OrvanEngine", "Coroutine", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            builder.Register();
        }
        ScriptingImagePtr scripts = FindScriptingImage("Assembly-CSharp.dll");
        // The interface has no C++ class behind it, so it is described by hand; without fields its
        // instance size is just the object header.
        ScriptingClassDefinition marked;
        marked.m_Namespace = "Scripts";
        marked.m_Name = "IMarked";
        marked.m_Flags = kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract;
        marked.m_InstanceSize = std::uint32_t(kScriptingObjectHeaderSize);
        const ScriptingClassPtr markedInterface = RegisterScriptingClass(scripts, marked);
        // An engine component's managed class carries the marker too.
        FindTestClass("OrvanEngine", "RectTransform")->m_Interfaces.push_back(markedInterface);
        Scripting::ClassBuilder<RoutineScript> builder(scripts, "Scripts", "Routines",
                                                       FindTestClass("OrvanEngine", "MonoBehaviour"));
        // Makes a search for IMarked find this script as well as RectTransform.
        builder.Interface(markedInterface);
        ORVAN_SCRIPTING_FIELD(builder, m_CachedPtr);
        ORVAN_SCRIPTING_METHOD(builder, Update);
        ORVAN_SCRIPTING_METHOD(builder, NullSteps);
        ORVAN_SCRIPTING_METHOD(builder, EndsAtOnce);
        ORVAN_SCRIPTING_METHOD(builder, Ping);
        ORVAN_SCRIPTING_METHOD(builder, Vanish);
        ORVAN_SCRIPTING_METHOD(builder, Cull);
        ScriptingClassPtr routines = builder.Register();
        // In C++ both methods return a plain object reference, so their enumerator return type has
        // to be marked separately, after the class is registered.
        MarkReturnsEnumerator(routines, "NullSteps");
        MarkReturnsEnumerator(routines, "EndsAtOnce");
    }
}

namespace
{
    TEST_F(CoroutineTest, StepsResumeAtTheirPassAndFrame)
    {
        struct Case
        {
            const char* name;
            // A function and not a finished enumerator, because an enumerator can be run only
            // once. Lambdas without captures convert to this type, which lets a case fix its
            // seconds.
            Scripting::Enumerator (*body)();
            const char* steps;
        };
        const Case cases[] = {
            {"ending in the first step lists nothing", &EndsAtOnceBody, "once | Update end | Update end"},
            {"null yields step once per frame after the updates", &NullStepsBody,
             "n0 | Update n1 end | Update n2 end"},
            {"zero seconds still waits for the next frame", [] { return WaitBody(0.0f); },
             "w0 | Update w1 end | Update end"},
            {"end of frame resumes in the same frame", &EndOfFrameBody, "e0 | Update end e1 | Update end"},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            s_Steps.clear();
            const ScriptingObjectPtr started = Start(test.body());
            // The start returns null exactly when nothing stays listed, which is the case that
            // ends in its first step.
            EXPECT_EQ(started == nullptr, CountListed() == 0);
            // Two frames cover the longest case, whose n2 comes in the second. For the others the
            // second frame shows that no step runs again.
            Frame(0.1);
            Frame(0.1);
            EXPECT_EQ(Joined(), test.steps);
            EXPECT_EQ(CountListed(), 0);
        }
    }

    TEST_F(CoroutineTest, ObjectOnlyARunningCoroutineHoldsSurvivesOnlyTheHeapWalk)
    {
        // The asset sits on no game object, so once it is passed on, the waiting routine's frame
        // is what refers to it.
        auto* asset = static_cast<MonoBehaviour*>(ProduceObjectOfClass(MonoBehaviour::kClassID));
        asset->SetClass(MonoTests::FindTestClass("Scripts", "AssetScript"), nullptr);
        ASSERT_NE(asset->GetInstance(), nullptr);
        const int assetID = asset->GetInstanceID();
        ASSERT_NE(Start(HoldBody(asset->GetInstance())), nullptr);
        ASSERT_EQ(CountListed(), 1);

        // With true, the reference inside the waiting frame is found and keeps the asset. With
        // false it does not count, and the asset goes although the routine still waits.
        UnloadUnusedAssets(true);
        EXPECT_EQ(FindObjectInIDMap(assetID), asset);
        UnloadUnusedAssets(false);
        EXPECT_EQ(FindObjectInIDMap(assetID), nullptr);
        // The native asset is gone, but the frame still holds the managed object, so the second
        // step logs "held".
        Frame(0.1);
        EXPECT_EQ(Joined(), "| Update held end");
    }

    TEST_F(CoroutineTest, EndingInTheFirstStepReturnsNull)
    {
        // The body runs to its end inside the start call, so neither a list entry nor a delayed
        // call is left behind.
        EXPECT_EQ(Start(EndsAtOnceBody()), nullptr);
        EXPECT_EQ(CountListed(), 0);
        EXPECT_EQ(m_Calls->GetCallCount(), 0u);
        // Started by name, through the method's own result.
        EXPECT_EQ(m_Behaviour->StartCoroutineByName("EndsAtOnce", nullptr), nullptr);
        EXPECT_NE(m_Behaviour->StartCoroutineByName("NullSteps", nullptr), nullptr);
        EXPECT_EQ(CountListed(), 1);
    }

    TEST_F(CoroutineTest, WaitForSecondsResumesInTheFrameThatReachesTheTime)
    {
        // Whether the wait is due is worked out from the manager's own frame time, not from a
        // fixed frame number. Frames of 0.1 give about 0.1, 0.2 and 0.3 after the start, so 0.25
        // is reached in the third.
        const double start = m_Time->GetFrameTime();
        Start(WaitBody(0.25f));
        // The bound ends the loop if the routine never resumes; the count after it then fails.
        for (int frame = 0; frame < 10; ++frame)
        {
            s_Steps.clear();
            Frame(0.1);
            const bool due = m_Time->GetFrameTime() - start >= 0.25;
            EXPECT_EQ(Joined(), due ? "| Update w1 end" : "| Update end");
            if (due)
                break;
        }
        EXPECT_EQ(CountListed(), 0);
    }

    TEST_F(CoroutineTest, YieldingAnotherCoroutine)
    {
        // A finished coroutine yielded continues at once, in the same step.
        s_Kept = m_Behaviour->StartCoroutineFromEnumerator(ScriptingObjectPtr(NullStepsBody().Get().Get()));
        ASSERT_NE(s_Kept, nullptr);
        Frame(0.1);
        Frame(0.1);
        // The record can still be read after the routine has ended because s_Kept keeps the
        // managed object, and with it the record, in use.
        auto* record = static_cast<Coroutine*>(static_cast<CoroutineClass*>(s_Kept.Get())->m_Ptr);
        EXPECT_EQ(record->m_DoneRunning, 1);
        s_Steps.clear();
        Start(AwaitKeptBody("a"));
        // Compared before any frame has run: a1 belongs to the start call itself.
        EXPECT_EQ(Joined(), "a0 a1");

        // A second waiter on a running coroutine logs and never resumes.
        s_Kept = m_Behaviour->StartCoroutineFromEnumerator(ScriptingObjectPtr(NullStepsBody().Get().Get()));
        s_Steps.clear();
        ScopedLogCapture capture;
        // The first waiter takes the only place for a waiter, so the next start logs the error and
        // stays suspended after b0.
        Start(AwaitKeptBody("a"));
        Start(AwaitKeptBody("b"));
        EXPECT_TRUE(capture.Contains("Another coroutine is already waiting for this coroutine!\nCurrently only one "
                                     "coroutine can wait for another coroutine!"));
        // The first frame runs n1. The second runs n2, which ends the routine, and the waiter's a1
        // follows in the same pass. The third shows that b1 does not come.
        Frame(0.1);
        Frame(0.1);
        Frame(0.1);
        EXPECT_EQ(Joined(), "a0 b0 | Update n1 end | Update n2 a1 end | Update end");
    }

    TEST_F(CoroutineTest, DeactivationStopsAllAndDisablingStopsNone)
    {
        Start(NullStepsBody());
        // The log of the next frame lacks "Update", because the behaviour is disabled, yet n1
        // still runs.
        m_Behaviour->SetEnabled(false);
        Frame(0.1);
        EXPECT_EQ(Joined(), "n0 | n1 end");
        m_Behaviour->SetEnabled(true);
        // Deactivating the object empties both the behaviour's list and the delayed calls.
        // Activating it again restores neither, so n2 is not logged afterwards.
        m_GameObject->SetActive(false);
        EXPECT_EQ(CountListed(), 0);
        EXPECT_EQ(m_Calls->GetCallCount(), 0u);
        m_GameObject->SetActive(true);
        s_Steps.clear();
        Frame(0.1);
        EXPECT_EQ(Joined(), "| Update end");
        // An inactive object starts none.
        m_GameObject->SetActive(false);
        ScopedLogCapture capture;
        EXPECT_EQ(Start(NullStepsBody()), nullptr);
        EXPECT_TRUE(capture.Contains("Coroutine couldn't be started because the the game object"));
    }

    TEST_F(CoroutineTest, StoppingByNameEnumeratorAndObject)
    {
        ASSERT_NE(m_Behaviour->StartCoroutineByName("NullSteps", nullptr), nullptr);
        m_Behaviour->StopCoroutineByName("NullSteps");
        // Stopping by enumerator identifies the routine by this very object, so the same reference
        // is used for the start and the stop.
        const Ref<System::Object> enumerator = Ref<System::Object>(NullStepsBody().Get().Get());
        m_Behaviour->StartCoroutineFromEnumerator(enumerator.Get());
        m_Behaviour->StopCoroutineByEnumerator(enumerator.Get());
        const ScriptingObjectPtr kept = Start(WaitBody(1.0f));
        m_Behaviour->StopCoroutine(kept);
        EXPECT_EQ(CountListed(), 0);
        EXPECT_EQ(m_Calls->GetCallCount(), 0u);
        s_Steps.clear();
        // Six frames of 0.3 add up to 1.8 seconds, well past the wait of 1.0. Each frame logs
        // three entries, "|", "Update" and "end", so 6 * 3 = 18 leaves no room for a step of a
        // stopped routine.
        for (int frame = 0; frame < 6; ++frame)
            Frame(0.3);
        EXPECT_EQ(s_Steps.size(), 18u);
    }

    // A routine that holds text across its wait, stopped there by
    // StopCoroutine or by its object's end (as every object ends at exit):
    // once the collector finds its frame unreachable, the main thread
    // destroys the frame, and the text with it. One that ran to its end had
    // its frame destroyed then, and not again.
    TEST_F(CoroutineTest, ARoutineStoppedInItsWaitHandsBackWhatItsLocalsHold)
    {
        enum class End
        {
            StopCoroutine,
            ObjectDestroyed,
            RanToItsEnd,
        };
        struct Case
        {
            const char* name;
            End end;
        };
        const Case cases[] = {
            {"stopped by StopCoroutine", End::StopCoroutine},
            {"its object destroyed", End::ObjectDestroyed},
            {"run to its end", End::RanToItsEnd},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            s_Steps.clear();
            s_HeldTextDestroyed = 0;
            // A holder for each case, so that destroying it leaves the fixture's own behaviour
            // alone.
            GameObject& holder = Scripted("Holder");
            auto* behaviour = holder.QueryComponent<MonoBehaviour>();
            ASSERT_NE(behaviour, nullptr);
            const ScriptingObjectPtr started = StartHoldingText(*behaviour);
            ASSERT_NE(started, nullptr);
            // 0.4 of the 1.0 seconds have passed, so the routine is still in its wait when it is
            // stopped.
            Frame(0.4);
            if (test.end == End::StopCoroutine)
                behaviour->StopCoroutine(started);
            if (test.end == End::ObjectDestroyed)
                DestroyObject(&holder);
            // Brings the total to 1.6 seconds, past the end of the wait. In the destroyed case
            // behaviour and holder are dangling from here on and are not used.
            for (int frame = 0; frame < 3; ++frame)
                Frame(0.4);
            // The log is searched rather than compared whole, because the updates of other scripts
            // are in it too.
            EXPECT_EQ(Joined().find("h0"), 0u);
            EXPECT_EQ(Joined().find("h100") != std::string::npos, test.end == End::RanToItsEnd);
            // Stopping alone does not destroy the frame, so the count is still 0 for the two
            // stopped cases. The routine that ended has already given its text back.
            EXPECT_EQ(s_HeldTextDestroyed, test.end == End::RanToItsEnd ? 1 : 0);
            // The stack may hold a stale copy of the frame's address for a
            // collection or two.
            for (int attempt = 0; attempt < 5 && s_HeldTextDestroyed == 0; ++attempt)
                Coroutine::ReleaseAfterObjectsAreGone();
            // One more collection after the text is gone shows that no frame is destroyed twice.
            Coroutine::ReleaseAfterObjectsAreGone();
            EXPECT_EQ(s_HeldTextDestroyed, 1);
            // In the other case the holder has already been destroyed above.
            if (test.end != End::ObjectDestroyed)
                DestroyObject(&holder);
        }
    }

    TEST_F(CoroutineTest, FinalizedCoroutineIsReleasedOnTheMainThread)
    {
        // s_Kept keeps the managed object reachable, so the test itself decides when its release
        // happens.
        s_Kept = Start(WaitBody(1.0f));
        auto* record = static_cast<Coroutine*>(static_cast<CoroutineClass*>(s_Kept.Get())->m_Ptr);
        ASSERT_NE(record, nullptr);
        // Finalized while still waiting: the last release frees it.
        std::thread finalizer([record] { Coroutine::ReleaseFromManaged(record); });
        finalizer.join();
        // The call on the other thread only leaves a request. The record changes when the main
        // thread processes the releases.
        EXPECT_EQ(record->m_IsReferencedByMono, 1);
        Coroutine::ProcessReleasesFromManaged();
        // The record may still be read here, since the waiting routine keeps it alive without the
        // managed side.
        EXPECT_EQ(record->m_IsReferencedByMono, 0);
        // 1.8 seconds take the routine past its wait to its end. With the managed reference gone
        // that frees the record, so it is not read again before it is assigned anew.
        for (int frame = 0; frame < 6; ++frame)
            Frame(0.3);
        EXPECT_EQ(CountListed(), 0);

        // Finished first: the record stays, done, until finalized.
        s_Kept = Start(NullStepsBody());
        record = static_cast<Coroutine*>(static_cast<CoroutineClass*>(s_Kept.Get())->m_Ptr);
        Frame(0.1);
        Frame(0.1);
        EXPECT_EQ(record->m_DoneRunning, 1);
        // The count no longer holds the record; the managed reference alone keeps it from being
        // freed.
        EXPECT_EQ(record->m_RefCount, 0);
        std::thread later([record] { Coroutine::ReleaseFromManaged(record); });
        later.join();
        // Still readable after the other thread has finished, because the release is only pending.
        EXPECT_EQ(record->m_DoneRunning, 1);
        // Frees the record, so nothing may read it after this.
        Coroutine::ProcessReleasesFromManaged();
    }
}

namespace
{
    using MonoTests::Raised;

    TEST_F(CoroutineTest, ScriptEntryPointsCheckTheirArgumentsFirst)
    {
        const ScriptingObjectPtr self = m_Behaviour->GetInstance();
        // The component at index 0 is the Transform, a valid component wrapper that is not a
        // MonoBehaviour, so it gets past a null check on self and fails the type check.
        const ScriptingObjectPtr transform = InstanceIDToScriptingObject(m_GameObject->GetComponentAtIndex(0).GetInstanceID());
        // The refused starts below do not run it, so the same enumerator can still be started near
        // the end of the test.
        const ScriptingObjectPtr enumerator = ScriptingObjectPtr(NullStepsBody().Get().Get());
        // The null check comes before the behaviour check.
        EXPECT_EQ(Raised([&] { MonoBehaviour_StartCoroutine_Auto(transform, nullptr); }),
                  "NullReferenceException: (null)");
        EXPECT_EQ(Raised([&] { MonoBehaviour_StartCoroutine(transform, nullptr, nullptr); }),
                  "NullReferenceException: (null)");
        EXPECT_EQ(Raised([&] { MonoBehaviour_StartCoroutine_Auto(transform, enumerator); }),
                  "ArgumentException: Coroutines can only be started from a MonoBehaviour");
        EXPECT_EQ(Raised([&] { MonoBehaviour_StopCoroutineViaEnumerator_Auto(transform, enumerator); }),
                  "ArgumentException: Coroutines can only be stopped on a MonoBehaviour");
        EXPECT_EQ(Raised([&] { MonoBehaviour_StopCoroutine_Auto(self, nullptr); }),
                  "NullReferenceException: (null)");

        const ScriptingObjectPtr started = MonoBehaviour_StartCoroutine(self, NewScriptingString("NullSteps"), nullptr);
        ASSERT_NE(started, nullptr);
        MonoBehaviour_StopCoroutine_Auto(self, started);
        EXPECT_EQ(CountListed(), 0);
        {
            ScopedLogCapture capture;
            // A method name that does not exist is logged and gives null; it raises no exception.
            EXPECT_EQ(MonoBehaviour_StartCoroutine(self, NewScriptingString("Missing"), nullptr), nullptr);
            EXPECT_TRUE(capture.Contains("Coroutine 'Missing' couldn't be started!"));
        }
        ASSERT_NE(MonoBehaviour_StartCoroutine_Auto(self, enumerator), nullptr);
        MonoBehaviour_StopAllCoroutines(self);
        EXPECT_EQ(CountListed(), 0);
        // Takes the managed object, not the native record. The release is processed straight away,
        // so none stays pending after the test.
        Coroutine_ReleaseCoroutine(started);
        Coroutine::ProcessReleasesFromManaged();
    }
}

namespace
{
    TEST_F(CoroutineTest, MessagesStopAtDestroyedReceivers)
    {
        // A receiver destroying its own game object ends the sending, which
        // still counts as received.
        GameObject& twice = Scripted("Twice");
        // With two scripts on the object, "Vanish" logged just once shows that the second receiver
        // was not called after the first had destroyed them both.
        AddComponent(twice, MonoBehaviour::kClassID, MonoTests::FindTestClass("Scripts", "Routines"));
        // Taken beforehand, because twice must not be touched once the message has been sent.
        const int twiceID = twice.GetInstanceID();
        EXPECT_TRUE(SendScriptMessage(twice, "Vanish", nullptr));
        EXPECT_EQ(Joined(), "Vanish");
        EXPECT_EQ(FindObjectInIDMap(twiceID), nullptr);

        // A broadcast skips the children destroyed by earlier receivers.
        GameObject& parent = CreateGameObject("Parent", {"Transform"});
        GameObject& first = Scripted("First");
        GameObject& second = Scripted("Second");
        first.QueryTransform()->SetParent(parent.QueryTransform(), TransformParentMode::LocalPositionStays);
        second.QueryTransform()->SetParent(parent.QueryTransform(), TransformParentMode::LocalPositionStays);
        // First receives the message before Second and destroys it, so a second "Cull" in the log
        // would mean that a destroyed child was called.
        s_Victim = &second;
        s_Steps.clear();
        EXPECT_TRUE(BroadcastScriptMessage(parent, "Cull", nullptr));
        EXPECT_EQ(Joined(), "Cull");
        s_Steps.clear();
        // Starts at First itself and goes on to its parent, which has no script, so there is one
        // "Ping".
        EXPECT_TRUE(SendScriptMessageUpwards(first, "Ping", nullptr));
        EXPECT_FALSE(SendScriptMessage(parent, "Ping", nullptr));
        EXPECT_EQ(Joined(), "Ping");
        // First has a Ping method, but below an inactive parent it is not active either, so the
        // broadcast finds no receiver.
        parent.SetActive(false);
        EXPECT_FALSE(BroadcastScriptMessage(parent, "Ping", nullptr));
        DestroyObject(&parent);
    }
}

namespace
{
    // Search requests take the managed type object, not the native class pointer.
    ScriptingObjectPtr TypeOf(const char* nameSpace, const char* name)
    {
        return ScriptingClassGetSystemType(MonoTests::FindTestClass(nameSpace, name));
    }

    TEST_F(CoroutineTest, ComponentSearchByManagedType)
    {
        // An interface finds engine components and scripts alike, in order.
        GameObject& rect = CreateGameObject("Rect", {"RectTransform"});
        auto* script = static_cast<MonoBehaviour*>(
            AddComponent(rect, MonoBehaviour::kClassID, MonoTests::FindTestClass("Scripts", "Routines")));
        ComponentSearchRequest all;
        all.gameObject = &rect;
        all.searchType = TypeOf("Scripts", "IMarked");
        all.includeInactive = true;
        auto* found = reinterpret_cast<ScriptingArrayPtr>(FindComponentsOfManagedType(all));
        // Matches come in component order, the RectTransform in slot 0 and the script added after
        // it in slot 1.
        ASSERT_EQ(GetScriptingArrayLength(found), 2);
        EXPECT_NE(ScriptingArrayGetReference(found, 0), nullptr);
        EXPECT_EQ(ScriptingArrayGetReference(found, 1), script->GetInstance());
        // The request is copied further down as the base of the list search, which then looks at
        // the fixture's own object.
        all.gameObject = m_GameObject;

        // In children: the inactive start is searched, an inactive child is
        // not unless asked.
        GameObject& child = Scripted("Child");
        GameObject& parent = CreateGameObject("Parent", {"Transform"});
        child.QueryTransform()->SetParent(parent.QueryTransform(), TransformParentMode::LocalPositionStays);
        child.SetActive(false);
        ComponentSearchRequest inChildren;
        inChildren.gameObject = &parent;
        inChildren.searchType = TypeOf("Scripts", "Routines");
        inChildren.recursive = true;
        // With a single result the call returns the component itself, or null for none, instead of
        // an array.
        inChildren.singleResult = true;
        EXPECT_EQ(FindComponentsOfManagedType(inChildren), nullptr);
        inChildren.includeInactive = true;
        EXPECT_NE(FindComponentsOfManagedType(inChildren), nullptr);
        // The same child that was passed over below its parent is found when the search starts at
        // it, with inactive objects still excluded.
        inChildren.includeInactive = false;
        inChildren.gameObject = &child;
        EXPECT_NE(FindComponentsOfManagedType(inChildren), nullptr);

        // Into a longer list: the surplus is nulled, the count is the matches.
        auto list = Scripting::NewList<Ref<System::Object>>();
        // Three non-null entries beforehand, so the null checked in slot 2 must have been written
        // by the search.
        for (int i = 0; i < 3; ++i)
            list->Add(Ref<System::Object>(m_Behaviour->GetInstance()));
        ComponentSearchRequest intoList = all;
        intoList.searchType = TypeOf("Scripts", "Routines");
        intoList.resultList = list.Get();
        // The matches go into the list, so the return value is null even though one was found.
        EXPECT_EQ(FindComponentsOfManagedType(intoList), nullptr);
        EXPECT_EQ(list->Count(), 1);
        EXPECT_EQ((*list)[0].Get(), m_Behaviour->GetInstance());
        // Read from the backing array, because index 2 lies beyond the list's new count of 1. An
        // entry left there would keep its object referenced.
        EXPECT_EQ(list->m_Items.Data()[2].Get(), nullptr);

        ComponentSearchRequest noType;
        EXPECT_EQ(MonoTests::Raised([&] { FindComponentsOfManagedType(noType); }),
                  "ArgumentException: Type cannot be null.");
        DestroyObject(&parent);
        DestroyObject(&rect);
    }
}

namespace
{
    TEST_F(CoroutineTest, AnOperationIsYieldedOnce)
    {
        ManualOperation* operation = CreateAsyncOperation<ManualOperation>(kMemDefault);
        ASSERT_NE(operation, nullptr);
        auto* handle = static_cast<AsyncOperationClass*>(NewScriptingObject(AsyncOperationClass::s_ScriptingClass));
        // The script side sees only the handle; the engine reaches the operation through this
        // pointer.
        handle->m_Ptr = operation;
        s_Operation = handle;
        ScopedLogCapture capture;
        Start(AwaitOperationBody("a"));
        // The second waiter is told and continues next frame.
        Start(AwaitOperationBody("b"));
        EXPECT_TRUE(capture.Contains("This asynchronous operation is already being yielded from another coroutine. "
                                     "An asynchronous operation can only be yielded once."));
        Frame(0.1);
        // The first waiter is still suspended, since the operation is not done.
        EXPECT_EQ(Joined(), "a0 b0 | Update b1 end");
        operation->m_Done = true;
        // Resumes the waiter inside this call, so a1 lands after "end" without another frame.
        operation->InvokeCoroutine();
        EXPECT_EQ(Joined(), "a0 b0 | Update b1 end a1");
        EXPECT_EQ(CountListed(), 0);
        // The script reference to the handle is dropped before the operation behind it is
        // released.
        s_Operation = nullptr;
        operation->Release();
    }
}
