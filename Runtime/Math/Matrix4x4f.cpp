/*
 * Builds, combines, inverts and inspects column-major 4x4 matrices. The builders first fill the
 * whole matrix, through SetIdentity, SetAll or StoreRotation, and then set the elements that
 * differ, so nothing of the old contents survives. Products and inverses gather their results in
 * local storage and store them at the end, which lets one matrix be both input and output. The
 * bulk transforms share one strided loop. Of the two inverses, Invert takes a general matrix,
 * while InvertAffine reads just the upper three rows.
 */
#include "Runtime/Math/Matrix4x4f.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternionf.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
void SetAll(float* data, float value)
{
    for (int i = 0; i < 16; ++i)
        data[i] = value;
}

// Writes all 16 elements, so callers need not clear m first. q is not normalized here; a non-unit
// q gives a matrix that is no pure rotation. Each column is the image of one axis: for 90 degrees
// about z, z = w = 0.7071, so m[0] = 0 and m[1] = 1, and the x axis lands on y. Negating all of q
// changes nothing, because each term multiplies two of its components.
void StoreRotation(const Quaternionf& q, float* m)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y + w * z);
    m[2] = 2.0f * (x * z - w * y);
    m[3] = 0.0f;
    m[4] = 2.0f * (x * y - w * z);
    m[5] = 1.0f - 2.0f * (x * x + z * z);
    m[6] = 2.0f * (y * z + w * x);
    m[7] = 0.0f;
    m[8] = 2.0f * (x * z + w * y);
    m[9] = 2.0f * (y * z - w * x);
    m[10] = 1.0f - 2.0f * (x * x + y * y);
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

// The flag is a template argument, so points and directions share this loop, with the choice fixed
// at compile time. Strides are in bytes, and bytes between the written vectors stay untouched.
// Each vector is read in full before its result is stored, which makes in-place use work with
// equal strides; from a common start, a larger output stride could overwrite vectors not yet read.
template <bool kWithTranslation>
void TransformStrided(const Matrix4x4f& m, const void* in, std::size_t inStride, void* out, std::size_t outStride,
                      std::size_t count)
{
    const unsigned char* source = static_cast<const unsigned char*>(in);
    unsigned char* destination = static_cast<unsigned char*>(out);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Interleaved vertex data need not be 4-byte aligned for a Vector3f.
        Vector3f v;
        std::memcpy(&v, source + i * inStride, sizeof(v));
        const Vector3f r = kWithTranslation ? m.MultiplyPoint3(v) : m.MultiplyVector3(v);
        std::memcpy(destination + i * outStride, &r, sizeof(r));
    }
}
} // namespace

Matrix4x4f::Matrix4x4f(const Matrix3x3& m)
{
    // m_Data has no initial value in this constructor; ToMatrix4x4 fills all 16 elements.
    m.ToMatrix4x4(*this);
}

Matrix4x4f& Matrix4x4f::SetAxes(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Supplies the zero translation and the (0, 0, 0, 1) bottom row that the assignments below
    // leave alone.
    SetIdentity();
    m_Data[0] = a.x;
    m_Data[1] = a.y;
    m_Data[2] = a.z;
    m_Data[4] = b.x;
    m_Data[5] = b.y;
    m_Data[6] = b.z;
    m_Data[8] = c.x;
    m_Data[9] = c.y;
    m_Data[10] = c.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetAxesAndPosition(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    SetAxes(a, b, c);
    SetPosition(p);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    SetIdentity();
    // Consecutive elements of a go to indices 0, 4, 8, which is along a row. For orthonormal a, b,
    // c this is the inverse of the SetAxes rotation: it maps a to the x axis.
    m_Data[0] = a.x;
    m_Data[4] = a.y;
    m_Data[8] = a.z;
    m_Data[1] = b.x;
    m_Data[5] = b.y;
    m_Data[9] = b.z;
    m_Data[2] = c.x;
    m_Data[6] = c.y;
    m_Data[10] = c.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslationRotation(const Vector3f& p, const Quaternionf& q)
{
    StoreRotation(q, m_Data);
    // Must follow StoreRotation, which zeroes the translation.
    SetPosition(p);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslationRotationScale(const Vector3f& p, const Quaternionf& q, const Vector3f& s)
{
    StoreRotation(q, m_Data);
    // Scaling the columns puts the scale before the rotation, along the object's own axes. Three
    // rows are enough, since the bottom row of these columns is 0, and p itself is not scaled.
    for (int i = 0; i < 3; ++i)
    {
        m_Data[i] *= s.x;
        m_Data[4 + i] *= s.y;
        m_Data[8 + i] *= s.z;
    }
    SetPosition(p);
    return *this;
}

Matrix4x4f RotationMatrixFromQuaternion(const Quaternionf& q)
{
    Matrix4x4f m;
    StoreRotation(q, m.m_Data);
    return m;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    // Kept in f32 and in this order: the result is fixed to the bit.
    const float halfAngle = fovYDegrees * 0.5f / 360.0f * 2.0f * 3.1415927f;
    // The cotangent of half the vertical angle is the y scale: 90 degrees gives a half angle of 45
    // and a cotangent of about 1. An angle of 0 would divide by zero.
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // Has to come after SetPerspectiveCotan, which clears the matrix and sets the x scale for a
    // square view. The wider the aspect, the smaller the x scale.
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetAll(m_Data, 0.0f);
    // Negative when zFar lies beyond zNear; equal planes would divide by zero. With near 1 and far
    // 3, depth is -2, m_Data[10] is -2 and m_Data[14] is -3. A point at z = -1 gets clip z -1 and
    // w 1, hence -1; one at z = -3 gets 3 and w 3, hence 1.
    const float depth = zNear - zFar;
    m_Data[0] = cotangent;
    m_Data[5] = cotangent;
    m_Data[10] = (zNear + zFar) / depth;
    m_Data[14] = 2.0f * zNear * zFar / depth;
    // Makes w equal to -z, so the later division shrinks distant points; element 15 stays 0.
    m_Data[11] = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    SetAll(m_Data, 0.0f);
    m_Data[0] = 2.0f * zNear / (right - left);
    // Shifts an off-center window and is 0 for a symmetric one. With left -1, right 3 and near 1,
    // the x scale is 0.5 and this is 0.5 too.
    m_Data[8] = (left + right) / (right - left);
    m_Data[5] = 2.0f * zNear / (top - bottom);
    m_Data[9] = (top + bottom) / (top - bottom);
    m_Data[10] = -(zNear + zFar) / (zFar - zNear);
    m_Data[14] = -2.0f * zFar * zNear / (zFar - zNear);
    m_Data[11] = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetAll(m_Data, 0.0f);
    m_Data[0] = 2.0f / (right - left);
    // Moves the middle of the range to 0. With left 0 and right 10 the scale is 0.2 and the offset
    // -1, so x = 0 maps to -1 and x = 10 to 1.
    m_Data[12] = -(left + right) / (right - left);
    m_Data[5] = 2.0f / (top - bottom);
    m_Data[13] = -(bottom + top) / (top - bottom);
    m_Data[10] = -2.0f / (zFar - zNear);
    m_Data[14] = -(zNear + zFar) / (zFar - zNear);
    // Keeps w at 1, so no perspective division takes effect. AdjustDepthRange recognizes
    // orthographic matrices by this bottom row.
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::AdjustDepthRange(float oldNear, float newNear, float newFar)
{
    // A bottom row of exactly (0, 0, 0, 1) leaves w at 1 for points. Such a matrix has x and y
    // independent of depth, so just elements 10 and 14 change and oldNear is not used.
    const bool orthographic = m_Data[3] == 0.0f && m_Data[7] == 0.0f && m_Data[11] == 0.0f && m_Data[15] == 1.0f;
    if (orthographic)
    {
        m_Data[10] = -2.0f / (newFar - newNear);
        m_Data[14] = -(newNear + newFar) / (newFar - newNear);
        return *this;
    }

    // Recover the frustum at the old near plane, then move it to the new one.
    const float width = 2.0f * oldNear / m_Data[0];
    // This is right / width, because element 8 is (left + right) / width. For x scale 0.5, element
    // 8 = 0.5 and oldNear 1: width is 4, horizontal 0.75, left -1 and right 3.
    const float horizontal = (m_Data[8] + 1.0f) / 2.0f;
    const float left = width * (horizontal - 1.0f);
    const float right = width * horizontal;
    const float height = 2.0f * oldNear / m_Data[5];
    const float vertical = (m_Data[9] + 1.0f) / 2.0f;
    const float top = height * vertical;
    const float bottom = height * (vertical - 1.0f);
    // The window grows in proportion to the near distance, which keeps the viewing angles. oldNear
    // is a divisor and must not be 0. The edges are already in locals, so SetFrustum may clear
    // this matrix.
    const float scale = newNear / oldNear;
    return SetFrustum(left * scale, right * scale, top * scale, bottom * scale, newNear, newFar);
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Column c of the product is sum_k a.column(k) * b(k, c), summed in k
    // order; the vector and the scalar paths give the same bits. All reads
    // happen before the first store, so out may alias a or b.
#if defined(__SSE__)
    const __m128 a0 = _mm_loadu_ps(a.m_Data);
    const __m128 a1 = _mm_loadu_ps(a.m_Data + 4);
    const __m128 a2 = _mm_loadu_ps(a.m_Data + 8);
    const __m128 a3 = _mm_loadu_ps(a.m_Data + 12);
    // Finished columns wait here until b has been read completely; storing them at once would
    // corrupt later columns when out is b.
    __m128 columns[4];
    for (int c = 0; c < 4; ++c)
    {
        const float* bc = b.m_Data + 4 * c;
        __m128 r = _mm_mul_ps(a0, _mm_set1_ps(bc[0]));
        r = _mm_add_ps(r, _mm_mul_ps(a1, _mm_set1_ps(bc[1])));
        r = _mm_add_ps(r, _mm_mul_ps(a2, _mm_set1_ps(bc[2])));
        r = _mm_add_ps(r, _mm_mul_ps(a3, _mm_set1_ps(bc[3])));
        columns[c] = r;
    }
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(out.m_Data + 4 * c, columns[c]);
#else
    float result[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            result[r + 4 * c] = a.m_Data[r] * b.m_Data[4 * c] + a.m_Data[r + 4] * b.m_Data[4 * c + 1] +
                                a.m_Data[r + 8] * b.m_Data[4 * c + 2] + a.m_Data[r + 12] * b.m_Data[4 * c + 3];
    std::memcpy(out.m_Data, result, sizeof(result));
#endif
}

Matrix4x4f& Matrix4x4f::Multiply(const Matrix4x4f& other)
{
    MultiplyMatrices4x4(*this, other, *this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int i = 0; i < 4; ++i)
    {
        // i runs over four rows, so the bottom row is scaled too. That makes this a true product
        // for projection matrices as well, where element 11 is not 0.
        m_Data[i] *= s.x;
        m_Data[4 + i] *= s.y;
        m_Data[8 + i] *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(m_Data[r + 4 * c], m_Data[c + 4 * r]);
    return *this;
}

// Neither bottom row is read: both are taken as (0, 0, 0, 1), so a projection matrix would lose
// its perspective terms here. Use MultiplyMatrices4x4 for those.
void MultiplyAffine(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    float result[16];
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            result[r + 4 * c] =
                a.m_Data[r] * b.m_Data[4 * c] + a.m_Data[r + 4] * b.m_Data[4 * c + 1] + a.m_Data[r + 8] * b.m_Data[4 * c + 2];
        result[3 + 4 * c] = 0.0f;
    }
    // b's translation is carried through a's 3x3 part and then added to a's own. If a scales by 2
    // and moves x by 1, an x translation of 3 in b becomes 1 + 2 * 3 = 7.
    for (int r = 0; r < 3; ++r)
        result[12 + r] = a.m_Data[12 + r] +
                         (a.m_Data[r] * b.m_Data[12] + a.m_Data[r + 4] * b.m_Data[13] + a.m_Data[r + 8] * b.m_Data[14]);
    result[15] = 1.0f;
    std::memcpy(out.m_Data, result, sizeof(result));
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const
{
    const Vector4f r = MultiplyVector4(Vector4f(v, 1.0f));
    // Only an exact 0 is refused. A negative w, as for a point behind the camera in a perspective
    // matrix, is still divided and answers true.
    if (r.w == 0.0f)
        return false;
    out = Vector3f(r.x / r.w, r.y / r.w, r.z / r.w);
    return true;
}

void Matrix4x4f::TransformDirections(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, std::size_t count)
{
    TransformStrided<false>(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void Matrix4x4f::TransformDirectionsStrided(const Matrix4x4f& m, const void* in, std::size_t inStride, void* out,
                                            std::size_t outStride, std::size_t count)
{
    TransformStrided<false>(m, in, inStride, out, outStride, count);
}

void Matrix4x4f::TransformPointsStrided(const Matrix4x4f& m, const void* in, std::size_t inStride, void* out,
                                        std::size_t outStride, std::size_t count)
{
    TransformStrided<true>(m, in, inStride, out, outStride, count);
}

bool Matrix4x4f::Invert(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Gauss-Jordan elimination on [in | identity], one row per array, with
    // partial pivoting by swapping row pointers. The order of operations
    // (including skipping zero entries of the right half) is part of the
    // result's bits.
    float rows[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            rows[r][c] = in.Get(r, c);
            rows[r][c + 4] = (r == c) ? 1.0f : 0.0f;
        }
    // Swapping these pointers exchanges rows without moving their eight floats. From here on, r0
    // to r3 give the logical row order, whatever the order in rows.
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];
    float* r3 = rows[3];

    auto fail = [&out]() {
        SetAll(out.m_Data, 0.0f);
        return false;
    };

    // First column.
    if (std::fabs(r3[0]) > std::fabs(r2[0]))
        std::swap(r3, r2);
    // Comparing from the bottom up carries the largest entry to r0: with 1, 2, 3, 9 the 9 rises
    // through three swaps. A 0 on the diagonal is therefore not a failure by itself.
    if (std::fabs(r2[0]) > std::fabs(r1[0]))
        std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0]))
        std::swap(r1, r0);
    // The pivot is now the largest entry of its column, so 0 means the whole column is 0. The test
    // is exact: a nearly singular matrix passes and can give very large elements.
    if (r0[0] == 0.0f)
        return fail();

    float m1 = r1[0] / r0[0];
    float m2 = r2[0] / r0[0];
    float m3 = r3[0] / r0[0];
    // Starts at 1 because column 0 below the pivot is never read again and need not be cleared.
    for (int c = 1; c < 4; ++c)
    {
        const float s = r0[c];
        r1[c] -= m1 * s;
        r2[c] -= m2 * s;
        r3[c] -= m3 * s;
    }
    for (int c = 4; c < 8; ++c)
    {
        const float s = r0[c];
        if (s != 0.0f)
        {
            r1[c] -= m1 * s;
            r2[c] -= m2 * s;
            r3[c] -= m3 * s;
        }
    }

    // Second column.
    if (std::fabs(r3[1]) > std::fabs(r2[1]))
        std::swap(r3, r2);
    // r0 stays out of this search. Its row is finished, and swapping it down would bring a nonzero
    // column 0 back into the rows below.
    if (std::fabs(r2[1]) > std::fabs(r1[1]))
        std::swap(r2, r1);
    if (r1[1] == 0.0f)
        return fail();

    m2 = r2[1] / r1[1];
    m3 = r3[1] / r1[1];
    for (int c = 2; c < 4; ++c)
    {
        r2[c] -= m2 * r1[c];
        r3[c] -= m3 * r1[c];
    }
    for (int c = 4; c < 8; ++c)
    {
        const float s = r1[c];
        if (s != 0.0f)
        {
            r2[c] -= m2 * s;
            r3[c] -= m3 * s;
        }
    }

    // Third column.
    if (std::fabs(r3[2]) > std::fabs(r2[2]))
        std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();

    m3 = r3[2] / r2[2];
    for (int c = 3; c < 8; ++c)
        r3[c] -= m3 * r2[c];

    // One row is left, so there is nothing to swap with.
    if (r3[3] == 0.0f)
        return fail();

    // Back substitution, row 3 up to row 0.
    float s = 1.0f / r3[3];
    for (int c = 4; c < 8; ++c)
        r3[c] *= s;

    // The left half is not reduced to the identity in storage. Its entries above the diagonal
    // serve as multipliers, here for removing the already scaled row 3 from row 2.
    m2 = r2[3];
    s = 1.0f / r2[2];
    for (int c = 4; c < 8; ++c)
        r2[c] = s * (r2[c] - r3[c] * m2);
    m1 = r1[3];
    for (int c = 4; c < 8; ++c)
        r1[c] -= r3[c] * m1;
    float m0 = r0[3];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r3[c] * m0;

    // Row 2 has its final values by now, as this step requires; the pivot division comes last for
    // each row, after all later rows are subtracted.
    m1 = r1[2];
    s = 1.0f / r1[1];
    for (int c = 4; c < 8; ++c)
        r1[c] = s * (r1[c] - r2[c] * m1);
    m0 = r0[2];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r2[c] * m0;

    m0 = r0[1];
    s = 1.0f / r0[0];
    for (int c = 4; c < 8; ++c)
        r0[c] = s * (r0[c] - r1[c] * m0);

    // Reads through the pointers, since rows may hold the rows in swapped order. Columns 4 to 7
    // now contain the inverse.
    const float* result[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = result[r][c + 4];
    return true;
}

bool Matrix4x4f::InvertAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    auto m = [&in](int r, int c) { return in.Get(r, c); };

    // Summing the positive and the negative products apart keeps the
    // cancellation to one final addition.
    float positive = 0.0f;
    float negative = 0.0f;
    auto accumulate = [&](float t) {
        if (t >= 0.0f)
            positive += t;
        else
            negative += t;
    };
    accumulate(m(0, 0) * m(1, 1) * m(2, 2));
    accumulate(m(1, 0) * m(2, 1) * m(0, 2));
    accumulate(m(2, 0) * m(0, 1) * m(1, 2));
    accumulate(-m(2, 0) * m(1, 1) * m(0, 2));
    accumulate(-m(1, 0) * m(0, 1) * m(2, 2));
    accumulate(-m(0, 0) * m(2, 1) * m(1, 2));
    const float det = positive + negative;

    // Squaring drops the sign, so mirrored matrices pass, and the limit on the size of det is
    // about 3.2e-13. A uniform scale of 0.0001 gives 1e-12 and is inverted; 0.00005 gives 1.25e-13
    // and is refused.
    if (static_cast<double>(det) * static_cast<double>(det) < 1e-25)
    {
        SetAll(out.m_Data, 0.0f);
        return false;
    }

    float result[16];
    auto at = [&result](int r, int c) -> float& { return result[r + 4 * c]; };
    // The 3x3 inverse is the transposed cofactor matrix over det. The transposition is already in
    // the indices: element (0, 1) uses the cofactor of (1, 0).
    at(0, 0) = (m(1, 1) * m(2, 2) - m(2, 1) * m(1, 2)) / det;
    at(0, 1) = -(m(0, 1) * m(2, 2) - m(2, 1) * m(0, 2)) / det;
    at(0, 2) = (m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2)) / det;
    at(1, 0) = -(m(1, 0) * m(2, 2) - m(2, 0) * m(1, 2)) / det;
    at(1, 1) = (m(0, 0) * m(2, 2) - m(2, 0) * m(0, 2)) / det;
    at(1, 2) = -(m(0, 0) * m(1, 2) - m(1, 0) * m(0, 2)) / det;
    at(2, 0) = (m(1, 0) * m(2, 1) - m(2, 0) * m(1, 1)) / det;
    at(2, 1) = -(m(0, 0) * m(2, 1) - m(2, 0) * m(0, 1)) / det;
    at(2, 2) = (m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1)) / det;
    for (int r = 0; r < 3; ++r)
    {
        // The inverse translation is minus the inverted 3x3 part times the old one, so row r of
        // that part must be complete. A scale of 2 with x translation 6 gives 0.5 and -3.
        at(r, 3) = -(at(r, 0) * m(0, 3) + at(r, 1) * m(1, 3) + at(r, 2) * m(2, 3));
        at(3, r) = 0.0f;
    }
    at(3, 3) = 1.0f;
    std::memcpy(out.m_Data, result, sizeof(result));
    return true;
}

float Matrix4x4f::Determinant() const
{
    auto m = [this](int r, int c) { return static_cast<double>(Get(r, c)); };
    // Expansion along the first two rows by 2x2 minors.
    const double s0 = m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1);
    const double s1 = m(0, 0) * m(1, 2) - m(1, 0) * m(0, 2);
    const double s2 = m(0, 0) * m(1, 3) - m(1, 0) * m(0, 3);
    const double s3 = m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2);
    const double s4 = m(0, 1) * m(1, 3) - m(1, 1) * m(0, 3);
    const double s5 = m(0, 2) * m(1, 3) - m(1, 2) * m(0, 3);
    const double c5 = m(2, 2) * m(3, 3) - m(3, 2) * m(2, 3);
    const double c4 = m(2, 1) * m(3, 3) - m(3, 1) * m(2, 3);
    const double c3 = m(2, 1) * m(3, 2) - m(3, 1) * m(2, 2);
    const double c2 = m(2, 0) * m(3, 3) - m(3, 0) * m(2, 3);
    const double c1 = m(2, 0) * m(3, 2) - m(3, 0) * m(2, 2);
    const double c0 = m(2, 0) * m(3, 1) - m(3, 0) * m(2, 1);
    // Each minor of rows 0 and 1 meets the minor of rows 2 and 3 on the other two columns; the
    // sign alternates with the sum of the column numbers. The result is narrowed to float just
    // once, at the end.
    return static_cast<float>(s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
}

bool Matrix4x4f::NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= tolerance))
            return false;
    return true;
}

int Matrix4x4f::ClassifyScale(const Matrix4x4f& m, float tolerance)
{
    // Only column lengths are examined, so a mirrored or sheared matrix with unit columns still
    // answers 0.
    const float lengths[3] = {SqrMagnitude(m.GetAxisX()), SqrMagnitude(m.GetAxisY()), SqrMagnitude(m.GetAxisZ())};
    bool unit = true;
    for (float s : lengths)
        unit = unit && s >= 1.0f - tolerance && s <= 1.0f + tolerance;
    if (unit)
        return 0;
    const float smallest = std::min({lengths[0], lengths[1], lengths[2]});
    const float largest = std::max({lengths[0], lengths[1], lengths[2]});
    // Keeps the ratio below from dividing by zero when a column has collapsed.
    if (smallest == 0.0f)
        return 2;
    // This compares real lengths. Scale (2, 2, 2) gives ratio 1 and answers 1 for a positive
    // tolerance; (1, 2, 3) gives 3 and, with a small tolerance, answers 2.
    return std::sqrt(largest) / std::sqrt(smallest) < 1.0f + tolerance ? 1 : 2;
}
