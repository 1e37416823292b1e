/*
 * Exercises calls from native code into script methods: building an invocation, filling its
 * arguments, running it and reading back the result or the exception. The script class counts its
 * calls and records what it received, so a test can tell a method that failed from one that was
 * never entered. Argument counts are probed from both sides, with too few, too many and more than
 * the list can hold. Exceptions are followed to the three places they can end up: the caller's
 * slot, the invocation itself and the log.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

using MonoTests::GetPlayerClass;
using MonoTests::GetScriptCalls;

namespace
{
    // A parameter count of -1 accepts any number of parameters, so the tests can name a method
    // without knowing its signature.
    ScriptingMethodPtr PlayerMethod(const char* name)
    {
        return ScriptingFindMethod(GetPlayerClass(), name, -1);
    }

    // Reads the message field directly, so the exception must not be null and must carry a
    // message.
    std::string MessageOf(ScriptingExceptionPtr exception)
    {
        return ScriptingStringToUTF8(exception->m_Message.Get());
    }
}

using ScriptingInvocationTest = MonoManagerTest;

TEST_F(ScriptingInvocationTest, ThrowingMethodKeepsAndLogsItsExceptionOnce)
{
    ScopedLogCapture capture;
    ScriptingInvocation invocation(PlayerMethod("Throw"));
    invocation.m_InstanceIDForExceptionLog = 4242;
    // The exception is delivered twice, in this slot and in the invocation's own field, and both
    // must hold the same object. The log still gets one entry only.
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(invocation.m_Exception, exception);
    EXPECT_EQ(MessageOf(exception), "player failed");
    EXPECT_EQ(GetScriptCalls().throwCalls, 1);

    std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "player failed");
    EXPECT_EQ(entries[0].type, LogType::Exception);
    EXPECT_EQ(entries[0].instanceID, 4242);
    EXPECT_EQ(entries[0].mode, 0x20104u);
    EXPECT_EQ(entries[0].strippedStackTrace, "stripped:at Scripts.Thrower ()");

    // Cleared, the same failure logs nothing but is still kept.
    capture.Clear();
    // A new invocation is used, so the kept exception cannot be a leftover of the first. No slot
    // is passed either, which shows that the field is filled without one.
    ScriptingInvocation quiet(PlayerMethod("Throw"));
    quiet.m_LogException = false;
    EXPECT_EQ(quiet.InvokeDefault(), nullptr);
    EXPECT_NE(quiet.m_Exception, nullptr);
    EXPECT_TRUE(capture.GetEntries().empty());
}

TEST_F(ScriptingInvocationTest, TypedResults)
{
    ScopedLogCapture capture;
    // One slot serves all the calls of this test. It is set by the failing call and must be null
    // again after the successful Add, so a successful call clears an old exception.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation yes(PlayerMethod("ReturnsTrue"));
    EXPECT_TRUE(yes.InvokeBoolean(&exception));
    ScriptingInvocation failing(PlayerMethod("ThrowsForBoolean"));
    // A call that throws has no result to unbox, so the typed form falls back to false. The slot
    // is what tells this apart from a method that returned false.
    EXPECT_FALSE(failing.InvokeBoolean(&exception));
    EXPECT_NE(exception, nullptr);

    ScriptingInvocation add(GetPlayerClass(), "Add");
    add.m_Arguments.AddInt(2);
    add.m_Arguments.AddInt(40);
    EXPECT_EQ(add.InvokeInt(&exception), 42);
    EXPECT_EQ(exception, nullptr);

    // Built by names: the class in the loaded assemblies, then the method.
    ScriptingInvocation byName("Assembly-CSharp.dll", "Scripts", "Player", "ReturnsTrue");
    EXPECT_EQ(byName.m_Method.m_Method, PlayerMethod("ReturnsTrue"));
    // An unknown class leaves the method empty rather than failing in the constructor, and
    // invoking the empty method just gives null.
    ScriptingInvocation missing("Assembly-CSharp.dll", "Scripts", "Nobody", "ReturnsTrue");
    EXPECT_TRUE(missing.m_Method.IsEmpty());
    EXPECT_EQ(missing.InvokeDefault(), nullptr);
}

TEST_F(ScriptingInvocationTest, CheckedInvokeNeedsEveryParameter)
{
    ScopedLogCapture capture;
    ScriptingInvocation invocation(PlayerMethod("TakesTwo"));
    // One argument for a method with two parameters: the check refuses, and the call counter stays
    // at 0 to prove that the method was not entered.
    invocation.m_Arguments.AddInt(7);
    EXPECT_FALSE(invocation.Check());
    EXPECT_EQ(invocation.InvokeChecked(), nullptr);
    EXPECT_EQ(GetScriptCalls().takesTwoCalls, 0);

    // The same invocation becomes valid once the second argument is there, as a refused call does
    // not use up the arguments already added. They arrive in the order they were added: 7, then 9.
    invocation.m_Arguments.AddInt(9);
    EXPECT_TRUE(invocation.Check());
    invocation.InvokeChecked();
    EXPECT_EQ(GetScriptCalls().takesTwoCalls, 1);
    EXPECT_EQ(GetScriptCalls().lastA, 7);
    EXPECT_EQ(GetScriptCalls().lastB, 9);

    // Invoked unchecked with too few arguments, the method is not called:
    // its invoker would read entries that do not exist.
    ScriptingInvocation unchecked(PlayerMethod("TakesTwo"));
    unchecked.m_Arguments.AddInt(1);
    EXPECT_EQ(unchecked.InvokeDefault(), nullptr);
    // The count is still 1 from the checked call above, so the unchecked one added nothing.
    EXPECT_EQ(GetScriptCalls().takesTwoCalls, 1);
    EXPECT_TRUE(capture.Contains("TakesTwo takes 2 arguments but 1 were given"));
}

TEST_F(ScriptingInvocationTest, AdjustToMethodOnlyDropsSurplusArguments)
{
    struct Case
    {
        const char* method;
        int expectedCount;
    };
    // Three arguments go in each time. Throw drops all of them and Add keeps two, while Five keeps
    // three: a list is cut to fit but never padded.
    const Case kCases[] = {{"Throw", 0}, {"Add", 2}, {"Five", 3}};
    for (const Case& c : kCases)
    {
        InvocationArguments arguments;
        arguments.AddInt(1);
        arguments.AddFloat(2.0f);
        arguments.AddBoolean(true);
        arguments.AdjustToMethod(PlayerMethod(c.method));
        EXPECT_EQ(arguments.GetCount(), c.expectedCount) << c.method;
    }
    // A second method from another assembly, with one parameter: three arguments are cut to one,
    // and the list then matches the method.
    ScriptingMethodPtr setProjectFolder =
        FindScriptingMethodByName("OrvanEngine.dll", "OrvanEngine", "StackTraceUtility", "SetProjectFolder");
    InvocationArguments three;
    three.AddInt(1);
    three.AddInt(2);
    three.AddInt(3);
    three.AdjustToMethod(setProjectFolder);
    EXPECT_EQ(three.GetCount(), 1);
    EXPECT_TRUE(three.MatchesMethod(setProjectFolder));
}

TEST_F(ScriptingInvocationTest, EleventhArgumentIsRefusedAndNothingIsCalled)
{
    ScopedLogCapture capture;
    ScriptingInvocation invocation(PlayerMethod("TakesTwo"));
    // Values 0 to 10 make eleven additions. The last is refused, so the count stays at 10 and the
    // list remembers the overflow, which keeps the method from being called with an incomplete
    // list.
    for (int i = 0; i < 11; ++i)
        invocation.m_Arguments.AddInt(i);
    EXPECT_EQ(invocation.m_Arguments.GetCount(), 10);
    EXPECT_TRUE(invocation.m_Arguments.HasOverflowed());
    EXPECT_TRUE(capture.Contains("an invocation takes at most 10 arguments"));
    EXPECT_EQ(invocation.InvokeDefault(), nullptr);
    EXPECT_EQ(GetScriptCalls().takesTwoCalls, 0);
}

TEST_F(ScriptingInvocationTest, RuntimeLevelCallWithoutSlotSwallowsTheException)
{
    ScopedLogCapture capture;
    // Neither an object nor an exception slot is passed. The method does run and throw, but at
    // this level the only signs are the null result and the call counter; logging belongs to the
    // invocation class above it.
    EXPECT_EQ(InvokeScriptingMethodNoArgs(PlayerMethod("Throw"), nullptr, nullptr), nullptr);
    EXPECT_EQ(GetScriptCalls().throwCalls, 1);
    EXPECT_TRUE(capture.GetEntries().empty());
}

namespace
{
    // Hands out wrappers as the bridge would.
    class FixedWrapperSupport : public NoScriptRuntimeSupport
    {
    public:
        // The same wrapper is returned whatever object is asked for, so the test decides exactly
        // which pointer the script should receive.
        ScriptingObjectPtr GetScriptingWrapper(Object&) override { return m_Wrapper; }
        ScriptingObjectPtr m_Wrapper = nullptr;
    };
}

TEST_F(ScriptingInvocationTest, ObjectArgumentIsTheNativeObjectsWrapper)
{
    FixedWrapperSupport support;
    support.m_Wrapper = NewScriptingObject(GetPlayerClass());
    // Installed globally although it lives on this stack frame, so it has to be taken out again
    // before the test returns.
    SetScriptBehaviourSupport(&support);
    Object* native = ProduceObjectOfClass(MonoManager::kClassID);
    InvokeWithObjectArgument(PlayerMethod("Receive"), native);
    EXPECT_EQ(GetScriptCalls().received, support.m_Wrapper);
    // A null native object still leads to a call, with a null argument, as the receive count of 2
    // shows.
    InvokeWithObjectArgument(PlayerMethod("Receive"), nullptr);
    EXPECT_EQ(GetScriptCalls().received, nullptr);
    EXPECT_EQ(GetScriptCalls().receiveCalls, 2);
    SetScriptBehaviourSupport(nullptr);
    DestroyObjectHighLevel(native);
}
