/*
 * Gives transform tests a recording bridge, a fixture that starts and stops the object model
 * around a test, and checks on the hierarchy storage. SetUp installs the fixture's bridge, which
 * logs messages before passing them to its base class; dimension changes of rect transforms arrive
 * through a registered handler instead and land in a static list. The factory helpers produce
 * objects and name them in the bridge, so they need SetUp to have run. ExpectHierarchyConsistent
 * compares the parent and child links with the slot arrays, using SequenceSlots for the order.
 */
#include "Runtime/Objects/Tests/TransformTestSupport.h"

#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <cmath>
#include <functional>
#include <sstream>

void RecordingTransformBridge::SendMessage(Transform& transform, const MessageIdentifier& message, MessageData& data)
{
    // The callback runs before the message is logged, so a test that inspects the log from inside
    // it does not yet find the current message.
    if (onMessage)
        onMessage(transform, message.messageName);
    messages.push_back(RecordedMessage{&transform, message.messageName, data.GetInt()});
    TransformGameObjectBridge::SendMessage(transform, message, data);
}

bool RecordingTransformBridge::HandlesTransformChanged(Transform& transform)
{
    // The set can only add interest: a transform missing from it still gets the base class's
    // answer.
    return interested.count(&transform) != 0 || TransformGameObjectBridge::HandlesTransformChanged(transform);
}

const char* RecordingTransformBridge::GetName(const Transform& transform)
{
    // The returned pointer belongs to the string in the map, so it holds only while that entry
    // stays unchanged.
    const auto it = names.find(&transform);
    return it != names.end() ? it->second.c_str() : "";
}

void RecordingTransformBridge::CollectActiveGameObjectTransforms(dynamic_array<Transform*>& out)
{
    // Appends without clearing the output, and unlike the message methods does not consult the
    // base class.
    for (Transform* transform : activeGameObjects)
        out.push_back(transform);
}

std::vector<RecordedMessage> RecordingTransformBridge::Messages(const char* name) const
{
    std::vector<RecordedMessage> result;
    for (const RecordedMessage& message : messages)
    {
        if (message.message == name)
            result.push_back(message);
    }
    return result;
}

int RecordingTransformBridge::Count(const Transform* receiver, const char* name) const
{
    int count = 0;
    for (const RecordedMessage& message : messages)
    {
        if (message.receiver == receiver && message.message == name)
            ++count;
    }
    return count;
}

std::vector<const Transform*>& GetDimensionsChangeReceivers()
{
    // One list serves the whole process because the handler is a plain function with no fixture to
    // write to. SetUp empties it so that receivers from an earlier test do not leak in.
    static std::vector<const Transform*> s_Receivers;
    return s_Receivers;
}

namespace
{
void RecordDimensionsChange(Object* receiver, int, MessageData&)
{
    // The downcast relies on the handler being registered for the RectTransform class ID.
    GetDimensionsChangeReceivers().push_back(static_cast<const Transform*>(receiver));
}
} // namespace

void TransformTest::SetUp()
{
    GetDimensionsChangeReceivers().clear();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    // Registration has to sit between starting and finishing the classes.
    RegisterMessageHandler(UI::RectTransform::kClassID, kOnRectTransformDimensionsChange, &RecordDimensionsChange, 0);
    FinishObjectModelClasses();
    SetTransformGameObjectBridge(&m_Bridge);
}

void TransformTest::TearDown()
{
    // The bridge is a member of the fixture, so the global pointer to it must be dropped before
    // the fixture is destroyed.
    SetTransformGameObjectBridge(nullptr);
    StopObjectModel();
}

// Stops short of FinishLoad, which leaves the caller free to set up state first and finish the
// load itself.
Transform* TransformTest::NewLoadedTransform(const char* name)
{
    Transform* transform = static_cast<Transform*>(Produce(Transform::kClassID, 0, kMemBaseObject,
                                                           ObjectCreationMode::Default));
    transform->Reset();
    m_Bridge.names[transform] = name;
    return transform;
}

Transform* TransformTest::NewTransform(const char* name)
{
    Transform* transform = NewLoadedTransform(name);
    transform->FinishLoad(AwakeFromLoadMode::Created);
    return transform;
}

UI::RectTransform* TransformTest::NewRectTransform(const char* name)
{
    // Repeats the steps of NewLoadedTransform because that helper produces the plain Transform
    // class.
    UI::RectTransform* transform = static_cast<UI::RectTransform*>(
        Produce(UI::RectTransform::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    transform->Reset();
    m_Bridge.names[transform] = name;
    transform->FinishLoad(AwakeFromLoadMode::Created);
    return transform;
}

Transform* TransformTest::NewChild(Transform* parent, const char* name)
{
    Transform* child = NewTransform(name);
    // A refused parent is a non-fatal failure, so the child is still returned and the test goes
    // on.
    EXPECT_TRUE(child->SetParent(parent, TransformParentMode::LocalPositionStays));
    return child;
}

std::vector<int> SequenceSlots(const TransformHierarchy& hierarchy)
{
    std::vector<int> slots;
    // The size limit stops a looping list one entry past capacity: with capacity 4, a cycle yields
    // 5 slots, which the caller detects as a sequence that does not end.
    for (int slot = 0; slot != -1 && slots.size() <= hierarchy.capacity; slot = hierarchy.nextIndices[slot])
        slots.push_back(slot);
    return slots;
}

void ExpectHierarchyConsistent(const Transform& anyTransformOfTree)
{
    const TransformHierarchy* hierarchy = anyTransformOfTree.GetTransformAccess().hierarchy;
    ASSERT_NE(hierarchy, nullptr);
    const std::vector<int> sequence = SequenceSlots(*hierarchy);
    ASSERT_LE(sequence.size(), hierarchy->capacity) << "the sequence does not end";
    // The deep count includes the node itself, so the count at slot 0, the root, equals the length
    // of the sequence.
    EXPECT_EQ(sequence.size(), hierarchy->deepChildCounts[0]);
    EXPECT_EQ(hierarchy->prevIndices[0], -1);

    // Maps each slot to its place in the sequence, since slot numbers need not follow traversal
    // order.
    std::map<int, int> position;
    for (std::size_t i = 0; i < sequence.size(); ++i)
    {
        const int slot = sequence[i];
        position[slot] = static_cast<int>(i);
        if (i > 0)
        {
            EXPECT_EQ(hierarchy->prevIndices[slot], sequence[i - 1]) << "slot " << slot;
        }
    }

    const Transform* root = hierarchy->transforms[0];
    EXPECT_EQ(root->GetParent(), nullptr);
    // Walk the m_Children tree and compare it with the storage.
    std::function<void(const Transform&, int)> check = [&](const Transform& transform, int expectedParentSlot) {
        const TransformAccess access = transform.GetTransformAccess();
        // A fatal assertion here leaves only the current call of the lambda; siblings and the free
        // list are still checked.
        ASSERT_EQ(access.hierarchy, hierarchy) << "a transform of the tree points at another hierarchy";
        ASSERT_TRUE(position.count(access.index)) << "transform slot " << access.index << " not in the sequence";
        EXPECT_EQ(hierarchy->transforms[access.index], &transform);
        EXPECT_EQ(hierarchy->parentIndices[access.index], expectedParentSlot);
        std::uint32_t deep = 1;
        for (std::size_t i = 0; i < transform.GetChildrenCount(); ++i)
        {
            const Transform* child = transform.GetChild(i);
            EXPECT_EQ(child->GetParent(), &transform);
            check(*child, access.index);
            // The child's stored count can be added because the recursive call has just compared
            // it with the child's own subtree.
            deep += child->GetTransformAccess().hierarchy->deepChildCounts[child->GetTransformAccess().index];
        }
        EXPECT_EQ(hierarchy->deepChildCounts[access.index], deep) << "deep count of slot " << access.index;
        // The subtree is one contiguous run: every node in it lies in the
        // positions after the node.
        const int first = position[access.index];
        // Take a root with children A and C, where A has child B, in the order root, A, B, C. A is
        // at position 1 with deep count 2, so B must lie above 1 and below 3. Deeper nodes are
        // tested against their own parent.
        for (std::size_t i = 0; i < transform.GetChildrenCount(); ++i)
        {
            const int childPosition = position[transform.GetChild(i)->GetTransformAccess().index];
            EXPECT_GT(childPosition, first);
            EXPECT_LT(childPosition, first + static_cast<int>(deep));
        }
    };
    check(*root, -1);

    // Free slots: a list from firstFreeIndex that holds exactly the rest.
    std::set<int> free;
    int previous = -1;
    // Free slots reuse the same next and previous arrays as the sequence, with -1 before the head
    // and after the tail.
    for (int slot = hierarchy->firstFreeIndex; slot != -1 && free.size() <= hierarchy->capacity;
         slot = hierarchy->nextIndices[slot])
    {
        EXPECT_EQ(hierarchy->prevIndices[slot], previous) << "free slot " << slot;
        EXPECT_FALSE(position.count(slot)) << "slot " << slot << " is both used and free";
        free.insert(slot);
        previous = slot;
    }
    // No slot may be lost: with capacity 8 and 3 transforms, the free list must hold 5.
    EXPECT_EQ(free.size() + sequence.size(), hierarchy->capacity);
}

testing::AssertionResult NearlyEqual(const Vector3f& a, const Vector3f& b, float tolerance)
{
    // The tolerance is inclusive and applies per axis, not to the distance. A NaN component fails
    // the comparison.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

testing::AssertionResult NearlyEqual(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // A quaternion and its negation are the same rotation, so b is flipped when the dot product is
    // negative. For (0, 0, 0, 1) and (0, 0, 0, -1) the dot is -1, and the flipped w of 1 matches.
    // The failure text prints b unflipped.
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    if (std::fabs(a.x - sign * b.x) <= tolerance && std::fabs(a.y - sign * b.y) <= tolerance &&
        std::fabs(a.z - sign * b.z) <= tolerance && std::fabs(a.w - sign * b.w) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                       << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}
