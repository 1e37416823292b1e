#pragma once
// 3x3 float matrix, column-major: element (row r, column c) is m_Data[r + 3c];
// vectors are columns (v' = M x v). Default-constructed as the identity.

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Forward.h"

#include <type_traits>

class Matrix3x3
{
public:
    float m_Data[9];

    constexpr Matrix3x3() : m_Data{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
    explicit Matrix3x3(const Matrix4x4f& m) { FromMatrix4x4(m); }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }

    Vector3f GetColumn(int column) const { return Vector3f(m_Data[column * 3], m_Data[column * 3 + 1], m_Data[column * 3 + 2]); }
    void SetColumn(int column, const Vector3f& v)
    {
        m_Data[column * 3] = v.x;
        m_Data[column * 3 + 1] = v.y;
        m_Data[column * 3 + 2] = v.z;
    }
    Vector3f GetRow(int row) const { return Vector3f(m_Data[row], m_Data[row + 3], m_Data[row + 6]); }

    Matrix3x3& SetIdentity()
    {
        for (int i = 0; i < 9; ++i)
            m_Data[i] = (i % 4 == 0) ? 1.0f : 0.0f;
        return *this;
    }

    // Diagonal (v.x, v.y, v.z).
    Matrix3x3& SetScale(const Vector3f& v)
    {
        for (float& e : m_Data)
            e = 0.0f;
        m_Data[0] = v.x;
        m_Data[4] = v.y;
        m_Data[8] = v.z;
        return *this;
    }

    // Multiplies columns 0, 1, 2 by s.x, s.y, s.z: self = self x diag(s).
    Matrix3x3& Scale(const Vector3f& s)
    {
        for (int i = 0; i < 3; ++i)
        {
            m_Data[i] *= s.x;
            m_Data[3 + i] *= s.y;
            m_Data[6 + i] *= s.z;
        }
        return *this;
    }

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }

    // Transpose(M) x v.
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                        m_Data[3] * v.x + m_Data[4] * v.y + m_Data[5] * v.z,
                        m_Data[6] * v.x + m_Data[7] * v.y + m_Data[8] * v.z);
    }

    Matrix3x3& Transpose();
    float GetDeterminant() const;

    // Upper-left 3x3 part of m.
    Matrix3x3& FromMatrix4x4(const Matrix4x4f& m);
    // The 3x3 part with translation 0 and element 15 = 1.
    void ToMatrix4x4(Matrix4x4f& out) const;

    // Inverts in place through the general 4x4 inverse of the widened matrix.
    // A singular matrix answers false and becomes all zeros.
    bool Invert();
    // Inverse, then transpose (the matrix for normals). False as Invert.
    bool InvertTranspose();

    Matrix3x3& operator*=(const Matrix3x3& other);

    static const Matrix3x3 identity;
};

inline constexpr Matrix3x3 Matrix3x3::identity{};

Matrix3x3 operator*(const Matrix3x3& a, const Matrix3x3& b);

// The rotation matrix of the unit quaternion q (as RotationMatrixFromQuaternion).
void RotationMatrixFromQuaternion(const Quaternionf& q, Matrix3x3& out);

static_assert(sizeof(Matrix3x3) == 36 && std::is_standard_layout_v<Matrix3x3> && std::is_trivially_copyable_v<Matrix3x3>);
