/*
 * Computes with two-, three- and four-component float vectors, held as plain structs and passed by
 * value. The static op_ functions hold the arithmetic and the C++ operators at the end forward to
 * them, so both spellings give the same result. Lengths of Vector3 are built in steps:
 * SqrMagnitude feeds Magnitude, which feeds Distance and Normalize. The equality operators measure
 * a squared distance against a threshold, while the hashes and EqualsValue work component by
 * component. An instance holds nothing but its components, so calls need no particular order.
 */
#pragma once
// OrvanEngine.Vector2, Vector3 and Vector4: the script API's small vectors.
// Their layouts are exchanged with native code by address, so the fields
// are exactly the components. Arithmetic is single precision in the order
// written, one rounding per operation. Indexers raise
// System.IndexOutOfRangeException for an index outside the components;
// nothing else raises. Any thread; ToString allocates and needs an attached
// thread.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Math/ScriptFloat.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace OrvanEngine
{
    // Vector2 declares conversions to and from Vector3 before that struct exists; a declaration
    // may name an incomplete type, but the bodies have to wait until Vector3 is complete.
    struct Vector3;

    // Clamp01 as Mathf has it: NaN stays NaN, -0 stays -0.
    inline float ClampUnit(float t)
    {
        if (t < 0.0f)
            return 0.0f;
        // NaN fails each ordered comparison, so without this test it would fall through to the
        // last line and come out as 1.
        if (t != t)
            return t;
        return t < 1.0f ? t : 1.0f;
    }

    struct Vector2
    {
        // Static, so it takes no room in an instance and the struct stays at 8 bytes.
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        float x;
        float y;

        // Defaulted, so the type stays trivial: a plain local "Vector2 v;" has indeterminate
        // components, while "Vector2{}" gives zeros.
        Vector2() = default;
        constexpr Vector2(float inX, float inY) : x(inX), y(inY) {}

        float get_Item(std::int32_t index) const;
        void set_Item(std::int32_t index, float value);

        static Vector2 Lerp(Vector2 a, Vector2 b, float t)
        {
            // Clamping first keeps the result from running past either end: from x = 2 to x = 6, t
            // = 0.25 gives 3, and t = 1.5 is cut to 1 and gives 6.
            t = ClampUnit(t);
            // At t = 1 the result is a + (b - a), which rounding can keep from being exactly b:
            // with a = 1e8 and b = 1 the difference rounds to -1e8 and the sum is 0.
            return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        }
        static Vector2 Scale(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
        static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
        static float SqrMagnitude(Vector2 a) { return a.x * a.x + a.y * a.y; }
        // For (3, 4) this is sqrt(25) = 5. Comparing two lengths needs only get_sqrMagnitude,
        // which saves the root.
        float get_magnitude() const { return std::sqrt(x * x + y * y); }
        float get_sqrMagnitude() const { return x * x + y * y; }

        static Vector2 get_zero() { return Vector2(0.0f, 0.0f); }
        static Vector2 get_one() { return Vector2(1.0f, 1.0f); }
        static Vector2 get_up() { return Vector2(0.0f, 1.0f); }
        static Vector2 get_right() { return Vector2(1.0f, 0.0f); }

        static Vector2 op_Addition(Vector2 a, Vector2 b) { return Vector2(a.x + b.x, a.y + b.y); }
        static Vector2 op_Subtraction(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }
        static Vector2 op_UnaryNegation(Vector2 a) { return Vector2(-a.x, -a.y); }
        static Vector2 op_Multiply(Vector2 a, float d) { return Vector2(a.x * d, a.y * d); }
        static Vector2 op_Multiply(float d, Vector2 a) { return Vector2(a.x * d, a.y * d); }
        // Divides each component instead of multiplying by 1 / d, which would round twice. A zero
        // d is not checked: it gives infinities, or NaN for a zero component.
        static Vector2 op_Division(Vector2 a, float d) { return Vector2(a.x / d, a.y / d); }
        // Approximate: true when the squared distance is below the threshold, so it is not
        // transitive, and a chain of close vectors can end far from its start.
        static bool op_Equality(Vector2 a, Vector2 b) { return SqrMagnitude(op_Subtraction(a, b)) < kVectorEqualityThreshold; }
        // Not the negation of op_Equality when NaN is involved: a NaN distance fails both tests.
        // Two vectors with the same infinite component also land there, since infinity minus
        // infinity is NaN.
        static bool op_Inequality(Vector2 a, Vector2 b) { return SqrMagnitude(op_Subtraction(a, b)) >= kVectorEqualityThreshold; }
        static Vector2 op_Implicit(Vector3 v);
        static Vector3 op_Implicit(Vector2 v);

        // The shift makes the order of components count; a bare xor would hash (a, b) and (b, a)
        // alike. It is done unsigned so that bits leaving the top are simply dropped.
        std::int32_t GetHashCode() const { return FloatHash(x) ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(FloatHash(y)) << 2); }
        bool Equals(Scripting::Ref<System::Object> other) const;
        Scripting::StringRef ToString() const;
    };

    struct Vector3
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        float x;
        float y;
        float z;

        Vector3() = default;
        constexpr Vector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
        constexpr Vector3(float inX, float inY) : x(inX), y(inY), z(0.0f) {}

        float get_Item(std::int32_t index) const;
        void set_Item(std::int32_t index, float value);

        static Vector3 Lerp(Vector3 a, Vector3 b, float t)
        {
            t = ClampUnit(t);
            return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
        }
        static Vector3 Scale(Vector3 a, Vector3 b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }
        // The in-place form multiplies this vector by s.
        void Scale(Vector3 s)
        {
            // Since s is a copy, v.Scale(v) is well defined and squares each component.
            x = s.x * x;
            y = s.y * y;
            z = s.z * z;
        }
        static Vector3 Cross(Vector3 l, Vector3 r)
        {
            // The order of operands sets the sign: right (1, 0, 0) crossed with up (0, 1, 0) gives
            // z = 1 * 1 - 0 * 0 = 1, which is forward; swapping them gives back.
            return Vector3(l.y * r.z - l.z * r.y, l.z * r.x - l.x * r.z, l.x * r.y - l.y * r.x);
        }
        // The x and y products are summed before z is added; another grouping could change the
        // last bit of the result.
        static float Dot(Vector3 a, Vector3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
        static float SqrMagnitude(Vector3 a) { return (a.x * a.x + a.y * a.y) + a.z * a.z; }
        // The squares can leave float range before the root is taken: a component of 1e20 gives an
        // infinite length, and one of 1e-23 counts as 0.
        static float Magnitude(Vector3 a) { return std::sqrt(SqrMagnitude(a)); }
        static float Distance(Vector3 a, Vector3 b) { return Magnitude(Vector3(a.x - b.x, a.y - b.y, a.z - b.z)); }
        // Zero unless the length is strictly above 1e-5 (NaN included).
        static Vector3 Normalize(Vector3 v)
        {
            // For (3, 0, 4) the length is 5 and the result (0.6, 0, 0.8). If the squares overflow,
            // m is infinite, passes the test, and finite components divide down to 0.
            const float m = Magnitude(v);
            if (m > kVectorNormalizeThreshold)
                return Vector3(v.x / m, v.y / m, v.z / m);
            return Vector3(0.0f, 0.0f, 0.0f);
        }
        Vector3 get_normalized() const { return Normalize(*this); }
        float get_magnitude() const { return Magnitude(*this); }
        float get_sqrMagnitude() const { return SqrMagnitude(*this); }
        // Per component a < b ? a : b, so a NaN on either side takes b's.
        static Vector3 Min(Vector3 a, Vector3 b)
        {
            return Vector3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
        }
        static Vector3 Max(Vector3 a, Vector3 b)
        {
            // Same choice as Min with the comparison turned round: Max of NaN and 2 is 2, but Max
            // of 2 and NaN is NaN.
            return Vector3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
        }

        static Vector3 get_zero() { return Vector3(0.0f, 0.0f, 0.0f); }
        static Vector3 get_one() { return Vector3(1.0f, 1.0f, 1.0f); }
        static Vector3 get_forward() { return Vector3(0.0f, 0.0f, 1.0f); }
        static Vector3 get_back() { return Vector3(0.0f, 0.0f, -1.0f); }
        static Vector3 get_up() { return Vector3(0.0f, 1.0f, 0.0f); }
        static Vector3 get_down() { return Vector3(0.0f, -1.0f, 0.0f); }
        static Vector3 get_left() { return Vector3(-1.0f, 0.0f, 0.0f); }
        static Vector3 get_right() { return Vector3(1.0f, 0.0f, 0.0f); }

        static Vector3 op_Addition(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
        static Vector3 op_Subtraction(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
        static Vector3 op_UnaryNegation(Vector3 a) { return Vector3(-a.x, -a.y, -a.z); }
        static Vector3 op_Multiply(Vector3 a, float d) { return Vector3(a.x * d, a.y * d, a.z * d); }
        static Vector3 op_Division(Vector3 a, float d) { return Vector3(a.x / d, a.y / d, a.z / d); }
        static bool op_Equality(Vector3 a, Vector3 b) { return SqrMagnitude(op_Subtraction(a, b)) < kVectorEqualityThreshold; }
        static bool op_Inequality(Vector3 a, Vector3 b) { return SqrMagnitude(op_Subtraction(a, b)) >= kVectorEqualityThreshold; }

        // CombineHash4 takes four hashes, so a constant 0 fills the place that Vector4 gives to w.
        std::int32_t GetHashCode() const { return CombineHash4(FloatHash(x), FloatHash(y), FloatHash(z), 0); }
        bool Equals(Scripting::Ref<System::Object> other) const;
        Scripting::StringRef ToString() const;
    };

    struct Vector4
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        float x;
        float y;
        float z;
        float w;

        Vector4() = default;
        constexpr Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

        float get_Item(std::int32_t index) const;
        void set_Item(std::int32_t index, float value);

        static float Dot(Vector4 a, Vector4 b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
        static float SqrMagnitude(Vector4 a) { return ((a.x * a.x + a.y * a.y) + a.z * a.z) + a.w * a.w; }
        float get_sqrMagnitude() const { return SqrMagnitude(*this); }
        static Vector4 get_zero() { return Vector4(0.0f, 0.0f, 0.0f, 0.0f); }

        static Vector4 op_Subtraction(Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
        static Vector4 op_Multiply(Vector4 a, float d) { return Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
        static Vector4 op_Division(Vector4 a, float d) { return Vector4(a.x / d, a.y / d, a.z / d, a.w / d); }
        static bool op_Equality(Vector4 a, Vector4 b) { return SqrMagnitude(op_Subtraction(a, b)) < kVectorEqualityThreshold; }
        static bool op_Inequality(Vector4 a, Vector4 b) { return SqrMagnitude(op_Subtraction(a, b)) >= kVectorEqualityThreshold; }
        static Vector4 op_Implicit(Vector2 v) { return Vector4(v.x, v.y, 0.0f, 0.0f); }

        std::int32_t GetHashCode() const { return CombineHash4(FloatHash(x), FloatHash(y), FloatHash(z), FloatHash(w)); }
        // Component-wise float equality, stopping at the first difference.
        bool EqualsValue(const Vector4& other) const
        {
            // Each component has to match by itself, unlike op_Equality, which adds the squared
            // differences and tolerates a small total.
            return FloatEquals(x, other.x) && FloatEquals(y, other.y) && FloatEquals(z, other.z) && FloatEquals(w, other.w);
        }
        bool Equals(Scripting::Ref<System::Object> other) const;
        Scripting::StringRef ToString() const;
    };

    // Both conversions between Vector2 and Vector3 belong to Vector2: z is
    // dropped, or added as 0.
    inline Vector2 Vector2::op_Implicit(Vector3 v)
    {
        return Vector2(v.x, v.y);
    }
    inline Vector3 Vector2::op_Implicit(Vector2 v)
    {
        return Vector3(v.x, v.y, 0.0f);
    }

    // C++ spellings of the managed operators, for script code.
    inline Vector3 operator+(Vector3 a, Vector3 b) { return Vector3::op_Addition(a, b); }
    inline Vector3 operator-(Vector3 a, Vector3 b) { return Vector3::op_Subtraction(a, b); }
    inline Vector3 operator-(Vector3 a) { return Vector3::op_UnaryNegation(a); }
    // The scalar stands on the right in these operators; Vector2 also has a scalar-first
    // op_Multiply, reached by name.
    inline Vector3 operator*(Vector3 a, float d) { return Vector3::op_Multiply(a, d); }
    inline Vector3 operator/(Vector3 a, float d) { return Vector3::op_Division(a, d); }
    inline bool operator==(Vector3 a, Vector3 b) { return Vector3::op_Equality(a, b); }
    // Calls op_Inequality instead of negating ==, which keeps the NaN case the same as for managed
    // callers: neither == nor != holds.
    inline bool operator!=(Vector3 a, Vector3 b) { return Vector3::op_Inequality(a, b); }
    inline Vector2 operator+(Vector2 a, Vector2 b) { return Vector2::op_Addition(a, b); }
    inline Vector2 operator-(Vector2 a, Vector2 b) { return Vector2::op_Subtraction(a, b); }
    inline Vector2 operator*(Vector2 a, float d) { return Vector2::op_Multiply(a, d); }
    inline bool operator==(Vector2 a, Vector2 b) { return Vector2::op_Equality(a, b); }
    inline bool operator!=(Vector2 a, Vector2 b) { return Vector2::op_Inequality(a, b); }
    inline bool operator==(Vector4 a, Vector4 b) { return Vector4::op_Equality(a, b); }
    inline bool operator!=(Vector4 a, Vector4 b) { return Vector4::op_Inequality(a, b); }

    // Native code reads and writes these structs through their addresses, so an added field, a
    // virtual function or padding must stop the build. Three 4-byte floats make 12.
    static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16, "plain float layouts");
    // Size alone would not notice reordered fields; these offsets pin the last component of the
    // two larger structs.
    static_assert(offsetof(Vector3, z) == 8 && offsetof(Vector4, w) == 12, "fields in declaration order");
}
