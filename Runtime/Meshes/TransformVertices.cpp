/*
 * Transforms a run of vertices by a matrix and writes them tightly packed, returning the end of
 * the output so that a caller can append the next run there. TransformVertices chooses between a
 * table of templated loops, one per combination of copied word count and channels present, and a
 * general loop that also handles flags, separate extra strides and larger copies. Either route
 * prepares its matrices once through MakeBasis. Sprite vertices of fixed size have their own loop,
 * specialised on the constant channels it adds. The destination must have room for the whole
 * result, since no loop checks a size.
 */
#include "Runtime/Meshes/TransformVertices.h"

#include "Runtime/Math/Matrix4x4f.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
struct Basis
{
    float m[16];  // column-major 4x4
    float n[9];   // column-major 3x3 for normals
};

// memcpy keeps the read valid for a byte pointer of any alignment.
inline void Load(const std::uint8_t* p, float* out, int count)
{
    std::memcpy(out, p, sizeof(float) * count);
}

// Returns the position after the written floats, so callers advance by assigning the result back
// to their output pointer.
inline std::uint8_t* Store(std::uint8_t* p, const float* values, int count)
{
    std::memcpy(p, values, sizeof(float) * count);
    return p + sizeof(float) * count;
}

// Columns start at m[0], m[4], m[8] and m[12]; the last is the translation. The bottom row is
// ignored, so there is no division by w.
inline void TransformPoint(const float* m, const float* v, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * v[0] + m[r + 4] * v[1] + m[r + 8] * v[2] + m[r + 12];
}

// Leaves the translation out, because a direction must not move with the object. It writes three
// floats, so a tangent's w has to be filled in by the caller.
inline void TransformDirection4(const float* m, const float* v, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * v[0] + m[r + 4] * v[1] + m[r + 8] * v[2];
}

inline void TransformDirection3(const float* n, const float* v, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = n[r] * v[0] + n[r + 3] * v[1] + n[r + 6] * v[2];
}

Basis MakeBasis(const Matrix4x4f& matrix, bool inverseTranspose)
{
    Basis basis;
    std::memcpy(basis.m, matrix.GetPtr(), sizeof(basis.m));
    const float* m = basis.m;
    // Drops the fourth row of each column: row 0 of column 2 moves from m[8] to n[6].
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            basis.n[r + 3 * c] = m[r + 4 * c];
    // For a scale of (2, 1, 1) the cofactors are diag(1, 2, 2) and the determinant is 2, which
    // gives diag(0.5, 1, 1): normals shrink along the stretched axis and stay perpendicular to the
    // surface. The result is not normalised.
    if (inverseTranspose)
    {
        // The inverse transpose is the cofactor matrix over the determinant.
        auto a = [m](int r, int c) { return m[r + 4 * c]; };
        float cof[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                // Taking the indices cyclically builds the sign into each cofactor. For r = 0, c =
                // 1 it yields a(1,2)*a(2,0) - a(1,0)*a(2,2), which is already the negated minor.
                const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
                cof[r + 3 * c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
            }
        const float det = a(0, 0) * cof[0] + a(0, 1) * cof[3] + a(0, 2) * cof[6];
        // A matrix that flattens space has no inverse; a factor of zero then gives zero normals
        // instead of infinities or NaNs.
        const float inv = det != 0.0f ? 1.0f / det : 0.0f;
        for (int i = 0; i < 9; ++i)
            basis.n[i] = cof[i] * inv;
    }
    return basis;
}

// The order matches the columns of kFastRow and the kind index computed in TransformVertices. A
// tangent without a normal has no entry and takes the general loop.
enum class SourceKind
{
    Position,
    PositionNormal,
    PositionNormalTangent,
};

#if defined(__SSE2__)
// Columns in lanes 0 to 2. Each product and sum is taken in the general
// form's order, so the bytes match it exactly.
struct SimdBasis
{
    __m128 m[4];
    __m128 n[3];
    explicit SimdBasis(const Basis& basis)
    {
        for (int c = 0; c < 4; ++c)
            m[c] = _mm_loadu_ps(basis.m + 4 * c);
        // Set float by float because the columns of n are three floats apart: a four-float load of
        // the last one would read past the array.
        for (int c = 0; c < 3; ++c)
            n[c] = _mm_setr_ps(basis.n[3 * c], basis.n[3 * c + 1], basis.n[3 * c + 2], 0.0f);
    }
};

// Broadcasts x, y and z separately, so just 12 bytes at p are read and the last vertex is never
// read past its end. The translation is left to the caller, which adds it last, as TransformPoint
// does.
inline __m128 Rotate(const __m128* columns, const std::uint8_t* p)
{
    const float* v = reinterpret_cast<const float*>(p);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(columns[0], _mm_load1_ps(v)), _mm_mul_ps(columns[1], _mm_load1_ps(v + 1))),
                      _mm_mul_ps(columns[2], _mm_load1_ps(v + 2)));
}

// Three lanes, without touching the fourth float after them.
inline std::uint8_t* Store3(std::uint8_t* out, __m128 value)
{
    // Lanes 0 and 1 go out as eight bytes, then movehl brings lane 2 down so it can be stored
    // alone.
    _mm_storel_pi(reinterpret_cast<__m64*>(out), value);
    _mm_store_ss(reinterpret_cast<float*>(out + 8), _mm_movehl_ps(value, value));
    return out + 12;
}

template <int kExtraWords, SourceKind kKind>
std::uint8_t* TransformFast(std::uint8_t* out, const Basis& basis, std::uint32_t count, const std::uint8_t* src,
                            int normalOffset, int tangentOffset, std::uint32_t stride, const std::uint8_t* extra)
{
    const SimdBasis simd(basis);
    // One stride serves both pointers: TransformVertices comes here only if the strides agree or
    // no extra words are copied.
    for (std::uint32_t v = 0; v < count; ++v, src += stride, extra += stride)
    {
        // A part followed by another in the same vertex is stored with all
        // four lanes: the next part overwrites the fourth.
        const __m128 position = _mm_add_ps(Rotate(simd.m, src), simd.m[3]);
        if constexpr (kKind != SourceKind::Position || kExtraWords > 0)
        {
            _mm_storeu_ps(reinterpret_cast<float*>(out), position);
            out += 12;
        }
        else
            out = Store3(out, position);
        if constexpr (kKind != SourceKind::Position)
        {
            const __m128 normal = Rotate(simd.n, src + normalOffset);
            if constexpr (kKind == SourceKind::PositionNormalTangent || kExtraWords > 0)
            {
                _mm_storeu_ps(reinterpret_cast<float*>(out), normal);
                out += 12;
            }
            else
                out = Store3(out, normal);
        }
        if constexpr (kExtraWords > 0)
        {
            std::memcpy(out, extra, 4 * kExtraWords);
            out += 4 * kExtraWords;
        }
        if constexpr (kKind == SourceKind::PositionNormalTangent)
        {
            // The fourth lane is the source's w: copied, not rotated.
            const __m128 tangent = Rotate(simd.m, src + tangentOffset);
            const __m128 w = _mm_load_ss(reinterpret_cast<const float*>(src + tangentOffset + 12));
            // unpackhi gives (z, w, unused, w), and movelh then puts the tangent's x and y in
            // front: (x, y, z, w). All 16 bytes belong to this vertex, so the full store is exact.
            const __m128 zw = _mm_unpackhi_ps(tangent, _mm_shuffle_ps(w, w, 0));
            _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_movelh_ps(tangent, zw));
            out += 16;
        }
    }
    return out;
}
#else
// Fixed word counts and channels let the compiler unroll the loop.
template <int kExtraWords, SourceKind kKind>
std::uint8_t* TransformFast(std::uint8_t* out, const Basis& basis, std::uint32_t count, const std::uint8_t* src,
                            int normalOffset, int tangentOffset, std::uint32_t stride, const std::uint8_t* extra)
{
    for (std::uint32_t v = 0; v < count; ++v, src += stride, extra += stride)
    {
        float in[4], result[4];
        Load(src, in, 3);
        TransformPoint(basis.m, in, result);
        out = Store(out, result, 3);
        if constexpr (kKind != SourceKind::Position)
        {
            Load(src + normalOffset, in, 3);
            TransformDirection3(basis.n, in, result);
            out = Store(out, result, 3);
        }
        if constexpr (kExtraWords > 0)
        {
            std::memcpy(out, extra, 4 * kExtraWords);
            out += 4 * kExtraWords;
        }
        if constexpr (kKind == SourceKind::PositionNormalTangent)
        {
            Load(src + tangentOffset, in, 4);
            TransformDirection4(basis.m, in, result);
            // TransformDirection4 leaves result[3] unset; w is a sign or factor that the rotation
            // must not change.
            result[3] = in[3];
            out = Store(out, result, 4);
        }
    }
    return out;
}
#endif

using FastForm = std::uint8_t* (*)(std::uint8_t*, const Basis&, std::uint32_t, const std::uint8_t*, int, int,
                                   std::uint32_t, const std::uint8_t*);

// Column 0 is position only, column 1 adds the normal, column 2 the normal and tangent.
template <int kWords>
constexpr FastForm kFastRow[3] = {&TransformFast<kWords, SourceKind::Position>,
                                  &TransformFast<kWords, SourceKind::PositionNormal>,
                                  &TransformFast<kWords, SourceKind::PositionNormalTangent>};

// Indexed by the number of copied words, 0 to 5. A longer row needs the limit in TransformVertices
// raised along with it.
constexpr const FastForm* kFastForms[6] = {kFastRow<0>, kFastRow<1>, kFastRow<2>,
                                           kFastRow<3>, kFastRow<4>, kFastRow<5>};
}  // namespace

std::uint8_t* TransformVerticesGeneral(void* destination, const Matrix4x4f& matrix, std::uint32_t vertexCount,
                                       const void* source, int normalOffset, int tangentOffset,
                                       std::uint32_t sourceStride, const void* extraSource, std::uint32_t extraBytes,
                                       std::uint32_t extraStride, std::uint32_t flags)
{
    const Basis basis = MakeBasis(matrix, (flags & kTransformNormalsInverseTranspose) != 0);
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    const std::uint8_t* src = static_cast<const std::uint8_t*>(source);
    const std::uint8_t* extra = static_cast<const std::uint8_t*>(extraSource);
    // Without a source pointer the byte count is ignored, so nothing is copied.
    const std::uint32_t extraWords = extra != nullptr ? extraBytes / 4 : 0;
    // Column 2 of n is what (0, 0, 1) transforms to, so the default follows the inverse transpose
    // when that flag is set. The default tangent is likewise the image of (1, 0, 0), with w = 1.
    const float defaultNormal[3] = {basis.n[6], basis.n[7], basis.n[8]};
    const float defaultTangent[4] = {basis.m[0], basis.m[1], basis.m[2], 1.0f};
    const float zeroTexCoord[2] = {0.0f, 0.0f};
    for (std::uint32_t v = 0; v < vertexCount; ++v, src += sourceStride)
    {
        float in[4], result[4];
        Load(src, in, 3);
        TransformPoint(basis.m, in, result);
        out = Store(out, result, 3);
        if (normalOffset >= 0)
        {
            Load(src + normalOffset, in, 3);
            TransformDirection3(basis.n, in, result);
            out = Store(out, result, 3);
        }
        else if ((flags & kTransformAddNormal) != 0)
            out = Store(out, defaultNormal, 3);
        if ((flags & kTransformAddColor) != 0)
        {
            std::memset(out, 0xFF, 4);
            out += 4;
        }
        if ((flags & kTransformAddTexCoord0) != 0)
            out = Store(out, zeroTexCoord, 2);
        // Extra data advances by its own stride, so it may lie in another stream than the
        // positions.
        if (extraWords != 0)
        {
            std::memcpy(out, extra, 4 * std::size_t(extraWords));
            out += 4 * std::size_t(extraWords);
            extra += extraStride;
        }
        if (tangentOffset >= 0)
        {
            Load(src + tangentOffset, in, 4);
            TransformDirection4(basis.m, in, result);
            result[3] = in[3];
            out = Store(out, result, 4);
        }
        else if ((flags & kTransformAddTangent) != 0)
            out = Store(out, defaultTangent, 4);
    }
    return out;
}

std::uint8_t* TransformVertices(void* destination, const Matrix4x4f& matrix, std::uint32_t vertexCount,
                                const void* source, int normalOffset, int tangentOffset, std::uint32_t sourceStride,
                                const void* extraSource, std::uint32_t extraBytes, std::uint32_t extraStride,
                                std::uint32_t flags)
{
    const std::uint32_t extraWords = extraSource != nullptr ? extraBytes / 4 : 0;
    const bool extraInStream = extraWords == 0 || extraStride == sourceStride;
    const bool tangentWithoutNormal = tangentOffset >= 0 && normalOffset < 0;
    // The templated loops know neither defaults nor the inverse transpose, so any flag at all
    // leads to the general loop. That is why the basis below can be built with false.
    if (flags != 0 || extraWords >= 6 || !extraInStream || tangentWithoutNormal)
        return TransformVerticesGeneral(destination, matrix, vertexCount, source, normalOffset, tangentOffset,
                                        sourceStride, extraSource, extraBytes, extraStride, flags);
    // With normal, tangent and 8 extra bytes this selects kFastForms[2][2], which writes 12 + 12 +
    // 8 + 16 = 48 bytes per vertex.
    const int kind = normalOffset < 0 ? 0 : tangentOffset < 0 ? 1 : 2;
    const Basis basis = MakeBasis(matrix, false);
    return kFastForms[extraWords][kind](static_cast<std::uint8_t*>(destination), basis, vertexCount,
                                        static_cast<const std::uint8_t*>(source), normalOffset, tangentOffset,
                                        sourceStride, static_cast<const std::uint8_t*>(extraSource));
}

namespace
{
template <bool kNormal, bool kTangent>
std::uint8_t* TransformSprites(std::uint8_t* out, const Basis& basis, std::uint32_t count, const std::uint8_t* src,
                               std::uint32_t color)
{
    const float* m = basis.m;
    // Both channels depend on the matrix alone, so they are computed once and repeated for each
    // vertex. The normal is the image of (0, 0, -1).
    const float normal[3] = {-m[8], -m[9], -m[10]};
    const float tangent[4] = {m[0], m[1], m[2], -1.0f};
    for (std::uint32_t v = 0; v < count; ++v, src += 20)
    {
        float in[3], result[3];
        Load(src, in, 3);
        TransformPoint(m, in, result);
        out = Store(out, result, 3);
        if constexpr (kNormal)
            out = Store(out, normal, 3);
        std::memcpy(out, &color, 4);
        // Texture coordinates sit at byte 12 of the source and follow the colour in the output.
        std::memcpy(out + 4, src + 12, 8);
        out += 12;
        if constexpr (kTangent)
            out = Store(out, tangent, 4);
    }
    return out;
}
}  // namespace

std::uint8_t* TransformSpriteVertices(void* destination, const Matrix4x4f& matrix, std::uint32_t sourceBytes,
                                      const void* source, std::uint32_t color, bool withNormal, bool withTangent)
{
    const Basis basis = MakeBasis(matrix, false);
    // Rounds down: 80 bytes give 4 vertices, and a trailing partial vertex is ignored.
    const std::uint32_t count = sourceBytes / 20;
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    const std::uint8_t* src = static_cast<const std::uint8_t*>(source);
    // Turns the two runtime choices into template arguments, so the loop itself tests neither.
    if (!withNormal)
        return withTangent ? TransformSprites<false, true>(out, basis, count, src, color)
                           : TransformSprites<false, false>(out, basis, count, src, color);
    if (!withTangent)
        return TransformSprites<true, false>(out, basis, count, src, color);
    return TransformSprites<true, true>(out, basis, count, src, color);
}
