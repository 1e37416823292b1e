// Transform operations: local setters and their change masks, world
// composition and matrices, re-parenting with and without the world pose,
// sibling order, removal, path lookup and the repairs after loading.

#include "Runtime/Objects/Tests/TransformTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Objects/TransformStorage.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Joins each message's name with its receiver's, as in "OnTransformChanged:c", so comparing one
// vector checks both the order and the receivers. The receiver must have an entry in the bridge's
// names, as map::at throws for an unknown one. Message values are left out and have to be checked
// separately.
std::vector<std::string> MessageNames(const RecordingTransformBridge& bridge)
{
    std::vector<std::string> names;
    for (const RecordedMessage& message : bridge.messages)
        names.push_back(message.message + ":" + bridge.names.at(message.receiver));
    return names;
}

// Stops at the first element further apart than the tolerance and puts its index and both values
// in the failure text. A tolerance of 0 demands equal values, which the tests use where both
// matrices should come from the same arithmetic.
testing::AssertionResult MatrixNearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
    {
        if (std::fabs(a[i] - b[i]) > tolerance)
            return testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    }
    return testing::AssertionSuccess();
}

// AxisAngleToQuaternion takes radians, so the degrees are converted here. EulerToQuaternion is
// called in this file with its angles unconverted.
Quaternionf AboutZ(float degrees)
{
    return AxisAngleToQuaternion(Vector3f(0, 0, 1), degrees * kDeg2Rad);
}
} // namespace

// With scale 2 and translation 1 on the root, the child's local x of 1 becomes 2 * 1 + 1 = 3.
// Translating before scaling would give (1 + 1) * 2 = 4. The inverse undoes the steps backwards:
// (3 - 1) / 2 = 1.
TEST_F(TransformTest, ChildOfAScaledRootComposesScaleThenTranslation)
{
    Transform* root = NewTransform("root");
    root->SetLocalTRSAndNotify(Vector3f(1, 0, 0), Quaternionf::identity, Vector3f(2, 2, 2));
    Transform* child = NewChild(root, "child");
    child->SetLocalPositionAndNotify(Vector3f(1, 0, 0));

    EXPECT_EQ(child->GetPosition(), Vector3f(3, 0, 0));
    EXPECT_EQ(root->InverseTransformPoint(Vector3f(3, 0, 0)), Vector3f(1, 0, 0));
    EXPECT_EQ(root->TransformPoint(Vector3f(1, 0, 0)), Vector3f(3, 0, 0));
    EXPECT_EQ(child->GetLossyScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(child->GetLocalToWorldMatrix().GetPosition(), Vector3f(3, 0, 0));
}

TEST_F(TransformTest, NegativeParentScaleMirrorsTheChildRotation)
{
    Transform* parent = NewTransform("parent");
    const Quaternionf parentRotation = EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f));
    parent->SetLocalTRSAndNotify(Vector3f::zero, parentRotation, Vector3f(-1, 1, 1));
    Transform* child = NewChild(parent, "child");
    const Quaternionf q = EulerToQuaternion(Vector3f(0.4f, -0.5f, 0.6f));
    child->SetLocalRotationAndNotify(q);
    // The value is read back rather than taken from q because the setter stores a normalised
    // rotation, and the expected result has to start from what is stored.
    const Quaternionf local = child->GetLocalRotation();

    // Mirroring the x axis on both sides of a rotation keeps the x part of its quaternion and
    // negates y and z. The parent's own rotation is then applied on the left, unmirrored.
    const Quaternionf expected = parentRotation * Quaternionf(local.x, -local.y, -local.z, local.w);
    EXPECT_TRUE(NearlyEqual(child->GetRotation(), expected));
    // The mirroring stays in the scale: the world matrix is the world
    // rotation times diag(-1, 1, 1).
    EXPECT_TRUE(NearlyEqual(child->GetLossyScale(), Vector3f(-1, 1, 1)));
    // The child's own scale is 1, so both flags come from the parent: (-1, 1, 1) has unequal
    // components, and one negative axis is an odd number of them.
    EXPECT_EQ(child->GetTransformType(), kNonUniformScaleTransform | kOddNegativeScaleTransform);

    // Setting the world rotation back goes through the same mirroring.
    const Quaternionf world = EulerToQuaternion(Vector3f(1.0f, 0.2f, -0.3f));
    child->SetRotation(world);
    EXPECT_TRUE(NearlyEqual(child->GetRotation(), world));
}

// Both at once are the two world accessors' answers, bit for bit, for a
// root (its own values) and under a mirroring, turned, moved parent.
TEST_F(TransformTest, PositionAndRotationTogetherMatchTheirAccessors)
{
    Transform* parent = NewTransform("parent");
    parent->SetLocalTRSAndNotify(Vector3f(1, -2, 3), EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)),
                                 Vector3f(-1, 2, 1));
    Transform* child = NewChild(parent, "child");
    child->SetLocalTRSAndNotify(Vector3f(0.5f, 4, -1), EulerToQuaternion(Vector3f(0.4f, -0.5f, 0.6f)),
                                Vector3f(1, 1, 1));
    for (const Transform* t : {parent, child})
    {
        Vector3f position;
        Quaternionf rotation;
        t->GetPositionAndRotation(position, rotation);
        const Vector3f expectedPosition = t->GetPosition();
        const Quaternionf expectedRotation = t->GetRotation();
        // memcmp is stricter than ==, since it also tells -0 from 0. The combined accessor
        // therefore has to give the same bits as the single ones, and a regrouped multiplication
        // that rounds differently fails here.
        EXPECT_EQ(std::memcmp(&position, &expectedPosition, sizeof position), 0) << (t == parent ? "root" : "child");
        EXPECT_EQ(std::memcmp(&rotation, &expectedRotation, sizeof rotation), 0) << (t == parent ? "root" : "child");
    }
}

// An axis with scale 0 is inverted as if its scale were 1, so results stay finite. For x that
// gives (5 - 1) * 1 = 4 where a plain inverse would divide by 0.
TEST_F(TransformTest, ZeroScaleNeverDividesByZero)
{
    Transform* parent = NewTransform("parent");
    parent->SetLocalTRSAndNotify(Vector3f(1, 2, 3), Quaternionf::identity, Vector3f(0, 1, 1));
    Transform* child = NewChild(parent, "child");

    const Matrix4x4f worldToLocal = parent->GetWorldToLocalMatrix();
    // A pure translation is expected: the x axis counts as scale 1 although the parent's is 0, so
    // no trace of the scale is left in the matrix.
    Matrix4x4f expected;
    expected.SetTranslate(Vector3f(-1, -2, -3));
    EXPECT_TRUE(MatrixNearlyEqual(worldToLocal, expected, 0.0f));

    child->SetPosition(Vector3f(5, 5, 5));
    // Only the local value can be checked. Read back in world space, x would be 0 * 4 + 1 = 1 and
    // not the 5 that was asked for, because the parent flattens that axis.
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(4, 3, 2));
    EXPECT_EQ(parent->InverseTransformPoint(Vector3f(5, 5, 5)), Vector3f(4, 3, 2));
}

// The chain mixes a non-uniform scale, a mirrored y axis and a uniform scale of 3, so a matrix
// path and a point path that treat any of these differently no longer agree.
TEST_F(TransformTest, MatricesAgreeWithPointAndDirectionTransforms)
{
    Transform* root = NewTransform("root");
    root->SetLocalTRSAndNotify(Vector3f(1, -2, 3), EulerToQuaternion(Vector3f(0.3f, -0.7f, 0.2f)), Vector3f(2, 1, 0.5f));
    Transform* middle = NewChild(root, "middle");
    middle->SetLocalTRSAndNotify(Vector3f(0.5f, 0, -1), EulerToQuaternion(Vector3f(1.1f, 0.4f, 0)),
                                 Vector3f(1, -1, 1));
    Transform* leaf = NewChild(middle, "leaf");
    leaf->SetLocalTRSAndNotify(Vector3f(0, 2, 0), EulerToQuaternion(Vector3f(0, 0, 0.9f)), Vector3f(3, 3, 3));

    const Vector3f point(0.25f, -1.5f, 2.0f);
    const Matrix4x4f localToWorld = leaf->GetLocalToWorldMatrix();
    // The matrix and the walk up the parents round differently, hence the wider tolerance of 1e-4.
    // The comparisons with tolerance 0 further down expect the same values from both sides.
    EXPECT_TRUE(NearlyEqual(localToWorld.MultiplyPoint3(point), leaf->TransformPoint(point), 1e-4f));
    EXPECT_TRUE(NearlyEqual(leaf->GetWorldToLocalMatrix().MultiplyPoint3(leaf->TransformPoint(point)), point, 1e-4f));
    EXPECT_TRUE(NearlyEqual(leaf->InverseTransformPoint(leaf->TransformPoint(point)), point, 1e-4f));
    EXPECT_TRUE(MatrixNearlyEqual(leaf->GetWorldToLocalMatrix() * localToWorld, Matrix4x4f::identity));
    Matrix4x4f into;
    leaf->GetWorldTransformInto(into);
    EXPECT_TRUE(MatrixNearlyEqual(into, localToWorld, 0.0f));

    Matrix4x4f rigid;
    // The matrices without scale are expected to hold just the world position and world rotation,
    // so the one built here from those two accessors must match with no tolerance.
    rigid.SetTranslationRotation(leaf->GetPosition(), leaf->GetRotation());
    EXPECT_TRUE(MatrixNearlyEqual(leaf->GetLocalToWorldMatrixNoScale(), rigid, 0.0f));
    EXPECT_TRUE(MatrixNearlyEqual(leaf->GetWorldToLocalMatrixNoScale() * rigid, Matrix4x4f::identity));

    // Directions follow rotations and mirroring, not scale magnitudes.
    const Vector3f direction(0.6f, 0.0f, 0.8f);
    const Vector3f world = leaf->TransformDirection(direction);
    // The direction has length 1, as 0.36 + 0.64 = 1. The root's scale of (2, 1, 0.5) or the
    // leaf's 3 would change that length if magnitudes were applied.
    EXPECT_NEAR(Magnitude(world), 1.0f, 1e-5f);
    EXPECT_TRUE(NearlyEqual(leaf->InverseTransformDirection(world), direction));
    // The mirrored middle node flips its y axis before its rotation applies.
    const Vector3f throughMiddle = RotateVectorByQuat(middle->GetLocalRotation(), direction);
    // The direction's y is 0, so the middle node's flip of y leaves it as it is and this expected
    // value needs no mirroring term.
    const Vector3f expected = RotateVectorByQuat(root->GetLocalRotation(), throughMiddle);
    EXPECT_TRUE(NearlyEqual(middle->TransformDirection(direction), expected));
    // Here the flip does matter: the leaf's turn about z gives the direction a y part before it
    // reaches the middle node. The nesting applies leaf rotation, flip, middle rotation and root
    // rotation, in that order.
    EXPECT_TRUE(NearlyEqual(leaf->TransformDirection(direction),
                            root->TransformDirection(RotateVectorByQuat(
                                middle->GetLocalRotation(),
                                Scale(Vector3f(1, -1, 1), RotateVectorByQuat(leaf->GetLocalRotation(), direction))))));
}

TEST_F(TransformTest, SettersDispatchTheirMasks)
{
    Transform* t = NewTransform("t");
    // Each test here that expects "OnTransformChanged" makes this call on the receivers first. In
    // the sibling order test "c1" moves along without it, and no such message is expected for that
    // transform.
    t->SupportedMessagesDidChange(8);
    // Cases run in order on one transform, and each starts from the values the case before left.
    // Inserting or moving one can change what counts as a change in those after it.
    struct Case
    {
        const char* name;
        std::function<void()> change;
        std::vector<int> expectedMasks;
    };
    // Scale changes report 0x0B, which is 0x01 | 0x02 | 0x08, so the position and rotation bits
    // come along. The TRS setter is coarse too: moving only the position gives 0x03 although
    // AboutZ(30) is already stored. Repeating all three values sends nothing.
    const std::vector<Case> kCases = {
        {"local position", [&] { t->SetLocalPositionAndNotify(Vector3f(1, 0, 0)); }, {0x01}},
        {"local rotation", [&] { t->SetLocalRotationAndNotify(AboutZ(30)); }, {0x02}},
        {"local scale", [&] { t->SetLocalScaleAndNotify(Vector3f(2, 1, 1)); }, {0x0B}},
        {"TRS with scale", [&] { t->SetLocalTRSAndNotify(Vector3f(2, 0, 0), AboutZ(30), Vector3f(3, 1, 1)); }, {0x0B}},
        {"TRS position only", [&] { t->SetLocalTRSAndNotify(Vector3f(3, 0, 0), AboutZ(30), Vector3f(3, 1, 1)); },
         {0x03}},
        {"TRS unchanged", [&] { t->SetLocalTRSAndNotify(Vector3f(3, 0, 0), AboutZ(30), Vector3f(3, 1, 1)); }, {}},
        {"world position", [&] { t->SetPosition(Vector3f(0, 1, 0)); }, {0x01}},
        {"world rotation", [&] { t->SetRotation(AboutZ(90)); }, {0x02}},
        {"world position and rotation", [&] { t->SetPositionAndRotation(Vector3f(0, 2, 0), AboutZ(45)); }, {0x03}},
        {"without notification", [&] { t->SetPositionAndRotationWithoutNotification(Vector3f(0, 3, 0), AboutZ(10)); },
         {}},
        {"deferred", [&] { t->SetLocalScale(Vector3f(1, 1, 1)); }, {}},
    };
    for (const Case& c : kCases)
    {
        m_Bridge.messages.clear();
        // The flag has to be cleared for each case, or it would stay set from an earlier one and
        // the "TRS unchanged" case could not show that nothing was marked.
        t->SetHasChanged(false);
        c.change();
        std::vector<int> masks;
        for (const RecordedMessage& message : m_Bridge.Messages("OnTransformChanged"))
            masks.push_back(message.value);
        EXPECT_EQ(masks, c.expectedMasks) << c.name;
        // The flag is set by silent and deferred writes as well, so it does not depend on a
        // message being sent. The one exception is picked by its name, so renaming that case also
        // means changing the string here.
        EXPECT_EQ(t->GetHasChanged(), std::string(c.name) != "TRS unchanged") << c.name;
    }
    // The silent write did store its position, though it sent no message.
    EXPECT_EQ(t->GetPosition(), Vector3f(0, 3, 0));
    // The pending bits are those of the deferred scale write, the last case. Setters that
    // dispatch, and the silent one, leave nothing of their own waiting in the root's slot.
    EXPECT_EQ(t->GetTransformAccess().hierarchy->pendingChangeMasks[0], kScaleChanged);
}

// Unlike the TRS setter, SetLocalPositionAndRotation records the position and the rotation
// separately, and it leaves the bits pending in the hierarchy instead of sending them.
TEST_F(TransformTest, APositionAndRotationWriteRecordsWhatChanged)
{
    Transform* parent = NewTransform("parent");
    Transform* child = NewChild(parent, "child");
    // Reads slot 0, which is the parent's because it is the root of its hierarchy. The access is
    // fetched again at each call, so no pointer is kept across a write.
    const auto pending = [&] { return parent->GetTransformAccess().hierarchy->pendingChangeMasks[0]; };
    struct Case
    {
        const char* name;
        Vector3f position;
        Quaternionf rotation;
        int expectedPending;
    };
    // Each case is compared with the values the previous one stored. (0, 0, 2, 0) is stored as (0,
    // 0, 1, 0), so passing the latter next must count as no change. Had the raw value been kept,
    // that last case would report a rotation.
    const Case kCases[] = {
        {"both", Vector3f(1, 0, 0), AboutZ(30), kPositionChanged | kRotationChanged},
        {"position only", Vector3f(2, 0, 0), AboutZ(30), kPositionChanged},
        {"rotation only, normalised first", Vector3f(2, 0, 0), Quaternionf(0, 0, 2, 0), kRotationChanged},
        {"neither", Vector3f(2, 0, 0), Quaternionf(0, 0, 1, 0), 0},
    };
    for (const Case& c : kCases)
    {
        // Nothing dispatches between the cases, so the pending bits would otherwise add up and a
        // later case would see the earlier ones' bits.
        parent->GetTransformAccess().hierarchy->pendingChangeMasks[0] = 0;
        parent->SetHasChanged(false);
        child->SetHasChanged(false);
        m_Bridge.messages.clear();
        parent->SetLocalPositionAndRotation(c.position, c.rotation);
        EXPECT_EQ(pending(), c.expectedPending) << c.name;
        // The write is to the parent, but the child's world pose depends on it, so the child's
        // flag has to follow, and has to stay clear when nothing changed.
        EXPECT_EQ(child->GetHasChanged(), c.expectedPending != 0) << c.name << ": the subtree is marked";
        EXPECT_TRUE(m_Bridge.messages.empty()) << c.name << ": nothing is dispatched yet";
    }
    EXPECT_EQ(parent->GetLocalRotation(), Quaternionf(0, 0, 1, 0));
}

// (0, 3, 0, 4) has length 5 and is stored as (0, 0.6, 0, 0.8). An all-zero quaternion has no
// direction to normalise and becomes the identity.
TEST_F(TransformTest, RotationsAreStoredNormalised)
{
    Transform* t = NewTransform("t");
    t->SetLocalRotationAndNotify(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity);
    t->SetLocalRotationAndNotify(Quaternionf(0, 3, 0, 4));
    EXPECT_TRUE(NearlyEqual(t->GetLocalRotation(), Quaternionf(0, 0.6f, 0, 0.8f)));
    t->SetLocalRotationAndNotify(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity);
}

// No case may change the tree, so all of them share the same four transforms. Asking for the
// parent a transform already has succeeds without any message, while a refusal returns false.
TEST_F(TransformTest, SetParentRefusals)
{
    Transform* root = NewTransform("root");
    Transform* child = NewChild(root, "child");
    Transform* grandchild = NewChild(child, "grandchild");
    Transform* other = NewTransform("other");

    struct Case
    {
        const char* name;
        Transform* moved;
        Transform* target;
        std::set<const Transform*> destroying;
        std::set<const Transform*> activating;
        bool expected;
        bool logged;
    };
    // Moving under itself or a descendant would close a loop in the parent links. Destruction is
    // refused silently, whether of the moved transform or the new parent. Activation of the old or
    // the new parent is refused with a logged message.
    const Case kCases[] = {
        {"current parent", child, root, {}, {}, true, false},
        {"root to no parent", root, nullptr, {}, {}, true, false},
        {"itself", child, child, {}, {}, false, false},
        {"a descendant", child, grandchild, {}, {}, false, false},
        {"being destroyed", child, other, {child}, {}, false, false},
        {"new parent being destroyed", child, other, {other}, {}, false, false},
        {"old father activating", child, other, {}, {root}, false, true},
        {"new parent activating", child, other, {}, {other}, false, true},
    };
    for (const Case& c : kCases)
    {
        m_Bridge.messages.clear();
        // Both sets are replaced for each case, so a state from an earlier case cannot cause a
        // later refusal.
        m_Bridge.destroying = c.destroying;
        m_Bridge.activating = c.activating;
        Transform* fatherBefore = c.moved->GetParent();
        // A new capture per case limits the log comparison to what this one SetParent call writes.
        ScopedLogCapture capture;

        EXPECT_EQ(c.moved->SetParent(c.target, TransformParentMode::WorldPositionStays), c.expected) << c.name;

        EXPECT_TRUE(m_Bridge.messages.empty()) << c.name;
        EXPECT_EQ(c.moved->GetParent(), fatherBefore) << c.name;
        const std::vector<std::string> expectedLog =
            c.logged ? std::vector<std::string>{"Cannot change GameObject hierarchy while activating or deactivating "
                                                "the parent."}
                     : std::vector<std::string>{};
        EXPECT_EQ(capture.GetMessages(), expectedLog) << c.name;
    }
    m_Bridge.destroying.clear();
    m_Bridge.activating.clear();
    ExpectHierarchyConsistent(*root);
}

// The subtree is told parent first at each stage: before the move, then of the transform change,
// then after the move. The old and the new father hear of their child lists last, in that order.
TEST_F(TransformTest, ReparentingSendsItsMessagesInOrder)
{
    Transform* oldFather = NewTransform("old");
    Transform* moved = NewChild(oldFather, "moved");
    Transform* below = NewChild(moved, "below");
    Transform* newFather = NewTransform("new");
    moved->SupportedMessagesDidChange(8);
    below->SupportedMessagesDidChange(8);
    moved->SetHasChanged(false);
    below->SetHasChanged(false);
    m_Bridge.messages.clear();

    ASSERT_TRUE(moved->SetParent(newFather, TransformParentMode::LocalPositionStays));

    EXPECT_EQ(MessageNames(m_Bridge),
              (std::vector<std::string>{"OnBeforeTransformParentChanged:moved", "OnBeforeTransformParentChanged:below",
                                        "OnTransformChanged:moved", "OnTransformChanged:below",
                                        "OnTransformParentChanged:moved", "OnTransformParentChanged:below",
                                        "OnTransformChildrenChanged:old", "OnTransformChildrenChanged:new"}));
    const std::vector<RecordedMessage> changes = m_Bridge.Messages("OnTransformChanged");
    // The moved transform gets 0x40 on top of the bits 0x0B for position, rotation and scale. The
    // transform below gets 0x10 as well: 0x4B | 0x10 = 0x5B. The local values were kept, yet those
    // bits are sent because the world pose can differ under the new father.
    EXPECT_EQ(changes[0].value, 0x4B);
    EXPECT_EQ(changes[1].value, 0x5B);
    EXPECT_TRUE(moved->GetHasChanged());
    EXPECT_TRUE(below->GetHasChanged());

    // Becoming a root tells the old father only.
    m_Bridge.messages.clear();
    ASSERT_TRUE(moved->SetParent(nullptr, TransformParentMode::LocalPositionStays));
    EXPECT_EQ(m_Bridge.Messages("OnTransformChildrenChanged").size(), 1u);
    EXPECT_EQ(m_Bridge.Count(newFather, "OnTransformChildrenChanged"), 1);
    // A transform without a parent is the root of its own hierarchy, so it has to sit in slot 0.
    // Both trees are checked below, since the move takes a run of slots out of one and puts it in
    // another.
    EXPECT_EQ(moved->GetTransformAccess().index, 0);
    EXPECT_EQ(newFather->GetChildrenCount(), 0u);
    ExpectHierarchyConsistent(*moved);
    ExpectHierarchyConsistent(*newFather);
}

// Both parents have uniform scales, so the world pose can be expressed under the new one without
// skew. Each round makes a new child and leaves it there, so the last consistency check sees two
// moved children.
TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalValues)
{
    Transform* oldParent = NewTransform("oldParent");
    oldParent->SetLocalTRSAndNotify(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)), Vector3f(2, 2, 2));
    Transform* newParent = NewTransform("newParent");
    newParent->SetLocalTRSAndNotify(Vector3f(-3, 0, 1), EulerToQuaternion(Vector3f(-0.5f, 0.4f, 1.0f)),
                                    Vector3f(0.5f, 0.5f, 0.5f));

    for (const TransformParentMode mode : {TransformParentMode::WorldPositionStays, TransformParentMode::LocalPositionStays})
    {
        Transform* child = NewChild(oldParent, "child");
        child->SetLocalTRSAndNotify(Vector3f(1, 1, 1), EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f)), Vector3f(1, 1, 1));
        const Vector3f worldPosition = child->GetPosition();
        const Quaternionf worldRotation = child->GetRotation();
        const Vector3f lossyScale = child->GetLossyScale();
        const Vector3f localPosition = child->GetLocalPosition();
        const Quaternionf localRotation = child->GetLocalRotation();

        ASSERT_TRUE(child->SetParent(newParent, mode));

        if (mode == TransformParentMode::WorldPositionStays)
        {
            EXPECT_TRUE(NearlyEqual(child->GetPosition(), worldPosition, 1e-4f));
            EXPECT_TRUE(NearlyEqual(child->GetRotation(), worldRotation));
            EXPECT_TRUE(NearlyEqual(child->GetLossyScale(), lossyScale, 1e-4f));
            // The world scale is 2 * 1 = 2 and the new parent scales by 0.5, so the local scale
            // has to become 2 / 0.5 = 4.
            EXPECT_TRUE(NearlyEqual(child->GetLocalScale(), Vector3f(4, 4, 4), 1e-4f));
        }
        else
        {
            // In this mode the local values are carried over and not recomputed, so they are
            // compared without a tolerance argument.
            EXPECT_EQ(child->GetLocalPosition(), localPosition);
            EXPECT_EQ(child->GetLocalRotation(), localRotation);
            EXPECT_EQ(child->GetLocalScale(), Vector3f(1, 1, 1));
        }
    }
    ExpectHierarchyConsistent(*newParent);
}

// The position becomes 2 * 1 = 2 on x and the rotation stays at 45 degrees. The stretch seen in
// the child's turned axes has (2 + 1) / 2 = 1.5 on the diagonal for both x and y, and this is what
// the new local scale keeps.
TEST_F(TransformTest, WorldPoseUnderASkewingParentKeepsOnlyTheDiagonalScale)
{
    Transform* stretched = NewTransform("stretched");
    stretched->SetLocalScaleAndNotify(Vector3f(2, 1, 1));
    Transform* child = NewChild(stretched, "child");
    child->SetLocalPositionAndNotify(Vector3f(1, 0, 0));
    child->SetLocalRotationAndNotify(AboutZ(45));

    ASSERT_TRUE(child->SetParent(nullptr, TransformParentMode::WorldPositionStays));

    EXPECT_TRUE(NearlyEqual(child->GetPosition(), Vector3f(2, 0, 0)));
    EXPECT_TRUE(NearlyEqual(child->GetRotation(), AboutZ(45)));
    // The rotated stretch R(-45) diag(2, 1, 1) R(45) has off-diagonal terms
    // that a local scale cannot hold.
    EXPECT_TRUE(NearlyEqual(child->GetLocalScale(), Vector3f(1.5f, 1.5f, 1.0f)));
}

TEST_F(TransformTest, SiblingOrderMovesTheRunAndTellsTheFather)
{
    Transform* father = NewTransform("father");
    Transform* a = NewChild(father, "a");
    Transform* b = NewChild(father, "b");
    Transform* c = NewChild(father, "c");
    NewChild(c, "c1");
    c->SupportedMessagesDidChange(8);
    m_Bridge.messages.clear();

    // The transform takes its child along: the slot order goes from father, a, b, c, c1 to father,
    // c, c1, a, b. Moving the one slot alone would break the rule that a subtree is one contiguous
    // run.
    c->SetSiblingIndex(0, TransformNotify::Notify);
    EXPECT_EQ(father->GetChild(0), c);
    EXPECT_EQ(father->GetChild(1), a);
    EXPECT_EQ(father->GetChild(2), b);
    EXPECT_EQ(MessageNames(m_Bridge),
              (std::vector<std::string>{"OnTransformChanged:c", "OnTransformChildrenChanged:father"}));
    EXPECT_EQ(m_Bridge.messages[0].value, kSiblingOrderChanged);
    ExpectHierarchyConsistent(*father);

    // Beyond the end clamps to the last place; the same place does nothing.
    m_Bridge.messages.clear();
    // With three children the index 99 becomes 2, which leaves the order c, b, a.
    a->SetSiblingIndex(99, TransformNotify::Silent);
    EXPECT_EQ(father->GetChild(2), a);
    a->SetSiblingIndex(2, TransformNotify::Notify);
    // This covers both calls above: the silent one really moved the transform but may not tell,
    // and the notifying one found it in place already.
    EXPECT_TRUE(m_Bridge.messages.empty());
    EXPECT_EQ(a->GetSiblingIndex(), 2u);
    ExpectHierarchyConsistent(*father);
}

// WithHierarchy takes the removed subtree's slots out of the father's hierarchy and tells the
// father. LinksOnly just drops the child link, and sends nothing.
TEST_F(TransformTest, RemovalFromParentFreesTheRunOnlyWithHierarchyMode)
{
    Transform* father = NewTransform("father");
    Transform* kept = NewChild(father, "kept");
    Transform* removed = NewChild(father, "removed");
    NewChild(removed, "removedChild");
    // The reference is used across both removals, so the test relies on the father keeping the
    // same hierarchy object throughout.
    const TransformHierarchy& hierarchy = *father->GetTransformAccess().hierarchy;
    m_Bridge.messages.clear();

    removed->RemoveFromParent(TransformRemoveMode::WithHierarchy);

    EXPECT_EQ(father->GetChildrenCount(), 1u);
    // The count includes the node itself: it was 4 for father, kept, removed and removedChild, and
    // drops to 2 with the two slots released.
    EXPECT_EQ(hierarchy.deepChildCounts[0], 2u);
    EXPECT_EQ(MessageNames(m_Bridge), (std::vector<std::string>{"OnTransformChildrenChanged:father"}));
    ExpectHierarchyConsistent(*father);

    m_Bridge.messages.clear();
    kept->RemoveFromParent(TransformRemoveMode::LinksOnly);
    EXPECT_EQ(father->GetChildrenCount(), 0u);
    // The count still includes the unlinked child, whose slot stays in the sequence. Links and
    // slots now disagree, so ExpectHierarchyConsistent does not hold for the father at this point.
    EXPECT_EQ(hierarchy.deepChildCounts[0], 2u);
    EXPECT_TRUE(m_Bridge.messages.empty());
}

TEST_F(TransformTest, ATransformDeletedOnItsOwnLeavesNoLinkOrSlotBehind)
{
    // As a loaded file can leave them: transforms without a game object,
    // deleted one by one in no particular order. The survivors keep
    // consistent trees and name nothing freed; nobody is told.
    Transform* top = NewTransform("top");
    Transform* other = NewChild(top, "other");
    Transform* middle = NewChild(top, "middle");
    Transform* child = NewChild(middle, "child");
    Transform* grandchild = NewChild(child, "grandchild");
    m_Bridge.messages.clear();

    // The pointer must not be used after this. The tree of five splits in two: top keeps other,
    // for a deep count of 2, and child becomes the root of a hierarchy that grandchild moves into
    // with it.
    DestroyObjectHighLevel(middle);
    EXPECT_TRUE(m_Bridge.messages.empty());
    ASSERT_EQ(top->GetChildrenCount(), 1u);
    EXPECT_EQ(top->GetChild(0), other);
    EXPECT_EQ(top->GetTransformAccess().hierarchy->deepChildCounts[0], 2u);
    ExpectHierarchyConsistent(*top);
    // The parent link has to be cleared, since it would otherwise point to the destroyed
    // transform.
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetTransformAccess().index, 0);
    EXPECT_EQ(grandchild->GetTransformAccess().hierarchy, child->GetTransformAccess().hierarchy);
    ExpectHierarchyConsistent(*child);

    // A root with a surviving child; a leaf under a surviving father.
    DestroyObjectHighLevel(top);
    EXPECT_EQ(other->GetParent(), nullptr);
    ExpectHierarchyConsistent(*other);
    DestroyObjectHighLevel(grandchild);
    EXPECT_EQ(child->GetChildrenCount(), 0u);
    EXPECT_EQ(child->GetTransformAccess().hierarchy->deepChildCounts[0], 1u);
    ExpectHierarchyConsistent(*child);
}

TEST_F(TransformTest, FindChildByPath)
{
    Transform* root = NewTransform("Root");
    Transform* a = NewChild(root, "a");
    Transform* ab = NewChild(a, "b");
    Transform* ax = NewChild(a, "x");
    Transform* c = NewChild(root, "c");
    Transform* cb = NewChild(c, "b");
    Transform* hidden = NewChild(root, "hidden");
    Transform* firstD = NewChild(root, "d");
    Transform* secondD = NewChild(root, "d");
    // Only the second "d" has an "e" below it, so a lookup that settled for the first child of
    // that name would miss it.
    Transform* de = NewChild(secondD, "e");
    (void)firstD;
    m_Bridge.inactive = {hidden, ax};

    // A root whose name is a prefix of "Root", with "ot/a" below it.
    Transform* ro = NewTransform("Ro");
    Transform* ot = NewChild(ro, "ot");
    Transform* ota = NewChild(ot, "a");
    // A transform named "Root" that is not a root, to show that an absolute path starts at
    // transforms without a parent.
    Transform* notARoot = NewChild(ro, "Root");

    struct Case
    {
        const char* name;
        const Transform* from;
        const char* path;
        TransformPathSearch search;
        std::vector<Transform*> activeGameObjects;
        const Transform* expected;
    };
    // A name is compared as a prefix of the rest of the path, so for "/Root/a" the root "Ro",
    // first in the list, matches and leaves "ot/a", which leads to its own child. ".." counts as
    // the father only as a whole component, so "..a" is looked up as a name. ActiveOnly skips
    // "hidden" directly below the start, but not the inactive "x" one level further down. An empty
    // path gives the start itself, whereas "/" gives null.
    const Case kCases[] = {
        {"empty path", root, "", TransformPathSearch::All, {}, root},
        {"child", root, "a", TransformPathSearch::All, {}, a},
        {"grandchild", root, "a/b", TransformPathSearch::All, {}, ab},
        {"same name elsewhere", root, "c/b", TransformPathSearch::All, {}, cb},
        {"trailing slash", root, "a/", TransformPathSearch::All, {}, a},
        {"missing", root, "zzz", TransformPathSearch::All, {}, nullptr},
        {"missing below", root, "a/zzz", TransformPathSearch::All, {}, nullptr},
        {"second of two equal names", root, "d/e", TransformPathSearch::All, {}, de},
        {"father", a, "..", TransformPathSearch::All, {}, root},
        {"father of a root", root, "..", TransformPathSearch::All, {}, nullptr},
        {"sibling", ab, "../x", TransformPathSearch::All, {}, ax},
        {"dots starting a name", root, "..a", TransformPathSearch::All, {}, nullptr},
        {"inactive skipped", root, "hidden", TransformPathSearch::ActiveOnly, {}, nullptr},
        {"inactive found", root, "hidden", TransformPathSearch::All, {}, hidden},
        {"only the first level is filtered", root, "a/x", TransformPathSearch::ActiveOnly, {}, ax},
        {"absolute", a, "/Root/a/b", TransformPathSearch::All, {root}, ab},
        {"absolute root", a, "/Root", TransformPathSearch::All, {root}, root},
        {"absolute slash only", a, "/", TransformPathSearch::All, {root}, nullptr},
        {"absolute skips non-roots", a, "/Root", TransformPathSearch::All, {notARoot}, nullptr},
        {"absolute name prefix", a, "/Root/a", TransformPathSearch::All, {ro, root}, ota},
        {"absolute not active", a, "/Root/a", TransformPathSearch::All, {}, nullptr},
    };
    for (const Case& c : kCases)
    {
        // Absolute lookups take their starting points from this list by way of the bridge, so an
        // empty list means that even an existing root is not found.
        m_Bridge.activeGameObjects = c.activeGameObjects;
        EXPECT_EQ(c.from->FindChildByPath(c.path, c.search), c.expected) << c.name;
    }
}

TEST_F(TransformTest, PathLookupStopsBeyond2000NestedCalls)
{
    Transform* root = NewLoadedTransform("root");
    Transform* previous = root;
    // Links are set directly in both directions, as loading leaves them, with no hierarchy yet.
    // FinishLoad on the root then has a complete tree to work with.
    for (int i = 0; i < 2001; ++i)
    {
        Transform* next = NewLoadedTransform("n");
        previous->GetChildrenInternal().push_back(next);
        next->SetParentInternal(previous);
        previous = next;
    }
    root->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    // Joins that many components: path(3) is "n/n/n".
    auto path = [](int components) {
        std::string text = "n";
        for (int i = 1; i < components; ++i)
            text += "/n";
        return text;
    };
    EXPECT_NE(root->FindChildByPath(path(2000).c_str(), TransformPathSearch::All), nullptr);
    // The chain has 2001 nodes below the root, so this path does exist. The null result comes from
    // the nesting limit and not from a missing child.
    EXPECT_EQ(root->FindChildByPath(path(2001).c_str(), TransformPathSearch::All), nullptr);
    // The counter unwinds: a short lookup still works afterwards.
    EXPECT_NE(root->FindChildByPath("n/n", TransformPathSearch::All), nullptr);
}

TEST_F(TransformTest, PathsDepthAndAncestry)
{
    Transform* root = NewTransform("Root");
    Transform* a = NewChild(root, "a");
    Transform* b = NewChild(a, "b");
    Transform* other = NewTransform("other");

    EXPECT_EQ(b->GetPathFrom(root), "a/b");
    EXPECT_EQ(b->GetPathFrom(a), "b");
    EXPECT_EQ(b->GetPathFrom(b), "");
    // When the given transform is not an ancestor, the walk goes up to the root and the root's own
    // name is part of the path. From an ancestor, that ancestor's name is left out.
    EXPECT_EQ(b->GetPathFrom(other), "Root/a/b");
    EXPECT_EQ(b->GetDepth(), 2);
    EXPECT_EQ(root->GetDepth(), 0);
    // A transform counts as a child of itself, which callers have to rule out if they need a
    // strict descendant.
    EXPECT_TRUE(b->IsChildOf(b));
    EXPECT_TRUE(b->IsChildOf(root));
    EXPECT_FALSE(root->IsChildOf(b));
    EXPECT_FALSE(b->IsChildOf(other));
}

TEST_F(TransformTest, CheckConsistencyRepairsLoadedData)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    struct ValueCase
    {
        const char* name;
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
        Vector3f expectedPosition;
        Quaternionf expectedRotation;
        Vector3f expectedScale;
    };
    // Repair works per component: in (nan, 1, infinity) only x and z become 0 and the 1 is kept.
    // Rotations are repaired as a whole, and one as short as 1e-6 becomes the identity and is not
    // scaled up to (0, 1, 0, 0).
    const ValueCase kValueCases[] = {
        {"non-finite values become 0", {nan, 1, infinity}, {0, 0, 0, 1}, {-infinity, 2, 2}, {0, 1, 0}, {0, 0, 0, 1},
         {0, 2, 2}},
        {"rotation normalised", {0, 0, 0}, {0, 0, 0, 2}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}},
        {"tiny rotation becomes identity", {0, 0, 0}, {0, 1e-6f, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}},
        {"non-finite rotation", {0, 0, 0}, {nan, 0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}},
    };
    for (const ValueCase& c : kValueCases)
    {
        Transform* t = NewLoadedTransform("t");
        // No hierarchy exists before FinishLoad, so the check works on the serialized values, and
        // these are what the expectations read back.
        t->SetSerializedLocalValues(c.position, c.rotation, c.scale);
        t->CheckConsistency();
        EXPECT_EQ(t->GetSerializedLocalPosition(), c.expectedPosition) << c.name;
        EXPECT_EQ(t->GetSerializedLocalRotation(), c.expectedRotation) << c.name;
        EXPECT_EQ(t->GetSerializedLocalScale(), c.expectedScale) << c.name;
    }

    // Links: the same child three times, a child that cannot be loaded, a
    // child of another father, and a child missing from its father's list.
    Transform* father = NewLoadedTransform("father");
    Transform* child = NewLoadedTransform("child");
    Transform* stranger = NewLoadedTransform("stranger");
    Transform* missing = NewLoadedTransform("missing");
    // Only the parent side is set for both, so the father's list can be filled below with entries
    // that disagree with it.
    child->SetParentInternal(father);
    missing->SetParentInternal(father);
    // The cast is needed because all elements of the braced list must have one type for the loop
    // to deduce it.
    for (Transform* entry : {child, static_cast<Transform*>(nullptr), child, stranger, child})
        father->GetChildrenInternal().push_back(entry);

    ScopedLogCapture capture;
    missing->CheckConsistency();
    father->CheckConsistency();

    // Of the five entries one link to child remains, and missing is added after it. The null entry
    // and stranger are dropped.
    ASSERT_EQ(father->GetChildrenCount(), 2u);
    EXPECT_EQ(father->GetChild(0), child);
    EXPECT_EQ(father->GetChild(1), missing);
    // The repeated child gives one message although two links are removed, and adding missing
    // gives none. The stranger has no father at all, which is reported as having another parent.
    EXPECT_EQ(capture.GetMessages(),
              (std::vector<std::string>{
                  "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from "
                  "parent",
                  "CheckConsistency: Transform child can't be loaded",
                  "CheckConsistency: Transform child has another parent"}));
}

// Until FinishLoad there is no slot to write to, so setters store into the serialized values and
// send no message, even those that notify. The rotation is normalised on this path too.
TEST_F(TransformTest, AccessorsBeforeFinishingUseTheSerializedValues)
{
    Transform* t = NewLoadedTransform("t");
    t->SetLocalPositionAndNotify(Vector3f(1, 2, 3));
    t->SetLocalRotation(Quaternionf(0, 0, 0, 5));
    EXPECT_EQ(t->GetSerializedLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity);
    EXPECT_TRUE(m_Bridge.messages.empty());

    t->FinishLoad(AwakeFromLoadMode::Created);
    EXPECT_EQ(t->GetPosition(), Vector3f(1, 2, 3));
    t->SetLocalPositionAndNotify(Vector3f(4, 5, 6));
    // Once finished, the transform's current values live in the hierarchy, so they are copied back
    // before the serialized position is read.
    t->SyncSerializedLocalValues();
    EXPECT_EQ(t->GetSerializedLocalPosition(), Vector3f(4, 5, 6));
}

// World matrices kept on the main thread between writes: after every way a
// transform's world can change, the main thread reads the matrices another
// thread makes from scratch, bit for bit.
TEST_F(TransformTest, KeptWorldMatricesFollowEveryWriteBitForBit)
{
    Transform* root = NewTransform("root");
    Transform* parent = NewChild(root, "parent");
    Transform* child = NewChild(parent, "child");
    Transform* other = NewTransform("other");
    root->SetLocalScale(Vector3f(2, 2, 2));
    parent->SetLocalPosition(Vector3f(1, 2, 3));
    child->SetLocalPosition(Vector3f(-4, 0.5f, 0));
    other->SetLocalRotation(AboutZ(30));

    // The matrix is computed on another thread, which does not use what the main thread kept. The
    // immediate join makes the result ready to read and means nothing writes to the transforms
    // meanwhile.
    const auto fresh = [](const Transform& t, bool inverse) {
        Matrix4x4f made;
        std::thread([&] { made = inverse ? t.GetWorldToLocalMatrix() : t.GetLocalToWorldMatrix(); }).join();
        return made;
    };
    const auto same = [](const Matrix4x4f& a, const Matrix4x4f& b) { return std::memcmp(&a, &b, sizeof a) == 0; };

    // The cases build on each other: the child goes under other in one case and returns to parent
    // in the next, so they cannot be reordered freely.
    struct Case
    {
        const char* name;
        // Whether the child's world moves (a sibling reorder only moves slots).
        bool moves;
        std::function<void()> write;
    };
    const Case kCases[] = {
        {"nothing written", false, [] {}},
        {"an ancestor's position", true, [&] { root->SetLocalPosition(Vector3f(0, 7, 0)); }},
        {"an ancestor's rotation", true, [&] { parent->SetLocalRotation(AboutZ(45)); }},
        {"an ancestor's scale", true, [&] { parent->SetLocalScale(Vector3f(1, 3, 1)); }},
        {"its own world position", true, [&] { child->SetPosition(Vector3f(5, 5, 5)); }},
        {"its own values with a notice", true,
         [&] { child->SetLocalTRSAndNotify(Vector3f(1, 1, 1), AboutZ(10), Vector3f(0.5f, 0.5f, 0.5f)); }},
        {"a new parent in another tree", true, [&] { child->SetParent(other, TransformParentMode::LocalPositionStays); }},
        {"a new parent keeping the world pose", false,
         [&] { child->SetParent(parent, TransformParentMode::WorldPositionStays); }},
        {"its parent's sibling order", false,
         [&] {
             // The new sibling gives parent a place to move to, from index 0 to 1. The child's
             // slot then changes while its world pose does not, so a matrix kept for a slot must
             // not be handed to the transform that takes it over.
             NewChild(root, "sibling");
             parent->SetSiblingIndex(1, TransformNotify::Notify);
         }},
        {"its parent's parent removed", true, [&] { parent->SetParent(nullptr, TransformParentMode::LocalPositionStays); }},
        {"writes in nested edit runs", true,
         [&] {
             // The inner run ends while the outer is still open, and a second write follows in the
             // outer one. Both writes have to show once the runs are closed and the matrices are
             // read.
             const TransformEditRun outer;
             {
                 const TransformEditRun inner;
                 parent->SetLocalPosition(Vector3f(2, 0, 0));
             }
             parent->SetLocalRotation(AboutZ(20));
         }},
        {"an edit run that wrote nothing", false, [&] { const TransformEditRun run; }},
    };
    for (const Case& c : kCases)
    {
        // Both matrices are read before the write so that kept ones exist; without that, an
        // outdated matrix could not show up afterwards.
        const Matrix4x4f before = child->GetLocalToWorldMatrix();
        (void)child->GetWorldToLocalMatrix();
        c.write();
        for (const bool inverse : {false, true})
        {
            const Matrix4x4f kept = inverse ? child->GetWorldToLocalMatrix() : child->GetLocalToWorldMatrix();
            EXPECT_TRUE(same(kept, fresh(*child, inverse))) << c.name << (inverse ? " (inverse)" : "");
            // Asked twice, the kept one is the same.
            const Matrix4x4f again = inverse ? child->GetWorldToLocalMatrix() : child->GetLocalToWorldMatrix();
            EXPECT_TRUE(same(kept, again)) << c.name;
        }
        if (c.moves)
        {
            // Guards the case itself: if the write moved nothing, an outdated matrix would equal a
            // new one and the comparison above would prove nothing. With moves false no claim is
            // made, as keeping the world pose may still round differently.
            EXPECT_FALSE(same(before, child->GetLocalToWorldMatrix())) << c.name << " moved nothing";
        }
    }
    // A transform destroyed and another made in its slot.
    const Matrix4x4f first = child->GetLocalToWorldMatrix();
    // The child pointer must not be used from here on. The matrix kept for the destroyed transform
    // must not be returned for the new one in its slot, so the last check also requires the two to
    // differ.
    DestroyObjectHighLevel(child);
    Transform* replacement = NewChild(parent, "replacement");
    replacement->SetLocalPosition(Vector3f(9, 9, 9));
    EXPECT_TRUE(same(replacement->GetLocalToWorldMatrix(), fresh(*replacement, false)));
    EXPECT_FALSE(same(first, replacement->GetLocalToWorldMatrix()));
}
