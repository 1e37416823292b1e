// The transform and rect transform script classes over the real native
// transforms of a running object model.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"
#include "Scripts/EngineApi/Math/Matrix4x4.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Rect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using OrvanEngine::Matrix4x4;
using OrvanEngine::Quaternion;
using OrvanEngine::Ray;
using OrvanEngine::ReapplyDrivenProperties;
using OrvanEngine::Rect;
using OrvanEngine::RectOffset;
using OrvanEngine::RectTransform;
using OrvanEngine::RectTransformUtility;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;
using ScriptTransform = OrvanEngine::Transform;
using Scripting::Ref;

namespace
{
    class TransformApiTest : public SceneScriptTest
    {
    protected:
        // Parenting passes false, so the new object keeps its local values and takes its place
        // from the parent. Later tests rely on children being listed in the order they are made
        // here.
        Ref<ScriptTransform> Make(const char* name, Ref<ScriptTransform> parent = nullptr)
        {
            Ref<ScriptTransform> made = Wrap<ScriptTransform>(CreateGameObject(name, {"Transform"}));
            if (parent != nullptr)
                made->SetParent(parent, false);
            return made;
        }

        static Ref<System::String> Text(const char* text) { return Scripting::NewString(text); }
    };

    // Compares with an absolute tolerance per component, for values that have gone through
    // rotations and scales and may carry rounding.
    void ExpectNear(Vector3 actual, Vector3 expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    }
}

TEST_F(TransformApiTest, SetParentKeepsWorldOrLocalValues)
{
    const Ref<ScriptTransform> parent = Make("parent");
    parent->set_position(Vector3(10.0f, 0.0f, 0.0f));
    parent->set_localScale(Vector3(2.0f, 2.0f, 2.0f));

    const Ref<ScriptTransform> oneArgument = Make("one");
    oneArgument->set_position(Vector3(1.0f, 2.0f, 3.0f));
    // The one-argument form keeps the world position. The local one is then worked out against the
    // parent at x 10 with scale 2: (1 - 10) / 2 = -4.5, 2 / 2 = 1 and 3 / 2 = 1.5.
    oneArgument->SetParent(parent);
    ExpectNear(oneArgument->get_position(), Vector3(1.0f, 2.0f, 3.0f));
    ExpectNear(oneArgument->get_localPosition(), Vector3(-4.5f, 1.0f, 1.5f));

    const Ref<ScriptTransform> local = Make("local");
    local->set_position(Vector3(1.0f, 2.0f, 3.0f));
    // With false the local values stay and the world values follow: 10 + 2 * 1 = 12, 2 * 2 = 4 and
    // 2 * 3 = 6.
    local->SetParent(parent, false);
    ExpectNear(local->get_localPosition(), Vector3(1.0f, 2.0f, 3.0f));
    ExpectNear(local->get_position(), Vector3(12.0f, 4.0f, 6.0f));
    ExpectNear(local->get_lossyScale(), Vector3(2.0f, 2.0f, 2.0f));
    EXPECT_TRUE(local->IsChildOf(parent));
    EXPECT_TRUE(local->get_parent() == parent);

    // The property keeps world values as well.
    const Ref<ScriptTransform> byProperty = Make("property");
    byProperty->set_position(Vector3(1.0f, 1.0f, 1.0f));
    byProperty->set_parent(parent);
    ExpectNear(byProperty->get_position(), Vector3(1.0f, 1.0f, 1.0f));

    // Under its own child nothing changes.
    parent->SetParent(local);
    // Accepting the request would have closed a loop, since local already hangs under parent. Both
    // links are checked to show that the refusal left neither half changed.
    EXPECT_TRUE(parent->get_parent() == nullptr);
    EXPECT_TRUE(local->get_parent() == parent);
}

TEST_F(TransformApiTest, ValuesAndDirectionsTravelThroughLocals)
{
    const Ref<ScriptTransform> transform = Make("turned");
    ExpectNear(transform->get_forward(), Vector3(0.0f, 0.0f, 1.0f));

    // A quarter turn about y carries +z onto +x, which is what the next expectations use in both
    // directions.
    transform->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    ExpectNear(transform->get_forward(), Vector3(1.0f, 0.0f, 0.0f));
    ExpectNear(transform->TransformDirection(Vector3(0.0f, 0.0f, 1.0f)), Vector3(1.0f, 0.0f, 0.0f));
    ExpectNear(transform->InverseTransformDirection(Vector3(1.0f, 0.0f, 0.0f)), Vector3(0.0f, 0.0f, 1.0f));

    transform->set_position(Vector3(5.0f, 0.0f, 0.0f));
    // The local point (0, 0, 2) turns into (2, 0, 0), and the position adds 5 to give x 7. The
    // inverse call takes the same steps backwards.
    ExpectNear(transform->TransformPoint(0.0f, 0.0f, 2.0f), Vector3(7.0f, 0.0f, 0.0f));
    ExpectNear(transform->InverseTransformPoint(Vector3(7.0f, 0.0f, 0.0f)), Vector3(0.0f, 0.0f, 2.0f));
    const Matrix4x4 toWorld = transform->get_localToWorldMatrix();
    // m03 is the x part of the translation column.
    EXPECT_NEAR(toWorld.m03, 5.0f, 1e-5f);
    const Matrix4x4 toLocal = transform->get_worldToLocalMatrix();
    // The inverse matrix turns the negated position back: (-5, 0, 0) becomes (0, 0, -5), so the
    // offset shows up in z and not in x.
    EXPECT_NEAR(toLocal.m23, -5.0f, 1e-5f);

    transform->set_localRotation(Quaternion::get_identity());
    EXPECT_FALSE(transform->get_rotation() != Quaternion::get_identity());
    // Cleared first, so that the flag seen below can come from set_localPosition alone and not
    // from the earlier setters.
    transform->set_hasChanged(false);
    EXPECT_FALSE(transform->get_hasChanged());
    transform->set_localPosition(Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(transform->get_hasChanged());
}

// Each placement property reaches its own call: world and local values of a
// child under a moved and turned parent differ, so a getter or setter bound
// to the wrong call shows. A destroyed transform makes every one raise.
TEST_F(TransformApiTest, PlacementPropertiesReachTheirOwnCalls)
{
    const Ref<ScriptTransform> parent = Make("parent");
    parent->set_position(Vector3(10.0f, 0.0f, 0.0f));
    // This turn carries +y onto +z. A child at local (0, 1, 0) therefore stands at world (10, 0,
    // 1), and moving it to world z 2 must read back as local y 2.
    parent->set_rotation(Quaternion::Euler(90.0f, 0.0f, 0.0f));
    const Ref<ScriptTransform> child = Make("child", parent);

    child->set_localPosition(Vector3(0.0f, 1.0f, 0.0f));
    ExpectNear(child->get_localPosition(), Vector3(0.0f, 1.0f, 0.0f));
    ExpectNear(child->get_position(), Vector3(10.0f, 0.0f, 1.0f));
    child->set_position(Vector3(10.0f, 0.0f, 2.0f));
    ExpectNear(child->get_localPosition(), Vector3(0.0f, 2.0f, 0.0f));

    const Quaternion turn = Quaternion::Euler(0.0f, 0.0f, 30.0f);
    child->set_localRotation(turn);
    EXPECT_FALSE(child->get_localRotation() != turn);
    // The parent's rotation stands on the left of the product. The two turns are about different
    // axes, so the reverse order would give another result.
    EXPECT_FALSE(child->get_rotation() != parent->get_rotation() * turn);
    child->set_rotation(turn);
    EXPECT_FALSE(child->get_rotation() != turn);
    // With the world rotation set to turn, the local one has to make up for the parent's own turn
    // and so must differ.
    EXPECT_TRUE(child->get_localRotation() != turn);

    GameObject& doomed = CreateGameObject("doomed", {"Transform"});
    // Wrapped while the object is still alive. The script object stays reachable after the native
    // one is destroyed, which is the state the calls below need.
    const Ref<ScriptTransform> gone = Wrap<ScriptTransform>(doomed);
    DestroyObjectFromScriptingImmediate(&doomed, false);
    // The calls are kept as named closures so that one loop can run them and a failure tells which
    // property it was.
    const struct
    {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"get_position", [&] { gone->get_position(); }},
        {"set_position", [&] { gone->set_position(Vector3(1.0f, 0.0f, 0.0f)); }},
        {"get_localPosition", [&] { gone->get_localPosition(); }},
        {"set_localPosition", [&] { gone->set_localPosition(Vector3(1.0f, 0.0f, 0.0f)); }},
        {"get_rotation", [&] { gone->get_rotation(); }},
        {"set_rotation", [&] { gone->set_rotation(turn); }},
        {"get_localRotation", [&] { gone->get_localRotation(); }},
        {"set_localRotation", [&] { gone->set_localRotation(turn); }},
    };
    // The exception carries an empty message, so the expected text ends right after the colon and
    // the space.
    for (const auto& call : calls)
        EXPECT_EQ(Raised(call.call), "NullReferenceException: ") << call.name;
}

// Two children share the name "A" and just the second holds a "B", so a search that settles on the
// first "A" cannot find "A/B".
TEST_F(TransformApiTest, FindBacktracksAndChildrenAreChecked)
{
    const Ref<ScriptTransform> root = Make("root");
    const Ref<ScriptTransform> firstA = Make("A", root);
    Make("C", firstA);
    const Ref<ScriptTransform> secondA = Make("A", root);
    const Ref<ScriptTransform> b = Make("B", secondA);

    EXPECT_TRUE(root->Find(Text("A/B")) == b);
    // For a plain name with several matches, the first child in sibling order wins.
    EXPECT_TRUE(root->FindChild(Text("A")) == firstA);
    EXPECT_TRUE(root->Find(Text("A/Z")) == nullptr);

    EXPECT_EQ(root->get_childCount(), 2);
    EXPECT_TRUE(root->GetChild(1) == secondA);
    // With two children the valid indexes are 0 and 1. The loop tries the first one past the end
    // and one below zero.
    for (const std::int32_t index : {2, -1})
        EXPECT_EQ(Raised([&] { root->GetChild(index); }), "OrvanException: Transform child out of bounds");

    // Moving the second child to the front changes the order that GetChild sees.
    secondA->SetAsFirstSibling();
    EXPECT_TRUE(root->GetChild(0) == secondA);
}

TEST_F(TransformApiTest, EnumeratorRereadsTheChildCount)
{
    const Ref<ScriptTransform> root = Make("root");
    EXPECT_FALSE(root->GetEnumerator()->MoveNext());

    const Ref<ScriptTransform> first = Make("first", root);
    const Ref<ScriptTransform::Enumerator> children = root->GetEnumerator();
    // Before the first MoveNext the enumerator stands ahead of the first child, so reading the
    // current one raises the same error as a bad index.
    EXPECT_EQ(Raised([&] { children->get_Current(); }), "OrvanException: Transform child out of bounds");
    ASSERT_TRUE(children->MoveNext());
    EXPECT_TRUE(children->get_Current().Get() == first.Get());
    // A child added meanwhile is still reached.
    const Ref<ScriptTransform> late = Make("late", root);
    // The enumerator was made when there was one child. A count stored at that time would end the
    // walk here.
    ASSERT_TRUE(children->MoveNext());
    EXPECT_TRUE(children->get_Current().Get() == late.Get());
    EXPECT_FALSE(children->MoveNext());
    // Reset goes back to the place ahead of the first child, so MoveNext is needed again before a
    // child can be read.
    children->Reset();
    EXPECT_TRUE(children->MoveNext());
}

TEST_F(TransformApiTest, ParentPropertyWarnsARectTransformOnEveryAssignment)
{
    const Ref<ScriptTransform> parent = Make("parent");
    const Ref<RectTransform> rect = Wrap<RectTransform>(CreateGameObject("rect", {"RectTransform"}));
    const Ref<ScriptTransform> plain = Make("plain");
    // Started after the objects are made, so that it counts just what the three assignments log.
    ScopedLogCapture capture;
    rect->set_parent(parent);
    // Assigning the parent it already has warns again, so the two rect assignments give two
    // entries and the plain transform gives none.
    rect->set_parent(parent);
    plain->set_parent(parent);
    const auto entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, LogType::Warning);
    // The warning does not stop the assignment.
    EXPECT_TRUE(rect->get_parent() == parent);
    EXPECT_TRUE(plain->get_parent() == parent);
}

namespace
{
    class RectTransformApiTest : public TransformApiTest
    {
    protected:
        // Works like Make, with a rect transform on the new object. The parent may be a plain
        // transform, which the size test below makes use of.
        Ref<RectTransform> MakeRect(const char* name, Ref<ScriptTransform> parent = nullptr)
        {
            Ref<RectTransform> made = Wrap<RectTransform>(CreateGameObject(name, {"RectTransform"}));
            if (parent != nullptr)
                made->SetParent(parent, false);
            return made;
        }
    };

    // Much stricter than ExpectNear: the values may differ by a few units in the last place, and
    // an expected zero leaves almost no room.
    void ExpectVector(Vector2 actual, Vector2 expected)
    {
        EXPECT_FLOAT_EQ(actual.x, expected.x);
        EXPECT_FLOAT_EQ(actual.y, expected.y);
    }
}

TEST_F(RectTransformApiTest, InsetAndSizeFromEachEdge)
{
    // The expected anchor is one value because the call must bring both anchors together on the
    // chosen edge.
    struct Case
    {
        RectTransform::Edge edge;
        Vector2 anchor;
        Vector2 sizeDelta;
        Vector2 position;
    };
    // Pivot (0.5, 0.5), inset 10, size 50, from a zero size and position.
    const Case cases[] = {
        {RectTransform::Edge::Top, Vector2(0.5f, 1.0f), Vector2(0.0f, 50.0f), Vector2(0.0f, -35.0f)},
        {RectTransform::Edge::Bottom, Vector2(0.5f, 0.0f), Vector2(0.0f, 50.0f), Vector2(0.0f, 35.0f)},
        {RectTransform::Edge::Left, Vector2(0.0f, 0.5f), Vector2(50.0f, 0.0f), Vector2(35.0f, 0.0f)},
        {RectTransform::Edge::Right, Vector2(1.0f, 0.5f), Vector2(50.0f, 0.0f), Vector2(-35.0f, 0.0f)},
    };
    for (const Case& test : cases)
    {
        // Adds the number of the edge to a failure message, since all cases share the same checks.
        SCOPED_TRACE(static_cast<int>(test.edge));
        // A new rectangle for each case keeps the anchors moved by the case before out of this
        // one.
        const Ref<RectTransform> rect = MakeRect("edge");
        rect->set_pivot(Vector2(0.5f, 0.5f));
        rect->set_anchorMin(Vector2(0.5f, 0.5f));
        rect->set_anchorMax(Vector2(0.5f, 0.5f));
        rect->set_sizeDelta(Vector2(0.0f, 0.0f));
        rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
        // The pivot's distance from the edge is the inset plus its share of the size. For Top that
        // is 10 + 50 * (1 - 0.5) = 35, negative because it runs downwards; for Bottom it is 10 +
        // 50 * 0.5 = 35 upwards. The other axis keeps its anchor, size and position.
        rect->SetInsetAndSizeFromParentEdge(test.edge, 10.0f, 50.0f);
        ExpectVector(rect->get_anchorMin(), test.anchor);
        ExpectVector(rect->get_anchorMax(), test.anchor);
        ExpectVector(rect->get_sizeDelta(), test.sizeDelta);
        ExpectVector(rect->get_anchoredPosition(), test.position);
    }
}

TEST_F(RectTransformApiTest, SizeWithAnchorsCountsOnlyARectParent)
{
    const Ref<RectTransform> root = MakeRect("root");
    root->set_anchorMin(Vector2(0.0f, 0.0f));
    root->set_anchorMax(Vector2(0.0f, 0.0f));
    // There is no parent to take a share from, so the size delta is the requested size itself.
    root->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 80.0f);
    EXPECT_FLOAT_EQ(root->get_sizeDelta().x, 80.0f);
    // Both anchors sit at one point, so this size delta is the root's real size, 200 by 100, which
    // the child below is measured against.
    root->set_sizeDelta(Vector2(200.0f, 100.0f));

    const Ref<RectTransform> child = MakeRect("child", root);
    child->set_anchorMin(Vector2(0.0f, 0.25f));
    child->set_anchorMax(Vector2(1.0f, 0.75f));
    child->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 80.0f);
    // The anchors span 0.75 - 0.25 = 0.5 of the parent's height of 100. That already gives 50, and
    // the delta adds the missing 30.
    EXPECT_FLOAT_EQ(child->get_sizeDelta().y, 80.0f - 100.0f * 0.5f);

    // A plain transform between them is no rect parent.
    const Ref<ScriptTransform> plain = Make("plain", root);
    const Ref<RectTransform> orphan = MakeRect("orphan", plain);
    orphan->set_anchorMin(Vector2(0.0f, 0.0f));
    orphan->set_anchorMax(Vector2(1.0f, 1.0f));
    orphan->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 30.0f);
    // The anchors span the full width. Had the root's 200 been counted through the plain
    // transform, the result would be 30 - 200 = -170.
    EXPECT_FLOAT_EQ(orphan->get_sizeDelta().x, 30.0f);
}

TEST_F(RectTransformApiTest, OffsetsMoveTheEdgesTheyName)
{
    const Ref<RectTransform> rect = MakeRect("offsets");
    rect->set_pivot(Vector2(0.5f, 0.5f));
    rect->set_sizeDelta(Vector2(100.0f, 50.0f));
    rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    // The left edge starts at -50 and moves to -40. The width shrinks by 10 to 90, and the pivot
    // in the middle moves by half of that, 5. The y part equals the present edge, so nothing
    // changes there.
    rect->set_offsetMin(Vector2(-40.0f, -25.0f));
    ExpectVector(rect->get_sizeDelta(), Vector2(90.0f, 50.0f));
    ExpectVector(rect->get_anchoredPosition(), Vector2(5.0f, 0.0f));
    // The right edge moves from 50 to 60 while the left one stays at -40: the width is 100 again
    // and the middle lies at 10.
    rect->set_offsetMax(Vector2(60.0f, 25.0f));
    ExpectVector(rect->get_sizeDelta(), Vector2(100.0f, 50.0f));
    ExpectVector(rect->get_anchoredPosition(), Vector2(10.0f, 0.0f));
}

TEST_F(RectTransformApiTest, CornersNeedFourElements)
{
    const Ref<RectTransform> rect = MakeRect("corners");
    // With the pivot in the lower left corner, the local rectangle runs from (0, 0) to (4, 2).
    rect->set_pivot(Vector2(0.0f, 0.0f));
    rect->set_sizeDelta(Vector2(4.0f, 2.0f));
    rect->set_position(Vector3(10.0f, 0.0f, 0.0f));

    auto shortArray = Scripting::ArrayRef<Vector3>::New(3);
    // A marker that shows a refused call writes nothing, not even the elements that would fit.
    shortArray[0] = Vector3(7.0f, 7.0f, 7.0f);
    {
        // Two short arrays and a null one each log an error and raise nothing. The block ends the
        // capture before the valid calls.
        ScopedLogCapture capture;
        rect->GetLocalCorners(shortArray);
        rect->GetWorldCorners(shortArray);
        rect->GetLocalCorners(Scripting::ArrayRef<Vector3>(nullptr));
        const auto entries = capture.GetEntries();
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].type, LogType::Error);
    }
    EXPECT_TRUE(shortArray[0] == Vector3(7.0f, 7.0f, 7.0f));

    // A longer array is accepted. The marker in the fifth element shows that writing stops after
    // four.
    auto corners = Scripting::ArrayRef<Vector3>::New(6);
    corners[4] = Vector3(9.0f, 9.0f, 9.0f);
    rect->GetLocalCorners(corners);
    // The corners go round from the lower left: up, across, then down to the lower right.
    ExpectNear(corners[0], Vector3(0.0f, 0.0f, 0.0f));
    ExpectNear(corners[1], Vector3(0.0f, 2.0f, 0.0f));
    ExpectNear(corners[2], Vector3(4.0f, 2.0f, 0.0f));
    ExpectNear(corners[3], Vector3(4.0f, 0.0f, 0.0f));
    EXPECT_TRUE(corners[4] == Vector3(9.0f, 9.0f, 9.0f));
    rect->GetWorldCorners(corners);
    // World corners add the position set above: 4 + 10 = 14.
    ExpectNear(corners[2], Vector3(14.0f, 2.0f, 0.0f));
}

TEST_F(RectTransformApiTest, FlipsRecurseIntoRectChildrenWithoutKeepingPlace)
{
    const Ref<RectTransform> rect = MakeRect("flipped");
    const Ref<RectTransform> child = MakeRect("child", rect);
    // Both start from the same values, so a difference between them afterwards comes from how the
    // flip treats the root and its child.
    for (const Ref<RectTransform>& each : {rect, child})
    {
        each->set_pivot(Vector2(0.25f, 0.5f));
        each->set_anchoredPosition(Vector2(3.0f, 4.0f));
        each->set_anchorMin(Vector2(0.1f, 0.2f));
        each->set_anchorMax(Vector2(0.3f, 0.4f));
    }
    // The pivot is mirrored on both: 1 - 0.25 = 0.75. The root keeps its position, but the child's
    // is negated and its anchors are mirrored and exchanged: the new minimum is 1 - 0.3 = 0.7 and
    // the new maximum 1 - 0.1 = 0.9, so the minimum stays the smaller one.
    RectTransformUtility::FlipLayoutOnAxis(rect, 0, true, true);
    ExpectVector(rect->get_pivot(), Vector2(0.75f, 0.5f));
    ExpectVector(rect->get_anchoredPosition(), Vector2(3.0f, 4.0f));
    ExpectVector(child->get_pivot(), Vector2(0.75f, 0.5f));
    ExpectVector(child->get_anchoredPosition(), Vector2(-3.0f, 4.0f));
    ExpectVector(child->get_anchorMin(), Vector2(0.7f, 0.2f));
    ExpectVector(child->get_anchorMax(), Vector2(0.9f, 0.4f));

    // Exchanges x and y: the pivot (0.75, 0.5) becomes (0.5, 0.75) and the position (3, 4) becomes
    // (4, 3). With both flags false, the root's position and anchors take part and the child is
    // left as it was.
    RectTransformUtility::FlipLayoutAxes(rect, false, false);
    ExpectVector(rect->get_pivot(), Vector2(0.5f, 0.75f));
    ExpectVector(rect->get_anchoredPosition(), Vector2(4.0f, 3.0f));
    ExpectVector(rect->get_anchorMin(), Vector2(0.2f, 0.1f));
    ExpectVector(child->get_pivot(), Vector2(0.75f, 0.5f));
    // A null rectangle has to be accepted without raising.
    RectTransformUtility::FlipLayoutOnAxis(nullptr, 0, false, true);
}

TEST_F(RectTransformApiTest, ScreenPointsMeetTheRectanglesPlane)
{
    // Without a camera the screen point is taken as a world position, starting at z -100 and
    // looking along +z.
    const Ray ray = RectTransformUtility::ScreenPointToRay(nullptr, Vector2(3.0f, 4.0f));
    EXPECT_TRUE(ray.origin == Vector3(3.0f, 4.0f, -100.0f));
    EXPECT_TRUE(ray.direction == Vector3(0.0f, 0.0f, 1.0f));

    const Ref<RectTransform> facing = MakeRect("facing");
    facing->set_position(Vector3(1.0f, 1.0f, 5.0f));
    Vector2 local(9.0f, 9.0f);
    // The ray meets the plane at (3, 4, 5). The rectangle is not turned, so taking away its
    // position (1, 1, 5) leaves (2, 3).
    EXPECT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(facing, Vector2(3.0f, 4.0f), nullptr, &local));
    ExpectVector(local, Vector2(2.0f, 3.0f));

    const Ref<RectTransform> edgeOn = MakeRect("edge-on");
    // A turn whose normal lies exactly across the ray: (0.5, 0.5, 0.5, 0.5)
    // turns the plane's normal into (-1, 0, 0) without rounding.
    edgeOn->set_rotation(Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    // Set back to a value the call would not produce, to show that a miss still writes zero to the
    // output.
    local = Vector2(9.0f, 9.0f);
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(edgeOn, Vector2(3.0f, 4.0f), nullptr, &local));
    ExpectVector(local, Vector2(0.0f, 0.0f));

    // Scripts hand in a camera or nothing: any other object is refused before the call.
    std::vector<ScriptingMethodPtr> methods;
    GetScriptingClassMethods(RectTransformUtility::s_ScriptingClass, methods);
    // Stays null if the name is not found; the fatal check below stops the test before the method
    // is invoked.
    ScriptingMethodPtr toRay = nullptr;
    for (ScriptingMethodPtr method : methods)
        toRay = std::string(ScriptingMethodGetName(method)) == "ScreenPointToRay" ? method : toRay;
    ASSERT_NE(toRay, nullptr);
    Vector2 screen(3.0f, 4.0f);
    // The boxed call takes objects, so the Vector2 goes in boxed. The second argument is valid,
    // which leaves the first as the one reason to refuse.
    ScriptingObjectPtr notACamera[2] = {facing.Get(), BoxScriptingValue(Scripting::ClassOf<Vector2>::Get(), &screen)};
    EXPECT_FALSE(InvokeScriptingMethodBoxed(toRay, nullptr, notACamera, 2, nullptr));
    // Differs from the refused arguments in the first element alone: null is accepted where a
    // camera is expected.
    ScriptingObjectPtr noCamera[2] = {nullptr, BoxScriptingValue(Scripting::ClassOf<Vector2>::Get(), &screen)};
    ScriptingObjectPtr result = nullptr;
    ASSERT_TRUE(InvokeScriptingMethodBoxed(toRay, nullptr, noCamera, 2, &result));
    // The result is a boxed Ray, and unboxing gives a pointer to the value inside it.
    EXPECT_TRUE(static_cast<Ray*>(UnboxScriptingObject(result))->origin == Vector3(3.0f, 4.0f, -100.0f));
}

TEST_F(RectTransformApiTest, DrivenPropertiesReachEverySubscriberInOrder)
{
    // The closures hold a copy of this pointer, so the list has to outlive both subscriptions. It
    // is deleted after the second one has been removed.
    std::vector<std::string>* calls = new std::vector<std::string>();
    const auto first = Scripting::NewClosureDelegate<ReapplyDrivenProperties>(
        [calls](Ref<RectTransform> driven) { calls->push_back("first " + ScriptingStringToUTF8(driven->get_name().Get())); });
    const auto second = Scripting::NewClosureDelegate<ReapplyDrivenProperties>(
        [calls](Ref<RectTransform>) { calls->push_back("second"); });
    const Ref<RectTransform> rect = MakeRect("driven");
    // Sending with no subscriber must do nothing; the list checked at the end has no entry for it.
    RectTransform::SendReapplyDrivenProperties(rect);
    // The event belongs to the class and not to one rectangle, so a subscriber left behind would
    // still be called in later tests.
    RectTransform::add_reapplyDrivenProperties(first);
    RectTransform::add_reapplyDrivenProperties(second);
    RectTransform::SendReapplyDrivenProperties(rect);
    RectTransform::remove_reapplyDrivenProperties(first);
    RectTransform::SendReapplyDrivenProperties(rect);
    RectTransform::remove_reapplyDrivenProperties(second);
    // The first send adds nothing, the second reaches both in the order they were added, and the
    // third reaches just the one that is left.
    EXPECT_EQ(*calls, (std::vector<std::string>{"first driven", "second", "second"}));
    delete calls;
}

TEST_F(RectTransformApiTest, RectOffsetsGrowRectangles)
{
    // The order is left, right, top, bottom, so the horizontal sum is 1 + 2 = 3 and the vertical
    // one 3 + 4 = 7.
    const Ref<RectOffset> offset = RectOffset::New(1, 2, 3, 4);
    EXPECT_EQ(offset->get_horizontal(), 3);
    EXPECT_EQ(offset->get_vertical(), 7);
    // The corner moves out by left and top, to 10 - 1 = 9 and 10 - 3 = 7, and the size grows by
    // both sums, to 103 and 107.
    const Rect grown = offset->Add(Rect(10.0f, 10.0f, 100.0f, 100.0f));
    EXPECT_TRUE(grown == Rect(9.0f, 7.0f, 103.0f, 107.0f));
    EXPECT_EQ(ScriptingStringToUTF8(offset->ToString().Get()), "RectOffset (l:1 r:2 t:3 b:4)");
    const Ref<RectOffset> empty = RectOffset::New();
    EXPECT_EQ(empty->get_left(), 0);

    // A style's record is the style's to free.
    const Ref<RectOffset> lent = RectOffset::New(Ref<System::Object>(offset.Get()), offset->m_Ptr);
    // lent shares the native record of offset, so reading through offset afterwards shows that the
    // record survived.
    lent->Finalize();
    EXPECT_EQ(offset->get_left(), 1);
    // The owner's Finalize also clears the pointer. A later getter then raises instead of reading
    // a record that is gone.
    offset->Finalize();
    EXPECT_EQ(offset->m_Ptr.m_Value, 0);
    EXPECT_EQ(Raised([&] { offset->get_left(); }), "NullReferenceException: GetRef");
}
