/*
 * Checks how internal calls, the native functions behind managed methods, are registered, looked
 * up by string and called through call sites. A static initializer fills the process-wide registry
 * with small test functions and the engine's own registrations before main, and the tests then
 * compare resolved pointers with those functions. Later tests cover caching in a call site, the
 * exception raised for an unresolved name, the refusal of late registrations, and the order and
 * completeness of the engine table. Since the registry is shared, a test that managed to change an
 * entry would disturb the others.
 */
#include "Runtime/Mono/InternalCalls.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
    int First() { return 1; }
    int Second() { return 2; }
    int WholeString() { return 3; }
    int Doubled(int value) { return value * 2; }

    // Erases the signature so that all functions fit one pointer type and can be compared. A call
    // must go through the original signature again, so the return type and arguments given to a
    // call site have to match the function.
    template <class Function>
    InternalCallFunction AsCall(Function* function)
    {
        return reinterpret_cast<InternalCallFunction>(function);
    }

    // Made before main, as the engine's own registrations are: once the
    // runtime runs, registrations are refused.
    const bool s_Registered = [] {
        // The same name is registered twice on purpose: the later registration replaces the
        // earlier, so lookups must give Second.
        RegisterInternalCall("Tests.Calls::Twice", AsCall(&First));
        RegisterInternalCall("Tests.Calls::Twice", AsCall(&Second));
        // One entry carries its parameter list and the other is the bare name, so a lookup shows
        // which of the two was matched.
        RegisterInternalCall("Tests.Calls::Exact(System.Int32)", AsCall(&WholeString));
        RegisterInternalCall("Tests.Calls::Exact", AsCall(&First));
        RegisterInternalCall("Tests.Calls::Doubled", AsCall(&Doubled));
        InstallEngineInternalCallRegistration();
        return true;
    }();

    // Turns the outcome of a call into text. className is written only when a scripting exception
    // is caught, and any other C++ exception passes through to the test.
    std::string MessageOf(const std::function<void()>& call, std::string* className = nullptr)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            ScriptingExceptionPtr exception = thrown.GetException();
            if (className != nullptr)
            {
                ScriptingClassPtr klass = GetScriptingObjectClass(exception);
                *className = std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
            }
            return exception->m_Message.Get() != nullptr ? ScriptingStringToUTF8(exception->m_Message.Get())
                                                         : "<no message>";
        }
        return "<nothing raised>";
    }
}

using InternalCallsTest = MonoManagerTest;

TEST(InternalCallRegistry, ResolvesByWholeStringThenByNameBeforeTheParameters)
{
    ASSERT_TRUE(s_Registered);
    EXPECT_EQ(ResolveInternalCall("Tests.Calls::Twice()"), AsCall(&Second));
    // No entry has this parameter list, so the lookup falls back to the text before the
    // parenthesis, "Tests.Calls::Twice".
    EXPECT_EQ(ResolveInternalCall("Tests.Calls::Twice(OrvanEngine.Vector3&)"), AsCall(&Second));
    EXPECT_EQ(ResolveInternalCall("Tests.Calls::Exact(System.Int32)"), AsCall(&WholeString));
    EXPECT_EQ(ResolveInternalCall("Tests.Calls::Exact(System.Single)"), AsCall(&First));
    EXPECT_EQ(ResolveInternalCall("Tests.Calls::Twice"), AsCall(&Second));
    EXPECT_EQ(ResolveInternalCall("Tests.Calls::Unknown"), nullptr);
    EXPECT_EQ(ResolveInternalCall("Tests.Calls::Unknown(System.Int32)"), nullptr);
}

TEST_F(InternalCallsTest, CallSiteResolvesOnceAndRaisesWhileUnregistered)
{
    InternalCallSite site("Tests.Calls::Doubled(System.Int32)");
    const unsigned long before = GetInternalCallResolveCount();
    EXPECT_EQ(site.Call<int>(21), 42);
    EXPECT_EQ(site.Call<int>(5), 10);
    // Two calls add one resolve: the first looks the function up, the second reuses it.
    EXPECT_EQ(GetInternalCallResolveCount(), before + 1);

    const char* kLookup = "System.Net.Sockets.SocketException::WSAGetLastError_internal()";
    InternalCallSite missing(kLookup);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        std::string className;
        EXPECT_EQ(MessageOf([&] { missing.Call<int>(); }, &className), kLookup);
        EXPECT_EQ(className, "System.MissingMethodException");
    }
    // One resolve for the working site plus two for the missing one: a failed lookup is not
    // remembered, so each attempt searches again.
    EXPECT_EQ(GetInternalCallResolveCount(), before + 3);
}

TEST_F(InternalCallsTest, RegistrationAfterTheRuntimeStartedIsRefused)
{
    ASSERT_TRUE(IsScriptingRuntimeInitialized());
    ScopedLogCapture log;
    RegisterInternalCall("Tests.Calls::Twice", AsCall(&First));
    RegisterInternalCall("Tests.Calls::Late", AsCall(&First));
    EXPECT_EQ(ResolveInternalCall("Tests.Calls::Twice()"), AsCall(&Second));
    EXPECT_EQ(ResolveInternalCall("Tests.Calls::Late()"), nullptr);
    EXPECT_TRUE(log.Contains("Internal call registered after the scripting runtime started: Tests.Calls::Late"));
}

TEST_F(InternalCallsTest, EngineCallSitesResolveTheEngineRegistrations)
{
    InternalCallSite* position = FindEngineInternalCallSite("OrvanEngine.Transform", "INTERNAL_get_position");
    ASSERT_NE(position, nullptr);
    EXPECT_STREQ(position->GetLookupString(), "OrvanEngine.Transform::INTERNAL_get_position(OrvanEngine.Vector3&)");
    // Needed beside the next comparison, which would also hold if both sides were null.
    EXPECT_NE(ResolveInternalCall(position->GetLookupString()), nullptr);
    EXPECT_EQ(position->Get(), ResolveInternalCall("OrvanEngine.Transform::INTERNAL_get_position"));

    // Every entry of the table has its function.
    for (int i = 0; i < GetEngineInternalCallCount(); ++i)
    {
        InternalCallSite& site = GetEngineInternalCallSite(i);
        EXPECT_NE(ResolveInternalCall(site.GetLookupString()), nullptr) << site.GetLookupString();
    }
    InternalCallSite* light = FindEngineInternalCallSite("OrvanEngine.Light", "INTERNAL_get_color");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->Get(), ResolveInternalCall("OrvanEngine.Light::INTERNAL_get_color"));
}

TEST(InternalCallTable, HoldsEveryNameOnceInRegistrationOrder)
{
    ASSERT_EQ(GetEngineInternalCallCount(), 811);
    std::set<std::string> names;
    std::vector<std::string> classOrder;
    std::map<std::string, int> perClass;
    for (int i = 0; i < GetEngineInternalCallCount(); ++i)
    {
        const std::string lookup = GetEngineInternalCallSite(i).GetLookupString();
        // Overloads share the name before the parenthesis, so two of them would count as a
        // duplicate here.
        const std::string name = lookup.substr(0, lookup.find('('));
        EXPECT_TRUE(names.insert(name).second) << name;
        const std::string className = name.substr(0, name.find("::"));
        // Adds a class only when it differs from the previous entry's. A sequence A, B, A gives
        // three runs but two keys in perClass, which the size comparison below catches.
        if (classOrder.empty() || classOrder.back() != className)
            classOrder.push_back(className);
        ++perClass[className];
    }
    EXPECT_EQ(classOrder.size(), perClass.size()) << "a class split into two runs";
    auto lower = [](std::string text) {
        // Taking unsigned char keeps negative char values away from std::tolower, where they are
        // undefined.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    // Case is ignored: "OrvanEngine.iOS" sorts before "OrvanEngine.WWW", though a plain byte
    // comparison would put the lowercase "i" after "W".
    EXPECT_TRUE(std::is_sorted(classOrder.begin(), classOrder.end(),
                               [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); }));
    EXPECT_EQ(classOrder.front(), "OrvanEngine.Analytics.CustomEventData");
    EXPECT_EQ(classOrder.back(), "OrvanEngine.WWW");
    // Indexing the map inserts a zero for an absent class, so these lookups must stay after the
    // size comparison.
    EXPECT_EQ(perClass["OrvanEngine.Camera"], 38);
    EXPECT_EQ(perClass["OrvanEngine.GUIStyle"], 53);
    EXPECT_EQ(perClass["OrvanEngine.Transform"], 27);
    EXPECT_EQ(perClass["OrvanEngine.AndroidJNI"], 54);
    EXPECT_EQ(perClass["OrvanEngine.iOS.LocalNotification"], 25);
}
