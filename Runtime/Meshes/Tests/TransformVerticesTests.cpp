/*
 * Checks the routines that move vertices by a matrix while writing them tightly packed for a
 * batch. The output order is position, normal, colour, copied coordinates and tangent, where a
 * part that is not wanted takes no space. Expected bytes are written out by hand for the defaults,
 * the normals and the sprite form. The specialised paths are instead compared with the general one
 * on random data. The returned end pointer is tested too, since it tells how much was written.
 */
#include "Runtime/Meshes/TransformVertices.h"

#include "Runtime/Math/Matrix4x4f.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
Matrix4x4f Identity()
{
    const float data[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return Matrix4x4f(data);
}

std::vector<float> AsFloats(const std::uint8_t* begin, const std::uint8_t* end)
{
    std::vector<float> out(std::size_t(end - begin) / 4);
    std::memcpy(out.data(), begin, out.size() * 4);
    return out;
}

TEST(TransformVertices, AddsDefaultsAroundCopiedCoordinates)
{
    Matrix4x4f moved = Identity();
    // Element 12 is the x translation, as the matrix is stored column by column. The second
    // vertex's x therefore goes from 4 to 14.
    moved[12] = 10.0f;
    const float source[2][5] = {{1, 2, 3, 0.25f, 0.75f}, {4, 5, 6, 0.5f, 1.0f}};
    // Position, normal, colour, two coordinates, tangent: 52 bytes a vertex.
    std::uint8_t out[2 * 52];
    std::uint8_t* end = TransformVertices(out, moved, 2, source, -1, -1, 20, &source[0][3], 8, 20,
                                          kTransformAddNormal | kTransformAddColor | kTransformAddTangent);
    ASSERT_EQ(end, out + 2 * 52);
    const std::vector<float> v = AsFloats(out + 52, out + 104);
    // The source has no normal, so the default (0, 0, 1) is filled in after the moved position.
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 6), (std::vector<float>{14, 5, 6, 0, 0, 1}));
    for (int i = 24; i < 28; ++i)
        EXPECT_EQ(out[52 + i], 255);
    // The comparison skips float 6, which is the colour. Its four bytes of 255 read as a float are
    // NaN, and NaN never compares equal.
    EXPECT_EQ(std::vector<float>(v.begin() + 7, v.end()), (std::vector<float>{0.5f, 1.0f, 1, 0, 0, 1}));
}

// With x scaled by 2, the normal (1, 0, 0) becomes 2 under the plain matrix and 1/2 under its
// inverse transpose. Neither result is brought back to unit length.
TEST(TransformVertices, NormalsUnderNonUniformScale)
{
    Matrix4x4f scaled = Identity();
    scaled[0] = 2.0f;
    const float source[6] = {0, 0, 0, 1, 0, 0};
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        float normalX;
    };
    for (const Case& c : {Case{"inverse transpose", kTransformNormalsInverseTranspose, 0.5f}, Case{"plain", 0u, 2.0f}})
    {
        float out[6];
        TransformVertices(out, scaled, 1, source, 12, -1, 24, nullptr, 0, 0, c.flags);
        EXPECT_EQ(out[3], c.normalX) << c.name;
        EXPECT_EQ(out[4], 0.0f) << c.name;
    }
}

// Sprites face along -z, so their added normal is (0, 0, -1) and their tangent (1, 0, 0, -1). The
// colour argument is written unchanged between the normal and the coordinates.
TEST(TransformVertices, SpritesGetFacingNormalAndTangent)
{
    const float source[5] = {1, 2, 3, 0.5f, 0.25f};
    std::uint8_t out[52];
    ASSERT_EQ(TransformSpriteVertices(out, Identity(), 20, source, 0x11223344u, true, true), out + 52);
    const std::vector<float> v = AsFloats(out, out + 24);
    EXPECT_EQ(v, (std::vector<float>{1, 2, 3, 0, 0, -1}));
    std::uint32_t colour;
    std::memcpy(&colour, out + 24, 4);
    EXPECT_EQ(colour, 0x11223344u);
    EXPECT_EQ(AsFloats(out + 28, out + 52), (std::vector<float>{0.5f, 0.25f, 1, 0, 0, -1}));
    // A tangent without a normal still fills the tangent's place.
    std::uint8_t tangentOnly[40];
    // Without the normal a vertex takes 12 + 4 + 8 + 16 = 40 bytes, and the tangent begins at byte
    // 24.
    EXPECT_EQ(TransformSpriteVertices(tangentOnly, Identity(), 20, source, 0, false, true), tangentOnly + 40);
    EXPECT_EQ(AsFloats(tangentOnly + 24, tangentOnly + 40), (std::vector<float>{1, 0, 0, -1}));
}

// Kind 0 has positions only, kind 1 adds normals and kind 2 adds tangents, each with 0 to 5 copied
// words. The results must match bit for bit, so a fast form has to round exactly as the general
// one does. The fixed seed makes a failure repeatable.
TEST(TransformVertices, FastFormsMatchTheGeneralForm)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = value(random);
    constexpr std::uint32_t kCount = 37;
    for (int kind = 0; kind < 3; ++kind)
        for (std::uint32_t words = 0; words < 6; ++words)
        {
            const int normalOffset = kind >= 1 ? 12 : -1;
            const std::uint32_t extraOffset = kind >= 1 ? 24 : 12;
            const int tangentOffset = kind == 2 ? int(extraOffset + 4 * words) : -1;
            // The tangent lies behind the copied words. For kind 2 with three words, the words
            // start at 24, the tangent at 36, and the stride is 52.
            const std::uint32_t stride = extraOffset + 4 * words + (kind == 2 ? 16 : 0);
            std::vector<float> source(kCount * stride / 4);
            for (float& f : source)
                f = value(random);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
            // Both buffers start as zeros and have four spare bytes, so a write past the end by
            // only one of the two forms makes them differ.
            std::vector<std::uint8_t> fast(kCount * stride + 4, 0), general(kCount * stride + 4, 0);
            std::uint8_t* fastEnd = TransformVertices(fast.data(), matrix, kCount, bytes, normalOffset, tangentOffset,
                                                      stride, words ? bytes + extraOffset : nullptr, 4 * words, stride, 0);
            std::uint8_t* generalEnd =
                TransformVerticesGeneral(general.data(), matrix, kCount, bytes, normalOffset, tangentOffset, stride,
                                         words ? bytes + extraOffset : nullptr, 4 * words, stride, 0);
            EXPECT_EQ(fastEnd - fast.data(), generalEnd - general.data()) << kind << "/" << words;
            EXPECT_EQ(fast, general) << "kind " << kind << ", " << words << " words";
        }
}
}  // namespace
