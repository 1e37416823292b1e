#pragma once
// 4x4 float matrix, column-major: element (row r, column c) is m_Data[r + 4c],
// the translation is at 12, 13, 14, and a point p is transformed as M x p.
// Shared bit for bit with the script side's Matrix4x4; serialized as
// "Matrix4x4f". Projections follow the OpenGL clip space (z in -1..1, the
// camera looking down -z). Default-constructed as the identity.
//
// Every Set* operation writes all 16 elements.

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Math/Forward.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

class Matrix4x4f
{
public:
    float m_Data[16];

    constexpr Matrix4x4f() : m_Data{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    explicit Matrix4x4f(const float data[16]) { std::memcpy(m_Data, data, sizeof(m_Data)); }
    explicit Matrix4x4f(const Matrix3x3& m);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    Vector4f GetColumn(int column) const
    {
        return Vector4f(m_Data[column * 4], m_Data[column * 4 + 1], m_Data[column * 4 + 2], m_Data[column * 4 + 3]);
    }
    Vector4f GetRow(int row) const { return Vector4f(m_Data[row], m_Data[row + 4], m_Data[row + 8], m_Data[row + 12]); }
    void SetPosition(const Vector3f& v)
    {
        m_Data[12] = v.x;
        m_Data[13] = v.y;
        m_Data[14] = v.z;
    }

    // Construction.
    Matrix4x4f& SetIdentity()
    {
        for (int i = 0; i < 16; ++i)
            m_Data[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        return *this;
    }
    Matrix4x4f& SetTranslate(const Vector3f& v)
    {
        SetIdentity();
        SetPosition(v);
        return *this;
    }
    // Diagonal (v.x, v.y, v.z, 1).
    Matrix4x4f& SetScale(const Vector3f& v)
    {
        SetIdentity();
        m_Data[0] = v.x;
        m_Data[5] = v.y;
        m_Data[10] = v.z;
        return *this;
    }
    // Columns 0-2 = a, b, c; no translation.
    Matrix4x4f& SetAxes(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // Columns 0-2 = a, b, c; column 3 = (p, 1).
    Matrix4x4f& SetAxesAndPosition(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // Rows 0-2 of the 3x3 part = a, b, c (the transpose of SetAxes).
    Matrix4x4f& SetBasis(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& SetTranslationRotation(const Vector3f& p, const Quaternionf& q);
    // T x R x S.
    Matrix4x4f& SetTranslationRotationScale(const Vector3f& p, const Quaternionf& q, const Vector3f& s);
    Matrix4x4f& SetTRS(const Vector3f& p, const Quaternionf& q, const Vector3f& s) { return SetTranslationRotationScale(p, q, s); }

    // Projections.
    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    // Note the argument order: top before bottom.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Moves the near and far planes of a perspective or orthographic matrix.
    Matrix4x4f& AdjustDepthRange(float oldNear, float newNear, float newFar);

    // Products. Multiply: self = self x other; other may be self.
    Matrix4x4f& Multiply(const Matrix4x4f& other);
    Matrix4x4f& operator*=(const Matrix4x4f& other) { return Multiply(other); }
    // self = self x diag(s.x, s.y, s.z, 1): all four elements of columns 0-2.
    Matrix4x4f& Scale(const Vector3f& s);
    Matrix4x4f& Transpose();

    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        return Vector4f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12] * v.w,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13] * v.w,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14] * v.w,
                        m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15] * v.w);
    }
    // Full 4x4 transform of (v, 1) and division by w; false (out untouched)
    // when w is 0.
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const;

    // Bulk transforms. Directions ignore the translation. The strided forms
    // step through interleaved arrays by byte strides; in and out may be the
    // same array.
    static void TransformDirections(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, std::size_t count);
    static void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, std::size_t inStride, void* out,
                                           std::size_t outStride, std::size_t count);
    static void TransformPointsStrided(const Matrix4x4f& m, const void* in, std::size_t inStride, void* out,
                                       std::size_t outStride, std::size_t count);

    // Inverses. Both answer false on a singular input and then zero all of out.
    // Invert: Gauss-Jordan elimination with partial pivoting.
    static bool Invert(const Matrix4x4f& in, Matrix4x4f& out);
    // Inverse of the affine part (3x3 and translation); bottom row (0, 0, 0, 1).
    static bool InvertAffine(const Matrix4x4f& in, Matrix4x4f& out);

    // Full determinant, evaluated in double precision.
    float Determinant() const;

    static bool NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance);

    // 0 no scale, 1 uniform scale, 2 non-uniform (or degenerate) scale of the
    // first three columns.
    static int ClassifyScale(const Matrix4x4f& m, float tolerance);

    static const Matrix4x4f identity;
};

inline constexpr Matrix4x4f Matrix4x4f::identity{};

// out = a x b (out may alias either input).
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// Product of two affine matrices: out3 = a3 x b3, translation = a's + a3 x
// b's, bottom row (0, 0, 0, 1). out may alias either input.
void MultiplyAffine(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

// The rotation of the unit quaternion q, no translation, m15 = 1.
Matrix4x4f RotationMatrixFromQuaternion(const Quaternionf& q);

// No element differs by more than epsilon.
inline bool IsMatrixApproximatelyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = 0.00001f)
{
    for (int i = 0; i < 16; ++i)
    {
        const float d = a.m_Data[i] - b.m_Data[i];
        if (d > epsilon || d < -epsilon)
            return false;
    }
    return true;
}

inline void CopyMatrix4x4(const float* source, float* destination)
{
    std::memcpy(destination, source, 16 * sizeof(float));
}

static_assert(sizeof(Matrix4x4f) == 64 && std::is_standard_layout_v<Matrix4x4f> &&
              std::is_trivially_copyable_v<Matrix4x4f>);
