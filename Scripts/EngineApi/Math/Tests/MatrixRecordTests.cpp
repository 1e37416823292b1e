/*
 * Checks the matrix type and the small record types from two sides: direct C++ calls, and the
 * class, field and method data registered with the script runtime. The matrix cases use fixed bit
 * patterns so that rounding is compared exactly. The record cases look classes up in the engine
 * image, walk their fields in order, and invoke registered methods with raw addresses or boxed
 * arguments. They need the runtime and image that the shared test environment sets up before the
 * first case runs.
 */
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/Matrix4x4.h"
#include "Scripts/EngineApi/Math/SmallValueTypes.h"
#include "Scripts/EngineApi/Math/Tests/ScriptMathTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

using namespace OrvanEngine;
using namespace ScriptMathTests;

namespace
{
    Matrix4x4 FromBits(const std::uint32_t (&bits)[16])
    {
        // The 16 words are copied over the whole matrix in storage order, which is column by
        // column: word 1 lands in m10 and word 4 in m01. The copy relies on the matrix being
        // exactly 16 floats with nothing between them.
        Matrix4x4 m;
        std::memcpy(&m, bits, sizeof(m));
        return m;
    }

    // Elements 0.1 (i + 1) + 0.03 i^2 and 1.7 - 0.13 i, in storage order.
    constexpr std::uint32_t kLeft[16] = {0x3DCCCCCD, 0x3E6B851F, 0x3ED70A3D, 0x3F2B851F, 0x3F7AE148, 0x3FACCCCD,
                                         0x3FE3D70A, 0x401147AE, 0x40347AE1, 0x405B851F, 0x40833333, 0x409A8F5C,
                                         0x40B3D70A, 0x40CF0A3D, 0x40EC28F6, 0x4105999A};
    constexpr std::uint32_t kRight[16] = {0x3FD9999A, 0x3FC8F5C3, 0x3FB851EC, 0x3FA7AE14, 0x3F970A3D, 0x3F866666,
                                          0x3F6B851F, 0x3F4A3D71, 0x3F28F5C3, 0x3F07AE14, 0x3ECCCCCD, 0x3E8A3D71,
                                          0x3E0F5C29, 0x3C23D70A, 0xBDF5C28F, 0xBE800000};
}

TEST(ScriptMatrix, ProductMatchesItsGoldenBits)
{
    // Element 0 is row 0 of the left matrix times column 0 of the right: 0.1 * 1.7 + 0.98 * 1.57 +
    // 2.82 * 1.44 + 5.62 * 1.31, about 13.13, which is 0x41521B08. Comparing bits instead of
    // values makes a changed order of additions or a wider intermediate visible.
    constexpr std::uint32_t kProduct[16] = {0x41521B08, 0x417ECE70, 0x4198A4A9, 0x41B4C5D6, 0x4102E632, 0x411F4AF5,
                                            0x413F7803, 0x41636D5E, 0x404EC56E, 0x407F1DE8, 0x409B4D6A, 0x40BA9E1C,
                                            0xBFDC1BDA, 0xBFFDE00C, 0xC010AA65, 0xC0233D08};
    const Matrix4x4 product = FromBits(kLeft) * FromBits(kRight);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Bits(product.get_Item(i)), kProduct[i]) << "element " << i;
}

TEST(ScriptMatrix, IndexersAndColumns)
{
    // The left operand's elements are all different, so a swapped row and column cannot pass
    // unnoticed: (1, 2) is storage element 1 + 2 * 4 = 9, about 3.43, while (2, 1) is element 6,
    // about 1.78.
    const Matrix4x4 m = FromBits(kLeft);
    EXPECT_EQ(m.get_Item(3, 3), m.m33);
    EXPECT_EQ(m.get_Item(1, 2), m.m12);
    EXPECT_EQ(m.GetColumn(1).y, m.m11);
    // The nearest refused index on either side of the valid range 0 to 15.
    for (int index : {16, -1})
    {
        EXPECT_EQ(RaisedBy([&] { m.get_Item(index); }), "System.IndexOutOfRangeException: Invalid matrix index!")
            << index;
    }
    // Only the fact that something is raised is fixed here; the class and message are left open,
    // unlike for the single index above.
    EXPECT_NE(RaisedBy([&] { m.GetColumn(4); }), "<nothing raised>");
    EXPECT_NE(RaisedBy([&] { m.get_Item(0, 4); }), "<nothing raised>");
}

TEST(ScriptMatrix, TransformsPointsAndVectors)
{
    // Scale and translation are chosen so that each shows up separately. The point gives x = 2 * 1
    // + 5 = 7 and y = 2 - 1 = 1. The vector skips the translation column and gives x = 2 and y =
    // 2.
    Matrix4x4 m = Matrix4x4::get_identity();
    m.m03 = 5.0f;
    m.m13 = -1.0f;
    m.m00 = 2.0f;
    m.m30 = 99.0f;  // the fourth row is ignored
    const Vector3 point = m.MultiplyPoint3x4(Vector3(1, 2, 3));
    EXPECT_EQ(point.x, 7.0f);
    EXPECT_EQ(point.y, 1.0f);
    EXPECT_EQ(point.z, 3.0f);
    const Vector3 vector = m.MultiplyVector(Vector3(1, 2, 3));
    EXPECT_EQ(vector.x, 2.0f);
    EXPECT_EQ(vector.y, 2.0f);
}

TEST(ScriptMatrix, EqualsAndHashGoByColumns)
{
    Matrix4x4 a = Matrix4x4::get_identity();
    // A NaN element must not make a matrix differ from its own boxed copy, so Equals cannot be a
    // plain == on the floats.
    a.m21 = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(a.Equals(Box(a)));
    Matrix4x4 b = a;
    // The last element in storage is changed, so a comparison that stops before the fourth column
    // would fail here.
    b.m33 = 2.0f;
    EXPECT_FALSE(a.Equals(Box(b)));
    EXPECT_FALSE(a.Equals(Box(Vector4(1, 0, 0, 0))));
    const Matrix4x4 identity = Matrix4x4::get_identity();
    const std::int32_t h0 = identity.GetColumn(0).GetHashCode();
    const std::int32_t h1 = identity.GetColumn(1).GetHashCode();
    const std::int32_t h2 = identity.GetColumn(2).GetHashCode();
    const std::int32_t h3 = identity.GetColumn(3).GetHashCode();
    // The left shift goes through an unsigned value because shifting bits into the sign of a
    // signed integer is the troublesome case; the right shifts stay signed so that a negative
    // column hash keeps its sign.
    EXPECT_EQ(identity.GetHashCode(), h0 ^ static_cast<std::int32_t>(std::uint32_t(h1) << 2) ^ (h2 >> 2) ^ (h3 >> 1));
    // Row by row: the translation closes the first line.
    Matrix4x4 t = identity;
    t.m03 = 4.0f;
    const std::string text = Scripting::ToUTF8(t.ToString());
    EXPECT_EQ(text.substr(0, text.find('\n')), "1.00000 0.00000 0.00000 4.00000");
}

TEST(ScriptRecords, Hash128PrintsItsBytesThroughTheInternalCall)
{
    // The first word is stored low byte first, so 0x04030201 prints as 01020304. The other twelve
    // bytes give the 24 zeros, 32 digits in all.
    const Hash128 hash{0x04030201u, 0, 0, 0};
    EXPECT_EQ(Scripting::ToUTF8(hash.ToString()), "01020304" + std::string(24, '0'));
    EXPECT_TRUE(Hash128::op_Equality(hash, Hash128{0x04030201u, 0, 0, 0}));
    // Only the last word differs, so equality has to reach all four.
    EXPECT_FALSE(Hash128::op_Equality(hash, Hash128{0x04030201u, 0, 0, 1}));
    EXPECT_TRUE(hash.Equals(Box(hash)));
    EXPECT_FALSE(hash.Equals(Box(Vector4(0, 0, 0, 0))));
    // Each word sets bits that the others lack, so dropping any one of them from the hash changes
    // 0xF0000007.
    EXPECT_EQ(Hash128({0xF0000000u, 1u, 2u, 4u}).GetHashCode(), static_cast<std::int32_t>(0xF0000007u));
}

TEST(ScriptRecords, KeyframeAndLayerMaskConversions)
{
    Keyframe key(1.5f, 2.0f);
    EXPECT_EQ(key.get_inTangent(), 0.0f);
    EXPECT_EQ(key.get_outTangent(), 0.0f);
    // A keyframe registers just time, value and the two slopes, so the mode has nowhere to be
    // kept: setting 3 still reads back 0.
    key.set_tangentMode(3);
    EXPECT_EQ(key.get_tangentMode(), 0);
    // The inner call makes a mask from the integer and the outer one turns it back. A negative
    // value shows that the high bits survive, since -8 is 0xFFFFFFF8.
    EXPECT_EQ(LayerMask::op_Implicit(LayerMask::op_Implicit(-8)), -8);
}

// Native code reads these by address: every registered field sits where the
// C++ layout puts it, and together they cover the value.
TEST(ScriptRecords, RegisteredFieldsMatchTheLayouts)
{
    struct Case
    {
        const char* name;
        // Bytes of the value without the object header. HumanBone is counted up to the end of its
        // last field, so padding after that field is not expected.
        std::size_t size;
        // Names in registration order, which must also be the order of rising offsets.
        std::vector<const char*> fields;
    };
    const Case kCases[] = {
        {"Vector3", sizeof(Vector3), {"x", "y", "z"}},
        {"Matrix4x4", sizeof(Matrix4x4), {"m00", "m10", "m20", "m30", "m01", "m11", "m21", "m31", "m02", "m12", "m22", "m32", "m03", "m13", "m23", "m33"}},
        {"Hash128", sizeof(Hash128), {"u32_0", "u32_1", "u32_2", "u32_3"}},
        {"Keyframe", sizeof(Keyframe), {"time", "value", "inSlope", "outSlope"}},
        {"LayerMask", sizeof(LayerMask), {"mask"}},
        {"Color", 16, {"r", "g", "b", "a"}},
        {"Color32", 4, {"r", "g", "b", "a"}},
        {"Rect", 16, {"x", "y", "width", "height"}},
        {"Quaternion", 16, {"x", "y", "z", "w"}},
        {"Plane", 16, {"normal", "distance"}},
        {"Ray", 24, {"origin", "direction"}},
        {"HumanBone", offsetof(HumanBone, limit) + sizeof(HumanLimit), {"m_BoneName", "m_HumanName", "limit"}},
    };
    for (const Case& c : kCases)
    {
        ScriptingClassPtr klass = ScriptingClassFromName(GetEngineImage(), "OrvanEngine", c.name);
        ASSERT_NE(klass, nullptr) << c.name;
        std::vector<ScriptingFieldPtr> fields;
        GetScriptingClassFields(klass, fields);
        // The sizes have to agree before the loop below, which uses one index for both lists. A
        // failed ASSERT leaves the whole test, so later rows are not checked.
        ASSERT_EQ(fields.size(), c.fields.size()) << c.name;
        // Field offsets count from the start of the boxed object, so the first field may not begin
        // before the header ends.
        std::size_t end = kScriptingObjectHeaderSize;
        for (std::size_t i = 0; i < fields.size(); ++i)
        {
            EXPECT_STREQ(ScriptingFieldGetName(fields[i]), c.fields[i]) << c.name;
            // Greater-or-equal lets alignment padding sit between fields but rejects an overlap or
            // a wrong order.
            EXPECT_GE(ScriptingFieldGetOffset(fields[i]), end) << c.name << "." << c.fields[i];
            // The end of this field becomes the lower bound for the next. For Plane, the normal
            // ends 12 bytes after the header and the distance 16 bytes after it, which is the size
            // in the table.
            end = ScriptingFieldGetOffset(fields[i]) + ScriptingClassArrayElementSize(ScriptingClassFromType(ScriptingFieldGetType(fields[i])));
        }
        EXPECT_EQ(end, kScriptingObjectHeaderSize + c.size) << c.name;
    }
    EXPECT_NE(ScriptingClassFromName(GetEngineImage(), "OrvanEngine", "HostData"), nullptr);
    EXPECT_NE(ScriptingClassFromName(GetEngineImage(), "OrvanEngine", "MathfInternal"), nullptr);
}

// What the engine does with a value type it looks up by name: find a static
// method and call it through the runtime, values passed by address.
TEST(ScriptRecords, RegisteredMethodsRunThroughTheRuntime)
{
    ScriptingClassPtr vector3 = FindScriptingClassInLoadedAssemblies("OrvanEngine", "Vector3");
    ASSERT_EQ(vector3, Vector3::s_ScriptingClass);
    // Picks the first method with both the name and the parameter count, so overloads of different
    // length are told apart; null means there is none.
    auto find = [](ScriptingClassPtr klass, const char* name, int parameters) -> ScriptingMethodPtr {
        std::vector<ScriptingMethodPtr> methods;
        GetScriptingClassMethods(klass, methods);
        for (ScriptingMethodPtr method : methods)
        {
            if (std::strcmp(ScriptingMethodGetName(method), name) == 0 && ScriptingMethodGetParamCount(method) == parameters)
                return method;
        }
        return nullptr;
    };
    ScriptingMethodPtr normalize = find(vector3, "Normalize", 1);
    ASSERT_NE(normalize, nullptr);
    Vector3 input(0, 3, 4);
    // Each entry is the address of the plain value, not a boxed object. The target is null because
    // the method is static, and the returned value is written straight into result.
    void* arguments[] = {&input};
    Vector3 result{};
    ASSERT_TRUE(InvokeScriptingMethodValue(normalize, nullptr, arguments, &result, nullptr));
    EXPECT_EQ(result.y, 0.6f);
    EXPECT_EQ(result.z, 0.8f);

    ScriptingMethodPtr approximately = find(Mathf::s_ScriptingClass, "Approximately", 2);
    ASSERT_NE(approximately, nullptr);
    float a = 0.0f;
    // 1e-38 is below the smallest normal float, about 1.18e-38, so it has to count as equal to
    // zero.
    float b = 1e-38f;
    void* pair[] = {&a, &b};
    // This way of invoking hands the result back as an object, so the boolean is read as a single
    // byte from the unboxed data.
    ScriptingObjectPtr boxed = InvokeScriptingMethod(approximately, nullptr, pair, nullptr);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(*static_cast<std::uint8_t*>(UnboxScriptingObject(boxed)), 1);
}

// The velocity of a smooth damp comes back through its by-reference
// argument, as a script's running velocity does.
TEST(ScriptRecords, SmoothDampPassesItsVelocityBack)
{
    std::vector<ScriptingMethodPtr> methods;
    GetScriptingClassMethods(Mathf::s_ScriptingClass, methods);
    // Selection is by name alone and the last match wins, so the parameter count is asserted
    // before six arguments are passed.
    ScriptingMethodPtr smoothDamp = nullptr;
    for (ScriptingMethodPtr method : methods)
        smoothDamp = std::strcmp(ScriptingMethodGetName(method), "SmoothDamp") == 0 ? method : smoothDamp;
    ASSERT_NE(smoothDamp, nullptr);
    ASSERT_EQ(ScriptingMethodGetParamCount(smoothDamp), 6);
    EXPECT_TRUE(ScriptingMethodParameterIsByRef(smoothDamp, 2));
    EXPECT_FALSE(ScriptingMethodParameterIsByRef(smoothDamp, 3));

    // The same numbers in the same order as the direct call below; index 2 is the velocity.
    const float values[6] = {1.0f, 10.0f, 0.5f, 0.3f, 100.0f, 0.016f};
    ScriptingObjectPtr arguments[6];
    for (int i = 0; i < 6; ++i)
        arguments[i] = BoxScriptingValue(GetScriptingCorlibClasses().m_Single, &values[i]);
    ScriptingObjectPtr result = nullptr;
    ASSERT_TRUE(InvokeScriptingMethodBoxed(smoothDamp, nullptr, arguments, 6, &result));
    float velocity = 0.5f;
    const float expected = Mathf::SmoothDamp(1.0f, 10.0f, &velocity, 0.3f, 100.0f, 0.016f);
    EXPECT_EQ(*static_cast<float*>(UnboxScriptingObject(result)), expected);
    // The callee writes through the by-reference parameter into the box itself, so the new
    // velocity is read from the argument that was passed in.
    EXPECT_EQ(*static_cast<float*>(UnboxScriptingObject(arguments[2])), velocity);
    // Without this, the comparison above would also hold if neither call had touched the starting
    // 0.5.
    EXPECT_NE(velocity, 0.5f);
}
