/*
 * Compares a box with a boxed script object, component by component, and formats its centre and
 * extents as text.
 */
#include "Scripts/EngineApi/Math/Bounds.h"

#include "Scripts/EngineApi/Math/ValueText.h"

namespace OrvanEngine
{
    namespace
    {
        // Vector3::Equals of a boxed vector, without the box.
        bool SameVector(Vector3 a, Vector3 b)
        {
            return FloatEquals(a.x, b.x) && FloatEquals(a.y, b.y) && FloatEquals(a.z, b.z);
        }
    }

    bool Bounds::Equals(Scripting::Ref<System::Object> other) const
    {
        const Bounds* value = UnboxExactly<Bounds>(other);
        // The null test comes first, so an object that is no boxed Bounds compares unequal without
        // being read.
        return value != nullptr && SameVector(m_Center, value->m_Center) && SameVector(m_Extents, value->m_Extents);
    }

    Scripting::StringRef Bounds::ToString() const
    {
        return FormatBoxed("Center: {0}, Extents: {1}", m_Center, m_Extents);
    }
}
