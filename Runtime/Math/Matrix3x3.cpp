/*
 * Implements the larger 3x3 operations and borrows inversion and quaternion conversion from the
 * 4x4 code. Invert widens the matrix, inverts it there and copies the upper-left block back, so
 * pivoting and the singular case follow Matrix4x4f::Invert.
 */
#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"

#include <utility>

Matrix3x3& Matrix3x3::Transpose()
{
    // Each pair mirrors across the diagonal: index 1 is (1, 0) and index 3 is (0, 1).
    std::swap(m_Data[1], m_Data[3]);
    std::swap(m_Data[2], m_Data[6]);
    std::swap(m_Data[5], m_Data[7]);
    return *this;
}

float Matrix3x3::GetDeterminant() const
{
    const Matrix3x3& m = *this;
    return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(2, 1) * m.Get(1, 2)) -
           m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(2, 0) * m.Get(1, 2)) +
           m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(2, 0) * m.Get(1, 1));
}

Matrix3x3& Matrix3x3::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

void Matrix3x3::ToMatrix4x4(Matrix4x4f& out) const
{
    // Column by column: each of this matrix's columns, then 0; the last
    // column (0, 0, 0, 1).
    for (int c = 0; c < 3; ++c)
    {
        out.Get(0, c) = Get(0, c);
        out.Get(1, c) = Get(1, c);
        out.Get(2, c) = Get(2, c);
        out.Get(3, c) = 0.0f;
    }
    out.Get(0, 3) = 0.0f;
    out.Get(1, 3) = 0.0f;
    out.Get(2, 3) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

bool Matrix3x3::Invert()
{
    Matrix4x4f widened;
    ToMatrix4x4(widened);
    const bool inverted = Matrix4x4f::Invert(widened, widened);
    // Copied back even on failure: widened is then all zeros, which is how this matrix becomes
    // zero.
    FromMatrix4x4(widened);
    return inverted;
}

bool Matrix3x3::InvertTranspose()
{
    const bool inverted = Invert();
    // Needs no check of inverted, since transposing the zero matrix leaves it zero.
    Transpose();
    return inverted;
}

Matrix3x3 operator*(const Matrix3x3& a, const Matrix3x3& b)
{
    // A separate result lets a and b be the same matrix, and lets operator*= read *this while the
    // product is formed.
    Matrix3x3 out;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return out;
}

Matrix3x3& Matrix3x3::operator*=(const Matrix3x3& other)
{
    *this = *this * other;
    return *this;
}

void RotationMatrixFromQuaternion(const Quaternionf& q, Matrix3x3& out)
{
    out.FromMatrix4x4(RotationMatrixFromQuaternion(q));
}
