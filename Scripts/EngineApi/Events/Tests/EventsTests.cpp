// The engine events: listener order and changes during an invoke, persistent
// listeners built from stored data (modes, stored constants, destroyed
// targets), typed argument checks and the stored type names.

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineApi/Events/Events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using OrvanEngine::MethodInfo;
using OrvanEngine::OrvanAction;
using namespace OrvanEngine::Events;
using Scripting::Ref;
using Scripting::StringRef;

// Brings the scripting runtime up once for the whole test program and shuts it down after the last
// test. The tests create managed objects, strings and delegates freely because of this.
class EventsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Installed before the runtime starts, while the engine assembly is loaded only after it
        // is running; keep the three steps in this order.
        InstallEngineInternalCallRegistration();
        static const char* const kArguments[] = {"EngineApiEventsTests"};
        // ASSERT rather than EXPECT: GoogleTest runs no tests after a fatal failure in a global
        // set-up, so nothing touches a runtime that did not start.
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
        ASSERT_NE(LoadScriptingAssembly("OrvanEngine"), nullptr);
    }
    void TearDown() override { CleanupScriptingRuntime(); }
};

// The initializer does the work: it registers the environment during static initialization, before
// the test run begins. GoogleTest takes ownership of the object, so nothing here may delete it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EventsEnvironment);

// The shared log of listener calls. Recorder methods and test lambdas append to it, and the tests
// compare it whole, so it checks order and count as well as which listeners ran.
std::vector<std::string> s_Calls;

// A script component whose methods persistent listeners name.
class Recorder : public OrvanEngine::Object
{
    ORVAN_SCRIPTING_CLASS(Recorder)
public:
    void OnA() { s_Calls.push_back("A"); }
    void OnB() { s_Calls.push_back("B"); }
    // The cast to int drops the fraction, so 2.0f is logged as "float 2" and not as "float
    // 2.000000".
    void OnFloat(float value) { s_Calls.push_back("float " + std::to_string(int(value))); }
    void OnInt(std::int32_t value) { s_Calls.push_back("int " + std::to_string(value)); }
    void OnText(StringRef text) { s_Calls.push_back("text " + Scripting::ToUTF8(text)); }
    void OnFlag(bool flag) { s_Calls.push_back(flag ? "flag on" : "flag off"); }
    // Logs null separately, which lets a test tell a call made with a null argument from no call
    // at all.
    void OnObject(Ref<OrvanEngine::Object> object) { s_Calls.push_back(object.IsNull() ? "object null" : "object"); }
    void OnBoxed(Ref<System::Object>) { s_Calls.push_back("boxed"); }
    // Throws without logging, so the log shows only what ran before or after it.
    void OnFail() { ThrowScriptingException(NewScriptingException(System::ArgumentException::s_ScriptingClass, "fail")); }
    static void OnStatic() { s_Calls.push_back("static"); }
};

// A class no recorder is.
class Other : public OrvanEngine::Object
{
    ORVAN_SCRIPTING_CLASS(Other)
};

// Describes the two script classes to the runtime. The flag makes repeated calls harmless, because
// tests may run alone or in any order and whichever comes first has to register.
void RegisterScripts()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    // Stored type names refer to this image without the extension, as in "EventScripts.Recorder,
    // EventScripts".
    const ScriptingImagePtr image = CreateScriptingImage("EventScripts.dll");
    {
        Scripting::ClassBuilder<Recorder> builder(image, "EventScripts", "Recorder", OrvanEngine::Object::s_ScriptingClass);
        builder.Method<&Recorder::OnA>("OnA");
        // Registered as private on purpose: the tests that name OnB expect it to run, so the
        // lookup of persistent methods has to find non-public ones too.
        builder.Method<&Recorder::OnB>("OnB", kMethodAttributePrivate);
        builder.Method<&Recorder::OnFloat>("OnFloat");
        builder.Method<&Recorder::OnInt>("OnInt");
        builder.Method<&Recorder::OnText>("OnText");
        builder.Method<&Recorder::OnFlag>("OnFlag");
        builder.Method<&Recorder::OnObject>("OnObject");
        builder.Method<&Recorder::OnBoxed>("OnBoxed");
        builder.Method<&Recorder::OnFail>("OnFail");
        builder.Method<&Recorder::OnStatic>("OnStatic");
        builder.Register();
    }
    // Needs no methods; it serves as an object whose class does not derive from Recorder.
    Scripting::RegisterClass<Other>(image, "EventScripts", "Other", OrvanEngine::Object::s_ScriptingClass);
}

// A live wrapper: any native address counts as alive.
template <class T>
Ref<T> NewLive()
{
    // Must come before s_ScriptingClass is read, since registration is what gives the script
    // classes their runtime class.
    RegisterScripts();
    Ref<T> object(static_cast<T*>(NewScriptingObject(T::s_ScriptingClass)));
    object->m_NativePointer.m_Value = 1;
    return object;
}

// Makes a wrapper count as destroyed while the managed object itself stays referenced, which is
// the state a listener's target is in after its native object has gone.
void Destroy(const Ref<OrvanEngine::Object>& object)
{
    object->m_NativePointer.m_Value = 0;
}

// Fills in a persistent call field by field, the way stored data would, instead of going through
// AddListener. Calls are built at the next Invoke, so a caller can still change the returned
// call's arguments or state after this returns. The call state is left as New sets it, and the
// tests rely on that being a state that runs.
Ref<PersistentCall> AddPersistent(OrvanEventBase& event, Ref<OrvanEngine::Object> target, const char* method,
                                  ListenerMode mode = ListenerMode::NoArgument)
{
    Ref<PersistentCall> call = PersistentCall::New();
    call->m_Target = target;
    call->m_MethodName = Scripting::NewString(method);
    call->m_Mode = mode;
    event.m_PersistentCalls->m_Calls->Add(call);
    // Without this an event that has already been invoked would go on using the calls it built
    // earlier and miss the new one.
    event.DirtyPersistentCalls();
    return call;
}

// The argument types are given explicitly and the lambda type is deduced: Callback<float>(f) makes
// an OrvanAction<float>, and Callback(f) makes one without arguments.
template <class... T, class L>
Ref<OrvanAction<T...>> Callback(L lambda)
{
    return Scripting::NewClosureDelegate<OrvanAction<T...>>(lambda);
}

// The class name and message of what the call raised; empty when nothing.
template <class Call>
std::string Raised(Call call)
{
    // Only scripting exceptions are turned into a result; any other C++ exception passes through
    // and fails the test.
    try
    {
        call();
    }
    catch (const ThrownScriptingException& thrown)
    {
        ScriptingExceptionPtr exception = thrown.GetException();
        // The name comes without its namespace, so System.ArgumentException compares equal to
        // "ArgumentException".
        return std::string(ScriptingClassGetName(reinterpret_cast<System::Object*>(exception)->GetScriptingClass()));
    }
    return std::string();
}

class EventsTest : public testing::Test
{
protected:
    // The log outlives a test, so entries from the previous one have to go. Tests that clear it
    // halfway do so to check a second phase on its own.
    void SetUp() override { s_Calls.clear(); }
};

TEST_F(EventsTest, PersistentListenersRunBeforeRuntimeOnesInTheOrderAdded)
{
    Ref<OrvanEvent<>> event = OrvanEvent<>::New();
    Ref<Recorder> recorder = NewLive<Recorder>();
    AddPersistent(*event, recorder, "OnA");
    event->AddListener(Callback([] { s_Calls.push_back("C"); }));
    // Added after C, yet expected ahead of it: persistent and run-time listeners form two groups,
    // and adding order counts only within each group.
    AddPersistent(*event, recorder, "OnB");
    event->AddListener(Callback([] { s_Calls.push_back("D"); }));

    event->Invoke();
    // The second invoke shows that the persistent calls are not added again once they have been
    // built.
    event->Invoke();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"A", "B", "C", "D", "A", "B", "C", "D"}));

    // Run-time listeners only are cleared; the persistent ones stay.
    s_Calls.clear();
    event->RemoveAllListeners();
    event->Invoke();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"A", "B"}));
}

// The removal counts from the next invoke on. The first run logs "remover" and "later", the second
// only "remover".
TEST_F(EventsTest, AListenerRemovedDuringAnInvokeStillRunsInIt)
{
    Ref<OrvanEvent<float>> event = OrvanEvent<float>::New();
    Ref<OrvanAction<float>> later = Callback<float>([](float) { s_Calls.push_back("later"); });
    // Closure captures are managed references held by the closure object.
    event->AddListener(Callback<float>([event = event, later = later](float) {
        s_Calls.push_back("remover");
        event->RemoveListener(later);
    }));
    event->AddListener(later);

    event->Invoke(1.0f);
    // The remover runs again here and removes a callback that is already gone, which must do
    // nothing.
    event->Invoke(2.0f);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"remover", "later", "remover"}));
}

TEST_F(EventsTest, OneCallbackAddedTwiceRunsTwiceAndOneRemoveTakesBoth)
{
    Ref<OrvanEvent<float>> event = OrvanEvent<float>::New();
    Ref<OrvanAction<float>> callback = Callback<float>([](float value) { s_Calls.push_back(std::to_string(int(value))); });
    Ref<OrvanAction<float>> never = Callback<float>([](float) { s_Calls.push_back("never"); });
    event->AddListener(callback);
    event->AddListener(callback);
    // Removing a callback that was never added leaves the two existing entries alone.
    event->RemoveListener(never);
    event->Invoke(3.0f);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"3", "3"}));

    s_Calls.clear();
    // One call takes out both entries of the same callback, so the following invoke logs nothing.
    event->RemoveListener(callback);
    event->Invoke(4.0f);
    EXPECT_TRUE(s_Calls.empty());
}

TEST_F(EventsTest, ListenersOnDestroyedObjectsAreSkippedAndStaticOnesAlwaysRun)
{
    Ref<OrvanEvent<>> event = OrvanEvent<>::New();
    Ref<Recorder> built = NewLive<Recorder>();
    Ref<Recorder> early = NewLive<Recorder>();
    AddPersistent(*event, built, "OnA");
    // A static method has no target object, so there is nothing whose destruction could silence
    // it.
    event->AddListener(Scripting::NewStaticDelegate<OrvanAction<>, &Recorder::OnStatic>());
    event->Invoke();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"A", "static"}));

    // Destroyed after its call was built: skipped at each invoke. Destroyed
    // before the build: no call at all.
    s_Calls.clear();
    Destroy(built);
    // Adding this call also marks the persistent calls dirty. The next Invoke therefore rebuilds
    // them with both targets destroyed, and the count checked below is 0.
    AddPersistent(*event, early, "OnB");
    Destroy(early);
    event->Invoke();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"static"}));
    EXPECT_EQ(event->m_Calls->m_PersistentCalls->Count(), 0);
}

// Adds eleven persistent calls, one or more for each listener mode, and expects seven to be built.
// The event is invoked with 2.0f, which should reach only the listener in EventArguments mode.
TEST_F(EventsTest, PersistentModesPassTheirStoredConstants)
{
    Ref<OrvanEvent<float>> event = OrvanEvent<float>::New();
    Ref<Recorder> recorder = NewLive<Recorder>();
    Ref<Recorder> argument = NewLive<Recorder>();
    AddPersistent(*event, recorder, "OnFloat", ListenerMode::EventArguments);
    // The constant is set after the call was added; this works because it is read when the calls
    // are built, at the Invoke below.
    AddPersistent(*event, recorder, "OnInt", ListenerMode::IntArgument)->m_Arguments->m_IntArgument = 5;
    AddPersistent(*event, recorder, "OnFloat", ListenerMode::FloatArgument)->m_Arguments->m_FloatArgument = 8.0f;
    AddPersistent(*event, recorder, "OnText", ListenerMode::StringArgument)->m_Arguments->m_StringArgument =
        Scripting::NewString("hi");
    AddPersistent(*event, recorder, "OnFlag", ListenerMode::BoolArgument)->m_Arguments->m_BoolArgument = true;
    Ref<ArgumentCache> fitting = AddPersistent(*event, recorder, "OnObject", ListenerMode::ObjectArgument)->m_Arguments;
    fitting->m_ObjectArgument = argument;
    fitting->m_ObjectArgumentAssemblyTypeName = Scripting::NewString("EventScripts.Recorder, EventScripts");
    // A stored object that is not of the stored type arrives as null.
    Ref<ArgumentCache> wrong = AddPersistent(*event, recorder, "OnObject", ListenerMode::ObjectArgument)->m_Arguments;
    // Other does not derive from Recorder, the type named on the next line. The call is still
    // made, which is why the log ends with "object null".
    wrong->m_ObjectArgument = NewLive<Other>();
    wrong->m_ObjectArgumentAssemblyTypeName = Scripting::NewString("EventScripts.Recorder, EventScripts");
    // Unknown mode, call state off, missing method: no call, no message.
    AddPersistent(*event, recorder, "OnA", ListenerMode(7));
    AddPersistent(*event, recorder, "OnA")->m_CallState = CallState::Off;
    AddPersistent(*event, recorder, "Missing");
    // A method whose parameter does not agree on being primitive is not
    // taken: an integer constant for a System.Object parameter.
    AddPersistent(*event, recorder, "OnBoxed", ListenerMode::IntArgument);

    event->Invoke(2.0f);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"float 2", "int 5", "float 8", "text hi", "flag on", "object",
                                                 "object null"}));
    // The seven logged calls and nothing else: the unknown mode, the switched-off call, the
    // missing method and the OnBoxed mismatch are dropped while building and leave no entry.
    EXPECT_EQ(event->m_Calls->m_PersistentCalls->Count(), 7);
}

TEST_F(EventsTest, LoadingRebuildsPersistentCallsOnceAtTheNextInvoke)
{
    Ref<OrvanEvent<>> event = OrvanEvent<>::New();
    Ref<Recorder> recorder = NewLive<Recorder>();
    Ref<PersistentCall> call = AddPersistent(*event, recorder, "OnA");
    event->Invoke();
    // Without a dirtying the built calls are reused.
    call->m_MethodName = Scripting::NewString("OnB");
    // Still logs "A": the new method name was written straight into the stored call, and nothing
    // told the event about it.
    event->Invoke();
    // Stands for a load of stored data. It marks the calls dirty, so the next Invoke looks up the
    // method again and finds OnB.
    event->OnAfterDeserialize();
    event->Invoke();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"A", "A", "B"}));
    // A search instead of an equality test leaves room for further text after the assembly name.
    EXPECT_NE(Scripting::ToUTF8(event->m_TypeName).find("OrvanEngine.Events.OrvanEvent, OrvanEngine"), std::string::npos);
}

TEST_F(EventsTest, AListenerExceptionStopsTheInvokeAndANullCallbackFailsAtItsTurn)
{
    Ref<OrvanEvent<>> event = OrvanEvent<>::New();
    event->AddListener(Callback([] { s_Calls.push_back("first"); }));
    // AddListener accepts null without complaint; the failure comes only when the invoke reaches
    // this entry, after "first" and before "never".
    event->AddListener(nullptr);
    event->AddListener(Callback([] { s_Calls.push_back("never"); }));
    EXPECT_EQ(Raised([&] { event->Invoke(); }), "NullReferenceException");
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first"}));

    Ref<OrvanEvent<>> failing = OrvanEvent<>::New();
    AddPersistent(*failing, NewLive<Recorder>(), "OnFail");
    failing->AddListener(Callback([] { s_Calls.push_back("after"); }));
    EXPECT_EQ(Raised([&] { failing->Invoke(); }), "ArgumentException");
    // The log was not cleared since the first half, so an unchanged "first" proves that "after"
    // did not run once OnFail had thrown.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first"}));
}

TEST_F(EventsTest, TypedCallsCheckTheirArguments)
{
    Ref<Recorder> recorder = NewLive<Recorder>();
    const MethodInfo onFloat = OrvanEventBase::GetValidMethodInfo(recorder, Scripting::NewString("OnFloat"),
                                                                  {GetScriptingCorlibClasses().m_Single});
    ASSERT_FALSE(onFloat.IsNull());
    Ref<InvokableCall<float>> call = InvokableCall<float>::New(recorder, onFloat);
    // Its first element is a valid float and its second is not, so the count alone has to make
    // this array fail.
    ArgumentArray two = ArgumentArray::New(2);
    two[0] = Detail::ToArgument(1.0f);
    two[1] = Detail::ToArgument(std::int32_t(1));
    ArgumentArray one = ArgumentArray::New(1);
    one[0] = Detail::ToArgument(std::int32_t(1));
    // An array of length one whose element is null, unlike the null array in the last case of the
    // table.
    ArgumentArray none = ArgumentArray::New(1);

    const struct
    {
        ArgumentArray arguments;
        const char* raised;
    } kCases[] = {
        {two, "ArgumentException"},         // the count before any type check
        {one, "ArgumentException"},         // a boxed integer for a float
        {none, "NullReferenceException"},   // null passes the check, fails unboxing
        {ArgumentArray(), "NullReferenceException"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Raised([&] { call->Invoke(c.arguments); }), c.raised);
    // None of the four cases got as far as calling the recorder.
    EXPECT_TRUE(s_Calls.empty());

    // A stored constant wins over the event's own argument.
    Ref<CachedInvokableCall<std::int32_t>> cached = CachedInvokableCall<std::int32_t>::New(
        recorder,
        OrvanEventBase::GetValidMethodInfo(recorder, Scripting::NewString("OnInt"), {GetScriptingCorlibClasses().m_Int32}),
        5);
    // The same two-element array that the float call refused is accepted here, because the stored
    // 5 is passed and the given arguments are not used.
    cached->Invoke(two);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"int 5"}));

    // OnFloat is an instance method, so a null target is refused when the call is made, not at its
    // first invoke. The same goes for the empty method below.
    EXPECT_EQ(Raised([&] { InvokableCall<float>::New(nullptr, onFloat); }), "ArgumentNullException");
    EXPECT_EQ(Raised([&] { InvokableCall<float>::New(recorder, MethodInfo{}); }), "ArgumentNullException");
    // A method that does not take the callback's arguments.
    EXPECT_EQ(Raised([&] { InvokableCall<std::int32_t>::New(recorder, onFloat); }), "ArgumentException");
}

TEST_F(EventsTest, ArgumentCheckPassesNullAndInstancesAndNamesBothTypesOtherwise)
{
    using Check = void (*)(const Ref<System::Object>&);
    // Both instantiations share one signature, so a plain function pointer gives each a short name
    // that can be used inside the lambdas.
    const Check checkString = &BaseInvokableCall::ThrowOnInvalidArg<System::String>;
    const Check checkObject = &BaseInvokableCall::ThrowOnInvalidArg<OrvanEngine::Object>;
    // Null has no class to compare, so the check lets it through whatever type is expected.
    EXPECT_EQ(Raised([&] { checkString(nullptr); }), "");
    EXPECT_EQ(Raised([&] { checkString(Ref<System::Object>(Scripting::NewString("text"))); }), "");
    // An instance of a derived class passes.
    EXPECT_EQ(Raised([&] { checkObject(Ref<System::Object>(NewLive<Recorder>())); }), "");

    std::string message;
    try
    {
        // Caught by hand because Raised returns just the class name, while this case checks the
        // message.
        checkString(Detail::ToArgument(std::int32_t(3)));
    }
    catch (const ThrownScriptingException& thrown)
    {
        message = ScriptingStringToUTF8(thrown.GetException()->m_Message.Get());
    }
    EXPECT_EQ(message, "Passed argument 'args[0]' is of the wrong type. Type:System.Int32 Expected:System.String");
}

// Nested invokes share the event's argument array. Invoke(1) logs "float 1" and "outer 1", then
// the inner Invoke(2) logs "float 2", "outer 2" and "last 2". Back in the outer invoke the array
// still holds 2, so its last listener logs "last 2" again and not "last 1".
TEST_F(EventsTest, ANestedInvokeHandsLaterListenersTheInnerValue)
{
    Ref<OrvanEvent<float>> event = OrvanEvent<float>::New();
    event->AddListener(Callback<float>([event = event](float value) {
        s_Calls.push_back("outer " + std::to_string(int(value)));
        // Limits the nesting to one level: the inner invoke passes 2 and does not start another.
        if (value == 1.0f)
            event->Invoke(2.0f);
    }));
    Ref<Recorder> recorder = NewLive<Recorder>();
    // Added after the lambda but logged before it, as persistent listeners run first.
    AddPersistent(*event, recorder, "OnFloat", ListenerMode::EventArguments);
    event->AddListener(Callback<float>([](float value) { s_Calls.push_back("last " + std::to_string(int(value))); }));

    event->Invoke(1.0f);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"float 1", "outer 1", "float 2", "outer 2", "last 2", "last 2"}));
}

TEST(EventTypeNames, TidyingAndQualifying)
{
    // Each row gives a stored name and what the two functions make of it. Tidying cuts the
    // version, culture and key parts; qualifying adds the engine assembly when none is named. In
    // the List`1 row the comma lies inside the brackets, so it does not count as naming an
    // assembly.
    const struct
    {
        const char* stored;
        const char* tidy;
        const char* qualified;
    } kCases[] = {
        {"Game.Player, Assembly-CSharp, Version=1.2.3.4, Culture=neutral, PublicKeyToken=abc",
         "Game.Player, Assembly-CSharp", "Game.Player, Assembly-CSharp, Version=1.2.3.4, Culture=neutral, PublicKeyToken=abc"},
        {"Game.Player, Assembly-CSharp, PublicKeyToken=null", "Game.Player, Assembly-CSharp",
         "Game.Player, Assembly-CSharp, PublicKeyToken=null"},
        {"Game.Player", "Game.Player",
         "Game.Player, OrvanEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"},
        {"List`1[[Game.Player, Game]]", "List`1[[Game.Player, Game]]",
         "List`1[[Game.Player, Game]], OrvanEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"},
        // Texts that are not type names stay as they are.
        {"Game.Player[", "Game.Player[", "Game.Player["},
        {"Game.Player, ", "Game.Player, ", "Game.Player, "},
        {"", "", ""},
    };
    for (const auto& c : kCases)
    {
        // The stored text is streamed in so that a failure inside the loop shows which row it came
        // from.
        EXPECT_EQ(TidyAssemblyTypeName(c.stored), c.tidy) << c.stored;
        EXPECT_EQ(QualifyTypeName(c.stored), c.qualified) << c.stored;
    }
}

TEST(EventTypeNames, QuietLookupAndFallback)
{
    // Called directly because this test makes no live object, and it may run before any test that
    // does.
    RegisterScripts();
    EXPECT_EQ(GetTypeQuiet("EventScripts.Recorder, EventScripts"), Recorder::s_ScriptingClass);
    EXPECT_EQ(GetTypeQuiet("OrvanEngine.Object"), OrvanEngine::Object::s_ScriptingClass);
    EXPECT_EQ(GetTypeQuiet("System.String"), GetScriptingCorlibClasses().m_String);
    // Without an assembly only the base library and the engine are searched.
    EXPECT_EQ(GetTypeQuiet("EventScripts.Recorder"), nullptr);
    // An unknown assembly, like the malformed text below, yields null and raises nothing.
    EXPECT_EQ(GetTypeQuiet("Nowhere.Nothing, Nowhere"), nullptr);
    EXPECT_EQ(GetTypeQuiet("[["), nullptr);

    Ref<ArgumentCache> cache = ArgumentCache::New();
    cache->m_ObjectArgumentAssemblyTypeName =
        Scripting::NewString("EventScripts.Recorder, EventScripts, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    // Loading tidies the stored name: the version, culture and key parts go, and the class and
    // assembly stay.
    cache->OnAfterDeserialize();
    EXPECT_EQ(Scripting::ToUTF8(cache->m_ObjectArgumentAssemblyTypeName), "EventScripts.Recorder, EventScripts");
}
TEST(EventStoredNames, OlderFieldNamesReadIntoTheSameFields)
{
    OrvanEngine::Events::RegisterStoredFieldRenames();
    const FieldRenameSet* state = FindFieldRenames("PersistentCall", "m_CallState");
    ASSERT_NE(state, nullptr);
    // The sum reaches 2 when both older names of the field are recorded.
    EXPECT_EQ(state->count("m_Enabled") + state->count("enabled"), 2u);
    ASSERT_NE(FindFieldRenames("PersistentCall", "m_Target"), nullptr);
    EXPECT_EQ(FindFieldRenames("PersistentCall", "m_Target")->count("instance"), 1u);
    // The generic event is filed under its name with the arity mark, here one type argument.
    ASSERT_NE(FindFieldRenames("OrvanEvent`1", "m_PersistentCalls"), nullptr);
    // A field without older names gives null and not an empty set, so callers must test the result
    // before using it.
    EXPECT_EQ(FindFieldRenames("ArgumentCache", "m_BoolArgument"), nullptr);
}

// Lives outside the closure because closures here capture managed references, and this is a plain
// counter.
std::int32_t s_KeptCount = 0;

// Boxing a float allocates. The event reuses its box while the listeners only copy the value out,
// and has to stop as soon as one of them receives the box itself.
TEST_F(EventsTest, AValueEventRewritesItsBoxOnlyWhileNoCallCanKeepIt)
{
    Ref<OrvanEvent<float>> event = OrvanEvent<float>::New();
    event->AddListener(Callback<float>([](float value) { s_Calls.push_back("typed " + std::to_string(int(value))); }));
    Ref<Recorder> recorder = NewLive<Recorder>();
    AddPersistent(*event, recorder, "OnInt", ListenerMode::IntArgument)->m_Arguments->m_IntArgument = 5;
    event->Invoke(1.0f);
    // Typed calls and stored constants copy values out: the next value
    // needs no new box, and the array still holds the last value.
    const std::uint64_t allocations = GetScriptingAllocationCount();
    // The first invoke built the calls and made the box, so the count was taken after it; this one
    // must add nothing.
    event->Invoke(2.0f);
    EXPECT_EQ(GetScriptingAllocationCount(), allocations);
    EXPECT_EQ(Scripting::Unbox<float>(event->m_InvokeArray[0]), 2.0f);

    // A call over System.Object is handed the box itself and may keep it, so
    // from then on every value comes in a box of its own.
    ArgumentArray kept = ArgumentArray::New(2);
    s_KeptCount = 0;
    event->AddCall(InvokableCall<Ref<System::Object>>::New(
        Callback<Ref<System::Object>>([kept = kept](Ref<System::Object> box) { kept[s_KeptCount++] = box; })));
    event->Invoke(3.0f);
    event->Invoke(4.0f);
    ASSERT_EQ(s_KeptCount, 2);
    // Had the box been reused, both slots would refer to one object and the first would now read 4
    // instead of 3.
    EXPECT_NE(kept[0].Get(), kept[1].Get());
    EXPECT_EQ(Scripting::Unbox<float>(kept[0]), 3.0f);
    EXPECT_EQ(Scripting::Unbox<float>(kept[1]), 4.0f);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"int 5", "typed 1", "int 5", "typed 2", "int 5", "typed 3", "int 5",
                                                 "typed 4"}));
}
} // namespace
