// Packed bit vectors, the compressed mesh record and compressed rotation
// curves: hand-worked values of the coding and the checks on damaged records.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Sizes the result from the vector's own item count, then unpacks single floats 4 bytes apart, so
// values packed as triples also come back as a flat list.
std::vector<float> UnpackAll(const PackedBitVector& vector)
{
    std::vector<float> out(vector.m_NumItems);
    vector.UnpackFloats(out.data(), 1, 4);
    return out;
}

std::vector<std::uint32_t> UnpackInts(const PackedBitVector& vector)
{
    std::vector<std::uint32_t> out(vector.m_NumItems);
    vector.UnpackInts(out.data());
    return out;
}
}  // namespace

TEST(PackedBitVector, FloatsQuantiseToTheirBitSizeAndBack)
{
    const float values[] = {0.0f, 0.5f, 1.0f};
    PackedBitVector vector;
    // With 8 bits the range 0 to 1 is cut into 255 steps. 0.5 * 255 = 127.5 is stored as 128,
    // which reads back as 128 / 255 = 0.50196; both ends of the range are exact.
    vector.PackFloats(values, 1, 4, 3, 8, false);
    EXPECT_EQ(vector.m_BitSize, 8);
    EXPECT_EQ(std::vector<std::uint8_t>(vector.m_Data.begin(), vector.m_Data.end()),
              (std::vector<std::uint8_t>{0, 128, 255}));
    const std::vector<float> back = UnpackAll(vector);
    EXPECT_EQ(back[0], 0.0f);
    EXPECT_NEAR(back[1], 0.50196f, 1e-5f);
    EXPECT_EQ(back[2], 1.0f);

    const float same[] = {2.5f, 2.5f, 2.5f};
    // A range of zero needs no bits: the data stays empty and the items are all rebuilt from the
    // stored start value. The item count must still be kept, as nothing else tells how many there
    // are.
    vector.PackFloats(same, 1, 4, 3, 8, false);
    EXPECT_EQ(vector.m_BitSize, 0);
    EXPECT_TRUE(vector.m_Data.empty());
    EXPECT_EQ(UnpackAll(vector), (std::vector<float>{2.5f, 2.5f, 2.5f}));
}

TEST(PackedBitVector, AdjustedBitSizeFollowsTheRange)
{
    struct Case
    {
        float largest;
        int bits;
    };
    // The requested 16 bits shift by the base-2 logarithm of the range: 4 gives 16 + 2 = 18 and
    // 0.25 gives 16 - 2 = 14. For 1e-9 the logarithm is near -30, which ends at 0 bits, and for
    // 1e12 it is near 40, which is held at 32.
    for (const Case& c : {Case{4.0f, 18}, Case{0.25f, 14}, Case{1e-9f, 0}, Case{1e12f, 32}})
    {
        const float values[] = {0.0f, c.largest * 0.5f, c.largest};
        PackedBitVector vector;
        vector.PackFloats(values, 3, 12, 1, 16, true);
        EXPECT_EQ(vector.m_BitSize, c.bits) << c.largest;
        const std::vector<float> back = UnpackAll(vector);
        EXPECT_EQ(back.front(), 0.0f);
        // At 0 bits the three values collapse onto the start value, so the largest one cannot come
        // back.
        if (c.bits != 0)
        {
            EXPECT_NEAR(back.back(), c.largest, c.largest * 1e-6f) << c.largest;
        }
    }
}

TEST(PackedBitVector, IntsArePackedLowBitFirst)
{
    const std::uint32_t values[] = {0, 5, 3};
    PackedBitVector vector(PackedBitVector::Form::Integer);
    vector.PackInts(values, 3);
    // The largest value, 5, needs three bits, and that size holds for the whole vector. The bits
    // are 0, then 5 << 3 = 0x28, then 3 << 6 = 0xC0, together 0xE8. Nine bits spill into a second
    // byte, which receives the top bit of 3, a zero.
    EXPECT_EQ(vector.m_BitSize, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(vector.m_Data.begin(), vector.m_Data.end()),
              (std::vector<std::uint8_t>{0xE8, 0x00}));
    EXPECT_EQ(UnpackInts(vector), (std::vector<std::uint32_t>{0, 5, 3}));
}

TEST(PackedBitVector, QuaternionsKeepTheirLargestComponentAndSign)
{
    const Quaternionf values[] = {{0, 0, 0, -1}, {0.5f, -0.5f, 0.5f, 0.5f}, {0.1f, -0.9f, 0.3f, 0.3f}};
    PackedBitVector vector(PackedBitVector::Form::Quaternion);
    vector.PackQuaternions(values, 3);
    // Three quaternions in 12 bytes make 32 bits for one.
    ASSERT_EQ(vector.m_Data.size(), 12u);
    EXPECT_EQ(vector.m_Data[0] & 7, 7);  // w, negative
    Quaternionf back[3];
    vector.UnpackQuaternions(back);
    const float length = std::sqrt(0.01f + 0.81f + 0.09f + 0.09f);
    const Quaternionf expected[] = {values[0], values[1],
                                    {0.1f / length, -0.9f / length, 0.3f / length, 0.3f / length}};
    // The comparison goes by component, not by rotation: q and -q turn an object alike, but a
    // flipped sign would fail here.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(back[i][k], expected[i][k], 0.005f) << i << " " << k;
}

TEST(CompressedAnimationCurve, RotationCurveComesBackFromTimeZero)
{
    QuaternionCurve curve;
    QuaternionCurve::KeyType first(-0.5f, Quaternionf(0, 0, 0, 1));
    QuaternionCurve::KeyType second(0.25f, Quaternionf(0, 1, 0, 0));
    second.inSlope = Quaternionf(0.5f, 0, 0, 0);
    second.outSlope = Quaternionf(-0.5f, 0, 0, 0);
    const QuaternionCurve::KeyType keys[] = {first, second};
    curve.Assign(keys, 2);
    curve.SetPreInfinity(1);
    curve.SetPostInfinity(0);

    CompressedAnimationCurve compressed;
    compressed.CompressQuaternionCurve(curve, "Root/Arm");
    // Two keys of four components give 8 values for the in slopes and 8 for the out slopes.
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 16u);  // in and out differ
    EXPECT_STREQ(compressed.m_Path.c_str(), "Root/Arm");

    QuaternionCurve back;
    compressed.DecompressQuaternionCurve(back);
    ASSERT_EQ(back.GetKeyCount(), 2);
    // The start time is not kept. Keys at -0.5 and 0.25 come back at 0 and 0.25 + 0.5 = 0.75, so
    // the spacing survives and the offset does not.
    EXPECT_EQ(back.GetKey(0).time, 0.0f);
    EXPECT_NEAR(back.GetKey(1).time, 0.75f, 1e-6f);
    EXPECT_NEAR(back.GetKey(1).value.y, 1.0f, 0.005f);
    EXPECT_NEAR(back.GetKey(1).inSlope.x, 0.5f, 0.02f);
    EXPECT_NEAR(back.GetKey(1).outSlope.x, -0.5f, 0.02f);
    EXPECT_EQ(back.GetPreInfinity(), 1);
    EXPECT_EQ(back.GetPostInfinity(), 0);
}

class CompressedMeshTest : public MeshTest
{
};

TEST_F(CompressedMeshTest, InfluencesStoreWeightsSummingTo31)
{
    Mesh* mesh = NewMeshWithPositions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    BoneInfluence influences[3];
    influences[0] = {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}};
    influences[1] = {{0.4f, 0.3f, 0.2f, 0.1f}, {3, 4, 5, 6}};
    influences[2] = {{0, 0, 0, 0}, {7, 0, 0, 0}};
    mesh->SetBoneInfluences(influences, 3);

    CompressedMesh compressed;
    compressed.Compress(*mesh, GetMeshCompressionLevel(1));
    // Weights are stored in 31sts, and a vertex ends once its sum reaches 31. Two halves become 15
    // and 16. The second vertex stores 12, 9 and 6; its fourth weight is left out, being the
    // remainder 31 - 27 = 4. A vertex without any weight gives the full 31 to its first bone.
    EXPECT_EQ(UnpackInts(compressed.m_Weights), (std::vector<std::uint32_t>{15, 16, 12, 9, 6, 31}));
    // The implied fourth weight still has its bone index stored, so there are seven indices for
    // six weights: 2 + 4 + 1.
    EXPECT_EQ(UnpackInts(compressed.m_BoneIndices), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));

    Mesh* target = NewMesh("target");
    compressed.Decompress(*target);
    const dynamic_array<BoneInfluence>& skin = target->GetSharedMeshData().m_Skin;
    ASSERT_EQ(skin.size(), 3u);
    const float expected[3][4] = {{15 / 31.0f, 16 / 31.0f, 0, 0}, {12 / 31.0f, 9 / 31.0f, 6 / 31.0f, 4 / 31.0f}, {1, 0, 0, 0}};
    const int bones[3][4] = {{1, 2, 0, 0}, {3, 4, 5, 6}, {7, 0, 0, 0}};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(skin[v].weight[k], expected[v][k]) << v << " " << k;
            EXPECT_EQ(skin[v].boneIndex[k], bones[v][k]) << v << " " << k;
        }

    // A weight count past what three vertices can take (free to claim at bit
    // size 0) is not read: every vertex gets three zero weights and the rest.
    compressed.m_Weights.m_NumItems = 0xFFFFFFF0u;
    // At bit size 0 any count fits into empty data, so a check of the data size alone would let
    // this count pass.
    compressed.m_Weights.m_BitSize = 0;
    compressed.m_Weights.m_Data.clear();
    compressed.Decompress(*target);
    // Three zeros leave the whole remainder to the fourth weight: 31 / 31 = 1.
    EXPECT_EQ(target->GetSharedMeshData().m_Skin[2].weight[3], 1.0f);
}

TEST_F(CompressedMeshTest, DecompressRebuildsNormalsAndOldTexCoordSets)
{
    CompressedMesh compressed;
    const float positions[] = {0, 0, 0, 1, 1, 1};
    compressed.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
    // The second normal's x and y leave no room for z.
    const float normals[] = {0.6f, 0.0f, 0.8f, 0.8f};
    // Two floats a vertex hold x and y. The size of z is worked out from them and its sign comes
    // from m_NormalSigns: sqrt(1 - 0.36) = 0.8 for the first normal.
    compressed.m_Normals.PackFloats(normals, 2, 8, 2, 8, false);
    const std::uint32_t signs[] = {0, 1};
    compressed.m_NormalSigns.PackInts(signs, 2);
    // Data without texture-coordinate groups: four items a vertex are two sets.
    const float uv[] = {0, 0.25f, 0.5f, 0.75f, 1, 0, 0, 1};
    compressed.m_UV.PackFloats(uv, 8, 32, 1, 16, false);

    Mesh* mesh = NewMesh();
    compressed.Decompress(*mesh);
    const VertexData& vertices = mesh->GetVertexData();
    EXPECT_EQ(vertices.GetVertexCount(), 2u);
    // 0x1B has bits 0, 1, 3 and 4 set: position, normal and two texture coordinate sets.
    EXPECT_EQ(vertices.GetChannelMask(), 0x1Bu);
    EXPECT_EQ(vertices.GetChannel(kShaderChannelTexCoord1).dimension, 2);
    std::uint32_t stride = 0;
    const auto* normal = reinterpret_cast<const float*>(
        vertices.GetChannelPointer(kShaderChannelNormal, kVertexFormatFloat, 3, &stride));
    ASSERT_NE(normal, nullptr);
    EXPECT_NEAR(normal[0], 0.6f, 0.01f);
    EXPECT_NEAR(normal[2], -0.8f, 0.01f);  // sign 0
    // The stride is in bytes, and dividing by 4 turns it into a step in floats.
    const float* second = normal + stride / 4;
    // 0.64 + 0.64 = 1.28 is more than 1, so z becomes 0 and the pair is scaled to unit length: 0.8
    // / sqrt(1.28) = 0.7071.
    EXPECT_NEAR(second[0], std::sqrt(0.5f), 0.01f);
    EXPECT_NEAR(second[1], std::sqrt(0.5f), 0.01f);
    EXPECT_EQ(second[2], 0.0f);
    const auto* uv1 = reinterpret_cast<const float*>(
        vertices.GetChannelPointer(kShaderChannelTexCoord1, kVertexFormatFloat, 2, &stride));
    ASSERT_NE(uv1, nullptr);
    // The sets lie one after the other, not interleaved by vertex: the second set starts at item
    // 4, whose value is 1. Interleaved data would give item 2, 0.5.
    EXPECT_NEAR(uv1[0], 1.0f, 1e-4f);
}

TEST_F(CompressedMeshTest, InconsistentRecordsAreReportedAndChangeNothing)
{
    const float three[] = {0, 1, 2};
    // The sound record has 6 items of 16 bits in 12 bytes, for two vertices. The entries break, in
    // turn, the item count, the limit of 32 bits an item, the data size, and the match of normals,
    // colours and texture coordinates with two vertices. The last claims a million vertices at bit
    // size 0, which need no data and so must be refused by their count.
    const std::vector<std::function<void(CompressedMesh&)>> damages = {
        [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 10; },
        [](CompressedMesh& c) { c.m_Vertices.m_BitSize = 33; },
        [](CompressedMesh& c) { c.m_Vertices.m_Data.resize_uninitialized(1); },
        [&](CompressedMesh& c) { c.m_Normals.PackFloats(three, 3, 12, 1, 8, false); },
        [&](CompressedMesh& c) { c.m_FloatColors.PackFloats(three, 3, 12, 1, 8, false); },
        [&](CompressedMesh& c) { c.m_UVInfo = 0x7; c.m_UV.PackFloats(three, 3, 12, 1, 8, false); },
        [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 3u * 1000000u; c.m_Vertices.m_BitSize = 0; },
    };
    Mesh* mesh = NewMeshWithPositions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    for (std::size_t i = 0; i < damages.size(); ++i)
    {
        CompressedMesh compressed;
        const float positions[] = {0, 0, 0, 1, 1, 1};
        compressed.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
        damages[i](compressed);
        ScopedLogCapture capture;
        compressed.Decompress(*mesh);
        // One message for a record, however many of its fields disagree.
        EXPECT_EQ(capture.GetMessages(), std::vector<std::string>{"Corrupt compressed mesh"}) << i;
        // The mesh has three vertices and the record two, so a partial decompression would show in
        // the count. The same mesh serves all the cases, so it must survive them in a row.
        EXPECT_EQ(mesh->GetVertexCount(), 3u) << i;
    }
}
