/*
 * Covers the path from native code that raises a managed exception to the log entry a failed call
 * leaves behind, and the managed stack traces added to ordinary log entries. Raisers are run
 * through a helper that catches the native carrier and hands back the managed object for its class
 * and message to be compared. The later tests switch single support methods to throwing through
 * the shared support state, then read a log capture to see what survives. A capture sees entries
 * only while it is in scope, so each test that reads the log opens one before the call it checks.
 */
#include "Runtime/Mono/ScriptingExceptions.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"

#include <functional>
#include <thread>

using MonoTests::GetSupportState;

namespace
{
    // What a raiser raised.
    ScriptingExceptionPtr Catch(const std::function<void()>& raise)
    {
        // Only the native carrier type is caught here, so another C++ exception escapes and fails
        // the test. A raiser that returns normally gives null, which the callers assert on before
        // they read the object.
        try
        {
            raise();
        }
        catch (const ThrownScriptingException& thrown)
        {
            return thrown.GetException();
        }
        return nullptr;
    }

    // Namespace and name are joined with a dot, so a class without a namespace would come out with
    // a leading dot. The exception must not be null.
    std::string ClassOf(ScriptingExceptionPtr exception)
    {
        ScriptingClassPtr klass = GetScriptingObjectClass(exception);
        return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
    }
}

using ScriptingExceptionsTest = MonoManagerTest;

TEST_F(ScriptingExceptionsTest, RaisersMakeTheirClassesAndMessages)
{
    // Longer than a raiser's message can be: of these 6000 characters the first 5119 are expected
    // back, so formatting has to cut the text and still raise.
    const std::string longText(6000, 'x');
    struct Case
    {
        const char* name;
        // The lambda in the first row captures longText by reference, so that string has to
        // outlive the table.
        std::function<void()> raise;
        const char* exceptionClass;
        std::string message;
    };
    // Each row runs through the same checks, and most pass their text as a "%s" argument, which
    // shows that arguments are formatted in: "%s of %d" with "missing" and 3 gives "missing of 3".
    // The last two rows take no text from the caller, yet must still leave a non-null message
    // object, even when it is empty.
    const Case kCases[] = {
        {"argument", [&] { RaiseArgumentException("%s", longText.c_str()); }, "System.ArgumentException",
         std::string(5119, 'x')},
        {"null reference", [] { RaiseNullReferenceException("%s of %d", "missing", 3); },
         "System.NullReferenceException", "missing of 3"},
        {"invalid operation", [] { RaiseInvalidOperationException("%s", "no"); }, "System.InvalidOperationException",
         "no"},
        {"invalid cast", [] { RaiseInvalidCastException("%s", "cast"); }, "System.InvalidCastException", "cast"},
        {"security", [] { RaiseSecurityException("%s", "denied"); }, "System.Security.SecurityException", "denied"},
        {"engine", [] { RaiseOrvanException("%s", "engine said no"); }, "OrvanEngine.OrvanException",
         "engine said no"},
        {"for object", [] { RaiseNullReferenceExceptionForObject(); }, "System.NullReferenceException", ""},
        {"not null", [] { CheckScriptingArgumentNotNull(static_cast<const char*>(nullptr)); },
         "System.NullReferenceException", "(null)"},
    };
    for (const Case& c : kCases)
    {
        ScriptingExceptionPtr exception = Catch(c.raise);
        ASSERT_NE(exception, nullptr) << c.name;
        EXPECT_EQ(ClassOf(exception), c.exceptionClass) << c.name;
        ASSERT_NE(exception->m_Message.Get(), nullptr) << c.name;
        EXPECT_EQ(ScriptingStringToUTF8(exception->m_Message.Get()), c.message) << c.name;
    }

    // Kept out of the table because the parameter name is stored in a field of its own. The
    // downcast is unchecked, so the class name is compared as well.
    auto* argumentNull =
        static_cast<System::ArgumentNullException*>(Catch([] { RaiseArgumentNullException("target"); }));
    ASSERT_NE(argumentNull, nullptr);
    EXPECT_EQ(ClassOf(argumentNull), "System.ArgumentNullException");
    EXPECT_EQ(ScriptingStringToUTF8(argumentNull->m_ParamName.Get()), "target");

    // A non-null argument passes through the check and comes back as the same pointer, so the
    // check can be used inside an expression.
    const char* text = "kept";
    EXPECT_EQ(CheckScriptingArgumentNotNull(text), text);
}

TEST_F(ScriptingExceptionsTest, FailedExtractionIsReportedThenAnEmptyEntry)
{
    ScopedLogCapture capture;
    // The script method throws first, then the support method that should turn its exception into
    // text throws too.
    GetSupportState().extractThrows = true;
    ScriptingInvocation invocation(ScriptingFindMethod(MonoTests::GetPlayerClass(), "Throw", 0));
    invocation.m_InstanceIDForExceptionLog = 12;
    invocation.InvokeDefault();

    // The order matters: the error about the extraction comes first, then the entry for the
    // script's own exception. That second entry has no text left, but it keeps its type and the
    // instance id 12.
    std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Couldn't extract exception string from exception (another exception of class "
                                  "'InvalidOperationException' was thrown while processing the stack trace)");
    EXPECT_EQ(entries[0].type, LogType::Error);
    EXPECT_EQ(entries[1].message, "");
    EXPECT_EQ(entries[1].type, LogType::Exception);
    EXPECT_EQ(entries[1].instanceID, 12);
}

TEST_F(ScriptingExceptionsTest, PostprocessingSetsTheProjectFolderOncePerProcess)
{
    std::string first;
    PostprocessScriptingStackTrace("trace", first);
    EXPECT_EQ(first, "stripped:trace");
    // A preset value shows that a throwing postprocess step leaves the output string untouched
    // instead of clearing it.
    std::string second = "unchanged";
    GetSupportState().postprocessThrows = true;
    PostprocessScriptingStackTrace("trace", second);
    EXPECT_EQ(second, "unchanged");
    // Two postprocessing calls have run by now, one of them failing, and the folder was still
    // passed on a single time.
    EXPECT_EQ(MonoTests::GetProjectFolderCallCount(), 1);
}

TEST_F(ScriptingExceptionsTest, LogHookAddsTheManagedStack)
{
    struct Case
    {
        const char* name;
        std::uint32_t mode;
        const char* stackTrace;
        const char* stripped;
    };
    // With mode 0x1 the trace ends in a line naming file and line. Adding 0x4000 leaves that part
    // out, and adding 0x40000 gives no trace at all, stripped or not.
    const Case kCases[] = {
        {"with file and line", 0x1, "at Scripts.Caller ()\n[Player.cs line 7]",
         "stripped:at Scripts.Caller ()\n[Player.cs line 7]"},
        {"bare", 0x1 | 0x4000, "at Scripts.Caller ()", "stripped:at Scripts.Caller ()"},
        {"no trace asked", 0x1 | 0x40000, "", ""},
    };
    for (const Case& c : kCases)
    {
        // Fresh strings for each row, so that the empty result of the last one cannot be text left
        // from an earlier row.
        std::string stripped;
        std::string stackTrace;
        ScriptingLogStackTraceHook(stripped, stackTrace, "Player.cs", 7, c.mode);
        EXPECT_EQ(stackTrace, c.stackTrace) << c.name;
        EXPECT_EQ(stripped, c.stripped) << c.name;
    }

    // A failing support method leaves both traces empty.
    GetSupportState().stackTraceThrows = true;
    std::string stripped;
    std::string stackTrace;
    ScriptingLogStackTraceHook(stripped, stackTrace, "Player.cs", 7, 0x1);
    EXPECT_EQ(stackTrace, "");
    EXPECT_EQ(stripped, "");
}

TEST_F(ScriptingExceptionsTest, LogEntriesGetTracesOnlyOnAttachedThreads)
{
    ScopedLogCapture capture;
    ReportLogEntry("on the main thread", 0, "Player.cs", 3, kLogModeError, 0);
    // Joined at once, so the second entry is complete before the capture is read and the order of
    // the two entries is fixed. The entry itself is still logged from this thread; it only lacks a
    // trace.
    std::thread([] { ReportLogEntry("on a native thread", 0, "Player.cs", 4, kLogModeError, 0); }).join();
    std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].strippedStackTrace, "stripped:at Scripts.Caller ()\n[Player.cs line 3]");
    EXPECT_EQ(entries[1].strippedStackTrace, "");
}

TEST_F(ScriptingExceptionsTest, ManagerInstallsTheHookAndItsDestructionRemovesIt)
{
    ScopedLogCapture capture;
    // The global slot is emptied before the object dies, and the fixture's pointer is cleared
    // after it, so neither is left pointing at a destroyed manager.
    SetGlobalManager(ManagerContext::kMonoManager, nullptr);
    DestroyObjectHighLevel(m_Manager);
    m_Manager = nullptr;
    ReportLogEntry("after the manager", 0, "Player.cs", 3, kLogModeError, 0);
    // Logging goes on without the manager: the entry arrives, with an empty trace.
    ASSERT_EQ(capture.GetEntries().size(), 1u);
    EXPECT_EQ(capture.GetEntries()[0].strippedStackTrace, "");
}

TEST_F(ScriptingExceptionsTest, ThrowingConstructorIsLogged)
{
    ScopedLogCapture capture;
    ScriptingObjectPtr grumpy = NewScriptingObject(MonoTests::GetGrumpyClass());
    ASSERT_NE(grumpy, nullptr);
    ConstructScriptingObjectOrLog(grumpy);
    // A null object adds no entry, so the single one expected below belongs to the throwing
    // constructor. It carries instance id 0, as no object id was given.
    ConstructScriptingObjectOrLog(nullptr);
    std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "not today");
    EXPECT_EQ(entries[0].type, LogType::Exception);
    EXPECT_EQ(entries[0].instanceID, 0);
}
