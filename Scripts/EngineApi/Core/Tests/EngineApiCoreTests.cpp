// The engine API's script logic in "OrvanEngine.dll": the engine object
// null and equality rules, the instance id read from the native object, the
// coroutine step and call by name, the script log.

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/StackTraceUtility.h"
#include "Scripts/EngineApi/Core/SystemClasses.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    // The list is built on first use, so AddInternalCallFake can be called while globals of other
    // source files are still being initialised, whatever their order.
    std::vector<std::pair<const char*, InternalCallFunction>>& Fakes()
    {
        static std::vector<std::pair<const char*, InternalCallFunction>> fakes;
        return fakes;
    }

    void RegisterEngineCallsThenFakes()
    {
        // The engine's own calls go first, so a fake that shares a name with one of them is
        // registered after it.
        RegisterEngineInternalCalls();
        for (const auto& [name, function] : Fakes())
            RegisterInternalCall(name, function);
    }
} // namespace

// Returns a value so that a global's initialiser can make the call before main. A fake has to be
// added before the runtime registers its calls, since the list is read at that point. The name is
// kept as a pointer, so it must stay valid; a string literal does.
bool AddInternalCallFake(const char* name, void (*function)())
{
    Fakes().emplace_back(name, reinterpret_cast<InternalCallFunction>(function));
    return true;
}

namespace
{
    using OrvanEngine::Object;
    using Scripting::Ref;

    // Starts the scripting runtime once for the whole process and stops it after the last test.
    // The tests therefore share one domain and the static state of the script classes, and those
    // that change such state put it back.
    class EngineApiEnvironment : public testing::Environment
    {
    public:
        // The scene loading test's children start a whole player, which
        // starts the runtime itself.
        static bool InPlayerChild() { return std::getenv("ORVAN_TWO_SCENES_HOME") != nullptr; }

        void SetUp() override
        {
            if (InPlayerChild())
                return;
            // Handed over before the runtime starts, so that the engine calls and the fakes are
            // known when it registers them.
            SetScriptingInternalCallRegistration(&RegisterEngineCallsThenFakes);
            static const char* const kArguments[] = {"EngineApiCoreTests"};
            // The path is relative, so the tests depend on the directory they are started in. A
            // fatal failure here makes GoogleTest skip the tests instead of running them without a
            // runtime.
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
            ASSERT_NE(LoadScriptingAssembly("OrvanEngine"), nullptr);
        }
        void TearDown() override
        {
            // The same condition as in SetUp, so a child process does not stop a runtime it did
            // not start here.
            if (!InPlayerChild())
                CleanupScriptingRuntime();
        }
    };

    // Registered while globals are initialised, which is before RUN_ALL_TESTS as GoogleTest
    // requires. GoogleTest owns and deletes the environment; the variable exists to make the call
    // happen.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineApiEnvironment);

    // A wrapper bound to a stand-in native object: the bytes where engine
    // objects keep their instance id.
    struct NativeStandIn
    {
        // Takes up the first 8 bytes on a 64-bit platform, which puts m_InstanceID at offset 8,
        // the value the instance id test expects in s_InstanceIdOffset.
        void* m_VirtualTable;
        std::int32_t m_InstanceID;
    };

    Ref<Object> NewWrapper(NativeStandIn* native)
    {
        auto* wrapper = static_cast<Object*>(NewScriptingObject(Object::s_ScriptingClass));
        wrapper->m_NativePointer.m_Value = reinterpret_cast<std::intptr_t>(native);
        return wrapper;
    }

    // The exception class's name and message of what the call raised; empty
    // when it raised nothing.
    template <class Call>
    std::string Raised(Call call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            // Just script exceptions are turned into text; any other C++ exception passes through
            // and fails the test.
            const ScriptingExceptionPtr exception = thrown.GetException();
            // The class name comes without its namespace, as in "FormatException: Input string was
            // not in a correct format."
            return std::string(ScriptingClassGetName(GetScriptingObjectClass(exception))) + ": " +
                   ScriptingStringToUTF8(exception->m_Message.Get());
        }
        return std::string();
    }

    // Yields twice and then ends, so its steps answer true, true and false.
    Scripting::Enumerator TwoSteps()
    {
        co_yield nullptr;
        co_yield nullptr;
    }

    std::uint8_t Step(Ref<System::Object> enumerator)
    {
        // Starts at 7, which is neither answer, so a call that stores nothing shows up as a wrong
        // result.
        std::uint8_t result = 7;
        OrvanEngine::SetupCoroutine::InvokeMoveNext(enumerator,
                                                    Scripting::NativeInt{reinterpret_cast<std::intptr_t>(&result)});
        return result;
    }
}

TEST(EngineObjectTest, DestroyedWrappersEqualNullButNotEachOther)
{
    NativeStandIn native{nullptr, 42};
    const Ref<Object> live = NewWrapper(&native);
    const Ref<Object> dead = NewWrapper(nullptr);
    const Ref<Object> otherDead = NewWrapper(nullptr);
    struct Case
    {
        const char* name;
        const Object* left;
        const Object* right;
        bool equal;
    };
    // Against null, what counts is whether the wrapper still has a native object. Between two
    // wrappers it is identity: dead and otherDead both hold a zero pointer and still differ, while
    // dead equals itself.
    const Case cases[] = {
        {"both null", nullptr, nullptr, true},
        {"live against null", live.Get(), nullptr, false},
        {"null against live", nullptr, live.Get(), false},
        {"dead against null", dead.Get(), nullptr, true},
        {"null against dead", nullptr, dead.Get(), true},
        {"two dead wrappers", dead.Get(), otherDead.Get(), false},
        {"a wrapper with itself", dead.Get(), dead.Get(), true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Object::CompareEngineObjects(test.left, test.right), test.equal);
    }
    EXPECT_TRUE(Object::IsAlive(live.Get()));
    EXPECT_FALSE(Object::IsAlive(dead.Get()));
    EXPECT_FALSE(Object::IsAlive(nullptr));
}

TEST(EngineObjectTest, InstanceIdIsReadFromTheNativeObject)
{
    NativeStandIn native{nullptr, 1234};
    EXPECT_EQ(NewWrapper(&native)->GetInstanceID(), 1234);
    // The 8 is the size of the pointer in front of the id, so this holds for 64-bit builds.
    EXPECT_EQ(Object::s_InstanceIdOffset, 8);
    // The id is changed in the native bytes and read through a new wrapper, which shows that it
    // comes from there. Negative ids keep their sign.
    native.m_InstanceID = -6;
    EXPECT_EQ(NewWrapper(&native)->GetInstanceID(), -6);
    // Without a native object the answer is 0 and nothing is read.
    EXPECT_EQ(NewWrapper(nullptr)->GetInstanceID(), 0);
}

TEST(EngineObjectTest, InstantiatingNothingIsAnArgumentError)
{
    EXPECT_EQ(Raised([] { Object::Instantiate(nullptr); }),
              "ArgumentException: The Object you want to instantiate is null.");
}

TEST(SetupCoroutineTest, InvokeMoveNextStoresEachStepsAnswer)
{
    const Ref<System::Object> enumerator = TwoSteps();
    // The first two steps stop at a yield and store 1. The third runs off the end of TwoSteps and
    // stores 0.
    EXPECT_EQ(Step(enumerator), 1);
    EXPECT_EQ(Step(enumerator), 1);
    EXPECT_EQ(Step(enumerator), 0);
    // A zero address is reported as a script exception instead of being written to.
    EXPECT_EQ(Raised([&] { OrvanEngine::SetupCoroutine::InvokeMoveNext(enumerator, Scripting::NativeInt{0}); }),
              "ArgumentException: The result address of a coroutine step is null.");
}

TEST(SetupCoroutineTest, InvokeMemberCallsTheTargetsMethodByName)
{
    // Any object's class is searched, base classes included; a boxed value
    // argument reaches a value parameter unboxed.
    const Ref<System::Object> target = NewScriptingObject(OrvanEngine::WaitForSeconds::s_ScriptingClass);
    EXPECT_EQ(Raised([&] {
                  OrvanEngine::SetupCoroutine::InvokeMember(target, NewScriptingString("Vanish"), nullptr);
              }),
              "MissingMethodException: Method 'Vanish' not found.");
    const float seconds = 2.5f;
    // ".ctor" is the name .NET gives constructors. Called by name on an object that already
    // exists, it leaves a visible trace: the float it receives ends up in m_Seconds. A boxed
    // argument passed on without unboxing would not arrive as 2.5.
    OrvanEngine::SetupCoroutine::InvokeMember(target, NewScriptingString(".ctor"),
                                              BoxScriptingValue(GetScriptingCorlibClasses().m_Single, &seconds));
    EXPECT_EQ(static_cast<OrvanEngine::WaitForSeconds*>(target.Get())->m_Seconds, 2.5f);
}

TEST(DebugTest, LogWritesTheMessagesText)
{
    ScopedLogCapture capture;
    OrvanEngine::Debug::Log(Ref<System::Object>(NewScriptingString("from a script")));
    // A null message is logged as the word "Null", and an object without a text of its own by its
    // full class name.
    OrvanEngine::Debug::Log(Ref<System::Object>(nullptr));
    OrvanEngine::Debug::LogWarning(Ref<System::Object>(OrvanEngine::WaitForSeconds::New(1.0f)));
    const auto entries = capture.GetEntries();
    // Asserted because the lines below index the entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "from a script");
    EXPECT_EQ(entries[1].message, "Null");
    EXPECT_EQ(entries[2].message, "OrvanEngine.WaitForSeconds");
    EXPECT_EQ(entries[2].type, LogType::Warning);
}

namespace
{
    using OrvanEngine::Debug;
    using OrvanEngine::LogArguments;

    Ref<System::Object> Text(const char* utf8)
    {
        return Ref<System::Object>(NewScriptingString(utf8));
    }

    // Builds the script array that the format calls take, in the order given; an empty list gives
    // an array of length 0.
    LogArguments Arguments(std::initializer_list<Ref<System::Object>> values)
    {
        LogArguments arguments = LogArguments::New(std::intptr_t(values.size()));
        std::intptr_t index = 0;
        for (const Ref<System::Object>& value : values)
            arguments[index++] = value;
        return arguments;
    }

    // Sets the message directly and calls no constructor, so a test gets an exception with exactly
    // this text and can hang inner exceptions on it.
    Ref<System::Exception> NewException(const char* message)
    {
        auto* exception = static_cast<OrvanEngine::OrvanException*>(
            NewScriptingObject(OrvanEngine::OrvanException::s_ScriptingClass));
        exception->m_Message = NewScriptingString(message);
        return exception;
    }

    // Fetched anew on each call, so the result follows Debug::ResetLogger. The cast holds as long
    // as Debug's logger is the engine's own Logger class.
    OrvanEngine::Logger& TheLogger()
    {
        return *static_cast<OrvanEngine::Logger*>(Debug::get_logger().Get());
    }

    // Each test starts with a fresh logger: enabled, filtering at Log.
    class LoggerTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Comes before the warm-up, so the exception below passes through an enabled logger
            // with the default filter.
            Debug::ResetLogger();
            // The bridge's first exception report resolves its classes and
            // logs what this test assembly lacks; keep that out of captures.
            static const bool s_Warm = [] {
                // A static initialiser runs once per process, so the first test of this fixture
                // pays for the warm-up and later ones skip it. The capture ends with the lambda
                // and takes the extra messages with it.
                ScopedLogCapture quiet;
                Debug::LogException(NewException("warm"));
                return true;
            }();
            (void)s_Warm;
        }
        // Also resets afterwards, because the logger is shared by the process and tests outside
        // this fixture, such as DebugTest, log through it too.
        void TearDown() override { Debug::ResetLogger(); }
    };
}

TEST_F(LoggerTest, FreshLoggerIsEnabledAndFiltersAtLog)
{
    EXPECT_TRUE(TheLogger().logEnabled);
    EXPECT_EQ(TheLogger().filterLogType, OrvanEngine::LogType::Log);
    // Two calls without a reset between them must give the same logger object, or settings made
    // through one would be lost to the other.
    EXPECT_EQ(Debug::get_logger().Get(), Debug::get_logger().Get());
    TheLogger().logEnabled = false;
    Debug::ResetLogger();
    EXPECT_TRUE(TheLogger().logEnabled);
}

TEST_F(LoggerTest, FilterDropsLessSevereMessagesButNeverExceptions)
{
    struct Case
    {
        const char* name;
        bool enabled;
        OrvanEngine::LogType filter;
        std::vector<std::string> logged;
    };
    // The filter lets through messages at least as severe as itself: at Error both warnings go and
    // "error" stays. Exceptions pass every filter in the table, but logEnabled set to false stops
    // them as well, so the last case expects nothing.
    const Case cases[] = {
        {"filter at Log", true, OrvanEngine::LogType::Log, {"log", "warning", "format warning", "error", "boom"}},
        {"filter at Warning", true, OrvanEngine::LogType::Warning, {"warning", "format warning", "error", "boom"}},
        {"filter at Error", true, OrvanEngine::LogType::Error, {"error", "boom"}},
        {"disabled", false, OrvanEngine::LogType::Log, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Both settings are written for each case, so none inherits them from the one before.
        TheLogger().logEnabled = test.enabled;
        TheLogger().filterLogType = test.filter;
        ScopedLogCapture capture;
        Debug::Log(Text("log"));
        Debug::LogWarning(Text("warning"));
        // The formatted variant has to obey the same filter as the plain one, so it appears and
        // disappears together with "warning".
        Debug::LogWarningFormat(nullptr, NewScriptingString("format {0}"), Arguments({Text("warning")}));
        Debug::LogError(Text("error"));
        Debug::LogException(NewException("boom"));
        std::vector<std::string> logged;
        // An exception is recognised by its type and entered as "boom", so its exact log text does
        // not matter here. This LogType is the native log's enum, a different type from the
        // OrvanEngine::LogType used for the filter.
        for (const auto& entry : capture.GetEntries())
            logged.push_back(entry.type == LogType::Exception ? "boom" : entry.message);
        EXPECT_EQ(logged, test.logged);
    }
}

TEST_F(LoggerTest, HandlerFormatsCompositeText)
{
    // Null arguments are empty; the logger's own texts keep the message
    // unchanged, braces included.
    struct Case
    {
        const char* format;
        std::vector<const char*> arguments;
        const char* text;
    };
    // Arguments are picked by index, and doubled braces give one. A width of 4 pads "ab" on the
    // left to "  ab", and -4 pads it on the right to "ab  ". The N2 format has no effect on "7"
    // because the argument is a string, not a number, so no decimals appear.
    const Case cases[] = {
        {"{1} then {0}", {"a", "b"}, "b then a"},
        {"{{literal}} {0}", {"x"}, "{literal} x"},
        {"[{0,4}|{0,-4}]", {"ab"}, "[  ab|ab  ]"},
        {"{0:N2}!", {"7"}, "7!"},
        {"<{0}>", {nullptr}, "<>"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.format);
        LogArguments arguments = LogArguments::New(std::intptr_t(test.arguments.size()));
        // Null entries are kept as null references, so the "<{0}>" case reaches the formatter with
        // a real null and not with an empty string.
        for (std::size_t i = 0; i < test.arguments.size(); ++i)
            arguments[std::intptr_t(i)] = test.arguments[i] != nullptr ? Text(test.arguments[i]) : nullptr;
        ScopedLogCapture capture;
        Debug::LogWarningFormat(nullptr, NewScriptingString(test.format), arguments);
        ASSERT_EQ(capture.GetMessages(), std::vector<std::string>{test.text});
    }
    ScopedLogCapture capture;
    // Log does not treat its message as a format, so "{0}" stays even though there is no argument
    // to fill it.
    Debug::Log(Text("{0} stays"));
    TheLogger().Log(NewScriptingString("Tag"), Text("tagged"));
    // A null message after a tag reads "Null", unlike a null format argument, which comes out
    // empty.
    TheLogger().LogError(NewScriptingString("Tag"), nullptr);
    // The extra parentheses keep the preprocessor from splitting the list at its commas into
    // several macro arguments.
    EXPECT_EQ(capture.GetMessages(), (std::vector<std::string>{"{0} stays", "Tag: tagged", "Tag: Null"}));
}

TEST_F(LoggerTest, MalformedFormatsRaiseFormatErrors)
{
    // One argument makes 0 the sole valid index, so {1} is well formed but out of range and gets
    // its own message.
    EXPECT_EQ(Raised([] { Debug::LogWarningFormat(nullptr, NewScriptingString("{1}"), Arguments({Text("a")})); }),
              "FormatException: Index (zero based) must be greater than or equal to zero and less than the size of "
              "the argument list.");
    // In turn: an opening brace with nothing after it, a closing brace alone, an index that is no
    // number, an item that is not closed, and a comma without a width.
    for (const char* format : {"{", "}", "{x}", "{0", "{0,}"})
    {
        SCOPED_TRACE(format);
        EXPECT_EQ(Raised([&] { Debug::LogWarningFormat(nullptr, NewScriptingString(format), Arguments({Text("a")})); }),
                  "FormatException: Input string was not in a correct format.");
    }
    // A missing argument array is an error of its own, distinct from an array that is too short.
    EXPECT_EQ(Raised([] { Debug::LogWarningFormat(nullptr, NewScriptingString("{0}"), nullptr); }),
              "ArgumentNullException: ");
}

TEST_F(LoggerTest, DestroyedContextIsLoggedWithoutAnId)
{
    ScopedLogCapture capture;
    // The context is a real reference whose native object is gone. Logging must accept it and
    // report id 0, as for no object at all.
    Debug::LogWarning(Text("from a dead object"), NewWrapper(nullptr));
    Debug::LogException(NewException("boom"), NewWrapper(nullptr));
    const auto entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].instanceID, 0);
    EXPECT_EQ(entries[0].type, LogType::Warning);
    EXPECT_EQ(entries[1].instanceID, 0);
}

TEST(EngineObjectTest, DeadWrapperStaysAUsableReference)
{
    // Equals takes anything that is not an engine object as null; the hash
    // is the wrapper's and survives the native object's death.
    NativeStandIn native{nullptr, 42};
    const Ref<Object> wrapper = NewWrapper(&native);
    const Ref<Object> other = NewWrapper(&native);
    // Taken while the native object is alive and compared again after its death: a wrapper used as
    // a key in a hash table must still be found.
    const std::int32_t hash = wrapper->GetHashCode();
    const std::int32_t number = 5;
    const Ref<System::Object> boxed = BoxScriptingValue(GetScriptingCorlibClasses().m_Int32, &number);
    const Ref<System::Object> text = NewScriptingString("x");
    EXPECT_TRUE(Object::op_Implicit(wrapper));
    EXPECT_FALSE(wrapper->Equals(nullptr));
    EXPECT_FALSE(wrapper->Equals(text));
    EXPECT_FALSE(wrapper->Equals(boxed));
    // Both wrappers point to the same native object with id 42 and are still unequal, since
    // wrappers are compared by identity and not by id.
    EXPECT_FALSE(wrapper->Equals(Ref<System::Object>(other)));
    EXPECT_TRUE(wrapper->Equals(Ref<System::Object>(wrapper)));
    EXPECT_TRUE(Object::HasNativeObject(wrapper.Get()));

    // Clearing the pointer is how the test destroys the native object: the wrappers stay, and
    // their link is gone.
    wrapper->m_NativePointer.m_Value = 0;
    other->m_NativePointer.m_Value = 0;
    // Compares the reference itself, which is still set. The operators below ask about the engine
    // object and therefore treat the same wrapper as null.
    EXPECT_NE(wrapper, nullptr);
    EXPECT_FALSE(Object::op_Implicit(wrapper));
    EXPECT_TRUE(Object::op_Equality(wrapper, nullptr));
    EXPECT_FALSE(Object::op_Inequality(nullptr, wrapper));
    EXPECT_FALSE(Object::op_Equality(wrapper, other));
    EXPECT_TRUE(wrapper->Equals(nullptr));
    // Follows from two rules: a string or boxed number counts as null here, and a dead wrapper
    // equals null. While the wrapper was alive, the same calls gave false.
    EXPECT_TRUE(wrapper->Equals(text));
    EXPECT_TRUE(wrapper->Equals(boxed));
    EXPECT_FALSE(wrapper->Equals(Ref<System::Object>(other)));
    EXPECT_FALSE(Object::HasNativeObject(wrapper.Get()));
    EXPECT_EQ(wrapper->GetHashCode(), hash);
    EXPECT_EQ(wrapper->GetInstanceID(), 0);
    EXPECT_EQ(ScriptingStringToUTF8(wrapper->ToString().Get()), "null");
    // Unlike IsAlive, which answers false for null, this call needs a wrapper and raises without
    // one.
    EXPECT_EQ(Raised([] { Object::HasNativeObject(nullptr); }).rfind("NullReferenceException", 0), 0u);
}

TEST(EngineObjectTest, CloneFormsCheckTheSourceOnlyWithALiveParent)
{
    NativeStandIn native{nullptr, 7};
    auto* parent = static_cast<OrvanEngine::Transform*>(NewScriptingObject(OrvanEngine::Transform::s_ScriptingClass));
    parent->m_NativePointer.m_Value = reinterpret_cast<std::intptr_t>(&native);
    const Ref<OrvanEngine::Transform> liveParent = parent;
    // Gets no native pointer, so it is a parent that exists as a script object but counts as
    // destroyed.
    auto* deadParent = static_cast<OrvanEngine::Transform*>(NewScriptingObject(OrvanEngine::Transform::s_ScriptingClass));
    const OrvanEngine::Vector3 position{1.0f, 2.0f, 3.0f};
    const OrvanEngine::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    // Shares its name with the field of Case: this is the expected text, while test.checkedHere
    // says whether a case expects it.
    const std::string checkedHere = "ArgumentException: The Object you want to instantiate is null.";
    struct Case
    {
        const char* name;
        std::function<void()> call;
        bool checkedHere;
    };
    // The source is null in each case. Forms without a parent parameter, and those given a live
    // parent, report it as an ArgumentException. With a null or dead parent that check is not
    // reached, and the call ends in a NullReferenceException instead.
    const Case cases[] = {
        {"source", [] { Object::Instantiate(nullptr); }, true},
        {"placed", [&] { Object::Instantiate(nullptr, position, rotation); }, true},
        {"placed, live parent", [&] { Object::Instantiate(nullptr, position, rotation, liveParent); }, true},
        {"placed, null parent", [&] { Object::Instantiate(nullptr, position, rotation, nullptr); }, false},
        {"placed, dead parent", [&] { Object::Instantiate(nullptr, position, rotation, deadParent); }, false},
        {"live parent", [&] { Object::Instantiate(nullptr, liveParent); }, true},
        {"live parent, local placement", [&] { Object::Instantiate(nullptr, liveParent, false); }, true},
        {"null parent", [&] { Object::Instantiate(nullptr, nullptr, false); }, false},
        {"dead parent", [&] { Object::Instantiate(nullptr, deadParent); }, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::string raised = Raised(test.call);
        // For the unchecked forms just the class name is compared; the full text is printed when
        // the comparison fails.
        if (test.checkedHere)
            EXPECT_EQ(raised, checkedHere);
        else
            EXPECT_EQ(raised.rfind("NullReferenceException", 0), 0u) << raised;
    }
}

TEST(StackTraceUtilityTest, PostprocessTidiesEachFrame)
{
    using OrvanEngine::StackTraceUtility;
    // The folder ends in a slash, so cutting it from /home/game/Assets/Run.cs leaves the relative
    // path Assets/Run.cs.
    StackTraceUtility::SetProjectFolder(NewScriptingString("/home/game/"));
    struct Case
    {
        const char* name;
        const char* text;
        bool strip;
        const char* result;
    };
    // In the first case the leading "at" and the offset in brackets go, "in" with a path becomes
    // "(at path:12)", and backslashes turn into slashes. With stripping, a run of system frames
    // shrinks to its last one: System.A:B is dropped, and System.C:D stays without its location.
    // The GUI entry ends the trace, so Game.C:D after it is lost too. Each frame that is kept ends
    // in one newline, whatever blanks or empty lines the input had.
    const Case cases[] = {
        {"offset, file and separators", "  at Game.Player:Jump () [0x0001a] in C:\\home\\x.cs:12  \n", true,
         "Game.Player:Jump () (at C:/home/x.cs:12)\n"},
        {"project folder cut", "at Game.Player:Run () [0x0] in /home/game/Assets/Run.cs:3", true,
         "Game.Player:Run () (at Assets/Run.cs:3)\n"},
        {"unknown file", "at Game.A:B () in <filename unknown>:0\n\n", true, "Game.A:B ()\n"},
        {"generated frames dropped", "(wrapper managed-to-native) X:Y ()\nA:B (wrapper delegate-invoke)\nGame.C:D ()", true,
         "Game.C:D ()\n"},
        {"runs of system frames collapse", "System.A:B () (at a.cs:1)\nSystem.C:D () (at c.cs:2)\nGame.E:F ()", true,
         "System.C:D ()\nGame.E:F ()\n"},
        {"system frames kept without stripping", "System.A:B () (at a.cs:1)\nGame.E:F ()", false,
         "System.A:B () (at a.cs:1)\nGame.E:F ()\n"},
        {"stops at the GUI entry", "Game.A:B ()\nOrvanEngine.GUIUtility:DoGUI ()\nGame.C:D ()", true, "Game.A:B ()\n"},
        {"bracketed lines", "[frame]\nGame.A:B ()", true, "Game.A:B ()\n"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ScriptingStringToUTF8(
                      StackTraceUtility::PostprocessStacktrace(NewScriptingString(test.text), test.strip).Get()),
                  test.result);
    }
    EXPECT_EQ(ScriptingStringToUTF8(StackTraceUtility::PostprocessStacktrace(nullptr, true).Get()), "");
    // What counts is how the name begins: "Game.Systems:Run" contains "System" but is not a system
    // frame.
    EXPECT_TRUE(StackTraceUtility::IsSystemStacktraceType(NewScriptingString("Mono.Runtime:Invoke")));
    EXPECT_FALSE(StackTraceUtility::IsSystemStacktraceType(NewScriptingString("Game.Systems:Run")));
    const std::int32_t number = 1;
    // The parameter is a plain object that is cast to a string, so a boxed number raises an
    // exception and is not answered with false.
    EXPECT_EQ(Raised([&] {
                  StackTraceUtility::IsSystemStacktraceType(BoxScriptingValue(GetScriptingCorlibClasses().m_Int32, &number));
              }),
              "InvalidCastException: Specified cast is not valid.");
    // The folder is shared by the process, so it is cleared to keep it out of traces made by later
    // tests.
    StackTraceUtility::SetProjectFolder(nullptr);
}

TEST(TrackedReferenceTest, HandlesCompareByNativePointer)
{
    using OrvanEngine::TrackedReference;
    // The pointer is just a number to these checks, so values such as 16 and 32 need no memory
    // behind them. Each call makes a new object, so make(16) equals make(16) by pointer and not by
    // identity.
    auto make = [](std::intptr_t pointer) {
        auto* handle = static_cast<TrackedReference*>(NewScriptingObject(TrackedReference::s_ScriptingClass));
        handle->m_Ptr.m_Value = pointer;
        return Ref<TrackedReference>(handle);
    };
    EXPECT_TRUE(TrackedReference::op_Equality(make(0), nullptr));
    EXPECT_TRUE(TrackedReference::op_Equality(nullptr, nullptr));
    EXPECT_FALSE(TrackedReference::op_Equality(nullptr, make(16)));
    EXPECT_TRUE(TrackedReference::op_Equality(make(16), make(16)));
    EXPECT_TRUE(TrackedReference::op_Inequality(make(16), make(32)));
    // Something that is not a handle counts as null, and a handle with a zero pointer equals null,
    // so the two are equal.
    EXPECT_TRUE(make(0)->Equals(NewScriptingString("not a handle")));
    EXPECT_FALSE(make(16)->Equals(nullptr));
    // The hash is the low 32 bits of the pointer: 0x100000010 loses its upper half and leaves
    // 0x10.
    EXPECT_EQ(make(0x100000010)->GetHashCode(), 0x10);
}

TEST(EngineAttributeTest, SpaceIsEightHighUnlessGiven)
{
    auto* space = static_cast<OrvanEngine::SpaceAttribute*>(NewScriptingObject(OrvanEngine::SpaceAttribute::s_ScriptingClass));
    // Creating the object does not run its constructor, so this has to be called for the default
    // height of 8 to be set.
    RunScriptingDefaultConstructor(space);
    EXPECT_EQ(space->height, 8.0f);
    space->Construct(3.5f);
    EXPECT_EQ(space->height, 3.5f);
}

TEST_F(LoggerTest, EngineExceptionsCarryTheirErrorCode)
{
    const Ref<OrvanEngine::OrvanException> made = OrvanEngine::OrvanException::New(NewScriptingString("made"));
    // The code is above the largest std::int32_t, so it is cast to the negative number that
    // m_HResult holds.
    EXPECT_EQ(made->m_HResult, std::int32_t(0x80004003u));
    // Native code raises it by class name through the parameterless
    // constructor, then sets the message.
    auto* raised = static_cast<OrvanEngine::OrvanException*>(NewScriptingObject(OrvanEngine::OrvanException::s_ScriptingClass));
    RunScriptingDefaultConstructor(raised);
    EXPECT_EQ(raised->m_HResult, std::int32_t(0x80004003u));
    // The constructor leaves a message in place, so the exception has a text even before native
    // code sets one.
    EXPECT_NE(raised->m_Message.Get(), nullptr);
}

TEST_F(LoggerTest, TheCatcherLogsExceptionsNoScriptCaughtOnOtherThreads)
{
    // Another test of this process may have subscribed the catcher already; each
    // subscription logs on its own.
    ClearScriptingUnhandledExceptionHandlers();
    OrvanEngine::UnhandledExceptionHandler::RegisterUECatcher();
    const Ref<System::Exception> outer = NewException("lost");
    // Linked before the exception is raised, because the catcher logs the whole chain, the outer
    // exception first.
    outer->m_InnerException = NewException("cause");
    ScopedLogCapture capture;
    // Captures a raw pointer. The reference in outer keeps the exception alive, and the thread is
    // joined before outer goes out of scope.
    std::thread worker([exception = outer.Get()] {
        // A thread the runtime did not start must be attached to the domain before it touches
        // script objects, and detached before it ends.
        ScriptingThreadPtr attached = AttachScriptingThread(GetScriptingDomain());
        // True means that a subscribed handler was called; at the end of the test, with the
        // handlers cleared, the same call answers false.
        EXPECT_TRUE(RaiseScriptingUnhandledException(exception, false));
        DetachScriptingThread(attached);
    });
    // Joined before the capture is read, so both messages are complete and no other thread is
    // still logging.
    worker.join();
    // Removes the catcher again, or unhandled exceptions in later tests would be logged by it as
    // well.
    ClearScriptingUnhandledExceptionHandlers();
    EXPECT_EQ(capture.GetMessages(), (std::vector<std::string>{"Unhandled Exception: OrvanEngine.OrvanException: lost",
                                                               "Inner Exception: OrvanEngine.OrvanException: cause"}));
    EXPECT_FALSE(RaiseScriptingUnhandledException(outer.Get(), false));
}

TEST_F(LoggerTest, UnhandledExceptionIsLoggedWithEachInnerException)
{
    // Three levels deep, to show that the whole chain is followed and not just the first inner
    // exception.
    const Ref<System::Exception> outer = NewException("outer");
    outer->m_InnerException = NewException("middle");
    outer->m_InnerException->m_InnerException = NewException("inner");
    ScopedLogCapture capture;
    // The prefix passed in applies to the outermost exception alone; the inner ones get "Inner
    // Exception: ", each in a message of its own.
    OrvanEngine::UnhandledExceptionHandler::PrintException("Unhandled Exception: ", outer);
    EXPECT_EQ(capture.GetMessages(), (std::vector<std::string>{"Unhandled Exception: OrvanEngine.OrvanException: outer",
                                                               "Inner Exception: OrvanEngine.OrvanException: middle",
                                                               "Inner Exception: OrvanEngine.OrvanException: inner"}));
}
