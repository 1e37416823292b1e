// The per-thread script frames: entered by routed calls, left on return and
// on unwinding, written into an exception when it is first raised.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ScriptingStackFrames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // A managed class with two static methods that record where they were. The test compares these
    // values with the trace, so no line number is written into the expected text.
    class Climber : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Climber)
    public:
        static void Outer(std::int32_t height);
        static void Inner();

        inline static int s_OuterLine = 0;
        inline static int s_InnerLine = 0;
        inline static int s_FramesInInner = 0;
        inline static std::string s_InnerFile;
    };

    // Finds a method by its exact name among those registered, or yields null. The class has to be
    // registered first, as its class pointer is read here.
    ScriptingMethodPtr MethodOf(const char* name)
    {
        std::vector<ScriptingMethodPtr> methods;
        GetScriptingClassMethods(Climber::s_ScriptingClass, methods);
        for (ScriptingMethodPtr method : methods)
            if (std::string(ScriptingMethodGetName(method)) == name)
                return method;
        return nullptr;
    }

    void Climber::Outer(std::int32_t)
    {
        // Both statements share a line on purpose: the recorded number must equal the line the
        // frame takes from the call. Splitting them would make the expected trace wrong.
        s_OuterLine = __LINE__; SetScriptingFrameLocation();
        ScriptingExceptionPtr thrown = nullptr;
        // Called through the runtime, since a plain C++ call would enter no frame for Inner. The
        // exception comes back in thrown and does not unwind through this call.
        InvokeScriptingMethod(MethodOf("Inner"), nullptr, nullptr, &thrown);
        // Passed on from here: the place of the first raise stays.
        ThrowScriptingException(thrown);
    }

    void Climber::Inner()
    {
        s_InnerLine = __LINE__; SetScriptingFrameLocation();
        // Zero skips no frames, and false asks for no file information, hence the empty file name
        // the test expects.
        const System::Diagnostics::StackTrace trace(0, false);
        s_FramesInInner = trace.FrameCount();
        s_InnerFile = trace.GetFrame(0)->GetFileName();
        // Comes last, because the raise leaves the method and the values above must be stored by
        // then.
        ThrowScriptingException(
            NewScriptingException(System::InvalidOperationException::s_ScriptingClass, "fell"));
    }

    void RegisterClimber()
    {
        // A second registration under the same name would be refused, so a repeated run of the
        // test keeps the first class.
        if (Climber::s_ScriptingClass != nullptr)
            return;
        Scripting::ClassBuilder<Climber> builder(CreateScriptingImage("StackFrameTests.dll"), "RuntimeTests",
                                                 "Climber", GetScriptingCorlibClasses().m_Object);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Outer);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Inner);
        builder.Register();
    }
}

TEST(StackFrameTest, RaisedExceptionCarriesTheRoutedFramesOfItsFirstRaise)
{
    RegisterClimber();
    std::int32_t height = 3;
    // Each entry is the address of a value, here the one Int32 that Outer takes.
    void* arguments[] = {&height};
    ScriptingExceptionPtr thrown = nullptr;
    InvokeScriptingMethod(MethodOf("Outer"), nullptr, arguments, &thrown);

    ASSERT_NE(thrown, nullptr);
    ASSERT_NE(thrown->GetStackTrace(), nullptr);
    const std::string file = __FILE__;
    // The innermost frame comes first. Inner's line is where the exception was first raised, and
    // Outer's is the location it set before calling on, which shows that raising it again in Outer
    // did not replace the trace.
    EXPECT_EQ(ScriptingStringToUTF8(thrown->GetStackTrace().Get()),
              "  at RuntimeTests.Climber.Inner () [0x00000] in " + file + ":" + std::to_string(Climber::s_InnerLine) +
                  "\n  at RuntimeTests.Climber.Outer (Int32) [0x00000] in " + file + ":" +
                  std::to_string(Climber::s_OuterLine));
    // Both frames were seen from inside; file names only when asked for.
    EXPECT_EQ(Climber::s_FramesInInner, 2);
    EXPECT_EQ(Climber::s_InnerFile, "");
    // Unwinding left every frame.
    EXPECT_TRUE(CaptureScriptingStackFrames(0).empty());

    // Outside any frame a location has nowhere to go and a raise records
    // no trace.
    SetScriptingFrameLocation();
    try
    {
        // No routed call surrounds this raise, so it arrives as a C++ exception instead of through
        // an out parameter.
        ThrowScriptingException(NewScriptingException(System::InvalidOperationException::s_ScriptingClass, "x"));
    }
    catch (const ThrownScriptingException& outside)
    {
        EXPECT_EQ(outside.GetException()->GetStackTrace(), nullptr);
    }
}
