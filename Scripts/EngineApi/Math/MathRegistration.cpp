/*
 * Describes the engine's math types and a few record types to the scripting runtime, so that
 * compiled scripts can bind to them by namespace, name and signature. RegisterEngineApiMathClasses
 * runs five groups in turn; in them a type gets its own ClassBuilder, is given its members and is
 * registered as the last step. Types that need a text of their own end with RegisterFormatted,
 * which also fills FormatHelper's table; the others end with a plain Register. That table has no
 * lock, so this belongs to start-up, before other threads format text.
 */
#include "Scripts/EngineApi/Math/MathRegistration.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Math/Bounds.h"
#include "Scripts/EngineApi/Math/CharacterInfo.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/FormatHelper.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/Matrix4x4.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/SmallValueTypes.h"
#include "Scripts/EngineApi/Math/ValueText.h"

namespace
{
    using namespace OrvanEngine;
    using Scripting::ClassBuilder;
    using Scripting::ClassKind;

    // Part of a type's identity: a script compiled against OrvanEngine.Vector3 finds it by this
    // text and the name given to its builder, so changing either breaks the binding.
    constexpr const char* kNamespace = "OrvanEngine";
    // For overloaded static methods, which are added through Method directly and have to state
    // their attributes themselves.
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;

    // Starts a value type that holds no managed references and hands the builder back unfinished:
    // the caller adds the members and must then register it. The nullptr stands where HostData
    // passes its base class.
    template <class T>
    ClassBuilder<T> ValueType(ScriptingImagePtr image, const char* name)
    {
        ClassBuilder<T> builder(image, kNamespace, name, nullptr, ClassKind::ValueType);
        // A promise about the fields of T. A type with a managed reference field mustn't come
        // through here, since a garbage collector told there are none has no reason to look for
        // them.
        builder.HasReferences(false);
        return builder;
    }

    template <class T>
    void RegisterFormatted(ClassBuilder<T>& builder)
    {
        // A formatter receives an untyped address, so the type is fixed by the template argument;
        // each T yields a separate plain function, which fits the ValueFormatter pointer. If
        // Register gives null, RegisterValueFormatter ignores it.
        FormatHelper::RegisterValueFormatter(builder.Register(), &FormatThroughToString<T>);
    }

    // Operator and property names follow what .NET compilers emit: a + b becomes a call of
    // op_Addition, -a one of op_UnaryNegation, and reading the property zero one of get_zero.
    // Another spelling would leave compiled scripts without a target.
    void RegisterVectors(ScriptingImagePtr image)
    {
        {
            auto builder = ValueType<Vector2>(image, "Vector2");
            ORVAN_SCRIPTING_FIELD(builder, x);
            ORVAN_SCRIPTING_FIELD(builder, y);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Lerp);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Scale);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Dot);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SqrMagnitude);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_zero);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_one);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_up);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_right);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Addition);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Subtraction);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_UnaryNegation);
            // op_Multiply is overloaded, so its bare name doesn't tell which function is meant;
            // the cast picks one by signature. Both orders are registered, because v * 2 and 2 * v
            // call different overloads in C#.
            builder.Method<static_cast<Vector2 (*)(Vector2, float)>(&Vector2::op_Multiply)>("op_Multiply", kStatic);
            builder.Method<static_cast<Vector2 (*)(float, Vector2)>(&Vector2::op_Multiply)>("op_Multiply", kStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Division);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Equality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Inequality);
            // Both directions between Vector2 and Vector3 belong to Vector2; Vector3 registers
            // none. The casts tell them apart by parameter type. Vector3 itself is registered just
            // after this, so a method signature here names a type whose turn comes later.
            builder.Method<static_cast<Vector2 (*)(Vector3)>(&Vector2::op_Implicit)>("op_Implicit", kStatic);
            builder.Method<static_cast<Vector3 (*)(Vector2)>(&Vector2::op_Implicit)>("op_Implicit", kStatic);
            RegisterFormatted(builder);
        }
        {
            auto builder = ValueType<Vector3>(image, "Vector3");
            ORVAN_SCRIPTING_FIELD(builder, x);
            ORVAN_SCRIPTING_FIELD(builder, y);
            ORVAN_SCRIPTING_FIELD(builder, z);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Lerp);
            // The cast to a plain function pointer selects the static form that takes two vectors
            // and returns one; a non-static member function would not match it.
            builder.Method<static_cast<Vector3 (*)(Vector3, Vector3)>(&Vector3::Scale)>("Scale", kStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Cross);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Dot);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Distance);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Magnitude);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SqrMagnitude);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Normalize);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Min);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Max);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_zero);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_one);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_forward);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_back);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_up);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_down);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_left);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_right);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Addition);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Subtraction);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_UnaryNegation);
            // Named without a cast, so it relies on Vector3 having a single op_Multiply. A second
            // overload would call for the cast form used for Vector2.
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Multiply);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Division);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Equality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Inequality);
            RegisterFormatted(builder);
        }
        {
            auto builder = ValueType<Vector4>(image, "Vector4");
            ORVAN_SCRIPTING_FIELD(builder, x);
            ORVAN_SCRIPTING_FIELD(builder, y);
            ORVAN_SCRIPTING_FIELD(builder, z);
            ORVAN_SCRIPTING_FIELD(builder, w);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Dot);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SqrMagnitude);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_zero);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Subtraction);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Multiply);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Division);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Equality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Inequality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Implicit);
            RegisterFormatted(builder);
        }
    }

    void RegisterMathf(ScriptingImagePtr image)
    {
        {
            // Takes the same steps as ValueType, written out: a value type with no base class
            // given and no managed references.
            ClassBuilder<MathfInternal> builder(image, kNamespace, "MathfInternal", nullptr, ClassKind::ValueType);
            builder.HasReferences(false);
            ORVAN_SCRIPTING_STATIC_FIELD(builder, FloatMinNormal);
            ORVAN_SCRIPTING_STATIC_FIELD(builder, FloatMinDenormal);
            ORVAN_SCRIPTING_STATIC_FIELD(builder, IsFlushToZeroEnabled);
            builder.Register();
        }
        auto builder = ValueType<Mathf>(image, "Mathf");
        ORVAN_SCRIPTING_STATIC_FIELD(builder, Epsilon);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Sin);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Cos);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Atan2);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Pow);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Exp);
        // Scripts see the one-argument and two-argument forms as overloads too, so both go in
        // under the same name and are told apart by signature.
        builder.Method<static_cast<float (*)(float)>(&Mathf::Log)>("Log", kStatic);
        builder.Method<static_cast<float (*)(float, float)>(&Mathf::Log)>("Log", kStatic);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Log10);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Sqrt);
        // Float and integer forms are kept apart. With the float one alone, C# would convert an
        // int argument to float, which can't hold every integer above 2 to the power 24: 16777217
        // would become 16777216.
        builder.Method<static_cast<float (*)(float)>(&Mathf::Abs)>("Abs", kStatic);
        builder.Method<static_cast<std::int32_t (*)(std::int32_t)>(&Mathf::Abs)>("Abs", kStatic);
        builder.Method<static_cast<float (*)(float, float)>(&Mathf::Min)>("Min", kStatic);
        builder.Method<static_cast<std::int32_t (*)(std::int32_t, std::int32_t)>(&Mathf::Min)>("Min", kStatic);
        // The ArrayRef forms take a managed array, so a script can compare more than two values in
        // one call.
        builder.Method<static_cast<float (*)(Scripting::ArrayRef<float>)>(&Mathf::Min)>("Min", kStatic);
        builder.Method<static_cast<std::int32_t (*)(Scripting::ArrayRef<std::int32_t>)>(&Mathf::Min)>("Min", kStatic);
        builder.Method<static_cast<float (*)(float, float)>(&Mathf::Max)>("Max", kStatic);
        builder.Method<static_cast<std::int32_t (*)(std::int32_t, std::int32_t)>(&Mathf::Max)>("Max", kStatic);
        builder.Method<static_cast<float (*)(Scripting::ArrayRef<float>)>(&Mathf::Max)>("Max", kStatic);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Ceil);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Floor);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Round);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, CeilToInt);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, FloorToInt);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, RoundToInt);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Sign);
        builder.Method<static_cast<float (*)(float, float, float)>(&Mathf::Clamp)>("Clamp", kStatic);
        builder.Method<static_cast<std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t)>(&Mathf::Clamp)>("Clamp", kStatic);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Clamp01);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Lerp);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, InverseLerp);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Repeat);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Approximately);
        // The third parameter is a reference, through which the method can update the caller's
        // variable. The cast has to repeat the & to match the function.
        builder.Method<static_cast<float (*)(float, float, float&, float, float, float)>(&Mathf::SmoothDamp)>(
            "SmoothDamp", kStatic);
        builder.Register();
        // Called directly as part of registration, once both classes and their static fields have
        // been registered. Keep it after both Register calls, so that nothing it may touch in
        // these two classes is still undeclared.
        Mathf::StaticConstructor();
    }

    // Matrix4x4 and Hash128 get formatters here. The records from Keyframe on end with Register,
    // which adds no entry to FormatHelper's table; for a class without an entry, AppendArgument
    // writes the type's name.
    void RegisterMatrixAndRecords(ScriptingImagePtr image)
    {
        {
            auto builder = ValueType<Matrix4x4>(image, "Matrix4x4");
            // Listed column by column: the first index runs fastest, from m00 to m30, before the
            // second moves on.
            ORVAN_SCRIPTING_FIELD(builder, m00);
            ORVAN_SCRIPTING_FIELD(builder, m10);
            ORVAN_SCRIPTING_FIELD(builder, m20);
            ORVAN_SCRIPTING_FIELD(builder, m30);
            ORVAN_SCRIPTING_FIELD(builder, m01);
            ORVAN_SCRIPTING_FIELD(builder, m11);
            ORVAN_SCRIPTING_FIELD(builder, m21);
            ORVAN_SCRIPTING_FIELD(builder, m31);
            ORVAN_SCRIPTING_FIELD(builder, m02);
            ORVAN_SCRIPTING_FIELD(builder, m12);
            ORVAN_SCRIPTING_FIELD(builder, m22);
            ORVAN_SCRIPTING_FIELD(builder, m32);
            ORVAN_SCRIPTING_FIELD(builder, m03);
            ORVAN_SCRIPTING_FIELD(builder, m13);
            ORVAN_SCRIPTING_FIELD(builder, m23);
            ORVAN_SCRIPTING_FIELD(builder, m33);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Multiply);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_identity);
            RegisterFormatted(builder);
        }
        {
            auto builder = ValueType<Hash128>(image, "Hash128");
            ORVAN_SCRIPTING_FIELD(builder, u32_0);
            ORVAN_SCRIPTING_FIELD(builder, u32_1);
            ORVAN_SCRIPTING_FIELD(builder, u32_2);
            ORVAN_SCRIPTING_FIELD(builder, u32_3);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Equality);
            RegisterFormatted(builder);
        }
        {
            auto builder = ValueType<Keyframe>(image, "Keyframe");
            ORVAN_SCRIPTING_FIELD(builder, time);
            ORVAN_SCRIPTING_FIELD(builder, value);
            ORVAN_SCRIPTING_FIELD(builder, inSlope);
            ORVAN_SCRIPTING_FIELD(builder, outSlope);
            builder.Register();
        }
        {
            auto builder = ValueType<LayerMask>(image, "LayerMask");
            ORVAN_SCRIPTING_FIELD(builder, mask);
            // The two conversions share a name and differ in parameter: LayerMask to a 32-bit
            // integer, and the integer to LayerMask. With both, scripts can use one in place of
            // the other without writing a cast.
            builder.Method<static_cast<std::int32_t (*)(LayerMask)>(&LayerMask::op_Implicit)>("op_Implicit", kStatic);
            builder.Method<static_cast<LayerMask (*)(std::int32_t)>(&LayerMask::op_Implicit)>("op_Implicit", kStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, NameToLayer);
            builder.Register();
        }
        {
            auto builder = ValueType<HumanLimit>(image, "HumanLimit");
            ORVAN_SCRIPTING_FIELD(builder, m_Min);
            ORVAN_SCRIPTING_FIELD(builder, m_Max);
            ORVAN_SCRIPTING_FIELD(builder, m_Center);
            ORVAN_SCRIPTING_FIELD(builder, m_AxisLength);
            ORVAN_SCRIPTING_FIELD(builder, m_UseDefaultValues);
            builder.Register();
        }
        {
            // Built without ValueType, and so without HasReferences(false). Moving it to that
            // helper would be right only if none of its fields, nor anything inside limit, held a
            // managed reference.
            ClassBuilder<HumanBone> builder(image, kNamespace, "HumanBone", nullptr, ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, m_BoneName);
            ORVAN_SCRIPTING_FIELD(builder, m_HumanName);
            ORVAN_SCRIPTING_FIELD(builder, limit);
            builder.Register();
        }
        {
            // The only reference type registered here: no ClassKind is given, and the base class
            // is Object. That comes from the runtime's core classes, so those must be available
            // before this runs.
            ClassBuilder<HostData> builder(image, kNamespace, "HostData", GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_FIELD(builder, m_Nat);
            ORVAN_SCRIPTING_FIELD(builder, m_GameType);
            ORVAN_SCRIPTING_FIELD(builder, m_GameName);
            ORVAN_SCRIPTING_FIELD(builder, m_ConnectedPlayers);
            ORVAN_SCRIPTING_FIELD(builder, m_PlayerLimit);
            ORVAN_SCRIPTING_FIELD(builder, m_IP);
            ORVAN_SCRIPTING_FIELD(builder, m_Port);
            ORVAN_SCRIPTING_FIELD(builder, m_PasswordProtected);
            ORVAN_SCRIPTING_FIELD(builder, m_Comment);
            ORVAN_SCRIPTING_FIELD(builder, m_GUID);
            // .ctor is the name .NET reserves for instance constructors, and the special-name flag
            // goes with it. The flags leave out static, because a constructor works on the object
            // being made; kStatic doesn't fit here.
            builder.Method<&HostData::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
            builder.Register();
        }
    }

    // Plane is the one type in this group that ends with Register alone; the rest also get a
    // formatter.
    void RegisterColoursAndShapes(ScriptingImagePtr image)
    {
        {
            auto builder = ValueType<Color>(image, "Color");
            ORVAN_SCRIPTING_FIELD(builder, r);
            ORVAN_SCRIPTING_FIELD(builder, g);
            ORVAN_SCRIPTING_FIELD(builder, b);
            ORVAN_SCRIPTING_FIELD(builder, a);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Lerp);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_red);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_green);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_white);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_black);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_yellow);
            // Both spellings, gray and grey, are separate getters, so scripts may use either.
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_gray);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_grey);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_clear);
            // The right-hand operand may be another Color or a float. No overload takes the float
            // first, so scripts write c * 2 and not 2 * c.
            builder.Method<static_cast<Color (*)(Color, Color)>(&Color::op_Multiply)>("op_Multiply", kStatic);
            builder.Method<static_cast<Color (*)(Color, float)>(&Color::op_Multiply)>("op_Multiply", kStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Equality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Inequality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Implicit);
            RegisterFormatted(builder);
        }
        {
            auto builder = ValueType<Color32>(image, "Color32");
            ORVAN_SCRIPTING_FIELD(builder, r);
            ORVAN_SCRIPTING_FIELD(builder, g);
            ORVAN_SCRIPTING_FIELD(builder, b);
            ORVAN_SCRIPTING_FIELD(builder, a);
            // Color32 owns the conversions to and from Color, so a change to either direction
            // belongs here. Color's own op_Implicit is registered separately.
            builder.Method<static_cast<Color32 (*)(Color)>(&Color32::op_Implicit)>("op_Implicit", kStatic);
            builder.Method<static_cast<Color (*)(Color32)>(&Color32::op_Implicit)>("op_Implicit", kStatic);
            RegisterFormatted(builder);
        }
        {
            auto builder = ValueType<Rect>(image, "Rect");
            ORVAN_SCRIPTING_FIELD(builder, x);
            ORVAN_SCRIPTING_FIELD(builder, y);
            ORVAN_SCRIPTING_FIELD(builder, width);
            ORVAN_SCRIPTING_FIELD(builder, height);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, MinMaxRect);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, OrderMinMax);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Equality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Inequality);
            RegisterFormatted(builder);
        }
        {
            auto builder = ValueType<Quaternion>(image, "Quaternion");
            ORVAN_SCRIPTING_FIELD(builder, x);
            ORVAN_SCRIPTING_FIELD(builder, y);
            ORVAN_SCRIPTING_FIELD(builder, z);
            ORVAN_SCRIPTING_FIELD(builder, w);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_identity);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Dot);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Inequality);
            // The second operand decides the result: with a Quaternion it is a Quaternion, with a
            // Vector3 it is a Vector3. No overload takes the vector first, so scripts put the
            // quaternion on the left.
            builder.Method<static_cast<Quaternion (*)(Quaternion, Quaternion)>(&Quaternion::op_Multiply)>("op_Multiply", kStatic);
            builder.Method<static_cast<Vector3 (*)(Quaternion, Vector3)>(&Quaternion::op_Multiply)>("op_Multiply", kStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Euler);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, MakePositive);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Slerp);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Inverse);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Internal_ToEulerRad);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Internal_FromEulerRad);
            RegisterFormatted(builder);
        }
        {
            auto builder = ValueType<Plane>(image, "Plane");
            ORVAN_SCRIPTING_FIELD(builder, normal);
            ORVAN_SCRIPTING_FIELD(builder, distance);
            builder.Register();
        }
        {
            auto builder = ValueType<Ray>(image, "Ray");
            ORVAN_SCRIPTING_FIELD(builder, origin);
            ORVAN_SCRIPTING_FIELD(builder, direction);
            RegisterFormatted(builder);
        }
    }
}

namespace
{
    // Within one source, this unnamed namespace is the same as the one above, so kNamespace,
    // ValueType and the using declarations still apply.
    void RegisterBoundsAndGlyphs(ScriptingImagePtr image)
    {
        {
            auto builder = ValueType<Bounds>(image, "Bounds");
            ORVAN_SCRIPTING_FIELD(builder, m_Center);
            ORVAN_SCRIPTING_FIELD(builder, m_Extents);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Equality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Inequality);
            RegisterFormatted(builder);
        }
        // Registered ahead of CharacterInfo, so the enum has its class before that type's fields
        // are added. Keep this order while a field there uses the enum.
        Scripting::RegisterEnum<FontStyle>(image, kNamespace, "FontStyle");
        {
            auto builder = ValueType<CharacterInfo>(image, "CharacterInfo");
            ORVAN_SCRIPTING_FIELD(builder, index);
            // The attribute is chained to the field just added, so it marks uv alone.
            // ObsoleteAttribute makes C# compilers report use of the member, while the field
            // itself stays in place for scripts already compiled against it. index, size and style
            // carry no such mark.
            ORVAN_SCRIPTING_FIELD(builder, uv)
                .Attribute<System::ObsoleteAttribute>(CharacterInfo::kUvDeprecation);
            ORVAN_SCRIPTING_FIELD(builder, vert)
                .Attribute<System::ObsoleteAttribute>(CharacterInfo::kVertDeprecation);
            ORVAN_SCRIPTING_FIELD(builder, width)
                .Attribute<System::ObsoleteAttribute>(CharacterInfo::kWidthDeprecation);
            ORVAN_SCRIPTING_FIELD(builder, size);
            ORVAN_SCRIPTING_FIELD(builder, style);
            ORVAN_SCRIPTING_FIELD(builder, flipped)
                .Attribute<System::ObsoleteAttribute>(CharacterInfo::kFlippedDeprecation);
            builder.Register();
        }
    }
}

// Runs the groups in a fixed order against the same image. A method signature may name a type
// registered later, as Vector2 does with Vector3, but that proves nothing for fields, so keep a
// type that serves as a field ahead of the type that holds it. Entries made in FormatHelper's
// table are not removed: a further run that yields new class pointers adds to the table and leaves
// the earlier entries there.
void RegisterEngineApiMathClasses(ScriptingImagePtr image)
{
    RegisterVectors(image);
    RegisterMathf(image);
    RegisterMatrixAndRecords(image);
    RegisterColoursAndShapes(image);
    RegisterBoundsAndGlyphs(image);
}
