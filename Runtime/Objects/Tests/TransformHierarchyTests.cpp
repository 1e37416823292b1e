// The packed hierarchy storage: building from loaded links, growth and
// subtree moves, scale classification, change dispatch and flushing, and the
// repair of broken loaded links.

#include "Runtime/Objects/Tests/TransformTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Objects/TransformStorage.h"
#include "Runtime/Objects/TransformWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Sets the links as loading leaves them.
void LinkLoaded(Transform* parent, std::initializer_list<Transform*> children)
{
    // Fills both sides of each link directly instead of through SetParent, so no hierarchy storage
    // is made or changed here. The order of the children given becomes the sibling order.
    for (Transform* child : children)
    {
        parent->GetChildrenInternal().push_back(child);
        child->SetParentInternal(parent);
    }
}

std::vector<int> ToVector(const std::int32_t* values, int count)
{
    return std::vector<int>(values, values + count);
}

std::vector<int> FreeList(const TransformHierarchy& hierarchy)
{
    // Follows the free chain through nextIndices until -1. The order is kept because the detach
    // test checks where newly freed slots enter the chain.
    std::vector<int> slots;
    for (int slot = hierarchy.firstFreeIndex; slot != -1; slot = hierarchy.nextIndices[slot])
        slots.push_back(slot);
    return slots;
}

// Adds a compact view of what m_Bridge recorded. The bridge gathers messages across calls, so a
// test clears them just before the action it checks.
class TransformHierarchyTest : public TransformTest
{
protected:
    // The masks of "OnTransformChanged" per receiver, in delivery order.
    std::vector<std::pair<const Transform*, int>> ChangeMasks() const
    {
        std::vector<std::pair<const Transform*, int>> masks;
        for (const RecordedMessage& message : m_Bridge.Messages("OnTransformChanged"))
            masks.emplace_back(message.receiver, message.value);
        return masks;
    }
};
} // namespace

// Slots follow a walk that visits a node, then its children in list order, and not the order of
// creation: C is made after B, yet takes slot 2 while B takes slot 3.
TEST_F(TransformHierarchyTest, BuildingFiveLoadedTransformsGivesDepthFirstSlots)
{
    Transform* root = NewLoadedTransform("root");
    Transform* a = NewLoadedTransform("A");
    Transform* b = NewLoadedTransform("B");
    Transform* c = NewLoadedTransform("C");
    Transform* d = NewLoadedTransform("D");
    LinkLoaded(root, {a, b});
    LinkLoaded(a, {c});
    LinkLoaded(b, {d});
    // These values wait in the transform itself until the build copies them into slot 2, where the
    // checks at the end read them back.
    c->SetSerializedLocalValues(Vector3f(1, 2, 3), Quaternionf::identity, Vector3f(2, 2, 2));

    // Any transform of the tree builds the whole tree.
    c->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    const TransformHierarchy& hierarchy = *root->GetTransformAccess().hierarchy;
    // A build from loaded links reserves exactly one slot per transform, which is why the free
    // list is empty further down.
    EXPECT_EQ(hierarchy.capacity, 5u);
    const Transform* expectedBySlot[] = {root, a, c, b, d};
    for (int slot = 0; slot < 5; ++slot)
    {
        EXPECT_EQ(hierarchy.transforms[slot], expectedBySlot[slot]) << slot;
        EXPECT_EQ(expectedBySlot[slot]->GetTransformAccess().hierarchy, &hierarchy) << slot;
        EXPECT_EQ(expectedBySlot[slot]->GetTransformAccess().index, slot) << slot;
        EXPECT_EQ(hierarchy.hasChangedFlags[slot], 1) << slot;
    }
    // A deep count includes the node itself: 5 for the root, 2 for A with C below it, 1 for a
    // leaf.
    EXPECT_EQ(std::vector<int>(hierarchy.deepChildCounts, hierarchy.deepChildCounts + 5),
              (std::vector<int>{5, 2, 1, 2, 1}));
    // Parents are named by slot: D in slot 4 has parent 3, which is B.
    EXPECT_EQ(ToVector(hierarchy.parentIndices, 5), (std::vector<int>{-1, 0, 1, 0, 3}));
    EXPECT_EQ(SequenceSlots(hierarchy), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(hierarchy.firstFreeIndex, -1);
    EXPECT_EQ(c->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(hierarchy.transformTypes[2], kUniformScaleTransform);
    // Loading sets the changed flags above but sends no message.
    EXPECT_TRUE(m_Bridge.messages.empty());
}

TEST_F(TransformHierarchyTest, ScaleClassification)
{
    struct Case
    {
        const char* name;
        Vector3f scale;
        TransformType expected;
    };
    // An odd number of negative components adds the mirror bit, so three mirrored axes have it and
    // two do not. Equal negative components still count as non-uniform. The sign has to come from
    // the sign bit, as -0.0f < 0 is false and the last case would otherwise lose its mirroring.
    const Case kCases[] = {
        {"identity", {1, 1, 1}, kNoScaleTransform},
        {"within tolerance of one", {1, 1, 1.00005f}, kNoScaleTransform},
        {"uniform", {2, 2, 2}, kUniformScaleTransform},
        {"one component at one", {2, 2, 1.00005f}, kNonUniformScaleTransform},
        {"non-uniform", {1, 2, 1}, kNonUniformScaleTransform},
        {"all mirrored", {-1, -1, -1}, kNonUniformScaleTransform | kOddNegativeScaleTransform},
        {"two mirrored", {-1, -1, 1}, kNonUniformScaleTransform},
        {"negative zero mirrors", {-0.0f, 0, 0}, kNonUniformScaleTransform | kOddNegativeScaleTransform},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ComputeTransformType(c.scale), c.expected) << c.name;

    // Mirroring combines by parity, 1 and 2 by or.
    Transform* mirrored = NewTransform("mirrored");
    mirrored->SetLocalScaleAndNotify(Vector3f(-1, -1, -1));
    Transform* uniform = NewChild(mirrored, "uniform");
    uniform->SetLocalScaleAndNotify(Vector3f(2, 2, 2));
    // The type takes in the ancestors: the parent's non-uniform class outweighs this node's own
    // uniform scale, and its mirror bit is passed on.
    EXPECT_EQ(uniform->GetTransformType(), 6);
    Transform* mirroredAgain = NewChild(uniform, "mirroredAgain");
    mirroredAgain->SetLocalScaleAndNotify(Vector3f(1, 1, -1));
    // A second odd mirroring below the first cancels it, so the non-uniform class is left without
    // the mirror bit.
    EXPECT_EQ(mirroredAgain->GetTransformType(), kNonUniformScaleTransform);
}

// A hierarchy built from loaded links has no spare slot, so the first attach has to move it to
// larger storage. Three nodes plus one newcomer need 4, and twice that gives 8.
TEST_F(TransformHierarchyTest, AttachingToAFullHierarchyDoublesTheNeededCapacity)
{
    Transform* root = NewLoadedTransform("root");
    Transform* a = NewLoadedTransform("A");
    Transform* b = NewLoadedTransform("B");
    LinkLoaded(root, {a, b});
    root->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    ASSERT_EQ(root->GetTransformAccess().hierarchy->capacity, 3u);
    // Set before the growth, so the check below shows that live values are carried over to the new
    // storage.
    a->SetLocalPositionAndNotify(Vector3f(5, 0, 0));

    Transform* single = NewTransform("single");
    single->SetLocalPositionAndNotify(Vector3f(0, 7, 0));
    ASSERT_TRUE(single->SetParent(a, TransformParentMode::LocalPositionStays));

    // Fetched after SetParent, since the attach replaces the storage and a reference taken earlier
    // could dangle.
    const TransformHierarchy& hierarchy = *root->GetTransformAccess().hierarchy;
    EXPECT_EQ(hierarchy.capacity, 2u * (3u + 1u));
    EXPECT_EQ(hierarchy.deepChildCounts[0], 4u);
    EXPECT_EQ(single->GetTransformAccess().hierarchy, &hierarchy);
    EXPECT_EQ(a->GetLocalPosition(), Vector3f(5, 0, 0));
    // The local (0, 7, 0) is kept and now counts from a's (5, 0, 0).
    EXPECT_EQ(single->GetPosition(), Vector3f(5, 7, 0));
    ExpectHierarchyConsistent(*root);
}

TEST_F(TransformHierarchyTest, DetachingASubtreeGivesItAnExactHierarchyAndFreesTheSlots)
{
    Transform* root = NewTransform("root");
    Transform* first = NewChild(root, "first");
    Transform* moved = NewChild(root, "moved");
    Transform* movedA = NewChild(moved, "movedA");
    Transform* movedB = NewChild(moved, "movedB");
    Transform* last = NewChild(root, "last");
    // This reference is used after the detach as well, which works because the tree left behind
    // keeps its storage: its capacity is checked to be unchanged.
    const TransformHierarchy& old = *root->GetTransformAccess().hierarchy;
    const std::uint32_t oldCapacity = old.capacity;
    // The free chain and the moved slots have to be noted before the detach, which changes both.
    const std::vector<int> oldFree = FreeList(old);
    const std::vector<int> movedSlots = {moved->GetTransformAccess().index, movedA->GetTransformAccess().index,
                                         movedB->GetTransformAccess().index};

    ASSERT_TRUE(moved->SetParent(nullptr, TransformParentMode::LocalPositionStays));

    const TransformHierarchy& detached = *moved->GetTransformAccess().hierarchy;
    EXPECT_NE(&detached, &old);
    // One slot each for moved, movedA and movedB: a detached subtree gets no spare room, unlike a
    // tree that grows by an attach.
    EXPECT_EQ(detached.capacity, 3u);
    EXPECT_EQ(moved->GetTransformAccess().index, 0);
    EXPECT_EQ(old.capacity, oldCapacity);
    // The freed slots go to the front of the chain in subtree order, ahead of those that were free
    // before.
    std::vector<int> expectedFree = movedSlots;
    expectedFree.insert(expectedFree.end(), oldFree.begin(), oldFree.end());
    EXPECT_EQ(FreeList(old), expectedFree);
    // Six nodes less the three that left.
    EXPECT_EQ(old.deepChildCounts[0], 3u);
    ExpectHierarchyConsistent(*root);
    ExpectHierarchyConsistent(*moved);
    EXPECT_EQ(first->GetParent(), root);
    EXPECT_EQ(last->GetParent(), root);
}

TEST_F(TransformHierarchyTest, DispatchMasksPropagateDownTheSubtree)
{
    // root -> parent -> {child -> grandchild, quiet -> quietChild}; "quiet"
    // takes no interest but still passes the bits on. Made in sequence
    // order, the subtree lies in slot order; with the grandchild made last,
    // its walk must follow the links.
    for (const bool grandchildLast : {false, true})
    {
        // A fresh tree for each pass. Making the grandchild last places it behind quietChild in
        // the slots, while in the sequence it still comes right after child; the expected delivery
        // order is therefore the same in both passes.
        Transform* root = NewTransform("root");
        Transform* parent = NewChild(root, "parent");
        Transform* child = NewChild(parent, "child");
        Transform* grandchild = grandchildLast ? nullptr : NewChild(child, "grandchild");
        Transform* quiet = NewChild(parent, "quiet");
        Transform* quietChild = NewChild(quiet, "quietChild");
        if (grandchildLast)
            grandchild = NewChild(child, "grandchild");
        // Makes these five listeners. quiet is left out, so no expected list names it.
        for (Transform* t : {root, parent, child, grandchild, quietChild})
            t->SupportedMessagesDidChange(8);
        TransformHierarchy& hierarchy = *root->GetTransformAccess().hierarchy;
        const TransformAccess parentAccess = parent->GetTransformAccess();
        // Five nodes, from parent to quietChild. The check makes sure that the two passes really
        // exercise the two kinds of layout.
        ASSERT_EQ(TransformHierarchy::IsSubtreeInSlotOrder(hierarchy, parentAccess.index, 5), !grandchildLast);

        struct Case
        {
            const char* name;
            // A deferred change left on the child first (0: none).
            TransformChangeMask childPending;
            TransformChangeMask dispatched;
            std::vector<std::pair<const Transform*, int>> expected;
        };
        // A descendant's mask gets 0x10 on top of the bits passed down, so 0x01 arrives as 0x11. A
        // scale change 0x08 also moves what lies below, adding 0x01. The child with its own
        // pending rotation 0x02 gets 0x08 + 0x02 + 0x01 = 0x0B without the 0x10, and its rotation
        // travels on, giving the grandchild 0x1B.
        const Case kCases[] = {
            {"plain position change",
             0,
             kPositionChanged,
             {{parent, 0x01}, {child, 0x11}, {grandchild, 0x11}, {quietChild, 0x11}}},
            {"child had a change of its own",
             kRotationChanged,
             kScaleChanged,
             {{parent, 0x08}, {child, 0x0B}, {grandchild, 0x1B}, {quietChild, 0x19}}},
            {"bits beyond the pending byte travel in the mask only",
             0,
             kParentChanged | kScaleChangeMask,
             {{parent, 0x4B}, {child, 0x5B}, {grandchild, 0x5B}, {quietChild, 0x5B}}},
        };
        for (const Case& c : kCases)
        {
            m_Bridge.messages.clear();
            // The setter without AndNotify leaves a pending bit and sends nothing, so the dispatch
            // below has to merge that bit in.
            if (c.childPending == kRotationChanged)
                child->SetLocalRotation(EulerToQuaternion(Vector3f(0.5f, 0, 0)));
            parent->SendTransformChanged(c.dispatched);
            EXPECT_EQ(ChangeMasks(), c.expected) << c.name << " " << grandchildLast;
            // A dispatch uses up the pending bits of listeners and quiet nodes alike. A bit left
            // behind would leak into the next case, which shares this tree.
            for (int slot : SequenceSlots(hierarchy))
                EXPECT_EQ(hierarchy.pendingChangeMasks[slot], 0) << c.name << " slot " << slot;
        }

        // The has-changed flags of the subtree, and of nothing else.
        std::memset(hierarchy.hasChangedFlags, 0, hierarchy.capacity);
        // All flags were zeroed over the full capacity just before, so a flag found set below
        // comes from this call. quiet is expected to be set too: the flag does not depend on
        // interest.
        TransformHierarchy::SetHasChangedDeep(hierarchy, parentAccess.index);
        for (const Transform* t : {root, parent, child, grandchild, quiet, quietChild})
            EXPECT_EQ(t->GetHasChanged(), t != root) << t->GetName() << " " << grandchildLast;
        m_Bridge.messages.clear();
    }
}

TEST_F(TransformHierarchyTest, ASubtreeAcrossInterestWordsReachesExactlyItsListeners)
{
    // root -> parent -> children: the parent's subtree starts at slot 1 and
    // ends inside a word or on a word's end; every third child listens.
    for (const int children : {62, 69})
    {
        // The root listens but lies above the dispatch, so it must be missing from the result.
        // With 62 children the subtree covers slots 1 to 63 and ends on a 64-slot boundary; with
        // 69 it covers slots 1 to 70 and ends past one.
        Transform* root = NewTransform("root");
        root->SupportedMessagesDidChange(8);
        Transform* parent = NewChild(root, "parent");
        parent->SupportedMessagesDidChange(8);
        // The parent is the origin of the change, so its mask lacks the through-ancestor bit that
        // each listening child gets.
        std::vector<std::pair<const Transform*, int>> expected = {{parent, kPositionChanged}};
        for (int i = 0; i < children; ++i)
        {
            Transform* child = NewChild(parent, "child");
            if (i % 3 == 0)
            {
                child->SupportedMessagesDidChange(8);
                expected.emplace_back(child, kPositionChanged | kChangedThroughAncestor);
            }
        }
        // A transform after the subtree that listens is not reached.
        NewChild(root, "after")->SupportedMessagesDidChange(8);
        TransformHierarchy& hierarchy = *root->GetTransformAccess().hierarchy;
        // The expected slot range depends on this: the parent in slot 1 and its children directly
        // behind it, children + 1 nodes in all.
        ASSERT_TRUE(TransformHierarchy::IsSubtreeInSlotOrder(hierarchy, 1, std::uint32_t(children + 1)));

        m_Bridge.messages.clear();
        parent->SendTransformChanged(kPositionChanged);
        EXPECT_EQ(ChangeMasks(), expected) << children;
        for (int slot : SequenceSlots(hierarchy))
            EXPECT_EQ(hierarchy.pendingChangeMasks[slot], 0) << children << " slot " << slot;
        m_Bridge.messages.clear();
    }
}

TEST_F(TransformHierarchyTest, ABatchOfChangeNoticesSendsWhatOneNoticeEachWould)
{
    // Leaves with and without interest, a parent whose quiet child listens,
    // a transform under another of the batch, and a null entry; each with a
    // deferred change left on it first.
    Transform* root = NewTransform("root");
    Transform* quietLeaf = NewChild(root, "quietLeaf");
    Transform* listeningLeaf = NewChild(root, "listeningLeaf");
    Transform* parent = NewChild(root, "parent");
    Transform* below = NewChild(parent, "below");
    Transform* belowChild = NewChild(below, "belowChild");
    for (Transform* t : {listeningLeaf, parent, belowChild})
        t->SupportedMessagesDidChange(8);
    // below lies under parent, so belowChild is reached through both entries. A batch that merged
    // the two would send less than the single notices do.
    Transform* const batch[] = {quietLeaf, parent, nullptr, listeningLeaf, below};
    const TransformHierarchy& hierarchy = *root->GetTransformAccess().hierarchy;

    // Indexed by the pass: [0] holds the single notices and [1] the batch.
    std::vector<std::pair<const Transform*, int>> sent[2];
    std::vector<int> pending[2];
    for (const bool batched : {false, true})
    {
        // The passes need different values, because storing an equal value is dropped and would
        // leave nothing pending. The first pass stores 2 to 6 and the second 3 to 7.
        float step = batched ? 2.0f : 1.0f;
        for (Transform* t : {quietLeaf, listeningLeaf, parent, below, belowChild})
            t->SetLocalPosition(Vector3f(step += 1.0f, 0, 0));
        below->SetLocalRotation(EulerToQuaternion(Vector3f(0, step, 0)));
        m_Bridge.messages.clear();
        const TransformChangeMask mask = kPositionChanged | kRotationChanged | 32;
        if (batched)
        {
            Transform::SendTransformChanged(batch, std::size(batch), mask);
        }
        else
        {
            for (Transform* t : batch)
                if (t != nullptr)
                    t->SendTransformChanged(mask);
        }
        sent[batched] = ChangeMasks();
        for (int slot : SequenceSlots(hierarchy))
            pending[batched].push_back(hierarchy.pendingChangeMasks[slot]);
    }
    // Without this, two passes that both sent nothing would count as equal.
    EXPECT_FALSE(sent[0].empty());
    EXPECT_EQ(sent[1], sent[0]);
    EXPECT_EQ(pending[1], pending[0]);
}

TEST_F(TransformHierarchyTest, ABatchClearsTheQuietLeafAfterAHandlerGrewTheHierarchy)
{
    // The first notice's handler adds enough children to move the tree to
    // larger storage: the quiet leaf after it is cleared where it lives now.
    Transform* root = NewTransform("root");
    Transform* listening = NewChild(root, "listening");
    Transform* quiet = NewChild(root, "quiet");
    listening->SupportedMessagesDidChange(8);
    // Both stores leave a pending bit. The one on quiet is what the batch must still clear after
    // the tree has moved.
    listening->SetLocalPosition(Vector3f(1, 0, 0));
    quiet->SetLocalPosition(Vector3f(2, 0, 0));
    bool grown = false;
    // The flag is set before the children are made, so a message raised while they are being added
    // returns at once instead of adding 64 more.
    m_Bridge.onMessage = [&](const Transform&, const char*) {
        if (grown)
            return;
        grown = true;
        for (int i = 0; i < 64; ++i)
            NewChild(root, "added");
    };
    Transform* const batch[] = {listening, quiet};
    Transform::SendTransformChanged(batch, std::size(batch), kPositionChanged);
    // The lambda refers to locals of this test, so it must not stay installed once they are gone.
    m_Bridge.onMessage = nullptr;

    ASSERT_TRUE(grown);
    // Looked up again after the batch: the storage and the slot index have to be the current ones.
    const TransformHierarchy& hierarchy = *quiet->GetTransformAccess().hierarchy;
    EXPECT_EQ(hierarchy.pendingChangeMasks[quiet->GetTransformAccess().index], 0);
    ExpectHierarchyConsistent(*root);
}

TEST_F(TransformHierarchyTest, UnchangedValuesMarkAndSendNothing)
{
    Transform* root = NewTransform("root");
    Transform* child = NewChild(root, "child");
    root->SupportedMessagesDidChange(8);
    child->SupportedMessagesDidChange(8);
    // A rotation whose normalisation is exact.
    root->SetLocalTRSAndNotify(Vector3f(1, 2, 3), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), Vector3f(2, 2, 2));
    // The setup above set the flags and sent messages; both are cleared, so that whatever shows up
    // later comes from the stores under test.
    root->SetHasChanged(false);
    child->SetHasChanged(false);
    m_Bridge.messages.clear();

    root->SetLocalPositionAndNotify(Vector3f(1, 2, 3));
    root->SetLocalRotationAndNotify(root->GetLocalRotation());
    root->SetLocalScaleAndNotify(Vector3f(2, 2, 2));
    root->SetLocalPosition(Vector3f(1, 2, 3));
    // At a root the world position is the local one, so writing it back stores an equal value.
    root->SetPosition(root->GetPosition());
    // The deferred store two lines up would send nothing by itself. Flushing shows that it left no
    // pending change either.
    FlushPendingTransformChanges(*root);

    EXPECT_TRUE(m_Bridge.messages.empty());
    EXPECT_FALSE(root->GetHasChanged());
    EXPECT_FALSE(child->GetHasChanged());

    // A real change marks the whole subtree.
    root->SetLocalPosition(Vector3f(1, 2, 4));
    // The flags are set by the store itself, for the node and for those below it, with no flush in
    // between.
    EXPECT_TRUE(root->GetHasChanged());
    EXPECT_TRUE(child->GetHasChanged());
}

// Runs once on each side of the limit. Each node listens, so the number of messages equals the
// number of nodes.
TEST_F(TransformHierarchyTest, DispatchBufferMovesToTempAllocBeyond124Nodes)
{
    for (const int nodes : {124, 125})
    {
        Transform* root = NewTransform("root");
        root->SupportedMessagesDidChange(8);
        for (int i = 1; i < nodes; ++i)
            NewChild(root, "child")->SupportedMessagesDidChange(8);

        StackAllocator* stack = GetCurrentThreadStack();
        const std::uint64_t before = stack->GetUsedBytes();
        std::uint64_t during = 0;
        // The buffer lives only while the dispatch runs, so the stack use has to be sampled from
        // inside a message.
        m_Bridge.onMessage = [&](const Transform&, const char*) { during = stack->GetUsedBytes(); };
        root->SendTransformChanged(kPositionChanged);
        m_Bridge.onMessage = nullptr;

        EXPECT_EQ(m_Bridge.Messages("OnTransformChanged").size(), static_cast<std::size_t>(nodes));
        if (nodes <= 124)
        {
            // Up to 124 nodes the thread's stack allocator is not drawn on at all.
            EXPECT_EQ(during, before) << nodes;
        }
        else
        {
            // At least 16 bytes per node: 125 x 16 = 2000 bytes more than before the call.
            EXPECT_GE(during, before + static_cast<std::uint64_t>(nodes) * 16u) << nodes;
        }
        // Whatever was taken is given back by the time the dispatch returns.
        EXPECT_EQ(stack->GetUsedBytes(), before) << nodes;
        m_Bridge.messages.clear();
    }
}

TEST_F(TransformHierarchyTest, FlushDeliversPendingChangesOncePerSubtree)
{
    Transform* root = NewTransform("root");
    Transform* a = NewChild(root, "a");
    Transform* b = NewChild(a, "b");
    Transform* c = NewChild(root, "c");
    // Neither listens: a leaf and a parent of a listening leaf.
    Transform* quiet = NewChild(root, "quiet");
    Transform* quietParent = NewChild(root, "quietParent");
    Transform* heard = NewChild(quietParent, "heard");
    for (Transform* t : {root, a, b, c, heard})
        t->SupportedMessagesDidChange(8);
    m_Bridge.messages.clear();

    // These setters only mark changes as pending; the messages wait for the flush.
    a->SetLocalPosition(Vector3f(1, 0, 0));
    b->SetLocalRotation(EulerToQuaternion(Vector3f(0, 1, 0)));
    c->SetLocalScale(Vector3f(3, 3, 3));
    quiet->SetLocalPosition(Vector3f(0, 1, 0));
    quietParent->SetLocalPosition(Vector3f(0, 2, 0));
    EXPECT_TRUE(m_Bridge.messages.empty());

    FlushPendingTransformChanges(*root);
    // b gets one message that joins its own rotation 0x02 with the position 0x01 from a, and no
    // through-ancestor bit because it had a change of its own. heard did not change itself, so it
    // gets that bit. The root has no pending change and hears nothing.
    EXPECT_EQ(ChangeMasks(), (std::vector<std::pair<const Transform*, int>>{
                                 {a, 0x01}, {b, 0x03}, {c, 0x08}, {heard, 0x01 | kChangedThroughAncestor}}));
    // The quiet nodes must be cleared as well, although no message was sent to them.
    for (const Transform* t : {quiet, quietParent, heard})
        EXPECT_EQ(t->GetTransformAccess().hierarchy->pendingChangeMasks[t->GetTransformAccess().index], 0);

    m_Bridge.messages.clear();
    // A second flush finds nothing left, so a change is delivered once.
    FlushPendingTransformChanges(*root);
    EXPECT_TRUE(m_Bridge.messages.empty());
}

// A whole hierarchy's flush whose pending nodes are all leaves nobody
// listens to only clears their bits; one pending node that is not (here a
// parent of a listener) brings back the walk in sequence order.
TEST_F(TransformHierarchyTest, FlushOfAHierarchyOfQuietLeavesOnlyClearsTheirBits)
{
    Transform* root = NewTransform("root");
    std::vector<Transform*> leaves;
    // These leaves never become listeners. The root does, but a change in a leaf does not travel
    // upwards.
    for (int i = 0; i < 11; ++i)
        leaves.push_back(NewChild(root, "leaf"));
    Transform* parent = NewChild(root, "parent");
    Transform* heard = NewChild(parent, "heard");
    for (Transform* t : {root, heard})
        t->SupportedMessagesDidChange(8);
    m_Bridge.messages.clear();
    const auto pending = [](const Transform* t) {
        return t->GetTransformAccess().hierarchy->pendingChangeMasks[t->GetTransformAccess().index];
    };

    for (Transform* leaf : leaves)
        leaf->SetLocalPosition(Vector3f(1, 0, 0));
    FlushPendingTransformChanges(*root);
    EXPECT_TRUE(m_Bridge.messages.empty());
    for (const Transform* leaf : leaves)
        EXPECT_EQ(pending(leaf), 0);

    // A value other than the (1, 0, 0) stored above, or the store would be dropped and the leaf
    // would not be pending.
    leaves[3]->SetLocalPosition(Vector3f(2, 0, 0));
    parent->SetLocalPosition(Vector3f(0, 1, 0));
    FlushPendingTransformChanges(*root);
    // The walk passes leaves[3] as well, but it has no listener, so heard's message is the only
    // one.
    EXPECT_EQ(ChangeMasks(),
              (std::vector<std::pair<const Transform*, int>>{{heard, 0x01 | kChangedThroughAncestor}}));
    for (const Transform* t : {leaves[3], parent, heard})
        EXPECT_EQ(pending(t), 0);
}

// The same over hierarchies wider than the slots tested at once: a leaf
// that is listened to, wherever its slot lies, brings back the walk.
TEST_F(TransformHierarchyTest, FlushOfAWideHierarchyFindsAListenedLeafInAnySlot)
{
    // With the root these are trees of 16, 24 and 46 nodes.
    for (const int leafCount : {15, 23, 45})
        for (const bool lastSlot : {false, true})
        {
            SCOPED_TRACE(testing::Message() << leafCount << " leaves, " << (lastSlot ? "the last" : "the first"));
            Transform* root = NewTransform("root");
            std::vector<Transform*> leaves;
            for (int i = 0; i < leafCount; ++i)
                leaves.push_back(NewChild(root, "leaf"));
            // Taken once all leaves are attached: attaching may move the tree to new storage.
            const TransformHierarchy& hierarchy = *root->GetTransformAccess().hierarchy;
            ASSERT_GE(hierarchy.capacity, 16u);
            const auto slotOf = [](const Transform* t) { return t->GetTransformAccess().index; };
            // Chosen by slot index and not by order of creation, because the scan under test goes
            // by slots.
            Transform* heard = lastSlot ? *std::max_element(leaves.begin(), leaves.end(),
                                                            [&](auto* a, auto* b) { return slotOf(a) < slotOf(b); })
                                        : *std::min_element(leaves.begin(), leaves.end(),
                                                            [&](auto* a, auto* b) { return slotOf(a) < slotOf(b); });
            heard->SupportedMessagesDidChange(8);
            m_Bridge.messages.clear();

            for (Transform* leaf : leaves)
                leaf->SetLocalPosition(Vector3f(1, 0, 0));
            FlushPendingTransformChanges(*root);
            // One message although each leaf had changed. The leaf's own change carries no
            // through-ancestor bit.
            EXPECT_EQ(ChangeMasks(), (std::vector<std::pair<const Transform*, int>>{{heard, 0x01}}));
            for (const Transform* leaf : leaves)
                EXPECT_EQ(hierarchy.pendingChangeMasks[slotOf(leaf)], 0);
        }
}

TEST_F(TransformHierarchyTest, FinishLoadWithModeDefaultStoresAndDispatchesTheSerializedValues)
{
    Transform* root = NewTransform("root");
    root->SupportedMessagesDidChange(8);
    root->SetHasChanged(false);
    // Changes the serialized copy only; the live values stay as they are until FinishLoad stores
    // them.
    root->SetSerializedLocalValues(Vector3f(4, 5, 6), Quaternionf::identity, Vector3f(1, 1, 1));

    root->FinishLoad(AwakeFromLoadMode::Default);

    EXPECT_EQ(root->GetLocalPosition(), Vector3f(4, 5, 6));
    EXPECT_TRUE(root->GetHasChanged());
    // 0x8B contains the position 0x01, rotation 0x02 and scale 0x08 bits. Building from a file, by
    // contrast, sends no message.
    EXPECT_EQ(ChangeMasks(), (std::vector<std::pair<const Transform*, int>>{{root, 0x8B}}));
}

TEST_F(TransformHierarchyTest, CyclicLoadedLinksAreCutAndReported)
{
    struct Case
    {
        const char* name;
        // Links by index: fathers[i] is the father of transform i (-1 none).
        std::vector<int> fathers;
        // Transform that finishes loading first.
        int start;
        // Transform that becomes the root.
        int expectedRoot;
    };
    // The climb goes from the starting transform to its father and on, and the first one met twice
    // loses its father. In the third case it runs 0, 1, 2, 3 and back to 1, so 1 becomes the root
    // with 0 and 3 as its children.
    const Case kCases[] = {
        {"own parent", {0}, 0, 0},
        {"two transforms", {1, 0}, 0, 0},
        {"cycle above the loaded transform", {1, 2, 3, 1}, 0, 1},
        {"long cycle", {1, 2, 3, 4, 5, 6, 0}, 3, 3},
    };
    for (const Case& c : kCases)
    {
        std::vector<Transform*> transforms;
        for (std::size_t i = 0; i < c.fathers.size(); ++i)
            transforms.push_back(NewLoadedTransform("t"));
        for (std::size_t i = 0; i < c.fathers.size(); ++i)
            LinkLoaded(transforms[c.fathers[i]], {transforms[i]});

        // A new capture for each case, begun after the links are made, so the single entry
        // expected below belongs to this load.
        ScopedLogCapture capture;
        transforms[c.start]->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

        EXPECT_EQ(capture.GetEntries().size(), 1u) << c.name;
        EXPECT_TRUE(capture.Contains("form a cycle")) << c.name;
        Transform* root = transforms[c.expectedRoot];
        EXPECT_EQ(root->GetParent(), nullptr) << c.name;
        for (Transform* t : transforms)
        {
            // Cutting one link must not lose any transform: all of them end up in the one
            // hierarchy, below the new root.
            EXPECT_EQ(t->GetTransformAccess().hierarchy, root->GetTransformAccess().hierarchy) << c.name;
            // The loop includes the root, as IsChildOf is also true for the transform itself.
            EXPECT_TRUE(t->IsChildOf(root)) << c.name;
        }
        ExpectHierarchyConsistent(*root);
    }
}

TEST_F(TransformHierarchyTest, InconsistentLoadedChildrenAreDroppedWhenBuilding)
{
    // a lists root as its child although root has no father: a loop through
    // the children lists only.
    Transform* root = NewLoadedTransform("root");
    Transform* a = NewLoadedTransform("a");
    Transform* b = NewLoadedTransform("b");
    LinkLoaded(root, {a});
    // Following the children lists alone would go from root to a and back to root without end. The
    // build has to drop this entry, since root does not name a as its father.
    a->GetChildrenInternal().push_back(root);
    // b names a as its father but a does not list it; a also lists a child
    // that could not be loaded.
    b->SetParentInternal(a);
    a->GetChildrenInternal().push_back(nullptr);

    ScopedLogCapture capture;
    // Loading starts at b, which is reachable only through its father link, so the build must
    // climb from b to a to root before it goes down the lists.
    b->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    EXPECT_TRUE(capture.Contains("CheckConsistency: Transform child has another parent"));
    EXPECT_TRUE(capture.Contains("CheckConsistency: Transform child can't be loaded"));
    EXPECT_EQ(a->GetChildrenCount(), 1u);
    // The two bad entries are gone from a's list, and b, which was missing, has been added.
    EXPECT_EQ(a->GetChild(0), b);
    EXPECT_EQ(root->GetTransformAccess().hierarchy->deepChildCounts[0], 3u);
    ExpectHierarchyConsistent(*root);
}

TEST_F(TransformHierarchyTest, LoadedChildJoinsAFinishedTreeKeepingItsValues)
{
    Transform* root = NewTransform("root");
    root->SetLocalPositionAndNotify(Vector3f(1, 0, 0));
    root->SetHasChanged(false);
    Transform* loaded = NewLoadedTransform("loaded");
    loaded->SetSerializedLocalValues(Vector3f(0, 2, 0), Quaternionf::identity, Vector3f(1, 1, 1));
    // Only the child's side of the link was loaded.
    loaded->SetParentInternal(root);

    // The father already has live storage, so the loaded transform joins that tree.
    loaded->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    // The missing half of the link was filled in on the father's side.
    EXPECT_EQ(root->GetChildrenCount(), 1u);
    EXPECT_EQ(loaded->GetPosition(), Vector3f(1, 2, 0));
    // Taking in a loaded child marks the child as changed but leaves the father's flag alone.
    EXPECT_FALSE(root->GetHasChanged());
    EXPECT_TRUE(loaded->GetHasChanged());
    ExpectHierarchyConsistent(*root);
}

TEST_F(TransformHierarchyTest, DeepChainsBuildAndConvertWithoutRecursion)
{
    // Deep enough that walks using one call per level would put thousands of frames on the call
    // stack.
    constexpr int kDepth = 3000;
    std::vector<Transform*> chain;
    for (int i = 0; i < kDepth; ++i)
    {
        chain.push_back(NewLoadedTransform("n"));
        chain.back()->SetSerializedLocalValues(Vector3f(1, 0, 0), Quaternionf::identity, Vector3f(1, 1, 1));
        if (i > 0)
            LinkLoaded(chain[i - 1], {chain[i]});
    }
    Transform* leaf = chain.back();
    // Started from the leaf, so the build first has to climb 2999 links to find the root.
    leaf->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    EXPECT_EQ(leaf->GetDepth(), kDepth - 1);
    // Each of the 3000 nodes adds 1 along x. Whole numbers of this size are exact in float, so the
    // comparison can be exact.
    EXPECT_EQ(leaf->GetPosition(), Vector3f(kDepth, 0, 0));
    // 3002 less the leaf's 3000 leaves 2.
    EXPECT_EQ(leaf->InverseTransformPoint(Vector3f(kDepth + 2, 0, 0)), Vector3f(2, 0, 0));
    EXPECT_EQ(chain[0]->GetTransformAccess().hierarchy->deepChildCounts[0], static_cast<std::uint32_t>(kDepth));
}

TEST_F(TransformHierarchyTest, DissolvingGivesTheValuesBackAndRebuildingRestoresThem)
{
    Transform* root = NewTransform("root");
    Transform* child = NewChild(root, "child");
    child->SetLocalTRSAndNotify(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0, 0.5f, 0)), Vector3f(1, 2, 3));

    // Called on the child, yet the whole tree is dissolved, the root included.
    DissolveTransformHierarchy(*child);
    EXPECT_FALSE(root->HasHierarchy());
    EXPECT_FALSE(child->HasHierarchy());
    // The live values went back into the serialized fields, which is where the rebuild below takes
    // them from.
    EXPECT_EQ(child->GetSerializedLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(child->GetSerializedLocalScale(), Vector3f(1, 2, 3));

    BuildTransformHierarchy(*root);
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(1, 2, 3));
    // Position and scale must come back exactly, while the rotation is compared within a
    // tolerance.
    EXPECT_TRUE(NearlyEqual(child->GetLocalRotation(), EulerToQuaternion(Vector3f(0, 0.5f, 0))));
    ExpectHierarchyConsistent(*root);
}

TEST_F(TransformHierarchyTest, ClonedNodesGetTheirLinksFromTheSourceTree)
{
    Transform* source = NewTransform("source");
    Transform* sourceA = NewChild(source, "a");
    Transform* sourceB = NewChild(source, "b");
    NewChild(sourceA, "a1");
    const TransformHierarchy& sourceHierarchy = *source->GetTransformAccess().hierarchy;

    // What cloning does before the rebuild: copy the nodes, produce a clone
    // per node, translate the parent indices.
    TransformHierarchy* copy = TransformHierarchy::Create(4);
    // Four nodes: source, a, a1 and b. The copied parent indices still name slots of the source
    // and are translated further down.
    TransformHierarchy::CopySubtreeToNewHierarchy(sourceHierarchy, 0, *copy);
    // Maps a source slot to its clone slot. It is sized by capacity, not node count, because a
    // source slot can have any index below the capacity; slots without a node stay at -1.
    std::vector<std::int32_t> slotMap(sourceHierarchy.capacity, -1);
    std::vector<Transform*> sourceBySlot(4);
    int slot = 0;
    // The copy is packed in sequence order, so a running counter gives the clone's slot. a1 was
    // made after b but precedes it in the sequence, so source and clone slots need not agree.
    for (int s : SequenceSlots(sourceHierarchy))
    {
        slotMap[s] = slot;
        sourceBySlot[slot] = sourceHierarchy.transforms[s];
        // The clone gets no hierarchy or links of its own here; the rebuild has to supply both.
        copy->transforms[slot] = NewLoadedTransform("clone");
        ++slot;
    }
    for (int s : SequenceSlots(sourceHierarchy))
    {
        const int parent = sourceHierarchy.parentIndices[s];
        // The root's -1 is passed through, since using it as an index would read before the start
        // of the map.
        copy->parentIndices[slotMap[s]] = parent == -1 ? -1 : slotMap[parent];
    }

    RebuildClonedTransforms(*copy, sourceBySlot.data(), slotMap.data(), 0);

    Transform* clone = copy->transforms[0];
    ASSERT_EQ(clone->GetChildrenCount(), 2u);
    // Child order has to follow the source's children: a first, then b.
    EXPECT_EQ(clone->GetChild(0)->GetTransformAccess().index, slotMap[sourceA->GetTransformAccess().index]);
    EXPECT_EQ(clone->GetChild(1)->GetTransformAccess().index, slotMap[sourceB->GetTransformAccess().index]);
    EXPECT_EQ(clone->GetChild(0)->GetChildrenCount(), 1u);
    ExpectHierarchyConsistent(*clone);
}

TEST_F(TransformHierarchyTest, MovingTheLastDescendantUnderAFartherAncestorKeepsTheSequence)
{
    // The moved run is the tail of the new parent's subtree, so the new
    // parent's last node lies inside the run being moved.
    Transform* root = NewTransform("root");
    Transform* middle = NewChild(root, "middle");
    Transform* leaf = NewChild(middle, "leaf");
    Transform* leafChild = NewChild(leaf, "leafChild");

    // The sequence is root, middle, leaf, leafChild. Appending leaf behind the root's last node,
    // leafChild, would link the run to itself, so the place to insert has to be found outside the
    // run.
    ASSERT_TRUE(leaf->SetParent(root, TransformParentMode::WorldPositionStays));

    EXPECT_EQ(root->GetChildrenCount(), 2u);
    EXPECT_EQ(root->GetChild(1), leaf);
    EXPECT_EQ(middle->GetChildrenCount(), 0u);
    // The moved run keeps its inner links.
    EXPECT_EQ(leafChild->GetParent(), leaf);
    ExpectHierarchyConsistent(*root);
}

TEST_F(TransformHierarchyTest, RandomReparentingKeepsEveryInvariantAndWorldPose)
{
    // The fixed seed makes the engine's draws repeatable. The standard does not fix how the float
    // distribution uses them, so poses may differ between library implementations.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Transform*> transforms;
    for (int i = 0; i < 30; ++i)
    {
        Transform* t = NewTransform("t");
        // Scales stay at 1, so a world position can be kept under any new parent without dividing
        // by a small or zero scale.
        t->SetLocalTRSAndNotify(Vector3f(unit(random), unit(random), unit(random)),
                                EulerToQuaternion(Vector3f(unit(random), unit(random), unit(random))),
                                Vector3f(1, 1, 1));
        transforms.push_back(t);
    }

    for (int step = 0; step < 400; ++step)
    {
        Transform* moved = transforms[random() % transforms.size()];
        const int choice = static_cast<int>(random() % 8);
        // One draw in eight reorders siblings. A transform without a parent has none to reorder
        // and goes on to a reparenting instead.
        if (choice == 0 && moved->GetParent() != nullptr)
        {
            moved->SetSiblingIndex(static_cast<int>(random() % 4), TransformNotify::Notify);
        }
        else
        {
            // A choice of 1 detaches the transform; the other values pick any target, the
            // transform itself included.
            Transform* target = choice == 1 ? nullptr : transforms[random() % transforms.size()];
            const TransformParentMode mode =
                random() % 2 ? TransformParentMode::WorldPositionStays : TransformParentMode::LocalPositionStays;
            const Vector3f worldBefore = moved->GetPosition();
            const Vector3f localBefore = moved->GetLocalPosition();
            // Worked out before the call, which may change the tree. A move under itself or one of
            // its own descendants would form a loop and has to be refused.
            const bool refused = target != nullptr && target->IsChildOf(moved);
            EXPECT_EQ(moved->SetParent(target, mode), !refused) << "step " << step;
            if (mode == TransformParentMode::WorldPositionStays)
            {
                // The new local position is computed through the parents' rotations, so it rounds.
                // A refused move passes too, as nothing changed.
                EXPECT_TRUE(NearlyEqual(moved->GetPosition(), worldBefore, 1e-3f)) << "step " << step;
            }
            else
            {
                // In this mode the local value is not recomputed and has to match exactly.
                EXPECT_EQ(moved->GetLocalPosition(), localBefore) << "step " << step;
            }
        }
        ExpectHierarchyConsistent(*moved);
        // Stops at the first bad step, because later ones would only repeat its damage.
        if (testing::Test::HasFailure())
            break;
    }
}

namespace
{
// The world rotation-scale and point conversion worked out node by node,
// every node multiplied in: what the skipping of plain nodes must match.
Matrix3x3 EveryNodeRotationAndScale(const TransformHierarchy& hierarchy, std::int32_t node)
{
    // Starts with the node's own rotation times scale and multiplies each ancestor in from the
    // left on the way up. Float products are not associative, so the grouping parent * (product so
    // far) is part of the expected bits.
    Matrix3x3 world;
    RotationMatrixFromQuaternion(hierarchy.localTransforms[node].rotation, world);
    world.Scale(hierarchy.localTransforms[node].scale);
    for (std::int32_t p = hierarchy.parentIndices[node]; p != -1; p = hierarchy.parentIndices[p])
    {
        Matrix3x3 parent;
        RotationMatrixFromQuaternion(hierarchy.localTransforms[p].rotation, parent);
        parent.Scale(hierarchy.localTransforms[p].scale);
        world = parent * world;
    }
    return world;
}

// Which NaN an operation on two NaNs gives is the compiler's choice of
// operand order, which optimising builds make either way, so any NaN
// matches any NaN; every other value matches bit for bit.
template <int Count, class Values>
bool SameOrBothNaN(const Values& a, const Values& b)
{
    for (int i = 0; i < Count; ++i)
    {
        // Comparing bits also tells -0 from +0, which == would treat as equal.
        const bool bothNaN = std::isnan(a[i]) && std::isnan(b[i]);
        if (!bothNaN && FloatToBits(a[i]) != FloatToBits(b[i]))
            return false;
    }
    return true;
}

Vector3f EveryNodePoint(const TransformHierarchy& hierarchy, std::int32_t node, Vector3f v)
{
    // Each step scales, then rotates, then moves the point, from the node up to the root. A node
    // of -1 runs no step and returns v as it came.
    for (std::int32_t p = node; p != -1; p = hierarchy.parentIndices[p])
    {
        const TransformTRS& trs = hierarchy.localTransforms[p];
        v = trs.position + RotateVectorByQuat(trs.rotation, Scale(trs.scale, v));
    }
    return v;
}

// The node's world matrix from its rotation and scale and its point, each
// taken through every node above it.
Matrix4x4f EveryNodeWorldMatrix(const TransformHierarchy& hierarchy, std::int32_t node)
{
    Matrix4x4f world;
    EveryNodeRotationAndScale(hierarchy, node).ToMatrix4x4(world);
    // The node's own position is already a point in its parent's space, so the walk starts at the
    // parent. For a root that is -1 and the local position is the result.
    world.SetPosition(EveryNodePoint(hierarchy, hierarchy.parentIndices[node], hierarchy.localTransforms[node].position));
    return world;
}
} // namespace

TEST_F(TransformHierarchyTest, PlainNodesAreSkippedWithTheSameBitsAsMultiplyingThemIn)
{
    // Chains of plain nodes (no turn, scale 1) among others, with -0,
    // infinities, NaN, denormals and large values in their local values.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, -0.0f, 1.5f, -2.0f, 1e30f, -1e-40f, 3e38f, inf, nan};
    // The plain rotation is listed three times in six so that runs of plain nodes turn up often.
    // The two entries after it, with x = -0 and with w = -1, turn nothing either but have other
    // bits.
    const Quaternionf rotations[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 1),
                                     Quaternionf(-0.0f, 0, 0, 1), Quaternionf(0, 0, 0, -1),
                                     EulerToQuaternion(Vector3f(0.3f, -1.1f, 2.0f))};
    const Vector3f scales[] = {Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, -0.0f, 1),
                               Vector3f(2, 0.5f, 3), Vector3f(-1, 1, 1), Vector3f(0, 0, 0), Vector3f(1, inf, 1)};
    std::mt19937 random(7);
    const auto pick = [&](const auto& table) { return table[random() % std::size(table)]; };
    // Compares memory, because == would let -0 pass as +0 and would reject equal NaNs.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    int skipped = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        Transform* node = NewTransform("root");
        // Chains of one to six nodes; only the last node is tested, as its walk passes all the
        // others.
        const int depth = 1 + int(random() % 6);
        for (int d = 0; d < depth; ++d)
        {
            // Mostly ordinary positions, so the skip gets its chance.
            const bool odd = random() % 4 == 0;
            // The order in which the arguments call pick is unspecified in C++, so the values of a
            // trial can differ between compilers.
            node->SetLocalPosition(odd ? Vector3f(pick(values), pick(values), pick(values))
                                       : Vector3f(float(d) + 0.25f, -3.0f, 10.0f));
            node->SetLocalRotation(pick(rotations));
            node->SetLocalScale(pick(scales));
            if (d + 1 < depth)
                node = NewChild(node, "node");
        }
        const TransformAccess access = node->GetTransformAccess();
        const TransformHierarchy& hierarchy = *access.hierarchy;
        const Matrix3x3 skippedWorld = GetWorldRotationAndScale(hierarchy, access.index);
        // The strict comparison, down to the bits of a NaN, unlike the point and matrix checks
        // below.
        EXPECT_TRUE(same(skippedWorld, EveryNodeRotationAndScale(hierarchy, access.index))) << "trial " << trial;
        // Points that pass plain nodes unchanged, and others.
        for (const Vector3f& point : {Vector3f(pick(values), 1.0f, -0.0f), Vector3f(pick(values), 1.0f, 2.5f),
                                      Vector3f(pick(values), pick(values), pick(values))})
        {
            EXPECT_TRUE(SameOrBothNaN<3>(TransformPointRecursive(hierarchy, access.index, point),
                                         EveryNodePoint(hierarchy, access.index, point)))
                << "trial " << trial;
        }
        // The world matrices take both in one walk, plain runs summed
        // first and walked again when a sum leaves the finite range.
        const Matrix4x4f expected = EveryNodeWorldMatrix(hierarchy, access.index);
        EXPECT_TRUE(SameOrBothNaN<16>(node->GetLocalToWorldMatrix(), expected)) << "trial " << trial;
        Matrix3x3 inverse;
        InvertRotationScale(EveryNodeRotationAndScale(hierarchy, access.index), inverse);
        Matrix4x4f expectedInverse;
        inverse.ToMatrix4x4(expectedInverse);
        // The inverse moves the world position to the origin: with a scale of 2 and x = 4, the
        // inverse scale is 0.5 and the new x is -2.
        expectedInverse.SetPosition(-inverse.MultiplyVector3(expected.GetPosition()));
        EXPECT_TRUE(SameOrBothNaN<16>(node->GetWorldToLocalMatrix(), expectedInverse)) << "trial " << trial;
        for (std::int32_t p = hierarchy.parentIndices[access.index]; p != -1; p = hierarchy.parentIndices[p])
            skipped += FloatToBits(hierarchy.localTransforms[p].rotation.w) == FloatToBits(1.0f) ? 1 : 0;
    }
    // Guards the test itself: with few such nodes met, the comparisons above would say little
    // about skipping.
    EXPECT_GT(skipped, 100) << "plain nodes were met";
}

TEST_F(TransformHierarchyTest, WhollyPlainChainsGiveTheSummedPositionWithTheGeneralWalksBits)
{
    // Chains that neither turn nor scale up to the root, whose matrix is
    // the identity and the summed position: -0, infinities, NaN, denormals
    // and sums that leave the finite range in their positions.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both signs of 3e38 are here: two of one sign add up beyond the float maximum of about 3.4e38
    // and give infinity, and an infinity met later by its opposite gives NaN.
    const float values[] = {0.0f, -0.0f, 1.5f, -2.0f, 1e30f, -1e-40f, 3e38f, -3e38f, inf, nan};
    std::mt19937 random(11);
    const auto pick = [&] { return values[random() % std::size(values)]; };
    for (int trial = 0; trial < 300; ++trial)
    {
        // A quarter of the chains have signed zeros alone, where -0 sums
        // differ from the general step's. A store equal to the value kept
        // is dropped, and -0 equals +0, so each place is set from ones.
        const bool zeros = trial % 4 == 0;
        const auto place = [&] {
            return zeros ? (random() % 2 == 0 ? 0.0f : -0.0f) : pick();
        };
        // Rotation and scale are left at their defaults throughout, which is what makes the whole
        // chain plain.
        Transform* node = NewTransform("root");
        const int depth = 1 + int(random() % 6);
        for (int d = 0; d < depth; ++d)
        {
            if (zeros)
                node->SetLocalPosition(Vector3f(1.0f, 1.0f, 1.0f));
            // A chain of zeros has to take the first branch at each node, as one ordinary position
            // would hide the sign of the sum.
            node->SetLocalPosition(zeros || random() % 2 == 0 ? Vector3f(place(), place(), place())
                                                              : Vector3f(float(d) + 0.25f, -3.0f, 10.0f));
            if (d + 1 < depth)
                node = NewChild(node, "node");
        }
        const TransformAccess access = node->GetTransformAccess();
        const TransformHierarchy& hierarchy = *access.hierarchy;
        const Matrix4x4f expected = EveryNodeWorldMatrix(hierarchy, access.index);
        EXPECT_TRUE(SameOrBothNaN<16>(node->GetLocalToWorldMatrix(), expected)) << "trial " << trial;
        // In the chains of zeros the point's x is a signed zero too, so that axis sums nothing but
        // zeros.
        const Vector3f point(zeros ? place() : pick(), pick(), 0.5f);
        EXPECT_TRUE(SameOrBothNaN<3>(TransformPointRecursive(hierarchy, access.index, point),
                                     EveryNodePoint(hierarchy, access.index, point)))
            << "trial " << trial;
    }
}

// Animation write jobs store the edit count and read the layout stamp on
// every processor at once: on one cache line, each store would take the
// stamp's line from every other reader.
TEST(TransformCounters, TheEditCountAndTheLayoutStampLieOnDifferentCacheLines)
{
    // Dividing an address by 64 gives the number of its line, taking lines to be 64 bytes long.
    const auto line = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) / 64; };
    EXPECT_NE(line(&g_TransformEdits), line(&g_TransformLayoutStamp));
}

// The whole-hierarchy flush reads free slots with used ones: a hierarchy made
// in a block another one scribbled over (the allocator hands the same block
// back) still has every slot's pending byte, changed flag and deep count clear.
TEST_F(TransformHierarchyTest, AFreshHierarchyStartsWithEverySlotQuiet)
{
    constexpr std::uint32_t kCapacity = 40;
    TransformHierarchy* used = TransformHierarchy::Create(kCapacity);
    ASSERT_NE(nullptr, used);
    // Fills the fields with ones over the full capacity, so a byte that Create fails to clear
    // shows up as 0xFF.
    std::memset(used->pendingChangeMasks, 0xFF, kCapacity);
    std::memset(used->hasChangedFlags, 0xFF, kCapacity);
    std::memset(used->deepChildCounts, 0xFF, sizeof(std::uint32_t) * kCapacity);
    // Has to come before the next Create: the block must be free again to be handed back.
    TransformHierarchy::Destroy(used);

    TransformHierarchy* fresh = TransformHierarchy::Create(kCapacity);
    ASSERT_NE(nullptr, fresh);
    // Goes through every slot although none holds a transform, because free slots are what the
    // flush reads along with the used ones.
    for (std::uint32_t slot = 0; slot < kCapacity; ++slot)
    {
        EXPECT_EQ(0, fresh->pendingChangeMasks[slot]) << "slot " << slot;
        EXPECT_EQ(0, fresh->hasChangedFlags[slot]) << "slot " << slot;
        EXPECT_EQ(0u, fresh->deepChildCounts[slot]) << "slot " << slot;
    }
    // This hierarchy has no transforms attached, so the test ends its life itself.
    TransformHierarchy::Destroy(fresh);
}
