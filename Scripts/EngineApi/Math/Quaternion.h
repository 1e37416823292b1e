#pragma once
// OrvanEngine.Quaternion (x, y, z, w), OrvanEngine.Plane (normal, distance)
// and OrvanEngine.Ray (origin, unit direction), exchanged with native code
// by address. Slerp, Inverse and the two Euler conversions are internal
// calls; an unbound one raises System.MissingMethodException. Nothing else
// raises. Any thread; ToString allocates.

#include "Scripts/EngineApi/Math/Vectors.h"

#include <bit>

namespace OrvanEngine
{
    struct Quaternion
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        float x;
        float y;
        float z;
        float w;

        Quaternion() = default;
        constexpr Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

        static Quaternion get_identity() { return Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
        static float Dot(Quaternion a, Quaternion b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
        // q and -q count as unequal; a NaN dot product is never unequal.
        static bool op_Inequality(Quaternion a, Quaternion b)
        {
            return Dot(a, b) <= std::bit_cast<float>(0x3F7FFFEFu);
        }
        static Quaternion op_Multiply(Quaternion a, Quaternion b)
        {
            return Quaternion(((a.w * b.x + a.x * b.w) + a.y * b.z) - a.z * b.y,
                              ((a.w * b.y + a.y * b.w) + a.z * b.x) - a.x * b.z,
                              ((a.w * b.z + a.z * b.w) + a.x * b.y) - a.y * b.x,
                              ((a.w * b.w - a.x * b.x) - a.y * b.y) - a.z * b.z);
        }
        static Vector3 op_Multiply(Quaternion q, Vector3 v)
        {
            const float x2 = q.x + q.x;
            const float y2 = q.y + q.y;
            const float z2 = q.z + q.z;
            const float xx = q.x * x2;
            const float yy = q.y * y2;
            const float zz = q.z * z2;
            const float xy = q.x * y2;
            const float xz = q.x * z2;
            const float yz = q.y * z2;
            const float wx = q.w * x2;
            const float wy = q.w * y2;
            const float wz = q.w * z2;
            return Vector3(((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y) + (xz + wy) * v.z,
                           ((xy + wz) * v.x + (1.0f - (xx + zz)) * v.y) + (yz - wx) * v.z,
                           ((xz - wy) * v.x + (yz + wx) * v.y) + (1.0f - (xx + yy)) * v.z);
        }

        Vector3 get_eulerAngles() const;
        void set_eulerAngles(Vector3 value);
        static Quaternion Euler(float x, float y, float z);
        // Each component wrapped once into about -0.0057 .. 359.994.
        static Vector3 MakePositive(Vector3 euler);

        static Quaternion Slerp(Quaternion a, Quaternion b, float t);
        static Quaternion Inverse(Quaternion rotation);
        static Vector3 Internal_ToEulerRad(Quaternion rotation);
        static Quaternion Internal_FromEulerRad(Vector3 euler);

        std::int32_t GetHashCode() const { return CombineHash4(FloatHash(x), FloatHash(y), FloatHash(z), FloatHash(w)); }
        bool Equals(Scripting::Ref<System::Object> other) const;
        Scripting::StringRef ToString() const;
    };

    inline Quaternion operator*(Quaternion a, Quaternion b) { return Quaternion::op_Multiply(a, b); }
    inline Vector3 operator*(Quaternion q, Vector3 v) { return Quaternion::op_Multiply(q, v); }
    inline bool operator!=(Quaternion a, Quaternion b) { return Quaternion::op_Inequality(a, b); }

    // A plane holds the points p with Dot(normal, p) + distance = 0.
    struct Plane
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Vector3 normal;
        float distance;

        Plane() = default;
        // The distance is taken with inNormal as given, before it is
        // normalised, so an unnormalised normal moves the plane.
        Plane(Vector3 inNormal, Vector3 inPoint)
            : normal(Vector3::Normalize(inNormal)), distance(-Vector3::Dot(inNormal, inPoint))
        {
        }
        Plane(Vector3 inNormal, float d) : normal(Vector3::Normalize(inNormal)), distance(d) {}

        Vector3 get_normal() const { return normal; }
        float get_distance() const { return distance; }
        void Set3Points(Vector3 a, Vector3 b, Vector3 c)
        {
            normal = Vector3::Normalize(Vector3::Cross(b - a, c - a));
            distance = -Vector3::Dot(normal, a);
        }
        // False with enter 0 for a ray parallel to the plane; false with the
        // negative enter for a hit behind the origin.
        bool Raycast(const struct Ray& ray, float* enter) const;
    };

    struct Ray
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Vector3 origin;
        Vector3 direction;

        Ray() = default;
        // A zero direction stays zero.
        Ray(Vector3 inOrigin, Vector3 inDirection) : origin(inOrigin), direction(inDirection.get_normalized()) {}

        Vector3 get_origin() const { return origin; }
        Vector3 get_direction() const { return direction; }
        Vector3 GetPoint(float d) const { return origin + direction * d; }
        Scripting::StringRef ToString() const;
    };

    static_assert(sizeof(Quaternion) == 16 && sizeof(Plane) == 16 && sizeof(Ray) == 24, "plain float layouts");
    static_assert(offsetof(Plane, distance) == 12 && offsetof(Ray, direction) == 12, "fields in order");
}
