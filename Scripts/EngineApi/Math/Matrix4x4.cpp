/*
 * Reads elements by checked index and builds the hash and equality column by column on top of that
 * read, through GetColumn, while the text form takes the fields directly.
 */
#include "Scripts/EngineApi/Math/Matrix4x4.h"

#include "Scripts/EngineApi/Math/ValueText.h"

namespace OrvanEngine
{
    float Matrix4x4::get_Item(std::int32_t index) const
    {
        if (index < 0 || index > 15)
            ThrowIndexOutOfRange("Invalid matrix index!");
        // Steps from m00 across the fields after it, so it depends on sixteen adjacent floats and
        // on the throw above not returning.
        return (&m00)[index];
    }

    std::int32_t Matrix4x4::GetHashCode() const
    {
        return CombineHash4(GetColumn(0).GetHashCode(), GetColumn(1).GetHashCode(), GetColumn(2).GetHashCode(),
                            GetColumn(3).GetHashCode());
    }

    bool Matrix4x4::Equals(Scripting::Ref<System::Object> other) const
    {
        const Matrix4x4* value = UnboxExactly<Matrix4x4>(other);
        if (value == nullptr)
            return false;
        for (std::int32_t column = 0; column < 4; ++column)
        {
            if (!GetColumn(column).EqualsValue(value->GetColumn(column)))
                return false;
        }
        return true;
    }

    Scripting::StringRef Matrix4x4::ToString() const
    {
        // Arguments go row by row, across the column-major storage, and the last row ends in a
        // newline too.
        return FormatBoxed("{0:F5} {1:F5} {2:F5} {3:F5}\n{4:F5} {5:F5} {6:F5} {7:F5}\n"
                           "{8:F5} {9:F5} {10:F5} {11:F5}\n{12:F5} {13:F5} {14:F5} {15:F5}\n",
                           m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
    }
}
