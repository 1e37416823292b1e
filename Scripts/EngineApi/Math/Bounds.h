#pragma once
// OrvanEngine.Bounds: an axis-aligned box kept as centre and extents (half
// the size on each axis). Every setter keeps size = extents * 2, min =
// centre - extents and max = centre + extents; negative extents are stored
// as they are. The arithmetic is Vector3's, one rounding per operation.
// Nothing raises. Any thread; ToString allocates.

#include "Scripts/EngineApi/Math/Vectors.h"

namespace OrvanEngine
{
    struct Bounds
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Vector3 m_Center;
        Vector3 m_Extents;

        Bounds() = default;
        Bounds(Vector3 center, Vector3 size) : m_Center(center), m_Extents(size * 0.5f) {}

        Vector3 get_center() const { return m_Center; }
        void set_center(Vector3 value) { m_Center = value; }
        Vector3 get_extents() const { return m_Extents; }
        void set_extents(Vector3 value) { m_Extents = value; }
        Vector3 get_size() const { return m_Extents * 2.0f; }
        void set_size(Vector3 value) { m_Extents = value * 0.5f; }
        Vector3 get_min() const { return m_Center - m_Extents; }
        Vector3 get_max() const { return m_Center + m_Extents; }
        void set_min(Vector3 value) { SetMinMax(value, get_max()); }
        void set_max(Vector3 value) { SetMinMax(get_min(), value); }

        void SetMinMax(Vector3 min, Vector3 max)
        {
            m_Extents = (max - min) * 0.5f;
            m_Center = min + m_Extents;
        }
        void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point)); }
        // The other box's min corner first, then its max corner.
        void Encapsulate(Bounds other)
        {
            Encapsulate(other.m_Center - other.m_Extents);
            Encapsulate(other.m_Center + other.m_Extents);
        }

        // The threshold equality of Vector3; the extents are compared only
        // when the centres are equal.
        static bool op_Equality(Bounds left, Bounds right)
        {
            return Vector3::op_Equality(left.m_Center, right.m_Center) &&
                   Vector3::op_Equality(left.m_Extents, right.m_Extents);
        }
        static bool op_Inequality(Bounds left, Bounds right) { return !op_Equality(left, right); }

        std::int32_t GetHashCode() const
        {
            return m_Center.GetHashCode() ^
                   static_cast<std::int32_t>(static_cast<std::uint32_t>(m_Extents.GetHashCode()) << 2);
        }
        // Exact per component, and only with a boxed Bounds.
        bool Equals(Scripting::Ref<System::Object> other) const;
        Scripting::StringRef ToString() const;
    };
}
