// Script stacks: the frames of routed calls as the stack-trace utility
// formats them, exception texts with their inner exceptions, and the stack
// the engine's log writer attaches to script log entries.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ScriptingStackFrames.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/StackTraceUtility.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Scripting::Ref;

namespace
{
    // Script classes whose calls the runtime routes, so they enter frames.
    class Hero : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Hero)
    public:
        // Neither argument is read by the body. They are there for the frame text, which must list
        // the parameter types as "(String, Int32)".
        static void Act(Ref<System::String> name, std::int32_t times);
        static void Fail();
        static void Warn();

        // These hold 0 until the matching method has run, so a test must make the call first and
        // build its expected text afterwards. Recording them at run time keeps the expectations
        // right when lines of this file move.
        inline static int s_ActLine = 0;
        inline static int s_FailLine = 0;
        inline static int s_WarnLine = 0;
    };

    class Loose : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Loose)
    public:
        static void Step();

        // Step overwrites both strings on each run; read them after the routed call has returned.
        inline static std::string s_Trace;
        inline static std::string s_LoggingTrace;
    };

    // Looks a method up by name alone and takes the first match, so overloads could not be told
    // apart. An unknown name gives nullptr, and the callers pass the result straight on, so the
    // name must be one that was registered.
    ScriptingMethodPtr MethodOf(ScriptingClassPtr klass, const char* name)
    {
        std::vector<ScriptingMethodPtr> methods;
        GetScriptingClassMethods(klass, methods);
        for (ScriptingMethodPtr method : methods)
            if (std::string(ScriptingMethodGetName(method)) == name)
                return method;
        return nullptr;
    }

    void Hero::Act(Ref<System::String>, std::int32_t)
    {
        // Both statements must stay on one source line: the tests compare the line stored in the
        // frame with s_ActLine, and splitting them would put the two one apart.
        s_ActLine = __LINE__; SetScriptingFrameLocation();
        // The call goes through the runtime because a plain C++ call to Loose::Step would enter no
        // frame, and the "Loose:Step ()" line would be absent from the trace.
        InvokeScriptingMethod(MethodOf(Loose::s_ScriptingClass, "Step"), nullptr, nullptr, nullptr);
    }

    void Hero::Fail()
    {
        s_FailLine = __LINE__; SetScriptingFrameLocation();
        // The formatted message becomes "bad input", which the exception and log tests look for.
        RaiseArgumentException("bad %s", "input");
    }

    void Hero::Warn()
    {
        // One location serves all the calls below. Both log entries are therefore expected at
        // s_WarnLine, although they are written from later lines.
        s_WarnLine = __LINE__; SetScriptingFrameLocation();
        OrvanEngine::Debug::LogWarning(NewScriptingString("careful"));
        ScriptingExceptionPtr thrown = nullptr;
        // Handing in &thrown stops the exception here, so Warn goes on to log it. Warn's frame is
        // on the stack when Fail raises, which is why it also shows up in the exception's own
        // trace.
        InvokeScriptingMethod(MethodOf(s_ScriptingClass, "Fail"), nullptr, nullptr, &thrown);
        OrvanEngine::Debug::LogException(thrown);
    }

    // Takes the trace twice: first with just the routed frames, then with a logging method's frame
    // on top.
    void Loose::Step()
    {
        // No location stated here: the frame prints without one.
        s_Trace = ScriptingStringToUTF8(OrvanEngine::StackTraceUtility::ExtractStackTrace().Get());
        // Enters a LogError frame without calling LogError. It has to come after s_Trace is taken,
        // or that trace would begin with this frame too.
        ScriptingFrameScope logging(MethodOf(OrvanEngine::Debug::s_ScriptingClass, "LogError"));
        // The frame needs a location for the check to mean anything: without one, the missing
        // place in s_LoggingTrace would prove nothing.
        SetScriptingFrameLocation();
        const std::string trace = ScriptingStringToUTF8(OrvanEngine::StackTraceUtility::ExtractStackTrace().Get());
        // Keeps the first line with its line break. With no break in the text, find gives npos,
        // npos + 1 wraps to 0 and the result is empty.
        s_LoggingTrace = trace.substr(0, trace.find('\n') + 1);
    }

    // Each test that needs the classes calls this first, so the tests can run alone or in any
    // order. Testing Hero is enough for both classes, since Loose is registered in the same pass.
    void RegisterTraceClasses()
    {
        if (Hero::s_ScriptingClass != nullptr)
            return;
        ScriptingImagePtr image = CreateScriptingImage("StackTraceTests.dll");
        {
            // The inner block ends this builder before the one for Loose begins and frees its name
            // for reuse.
            Scripting::ClassBuilder<Hero> builder(image, "Game", "Hero", GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Act);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Fail);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Warn);
            builder.Register();
        }
        // The empty namespace sets up the case where a frame has to print as "Loose:Step" and not
        // ".Loose:Step".
        Scripting::ClassBuilder<Loose> builder(image, "", "Loose", GetScriptingCorlibClasses().m_Object);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Step);
        builder.Register();
    }

    // Returns the folder with its closing slash: "a/b/Test.cpp" gives "a/b/". The slash matters,
    // because cutting this prefix from a path must leave the bare file name. A path without a
    // slash gives an empty string.
    std::string SourceFolder()
    {
        const std::string file = __FILE__;
        return file.substr(0, file.rfind('/') + 1);
    }
    // The other half of the same split: "a/b/Test.cpp" gives "Test.cpp".
    const std::string kSourceName = std::string(__FILE__).substr(std::string(__FILE__).rfind('/') + 1);
}

TEST(StackTraceUtilityTest, ExtractStackTraceFormatsTheCallersFrames)
{
    using OrvanEngine::StackTraceUtility;
    RegisterTraceClasses();
    // The folder is state shared by all users of the utility. It is set back to null at the end,
    // because the log test below expects full paths.
    StackTraceUtility::SetProjectFolder(NewScriptingString(SourceFolder().c_str()));
    std::int32_t times = 2;
    // A reference argument is passed as the object itself, a value argument by its address.
    void* arguments[] = {NewScriptingString("x"), &times};
    ScriptingExceptionPtr thrown = nullptr;
    InvokeScriptingMethod(MethodOf(Hero::s_ScriptingClass, "Act"), nullptr, arguments, &thrown);
    EXPECT_EQ(thrown, nullptr);

    // Innermost first; no namespace, no leading dot; the project folder cut.
    EXPECT_EQ(Loose::s_Trace, "Loose:Step ()\nGame.Hero:Act (String, Int32) (at " + kSourceName + ":" +
                                  std::to_string(Hero::s_ActLine) + ")\n");
    // A logging class's frame gives no location even when it has one.
    EXPECT_EQ(Loose::s_LoggingTrace, "OrvanEngine.Debug:LogError (Object, Object)\n");
    // Outside any routed call there is nothing to list.
    EXPECT_EQ(ScriptingStringToUTF8(StackTraceUtility::ExtractStackTrace().Get()), "");
    StackTraceUtility::SetProjectFolder(nullptr);
}

TEST(StackTraceUtilityTest, ExceptionTextNamesTheInnermostAndChainsTheTraces)
{
    using OrvanEngine::StackTraceUtility;
    RegisterTraceClasses();
    ScriptingExceptionPtr innermost = nullptr;
    InvokeScriptingMethod(MethodOf(Hero::s_ScriptingClass, "Fail"), nullptr, nullptr, &innermost);
    ASSERT_NE(innermost, nullptr);
    const std::string failTrace = "  at Game.Hero.Fail () [0x00000] in " + std::string(__FILE__) + ":" +
                                  std::to_string(Hero::s_FailLine);
    // The text ends without a line break, so the chained trace below has to add one before its
    // first "Rethrow" line. The check is fatal because later expectations are built from
    // failTrace.
    ASSERT_EQ(ScriptingStringToUTF8(innermost->GetStackTrace().Get()), failTrace);

    // A blank message leaves the class name alone.
    ScriptingExceptionPtr middle =
        NewScriptingException(System::InvalidOperationException::s_ScriptingClass, "  ");
    // This exception and the outer one are put together by hand and not raised, so their traces
    // are exactly the strings set here.
    middle->m_InnerException = innermost;
    middle->m_StackTraceString = NewScriptingString("  at Game.Mid ()");
    Ref<OrvanEngine::OrvanException> outer = OrvanEngine::OrvanException::New(NewScriptingString("outer"), middle);
    outer->m_StackTraceString = NewScriptingString("  at Game.Top ()");

    Ref<System::String> message;
    Ref<System::String> trace;
    StackTraceUtility::ExtractStringFromExceptionInternal(outer, &message, &trace);
    // The message comes from the deepest exception, not from the one passed in. The trace also
    // starts there and works outwards, with a "Rethrow as" line before each wrapper's own frames;
    // the wrapper made with two spaces as its message gets no colon.
    EXPECT_EQ(ScriptingStringToUTF8(message.Get()), "ArgumentException: bad input");
    EXPECT_EQ(ScriptingStringToUTF8(trace.Get()), failTrace +
                                                      "\nRethrow as InvalidOperationException\n  at Game.Mid ()"
                                                      "\nRethrow as OrvanException: outer\n  at Game.Top ()\n");

    // The runtime's frame text comes out of post-processing as a log line.
    StackTraceUtility::SetProjectFolder(NewScriptingString(SourceFolder().c_str()));
    // The leading "  at ", the "[0x00000] in" part and the project folder go, and the remaining
    // "file:line" moves into "(at file:line)".
    EXPECT_EQ(StackTraceUtility::Postprocess(failTrace, true),
              "Game.Hero.Fail () (at " + kSourceName + ":" + std::to_string(Hero::s_FailLine) + ")\n");
    StackTraceUtility::SetProjectFolder(nullptr);

    EXPECT_EQ(Raised([&] { StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, &message, &trace); }),
              "ArgumentException: The exception to describe is null.");
    EXPECT_EQ(Raised([&] {
                  StackTraceUtility::ExtractStringFromExceptionInternal(NewScriptingString("text"), &message, &trace);
              }),
              "ArgumentException: The object to describe is not an exception.");
}

using ScriptLogTest = SceneScriptTest;

TEST_F(ScriptLogTest, LogEntriesCarryTheTidiedScriptStack)
{
    RegisterTraceClasses();
    ScopedLogCapture capture;
    InvokeScriptingMethod(MethodOf(Hero::s_ScriptingClass, "Warn"), nullptr, nullptr, nullptr);
    const std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    // One entry comes from LogWarning and one from LogException. The check is fatal because both
    // are indexed below.
    ASSERT_EQ(entries.size(), 2u);

    // The script's own frame stays with its place; the utility's frame and
    // the native file and line suffix are gone.
    const std::string file = __FILE__;
    // No project folder is set in this test, so places keep the full path.
    EXPECT_EQ(entries[0].message, "careful");
    EXPECT_EQ(entries[0].strippedStackTrace,
              "Game.Hero:Warn () (at " + file + ":" + std::to_string(Hero::s_WarnLine) + ")\n");
    // An exception's entry: the frames it was raised through, then the
    // frames of the place that logged it.
    const std::string warnAt = " (at " + file + ":" + std::to_string(Hero::s_WarnLine) + ")\n";
    EXPECT_EQ(entries[1].message, "ArgumentException: bad input");
    // Warn is listed twice for two reasons. The form with a dot comes from the exception's trace,
    // the form with a colon from the stack at the LogException call.
    EXPECT_EQ(entries[1].strippedStackTrace, "Game.Hero.Fail () (at " + file + ":" +
                                                 std::to_string(Hero::s_FailLine) + ")\nGame.Hero.Warn ()" +
                                                 warnAt + "Game.Hero:Warn ()" + warnAt);
}
