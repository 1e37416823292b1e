/*
 * Converts between quaternions and Euler angles in degrees, and intersects rays with planes. The
 * Euler internal calls work in radians, so the degree-based methods scale on the way in and out.
 * Only angles being read are wrapped; Euler and set_eulerAngles pass theirs on scaled but
 * otherwise as given.
 */
#include "Scripts/EngineApi/Math/Quaternion.h"

#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/ValueText.h"

namespace OrvanEngine
{
    namespace
    {
        constexpr float kDegreesPerRadian = std::bit_cast<float>(0x42652EE1u);
        constexpr float kRadiansPerDegree = std::bit_cast<float>(0x3C8EFA35u);
        constexpr float kLowerWrap = std::bit_cast<float>(0xBBBBBF2Fu);
        constexpr float kUpperWrap = std::bit_cast<float>(0x43B3FF44u);

        // Adds or removes a single turn: -90 becomes 270, but 725 becomes 365. Values just below
        // zero, such as -0.001, stay as they are, and so does NaN, which fails both tests.
        float WrapOnce(float angle)
        {
            if (angle < kLowerWrap)
                return angle + 360.0f;
            if (angle > kUpperWrap)
                return angle - 360.0f;
            return angle;
        }
    }

    // The internal calls get copies of their value arguments by address and
    // fill a zeroed result.
    Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
    {
        Quaternion result{0.0f, 0.0f, 0.0f, 0.0f};
        // t goes by value and is not clamped here.
        ORVAN_ENGINE_ICALL("OrvanEngine.Quaternion", "INTERNAL_CALL_Slerp").Call<void>(&a, &b, t, &result);
        return result;
    }

    Quaternion Quaternion::Inverse(Quaternion rotation)
    {
        Quaternion result{0.0f, 0.0f, 0.0f, 0.0f};
        ORVAN_ENGINE_ICALL("OrvanEngine.Quaternion", "INTERNAL_CALL_Inverse").Call<void>(&rotation, &result);
        return result;
    }

    Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
    {
        Vector3 result{0.0f, 0.0f, 0.0f};
        ORVAN_ENGINE_ICALL("OrvanEngine.Quaternion", "INTERNAL_CALL_Internal_ToEulerRad").Call<void>(&rotation, &result);
        return result;
    }

    Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
    {
        Quaternion result{0.0f, 0.0f, 0.0f, 0.0f};
        ORVAN_ENGINE_ICALL("OrvanEngine.Quaternion", "INTERNAL_CALL_Internal_FromEulerRad").Call<void>(&euler, &result);
        return result;
    }

    Vector3 Quaternion::MakePositive(Vector3 euler)
    {
        return Vector3(WrapOnce(euler.x), WrapOnce(euler.y), WrapOnce(euler.z));
    }

    Vector3 Quaternion::get_eulerAngles() const
    {
        // The scaling must come before the wrap, whose limits are in degrees.
        return MakePositive(Internal_ToEulerRad(*this) * kDegreesPerRadian);
    }

    void Quaternion::set_eulerAngles(Vector3 value)
    {
        *this = Internal_FromEulerRad(value * kRadiansPerDegree);
    }

    Quaternion Quaternion::Euler(float x, float y, float z)
    {
        return Internal_FromEulerRad(Vector3(x, y, z) * kRadiansPerDegree);
    }

    bool Quaternion::Equals(Scripting::Ref<System::Object> other) const
    {
        const Quaternion* value = UnboxExactly<Quaternion>(other);
        // Goes component by component, unlike op_Inequality, which tests the dot product against a
        // threshold.
        return value != nullptr && FloatEquals(x, value->x) && FloatEquals(y, value->y) && FloatEquals(z, value->z) &&
               FloatEquals(w, value->w);
    }

    Scripting::StringRef Quaternion::ToString() const
    {
        return FormatBoxed("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w);
    }

    bool Plane::Raycast(const Ray& ray, float* enter) const
    {
        const float vdot = Vector3::Dot(ray.direction, normal);
        const float ndot = Vector3::Dot(ray.origin, normal);
        // Against zero the tolerance comes down to Epsilon * 8, so a nearly parallel ray still
        // gets through and can give a very large distance.
        if (Mathf::Approximately(vdot, 0.0f))
        {
            *enter = 0.0f;
            return false;
        }
        *enter = (-ndot - distance) / vdot;
        // The plane y = 2 has normal (0, 1, 0) and distance -2. A ray from (0, 5, 0) pointing
        // straight down has vdot -1 and ndot 5, so enter is (-5 + 2) / -1 = 3. An origin on the
        // plane gives 0 and returns false.
        return *enter > 0.0f;
    }

    Scripting::StringRef Ray::ToString() const
    {
        return FormatBoxed("Ray(from {0} toward {1})", origin, direction);
    }
}
