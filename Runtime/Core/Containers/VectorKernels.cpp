/*
 * Loads matrices and vertices into four-lane registers, sums matrix columns scaled by a vertex's
 * components, and stores only the bytes that the vertex layout has. Layout, extra bytes, variant
 * and bone count are template parameters, so the choices inside the loops are settled at compile
 * time. Callers reach the instantiations through the tables near the end, whose order has to match
 * the index formulas in the header. The kernels keep no state between calls.
 */
#include "Runtime/Core/Containers/VectorKernels.h"

#include <cstring>

namespace
{
// Four floats in one vector register (SSE on x86-64, NEON on arm64) through
// the compiler's portable vector extension; lanes compute exactly as scalar
// float code in the same order.
typedef float Float4 __attribute__((vector_size(16)));

// Copying through memcpy accepts any address; dereferencing a Float4 pointer would need 16-byte
// alignment, which strides such as 12 or 20 do not keep.
inline Float4 Load4(const void* p)
{
    Float4 v;
    std::memcpy(&v, p, 16);
    return v;
}

// Reads three floats without touching the fourth (it may lie past the end).
inline Float4 Load3(const void* p)
{
    float x, y, z;
    const char* bytes = static_cast<const char*>(p);
    std::memcpy(&x, bytes, 4);
    std::memcpy(&y, bytes + 4, 4);
    std::memcpy(&z, bytes + 8, 4);
    // The zero in lane 3 is a filler: neither TransformPoint nor TransformDirection reads that
    // lane.
    return Float4{x, y, z, 0.0f};
}

inline void Store4(void* p, Float4 v)
{
    std::memcpy(p, &v, 16);
}

// Writes 12 bytes only, since a full store for the last vertex could run past the end of the
// destination.
inline void Store3(void* p, Float4 v)
{
    std::memcpy(p, &v, 12);
}

inline Float4 Splat(float f)
{
    return Float4{f, f, f, f};
}

// One register per column. Holding all 16 floats by value is what lets a result be written over
// its own operands.
struct Matrix
{
    Float4 c0, c1, c2, c3;
};

inline Matrix LoadMatrix(const float* m)
{
    return Matrix{Load4(m), Load4(m + 4), Load4(m + 8), Load4(m + 12)};
}

inline void StoreMatrix(float* m, const Matrix& v)
{
    Store4(m, v.c0);
    Store4(m + 4, v.c1);
    Store4(m + 8, v.c2);
    Store4(m + 12, v.c3);
}

// Column 3 is added unscaled, as if the point's fourth component were 1. Lane 3 of the result is
// left over and dropped by Store3.
inline Float4 TransformPoint(const Matrix& m, Float4 p)
{
    return m.c0 * Splat(p[0]) + m.c1 * Splat(p[1]) + m.c2 * Splat(p[2]) + m.c3;
}

// Leaves out column 3, so translation does not affect directions. Lane 3 of the result holds a sum
// from the matrix's bottom row, which a caller storing four floats has to replace.
inline Float4 TransformDirection(const Matrix& m, Float4 d)
{
    return m.c0 * Splat(d[0]) + m.c1 * Splat(d[1]) + m.c2 * Splat(d[2]);
}

// a x column (a column of the right-hand matrix).
inline Float4 MultiplyColumn(const Matrix& a, Float4 column)
{
    return a.c0 * Splat(column[0]) + a.c1 * Splat(column[1]) + a.c2 * Splat(column[2]) + a.c3 * Splat(column[3]);
}

// Each column of the product is a applied to the same column of b, so the product transforms a
// point by b first and then by a.
inline Matrix Multiply(const Matrix& a, const Matrix& b)
{
    return Matrix{MultiplyColumn(a, b.c0), MultiplyColumn(a, b.c1), MultiplyColumn(a, b.c2), MultiplyColumn(a, b.c3)};
}

// ---- Transform vertices ----

template <int Layout, int ExtraBytes>
void TransformVerticesImpl(const void* positionBegin, const void* positionEnd, const void* extraSource,
                           const float* matrix, void* destination, int stride, const void* tangentSource)
{
    const Matrix m = LoadMatrix(matrix);
    const std::uint8_t* source = static_cast<const std::uint8_t*>(positionBegin);
    const std::uint8_t* end = static_cast<const std::uint8_t*>(positionEnd);
    const std::uint8_t* extra = static_cast<const std::uint8_t*>(extraSource);
    const std::uint8_t* tangent = static_cast<const std::uint8_t*>(tangentSource);
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);

    // The stride has to be positive for the loop to end. An empty range writes nothing.
    for (; source < end; source += stride)
    {
        // Fields are packed in the order written: layout 2 with 8 extra bytes puts the position at
        // 0, the normal at 12, the extra bytes at 24 and the tangent at 32, 48 bytes per vertex.
        Store3(out, TransformPoint(m, Load3(source)));
        out += 12;
        if constexpr (Layout >= 1)
        {
            Store3(out, TransformDirection(m, Load3(source + 12)));
            out += 12;
        }
        // With 0 extra bytes extraSource is neither read nor advanced, so it may be null; the same
        // holds for tangentSource below layout 2.
        if constexpr (ExtraBytes > 0)
        {
            std::memcpy(out, extra, ExtraBytes);
            extra += stride;
            out += ExtraBytes;
        }
        if constexpr (Layout == 2)
        {
            const Float4 t = Load4(tangent);
            Float4 result = TransformDirection(m, t);
            // Puts the source's fourth component back over the bottom-row sum that
            // TransformDirection left there.
            result[3] = t[3];
            Store4(out, result);
            tangent += stride;
            out += 16;
        }
    }
}

// ---- Sprite vertices ----

template <int Variant>
void TransformSpriteVerticesImpl(const void* sourceBegin, const void* sourceEnd, const float* matrix,
                                 void* destination, std::uint32_t color)
{
    const Matrix m = LoadMatrix(matrix);
    // Normal and tangent depend on the matrix alone, so they are computed once for all vertices.
    // They are not normalised: a scale in the matrix shows in their length.
    const Float4 normal = -m.c2;
    Float4 tangent = m.c0;
    tangent[3] = -1.0f;
    const std::uint8_t* source = static_cast<const std::uint8_t*>(sourceBegin);
    const std::uint8_t* end = static_cast<const std::uint8_t*>(sourceEnd);
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);

    for (; source < end; source += kSpriteVertexSourceStride)
    {
        Store3(out, TransformPoint(m, Load3(source)));
        out += 12;
        if constexpr (Variant >= 1)
        {
            Store3(out, normal);
            out += 12;
        }
        // The colour goes between the position and the uv, which sits at byte 12 of the source
        // vertex; 4 + 8 bytes make the step of 12.
        std::memcpy(out, &color, 4);
        std::memcpy(out + 4, source + 12, 8);
        out += 12;
        if constexpr (Variant == 2)
        {
            Store4(out, tangent);
            out += 16;
        }
    }
}

// ---- Skinning ----

template <int Bones>
struct Influence;

// Has no weight, because a single bone's matrix is used as it is.
template <>
struct Influence<1>
{
    std::int32_t index;
};

// The Influence structs mirror the bytes of the influence stream, and their size is the step
// through it (4, 16 and 32 bytes), so changing a field changes the data format.
template <>
struct Influence<2>
{
    float weight[2];
    std::int32_t index[2];
};

template <>
struct Influence<4>
{
    float weight[4];
    std::int32_t index[4];
};

template <int Bones>
inline Matrix VertexMatrix(const float* bones, const Influence<Bones>& influence)
{
    // Bone i starts at float 16 * i, so index 3 reads floats 48 to 63.
    if constexpr (Bones == 1)
    {
        return LoadMatrix(bones + 16 * influence.index);
    }
    else
    {
        const float* first = bones + 16 * influence.index[0];
        const Float4 w0 = Splat(influence.weight[0]);
        Matrix sum{Load4(first) * w0, Load4(first + 4) * w0, Load4(first + 8) * w0, Load4(first + 12) * w0};
        // Every influence is read, even at weight 0, so unused slots still need a valid bone
        // index.
        for (int k = 1; k < Bones; ++k)
        {
            const float* bone = bones + 16 * influence.index[k];
            const Float4 w = Splat(influence.weight[k]);
            sum.c0 += Load4(bone) * w;
            sum.c1 += Load4(bone + 4) * w;
            sum.c2 += Load4(bone + 8) * w;
            sum.c3 += Load4(bone + 12) * w;
        }
        return sum;
    }
}

// Channels: 0 position, 1 position and normal, 2 position, normal and tangent.
template <int Bones, int Channels>
void SkinVerticesImpl(const float* boneMatrices, const void* sourceBegin, const void* sourceEnd,
                      const void* influences, void* destination)
{
    // Three floats are 12 bytes, the normal adds 12 and the four-float tangent 16, giving 40.
    constexpr int kStride = Channels == 0 ? 12 : (Channels == 1 ? 24 : 40);
    const std::uint8_t* source = static_cast<const std::uint8_t*>(sourceBegin);
    const std::uint8_t* end = static_cast<const std::uint8_t*>(sourceEnd);
    const std::uint8_t* influence = static_cast<const std::uint8_t*>(influences);
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);

    // Influences advance by their own size and have no end pointer, so there must be at least one
    // entry per vertex.
    for (; source < end; source += kStride, out += kStride, influence += sizeof(Influence<Bones>))
    {
        Influence<Bones> weights;
        std::memcpy(&weights, influence, sizeof(weights));
        // Blending the matrices once per vertex lets position, normal and tangent share the
        // result.
        const Matrix m = VertexMatrix<Bones>(boneMatrices, weights);
        Store3(out, TransformPoint(m, Load3(source)));
        if constexpr (Channels >= 1)
            Store3(out + 12, TransformDirection(m, Load3(source + 12)));
        if constexpr (Channels == 2)
        {
            const Float4 t = Load4(source + 24);
            Float4 result = TransformDirection(m, t);
            result[3] = t[3];
            Store4(out + 24, result);
        }
    }
}
}

// memmove keeps the copy correct when the two ranges overlap.
void CopyMatrix4x4(const float* source, float* destination)
{
    std::memmove(destination, source, 16 * sizeof(float));
}

void TransposeMatrix4x4(const float* source, float* destination)
{
    // The whole source is loaded before the first store, which makes transposing in place work.
    // Column i of the result gathers lane i of each source column, so source[1] ends up in
    // destination[4].
    const Matrix m = LoadMatrix(source);
    const Matrix t{Float4{m.c0[0], m.c1[0], m.c2[0], m.c3[0]}, Float4{m.c0[1], m.c1[1], m.c2[1], m.c3[1]},
                   Float4{m.c0[2], m.c1[2], m.c2[2], m.c3[2]}, Float4{m.c0[3], m.c1[3], m.c2[3], m.c3[3]}};
    StoreMatrix(destination, t);
}

void MultiplyMatrices4x4(const float* a, const float* b, float* out)
{
    // Both operands are in registers before out is written, so out may alias.
    const Matrix left = LoadMatrix(a);
    const Matrix right = LoadMatrix(b);
    StoreMatrix(out, Multiply(left, right));
}

void MultiplyMatrixArrayWithBase4x4(const float* base, const float* a, const float* b, float* out, int count)
{
    // Loaded once before the loop, so writes to out cannot change the base for later elements.
    const Matrix baseMatrix = LoadMatrix(base);
    for (int i = 0; i < count; ++i)
    {
        // Both inputs of element i are read before it is written, so out may start exactly at a or
        // b. Starting one matrix after a, it would overwrite a[1] before it is read.
        const Matrix left = Multiply(baseMatrix, LoadMatrix(a + 16 * i));
        const Matrix right = LoadMatrix(b + 16 * i);
        StoreMatrix(out + 16 * i, Multiply(left, right));
    }
}

// One row holds a layout's kernels with extra bytes rising by 4, so the place in the row is extra
// bytes / 4.
#define ORVAN_TRANSFORM_VERTICES_ROW(layout)                                                                     \
    &TransformVerticesImpl<layout, 0>, &TransformVerticesImpl<layout, 4>, &TransformVerticesImpl<layout, 8>,     \
        &TransformVerticesImpl<layout, 12>, &TransformVerticesImpl<layout, 16>, &TransformVerticesImpl<layout, 20>

// Layout 2 with 8 extra bytes has index 2 * 6 + 8 / 4 = 14, which is TransformVerticesImpl<2, 8>.
// The header's extern declaration gives this const array external linkage.
const TransformVerticesKernel kTransformVerticesKernels[kTransformVerticesLayoutCount *
                                                        kTransformVerticesExtraVariants] = {
    ORVAN_TRANSFORM_VERTICES_ROW(0),
    ORVAN_TRANSFORM_VERTICES_ROW(1),
    ORVAN_TRANSFORM_VERTICES_ROW(2),
};

#undef ORVAN_TRANSFORM_VERTICES_ROW

const TransformSpriteVerticesKernel kTransformSpriteVerticesKernels[3] = {
    &TransformSpriteVerticesImpl<0>,
    &TransformSpriteVerticesImpl<1>,
    &TransformSpriteVerticesImpl<2>,
};

// Rows follow bone counts 1, 2 and 4, columns follow Channels; GetSkinVerticesKernel computes its
// index from this order.
const SkinVerticesKernel kSkinVerticesKernels[9] = {
    &SkinVerticesImpl<1, 0>, &SkinVerticesImpl<1, 1>, &SkinVerticesImpl<1, 2>,
    &SkinVerticesImpl<2, 0>, &SkinVerticesImpl<2, 1>, &SkinVerticesImpl<2, 2>,
    &SkinVerticesImpl<4, 0>, &SkinVerticesImpl<4, 1>, &SkinVerticesImpl<4, 2>,
};

SkinVerticesKernel GetSkinVerticesKernel(int bonesPerVertex, bool hasNormal, bool hasTangent)
{
    // Channel set 2 reads a normal at byte 12 and the tangent at 24, so vertices without normals
    // would be misread.
    if (hasTangent && !hasNormal)
        return nullptr;
    int boneSlot;
    switch (bonesPerVertex)
    {
        case 1: boneSlot = 0; break;
        case 2: boneSlot = 1; break;
        case 4: boneSlot = 2; break;
        default: return nullptr;
    }
    // Tangents imply normals here because of the check above.
    const int channels = hasTangent ? 2 : (hasNormal ? 1 : 0);
    // Four bones with normals but no tangents give 2 * 3 + 1 = 7, SkinVerticesImpl<4, 1>.
    return kSkinVerticesKernels[boneSlot * 3 + channels];
}
