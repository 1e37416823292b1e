// The application's log callbacks, the attribute helper's queries, scene
// handles and the operations' finalizer, in "OrvanEngine.dll".

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using OrvanEngine::Application;
    using OrvanEngine::LogType;
    using Scripting::Ref;
    using StringRef = Ref<System::String>;

    // The handlers append here and the tests compare the whole list, so both the number of calls
    // and their order are checked. It outlives a single test, so the fixture has to clear it.
    std::vector<std::string> s_Heard;

    // A handler that records "tag:message" and, for the message "boom",
    // raises.
    Application::Handler Recorder(const char* tag)
    {
        // The closure keeps the tag pointer itself and builds a string from it only at each call.
        // Whatever is passed as the tag must therefore outlive the delegate, which string literals
        // do.
        return Scripting::NewClosureDelegate<Application::LogCallback>(
            [tag](StringRef message, StringRef, LogType) {
                const std::string text = ScriptingStringToUTF8(message.Get());
                s_Heard.push_back(std::string(tag) + ":" + text);
                // The entry is recorded before the raise, so a handler that fails still leaves its
                // trace, such as "first:boom".
                if (text == "boom")
                    RaiseManagedException("System", "InvalidOperationException", "%s", "handler failed");
            });
    }

    // The flag alone decides whether an entry counts as coming from the main thread. Nothing here
    // starts a thread, so a "worker" entry is also dispatched on the test's own thread and s_Heard
    // needs no lock.
    void Dispatch(const char* message, bool onMainThread)
    {
        Application::CallLogCallback(NewScriptingString(message), NewScriptingString(""), LogType::Log, onMainThread);
    }

    class LogCallbackTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The handler lists are statics of Application and would carry handlers from one test
            // into the next. They are emptied before each test and again after it, so tests
            // outside this fixture don't inherit a Recorder either.
            Application::ResetStatics();
            s_Heard.clear();
        }
        void TearDown() override { Application::ResetStatics(); }
    };
}

TEST_F(LogCallbackTest, HandlersRunOncePerAddAndOneRemoveTakesOneAway)
{
    const Application::Handler main = Recorder("main");
    Application::add_logMessageReceived(main);
    // Adding the same delegate twice gives two entries in the list, so "first" is heard twice. The
    // single remove below takes away one of them, which leaves one call for "second".
    Application::add_logMessageReceived(main);
    Dispatch("first", true);
    Application::remove_logMessageReceived(main);
    // This Recorder is a new delegate with a closure of its own, so it equals nothing in the list.
    // Removing it must neither fail nor take away the remaining "main" handler.
    Application::remove_logMessageReceived(Recorder("never added"));
    Dispatch("second", true);
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"main:first", "main:first", "main:second"}));
}

TEST_F(LogCallbackTest, AWorkersEntryReachesOnlyTheThreadedList)
{
    Application::add_logMessageReceived(Recorder("main"));
    Application::add_logMessageReceivedThreaded(Recorder("threaded"));
    // With the flag false, only the threaded list runs. With it true, both lists run, the main one
    // first, so two dispatches give three entries.
    Dispatch("from a worker", false);
    Dispatch("from main", true);
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"threaded:from a worker", "main:from main", "threaded:from main"}));
}

TEST_F(LogCallbackTest, AThrowingHandlerEndsTheDispatch)
{
    Application::add_logMessageReceived(Recorder("first"));
    Application::add_logMessageReceived(Recorder("second"));
    Application::add_logMessageReceivedThreaded(Recorder("threaded"));
    // The exception leaves CallLogCallback and reaches the caller. The second handler of the same
    // list is skipped, and so is the whole threaded list, which would have run after it.
    EXPECT_THROW(Dispatch("boom", true), ThrownScriptingException);
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"first:boom"}));
}

TEST_F(LogCallbackTest, RegisteringNullRemovesTheDeprecatedHandlerFromBothLists)
{
    const Application::Handler old = Recorder("old");
    Application::RegisterLogCallback(old, true);
    // The handler is now reachable twice, once through the deprecated registration and once
    // through this explicit add. That is why one dispatch of "before" is heard two times.
    Application::add_logMessageReceived(old);
    Dispatch("before", true);
    // Null adds no new handler but still withdraws the previous one. The copy added by hand goes
    // too, because it is the same delegate, so "after" is heard by nobody.
    Application::RegisterLogCallback(nullptr);
    Dispatch("after", true);
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"old:before", "old:before"}));
    // The deprecated handler was the only one in either list, so both lists end as null and no
    // longer remember it.
    EXPECT_EQ(Application::s_LogCallbackHandler, nullptr);
    EXPECT_EQ(Application::s_LogCallbackHandlerThreaded, nullptr);
    EXPECT_EQ(Application::s_RegisterLogCallbackDeprecated, nullptr);
}

namespace AttributeScripts
{
    using OrvanEngine::MonoBehaviour;

    // Direct: below the script base, one requirement of one type.
    class Direct : public MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Direct)
    };
    class Middle : public MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Middle)
    };
    // Two levels down, one requirement; its base requires nothing.
    class Deep : public Middle
    {
        ORVAN_SCRIPTING_CLASS(Deep)
    };
    // Both it and its base carry requirements and disallow a second copy.
    class Based : public MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Based)
    };
    class Derived : public Based
    {
        ORVAN_SCRIPTING_CLASS(Derived)
    };
    // Not a script: examined up to the root of its hierarchy.
    class Plain : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Plain)
    };
    class PlainChild : public Plain
    {
        ORVAN_SCRIPTING_CLASS(PlainChild)
    };

    Ref<System::Type> TypeOf(ScriptingClassPtr klass)
    {
        return OrvanEngine::TypeOfClass(klass);
    }

    void Register()
    {
        // Registration happens once per process. Later calls return at once, so the classes are
        // not registered a second time under the same names.
        static bool s_Done = false;
        if (s_Done)
            return;
        s_Done = true;
        using OrvanEngine::DisallowMultipleComponent;
        using OrvanEngine::ExecuteInEditMode;
        using OrvanEngine::RequireComponent;
        const ScriptingImagePtr image = CreateScriptingImage("AttributeScripts.dll");
        const ScriptingClassPtr script = MonoBehaviour::s_ScriptingClass;
        const Ref<System::Type> transform = TypeOf(OrvanEngine::Transform::s_ScriptingClass);
        const Ref<System::Type> behaviour = TypeOf(OrvanEngine::Behaviour::s_ScriptingClass);
        const Ref<System::Type> gameObject = TypeOf(OrvanEngine::GameObject::s_ScriptingClass);
        {
            // Each builder lives in its own block, and Register() ends its work. A base must be
            // registered before the class built on it, since the derived builder takes the base's
            // class handle: middle for Deep, based for Derived.
            Scripting::ClassBuilder<Direct> builder(image, "AttributeScripts", "Direct", script);
            builder.ClassAttribute<RequireComponent>(transform);
            builder.Register();
        }
        const ScriptingClassPtr middle = Scripting::RegisterClass<Middle>(image, "AttributeScripts", "Middle", script);
        {
            Scripting::ClassBuilder<Deep> builder(image, "AttributeScripts", "Deep", middle);
            builder.ClassAttribute<RequireComponent>(transform);
            builder.ClassAttribute<ExecuteInEditMode>();
            builder.Register();
        }
        ScriptingClassPtr based;
        {
            Scripting::ClassBuilder<Based> builder(image, "AttributeScripts", "Based", script);
            // The empty middle slot is deliberate. It shows that a merged result drops unset
            // types: this attribute contributes Behaviour and GameObject to Derived's list, with
            // no gap between them.
            builder.ClassAttribute<RequireComponent>(behaviour, Ref<System::Type>(), gameObject);
            builder.ClassAttribute<RequireComponent>(transform);
            builder.ClassAttribute<DisallowMultipleComponent>();
            based = builder.Register();
        }
        {
            Scripting::ClassBuilder<Derived> builder(image, "AttributeScripts", "Derived", based);
            builder.ClassAttribute<RequireComponent>(gameObject);
            // Derived and Based both carry this attribute, so the test can tell which one the
            // query reports. The expected answer is "Based", the one nearer the script base.
            builder.ClassAttribute<DisallowMultipleComponent>();
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Plain> builder(image, "AttributeScripts", "Plain",
                                                   GetScriptingCorlibClasses().m_Object);
            builder.ClassAttribute<RequireComponent>(behaviour);
            builder.ClassAttribute<ExecuteInEditMode>();
            builder.Register();
        }
        // Plain's static class handle is read here, so Plain has to be registered first.
        // PlainChild carries no attributes, so whatever the queries find for it comes from Plain.
        Scripting::RegisterClass<PlainChild>(image, "AttributeScripts", "PlainChild", Plain::s_ScriptingClass);
    }

    // A missing array becomes the single entry "<null>", while an empty slot inside an array
    // becomes "null". The two stay distinct in a failed comparison.
    std::vector<std::string> Names(OrvanEngine::AttributeHelperEngine::TypeArray types)
    {
        std::vector<std::string> names;
        if (types.IsNull())
            return {"<null>"};
        for (std::int32_t i = 0; i < types.Length(); ++i)
        {
            const ScriptingClassPtr klass = ScriptingClassFromTypeOf(types[i].Get());
            names.push_back(klass != nullptr ? ScriptingClassGetName(klass) : "null");
        }
        return names;
    }
}

TEST(AttributeHelperEngineTest, QueriesWalkBelowTheScriptBaseReadingEachClassItself)
{
    using namespace AttributeScripts;
    using OrvanEngine::AttributeHelperEngine;
    // This must come before the table below, which copies the s_ScriptingClass handles when it is
    // built.
    Register();
    struct Case
    {
        const char* what;
        ScriptingClassPtr klass;
        // The expected output of Names, in order and with duplicates kept.
        std::vector<std::string> required;
        // The name of the class expected to forbid a second copy, or nullptr when no class should
        // be found.
        const char* disallowing;
        bool editorScript;
    };
    // For Derived, its own GameObject comes first, then Based's Behaviour and GameObject, then
    // Transform from Based's second attribute. GameObject appears twice because duplicates are not
    // merged. Direct and Deep each have one requirement of Transform, yet Direct gets all three
    // slots back and Deep a list of one.
    const Case cases[] = {
        {"directly below the script base: the three slots as they are", Direct::s_ScriptingClass,
         {"Transform", "null", "null"}, nullptr, false},
        {"two levels below: the set types only", Deep::s_ScriptingClass, {"Transform"}, nullptr, true},
        {"two classes: the derived class's first", Derived::s_ScriptingClass,
         {"GameObject", "Behaviour", "GameObject", "Transform"}, "Based", false},
        {"the script base itself is never examined", MonoBehaviour::s_ScriptingClass, {"<null>"}, nullptr, false},
        {"outside the scripts: up to the root", PlainChild::s_ScriptingClass, {"Behaviour"}, nullptr, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        const Ref<System::Type> type = TypeOf(test.klass);
        EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(type)), test.required);
        const Ref<System::Type> disallowing = AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(type);
        EXPECT_EQ(disallowing == nullptr ? std::string("<null>")
                                         : std::string(ScriptingClassGetName(ScriptingClassFromTypeOf(disallowing.Get()))),
                  test.disallowing != nullptr ? test.disallowing : "<null>");
        EXPECT_EQ(AttributeHelperEngine::CheckIsEditorScript(type), test.editorScript);
    }
    // A null type is accepted and gives a null array, the same answer as for a class without
    // requirements.
    EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(nullptr)), std::vector<std::string>{"<null>"});
}

TEST(SceneTest, HandlesCompareOnlyWithBoxedScenes)
{
    using OrvanEngine::SceneManagement::Scene;
    const Scene scene{7};
    const std::int32_t seven = 7;
    EXPECT_TRUE(scene.Equals(BoxScriptingValue(Scene::s_ScriptingClass, &scene)));
    // The boxed integer holds the same number as the scene's handle, so only a check of the boxed
    // type can tell them apart.
    EXPECT_FALSE(scene.Equals(BoxScriptingValue(GetScriptingCorlibClasses().m_Int32, &seven)));
    EXPECT_FALSE(scene.Equals(nullptr));
    EXPECT_EQ(scene.GetHashCode(), 7);
}

TEST(SceneTest, NoActiveSceneBeforeAnyLoad)
{
    using OrvanEngine::SceneManagement::SceneManager;
    // Handle 0 means no scene. Its name is null rather than an empty string, and its index is -1,
    // because 0 would be a valid build index.
    const auto active = SceneManager::GetActiveScene();
    EXPECT_EQ(active.m_Handle, 0);
    EXPECT_EQ(active.get_name(), nullptr);
    EXPECT_EQ(active.get_buildIndex(), -1);
    EXPECT_EQ(Application::get_loadedLevel(), -1);
}

TEST(AsyncOperationTest, FinalizingWithoutAnOperationRaisesGetRef)
{
    // The object is created without starting any operation, so it has no native counterpart.
    // Finalize is called directly, which lets the exception reach this test.
    auto* operation =
        static_cast<OrvanEngine::AsyncOperation*>(NewScriptingObject(OrvanEngine::AsyncOperation::s_ScriptingClass));
    // It starts empty, so the final comparison also fails if Finalize returns without raising.
    std::string message;
    try
    {
        operation->Finalize();
    }
    catch (const ThrownScriptingException& thrown)
    {
        message = ScriptingStringToUTF8(thrown.GetException()->m_Message.Get());
    }
    EXPECT_EQ(message, "GetRef");
}
