/*
 * Tests managed arrays at two levels: the plain functions that take an element class and raw
 * addresses, and the typed Scripting::ArrayRef built over them. The layout test pins byte offsets,
 * the size test shows that the element class sets the stride, and the later tests cover
 * references, raised exceptions and nested arrays. The element classes come from the corlib table
 * and from Node and Vector3 of the test support, so the scripting runtime must be up before any of
 * these tests runs.
 */
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/Tests/ManagedRuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace RuntimeTests;

// Reads the memory by hand instead of through accessors, so a moved field fails here even if every
// accessor moved with it. The class pointer is expected at byte 16, the length at 24 and the first
// element at 32.
TEST(ManagedArrays, LayoutIsClassThenLengthThenElements)
{
    ScriptingClassPtr int32 = GetScriptingCorlibClasses().m_Int32;
    ScriptingArrayPtr array = NewScriptingArray(int32, 4, 5);
    ASSERT_NE(array, nullptr);
    ScriptingClassPtr arrayClass = ScriptingArrayClassOf(int32, 1);
    const char* bytes = reinterpret_cast<const char*>(array);
    ScriptingClassPtr bounds;
    std::uintptr_t length;
    std::memcpy(&bounds, bytes + 16, sizeof(bounds));
    std::memcpy(&length, bytes + 24, sizeof(length));
    EXPECT_EQ(bounds, arrayClass);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(GetScriptingObjectClass(array), arrayClass);
    EXPECT_STREQ(ScriptingClassGetName(arrayClass), "Int32[]");
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingClassGetType(arrayClass)), 0x1D);
    EXPECT_EQ(ScriptingArrayClassElementSize(arrayClass), 4u);
    EXPECT_EQ(GetScriptingArrayLength(array), 5);
    EXPECT_EQ(GetScriptingArrayLengthUnchecked(array), 5);
    // Elements follow without gaps, so the last of the five ints is at 32 + 4 * 4 = 48. New
    // elements must also read as zero.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(ScriptingArrayElementAddress(array, i, 4), bytes + 32 + 4 * i);
        EXPECT_EQ(*static_cast<std::int32_t*>(ScriptingArrayElementAddress(array, i, 4)), 0);
    }
    // The element size argument is ignored: the class decides.
    EXPECT_EQ(GetScriptingArrayLength(NewScriptingArray(int32, 1, 3)), 3);
    // Asking twice must give the same pointer, because class comparisons elsewhere in these tests
    // are by address. A rank of 2 shows as a comma in the name.
    EXPECT_EQ(ScriptingArrayClassOf(int32, 2), ScriptingArrayClassOf(int32, 2));
    EXPECT_STREQ(ScriptingClassGetName(ScriptingArrayClassOf(int32, 2)), "Int32[,]");
}

// The plain length function takes null as empty, whereas ArrayRef::Length raises on null, as a
// later test checks.
TEST(ManagedArrays, NullArrayHasLengthZero)
{
    EXPECT_EQ(GetScriptingArrayLength(nullptr), 0);
    EXPECT_EQ(NewScriptingArray(nullptr, 4, 3), nullptr);
}

// Value types take their own size in the array, so the Vector3 struct needs 12 bytes, while every
// reference type, arrays included, takes one 8-byte pointer.
TEST(ManagedArrays, ElementSizesFollowTheElementClass)
{
    const ScriptingCorlibClasses& c = GetScriptingCorlibClasses();
    struct Case
    {
        const char* name;
        ScriptingClassPtr klass;
        std::uint32_t size;
    };
    const Case kCases[] = {
        {"bool", c.m_Boolean, 1}, {"sbyte", c.m_SByte, 1},   {"byte", c.m_Byte, 1},
        {"char", c.m_Char, 2},    {"short", c.m_Int16, 2},   {"ushort", c.m_UInt16, 2},
        {"int", c.m_Int32, 4},    {"uint", c.m_UInt32, 4},   {"float", c.m_Single, 4},
        {"long", c.m_Int64, 8},   {"ulong", c.m_UInt64, 8},  {"double", c.m_Double, 8},
        {"IntPtr", c.m_IntPtr, 8}, {"UIntPtr", c.m_UIntPtr, 8},
        {"string", c.m_String, 8}, {"object", c.m_Object, 8}, {"class", Node::s_ScriptingClass, 8},
        {"array", ScriptingArrayClassOf(c.m_Int32, 1), 8},
        {"struct", Vector3::s_ScriptingClass, 12},
    };
    for (const Case& k : kCases)
    {
        EXPECT_EQ(ScriptingClassArrayElementSize(k.klass), k.size) << k.name;
        // An element size of 0 is passed on purpose: it must have no effect on the array that is
        // made.
        ScriptingArrayPtr array = NewScriptingArray(k.klass, 0, 3);
        ASSERT_NE(array, nullptr) << k.name;
        EXPECT_EQ(ScriptingArrayClassElementSize(GetScriptingObjectClass(array)), k.size) << k.name;
    }
}

TEST(ManagedArrays, ReferenceElements)
{
    ScriptingArrayPtr array = NewScriptingArray(Node::s_ScriptingClass, 8, 3);
    ScriptingObjectPtr node = NewScriptingObject(Node::s_ScriptingClass);
    ScriptingArraySetReference(array, 1, node);
    EXPECT_EQ(ScriptingArrayGetReference(array, 0), nullptr);
    EXPECT_EQ(ScriptingArrayGetReference(array, 1), node);
    EXPECT_EQ(*ScriptingArrayElementAddressPtr(array, 1), node);
    // Slot 2 lies after the 32 bytes of header and two 8-byte references: 32 + 2 * 8 = 48.
    EXPECT_EQ(reinterpret_cast<char*>(ScriptingArrayElementAddressPtr(array, 2)) - reinterpret_cast<char*>(array), 48);
}

// RaisedException runs the lambda and gives the raised exception as "Type: message", so both the
// type and the exact text are checked.
TEST(ManagedArrays, RaisesOnBadLengthsIndicesAndNull)
{
    ScriptingClassPtr int32 = GetScriptingCorlibClasses().m_Int32;
    const std::string kOverflow = "OverflowException: Arithmetic operation resulted in an overflow.";
    EXPECT_EQ(RaisedException([&] { NewScriptingArray(int32, 4, -1); }), kOverflow);
    // 2^40 fits the intptr_t argument but is too long for an array; it must raise the same
    // overflow as a negative length.
    EXPECT_EQ(RaisedException([&] { NewScriptingArray(int32, 4, std::intptr_t(1) << 40); }), kOverflow);

    auto numbers = Scripting::ArrayRef<std::int32_t>::New(3);
    numbers[2] = 7;
    EXPECT_EQ(numbers.Length(), 3);
    EXPECT_EQ(numbers[2], 7);
    const std::string kOutOfRange = "IndexOutOfRangeException: Index was outside the bounds of the array.";
    // Index 3 is the first one past an array of length 3. Both this and -1 must be refused before
    // the assignment stores anything.
    EXPECT_EQ(RaisedException([&] { numbers[3] = 1; }), kOutOfRange);
    EXPECT_EQ(RaisedException([&] { numbers[-1] = 1; }), kOutOfRange);

    // A default ArrayRef refers to no array, so both its length and its elements raise a null
    // reference instead of an index error.
    Scripting::ArrayRef<std::int32_t> none;
    const std::string kNull = "NullReferenceException: Object reference not set to an instance of an object.";
    EXPECT_EQ(RaisedException([&] { (void)none.Length(); }), kNull);
    EXPECT_EQ(RaisedException([&] { none[0] = 1; }), kNull);
}

// An ArrayRef must make the same array class as the plain functions do, so the two levels can be
// mixed on one array.
TEST(ManagedArrays, TypedArraysOfReferencesAndArrays)
{
    auto nodes = Scripting::ArrayRef<Scripting::Ref<Node>>::New(2);
    nodes[0] = static_cast<Node*>(NewScriptingObject(Node::s_ScriptingClass));
    nodes[0]->m_Value = 5;
    EXPECT_EQ(ScriptingArrayGetReference(nodes.Get(), 0), nodes[0].Get());
    EXPECT_EQ(GetScriptingObjectClass(nodes.Get()), ScriptingArrayClassOf(Node::s_ScriptingClass, 1));

    auto jagged = Scripting::ArrayRef<Scripting::ArrayRef<double>>::New(2);
    // The outer array holds references only, so the inner array has to be made and stored before
    // jagged[1][3] can be used; slot 0 is left without one.
    jagged[1] = Scripting::ArrayRef<double>::New(4);
    jagged[1][3] = 2.5;
    EXPECT_EQ(jagged[1][3], 2.5);
    EXPECT_STREQ(ScriptingClassGetName(GetScriptingObjectClass(jagged.Get())), "Double[][]");
}
