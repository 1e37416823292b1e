/*
 * Checks how managed objects are laid out in memory and what the basic runtime calls do with them:
 * allocation, boxing, casts, class lookup and registration. The tests rely on Node, Asset,
 * DerivedAsset and Vector3 being registered before they run, and they share no state of their own.
 * Many checks look at one fact from two sides, a runtime function and the raw memory or C++ field,
 * so the two views have to agree on the offsets. A refusal shows up either as a null result, in
 * some cases with text caught by ConsoleCapture, or as a ThrownScriptingException that carries the
 * managed exception.
 */
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/Tests/ManagedRuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace RuntimeTests;

namespace
{
    // Reads the pointer-sized word at the given index, so with 8-byte pointers index 1 covers
    // bytes 8 to 15. The bytes are copied with memcpy because reading the object through a cast
    // integer pointer would break C++ aliasing rules.
    std::uintptr_t Word(const void* object, int index)
    {
        std::uintptr_t word;
        std::memcpy(&word, static_cast<const char*>(object) + index * sizeof(void*), sizeof(word));
        return word;
    }
}

TEST(ManagedObjectModel, StartUpMakesRootDomainAndBaseLibrary)
{
    EXPECT_STREQ(ScriptingDomainGetName(GetScriptingDomain()), "Brimel Root Domain");
    EXPECT_EQ(GetScriptingDomain(), GetScriptingDomain());
    EXPECT_STREQ(ScriptingImageGetName(GetCorlibImage()), "mscorlib.dll");
    // Classes are compared by pointer, so a lookup by name has to yield the very pointer kept in
    // the corlib table, not an equal description.
    EXPECT_EQ(ScriptingClassFromName(GetCorlibImage(), "System", "String"), GetScriptingCorlibClasses().m_String);
    // Lookup is case-sensitive: the lower-case C# keyword is not a class name.
    EXPECT_EQ(ScriptingClassFromName(GetCorlibImage(), "System", "string"), nullptr);
    EXPECT_EQ(ScriptingClassFromName(GetCorlibImage(), "System.Threading", "Thread"), GetScriptingCorlibClasses().m_Thread);
    EXPECT_EQ(GetScriptingUnhandledExceptionPolicy(), 0);
    EXPECT_STREQ(GetScriptingConfigFolder(), "Data/Managed");
    EXPECT_STREQ(GetScriptingDataFolder(), "Data/Managed");
    // A wrong count ends the test here, before the next line asks for an argument that may not
    // exist.
    ASSERT_EQ(GetScriptingCommandLineCount(), 1);
    EXPECT_STREQ(GetScriptingCommandLineArgument(0), "ManagedRuntimeTests");
}

TEST(ManagedObjectModel, HeaderIsVTableThenLockWordAndFieldsStartZeroed)
{
    // Two instances are needed, since word 0 is checked by comparing it between objects of one
    // class.
    auto* first = static_cast<Node*>(NewScriptingObject(Node::s_ScriptingClass));
    auto* second = static_cast<Node*>(NewScriptingObject(Node::s_ScriptingClass));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Word 0 is the C++ vtable: the same for every instance of the class.
    EXPECT_NE(Word(first, 0), 0u);
    EXPECT_EQ(Word(first, 0), Word(second, 0));
    EXPECT_EQ(Word(first, 1), 0u);
    EXPECT_EQ(GetScriptingObjectClass(first), Node::s_ScriptingClass);
    // Two 8-byte header words put the first field at byte 16, which ties this check to 64-bit
    // pointers.
    EXPECT_EQ(reinterpret_cast<char*>(&first->m_Left) - reinterpret_cast<char*>(first), 16);
    EXPECT_EQ(first->m_Left.Get(), nullptr);
    EXPECT_EQ(first->m_Value, 0);
    // The instance size counts the header too, because sizeof(Node) does.
    EXPECT_EQ(ScriptingClassGetInstanceSize(Node::s_ScriptingClass), sizeof(Node));
}

TEST(ManagedObjectModel, RecycledMemoryComesBackZeroed)
{
    // Dirty many objects of two sizes and both kinds, drop them, collect,
    // and allocate again: every fresh object must read as zero.
    RunOnAttachedThread([] {
        // The pointers live in the lambda and not in the test's own frame, where a conservative
        // collector could find them and keep the objects alive.
        for (int i = 0; i < 20000; ++i)
        {
            auto* node = static_cast<Node*>(NewScriptingObject(Node::s_ScriptingClass));
            // The fill starts after the 16 header bytes, because overwriting word 0 would destroy
            // the vtable pointer. From here on the reference fields hold garbage, so nothing may
            // follow them.
            std::memset(reinterpret_cast<char*>(node) + 16, 0xAB, sizeof(Node) - 16);
            auto* asset = static_cast<Asset*>(NewScriptingObject(Asset::s_ScriptingClass));
            asset->m_Id = -1;
            asset->m_CachedPtr = asset;
        }
    });
    CollectScriptingGarbage();
    RunOnAttachedThread([] {
        for (int i = 0; i < 20000; ++i)
        {
            auto* node = static_cast<Node*>(NewScriptingObject(Node::s_ScriptingClass));
            auto* asset = static_cast<Asset*>(NewScriptingObject(Asset::s_ScriptingClass));
            // A failed ASSERT leaves the lambda at once, so one dirty object gives one message
            // with its index instead of thousands.
            ASSERT_EQ(node->m_Left.Get(), nullptr) << i;
            ASSERT_EQ(node->m_Payload.Get(), nullptr) << i;
            ASSERT_EQ(node->m_Value, 0) << i;
            ASSERT_EQ(asset->m_Id, 0) << i;
            ASSERT_EQ(asset->m_CachedPtr, nullptr) << i;
            // The header's second word has to be clean as well, not just the fields.
            ASSERT_EQ(Word(node, 1), 0u) << i;
        }
    });
}

TEST(ManagedObjectModel, WrapperKeepsNativePointerInFirstField)
{
    auto* asset = static_cast<Asset*>(NewScriptingObject(Asset::s_ScriptingClass));
    int native = 0;
    // Read before anything is set, to show that a new wrapper starts without a native object.
    EXPECT_EQ(GetCachedPtrFromScriptingObject(asset), nullptr);
    SetCachedPtrOnScriptingObject(asset, &native);
    EXPECT_EQ(asset->m_CachedPtr, &native);
    EXPECT_EQ(GetCachedPtrFromScriptingObject(asset), &native);
    SetCachedPtrOnScriptingObject(asset, nullptr);
    EXPECT_EQ(GetCachedPtrFromScriptingObject(asset), nullptr);
    // A null wrapper is accepted and reads as null, the same answer as for a wrapper whose pointer
    // was cleared.
    EXPECT_EQ(GetCachedPtrFromScriptingObject(nullptr), nullptr);
}

TEST(ManagedObjectModel, ClassesWithoutInstancesAreRefused)
{
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
    ConsoleCapture console;
    // Strings and arrays need a length, which this call has no parameter for; the others are base
    // types, void and an interface. The array class of Int32 is listed beside the general array
    // class so that both forms are covered.
    for (ScriptingClassPtr klass : {corlib.m_ValueType, corlib.m_Array, corlib.m_String, corlib.m_Void,
                                    GetDisposableInterface(), ScriptingArrayClassOf(corlib.m_Int32, 1)})
        EXPECT_EQ(NewScriptingObject(klass), nullptr) << ScriptingClassGetName(klass);
    // The message names the class with its namespace. The capture has to be in place before the
    // loop, or this text would be missed.
    EXPECT_NE(console.Text().find("cannot create an instance of RuntimeTests.IDisposable"), std::string::npos);
    EXPECT_EQ(NewScriptingObject(nullptr), nullptr);
}

TEST(ManagedObjectModel, BoxingCopiesValueAfterHeader)
{
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
    std::int32_t number = -123456;
    ScriptingObjectPtr boxed = BoxScriptingValue(corlib.m_Int32, &number);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(boxed), corlib.m_Int32);
    // Unboxing hands out the address inside the box and makes no copy: the value begins right
    // behind the 16-byte header.
    EXPECT_EQ(UnboxScriptingObject(boxed), reinterpret_cast<char*>(boxed) + 16);
    EXPECT_EQ(*static_cast<std::int32_t*>(UnboxScriptingObject(boxed)), -123456);

    Vector3 vector{1.5f, -2.0f, 3.25f};
    ScriptingObjectPtr boxedVector = BoxScriptingValue(Vector3::s_ScriptingClass, &vector);
    ASSERT_NE(boxedVector, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(boxedVector), Vector3::s_ScriptingClass);
    // A byte comparison asks for an exact copy, which is stricter than comparing the floats for
    // equality.
    EXPECT_EQ(std::memcmp(UnboxScriptingObject(boxedVector), &vector, sizeof(vector)), 0);
    EXPECT_TRUE(ScriptingClassIsValueType(Vector3::s_ScriptingClass));

    // A reference class boxes to the reference stored at the address.
    ScriptingObjectPtr node = NewScriptingObject(Node::s_ScriptingClass);
    // The argument is the address of the reference, not the object. What comes back is the same
    // object, with no box around it.
    EXPECT_EQ(BoxScriptingValue(Node::s_ScriptingClass, &node), node);
    EXPECT_EQ(UnboxScriptingObject(nullptr), nullptr);
}

TEST(ManagedObjectModel, ManagedBooleanIsOneByteAndAnyNonZeroByteIsTrue)
{
    // The values 2 and 255 matter most here: a comparison with 1 would read them as false.
    for (std::uint8_t stored : {std::uint8_t(0), std::uint8_t(1), std::uint8_t(2), std::uint8_t(255)})
    {
        ScriptingObjectPtr boxed = BoxScriptingValue(GetScriptingCorlibClasses().m_Boolean, &stored);
        auto* value = static_cast<Scripting::Bool*>(UnboxScriptingObject(boxed));
        EXPECT_EQ(bool(*value), stored != 0) << int(stored);
        // Reading as bool does not normalize the stored byte: 2 reads as true and is still 2
        // afterwards.
        EXPECT_EQ(value->m_Value, stored);
    }
    EXPECT_EQ(ScriptingClassArrayElementSize(GetScriptingCorlibClasses().m_Boolean), 1u);
}

TEST(ManagedObjectModel, ClassRelationsAndCasts)
{
    ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
    // A class counts as its own parent, so this relation includes equality.
    EXPECT_TRUE(ScriptingClassHasParent(Asset::s_ScriptingClass, Asset::s_ScriptingClass));
    EXPECT_TRUE(ScriptingClassHasParent(DerivedAsset::s_ScriptingClass, object));
    EXPECT_FALSE(ScriptingClassHasParent(Asset::s_ScriptingClass, DerivedAsset::s_ScriptingClass));
    // Interfaces count for IsSubclassOf only, and derived classes inherit them.
    EXPECT_TRUE(ScriptingClassIsSubclassOf(DerivedAsset::s_ScriptingClass, GetDisposableInterface()));
    EXPECT_FALSE(ScriptingClassHasParent(DerivedAsset::s_ScriptingClass, GetDisposableInterface()));

    Scripting::Ref<System::Object> derived = NewScriptingObject(DerivedAsset::s_ScriptingClass);
    Scripting::Ref<System::Object> node = NewScriptingObject(Node::s_ScriptingClass);
    // On a wrong class As yields null while Cast raises. Both tests start from a System::Object
    // reference, so the decision depends on the object's class at run time.
    EXPECT_EQ(Scripting::As<Asset>(derived).Get(), static_cast<Asset*>(derived.Get()));
    EXPECT_EQ(Scripting::As<Asset>(node).Get(), nullptr);
    // Null passes through Cast without an exception; a failed cast needs an actual object of
    // another class.
    EXPECT_EQ(Scripting::Cast<Asset>(Scripting::Ref<System::Object>()).Get(), nullptr);
    try
    {
        Scripting::Cast<Asset>(node);
        FAIL() << "a Node is not an Asset";
    }
    catch (const ThrownScriptingException& thrown)
    {
        EXPECT_EQ(GetScriptingObjectClass(thrown.GetException()), System::InvalidCastException::s_ScriptingClass);
    }
}

TEST(ManagedObjectModel, NullReferenceAccessRaisesNullReferenceException)
{
    Scripting::Ref<Node> node;
    try
    {
        // The arrow on a null reference has to end in a C++ exception that the handler below can
        // catch, not in a write near address zero.
        node->m_Value = 1;
        FAIL() << "expected a managed exception";
    }
    catch (const ThrownScriptingException& thrown)
    {
        ScriptingExceptionPtr exception = thrown.GetException();
        // Checked with ASSERT because the lines below read through this pointer.
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(GetScriptingObjectClass(exception), System::NullReferenceException::s_ScriptingClass);
        EXPECT_EQ(ScriptingStringToUTF8(exception->m_Message.Get()), "Object reference not set to an instance of an object.");
        // A copy of the thrown object holds the exception by its own handle.
        ThrownScriptingException copy(thrown);
        EXPECT_EQ(copy.GetException(), exception);
    }
}

TEST(ManagedObjectModel, DuplicateRegistrationIsRefused)
{
    ConsoleCapture console;
    ScriptingClassDefinition definition;
    definition.m_Namespace = "RuntimeTests";
    definition.m_Name = "Node";
    // The namespace, name and image together match the class that is already there, so
    // registration yields null instead of a second class.
    EXPECT_EQ(RegisterScriptingClass(FindScriptingImage("RuntimeTests.dll"), definition), nullptr);
    EXPECT_NE(console.Text().find("class RuntimeTests.Node is registered twice in RuntimeTests.dll"), std::string::npos);
    // The refused attempt leaves the first registration in force: the name still leads to the
    // original class.
    EXPECT_EQ(ScriptingClassFromName(FindScriptingImage("RuntimeTests.dll"), "RuntimeTests", "Node"), Node::s_ScriptingClass);
}
