/*
 * Starts the script runtime once per process, registers C++ classes with it as managed engine and
 * script classes, and runs a fixture around a loaded MonoManager. A global GoogleTest environment
 * creates the runtime first and then registers the classes, storing the class pointers that the
 * getters at the end hand out. Several registered methods read switches from, or leave records in,
 * two shared state objects that tests reach through GetSupportState and GetScriptCalls. The
 * fixture resets both objects before each test, while the registered classes and the project
 * folder count last from test to test.
 */
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <functional>
#include <string>

namespace MonoTests
{
    namespace
    {
        using Scripting::Ref;
        using StringRef = Ref<System::String>;

        // Kept outside SupportState so that the reset in MonoManagerTest::SetUp does not clear it.
        int s_ProjectFolderCalls = 0;

        // Passes the text on as a C string, so anything after an embedded zero is lost.
        StringRef MakeString(const std::string& text)
        {
            return NewScriptingString(text.c_str());
        }

        [[noreturn]] void ThrowInvalidOperation(const char* message)
        {
            ThrowScriptingException(
                NewScriptingException(ScriptingClassFromName(GetCorlibImage(), "System", "InvalidOperationException"),
                                      message));
        }

        // OrvanEngine.Object and OrvanEngine.Component.
        class EngineObject : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(EngineObject)
        public:
            void* m_CachedPtr;
        };
        class EngineComponent : public EngineObject
        {
            ORVAN_SCRIPTING_CLASS(EngineComponent)
        };
        // Not an engine object: stands for the collision record.
        class Collision : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(Collision)
        };
        class OrvanException : public System::Exception
        {
            ORVAN_SCRIPTING_CLASS(OrvanException)
        };

        // The switches are read at each call, so a test can turn a failure on or off long after
        // the class was registered.
        class StackTraceUtility : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(StackTraceUtility)
        public:
            static StringRef ExtractStackTrace()
            {
                if (GetSupportState().stackTraceThrows)
                    ThrowInvalidOperation("no trace");
                return MakeString(GetSupportState().stackTrace);
            }
            // Writes both results through the out pointers. With extractThrows set it leaves
            // before either is written, so the caller's strings keep their earlier values.
            static void ExtractStringFromExceptionInternal(Ref<System::Object> exception, StringRef* message,
                                                           StringRef* stackTrace)
            {
                if (GetSupportState().extractThrows)
                    ThrowInvalidOperation("extraction failed");
                // The cast is unchecked, so the argument has to be a managed exception. Its
                // message is handed on as it is, null included, while the trace is a fixed text
                // that tests can compare with.
                auto* thrown = static_cast<System::Exception*>(exception.Get());
                *message = thrown->m_Message;
                *stackTrace = MakeString("at Scripts.Thrower ()");
            }
            // The prefix shows that a text went through this step: "at Scripts.Caller ()" comes
            // back as "stripped:at Scripts.Caller ()". The flag is ignored.
            static StringRef PostprocessStacktrace(StringRef text, bool)
            {
                if (GetSupportState().postprocessThrows)
                    ThrowInvalidOperation("postprocess failed");
                return MakeString("stripped:" + ScriptingStringToUTF8(text.Get()));
            }
            static void SetProjectFolder(StringRef folder)
            {
                // Counts just the calls that carry this exact text; a call with another folder
                // leaves the count alone and reports nothing.
                if (ScriptingStringToUTF8(folder.Get()) == "BRIMELTOBEIMPLEMENTED")
                    ++s_ProjectFolderCalls;
            }
        };

        class UnhandledExceptionHandler : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(UnhandledExceptionHandler)
        public:
            static void RegisterUECatcher() { ++GetSupportState().registerUECatcherCalls; }
        };

        // Each notification becomes one line of text in sceneCalls, so a test can check kind,
        // arguments and order with a single comparison.
        class SceneManager : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(SceneManager)
        public:
            // A plain C++ helper. It is not registered below, so the runtime knows no method of
            // this name.
            static void Record(const std::string& call) { GetSupportState().sceneCalls.push_back(call); }
            // Scene 3 loaded in mode 1 is recorded as "loaded(3,1)".
            static void Internal_SceneLoaded(std::int32_t scene, std::int32_t mode)
            {
                Record("loaded(" + std::to_string(scene) + "," + std::to_string(mode) + ")");
            }
            static void Internal_SceneUnloaded(std::int32_t scene)
            {
                Record("unloaded(" + std::to_string(scene) + ")");
            }
            // The previous scene comes first: going from 1 to 2 gives "active(1,2)".
            static void Internal_ActiveSceneChanged(std::int32_t previous, std::int32_t next)
            {
                Record("active(" + std::to_string(previous) + "," + std::to_string(next) + ")");
            }
        };

        class Grumpy : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(Grumpy)
        public:
            // Stands for the managed constructor and is registered as ".ctor". C++ does not allow
            // the address of a real constructor to be taken, so an ordinary member function does
            // the work.
            void Construct() { RaiseInvalidOperationException("%s", "not today"); }
        };

        // A script class.
        class Player : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(Player)
        public:
            static void Throw()
            {
                // Counted before the raise, because nothing after the raise would run. A test can
                // thus tell a call that threw from a call that never happened.
                ++GetScriptCalls().throwCalls;
                RaiseArgumentException("%s", "player failed");
            }
            static bool ReturnsTrue() { return true; }
            // Declared to return bool but has no return statement: the raise has to leave by
            // exception, since running off the end would be undefined.
            static bool ThrowsForBoolean()
            {
                RaiseInvalidOperationException("%s", "no answer");
            }
            static std::int32_t Add(std::int32_t a, std::int32_t b) { return a + b; }
            static void TakesTwo(std::int32_t a, std::int32_t b)
            {
                ++GetScriptCalls().takesTwoCalls;
                GetScriptCalls().lastA = a;
                GetScriptCalls().lastB = b;
            }
            // Keeps the raw pointer, for comparing identity with the object a test passed in. The
            // separate counter tells a call with a null argument from no call.
            static void Receive(Ref<System::Object> argument)
            {
                GetScriptCalls().received = argument.Get();
                ++GetScriptCalls().receiveCalls;
            }
            // Leaves no trace in ScriptCalls.
            static void Five(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
            std::int32_t m_Health;
        };

        // Null until MonoEnvironment::SetUp has registered the classes, so the getters must not be
        // used from static initializers.
        ScriptingClassPtr s_Player = nullptr;
        ScriptingClassPtr s_EngineObject = nullptr;
        ScriptingClassPtr s_EngineComponent = nullptr;
        ScriptingClassPtr s_Collision = nullptr;
        ScriptingClassPtr s_Grumpy = nullptr;

        // Object has to be registered before Component, which takes the stored s_EngineObject as
        // its parent. The inner blocks end each builder's life before the next one starts.
        void RegisterEngineClasses()
        {
            ScriptingImagePtr image = CreateScriptingImage("OrvanEngine.dll");
            ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
            {
                Scripting::ClassBuilder<EngineObject> builder(image, "OrvanEngine", "Object", object);
                // Registered by its member name, which must therefore stay the name that lookups
                // use.
                ORVAN_SCRIPTING_FIELD(builder, m_CachedPtr);
                s_EngineObject = builder.Register();
            }
            s_EngineComponent =
                Scripting::RegisterClass<EngineComponent>(image, "OrvanEngine", "Component", s_EngineObject);
            // The parent is the core library's object rather than s_EngineObject, so this class
            // does not count as derived from OrvanEngine.Object.
            s_Collision = Scripting::RegisterClass<Collision>(image, "OrvanEngine", "Collision", object);
            // The class pointer is not kept, as no getter hands it out; the class derives from the
            // core library's exception.
            Scripting::RegisterClass<OrvanException>(image, "OrvanEngine", "OrvanException",
                                                     GetScriptingCorlibClasses().m_Exception);
            {
                Scripting::ClassBuilder<StackTraceUtility> builder(image, "OrvanEngine", "StackTraceUtility", object);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, ExtractStackTrace);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, ExtractStringFromExceptionInternal);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, PostprocessStacktrace);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, SetProjectFolder);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<SceneManager> builder(image, "OrvanEngine.SceneManagement", "SceneManager",
                                                              object);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, Internal_SceneLoaded);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, Internal_SceneUnloaded);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, Internal_ActiveSceneChanged);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<UnhandledExceptionHandler> builder(image, "OrvanEngine",
                                                                           "UnhandledExceptionHandler", object);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, RegisterUECatcher);
                builder.Register();
            }
        }

        // A method added to Player is unknown to the runtime until it is listed here as well.
        void RegisterScriptClasses()
        {
            ScriptingImagePtr image = CreateScriptingImage("Assembly-CSharp.dll");
            Scripting::ClassBuilder<Player> builder(image, "Scripts", "Player", GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_FIELD(builder, m_Health);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Throw);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, ReturnsTrue);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, ThrowsForBoolean);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Add);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, TakesTwo);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Five);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Receive);
            s_Player = builder.Register();

            Scripting::ClassBuilder<Grumpy> grumpy(image, "Scripts", "Grumpy", GetScriptingCorlibClasses().m_Object);
            // The name is given by hand because the macro used above takes it from the C++ member,
            // which would register "Construct".
            grumpy.Method<&Grumpy::Construct>(".ctor");
            s_Grumpy = grumpy.Register();
        }

        class MonoEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
                static const char* const kArgs[] = {"MonoTests"};
                // A failed ASSERT returns from SetUp at once, so no class is registered with a
                // runtime that did not start.
                ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
                // The engine classes come first and the scripts second; the remaining
                // registrations may then build on both.
                RegisterEngineClasses();
                RegisterScriptClasses();
                RegisterBridgeTestClasses();
                RegisterBehaviourTestClasses();
                RegisterFieldTestClasses();
                RegisterArrayFieldTestClasses();
                RegisterCoroutineTestClasses();
                RegisterSerializationTestClasses();
            }
            void TearDown() override { CleanupScriptingRuntime(); }
        };

        // GoogleTest takes ownership of the environment, so it must not be deleted here. The
        // variable exists to make the call run during static initialization, before the tests
        // start.
        testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MonoEnvironment);
    }

    // Runs the call and turns a managed exception into text, so that ThrowInvalidOperation("no
    // trace") gives "InvalidOperationException: no trace". Other C++ exceptions are not caught and
    // reach the test itself.
    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            ScriptingExceptionPtr exception = thrown.GetException();
            ScriptingClassPtr klass = GetScriptingObjectClass(exception);
            // An exception can carry a null message; it then reads as empty and the result ends
            // after the colon and space.
            const std::string message =
                exception->m_Message.Get() != nullptr ? ScriptingStringToUTF8(exception->m_Message.Get()) : "";
            return std::string(ScriptingClassGetName(klass)) + ": " + message;
        }
        return "<nothing raised>";
    }

    // The state is created on first use and keeps its address. The fixture's reset assigns new
    // contents in place, so a reference taken earlier stays valid and sees the fresh values.
    SupportState& GetSupportState()
    {
        static SupportState s_State;
        return s_State;
    }

    int GetProjectFolderCallCount()
    {
        return s_ProjectFolderCalls;
    }

    // Works like GetSupportState: one object for the process, overwritten in place between tests.
    ScriptCalls& GetScriptCalls()
    {
        static ScriptCalls s_Calls;
        return s_Calls;
    }

    ScriptingClassPtr GetPlayerClass()
    {
        return s_Player;
    }
    ScriptingClassPtr GetEngineObjectClass()
    {
        return s_EngineObject;
    }
    ScriptingClassPtr GetEngineComponentClass()
    {
        return s_EngineComponent;
    }
    ScriptingClassPtr GetCollisionClass()
    {
        return s_Collision;
    }
    ScriptingClassPtr GetGrumpyClass()
    {
        return s_Grumpy;
    }
}

void MonoManagerTest::SetUp()
{
    // Both records are cleared before the manager exists, so whatever its loading triggers belongs
    // to the current test.
    MonoTests::GetSupportState() = MonoTests::SupportState();
    MonoTests::GetScriptCalls() = MonoTests::ScriptCalls();
    // The three class choices are read here, so a derived fixture has to set them before this
    // SetUp runs, for instance in its constructor.
    StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::Engine, m_TextureClasses, m_ShaderClasses,
                     m_CameraClasses);
    m_Manager = static_cast<MonoManager*>(ProduceObjectOfClass(MonoManager::kClassID));
    ASSERT_NE(m_Manager, nullptr);
    // The manager takes its global slot before FinishLoad, so code that runs during the load can
    // already find it there.
    SetGlobalManager(ManagerContext::kMonoManager, m_Manager);
    // Must precede FinishLoad, which works from these names.
    m_Manager->SetAssemblyNames({"OrvanEngine.dll", "Assembly-CSharp"});
    m_Manager->FinishLoad(AwakeFromLoadMode(0));
}

void MonoManagerTest::TearDown()
{
    // Ends just the object model. The script runtime stays up for the next test and is closed by
    // MonoEnvironment::TearDown.
    StopObjectModel();
}
