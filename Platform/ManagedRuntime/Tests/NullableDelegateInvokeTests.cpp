// Boxing and unboxing of nullable values, and delegate invocation through
// the class's method table.

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedNullable.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/Tests/ClassMemberTestClasses.h"
#include "Platform/ManagedRuntime/Tests/ManagedRuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Scripting::Ref;
using System::Nullable;

namespace NullableTests
{
    // The values are neither zero nor consecutive, so a conversion that yields 1 or 7 must have
    // carried the number over and cannot be a default or an index.
    enum class Mood : std::int32_t
    {
        Calm = 1,
        Angry = 7,
    };

    // A delegate with a result and a reference parameter.
    class Formatter final : public Scripting::Delegate<Ref<System::String>(std::int32_t, Ref<System::String>)>
    {
        ORVAN_SCRIPTING_CLASS(Formatter)
    };

    class Predicate final : public Scripting::Delegate<bool(std::int32_t)>
    {
        ORVAN_SCRIPTING_CLASS(Predicate)
    };

    // Each test that needs these classes calls this itself, so it also works when run alone or in
    // another order. The static initializer runs once, which keeps a second call from registering
    // the classes again. The image must already exist, so this cannot run before the test
    // environment is set up.
    void RegisterClasses()
    {
        static bool registered = [] {
            ScriptingImagePtr image = FindScriptingImage("RuntimeTests.dll");
            ScriptingClassPtr multicast = System::MulticastDelegate::s_ScriptingClass;
            Scripting::RegisterEnum<Mood>(image, "NullableTests", "Mood");
            Scripting::RegisterClass<Formatter>(image, "NullableTests", "Formatter", multicast);
            Scripting::RegisterClass<Predicate>(image, "NullableTests", "Predicate", multicast);
            return true;
        }();
        (void)registered;
    }

    // Comparing names instead of pointers makes a failed check readable. Null is accepted and
    // gives a text of its own.
    std::string ClassName(ScriptingClassPtr klass)
    {
        return klass != nullptr ? std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass) : "(null)";
    }
}

using namespace NullableTests;

TEST(ScriptingNullable, IsAConstructedValueTypeOfTheBaseLibraryDefinition)
{
    ScriptingClassPtr definition = ScriptingClassFromName(GetCorlibImage(), "System", "Nullable`1");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition, GetScriptingNullableDefinition());
    EXPECT_TRUE(ScriptingClassIsGeneric(definition));
    EXPECT_FALSE(ScriptingClassIsNullable(definition));
    // The open definition has no element type and hence no size to allocate. The request answers
    // null instead of raising.
    EXPECT_EQ(NewScriptingObject(definition), nullptr);

    ScriptingClassPtr ofInt = Scripting::ClassOf<Nullable<std::int32_t>>::Get();
    ScriptingClassPtr ofDouble = Scripting::ClassOf<Nullable<double>>::Get();
    ASSERT_NE(ofInt, nullptr);
    // Each element type has a class of its own, and asking again for the same one returns the same
    // pointer, so classes can be compared by address.
    EXPECT_NE(ofInt, ofDouble);
    EXPECT_EQ(ofInt, Scripting::ClassOf<Nullable<std::int32_t>>::Get()) << "made once";
    // Constructed types are found only through their definition.
    EXPECT_EQ(ScriptingClassFromName(GetCorlibImage(), "System", "Nullable`1"), definition);

    EXPECT_TRUE(ScriptingClassIsValueType(ofInt));
    EXPECT_TRUE(ScriptingClassIsInflated(ofInt));
    EXPECT_TRUE(ScriptingClassIsNullable(ofInt));
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingClassGetType(ofInt)), int(ScriptingTypeKind::GenericInst));
    EXPECT_EQ(ScriptingClassGetParent(ofInt), GetScriptingCorlibClasses().m_ValueType);
    EXPECT_EQ(ScriptingNullableUnderlyingClass(ofInt), GetScriptingCorlibClasses().m_Int32);
    // A class that is not nullable has no underlying class and answers null, so the result also
    // tells the two apart.
    EXPECT_EQ(ScriptingNullableUnderlyingClass(GetScriptingCorlibClasses().m_Int32), nullptr);
    EXPECT_FALSE(ScriptingClassIsNullable(nullptr));
    // Array elements are stored unboxed, so the element size is that of the bare struct, padding
    // included and object header not.
    EXPECT_EQ(ScriptingClassArrayElementSize(ofDouble), sizeof(Nullable<double>));

    // Field order {value, has_value}, offsets within the boxed form.
    ScriptingFieldPtr value = ScriptingClassGetFieldFromName(ofDouble, "value");
    ScriptingFieldPtr hasValue = ScriptingClassGetFieldFromName(ofDouble, "has_value");
    ASSERT_NE(value, nullptr);
    ASSERT_NE(hasValue, nullptr);
    // Field offsets count from the start of the boxed object. The header size is therefore added
    // to the offset inside the C++ struct, and code working on an unboxed value has to subtract
    // it.
    EXPECT_EQ(ScriptingFieldGetOffset(value), kScriptingObjectHeaderSize + offsetof(Nullable<double>, m_Value));
    EXPECT_EQ(ScriptingFieldGetOffset(hasValue), kScriptingObjectHeaderSize + offsetof(Nullable<double>, m_HasValue));
}

TEST(ScriptingNullable, BoxesToNullOrToTheUnderlyingValue)
{
    EXPECT_EQ(Scripting::Box(Nullable<std::int32_t>::None()).Get(), nullptr);
    // Whatever lies in the value slot, no flag means no value.
    Nullable<std::int32_t> stale = Nullable<std::int32_t>::None();
    // The flag stays clear while the slot holds 99. Boxing must look at the flag alone and still
    // give null.
    stale.m_Value = 99;
    EXPECT_EQ(Scripting::Box(stale).Get(), nullptr);
    // Any non-zero flag byte is a value, as for every managed boolean.
    Nullable<std::int32_t> two = Nullable<std::int32_t>::Of(5);
    // Writes the raw byte 2 into the flag, which setting it to true would not be certain to
    // produce.
    std::memset(&two.m_HasValue, 2, 1);

    struct Case
    {
        const char* name;
        Ref<System::Object> boxed;
        // The class of the underlying value. A box never has the nullable class itself, so a boxed
        // nullable int looks the same as a boxed int.
        ScriptingClassPtr expectedClass;
    };
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
    Case cases[] = {
        {"int", Scripting::Box(Nullable<std::int32_t>::Of(-42)), corlib.m_Int32},
        {"flag 2", Scripting::Box(two), corlib.m_Int32},
        {"double", Scripting::Box(Nullable<double>::Of(2.5)), corlib.m_Double},
        {"bool", Scripting::Box(Nullable<Scripting::Bool>::Of(true)), corlib.m_Boolean},
        {"vector", Scripting::Box(Nullable<RuntimeTests::Vector3>::Of({1, 2, 3})),
         RuntimeTests::Vector3::s_ScriptingClass},
    };
    // Must come before Mood is boxed on the next line, because the enum's class exists only after
    // registration.
    RegisterClasses();
    Ref<System::Object> angry = Scripting::Box(Nullable<Mood>::Of(Mood::Angry));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The check below reads the class from the object, so a null box has to end the test here.
        ASSERT_NE(c.boxed.Get(), nullptr);
        EXPECT_EQ(ClassName(GetScriptingObjectClass(c.boxed.Get())), ClassName(c.expectedClass));
    }
    // The indexes follow the order of the table: 0 is int, 1 the flag byte of 2, 2 double and 4
    // the vector. A row inserted above them shifts these lines.
    EXPECT_EQ(*static_cast<std::int32_t*>(UnboxScriptingObject(cases[0].boxed.Get())), -42);
    EXPECT_EQ(*static_cast<std::int32_t*>(UnboxScriptingObject(cases[1].boxed.Get())), 5);
    EXPECT_EQ(*static_cast<double*>(UnboxScriptingObject(cases[2].boxed.Get())), 2.5);
    auto* vector = static_cast<RuntimeTests::Vector3*>(UnboxScriptingObject(cases[4].boxed.Get()));
    // The last component is right only if the whole struct was copied into the box.
    EXPECT_EQ(vector->z, 3.0f);
    EXPECT_EQ(GetScriptingObjectClass(angry.Get()), Scripting::ClassOf<Mood>::Get());
    EXPECT_EQ(*static_cast<Mood*>(UnboxScriptingObject(angry.Get())), Mood::Angry);
}

TEST(ScriptingNullable, UnboxingFollowsTheManagedConversion)
{
    RegisterClasses();
    using IntOrNone = Nullable<std::int32_t>;

    // Null is the boxed form of an empty nullable, so it unboxes without raising, and the default
    // of an int is 0.
    IntOrNone none = Scripting::Unbox<IntOrNone>(nullptr);
    EXPECT_FALSE(none.HasValue());
    EXPECT_EQ(none.GetValueOrDefault(), 0);

    IntOrNone seven = Scripting::Unbox<IntOrNone>(Scripting::Box<std::int32_t>(7));
    // Value raises on an empty nullable, so the flag is checked first and ends the test if it is
    // clear.
    ASSERT_TRUE(seven.HasValue());
    EXPECT_EQ(seven.Value(), 7);

    // Round trip through the class-level operations, into memory that held
    // another value: no value clears the flag.
    ScriptingClassPtr klass = Scripting::ClassOf<IntOrNone>::Get();
    // Starts with a value, so the next step shows that null really clears the flag and does not
    // merely leave the memory alone.
    IntOrNone slot = IntOrNone::Of(1);
    UnboxScriptingValueInto(klass, nullptr, &slot);
    EXPECT_FALSE(slot.HasValue());
    // Boxing strips the nullable down to a plain boxed int 7, and unboxing into the nullable class
    // puts the flag back.
    UnboxScriptingValueInto(klass, BoxScriptingValue(klass, &seven), &slot);
    EXPECT_EQ(slot.GetValueOrDefault(), 7);

    // An enum and its underlying type unbox into each other.
    EXPECT_EQ(Scripting::Unbox<Nullable<std::int32_t>>(Scripting::Box(Mood::Calm)).Value(), 1);
    // The conversion goes by the underlying type, so a boxed int 7 becomes Mood::Angry and, one
    // line up, a boxed Mood::Calm becomes 1.
    EXPECT_EQ(Scripting::Unbox<Nullable<Mood>>(Scripting::Box<std::int32_t>(7)).Value(), Mood::Angry);

    // Plain value types and references.
    EXPECT_EQ(Scripting::Unbox<double>(Scripting::Box(0.25)), 0.25);
    EXPECT_TRUE(Scripting::Unbox<Scripting::Bool>(Scripting::Box(Scripting::Bool(true))));
    Ref<System::Object> text(NewScriptingString("x"));
    ScriptingObjectPtr stored = nullptr;
    // For a reference class the destination is a slot for a pointer. The object itself is stored
    // there, not a copy of its contents, and null is stored as null where a plain value type would
    // raise.
    UnboxScriptingValueInto(GetScriptingCorlibClasses().m_String, text.Get(), &stored);
    EXPECT_EQ(stored, text.Get());
    UnboxScriptingValueInto(GetScriptingCorlibClasses().m_String, nullptr, &stored);
    EXPECT_EQ(stored, nullptr);
}

TEST(ScriptingNullable, UnboxingFailuresRaiseAndLeaveTheDestination)
{
    RegisterClasses();
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
    // The number 5 would fit an int, but unboxing compares types and does not convert, so the
    // boxed long must still be refused.
    Ref<System::Object> boxedLong = Scripting::Box<std::int64_t>(5);
    Ref<System::Object> text(NewScriptingString("x"));
    struct Case
    {
        const char* name;
        ScriptingClassPtr target;
        // A bare pointer. The references boxedLong and text above hold the objects while the table
        // is in use.
        ScriptingObjectPtr object;
        ScriptingClassPtr raised;
    };
    // Null raises a null reference only for a plain value type, since a nullable or reference
    // target accepts it. A wrong type raises an invalid cast, for reference targets too.
    Case cases[] = {
        {"null into a plain value type", corlib.m_Int32, nullptr, System::NullReferenceException::s_ScriptingClass},
        {"wider integer into a nullable int", Scripting::ClassOf<Nullable<std::int32_t>>::Get(), boxedLong.Get(),
         System::InvalidCastException::s_ScriptingClass},
        {"string into a nullable int", Scripting::ClassOf<Nullable<std::int32_t>>::Get(), text.Get(),
         System::InvalidCastException::s_ScriptingClass},
        {"long into int", corlib.m_Int32, boxedLong.Get(), System::InvalidCastException::s_ScriptingClass},
        {"string into an exception reference", corlib.m_Exception, text.Get(),
         System::InvalidCastException::s_ScriptingClass},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned char destination[16];
        // Fills the destination with a known pattern, so that even a partial write before the
        // exception shows up in the byte loop below.
        std::memset(destination, 0xAB, sizeof(destination));
        try
        {
            UnboxScriptingValueInto(c.target, c.object, destination);
            // Reached only when the call returns normally, which is a failure for each row.
            ADD_FAILURE() << "nothing raised";
        }
        catch (const ThrownScriptingException& thrown)
        {
            EXPECT_EQ(ClassName(GetScriptingObjectClass(thrown.GetException())), ClassName(c.raised));
        }
        for (unsigned char byte : destination)
            EXPECT_EQ(byte, 0xAB);
    }

    // Reading the value of an empty nullable raises as well.
    try
    {
        (void)Nullable<std::int32_t>::None().Value();
        ADD_FAILURE() << "nothing raised";
    }
    catch (const ThrownScriptingException& thrown)
    {
        EXPECT_EQ(GetScriptingObjectClass(thrown.GetException()), System::InvalidOperationException::s_ScriptingClass);
    }
}

TEST(ScriptingNullable, MethodsReturningNullablesBoxTheirResultTheManagedWay)
{
    // The invoker boxes results with BoxScriptingValue, so a method that
    // returns a nullable hands the caller null or the underlying box.
    auto none = Scripting::BoxInvokerResult(Nullable<std::int32_t>::None());
    auto some = Scripting::BoxInvokerResult(Nullable<std::int32_t>::Of(3));
    EXPECT_EQ(none, nullptr);
    // Guards the class lookup on the next line, which needs an object.
    ASSERT_NE(some, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(some), GetScriptingCorlibClasses().m_Int32);
}

namespace
{
    // Returns the class's Invoke method, or null when it has none. The loop does not stop at the
    // first match, so a second Invoke is reported as a failure too.
    ScriptingMethodPtr InvokeMethodOf(ScriptingClassPtr klass)
    {
        std::vector<ScriptingMethodPtr> methods;
        GetScriptingClassMethods(klass, methods);
        ScriptingMethodPtr found = nullptr;
        for (ScriptingMethodPtr method : methods)
        {
            if (std::string(ScriptingMethodGetName(method)) == "Invoke")
            {
                EXPECT_EQ(found, nullptr) << "one Invoke per class";
                found = method;
            }
        }
        return found;
    }
}

TEST(ScriptingDelegateInvoke, IsRegisteredWithTheDelegateSignature)
{
    RegisterClasses();
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
    ScriptingMethodPtr invoke = InvokeMethodOf(Formatter::s_ScriptingClass);
    ASSERT_NE(invoke, nullptr);
    EXPECT_TRUE(ScriptingMethodIsInstance(invoke));
    // The call is made through the method table, so the method has to carry the virtual flag.
    EXPECT_NE(ScriptingMethodGetFlags(invoke) & kMethodAttributeVirtual, 0u);
    EXPECT_EQ(ScriptingMethodGetClass(invoke), Formatter::s_ScriptingClass);
    // The delegate object is the receiver and is not counted, which leaves the int and the string.
    // ASSERT is used because the next lines index the parameters.
    ASSERT_EQ(ScriptingMethodGetParamCount(invoke), 2);
    EXPECT_EQ(ScriptingClassFromType(ScriptingMethodGetParameterType(invoke, 0)), corlib.m_Int32);
    EXPECT_EQ(ScriptingClassFromType(ScriptingMethodGetParameterType(invoke, 1)), corlib.m_String);
    EXPECT_EQ(ScriptingClassFromType(ScriptingMethodGetReturnType(invoke)), corlib.m_String);

    ScriptingMethodPtr predicate = InvokeMethodOf(Predicate::s_ScriptingClass);
    ASSERT_NE(predicate, nullptr);
    // The C++ bool in the delegate's signature appears as the managed Boolean class.
    EXPECT_EQ(ScriptingClassFromType(ScriptingMethodGetReturnType(predicate)), corlib.m_Boolean);

    // Delegate classes registered elsewhere get it too; the abstract bases
    // have none.
    EXPECT_NE(InvokeMethodOf(MemberTests::Handler::s_ScriptingClass), nullptr);
    EXPECT_EQ(InvokeMethodOf(System::MulticastDelegate::s_ScriptingClass), nullptr);
    EXPECT_EQ(InvokeMethodOf(System::Delegate::s_ScriptingClass), nullptr);
}

TEST(ScriptingDelegateInvoke, CallsEveryHandlerThroughTheMethodTable)
{
    RegisterClasses();
    // The call log is shared between tests, so it is emptied before each part that compares it.
    MemberTests::Calls().clear();
    auto* first = static_cast<MemberTests::Recorder*>(NewScriptingObject(MemberTests::Recorder::s_ScriptingClass));
    first->m_Id = 1;
    auto* second = static_cast<MemberTests::Recorder*>(NewScriptingObject(MemberTests::Recorder::s_ScriptingClass));
    second->m_Id = 2;
    // This recorder still logs its call before it raises, as the expected 2:9 further down shows.
    second->m_Throws = true;
    auto* third = static_cast<MemberTests::Recorder*>(NewScriptingObject(MemberTests::Recorder::s_ScriptingClass));
    third->m_Id = 3;
    using MemberTests::Handler;
    // Combining keeps the order of its operands: the bound handler runs first and the static one
    // second.
    Ref<Handler> both = Scripting::Combine(Scripting::NewDelegate<Handler, &MemberTests::Recorder::OnEvent>(Ref<MemberTests::Recorder>(first)),
                                           Scripting::NewStaticDelegate<Handler, &MemberTests::RecordStatic>());
    ScriptingMethodPtr invoke = InvokeMethodOf(Handler::s_ScriptingClass);
    ASSERT_NE(invoke, nullptr);

    std::int32_t argument = 9;
    // Each entry points to its argument. An int is passed by the address of the variable.
    void* arguments[] = {&argument};
    // An invalid non-null value, which shows that a successful call overwrites the variable with
    // null and does not leave it as it was.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(1);
    // The handlers return nothing, so the result is null even though the call succeeded. Success
    // is read from the exception variable.
    EXPECT_EQ(InvokeScriptingMethod(invoke, both.Get(), arguments, &exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(MemberTests::Calls(), (std::vector<std::string>{"1:9", "static:9"}));

    // A throwing handler stops the list and its exception comes back.
    MemberTests::Calls().clear();
    Ref<Handler> throwing = Scripting::Combine(
        Scripting::NewDelegate<Handler, &MemberTests::Recorder::OnEvent>(Ref<MemberTests::Recorder>(second)),
        Scripting::NewDelegate<Handler, &MemberTests::Recorder::OnEvent>(Ref<MemberTests::Recorder>(third)));
    InvokeScriptingMethod(invoke, throwing.Get(), arguments, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ScriptingStringToUTF8(exception->m_Message.Get()), "handler failed");
    // Recorder 3 comes after the one that raised, so it must not appear in the log.
    EXPECT_EQ(MemberTests::Calls(), (std::vector<std::string>{"2:9"}));

    // Invoking on no delegate raises System.NullReferenceException.
    InvokeScriptingMethod(invoke, nullptr, arguments, &exception);
    ASSERT_NE(exception, nullptr);
    // The exception comes back through the out parameter like one raised by a handler; it is not
    // thrown through the C++ caller.
    EXPECT_EQ(GetScriptingObjectClass(exception), System::NullReferenceException::s_ScriptingClass);
}

TEST(ScriptingDelegateInvoke, BoxesTheLastHandlersResultAndPassesReferences)
{
    RegisterClasses();
    // Joins the text and the number in swapped order, so "n=" with 12 gives "n=12" only if both
    // arguments arrive in their proper places.
    Ref<Formatter> format = Scripting::NewClosureDelegate<Formatter>([](std::int32_t n, Ref<System::String> text) {
        return Ref<System::String>(NewScriptingString((ScriptingStringToUTF8(text.Get()) + std::to_string(n)).c_str()));
    });
    ScriptingMethodPtr invoke = InvokeMethodOf(Formatter::s_ScriptingClass);
    std::int32_t number = 12;
    Ref<System::String> prefix(NewScriptingString("n="));
    // The two kinds of argument differ: the int is passed by address, while for the string the
    // object pointer itself is the entry.
    void* arguments[] = {&number, prefix.Get()};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(invoke, format.Get(), arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(result)), "n=12");

    Ref<Predicate> isEven = Scripting::NewClosureDelegate<Predicate>([](std::int32_t n) { return n % 2 == 0; });
    Ref<Predicate> isPositive = Scripting::NewClosureDelegate<Predicate>([](std::int32_t n) { return n > 0; });
    // The handlers disagree on both inputs used below, so the result shows whose answer is
    // returned.
    Ref<Predicate> both = Scripting::Combine(isEven, isPositive);
    ScriptingMethodPtr test = InvokeMethodOf(Predicate::s_ScriptingClass);
    struct Case
    {
        std::int32_t argument;
        bool expected;
    };
    // For 3 the handlers answer false then true, and the result is true. For -4 they answer true
    // then false, and the result is false. So the last handler decides: joining the answers with
    // "and" would fail on 3, and with "or" on -4.
    for (Case c : {Case{3, true}, Case{-4, false}})
    {
        void* predicateArguments[] = {&c.argument};
        ScriptingObjectPtr boxed = InvokeScriptingMethod(test, both.Get(), predicateArguments, &exception);
        // A value result comes back boxed, so even false is a real object and null would mean that
        // no result was delivered.
        ASSERT_NE(boxed, nullptr);
        EXPECT_EQ(GetScriptingObjectClass(boxed), GetScriptingCorlibClasses().m_Boolean);
        EXPECT_EQ(Scripting::Unbox<Scripting::Bool>(Ref<System::Object>(boxed)), c.expected) << c.argument;
    }
}
