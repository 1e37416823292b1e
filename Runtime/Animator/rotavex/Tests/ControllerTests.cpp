/*
 * Runs controller constants through loading, writing, validation, runtime record creation and
 * release, and compares the results byte by byte or field by field. A ControllerBuilder yields
 * either stream bytes or a constant built in an allocator. Bytes are read into a Loaded, whose
 * allocator holds the result, and are then written again for comparison. The Old types write
 * earlier field layouts together with a type tree, and the safe reader maps them onto the current
 * records. The versions they write come from two file-level variables, which have to be set before
 * the objects are made.
 */
#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/ControllerTransfer.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"

#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Tests/Support/ControllerBuilder.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace rotavex;

namespace
{
// The controller's two fields as its asset transfers them.
struct StoredController
{
    // Both are references, so the transfer allocates from, and stores the root pointer in, the
    // Loaded that owns them. A copy of this struct still refers to the same controller.
    memory::ChainedAllocator& allocator;
    ControllerConstant*& constant;
    std::uint32_t size = 0;

    static const char* GetTypeString() { return "AnimatorController"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferControllerConstant(transfer, size, constant, allocator);
    }
};

struct Loaded
{
    // The 4096 default is the block capacity that the size tests expect when the stored size is
    // not used.
    explicit Loaded(std::size_t blockSize = 4096) : allocator(blockSize) {}
    memory::ChainedAllocator allocator;
    ControllerConstant* constant = nullptr;
    // Binds to the two members declared above it. They have to stay declared first, so that they
    // exist when the references are bound and the pointer is already null before a load.
    StoredController stored{allocator, constant};
};

Bytes Write(const Loaded& loaded)
{
    // Transfer is not const, so a const Loaded needs a copy to write from. The copy is shallow: it
    // takes over the two references and the size that was read, and the constant itself is not
    // duplicated.
    StoredController copy = loaded.stored;
    return WriteToBytes(copy);
}

// Two layers over one state machine (the second synced to the first), a
// second machine with entry and exit selectors, the three kinds of tree,
// any-state and list transitions, and parameters of every type.
ControllerBuilder RichController()
{
    ControllerBuilder builder;
    // Each entry is an ID, a type code and a default value. The order matters to other tests:
    // Speed is the first float, Jump and Grounded take bool slots 0 and 1, and Count at index 3 is
    // the only int.
    builder.parameters = {{CRC32("Speed"), 1, 0.5f}, {CRC32("Jump"), 9, 0.f}, {CRC32("Grounded"), 4, 1.f},
                          {CRC32("Count"), 3, 2.f},   {CRC32("Target"), 6, 1.f}, {CRC32("Aim"), 7, 0.f},
                          {CRC32("Size"), 8, 1.f},    {CRC32("X"), 1, 0.f},      {CRC32("Y"), 1, 0.f}};
    ControllerBuilder::StateMachine base;
    base.motionSetCount = 2;
    ControllerBuilder::State idle;
    idle.nameID = CRC32("Idle");
    // One tree index per motion set of the machine. The first set uses tree 0 and the second,
    // which the synced layer plays, uses tree 1.
    idle.treeIndices = {0, 1};
    idle.transitions.push_back({.destination = 1, .conditions = {{3, CRC32("Speed"), 0.1f}}});
    // Children are indices into the node list of the same tree, where the parent comes before its
    // children. Here node 0 blends nodes 1 and 2, with one threshold for each.
    ControllerBuilder::Node oneD{.eventID = CRC32("Speed"), .children = {1, 2}, .thresholds = {0.f, 1.f}};
    idle.trees = {{oneD, {.clipID = 0}, {.clipID = 1}}, {{.clipID = 2}}};
    ControllerBuilder::State move;
    move.nameID = CRC32("Move");
    // A tree index of -1 leaves the state without a tree in that motion set, and GetStateBlendTree
    // then returns null for it.
    move.treeIndices = {0, -1};
    // The thresholds serve as the x coordinates of a 2D tree and pair up with positionsY, so the
    // three children sit at (0, 1), (1, 0) and (-1, 0).
    ControllerBuilder::Node twoD{.blendType = BlendTypeCode(BlendTreeType::FreeformCartesian2D),
                                 .eventID = CRC32("X"),
                                 .eventYID = CRC32("Y"),
                                 .children = {1, 2, 3},
                                 .thresholds = {0.f, 1.f, -1.f},
                                 .positionsY = {1.f, 0.f, 0.f}};
    move.trees = {{twoD, {.clipID = 0}, {.clipID = 1}, {.clipID = 2}}};
    base.states = {idle, move};
    base.anyState.push_back({.destination = 0, .conditions = {{1, CRC32("Jump"), 0.f}}, .hasExitTime = true});
    ControllerBuilder::StateMachine sub;
    ControllerBuilder::State direct;
    // A direct tree takes one parameter ID per child in place of thresholds: X drives node 1 and Y
    // drives node 2.
    direct.trees = {{{.blendType = BlendTypeCode(BlendTreeType::Direct), .children = {1, 2}, .directIDs = {CRC32("X"), CRC32("Y")}},
                     {.clipID = 3},
                     {.clipID = 4}}};
    sub.states = {direct, ControllerBuilder::State{}};
    // Destinations from kSelectorStateBase upwards name selectors instead of states. Base + 1 is
    // the second selector below, the exit.
    sub.states[0].transitions.push_back({.destination = kSelectorStateBase + 1});
    // The entry lists its conditional transition to state 1 before the unconditional one to state
    // 0. The exit selector shares its path ID 7 and has no destination inside the machine.
    sub.selectors = {{.fullPathID = 7, .isEntry = true, .transitions = {{1, {{2, CRC32("Grounded"), 0.f}}}, {0, {}}}},
                     {.fullPathID = 7, .isEntry = false, .transitions = {{kNoDestination, {}}}}};
    builder.machines = {base, sub};
    // Layers 0 and 1 name the same machine and differ in motion set, 0 and 1. That is why the
    // machine needs two motion sets and each of its states two tree indices.
    builder.layers = {{.stateMachine = 0, .skeletonMask = {{CRC32("Hips"), 1.f}}},
                      {.stateMachine = 0, .motionSet = 1, .defaultWeight = 0.5f, .syncedLayerAffectsTiming = true},
                      {.stateMachine = 1, .blendingMode = 1}};
    return builder;
}
} // namespace

TEST(ControllerConstant, EmptyControllerLoadsAsThreeRecordsAndWritesTheSameBytes)
{
    const Bytes bytes = ControllerBuilder().StreamBytes();
    // Size, two empty slot arrays, the empty table and six empty arrays.
    EXPECT_EQ(bytes.size(), 4u + 8u + 4u + 24u);
    Loaded loaded;
    // The reader has to stop exactly at the end, since a field read too short or too long could
    // otherwise go unnoticed in an empty controller.
    EXPECT_EQ(ReadFromBytes<StreamReadTransfer>(bytes, loaded.stored).position, bytes.size());
    ASSERT_NE(loaded.constant, nullptr);
    EXPECT_EQ(loaded.constant->m_LayerCount, 0u);
    EXPECT_TRUE(loaded.constant->m_LayerArray.IsNull());
    ASSERT_FALSE(loaded.constant->m_Values.IsNull());
    ASSERT_FALSE(loaded.constant->m_DefaultValues.IsNull());
    EXPECT_EQ(loaded.constant->m_Values->m_Count, 0u);
    // Nothing else was made: the next allocation follows the three records.
    const auto* next = static_cast<const std::uint8_t*>(loaded.allocator.Allocate(1, 1));
    // The root is the first record allocated, so the distance to the next free byte is the sum of
    // the three record sizes, 160 bytes. An array allocated for a zero count, or padding between
    // the records, would raise it.
    EXPECT_EQ(next - reinterpret_cast<const std::uint8_t*>(loaded.constant), 48 + 16 + 96);
    EXPECT_EQ(Write(loaded), bytes);
    EXPECT_EQ(ValidateControllerConstant(*loaded.constant, 0), nullptr);
}

TEST(ControllerConstant, RichControllerRoundTripsInEveryReader)
{
    const ControllerBuilder builder = RichController();
    {
        memory::ChainedAllocator allocator;
        const char* detail = nullptr;
        // The second argument is the number of clips. The trees use clip IDs 0 to 4, so 5 is the
        // smallest count that passes.
        EXPECT_EQ(ValidateControllerConstant(*builder.Build(allocator), 5, &detail), nullptr) << detail;
    }
    const Bytes bytes = builder.StreamBytes();
    Loaded streamed;
    EXPECT_EQ(ReadFromBytes<StreamReadTransfer>(bytes, streamed.stored).position, bytes.size());
    EXPECT_EQ(Write(streamed), bytes);
    const char* detail = nullptr;
    EXPECT_EQ(ValidateControllerConstant(*streamed.constant, 5, &detail), nullptr) << detail;
    const ControllerConstant& c = *streamed.constant;
    ASSERT_EQ(c.m_LayerCount, 3u);
    EXPECT_EQ(c.m_LayerArray[1]->m_DefaultWeight, 0.5f);
    EXPECT_TRUE(c.m_LayerArray[1]->m_SyncedLayerAffectsTiming);
    EXPECT_EQ(c.m_LayerArray[2]->m_LayerBlendingMode, 1);
    EXPECT_EQ(c.m_LayerArray[0]->m_SkeletonMask->m_Data[0].m_PathHash, CRC32("Hips"));
    const StateConstant& move = *c.m_StateMachineArray[0]->m_StateConstantArray[1];
    // The move state holds -1 for motion set 1.
    EXPECT_EQ(GetStateBlendTree(move, 1), nullptr);
    const BlendTreeNodeConstant& twoD = *GetStateBlendTree(move, 0)->m_NodeArray[0];
    // One vector is kept for every pair of children, 3 x 3 = 9, and a count of 3 is rejected in
    // the validation test.
    EXPECT_EQ(twoD.m_Blend2dData->m_ChildPairVectorCount, 9u);
    EXPECT_EQ(twoD.m_Blend2dData->m_ChildPositionArray[2].x, -1.f);
    // A leaf read from a stream has all three data records, empty.
    const BlendTreeNodeConstant& leaf = *GetStateBlendTree(move, 0)->m_NodeArray[1];
    ASSERT_FALSE(leaf.m_Blend2dData.IsNull());
    EXPECT_EQ(leaf.m_Blend2dData->m_ChildPositionCount, 0u);
    // The entry selector's first transition leads to state 1, so the order in which the
    // transitions were listed survives the load.
    EXPECT_EQ(c.m_StateMachineArray[1]->m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination,
              1u);

    // The tree describes the layout that was just loaded. It drives both the byte order conversion
    // and the two safe reads below.
    TypeTree tree;
    BuildTree(streamed.stored, tree);
    // The conversion rewrites its buffer in place, so it gets a copy and `bytes` stays the
    // reference for every comparison.
    Bytes big(bytes);
    ASSERT_TRUE(ConvertObjectDataByTypeTree(tree, big, true, true));
    Loaded swapped;
    EXPECT_EQ(ReadFromBytes<StreamReadSwapTransfer>(big, swapped.stored).position, big.size());
    // Writing uses native order whichever reader filled the constant, so all four readers are held
    // to the same bytes.
    EXPECT_EQ(Write(swapped), bytes);
    Loaded safe;
    EXPECT_FALSE(SafeReadBytes(tree, bytes, safe.stored).outOfBounds);
    EXPECT_EQ(Write(safe), bytes);
    Loaded safeSwapped;
    EXPECT_FALSE(SafeReadBytes(tree, big, safeSwapped.stored, kSwapEndianess).outOfBounds);
    EXPECT_EQ(Write(safeSwapped), bytes);

    // Reading again into the loaded constant keeps its root.
    ControllerConstant* root = streamed.constant;
    ReadFromBytes<StreamReadTransfer>(bytes, streamed.stored);
    EXPECT_EQ(streamed.constant, root);
    // Equal bytes also show that the second read replaced the arrays. Had it appended to them,
    // there would be six layers instead of three.
    EXPECT_EQ(Write(streamed), bytes);
}

TEST(ControllerConstant, VectorsAndBoolsInStreamAndBlob)
{
    // Five bools are used because five is not a multiple of four, which makes the alignment
    // padding after them visible.
    ControllerBuilder builder;
    for (int i = 0; i < 5; ++i)
        builder.parameters.push_back({std::uint32_t(i + 1), 4, 1.f});
    for (int i = 0; i < 3; ++i)
        builder.parameters.push_back({std::uint32_t(i + 10), 6, 2.f});
    const Bytes bytes = builder.StreamBytes();
    // After the table (count and 8 x 16 bytes): five bools, three zero bytes,
    // two empty arrays, then three positions of 12 bytes.
    const std::size_t bools = 4 + 8 + 4 + 8 * 16;
    // The offset adds up to 144: the size (4), two empty slot arrays (8), the parameter count (4)
    // and 128 bytes of parameters.
    std::int32_t count = 0;
    std::memcpy(&count, bytes.data() + bools, 4);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(bools + 4), bytes.begin() + std::ptrdiff_t(bools + 12)),
              (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 0, 0, 0}));
    // In total 212 bytes: 144 + 12 for the bools with their count and padding, 8 for two empty
    // arrays, 4 + 36 for the positions and 8 for two more empty arrays.
    EXPECT_EQ(bytes.size(), bools + 12 + 4 + 4 + 4 + 3 * 12 + 4 + 4);
    Loaded loaded;
    ReadFromBytes<StreamReadTransfer>(bytes, loaded.stored);
    const ValueArray& values = *loaded.constant->m_DefaultValues;
    ASSERT_EQ(values.m_PositionCount, 3u);
    // A position takes 12 bytes in the stream but 16 aligned bytes in memory, so the array cannot
    // be copied as one block. The element distance is checked below: two elements make 32 bytes.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.m_PositionValues.Get()) % 16, 0u);
    EXPECT_EQ(values.m_PositionValues[1].y, 2.f);
    // The stream carries no fourth component, so the load has to set it to zero rather than leave
    // whatever the allocator returned.
    EXPECT_EQ(values.m_PositionValues[1].w, 0.f);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&values.m_PositionValues[2]) -
                  reinterpret_cast<const std::uint8_t*>(&values.m_PositionValues[0]),
              32);
    EXPECT_EQ(Write(loaded), bytes);
}

TEST(ControllerConstant, AnExactControllerSizeMakesOneBlock)
{
    const ControllerBuilder builder = RichController();
    // The bytes the load takes, measured in one large block.
    Loaded measure(1 << 20);
    ReadFromBytes<StreamReadTransfer>(builder.StreamBytes(), measure.stored);
    // A single byte with alignment 1 lands directly behind the last record, without padding, so
    // its address is the end of the used bytes.
    const auto* end = static_cast<const std::uint8_t*>(measure.allocator.Allocate(1, 1));
    const std::uint32_t used = std::uint32_t(end - measure.allocator.GetFirstBlock()->m_Data);

    Loaded exact;
    // The measured number goes into the stream as the controller size and takes precedence over
    // the allocator's default of 4096. A missing next block shows that it was also enough.
    ReadFromBytes<StreamReadTransfer>(builder.StreamBytes(used), exact.stored);
    ASSERT_NE(exact.allocator.GetFirstBlock(), nullptr);
    EXPECT_EQ(exact.allocator.GetFirstBlock()->m_Capacity, used);
    EXPECT_EQ(exact.allocator.GetFirstBlock()->m_Next, nullptr);

    Loaded unsized;
    // A stored size of zero gives no hint, so the first block gets the allocator's own block size.
    ReadFromBytes<StreamReadTransfer>(builder.StreamBytes(0), unsized.stored);
    EXPECT_EQ(unsized.allocator.GetFirstBlock()->m_Capacity, 4096u);
    // A size the data could never fill reserves nothing.
    Loaded huge;
    ReadFromBytes<StreamReadTransfer>(builder.StreamBytes(0x7FFFFFFFu), huge.stored);
    EXPECT_EQ(huge.allocator.GetFirstBlock()->m_Capacity, 4096u);
}

TEST(ControllerMemory, RecordsOfAPopulatedAndOfAnEmptyConstant)
{
    memory::RotavexAllocator heap(kMemAnimation);
    // Holds the constants, while `heap` holds the runtime records made from them. The records are
    // destroyed one by one; the constants have no destroy call and stay in the blob until the test
    // ends.
    memory::ChainedAllocator blob;
    const ControllerConstant& empty = *ControllerBuilder().Build(blob);
    ControllerInput* input = CreateControllerInput(empty, heap);
    EXPECT_EQ(input->speed, 1.f);
    // Arrays with a count of zero are expected to be null pointers throughout, so code that uses
    // these records has to go by the count before it touches an array.
    EXPECT_EQ(input->gotoStates, nullptr);
    ControllerMemory* memory = CreateControllerMemory(empty, heap);
    EXPECT_TRUE(memory->m_LayerWeights.IsNull());
    EXPECT_TRUE(memory->m_StateMachineMemory.IsNull());
    ControllerWorkspace* workspace = CreateControllerWorkspace(empty, heap);
    EXPECT_EQ(workspace->consumedTriggers, nullptr);
    EXPECT_EQ(workspace->motionSetWeights, nullptr);
    DestroyControllerWorkspace(workspace, heap);
    DestroyControllerMemory(memory, heap);
    DestroyControllerInput(input, heap);

    const ControllerConstant& rich = *RichController().Build(blob);
    input = CreateControllerInput(rich, heap);
    ASSERT_NE(input->gotoStates, nullptr);
    // Index 2 exists although there are only two machines: the entries follow the three layers.
    EXPECT_EQ(input->gotoStates[2].m_StateID, 0u);
    memory = CreateControllerMemory(rich, heap);
    // The weight starts as the layer's default, 0.5 for the synced layer.
    EXPECT_EQ(memory->m_LayerWeights[1], 0.5f);
    const StateMachineMemory& machine = *memory->m_StateMachineMemory[0];
    EXPECT_EQ(machine.m_MotionSetCount, 2u);
    EXPECT_EQ(machine.m_TransitionIndex, -1);
    EXPECT_EQ(machine.m_TransitionType, 1u);
    EXPECT_EQ(machine.m_MotionSetAutoWeightArray[1], 0.f);
    // Values start as the parameter defaults, grouped by type. Speed is the first float, and
    // triggers share the bool array, so Jump comes before Grounded there.
    EXPECT_EQ(memory->m_Values->m_FloatValues[0], 0.5f);
    EXPECT_EQ(memory->m_Values->m_BoolValues[1], 1); // Jump 0, Grounded 1
    workspace = CreateControllerWorkspace(rich, heap);
    ASSERT_NE(workspace->consumedTriggers, nullptr); // a trigger and a bool
    // The 2D tree sets the maximum: its blending node and three leaves. The capacity therefore
    // counts all nodes of a tree, not just the leaves.
    EXPECT_NE(workspace->motionSetWeights, nullptr);
    // The largest tree of the first machine has 4 nodes.
    EXPECT_EQ(workspace->stateMachineWorkspaces[0]->m_LeafCapacity, 4u);
    const BlendTreeWorkspaces& trees = *workspace->stateMachineWorkspaces[0]->m_BlendTrees;
    ASSERT_EQ(trees.m_MotionSetCount, 2u);
    // The workspace of each motion set gets the capacity of the machine's largest tree, even
    // though the only tree of motion set 1 has a single node.
    EXPECT_EQ(trees.m_Workspaces[1]->m_Capacity, 4u);
    // Index 3 is the last leaf of the capacity, so the preset speed of 1 has to reach every entry,
    // including those a smaller tree leaves unused.
    EXPECT_EQ(trees.m_Outputs[0]->m_Leaves[3].m_Speed, 1.f);
    EXPECT_EQ(workspace->stateMachineOutputs[1]->m_CurrentMessage, 0x80);
    DestroyControllerWorkspace(workspace, heap);
    DestroyControllerMemory(memory, heap);
    DestroyControllerInput(input, heap);

    // Machines without trees or motion sets.
    ControllerBuilder bare;
    // One state without trees and a motion set count of zero, to reach the zero counts inside a
    // machine that does exist.
    bare.machines.push_back({.states = {{.treeIndices = {}, .trees = {}}}, .motionSetCount = 0});
    const ControllerConstant& flat = *bare.Build(blob);
    StateMachineMemory* machineMemory = CreateStateMachineMemory(*flat.m_StateMachineArray[0], heap);
    EXPECT_TRUE(machineMemory->m_MotionSetAutoWeightArray.IsNull());
    DestroyStateMachineMemory(machineMemory, heap);
    workspace = CreateControllerWorkspace(flat, heap);
    EXPECT_EQ(workspace->stateMachineWorkspaces[0]->m_LeafCapacity, 0u);
    EXPECT_EQ(workspace->stateMachineWorkspaces[0]->m_BlendTrees->m_Inputs, nullptr);
    DestroyControllerWorkspace(workspace, heap);

    ClipBindingSet* set = CreateClipBindingSet(0, 0, 0, heap);
    EXPECT_EQ(set->clipBindings, nullptr);
    EXPECT_EQ(set->layerMasks, nullptr);
    EXPECT_EQ(set->parameterMap, nullptr);
    DestroyClipBindingSet(set, heap);
    set = CreateClipBindingSet(2, 1, 3, heap);
    // The third count sizes the parameter map, so index 2 is its last entry. Unset indices start
    // as -1, because 0 would be a valid index.
    EXPECT_EQ(set->parameterMap[2], -1);
    EXPECT_EQ(set->gravityWeightIndex, -1);
    EXPECT_EQ(set->intCurveStride, -1);
    DestroyClipBindingSet(set, heap);
}

TEST(ControllerConstant, ValidationNamesTheRecordOfEveryIndexThatLeadsOutside)
{
    struct Case
    {
        // Only shown when a case fails, to tell apart the cases that expect the same record name.
        const char* what;
        // Changes the builder before the constant is built, so the damage passes through the same
        // build step as valid data.
        std::function<void(ControllerBuilder&)> damage;
        const char* record;
    };
    // Each case makes one value wrong, mostly by taking the first one outside. With two machines,
    // index 2 is out; with three nodes, child 3 is out; with five clips, clip 5 is out. Others
    // make a list too short, such as one tree index for two motion sets. Children {0, 1} are
    // within range, but node 0 would be its own child, which the rule that parents come first
    // forbids.
    const Case cases[] = {
        {"layer's state machine", [](ControllerBuilder& b) { b.layers[2].stateMachine = 2; }, "LayerConstant"},
        {"layer's motion set", [](ControllerBuilder& b) { b.layers[2].motionSet = 1; }, "LayerConstant"},
        {"default state", [](ControllerBuilder& b) { b.machines[1].defaultState = 2; }, "StateMachineConstant"},
        {"destination state", [](ControllerBuilder& b) { b.machines[0].anyState[0].destination = 2; },
         "TransitionConstant"},
        {"destination selector",
         [](ControllerBuilder& b) { b.machines[1].states[0].transitions[0].destination = kSelectorStateBase + 2; },
         "TransitionConstant"},
        {"selector's destination", [](ControllerBuilder& b) { b.machines[1].selectors[0].transitions[0].first = 5; },
         "SelectorTransitionConstant"},
        {"trees for the motion sets", [](ControllerBuilder& b) { b.machines[0].states[1].treeIndices = {0}; },
         "StateConstant"},
        {"tree index", [](ControllerBuilder& b) { b.machines[0].states[1].treeIndices = {0, 1}; }, "StateConstant"},
        {"child index", [](ControllerBuilder& b) { b.machines[0].states[0].trees[0][0].children = {1, 3}; },
         "BlendTreeNodeConstant"},
        {"child before its parent", [](ControllerBuilder& b) { b.machines[0].states[0].trees[0][0].children = {0, 1}; },
         "BlendTreeNodeConstant"},
        {"thresholds", [](ControllerBuilder& b) { b.machines[0].states[0].trees[0][0].thresholds = {0.f}; },
         "Blend1dDataConstant"},
        {"direct parameters", [](ControllerBuilder& b) { b.machines[1].states[0].trees[0][0].directIDs = {1}; },
         "BlendDirectDataConstant"},
        {"clip index", [](ControllerBuilder& b) { b.machines[1].states[0].trees[0][2].clipID = 5; },
         "BlendTreeNodeConstant"},
        {"blend type", [](ControllerBuilder& b) { b.machines[1].states[0].trees[0][0].blendType = 5; },
         "BlendTreeNodeConstant"},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a new valid controller, so its damage is the only reason for the
        // expected record name.
        ControllerBuilder builder = RichController();
        c.damage(builder);
        memory::ChainedAllocator allocator;
        EXPECT_STREQ(ValidateControllerConstant(*builder.Build(allocator), 5), c.record) << c.what;
    }

    // Damage the builder cannot make: a neighbour outside the children and a
    // parameter index outside its values.
    memory::ChainedAllocator allocator;
    ControllerConstant& constant = *RichController().Build(allocator);
    const BlendTreeNodeConstant& twoD = *GetStateBlendTree(*constant.m_StateMachineArray[0]->m_StateConstantArray[1], 0)->m_NodeArray[0];
    // The arrays give const access only, hence the casts; the storage belongs to the local
    // allocator. With three children the valid neighbours are 0 to 2, so 3 is the first one
    // outside.
    const_cast<std::uint32_t&>(twoD.m_Blend2dData->m_ChildNeighborListArray[1].m_NeighborArray[0]) = 3;
    EXPECT_STREQ(ValidateControllerConstant(constant, 5), "MotionNeighborList");
    // Each damage is undone before the next, as the validator returns a single name and an earlier
    // fault could hide the one under test.
    const_cast<std::uint32_t&>(twoD.m_Blend2dData->m_ChildNeighborListArray[1].m_NeighborArray[0]) = 0;
    const_cast<std::uint32_t&>(twoD.m_Blend2dData->m_ChildPairVectorCount) = 3; // n, not n squared
    EXPECT_STREQ(ValidateControllerConstant(constant, 5), "Blend2dDataConstant");
    const_cast<std::uint32_t&>(twoD.m_Blend2dData->m_ChildPairVectorCount) = 9;
    // The index counts within the values of the parameter's own type. With a single int only 0 is
    // valid, although there are nine parameters.
    constant.m_Values->m_ValueArray[3].m_Index = 1; // the only int
    const char* detail = nullptr;
    EXPECT_STREQ(ValidateControllerConstant(constant, 5, &detail), "ValueConstant");
    EXPECT_STREQ(detail, "value index (1)");
}

namespace
{
// Stored layouts of older controllers, written by their own routines.
int s_StateVersion = 3;
// Both are read by the default member initializers of OldNode and OldState, so they take effect
// when an object is constructed, not when it is written. They outlive a test, and a test that
// changes them has to put them back.
int s_NodeVersion = 2;

// Adds the level that a pointer takes in the stored tree: a node of type OffsetPtr with a child
// named "data". Without it the stored tree would lack a level that the reader goes through.
template <class T>
struct Boxed
{
    T data;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data, "data");
    }
};

struct OldNode
{
    int version = s_NodeVersion;
    std::vector<std::uint32_t> children;
    std::vector<float> thresholds;
    std::uint32_t clipID = 0;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(children, "m_ChildIndices");
        // Version 1 keeps the thresholds in the node itself. They are expected in the separate 1D
        // blend record after loading.
        if (version == 1)
            transfer.Transfer(thresholds, "m_ChildThresholdArray");
        transfer.Transfer(clipID, "m_ClipID");
    }
};
struct OldTree
{
    std::vector<Boxed<OldNode>> nodes;
    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nodes, "m_NodeArray");
    }
};
struct OldLeaf
{
    // The clip IDs of one motion set. The offset is the number of IDs in the entries before it, so
    // position i in this list stands for clip offset + i.
    std::vector<std::uint32_t> ids;
    std::uint32_t offset = 0;
    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ids, "m_IDArray");
        transfer.Transfer(offset, "m_IndexOffset");
    }
};
// A transition that stores none of its fields.
struct OldTransition
{
    static const char* GetTypeString() { return "TransitionConstant"; }
    // With no field in the stored tree, whatever the loaded transition holds comes from the
    // defaults, which the test checks.
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }
};
struct OldState
{
    int version = s_StateVersion;
    std::vector<Boxed<OldTransition>> transitions;
    std::vector<std::int32_t> indices;
    std::vector<OldLeaf> leaves;
    std::vector<Boxed<OldTree>> trees;
    std::uint32_t id = 0;
    float cycleOffset = 0.f;
    static const char* GetTypeString() { return "StateConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(transitions, "m_TransitionConstantArray");
        transfer.Transfer(indices, "m_BlendTreeConstantIndexArray");
        // Only versions 1 and 2 carry leaf entries. From version 3 on, the clip IDs in the nodes
        // are used as they are.
        if (version <= 2)
            transfer.Transfer(leaves, "m_LeafInfoArray");
        transfer.Transfer(trees, "m_BlendTreeConstantArray");
        // An earlier name; the value is expected in m_PathID after loading.
        transfer.Transfer(id, "m_ID");
        // Written in every version, yet a version 1 load is expected to ignore it and give 0.
        transfer.Transfer(cycleOffset, "m_CycleOffset");
    }
};
struct OldMachine
{
    std::vector<Boxed<OldState>> states;
    std::uint32_t motionSets = 0;
    static const char* GetTypeString() { return "StateMachineConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(states, "m_StateConstantArray");
        transfer.Transfer(motionSets, "m_MotionSetCount");
    }
};
// A parameter without its type.
struct OldValue
{
    std::uint32_t id = 0;
    static const char* GetTypeString() { return "ValueConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_ID");
    }
};
struct OldTable
{
    std::vector<OldValue> values;
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values, "m_ValueArray");
    }
};
struct OldLayer
{
    float weight = 0.f;
    static const char* GetTypeString() { return "LayerConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight, "m_DefaultWeight");
    }
};
struct OldController
{
    std::vector<Boxed<OldLayer>> layers;
    std::vector<Boxed<OldMachine>> machines;
    Boxed<OldTable> values;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The layers are stored under another name than the current m_LayerArray, so they only
        // arrive if the reader maps the names.
        transfer.Transfer(layers, "m_HumanLayerArray");
        transfer.Transfer(machines, "m_StateMachineArray");
        transfer.Transfer(values, "m_Values");
    }
};
struct OldStored
{
    std::uint32_t size = 0;
    OldController controller;
    static const char* GetTypeString() { return "AnimatorController"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(size, "m_ControllerSize");
        transfer.Transfer(controller, "m_Controller");
    }
};

OldStored MakeOld()
{
    OldStored stored;
    stored.controller.layers.push_back({OldLayer{0.75f}});
    stored.controller.values.data.values.push_back({42});
    OldState state;
    state.id = 99;
    state.cycleOffset = 0.7f;
    state.transitions.resize(1);
    state.indices = {0, -1};
    // Clip 9 is listed in both entries and clip 5 in neither, to cover a repeated and an absent
    // ID. The second offset is 2 because the first entry holds two IDs.
    state.leaves = {{{7, 9}, 0}, {{9}, 2}};
    OldTree tree;
    for (std::uint32_t clip : {9u, 7u, 5u})
    {
        OldNode node;
        node.clipID = clip;
        // Set for every version, but OldNode writes them only at version 1. The child indices stay
        // empty, so the loaded child count of 3 can only come from the thresholds.
        node.thresholds = {0.f, 0.5f, 1.f};
        tree.nodes.push_back({node});
    }
    state.trees.push_back({tree});
    OldMachine machine;
    machine.motionSets = 2;
    machine.states.push_back({state});
    stored.controller.machines.push_back({machine});
    return stored;
}

// Builds and writes the layout with the versions set at the time of the call. Two leaf entries
// match the two motion sets; any other count gives a mismatched state.
void LoadOld(Loaded& loaded, std::size_t leafEntries = 2)
{
    OldStored old = MakeOld();
    old.controller.machines[0].data.states[0].data.leaves.resize(leafEntries);
    // Tree and bytes come from the same object, so they agree on the fields that depend on the
    // version.
    TypeTree tree;
    BuildTree(old, tree);
    SafeReadBytes(tree, WriteToBytes(old), loaded.stored);
}
} // namespace

TEST(ControllerConstant, OlderStoredLayoutsLoadIntoTheCurrentOne)
{
    // Registered before the first load, since the reader needs the conversions while it maps the
    // stored fields.
    RegisterControllerConstantConversion();
    RegisterStateConstantConversion();
    Loaded current;
    LoadOld(current);
    const ControllerConstant& c = *current.constant;
    ASSERT_EQ(c.m_LayerCount, 1u);
    EXPECT_EQ(c.m_LayerArray[0]->m_DefaultWeight, 0.75f);
    ASSERT_EQ(c.m_Values->m_Count, 1u);
    EXPECT_EQ(c.m_Values->m_ValueArray[0].m_ID, 42u);
    // The stored parameter has no type, so this is the value an absent type leaves behind.
    EXPECT_EQ(c.m_Values->m_ValueArray[0].m_Type, 10u);
    const StateConstant& state = *c.m_StateMachineArray[0]->m_StateConstantArray[0];
    EXPECT_EQ(state.m_PathID, 99u);
    EXPECT_FLOAT_EQ(state.m_CycleOffset, 0.7f);
    const TransitionConstant& transition = *state.m_TransitionConstantArray[0];
    EXPECT_FLOAT_EQ(transition.m_ExitTime, 0.9f);
    EXPECT_TRUE(transition.m_OrderedInterruption);
    EXPECT_FALSE(transition.m_CanTransitionToSelf);
    EXPECT_EQ(transition.m_ConditionConstantCount, 0u);
    const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[0];
    EXPECT_EQ(tree.m_NodeArray[0]->m_ClipID, 9u);
    // Version 2 nodes store no thresholds, and no empty record is made for them, unlike a node
    // read from a plain stream.
    EXPECT_TRUE(tree.m_NodeArray[0]->m_Blend1dData.IsNull());

    s_StateVersion = 1;
    s_NodeVersion = 1;
    Loaded first;
    LoadOld(first);
    s_StateVersion = 2;
    s_NodeVersion = 2;
    Loaded second;
    LoadOld(second);
    s_StateVersion = 3;
    const StateConstant& one = *first.constant->m_StateMachineArray[0]->m_StateConstantArray[0];
    // The stored value is 0.7, but it does not count in version 1. Version 2 below keeps it.
    EXPECT_EQ(one.m_CycleOffset, 0.f);
    const BlendTreeNodeConstant& thresholds = *one.m_BlendTreeConstantArray[0]->m_NodeArray[0];
    ASSERT_FALSE(thresholds.m_Blend1dData.IsNull());
    ASSERT_EQ(thresholds.m_Blend1dData->m_ChildCount, 3u);
    EXPECT_EQ(thresholds.m_Blend1dData->m_ChildThresholdArray[1], 0.5f);
    const StateConstant& two = *second.constant->m_StateMachineArray[0]->m_StateConstantArray[0];
    EXPECT_FLOAT_EQ(two.m_CycleOffset, 0.7f);
    const BlendTreeConstant& renamed = *two.m_BlendTreeConstantArray[0];
    // Clip 9 becomes 2 + 0 = 2 from the second leaf entry, not 0 + 1 = 1 from the first. Clip 7
    // becomes 0 + 0 = 0, and clip 5, listed nowhere, keeps its ID.
    EXPECT_EQ(renamed.m_NodeArray[0]->m_ClipID, 2u);
    EXPECT_EQ(renamed.m_NodeArray[1]->m_ClipID, 0u);
    EXPECT_EQ(renamed.m_NodeArray[2]->m_ClipID, 5u);

    // Leaf entries that are not one per motion set fail validation.
    s_StateVersion = 2;
    // State version 2 is needed here because version 3 would not write the leaf entries at all.
    // One entry then meets two motion sets.
    Loaded mismatched;
    LoadOld(mismatched, 1);
    s_StateVersion = 3;
    EXPECT_STREQ(ValidateControllerConstant(*mismatched.constant, 10), "StateConstant");
    EXPECT_EQ(ValidateControllerConstant(*second.constant, 10), nullptr);
}

using rotavex::test::CountingAllocator;

TEST(ControllerConstant, ARuntimeBuiltSingleStateConstantIsReleasedWhole)
{
    ControllerBuilder builder;
    builder.parameters = {{1, 1, 0.f}, {2, 6, 1.f}};
    ControllerBuilder::StateMachine machine;
    ControllerBuilder::State state;
    state.trees = {{{.eventID = 1, .children = {1, 2}, .thresholds = {0.f, 1.f}}, {.clipID = 0}, {.clipID = 1}}};
    machine.states = {state};
    builder.machines = {machine};
    builder.layers = {{}};
    CountingAllocator counting;
    // Unlike the chained allocator, this one counts each allocation and release, so every record
    // and array of the constant has to be given back separately.
    ControllerConstant* constant = builder.Build(counting);
    EXPECT_EQ(ValidateControllerConstant(*constant, 2), nullptr);
    // Keeps the comparison below from passing as 0 equals 0.
    EXPECT_GT(counting.allocations, 0);
    DestroySingleStateControllerConstant(constant, counting);
    EXPECT_EQ(counting.releases, counting.allocations);
    // Null has to be accepted and ignored.
    DestroySingleStateControllerConstant(nullptr, counting);
}
