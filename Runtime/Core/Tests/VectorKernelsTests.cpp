/*
 * Runs the matrix, vertex transform, sprite and skinning kernels on small inputs and compares the
 * results with plain scalar loops or values worked out by hand. Inputs come from a generator with
 * fixed seeds, so a failure repeats on the next run. The vertex kernels are picked from tables by
 * index and take begin and end pointers for their source; the tests walk the packed output with a
 * running byte offset, which spells out the expected vertex layout. Computed floats are mostly
 * compared within a tolerance, while copied data must match exactly.
 */
#include "Runtime/Core/Containers/VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// ---- Scalar reference (column-major, m[column * 4 + row]) ----

void RefPoint(const float* m, const float* p, float* out)
{
    // Elements 12 to 14 hold the translation. The fourth row is ignored and nothing is divided by
    // w, so the general matrices, whose fourth row is random, still have a defined result here.
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

// Leaves out the translation and does not renormalise. Normals and tangents both go through the
// same upper 3x3 part, with no inverse transpose, and the kernels are held to that.
void RefDirection(const float* m, const float* d, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * d[0] + m[4 + r] * d[1] + m[8 + r] * d[2];
}

void RefMultiply(const float* a, const float* b, float* out)
{
    // The product is built in a local array so that out may be the same memory as a or b. The
    // array test below relies on this when it multiplies a result in place.
    float result[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            result[c * 4 + r] =
                a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] + a[12 + r] * b[c * 4 + 3];
    std::memcpy(out, result, sizeof(result));
}

// Deterministic values in [-range, range).
class Numbers
{
public:
    explicit Numbers(std::uint32_t seed) : m_State(seed) {}
    float Next(float range = 4.0f)
    {
        // Unsigned arithmetic wraps modulo 2^32, which gives the same sequence on every platform.
        m_State = m_State * 1664525u + 1013904223u;
        // The upper 24 bits convert to float without rounding. Divided by 2^24 they lie in [0, 1),
        // then in [-1, 1) before scaling: a shifted state of 0 gives -range, and 0x800000 gives 0.
        return (float(m_State >> 8) / float(1u << 24) * 2.0f - 1.0f) * range;
    }
    void Fill(float* values, int count, float range = 4.0f)
    {
        for (int i = 0; i < count; ++i)
            values[i] = Next(range);
    }

private:
    std::uint32_t m_State;
};

// Sixteen floats and nothing else, so a vector of these can be handed to a kernel as one
// continuous float array and compared with memcmp.
struct Matrix
{
    float m[16];
};

// Identity, a translation with scale, and two general matrices.
std::vector<Matrix> TestMatrices()
{
    // Tests pick entries by position: 3 serves as the base matrix, 2 as the sprite matrix, and all
    // four together as the bones. Reordering or adding entries changes those tests.
    std::vector<Matrix> matrices;
    matrices.push_back({{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});
    matrices.push_back({{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0.5f, 0, 10, -20, 30, 1}});
    Numbers numbers(7);
    for (int i = 0; i < 2; ++i)
    {
        Matrix general;
        numbers.Fill(general.m, 16);
        matrices.push_back(general);
    }
    return matrices;
}

void ExpectFloatsNear(const float* actual, const float* expected, int count, const std::string& what)
{
    // The tolerance grows with the expected value: 1e-5 around zero, about 1e-3 around 99.
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f * (1.0f + std::fabs(expected[i]))) << what << " float " << i;
}

float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    float f;
    // Copying the bytes avoids reading a float through a byte buffer at an offset that may not
    // suit its alignment.
    std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}
}

TEST(VectorKernels, MatrixHelpersMatchTheReference)
{
    const std::vector<Matrix> matrices = TestMatrices();
    for (std::size_t i = 0; i < matrices.size(); ++i)
    {
        for (std::size_t j = 0; j < matrices.size(); ++j)
        {
            const std::string name = "a" + std::to_string(i) + " b" + std::to_string(j);
            const Matrix& a = matrices[i];
            const Matrix& b = matrices[j];
            Matrix expected, out;
            RefMultiply(a.m, b.m, expected.m);
            MultiplyMatrices4x4(a.m, b.m, out.m);
            ExpectFloatsNear(out.m, expected.m, 16, name);

            // Into a and into b gives the same result.
            Matrix intoA = a, intoB = b;
            MultiplyMatrices4x4(intoA.m, b.m, intoA.m);
            MultiplyMatrices4x4(a.m, intoB.m, intoB.m);
            // Against the reference a tolerance is allowed, but overlapping output has to match
            // the separate output bit for bit. A kernel that stored a column before reading all
            // its inputs would fail here.
            EXPECT_EQ(std::memcmp(intoA.m, out.m, sizeof(out.m)), 0) << name;
            EXPECT_EQ(std::memcmp(intoB.m, out.m, sizeof(out.m)), 0) << name;
        }

        Matrix transposed, copy, inPlace = matrices[i];
        TransposeMatrix4x4(matrices[i].m, transposed.m);
        TransposeMatrix4x4(inPlace.m, inPlace.m);
        // A transpose only moves values, so exact equality is right.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_EQ(transposed.m[c * 4 + r], matrices[i].m[r * 4 + c]) << i;
        EXPECT_EQ(std::memcmp(inPlace.m, transposed.m, sizeof(copy.m)), 0) << i;
        CopyMatrix4x4(matrices[i].m, copy.m);
        EXPECT_EQ(std::memcmp(copy.m, matrices[i].m, sizeof(copy.m)), 0) << i;
    }
}

TEST(VectorKernels, MatrixArrayWithBaseMayWriteOverItsInput)
{
    const std::vector<Matrix> matrices = TestMatrices();
    const Matrix& base = matrices[3];
    std::vector<Matrix> a = {matrices[1], matrices[2], matrices[0]};
    const std::vector<Matrix> b = {matrices[2], matrices[0], matrices[3]};
    std::vector<Matrix> expected(3);
    for (int i = 0; i < 3; ++i)
    {
        // Each expected entry is base * a[i] * b[i]. All of them are computed before the kernel
        // runs, because the call overwrites a.
        RefMultiply(base.m, a[i].m, expected[i].m);
        RefMultiply(expected[i].m, b[i].m, expected[i].m);
    }
    MultiplyMatrixArrayWithBase4x4(base.m, a[0].m, b[0].m, a[0].m, 3);
    for (int i = 0; i < 3; ++i)
        ExpectFloatsNear(a[i].m, expected[i].m, 16, "entry " + std::to_string(i));
}

TEST(VectorKernels, TransformVerticesMatchTheReferenceForEveryKernel)
{
    constexpr int kCount = 5;
    const std::vector<Matrix> matrices = TestMatrices();
    Numbers numbers(11);
    for (const Matrix& matrix : matrices)
    {
        for (int layout = 0; layout < kTransformVerticesLayoutCount; ++layout)
        {
            // Covers 0, 4, 8, 12, 16 and 20 extra bytes for each layout.
            for (int extraBytes = 0; extraBytes <= 20; extraBytes += 4)
            {
                const std::string name =
                    "layout " + std::to_string(layout) + " extra " + std::to_string(extraBytes);
                // Interleaved source: position, normal, then padding; extra
                // data and tangents in their own streams at the same stride.
                const int stride = 32;
                std::vector<std::uint8_t> source(kCount * stride), extra(kCount * stride), tangents(kCount * stride);
                for (int v = 0; v < kCount; ++v)
                {
                    // Eight floats are drawn but only six are stored, three for the position and
                    // three for the normal; the last 8 bytes of each source vertex stay zero.
                    float floats[8];
                    numbers.Fill(floats, 8);
                    std::memcpy(&source[v * stride], floats, 24);
                    numbers.Fill(floats, 4);
                    std::memcpy(&tangents[v * stride], floats, 16);
                    // Vertex v starts its pattern at 31 * v, so the 20 bytes that can be copied
                    // never share a value between vertices: 0 to 19 for the first, 31 to 50 for
                    // the second. A wrong vertex or a shifted read shows up.
                    for (int k = 0; k < stride; ++k)
                        extra[v * stride + k] = std::uint8_t(v * 31 + k);
                }

                // Output is packed in the order position, normal, extra data, tangent. Layout 0
                // has the position alone, 1 adds the normal and 2 also the tangent. Layout 2 with
                // 8 extra bytes gives 12 + 12 + 8 + 16 = 48.
                const int outStride = 12 + (layout >= 1 ? 12 : 0) + extraBytes + (layout == 2 ? 16 : 0);
                // The four bytes past the last vertex keep their 0xCD fill unless a kernel writes
                // too far.
                std::vector<std::uint8_t> out(kCount * outStride + 4, 0xCD);
                // The end pointer lies one full stride after the last source vertex. The single
                // stride argument serves the source, extra and tangent streams, while the output
                // spacing follows from the kernel chosen.
                kTransformVerticesKernels[TransformVerticesKernelIndex(layout, extraBytes)](
                    source.data(), source.data() + kCount * stride, extra.data(), matrix.m, out.data(), stride,
                    tangents.data());

                for (int v = 0; v < kCount; ++v)
                {
                    const std::string vertex = name + " vertex " + std::to_string(v);
                    const float* p = reinterpret_cast<const float*>(&source[v * stride]);
                    std::size_t offset = std::size_t(v * outStride);
                    float expected[4];
                    RefPoint(matrix.m, p, expected);
                    for (int k = 0; k < 3; ++k)
                        EXPECT_NEAR(FloatAt(out, offset + 4 * k), expected[k], 1e-4f) << vertex;
                    offset += 12;
                    if (layout >= 1)
                    {
                        RefDirection(matrix.m, p + 3, expected);
                        for (int k = 0; k < 3; ++k)
                            EXPECT_NEAR(FloatAt(out, offset + 4 * k), expected[k], 1e-4f) << vertex;
                        offset += 12;
                    }
                    EXPECT_EQ(std::memcmp(&out[offset], &extra[v * stride], extraBytes), 0) << vertex;
                    offset += extraBytes;
                    if (layout == 2)
                    {
                        const float* t = reinterpret_cast<const float*>(&tangents[v * stride]);
                        RefDirection(matrix.m, t, expected);
                        for (int k = 0; k < 3; ++k)
                            EXPECT_NEAR(FloatAt(out, offset + 4 * k), expected[k], 1e-4f) << vertex;
                        // The fourth tangent component is not part of the direction and has to
                        // pass through unchanged.
                        EXPECT_EQ(FloatAt(out, offset + 12), t[3]) << vertex;
                    }
                }
                // Nothing written past the packed vertices.
                EXPECT_EQ(out[kCount * outStride], 0xCD) << name;
            }
        }
    }
}

TEST(VectorKernels, PositionWithEightExtraBytesKeepsTwentyByteVertices)
{
    // Position then two 4-byte values, 20 bytes per vertex in and out.
    struct Vertex
    {
        float position[3];
        std::uint32_t color;
        float u;
    };
    const Vertex source[2] = {{{1, 2, 3}, 0x11223344u, 0.25f}, {{-1, 0, 5}, 0xAABBCCDDu, 0.75f}};
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    Vertex out[2] = {};
    // The extra stream starts at the colour inside the same vertices, so stepping by 20 bytes
    // reaches each vertex's colour and u together as its 8 extra bytes. Layout 0 reads no
    // tangents, hence the null.
    kTransformVerticesKernels[TransformVerticesKernelIndex(0, 8)](
        source, source + 2, &source[0].color, translate, out, sizeof(Vertex), nullptr);
    // Small whole numbers are exact in float, so no tolerance is needed: 1 + 10 = 11, 3 + 30 = 33,
    // 0 + 20 = 20.
    EXPECT_EQ(out[0].position[0], 11.0f);
    EXPECT_EQ(out[0].position[2], 33.0f);
    EXPECT_EQ(out[1].position[1], 20.0f);
    EXPECT_EQ(out[0].color, 0x11223344u);
    EXPECT_EQ(out[1].color, 0xAABBCCDDu);
    EXPECT_EQ(out[1].u, 0.75f);
}

TEST(VectorKernels, SpriteVerticesCarryColourUvAndMatrixFrame)
{
    const std::vector<Matrix> matrices = TestMatrices();
    const Matrix& m = matrices[2];
    constexpr int kCount = 3;
    // Five floats per sprite vertex: a position, then two texture coordinates.
    float source[kCount * 5];
    Numbers(5).Fill(source, kCount * 5);
    const std::uint32_t color = 0x80FF4020u;
    // Position, colour and coordinates take 12 + 4 + 8 = 24 bytes. The second variant inserts 12
    // bytes after the position, and the third also appends 16 at the end.
    const int kSizes[3] = {24, 36, 52};
    for (int variant = 0; variant < 3; ++variant)
    {
        const std::string name = "variant " + std::to_string(variant);
        std::vector<std::uint8_t> out(kCount * kSizes[variant]);
        kTransformSpriteVerticesKernels[variant](source, source + kCount * 5, m.m, out.data(), color);
        for (int v = 0; v < kCount; ++v)
        {
            std::size_t offset = std::size_t(v * kSizes[variant]);
            float expected[3];
            RefPoint(m.m, &source[v * 5], expected);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(FloatAt(out, offset + 4 * k), expected[k], 1e-4f) << name;
            offset += 12;
            if (variant >= 1)
            {
                // The inserted vector is the matrix's third column negated, copied without
                // normalising and identical for every vertex.
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(FloatAt(out, offset + 4 * k), -m.m[8 + k]) << name;
                offset += 12;
            }
            std::uint32_t writtenColor;
            std::memcpy(&writtenColor, &out[offset], 4);
            EXPECT_EQ(writtenColor, color) << name;
            EXPECT_EQ(FloatAt(out, offset + 4), source[v * 5 + 3]) << name;
            EXPECT_EQ(FloatAt(out, offset + 8), source[v * 5 + 4]) << name;
            offset += 12;
            if (variant == 2)
            {
                // The appended vector is the first matrix column followed by a constant -1.
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(FloatAt(out, offset + 4 * k), m.m[k]) << name;
                EXPECT_EQ(FloatAt(out, offset + 12), -1.0f) << name;
            }
        }
    }
}

TEST(VectorKernels, SkinVerticesMatchTheWeightedReferenceForEveryKernel)
{
    constexpr int kBones = 4;
    constexpr int kCount = 4;
    const std::vector<Matrix> bones = TestMatrices();
    ASSERT_EQ(int(bones.size()), kBones);
    // The kernels take the bones as one float array, with bone i starting at element 16 * i.
    std::vector<float> boneFloats;
    for (const Matrix& bone : bones)
        boneFloats.insert(boneFloats.end(), bone.m, bone.m + 16);

    Numbers numbers(3);
    const int kBoneCounts[3] = {1, 2, 4};
    for (int slot = 0; slot < 3; ++slot)
    {
        const int boneCount = kBoneCounts[slot];
        for (int channels = 0; channels < 3; ++channels)
        {
            const std::string name = std::to_string(boneCount) + " bones, channels " + std::to_string(channels);
            // Strides are in bytes: 3 floats for a position, 6 with a normal, 10 with a normal and
            // a four-float tangent. Divide by 4 before indexing the float vectors.
            const int stride = channels == 0 ? 12 : (channels == 1 ? 24 : 40);
            std::vector<float> source(kCount * stride / 4);
            numbers.Fill(source.data(), int(source.size()));

            // Influences: weights (none for one bone) then indices.
            std::vector<std::uint8_t> influences;
            std::vector<std::vector<std::pair<float, int>>> perVertex(kCount);
            for (int v = 0; v < kCount; ++v)
            {
                // With one bone the record is just a 4-byte index and the weight counts as 1. With
                // four bones it is 16 bytes of weights followed by 16 bytes of indices.
                std::vector<float> weights(boneCount == 1 ? 0 : boneCount);
                for (float& w : weights)
                    w = numbers.Next(1.0f);
                for (float w : weights)
                    influences.insert(influences.end(), reinterpret_cast<const std::uint8_t*>(&w),
                                      reinterpret_cast<const std::uint8_t*>(&w) + 4);
                for (int k = 0; k < boneCount; ++k)
                {
                    // Steps of 3 modulo 4 give a vertex distinct bones: vertex 1 uses 1, 0, 3, 2.
                    const std::int32_t index = (v + 3 * k) % kBones;
                    influences.insert(influences.end(), reinterpret_cast<const std::uint8_t*>(&index),
                                      reinterpret_cast<const std::uint8_t*>(&index) + 4);
                    perVertex[v].push_back({boneCount == 1 ? 1.0f : weights[k], index});
                }
            }

            std::vector<float> out(source.size());
            SkinVerticesKernel kernel = GetSkinVerticesKernel(boneCount, channels >= 1, channels == 2);
            // The table holds three channel choices per bone count, so two bones with normals sit
            // at 1 * 3 + 1 = 4. The assertion stops the test before an unexpected pointer is
            // called.
            ASSERT_EQ(kernel, kSkinVerticesKernels[slot * 3 + channels]) << name;
            kernel(boneFloats.data(), source.data(), source.data() + source.size(), influences.data(), out.data());

            for (int v = 0; v < kCount; ++v)
            {
                // Blending the matrices first and transforming once equals the weighted sum of the
                // separately transformed points, apart from rounding, because the transform is
                // linear.
                Matrix blended = {};
                for (auto [weight, index] : perVertex[v])
                    for (int e = 0; e < 16; ++e)
                        blended.m[e] += weight * bones[index].m[e];
                const float* in = &source[v * stride / 4];
                const float* result = &out[v * stride / 4];
                float expected[3];
                const std::string vertex = name + " vertex " + std::to_string(v);
                RefPoint(blended.m, in, expected);
                ExpectFloatsNear(result, expected, 3, vertex + " position");
                if (channels >= 1)
                {
                    RefDirection(blended.m, in + 3, expected);
                    ExpectFloatsNear(result + 3, expected, 3, vertex + " normal");
                }
                if (channels == 2)
                {
                    RefDirection(blended.m, in + 6, expected);
                    ExpectFloatsNear(result + 6, expected, 3, vertex + " tangent");
                    EXPECT_EQ(result[9], in[9]) << vertex;
                }
            }
        }
    }
}

TEST(VectorKernels, TwoEqualWeightsPlaceTheVertexMidway)
{
    const float bones[32] = {
        1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,   // identity
        1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 4, 6, 1,   // translation (2, 4, 6)
    };
    // Mirrors the two-bone influence record: both weights first, then both indices, 16 bytes in
    // all.
    struct Influence2
    {
        float weight[2];
        std::int32_t index[2];
    };
    const Influence2 influence = {{0.5f, 0.5f}, {0, 1}};
    const float position[3] = {1, 1, 1};
    float out[3] = {};
    // Entry 3 is two bones with position only. Half of the translation (2, 4, 6) is (1, 2, 3),
    // which moves (1, 1, 1) to (2, 3, 4).
    kSkinVerticesKernels[3](bones, position, position + 3, &influence, out);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_EQ(out[2], 4.0f);
}

TEST(VectorKernels, UnsupportedSkinningHasNoKernel)
{
    // An unsupported combination yields a null pointer rather than a nearby kernel, so callers
    // have to test the result before calling it.
    EXPECT_EQ(GetSkinVerticesKernel(2, false, true), nullptr);  // tangent without normal
    EXPECT_EQ(GetSkinVerticesKernel(3, true, false), nullptr);
    EXPECT_EQ(GetSkinVerticesKernel(0, false, false), nullptr);
    EXPECT_NE(GetSkinVerticesKernel(4, true, true), nullptr);
}
