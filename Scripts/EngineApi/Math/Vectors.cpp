/*
 * Implements indexed access, boxed equality and text for the two-, three- and four-component
 * vectors. The indexers share one range-checked template that returns a reference, which getters
 * read and setters assign through. Equality first unboxes to the exact type, and text goes through
 * FormatBoxed.
 */
#include "Scripts/EngineApi/Math/Vectors.h"

#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Math/ValueText.h"

namespace OrvanEngine
{
    // Callers depend on this not returning: Component goes straight on to form the reference after
    // the call.
    void ThrowIndexOutOfRange(const char* message)
    {
        ThrowScriptingException(NewScriptingException(System::IndexOutOfRangeException::s_ScriptingClass, message));
    }

    namespace
    {
        // Component index into a vector of count floats; the vector is left
        // unchanged when the index is refused.
        template <class V>
        float& Component(V& vector, std::int32_t index, std::int32_t count, const char* message)
        {
            if (index < 0 || index >= count)
                ThrowIndexOutOfRange(message);
            // Treats the components as consecutive floats starting at x, so x must stay the first
            // field with the others directly behind it, and count must match their number. In a
            // Vector3, index 2 reaches z and 3 is refused.
            return (&vector.x)[index];
        }
    }

    float Vector2::get_Item(std::int32_t index) const
    {
        // The const_cast only lets the getter share the template with the setter; the reference is
        // read and never written.
        return Component(const_cast<Vector2&>(*this), index, 2, "Invalid Vector2 index!");
    }
    void Vector2::set_Item(std::int32_t index, float value)
    {
        Component(*this, index, 2, "Invalid Vector2 index!") = value;
    }
    float Vector3::get_Item(std::int32_t index) const
    {
        return Component(const_cast<Vector3&>(*this), index, 3, "Invalid Vector3 index!");
    }
    void Vector3::set_Item(std::int32_t index, float value)
    {
        Component(*this, index, 3, "Invalid Vector3 index!") = value;
    }
    float Vector4::get_Item(std::int32_t index) const
    {
        return Component(const_cast<Vector4&>(*this), index, 4, "Invalid Vector4 index!");
    }
    void Vector4::set_Item(std::int32_t index, float value)
    {
        Component(*this, index, 4, "Invalid Vector4 index!") = value;
    }

    bool Vector2::Equals(Scripting::Ref<System::Object> other) const
    {
        // The pointer is null when the object is not a boxed Vector2, a null reference included,
        // and the check has to come before the components are read.
        const Vector2* value = UnboxExactly<Vector2>(other);
        return value != nullptr && FloatEquals(x, value->x) && FloatEquals(y, value->y);
    }
    bool Vector3::Equals(Scripting::Ref<System::Object> other) const
    {
        const Vector3* value = UnboxExactly<Vector3>(other);
        return value != nullptr && FloatEquals(x, value->x) && FloatEquals(y, value->y) && FloatEquals(z, value->z);
    }
    bool Vector4::Equals(Scripting::Ref<System::Object> other) const
    {
        const Vector4* value = UnboxExactly<Vector4>(other);
        return value != nullptr && EqualsValue(*value);
    }

    Scripting::StringRef Vector2::ToString() const
    {
        // The numbers in braces are positions in the argument list, so the order of the components
        // passed must match the format text. F1 asks for one decimal.
        return FormatBoxed("({0:F1}, {1:F1})", x, y);
    }
    Scripting::StringRef Vector3::ToString() const
    {
        return FormatBoxed("({0:F1}, {1:F1}, {2:F1})", x, y, z);
    }
    Scripting::StringRef Vector4::ToString() const
    {
        return FormatBoxed("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w);
    }
}
