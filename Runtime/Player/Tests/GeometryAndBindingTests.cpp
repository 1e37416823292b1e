/*
 * Checks two separate things: welding equal mesh vertices, and binding animated properties by the
 * CRC of their name. Welding changes vertices, weights and indices in place, can report where each
 * old vertex went, and answers true only when something merged. A binding is used in steps:
 * Register a name with its accessors, GenerateBinding to turn the name into a record, BindValue to
 * resolve the record to a slot, then get or set the value through that slot. The accessors here
 * share a small array, so a test can see which slot was reached.
 */
#include "Runtime/Player/GenericPropertyBinding.h"
#include "Runtime/Player/WeldVertices.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/Mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
dynamic_array<Vector3f> Positions(std::initializer_list<Vector3f> values)
{
    return dynamic_array<Vector3f>(values, kMemDynamicArray);
}

// Only the first weight and bone vary; the second pair is fixed, so a difference between two
// influences comes from the arguments alone.
BoneInfluence Influence(float w0, int bone0)
{
    BoneInfluence influence;
    influence.weight[0] = w0;
    influence.weight[1] = 0.25f;
    influence.boneIndex[0] = bone0;
    influence.boneIndex[1] = 1;
    return influence;
}
}  // namespace

TEST(WeldVertices, EmptyArrayAnswersFalse)
{
    dynamic_array<Vector3f> vertices;
    dynamic_array<BoneInfluence> weights;
    dynamic_array<std::uint16_t> indices;
    dynamic_array<std::uint16_t> remap;
    EXPECT_FALSE(WeldVertices(vertices, weights, indices, remap));
    EXPECT_TRUE(remap.empty());
}

TEST(WeldVertices, MergesSignedZerosAndRewritesIndicesToFirstOccurrences)
{
    // Vertex 3 repeats vertex 0, and vertex 4 equals vertex 2 except for the sign of its zeros.
    // Signed zeros compare equal but differ in their bits, so a hash over the raw bytes would keep
    // them apart.
    dynamic_array<Vector3f> vertices =
        Positions({{0.0f, 1.0f, 2.0f}, {3.0f, 4.0f, 5.0f}, {-0.0f, 1.0f, -0.0f}, {0.0f, 1.0f, 2.0f}, {0.0f, 1.0f, 0.0f}});
    dynamic_array<BoneInfluence> weights;
    dynamic_array<std::uint16_t> indices({4, 3, 2, 1, 0}, kMemDynamicArray);
    dynamic_array<std::uint16_t> remap;
    ASSERT_TRUE(WeldVertices(vertices, weights, indices, remap));

    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[1].x, 3.0f);
    EXPECT_EQ(vertices[2].y, 1.0f);
    // The remap goes from old to new index, numbered by first occurrence. Old index 4 becomes 2
    // and old 3 becomes 0, which turns the indices 4, 3, 2, 1, 0 into 2, 0, 2, 1, 0.
    EXPECT_EQ(std::vector<std::uint16_t>(remap.begin(), remap.end()), (std::vector<std::uint16_t>{0, 1, 2, 0, 2}));
    EXPECT_EQ(std::vector<std::uint16_t>(indices.begin(), indices.end()), (std::vector<std::uint16_t>{2, 0, 2, 1, 0}));
}

TEST(WeldVertices, UniqueMeshKeepsItsOrderAndAnswersFalse)
{
    dynamic_array<Vector3f> vertices = Positions({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    dynamic_array<BoneInfluence> weights;
    dynamic_array<std::uint16_t> indices({2, 1, 0}, kMemDynamicArray);
    EXPECT_FALSE(WeldVertices(vertices, weights, indices));
    EXPECT_EQ(vertices.size(), 3u);
    EXPECT_EQ(indices[0], 2);
}

TEST(WeldVertices, WeightsMergeWithinToleranceButNotAcrossBones)
{
    struct Case
    {
        const char* name;
        BoneInfluence second;
        bool merges;
    };
    // The positions are equal in each case, so the influence alone decides. A weight may differ by
    // 1e-6 but not by 2e-6, while bone indices have to match exactly.
    const Case cases[] = {
        {"same record", Influence(0.0f, 3), true},
        {"weights 1e-6 apart", Influence(1e-6f, 3), true},
        {"weights 2e-6 apart", Influence(2e-6f, 3), false},
        {"another bone", Influence(0.0f, 4), false},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector3f> vertices = Positions({{1, 2, 3}, {1, 2, 3}});
        dynamic_array<BoneInfluence> weights({Influence(0.0f, 3), c.second}, kMemDynamicArray);
        dynamic_array<std::uint16_t> indices;
        EXPECT_EQ(WeldVertices(vertices, weights, indices), c.merges) << c.name;
        // Weights run parallel to vertices and must shrink with them, or later vertices would take
        // the wrong influence.
        EXPECT_EQ(weights.size(), c.merges ? 1u : 2u) << c.name;
    }
}

TEST(WeldVertices, MoreVerticesThanSixteenBitIndicesLeavesEverythingUntouched)
{
    // All 65537 vertices are equal and would weld into one, so an answer of false can only come
    // from the count. The index 7 shows that nothing was rewritten before the refusal.
    dynamic_array<Vector3f> vertices(65537, Vector3f(1, 1, 1), kMemDynamicArray);
    dynamic_array<BoneInfluence> weights;
    dynamic_array<std::uint16_t> indices({7}, kMemDynamicArray);
    EXPECT_FALSE(WeldVertices(vertices, weights, indices));
    EXPECT_EQ(vertices.size(), 65537u);
    EXPECT_EQ(indices[0], 7);

    // 65536 still renumbers: every index fits in 16 bits.
    vertices.resize_uninitialized(65536);
    // The highest old index is now 65535. All vertices fold into the first one, so index 7 becomes
    // 0.
    EXPECT_TRUE(WeldVertices(vertices, weights, indices));
    EXPECT_EQ(vertices.size(), 1u);
    EXPECT_EQ(indices[0], 0);
}

namespace
{
float g_Stored[2];

float GetSlot0(Object&, const BoundCurve&) { return g_Stored[0]; }
void SetSlot0(Object&, const BoundCurve&, float value) { g_Stored[0] = value; }
float GetSlot1(Object&, const BoundCurve&) { return g_Stored[1]; }
void SetSlot1(Object&, const BoundCurve&, float value) { g_Stored[1] = value; }

// Two names with one CRC-32 (0x4DDB0C25).
constexpr const char* kCollidingFirst = "plumless";
constexpr const char* kCollidingSecond = "buckeroo";
}  // namespace

TEST(GenericPropertyBinding, BindsRegisteredNamesByCrcAndResolvesTheirSlot)
{
    GenericPropertyBinding binding;
    ASSERT_TRUE(binding.Register("m_ReceiveShadows", 0x10000, &GetSlot0, &SetSlot0));
    // The number given here comes back from BindValue, and the order of registration decides the
    // slot: this name gets slot 1 and answers 7.
    ASSERT_TRUE(binding.Register("m_Other", 7, &GetSlot1, &SetSlot1));

    GenericBinding record;
    EXPECT_FALSE(binding.GenerateBinding("m_Unknown", false, record));
    // With the flag set even a registered name is refused, because these slots hold floats.
    EXPECT_FALSE(binding.GenerateBinding("m_Other", true, record));
    ASSERT_TRUE(binding.GenerateBinding("m_Other", false, record));
    EXPECT_EQ(record.attribute, ComputeCRC32("m_Other", 7));

    // The accessors ignore their object, so any address will do as a target.
    Object* target = reinterpret_cast<Object*>(&record);  // never dereferenced by the binding
    BoundCurve bound;
    bound.targetObject = target;
    EXPECT_EQ(binding.BindValue(*target, record, bound), 7);
    EXPECT_EQ(bound.customIndex, 1);
    // The write goes through customIndex to the setter of slot 1, and the getter of the same slot
    // reads it back.
    binding.SetFloatValue(bound, 2.5f);
    EXPECT_EQ(g_Stored[1], 2.5f);
    EXPECT_EQ(binding.GetFloatValue(bound), 2.5f);

    GenericBinding unknown;
    unknown.attribute = ComputeCRC32("m_Unknown", 9);
    EXPECT_EQ(binding.BindValue(*target, unknown, bound), -1);
    // The attribute still matches slot 1, so the -1 comes from isPPtrCurve alone.
    GenericBinding pptr = record;
    pptr.isPPtrCurve = 1;
    EXPECT_EQ(binding.BindValue(*target, pptr, bound), -1);
    EXPECT_EQ(GenericPropertyBinding().BindValue(*target, record, bound), -1);
}

TEST(GenericPropertyBinding, NamesWithOneCrcResolveToTheFirstSlot)
{
    const std::string first = kCollidingFirst;
    const std::string second = kCollidingSecond;
    ASSERT_NE(first, second);
    ASSERT_EQ(ComputeCRC32(second.data(), second.size()), ComputeCRC32(first.data(), first.size()));

    GenericPropertyBinding binding;
    binding.Register(first.c_str(), 1, &GetSlot0, &SetSlot0);
    binding.Register(second.c_str(), 2, &GetSlot1, &SetSlot1);
    GenericBinding record;
    // The record holds the CRC and not the name, so the slots can't be told apart afterwards:
    // generated from the second name, it resolves to slot 0 and answers 1.
    ASSERT_TRUE(binding.GenerateBinding(second, false, record));
    BoundCurve bound;
    Object* target = reinterpret_cast<Object*>(&record);
    EXPECT_EQ(binding.BindValue(*target, record, bound), 1);
    EXPECT_EQ(bound.customIndex, 0);
}

TEST(GenericPropertyBinding, SeventeenthRegistrationIsRefused)
{
    ScopedLogCapture log;
    GenericPropertyBinding binding;
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(binding.Register(("p" + std::to_string(i)).c_str(), 0, &GetSlot0, &SetSlot0));
    // The sixteen slots are full, so this call is refused with one log message, the count stays at
    // 16, and the name can't be bound later.
    EXPECT_FALSE(binding.Register("p16", 0, &GetSlot0, &SetSlot0));
    EXPECT_EQ(binding.GetCount(), 16u);
    EXPECT_EQ(log.GetMessages().size(), 1u);
    GenericBinding record;
    EXPECT_FALSE(binding.GenerateBinding("p16", false, record));
}
