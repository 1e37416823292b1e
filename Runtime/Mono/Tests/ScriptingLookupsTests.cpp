/*
 * Checks how classes and methods are found by name, across assemblies, nested types and base
 * classes. A small family of native classes is registered into its own image, and the method
 * handles taken from it serve as expected values. The fixture adds that image to the manager's
 * assembly list before each test, since a registered image is searched only while the manager has
 * it loaded. Silent lookups must return null without logging, while the logging forms report a
 * miss exactly once.
 */
#include "Runtime/Mono/ScriptingLookups.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <string>

namespace
{
    // A base and a derived class with same-named methods of every shape.
    class Base : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Base)
    public:
        // The three methods differ in what a filter can test: Spin is static without parameters,
        // Walk is an instance method with one, and Only has no counterpart in the derived class.
        static void Spin() {}
        void Walk(std::int32_t) {}
        void Only() {}
    };
    class Derived : public Base
    {
        ORVAN_SCRIPTING_CLASS(Derived)
    public:
        // Has the base method's name but two parameters instead of one, so the parameter count
        // decides which class answers a search for Walk.
        void Walk(std::int32_t, std::int32_t) {}
        static void Jump(std::int32_t) {}
    };
    class Outer : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Outer)
    public:
        // Reached by the path "Outer/Inner", which works through the declaring type set at
        // registration and not through this C++ nesting.
        class Inner : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(Inner)
        };
    };
    // Stands in a loaded assembly under a base-library name.
    class ShadowString : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ShadowString)
    };

    // Filled once after registration and compared by pointer, so a lookup that finds a method of
    // the right name in the wrong class still fails.
    ScriptingMethodPtr s_BaseWalk1 = nullptr;
    ScriptingMethodPtr s_BaseSpin = nullptr;
    ScriptingMethodPtr s_BaseOnly = nullptr;
    ScriptingMethodPtr s_DerivedWalk2 = nullptr;
    ScriptingMethodPtr s_DerivedJump = nullptr;
    ScriptingClassPtr s_GenericOfDerived = nullptr;

    // Looks in the given class alone. Otherwise a method missing from Derived would quietly yield
    // the one in Base, and the expected values would be wrong.
    ScriptingMethodPtr Declared(ScriptingClassPtr klass, const char* name, int parameterCount)
    {
        return ScriptingFindMethodFiltered(klass, name, parameterCount, kScriptingMethodThisClassOnly);
    }

    // Registered once per process, into an image the manager loads.
    void RegisterLookupClasses()
    {
        // The classes and their static class pointers outlast a single test, so the fixture may
        // call this before each one without registering anything twice.
        static bool s_Registered = false;
        if (s_Registered)
            return;
        s_Registered = true;
        ScriptingImagePtr image = CreateScriptingImage("LookupTests.dll");
        ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        ScriptingClassPtr base;
        {
            // Base has to be registered before Derived, whose builder takes the resulting class as
            // its parent.
            Scripting::ClassBuilder<Base> builder(image, "Lookups", "Base", object);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Spin);
            builder.Method<&Base::Walk>("Walk");
            builder.Method<&Base::Only>("Only");
            base = builder.Register();
        }
        {
            Scripting::ClassBuilder<Derived> builder(image, "Lookups", "Derived", base);
            builder.Method<&Derived::Walk>("Walk");
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Jump);
            builder.Register();
        }
        ScriptingClassPtr outer = Scripting::RegisterClass<Outer>(image, "Lookups", "Outer", object);
        {
            Scripting::ClassBuilder<Outer::Inner> builder(image, "Lookups", "Inner", object);
            // Without the declaring type, Inner would be an ordinary class of the namespace and
            // the path with the slash would have nothing to follow.
            builder.DeclaringType(outer);
            builder.Register();
        }
        // Gives this image its own System.String, so that a search for the base library's string
        // can be seen to return the real one.
        Scripting::RegisterClass<ShadowString>(image, "System", "String", object);
        {
            // A generic definition deriving from Derived, never instantiated.
            ScriptingClassDefinition definition;
            // Filled in by hand because no native class stands behind the generic definition. Its
            // instance size is just the object header, as it adds no fields.
            definition.m_Namespace = "Lookups";
            definition.m_Name = "Holder`1";
            definition.m_Parent = Derived::s_ScriptingClass;
            definition.m_IsGenericDefinition = true;
            definition.m_InstanceSize = std::uint32_t(kScriptingObjectHeaderSize);
            s_GenericOfDerived = RegisterScriptingClass(image, definition);
        }
        // Taken only now because the static class pointers are set by the registrations above.
        s_BaseWalk1 = Declared(Base::s_ScriptingClass, "Walk", 1);
        s_BaseSpin = Declared(Base::s_ScriptingClass, "Spin", 0);
        s_BaseOnly = Declared(Base::s_ScriptingClass, "Only", 0);
        s_DerivedWalk2 = Declared(Derived::s_ScriptingClass, "Walk", 2);
        s_DerivedJump = Declared(Derived::s_ScriptingClass, "Jump", 1);
    }
}

class ScriptingLookupsTest : public MonoManagerTest
{
protected:
    // Registration comes first so that the image exists when the manager loads its list. The base
    // setup must run before the list is changed, as it provides the manager.
    void SetUp() override
    {
        RegisterLookupClasses();
        MonoManagerTest::SetUp();
        m_Manager->SetAssemblyNames({"OrvanEngine.dll", "Assembly-CSharp.dll", "LookupTests.dll"});
        m_Manager->LoadScriptingAssemblies();
    }
};

TEST_F(ScriptingLookupsTest, ClassesComeFromTheBaseLibraryFirstThenTheManagersImages)
{
    // The assembly name matters less than the order of search: the base library's class must win
    // over the one of the same name in the test image.
    EXPECT_EQ(FindScriptingClassByName("mscorlib.dll", "System", "String"), GetScriptingCorlibClasses().m_String);
    EXPECT_EQ(FindScriptingClassInAssemblies("LookupTests.dll", "Lookups", "Base"), Base::s_ScriptingClass);
    EXPECT_EQ(FindScriptingClassByName("LookupTests.dll", "Lookups", "Outer/Inner"), Outer::Inner::s_ScriptingClass);

    struct Case
    {
        const char* nameSpace;
        const char* name;
    };
    // The misses are a nested name that does not exist, an outer name that does not exist, a
    // namespace in the wrong case and a plain unknown name. Namespace comparison is therefore
    // case-sensitive.
    const Case kMissing[] = {{"Lookups", "Outer/Missing"}, {"Lookups", "Missing/Inner"}, {"lookups", "Base"},
                             {"Lookups", "Circle"}};
    ScopedLogCapture capture;
    for (const Case& c : kMissing)
        EXPECT_EQ(FindScriptingClassByName("LookupTests.dll", c.nameSpace, c.name), nullptr) << c.name;
    EXPECT_TRUE(capture.GetEntries().empty());

    // Out of the manager's list, an assembly's classes are not found.
    m_Manager->SetAssemblyNames({"OrvanEngine.dll"});
    m_Manager->LoadScriptingAssemblies();
    EXPECT_EQ(FindScriptingClassByName("LookupTests.dll", "Lookups", "Base"), nullptr);
}

TEST_F(ScriptingLookupsTest, MethodFilters)
{
    ScriptingClassPtr derived = Derived::s_ScriptingClass;
    ScriptingClassPtr base = Base::s_ScriptingClass;
    struct Case
    {
        const char* name;
        ScriptingClassPtr klass;
        const char* method;
        int parameterCount;
        int flags;
        ScriptingMethodPtr expected;
    };
    // A count of -1 accepts any number of parameters and flags of 0 search the base classes too.
    // Walk with count 1 skips Derived's two-parameter method and goes on to Base. With the
    // no-parameters flag both Walk methods are rejected, one for its two parameters and the other
    // for its one, so the result is null.
    const Case kCases[] = {
        {"any count takes the most derived", derived, "Walk", -1, 0, s_DerivedWalk2},
        {"count 1 goes to the base", derived, "Walk", 1, 0, s_BaseWalk1},
        {"this class only misses the base's", derived, "Only", -1, kScriptingMethodThisClassOnly, nullptr},
        {"inherited without the bit", derived, "Only", -1, 0, s_BaseOnly},
        {"instance only skips statics", base, "Spin", -1, kScriptingMethodInstanceOnly, nullptr},
        {"static only skips instances", base, "Walk", -1, kScriptingMethodStaticOnly, nullptr},
        {"static only finds statics", derived, "Spin", -1, kScriptingMethodStaticOnly, s_BaseSpin},
        {"no parameters skips takers", derived, "Jump", -1, kScriptingMethodNoParameters, nullptr},
        {"no parameters passes on to the base", derived, "Walk", -1, kScriptingMethodNoParameters, nullptr},
        {"null class", nullptr, "Walk", -1, 0, nullptr},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ScriptingFindMethodFiltered(c.klass, c.method, c.parameterCount, c.flags), c.expected) << c.name;

    EXPECT_EQ(ScriptingFindMethodAnyParams(derived, "Jump"), s_DerivedJump);
    EXPECT_EQ(ScriptingFindMethodInHierarchy(derived, "Walk", kScriptingMethodInstanceOnly), s_DerivedWalk2);
    // The last argument is the class where the search stops, and that class is not searched
    // itself: Only lives in Base, so stopping at Base misses it. A null stop class lets the search
    // run to the top.
    EXPECT_EQ(FindMethodInClassHierarchy("Only", derived, base), nullptr);
    EXPECT_EQ(FindMethodInClassHierarchy("Walk", derived, base), s_DerivedWalk2);
    EXPECT_EQ(FindMethodInClassHierarchy("Only", derived, nullptr), s_BaseOnly);
    EXPECT_EQ(FindScriptingMethodInAssemblies("LookupTests.dll", "Lookups", "Derived", "Only"), s_BaseOnly);
    // A class that is not generic comes back unchanged. The generic definition gives way to its
    // parent Derived, unless it is the stop class itself, in which case the walk ends before it is
    // skipped.
    EXPECT_EQ(SkipGenericClasses(derived, base), derived);
    ASSERT_NE(s_GenericOfDerived, nullptr);
    EXPECT_EQ(SkipGenericClasses(s_GenericOfDerived, base), derived);
    EXPECT_EQ(SkipGenericClasses(s_GenericOfDerived, derived), derived);
    EXPECT_EQ(SkipGenericClasses(s_GenericOfDerived, s_GenericOfDerived), s_GenericOfDerived);
}

TEST_F(ScriptingLookupsTest, LoggingFormsReportEachMissOnce)
{
    ScopedLogCapture capture;
    EXPECT_EQ(FindScriptingClassOrLog("LookupTests.dll", "Lookups", "Circle"), nullptr);
    EXPECT_EQ(FindScriptingMethodOrLog("LookupTests.dll", "Lookups", "Base", "Fly"), nullptr);
    // Here the class is missing as well, yet only the method's message is logged. Three failed
    // lookups therefore give three entries, not four.
    EXPECT_EQ(FindScriptingMethodOrLog("LookupTests.dll", "Lookups", "Circle", "Fly"), nullptr);
    std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "Unable to find type [LookupTests.dll]Lookups.Circle");
    EXPECT_EQ(entries[1].message, "Unable to find method Fly in [LookupTests.dll]Lookups.Base");
    EXPECT_EQ(entries[2].message, "Unable to find method Fly in [LookupTests.dll]Lookups.Circle");
    for (const ScopedLogCapture::Entry& entry : entries)
        EXPECT_EQ(entry.type, LogType::Error);
}
