/*
 * Checks how a blend tree turns parameter values into clip weights, playback speeds and a blended
 * duration. The 1D and freeform functions are called directly on data held in local vectors, while
 * the other cases build a small controller and evaluate its tree whole. For those, a test sets
 * parameters, evaluates, and reads the weights summed per clip from the output slots. Parameters
 * and edits to the nodes stay in a fixture between evaluations, so within a test the order of the
 * steps matters.
 */
#include "Runtime/Animator/rotavex/BlendTree.h"
#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Math/Vector2f.h"
#include "Tests/Support/ControllerBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace rotavex;

namespace
{
using Node = ControllerBuilder::Node;
// Parameter ids for the two blend axes. The values only have to differ from each other and from
// the ids a test uses as missing.
constexpr std::uint32_t kX = 11;
constexpr std::uint32_t kY = 12;
constexpr std::uint32_t kDirect = rotavex::BlendTypeCode(BlendTreeType::Direct);

// A one-state controller playing the given tree, its parameters, and the
// records one evaluation needs.
struct TreeFixture
{
    // Holds the built controller. The constant and tree pointers below lead into it, so the
    // destructor releases only the records that came from the heap.
    memory::ChainedAllocator blob;
    memory::RotavexAllocator heap{kMemAnimation};
    const ControllerConstant* constant = nullptr;
    const BlendTreeConstant* tree = nullptr;
    ValueArray* values = nullptr;
    // Only points at the constant's value descriptions and at values, so a change made through Set
    // is seen by the next evaluation without any further step.
    BlendTreeInput input;
    BlendTreeOutput* output = nullptr;
    BlendTreeWorkspace* workspace = nullptr;

    // Node 0 is the root of the tree, and children are given as indices into nodes. Each parameter
    // starts at 0. A tree may name an id that is not in parameters, which is how the missing
    // parameter test works.
    explicit TreeFixture(std::vector<Node> nodes, std::vector<std::uint32_t> parameters = {kX, kY})
    {
        ControllerBuilder builder;
        for (const std::uint32_t id : parameters)
            builder.parameters.push_back({id, 1, 0.f});
        ControllerBuilder::State state;
        state.trees = {std::move(nodes)};
        builder.machines = {ControllerBuilder::StateMachine{.states = {state}}};
        builder.layers = {{}};
        constant = builder.Build(blob);
        // The builder was given one machine with one state and one tree, so index 0 is right at
        // each level. This has to come before the workspace, which is sized by the tree's node
        // count.
        tree = constant->m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0].Get();
        values = CreateValueArray(constant->m_Values.Get(), heap);
        input.m_Values = constant->m_Values.Get();
        input.m_ValueArray = values;
        // Four slots are enough even for the tree of five leaves, because only leaves with weight
        // take a slot and no case there weights more than two.
        output = CreateBlendTreeOutput(4, heap);
        workspace = CreateBlendTreeWorkspace(tree->m_NodeCount, heap);
    }
    ~TreeFixture()
    {
        DestroyBlendTreeOutput(output, heap);
        DestroyBlendTreeWorkspace(workspace, heap);
        DestroyValueArray(values, heap);
    }
    // The built tree is const, and the cast lets a test change a node in place. The change stays
    // for all later evaluations of the same fixture.
    BlendTreeNodeConstant& NodeAt(std::uint32_t i)
    {
        return *const_cast<BlendTreeNodeConstant*>(tree->m_NodeArray[i].Get());
    }
    // Goes through two indices: the id finds the value's description, and that description's
    // m_Index gives the place among the floats. The id has to be one of the fixture's parameters,
    // as the index found is used directly.
    void Set(std::uint32_t id, float value)
    {
        const std::int32_t index = FindValueIndex(input.m_Values, id);
        values->m_FloatValues[input.m_Values->m_ValueArray[index].m_Index] = value;
    }
    // Weight of each clip id among the output leaves, 0 for none.
    std::vector<float> Evaluate(std::uint32_t clips, const BlendTreeClips& table = {})
    {
        EvaluateBlendTree(*tree, input, *output, *workspace, table);
        std::vector<float> weights(clips, 0.f);
        // Unused slots hold clip index -1 and are passed over. Slots that share a clip add up, so
        // the result does not depend on the order of the slots. The clips argument has to exceed
        // the highest clip index in the tree.
        for (std::uint32_t b = 0; b < output->m_Capacity; ++b)
            if (output->m_Leaves[b].m_ClipIndex >= 0)
                weights[std::size_t(output->m_Leaves[b].m_ClipIndex)] += output->m_Leaves[b].m_Weight;
        return weights;
    }
};

// Leaf i plays clip i. Appended after a single root they become nodes 1 to count, which is why the
// roots below list their children from 1.
std::vector<Node> Leaves(std::uint32_t count, float duration = 1.f)
{
    std::vector<Node> leaves;
    for (std::uint32_t i = 0; i < count; ++i)
        leaves.push_back(Node{.clipID = i, .duration = duration});
    return leaves;
}

// The children's 2D data laid out by hand: every other child a neighbour;
// directional pairs in polar terms (signed angle, magnitude difference
// over the average magnitude), cartesian ones as offsets with the
// inverse squared length.
struct TwoD
{
    // This vector and those after it own the memory that data points into. None of them may be
    // resized or reassigned after the constructor unless the pointer in data is set again.
    std::vector<Vector2f> positions;
    std::vector<float> magnitudes;
    std::vector<Vector2f> pairs;
    std::vector<float> inverses;
    std::vector<std::vector<std::uint32_t>> neighbours;
    std::unique_ptr<MotionNeighborList[]> lists;
    // Working space for the weight functions, one entry per child. Its contents mean nothing
    // before a call.
    std::vector<Vector2f> points;
    Blend2dDataConstant data;

    TwoD(std::vector<Vector2f> at, bool directional) : positions(std::move(at))
    {
        const std::size_t n = positions.size();
        for (const Vector2f& q : positions)
            magnitudes.push_back(Magnitude(q));
        pairs.resize(n * n);
        inverses.resize(n * n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
            {
                const Vector2f& a = positions[i];
                const Vector2f& b = positions[j];
                // The pair from i to j lies in row j, column i. With five children, i = 1 and j =
                // 2 give 5 * 2 + 1 = 11, while the opposite pair is at 5 * 1 + 2 = 7 and has the
                // opposite sign.
                const std::size_t k = n * j + i;
                if (directional)
                {
                    // For the centre and a child at distance 1 the average is 0.5 and its inverse
                    // 2, so the magnitude term is 2 going outwards and -2 going back. The centre
                    // paired with itself averages 0 and gets the inverse 0 instead of a division
                    // by zero.
                    const float average = 0.5f * (magnitudes[i] + magnitudes[j]);
                    inverses[k] = average > 0.f ? 1.f / average : 0.f;
                    // The cross product over the dot product gives the signed angle from a to b:
                    // from (1, 0) to (0, 1) they are 1 and 0, a quarter turn. If either point is
                    // the origin both are 0 and atan2 returns 0.
                    pairs[k] = Vector2f(std::atan2(a.x * b.y - a.y * b.x, Dot(a, b)),
                                        (magnitudes[j] - magnitudes[i]) * inverses[k]);
                }
                else
                {
                    pairs[k] = b - a;
                    // A child paired with itself has no length to invert. Other pairs need
                    // distinct positions: (1, 0) and (0, 1) differ by (-1, 1), with squared length
                    // 2 and inverse 0.5.
                    inverses[k] = i == j ? 0.f : 1.f / SqrMagnitude(b - a);
                }
            }
        lists.reset(new MotionNeighborList[n]);
        // Sized before the loop so that the inner vectors do not move, and each one is filled
        // before its data pointer is taken, as a later push_back could move its elements.
        neighbours.resize(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            for (std::uint32_t j = 0; j < n; ++j)
                if (j != i)
                    neighbours[i].push_back(j);
            lists[i].m_NeighborCount = std::uint32_t(neighbours[i].size());
            lists[i].m_NeighborArray.Set(neighbours[i].data());
        }
        points.resize(n);
        data.m_ChildPositionCount = data.m_ChildMagnitudeCount = data.m_ChildNeighborListCount = std::uint32_t(n);
        data.m_ChildPairVectorCount = data.m_ChildPairAvgMagInvCount = std::uint32_t(n * n);
        data.m_ChildPositionArray.Set(positions.data());
        data.m_ChildMagnitudeArray.Set(magnitudes.data());
        data.m_ChildPairVectorArray.Set(pairs.data());
        data.m_ChildPairAvgMagInvArray.Set(inverses.data());
        data.m_ChildNeighborListArray.Set(lists.get());
    }
    // A copy's data would still point into the vectors of the object it was copied from.
    TwoD(const TwoD&) = delete;
};

// The order fixes the meaning of the expected weights: centre, then +x, +y, -x and -y.
const std::vector<Vector2f> kCross = {{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {-1.f, 0.f}, {0.f, -1.f}};

// Takes a plain pointer so that it serves both arrays and vectors; actual has to hold at least as
// many entries as expected. The tolerance suits the expected values that are rounded to five
// decimals.
void ExpectWeights(const std::vector<float>& expected, const float* actual, const char* name)
{
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << name << " child " << i;
}
} // namespace

TEST(BlendTree, OneDimensionalWeights)
{
    struct Case
    {
        const char* name;
        std::vector<float> thresholds;
        float x;
        std::vector<float> weights;
    };
    // At 1.5 the value is half way from threshold 1 to 2, so these two children get 0.5 each.
    // Outside the range the end child takes everything. When x falls on two equal thresholds both
    // children get the full weight, so the weights then add up to 2.
    const Case cases[] = {
        {"between", {0.f, 1.f, 2.f}, 1.5f, {0.f, 0.5f, 0.5f}},
        {"clamped below", {0.f, 1.f, 2.f}, -3.f, {1.f, 0.f, 0.f}},
        {"clamped above", {0.f, 1.f, 2.f}, 9.f, {0.f, 0.f, 1.f}},
        {"equal neighbours", {0.f, 1.f, 1.f, 2.f}, 1.f, {0.f, 1.f, 1.f, 0.f}},
    };
    for (const Case& c : cases)
    {
        // The data needs a pointer it could write through, and the case is const, so it gets a
        // local copy that lives until the weights are checked.
        std::vector<float> thresholds = c.thresholds;
        Blend1dDataConstant data;
        data.m_ChildCount = std::uint32_t(thresholds.size());
        data.m_ChildThresholdArray.Set(thresholds.data());
        // Filled with -1, which is no expected weight, so a child that the function leaves
        // unwritten fails the comparison.
        std::vector<float> weights(thresholds.size(), -1.f);
        Blend1DWeights(data, weights.data(), c.x);
        ExpectWeights(c.weights, weights.data(), c.name);
    }
}

TEST(BlendTree, SimpleDirectionalWeights)
{
    // For a 2D node the thresholds carry the x positions and positionsY the y positions, so the
    // five children form the same cross as kCross.
    std::vector<Node> nodes = {Node{.blendType = rotavex::BlendTypeCode(BlendTreeType::SimpleDirectional2D),
                                    .eventID = kX,
                                    .eventYID = kY,
                                    .children = {1, 2, 3, 4, 5},
                                    .thresholds = {0.f, 1.f, 0.f, -1.f, 0.f},
                                    .positionsY = {0.f, 0.f, 1.f, 0.f, -1.f}}};
    for (const Node& leaf : Leaves(5))
        nodes.push_back(leaf);
    TreeFixture fixture(nodes);
    struct Case
    {
        const char* name;
        float x, y;
        std::vector<float> weights;
    };
    // The point (0.5, 0.5) is half of +x plus half of +y, which leaves nothing for the centre. At
    // (0.1, 0) the +x child takes 0.1 and the centre the remaining 0.9.
    const Case cases[] = {
        {"between two axes", 0.5f, 0.5f, {0.f, 0.5f, 0.5f, 0.f, 0.f}},
        {"near the centre", 0.1f, 0.f, {0.9f, 0.1f, 0.f, 0.f, 0.f}},
        {"at the centre", 0.f, 0.f, {1.f, 0.f, 0.f, 0.f, 0.f}},
    };
    for (const Case& c : cases)
    {
        fixture.Set(kX, c.x);
        fixture.Set(kY, c.y);
        ExpectWeights(c.weights, fixture.Evaluate(5).data(), c.name);
    }

    // A second child at the origin leaves nothing weighted.
    fixture.NodeAt(0).m_Blend2dData->m_ChildPositionArray[1] = Vector2f(0.f, 0.f);
    fixture.Set(kX, 0.5f);
    ExpectWeights({0.f, 0.f, 0.f, 0.f, 0.f}, fixture.Evaluate(5).data(), "two centres");
    // With no weight at all the duration falls back to 1 rather than 0.
    EXPECT_EQ(fixture.output->m_Duration, 1.f);
}

TEST(BlendTree, FreeformWeightsOnACross)
{
    // Worked by hand for the children at the centre and one unit along
    // each axis.
    struct Case
    {
        const char* name;
        bool directional;
        float x, y;
        std::vector<float> weights;
    };
    // In the cartesian case at (0.5, 0.5), the centre, +x and +y are each held to 0.5 by their
    // closest rival and the other two to 0. Dividing by the sum of 1.5 gives a third each. In the
    // directional case +x and +y weigh the same by symmetry, but the centre gets less than either.
    const Case cases[] = {
        {"directional at the centre", true, 0.f, 0.f, {1.f, 0.f, 0.f, 0.f, 0.f}},
        {"directional on a child", true, 1.f, 0.f, {0.f, 1.f, 0.f, 0.f, 0.f}},
        {"directional half way out", true, 0.5f, 0.f, {0.5f, 0.5f, 0.f, 0.f, 0.f}},
        {"directional between axes", true, 0.5f, 0.5f, {0.27921f, 0.36040f, 0.36040f, 0.f, 0.f}},
        {"cartesian half way out", false, 0.5f, 0.f, {0.5f, 0.5f, 0.f, 0.f, 0.f}},
        {"cartesian between axes", false, 0.5f, 0.5f, {1.f / 3.f, 1.f / 3.f, 1.f / 3.f, 0.f, 0.f}},
    };
    for (const Case& c : cases)
    {
        TwoD cross(kCross, c.directional);
        float weights[5];
        if (c.directional)
            BlendFreeformDirectional2DWeights(cross.data, weights, cross.points.data(), c.x, c.y);
        else
            BlendFreeformCartesian2DWeights(cross.data, weights, cross.points.data(), c.x, c.y);
        ExpectWeights(c.weights, weights, c.name);
    }

    // Neighbours that rule out every child: equal shares.
    TwoD pair({{0.f, 0.f}, {1.f, 0.f}}, false);
    // An inverse of 10 where the true one is 1 makes each child's limit 1 - 0.5 * 10 = -4, so both
    // are cut to 0. The off-diagonal entries, 1 and 2, are the two directions of the pair.
    pair.inverses = {0.f, 10.f, 10.f, 0.f};
    // Assigning the vector may have moved its storage, so the pointer is set again.
    pair.data.m_ChildPairAvgMagInvArray.Set(pair.inverses.data());
    float weights[2];
    BlendFreeformCartesian2DWeights(pair.data, weights, pair.points.data(), 0.5f, 0.f);
    ExpectWeights({0.5f, 0.5f}, weights, "no child left");
}

TEST(BlendTree, DirectWeightsAndTheBlendedDuration)
{
    constexpr std::uint32_t kA = 21, kB = 22;
    std::vector<Node> nodes = {Node{.blendType = kDirect, .children = {1, 2}, .directIDs = {kA, kB}},
                               Node{.clipID = 0, .duration = 1.f}, Node{.clipID = 1, .duration = 0.5f}};
    TreeFixture fixture(nodes, {kA, kB});
    // Both clips last 2 seconds.
    ClipMuscleConstant first, second;
    first.m_StopTime = second.m_StopTime = 2.f;
    // The table refers to this array and does not copy it, so clearing an entry further down
    // changes what the table holds.
    const ClipMuscleConstant* clips[] = {&first, &second};
    const BlendTreeClips table{clips, 2};
    // Refers to the data inside the built tree. What the loop and the later steps write through it
    // stays in force, including the false that the last case leaves behind.
    auto& direct = *fixture.NodeAt(0).m_BlendDirectData;

    struct Case
    {
        const char* name;
        bool normalized;
        float a, b;
        std::vector<float> weights;
        float duration;
    };
    // The leaves last 2 * 1 = 2 s and 2 * 0.5 = 1 s. The values 0.7 and 0.6 sum to 1.3 and are
    // divided by it only when normalised. The pair -0.5 and 1.2 sums to 0.7, not above 1, so 1.2
    // stays undivided; leaving the negative value out would have made it 1. Total weight 0.5 gives
    // 0.75 s, scaled up to 1.5 s, but a total above 1 is not scaled down.
    const Case cases[] = {
        {"normalised", true, 0.7f, 0.6f, {0.7f / 1.3f, 0.6f / 1.3f}, 2.f * 0.7f / 1.3f + 1.f * 0.6f / 1.3f},
        {"as given", false, 0.7f, 0.6f, {0.7f, 0.6f}, 2.f * 0.7f + 1.f * 0.6f},
        {"a negative value lowers the total", true, -0.5f, 1.2f, {0.f, 1.2f}, 1.2f},
        // Weights summing to 0.5 double what they add up to.
        {"half the weight", false, 0.25f, 0.25f, {0.25f, 0.25f}, (2.f * 0.25f + 1.f * 0.25f) * 2.f},
        {"nothing weighted", false, 0.f, 0.f, {0.f, 0.f}, 1.f},
    };
    for (const Case& c : cases)
    {
        direct.m_NormalizedBlendValues = c.normalized;
        fixture.Set(kA, c.a);
        fixture.Set(kB, c.b);
        ExpectWeights(c.weights, fixture.Evaluate(2, table).data(), c.name);
        EXPECT_NEAR(fixture.output->m_Duration, c.duration, 1e-5f) << c.name;
    }
    // The second leaf alone: the first output slot, leaf index 1, twice the
    // speed of its half duration.
    fixture.Set(kA, 0.f);
    fixture.Set(kB, 1.f);
    fixture.Evaluate(2, table);
    EXPECT_EQ(fixture.output->m_Leaves[0].m_ClipIndex, 1);
    // The leaf index tells which leaf of the tree this is, and it stays 1 although the leaf moved
    // up into slot 0 because the first one weighs nothing.
    EXPECT_EQ(fixture.output->m_Leaves[0].m_LeafIndex, 1);
    EXPECT_EQ(fixture.output->m_Leaves[0].m_Speed, 2.f);
    EXPECT_EQ(fixture.output->m_Leaves[1].m_ClipIndex, -1);

    // A leaf of duration 0 plays at speed 1 and adds nothing; an absent
    // clip has no length.
    fixture.NodeAt(2).m_Duration = 0.f;
    fixture.Set(kA, 0.5f);
    fixture.Set(kB, 0.5f);
    clips[0] = nullptr;
    fixture.Evaluate(2, table);
    // Both leaves weigh 0.5 here, so each has its own slot again and the second leaf is in slot 1.
    EXPECT_EQ(fixture.output->m_Leaves[1].m_Speed, 1.f);
    EXPECT_EQ(fixture.output->m_Duration, 0.f);

    // Fewer ids than children: the rest weigh 0.
    direct.m_ChildBlendEventIDCount = 1;
    // Both parameters are still 0.5, so the second weight is 0 only because its id is no longer
    // counted.
    ExpectWeights({0.5f, 0.f}, fixture.Evaluate(2, table).data(), "short id list");
}

// A tree of one clip (the usual state) plays it alone at full weight: the
// first slot holds it with its node's speed, cycle offset and mirror, the
// other slots are cleared, and the duration is the clip's length times the
// node's, unscaled; a node of duration 0 plays at speed 1 and lasts 0, a
// clip missing from the table lasts 0, and an output without slots holds
// nothing and lasts 1.
// The ids a tree's weights may read, node by node: a parameter left out
// would let a state keep weights that the parameter has since moved.
TEST(BlendTree, TheParametersATreeReadsAreEveryOneThatCanMoveItsWeights)
{
    constexpr std::uint32_t kZ = 13;
    const std::uint32_t kSimple2D = rotavex::BlendTypeCode(BlendTreeType::SimpleDirectional2D);
    // Adds leaves for clips 0 to count - 1 behind the given nodes, so child indices in the cases
    // must allow for the inner nodes first. In the nested case nodes 0 and 1 are the two trees and
    // 2 to 4 the leaves: the outer tree blends node 1 with clip 0, the inner one clips 1 and 2.
    auto withLeaves = [](std::vector<Node> nodes, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i)
            nodes.push_back(Node{.clipID = i});
        return nodes;
    };
    const struct
    {
        const char* name;
        std::vector<Node> nodes;
        std::vector<std::uint32_t> ids;
    } kCases[] = {
        {"one clip", withLeaves({}, 1), {}},
        {"1D", withLeaves({Node{.eventID = kX, .children = {1, 2}, .thresholds = {0.f, 1.f}}}, 2), {kX}},
        {"2D", withLeaves({Node{.blendType = kSimple2D, .eventID = kX, .eventYID = kY, .children = {1, 2, 3},
                                .thresholds = {0.f, 1.f, 0.f}, .positionsY = {0.f, 0.f, 1.f}}},
                          3),
         {kX, kY}},
        {"direct, with an id fewer than children",
         withLeaves({Node{.blendType = kDirect, .children = {1, 2, 3}, .directIDs = {kY, kZ}}}, 3), {kY, kZ}},
        {"a 1D tree inside a 1D tree",
         withLeaves({Node{.eventID = kX, .children = {1, 2}, .thresholds = {0.f, 1.f}},
                     Node{.eventID = kZ, .children = {3, 4}, .thresholds = {0.f, 1.f}}},
                    3),
         {kX, kZ}},
    };
    for (const auto& c : kCases)
    {
        // All three parameters exist in each fixture, also those the tree does not read, so that
        // Set can move them.
        TreeFixture fixture(c.nodes, {kX, kY, kZ});
        std::uint32_t ids[4] = {};
        const std::uint32_t found = GetBlendTreeParameterIDs(*fixture.tree, ids, 4);
        // The function may report more ids than the array holds, so the range is limited to 4. The
        // comparison is also one of order: outer node before inner, x before y.
        EXPECT_EQ(std::vector<std::uint32_t>(ids, ids + std::min(found, 4u)), c.ids) << c.name;

        // Whatever the tree does not name leaves its weights and duration.
        for (const std::uint32_t id : {kX, kY, kZ})
            fixture.Set(id, 0.25f);
        // The starting point for the comparisons, with the parameters all at 0.25.
        const std::vector<float> weights = fixture.Evaluate(4);
        const float duration = fixture.output->m_Duration;
        for (const std::uint32_t id : {kX, kY, kZ})
        {
            // Parameters that are listed may move the weights, so only the others are tested.
            if (std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end())
                continue;
            fixture.Set(id, 0.75f);
            // Compared exactly, since an evaluation that does not read the changed parameter has
            // the same input and must give the same floats. Earlier changes are not undone,
            // because they must not matter either.
            EXPECT_EQ(fixture.Evaluate(4), weights) << c.name << ", parameter " << id;
            EXPECT_EQ(fixture.output->m_Duration, duration) << c.name << ", parameter " << id;
        }
    }

    // Past the room given, the ids are only counted.
    TreeFixture fixture(kCases[2].nodes);
    std::uint32_t first = 0;
    // Case 2 is the 2D tree, which reads two ids. With room for one, the result is still 2, so a
    // caller can tell that the list was cut short.
    EXPECT_EQ(GetBlendTreeParameterIDs(*fixture.tree, &first, 1), 2u);
    EXPECT_EQ(first, kX);
}

TEST(BlendTree, AOneClipTreePlaysItsClipAloneAtFullWeight)
{
    // The root is itself a leaf here, with no blend node above it, and it plays clip 1 so that the
    // clip index and the leaf index differ.
    TreeFixture fixture({Node{.clipID = 1, .duration = 0.5f}});
    BlendTreeNodeConstant& node = fixture.NodeAt(0);
    node.m_CycleOffset = 0.25f;
    node.m_Mirror = true;
    ClipMuscleConstant clip;
    clip.m_StopTime = 3.f;
    const ClipMuscleConstant* clips[] = {nullptr, &clip};
    const BlendTreeClips table{clips, 2};
    // Fills the slots with an old clip index, so the -1 expected in the unused ones shows that the
    // evaluation clears them.
    for (std::uint32_t b = 0; b < fixture.output->m_Capacity; ++b)
        fixture.output->m_Leaves[b].m_ClipIndex = 7;

    struct Case
    {
        const char* name;
        float nodeDuration;
        BlendTreeClips table;
        float speed, duration;
    };
    // The speed is the inverse of the node's duration, 1 / 0.5 = 2, and the length is 3 * 0.5 =
    // 1.5 s. In the last case the table has one entry, so clip 1 lies outside it: its length
    // counts as 0, but the leaf keeps its weight and speed.
    const Case cases[] = {
        {"half a clip of 3 s", 0.5f, table, 2.f, 1.5f},
        {"a node of duration 0", 0.f, table, 1.f, 0.f},
        {"a clip missing from the table", 0.5f, BlendTreeClips{clips, 1}, 2.f, 0.f},
    };
    for (const Case& c : cases)
    {
        node.m_Duration = c.nodeDuration;
        ExpectWeights({0.f, 1.f}, fixture.Evaluate(2, c.table).data(), c.name);
        const LeafOutput& leaf = fixture.output->m_Leaves[0];
        EXPECT_EQ(leaf.m_ClipIndex, 1) << c.name;
        EXPECT_EQ(leaf.m_LeafIndex, 0) << c.name;
        EXPECT_EQ(leaf.m_Weight, 1.f) << c.name;
        EXPECT_EQ(leaf.m_Speed, c.speed) << c.name;
        EXPECT_EQ(leaf.m_CycleOffset, 0.25f) << c.name;
        EXPECT_TRUE(leaf.m_Mirror) << c.name;
        for (std::uint32_t b = 1; b < fixture.output->m_Capacity; ++b)
            EXPECT_EQ(fixture.output->m_Leaves[b].m_ClipIndex, -1) << c.name << " slot " << b;
        EXPECT_EQ(fixture.output->m_Duration, c.duration) << c.name;
    }

    BlendTreeOutput none;
    EvaluateBlendTree(*fixture.tree, fixture.input, none, *fixture.workspace, table);
    EXPECT_EQ(none.m_Duration, 1.f);
}

TEST(BlendTree, AMissingParameterOrMismatchedDataWeighsNothing)
{
    // Id 99 is not among the fixture's parameters, so the node has no value to blend by.
    std::vector<Node> nodes = {Node{.eventID = 99, .children = {1, 2}, .thresholds = {0.f, 1.f}}};
    for (const Node& leaf : Leaves(2))
        nodes.push_back(leaf);
    TreeFixture fixture(nodes);
    ExpectWeights({0.f, 0.f}, fixture.Evaluate(2).data(), "missing");
    EXPECT_EQ(fixture.output->m_Duration, 1.f);
    // With the parameter the same tree blends.
    fixture.NodeAt(0).m_BlendEventID = kX;
    fixture.Set(kX, 0.25f);
    // A quarter of the way from threshold 0 to 1 leaves 0.75 for the first child, so the zeros
    // above came from the missing id alone.
    ExpectWeights({0.75f, 0.25f}, fixture.Evaluate(2).data(), "found");
    // Thresholds that do not match the children are not read.
    fixture.NodeAt(0).m_Blend1dData->m_ChildCount = 1;
    // The parameter is still there at 0.25; only the count changed, to one threshold for two
    // children. The node then gives no weight at all, not even to the first child.
    ExpectWeights({0.f, 0.f}, fixture.Evaluate(2).data(), "mismatched data");
}
