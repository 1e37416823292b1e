/*
 * Holds a 4x4 transform by value and does its arithmetic inline. The checked indexer, the product
 * loop and the identity initialiser all rely on the field order, one column after another with no
 * gaps. GetColumn and the row and column indexer go through the single-index get_Item, so the
 * range check sits in one place.
 */
#pragma once
// OrvanEngine.Matrix4x4: sixteen floats in column-major order (mRC is row R,
// column C), exchanged with native code by address. Products sum left to
// right, one rounding per operation. Indexers and GetColumn raise
// System.IndexOutOfRangeException for an element outside 0..15. Any thread.

#include "Scripts/EngineApi/Math/Vectors.h"

namespace OrvanEngine
{
    struct Matrix4x4
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        float m00;
        float m10;
        float m20;
        float m30;
        float m01;
        float m11;
        float m21;
        float m31;
        float m02;
        float m12;
        float m22;
        float m32;
        float m03;
        float m13;
        float m23;
        float m33;

        // Storage order: 0 is m00, 1 is m10, ... 15 is m33.
        float get_Item(std::int32_t index) const;
        // Row 1, column 2 gives 1 + 2 * 4 = 9, which is m12. The range check sees only this sum.
        float get_Item(std::int32_t row, std::int32_t column) const { return get_Item(row + column * 4); }
        Vector4 GetColumn(std::int32_t i) const
        {
            return Vector4(get_Item(i * 4), get_Item(i * 4 + 1), get_Item(i * 4 + 2), get_Item(i * 4 + 3));
        }

        // Takes p as having w = 1, so the fourth column is added as the translation. The bottom
        // row is not read and nothing is divided by w.
        Vector3 MultiplyPoint3x4(Vector3 p) const
        {
            return Vector3(((m00 * p.x + m01 * p.y) + m02 * p.z) + m03, ((m10 * p.x + m11 * p.y) + m12 * p.z) + m13,
                           ((m20 * p.x + m21 * p.y) + m22 * p.z) + m23);
        }
        // Leaves out the fourth column, so a direction is turned and scaled but not moved.
        Vector3 MultiplyVector(Vector3 v) const
        {
            return Vector3((m00 * v.x + m01 * v.y) + m02 * v.z, (m10 * v.x + m11 * v.y) + m12 * v.z,
                           (m20 * v.x + m21 * v.y) + m22 * v.z);
        }
        static Matrix4x4 op_Multiply(const Matrix4x4& lhs, const Matrix4x4& rhs)
        {
            const float* a = &lhs.m00;
            const float* b = &rhs.m00;
            Matrix4x4 result;
            float* out = &result.m00;
            for (int c = 0; c < 4; ++c)
            {
                for (int r = 0; r < 4; ++r)
                {
                    // Row r of lhs times column c of rhs: r = 2, c = 1 fills out[6], which is m21,
                    // from a[2], a[6], a[10], a[14] and b[4] to b[7].
                    out[r + c * 4] = ((a[r] * b[c * 4] + a[r + 4] * b[c * 4 + 1]) + a[r + 8] * b[c * 4 + 2]) +
                                     a[r + 12] * b[c * 4 + 3];
                }
            }
            return result;
        }
        static Matrix4x4 get_identity()
        {
            return Matrix4x4{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        }

        std::int32_t GetHashCode() const;
        bool Equals(Scripting::Ref<System::Object> other) const;
        Scripting::StringRef ToString() const;
    };

    inline Matrix4x4 operator*(const Matrix4x4& lhs, const Matrix4x4& rhs)
    {
        return Matrix4x4::op_Multiply(lhs, rhs);
    }

    static_assert(sizeof(Matrix4x4) == 64 && offsetof(Matrix4x4, m01) == 16 && offsetof(Matrix4x4, m33) == 60,
                  "column-major floats");
}
