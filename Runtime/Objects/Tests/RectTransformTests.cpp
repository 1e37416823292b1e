// RectTransform: the rectangle inside the parent's rectangle, the derived
// local position, propagation of rectangle changes with their messages,
// world-keeping re-parenting, the approximate setters and the animation
// binding of the local z.

#include "Runtime/Objects/Tests/TransformTestSupport.h"

#include "Runtime/Core/Utilities/Hash.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
testing::AssertionResult RectEqual(const Rectf& a, const Rectf& b, float tolerance = 1e-4f)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.width - b.width) <= tolerance && std::fabs(a.height - b.height) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.width << ", " << a.height
                                       << ") vs (" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << ")";
}

class RectTransformTest : public TransformTest
{
protected:
    UI::RectTransform* NewRectChild(Transform* parent, const char* name)
    {
        UI::RectTransform* child = NewRectTransform(name);
        EXPECT_TRUE(child->SetParent(parent, TransformParentMode::LocalPositionStays));
        return child;
    }

    std::vector<std::string> DimensionMessages() const
    {
        std::vector<std::string> names;
        for (const RecordedMessage& message : m_Bridge.Messages("OnRectTransformDimensionsChange"))
            names.push_back(m_Bridge.names.at(message.receiver));
        return names;
    }

    void ClearMessages()
    {
        m_Bridge.messages.clear();
        GetDimensionsChangeReceivers().clear();
    }
};
} // namespace

TEST_F(RectTransformTest, NewRectTransformHasTheDefaultRectangle)
{
    UI::RectTransform* rect = NewRectTransform("rect");
    EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect->GetAnchorMax(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_FALSE(rect->IsRectDirty());
    EXPECT_TRUE(RectEqual(rect->GetRect(), Rectf(-50, -50, 100, 100)));
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(0, 0, 0));
}

TEST_F(RectTransformTest, StretchedChildFollowsItsParentRectangle)
{
    UI::RectTransform* parent = NewRectTransform("parent");
    ASSERT_TRUE(RectEqual(parent->GetRect(), Rectf(-50, -50, 100, 100)));
    UI::RectTransform* child = NewRectChild(parent, "child");
    child->SetLocalPositionAndNotify(Vector3f(child->GetLocalPosition().x, child->GetLocalPosition().y, 7));
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(0, 0));
    child->SetAnchoredPosition(Vector2f(10, 0));

    EXPECT_TRUE(RectEqual(child->GetRectInParentSpace(), Rectf(-40, -50, 100, 100)));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(10, 0, 7));
    EXPECT_TRUE(RectEqual(child->GetRect(), Rectf(-50, -50, 100, 100)));
}

TEST_F(RectTransformTest, PivotPlacesTheCachedRectangle)
{
    UI::RectTransform* parent = NewRectTransform("parent");
    UI::RectTransform* child = NewRectChild(parent, "child");
    child->SetSizeDelta(Vector2f(100, 40));
    child->SetPivot(Vector2f(0, 1));

    EXPECT_TRUE(RectEqual(child->GetRect(), Rectf(0, -40, 100, 40)));
    EXPECT_EQ(child->GetDerivedLocalPosition(), child->GetLocalPosition());
}

TEST_F(RectTransformTest, APlainTransformParentCountsAsAnEmptyRectangle)
{
    Transform* plain = NewTransform("plain");
    plain->SetLocalScaleAndNotify(Vector3f(3, 3, 3));
    UI::RectTransform* child = NewRectChild(plain, "child");
    child->SetSizeDelta(Vector2f(30, 20));
    child->SetAnchoredPosition(Vector2f(5, 6));

    EXPECT_TRUE(RectEqual(child->GetRectInParentSpace(), Rectf(5 - 15, 6 - 10, 30, 20)));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(5, 6, 0));
}

TEST_F(RectTransformTest, MovingTheLocalPositionMovesTheAnchoredPosition)
{
    UI::RectTransform* parent = NewRectTransform("parent");
    UI::RectTransform* child = NewRectChild(parent, "child");
    child->SetAnchoredPosition(Vector2f(10, 0));
    ASSERT_EQ(child->GetLocalPosition(), Vector3f(10, 0, 0));
    const Rectf rectBefore = child->GetRect();
    ClearMessages();

    child->SetLocalPositionAndNotify(Vector3f(15, 5, 0));

    EXPECT_EQ(child->GetAnchoredPosition(), Vector2f(15, 5));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(15, 5, 0));
    EXPECT_TRUE(RectEqual(child->GetRect(), rectBefore, 0.0f));
    EXPECT_TRUE(DimensionMessages().empty());
    EXPECT_TRUE(GetDimensionsChangeReceivers().empty());
}

TEST_F(RectTransformTest, SizeChangesTravelDownWithChildrenAnnouncedFirst)
{
    UI::RectTransform* parent = NewRectTransform("parent");
    UI::RectTransform* child = NewRectChild(parent, "child");
    UI::RectTransform* grandchild = NewRectChild(child, "grandchild");
    UI::RectTransform* fixedSize = NewRectChild(parent, "fixedSize");
    for (UI::RectTransform* stretched : {child, grandchild})
    {
        stretched->SetAnchorMin(Vector2f(0, 0));
        stretched->SetAnchorMax(Vector2f(1, 1));
        stretched->SetSizeDelta(Vector2f(-10, -10));
    }
    ClearMessages();

    parent->SetSizeDelta(Vector2f(200, 100));

    EXPECT_TRUE(RectEqual(child->GetRect(), Rectf(-95, -45, 190, 90)));
    EXPECT_TRUE(RectEqual(grandchild->GetRect(), Rectf(-90, -40, 180, 80)));
    // A child with its own size keeps its rectangle and hears nothing.
    EXPECT_TRUE(RectEqual(fixedSize->GetRect(), Rectf(-50, -50, 100, 100)));
    EXPECT_EQ(DimensionMessages(), (std::vector<std::string>{"grandchild", "child", "parent"}));
    // The parent's second message goes to the RectTransform alone.
    const std::vector<const Transform*> expectedReceivers = {grandchild, child, parent, parent};
    EXPECT_EQ(GetDimensionsChangeReceivers(), expectedReceivers);
}

TEST_F(RectTransformTest, SettersIgnoreApproximatelyEqualValues)
{
    struct Case
    {
        float a;
        float b;
        bool equal;
    };
    const Case kCases[] = {
        {100.0f, 100.00005f, true},
        {0.0f, 7.9e-5f, true},
        {0.0f, 8.1e-5f, false},
        {1e6f, 1e6f + 0.5f, true},
        {1e6f, 1e6f + 2.0f, false},
        {-3.0f, 3.0f, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(RectTransformValuesEqual(c.a, c.b), c.equal) << c.a << " " << c.b;

    UI::RectTransform* rect = NewRectTransform("rect");
    ClearMessages();
    rect->SetSizeDelta(Vector2f(100.00005f, 100));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));
    EXPECT_TRUE(DimensionMessages().empty());

    // One component beyond the tolerance stores the whole value.
    rect->SetSizeDelta(Vector2f(100.00005f, 120));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100.00005f, 120));
    EXPECT_EQ(DimensionMessages(), (std::vector<std::string>{"rect"}));
}

TEST_F(RectTransformTest, WorldKeepingReparentKeepsPositionAndSize)
{
    UI::RectTransform* small = NewRectTransform("small");
    small->SetLocalPositionAndNotify(Vector3f(300, 100, 0));
    UI::RectTransform* large = NewRectTransform("large");
    large->SetSizeDelta(Vector2f(400, 50));
    large->SetLocalTRSAndNotify(Vector3f(-20, 30, 0), Quaternionf::identity, Vector3f(2, 2, 1));

    UI::RectTransform* moved = NewRectChild(small, "moved");
    moved->SetAnchorMin(Vector2f(0, 0));
    moved->SetAnchorMax(Vector2f(1, 1));
    moved->SetSizeDelta(Vector2f(-20, 0));
    moved->SetAnchoredPosition(Vector2f(5, -5));
    const Vector3f worldBefore = moved->GetPosition();
    const Rectf rectBefore = moved->GetRect();

    ASSERT_TRUE(moved->SetParent(large, TransformParentMode::WorldPositionStays));

    EXPECT_TRUE(NearlyEqual(moved->GetPosition(), worldBefore, 1e-3f));
    EXPECT_NEAR(moved->GetRect().width, rectBefore.width, 1e-3f);
    EXPECT_NEAR(moved->GetRect().height, rectBefore.height, 1e-3f);
    EXPECT_EQ(moved->GetDerivedLocalPosition(), moved->GetLocalPosition());
}

TEST_F(RectTransformTest, ReparentingWithoutTheWorldPoseRecomputesTheRectangle)
{
    UI::RectTransform* parent = NewRectTransform("parent");
    parent->SetSizeDelta(Vector2f(300, 300));
    UI::RectTransform* moved = NewRectTransform("moved");
    moved->SetAnchorMin(Vector2f(0, 0));
    moved->SetAnchorMax(Vector2f(1, 1));
    moved->SetSizeDelta(Vector2f(0, 0));
    ClearMessages();

    ASSERT_TRUE(moved->SetParent(parent, TransformParentMode::LocalPositionStays));

    EXPECT_TRUE(RectEqual(moved->GetRect(), Rectf(-150, -150, 300, 300)));
    EXPECT_EQ(DimensionMessages(), (std::vector<std::string>{"moved"}));
}

TEST_F(RectTransformTest, DestroyingTheComponentAnnouncesItsRemovalBelow)
{
    UI::RectTransform* rect = NewRectTransform("rect");
    NewRectChild(rect, "child");
    ClearMessages();

    rect->Deactivate(DeactivateMode::GameObjectDeactivated);
    EXPECT_TRUE(m_Bridge.messages.empty());
    rect->Deactivate(DeactivateMode::ComponentDestroyed);
    std::vector<std::string> receivers;
    for (const RecordedMessage& message : m_Bridge.Messages("OnRectTransformRemoved"))
        receivers.push_back(m_Bridge.names.at(message.receiver));
    EXPECT_EQ(receivers, (std::vector<std::string>{"rect", "child"}));
}

TEST_F(RectTransformTest, PropertyBindingServesTheLocalZOnly)
{
    const RectTransformPropertyBinding binding;
    struct Case
    {
        const char* name;
        int flags;
        bool bound;
    };
    const Case kCases[] = {
        {"m_LocalPosition.z", 0, true},
        {"m_LocalPosition.z", 1, false},
        {"m_LocalPosition.x", 0, false},
        {"m_LocalPosition.y", 0, false},
        {"m_AnchoredPosition.x", 0, false},
        {"m_LocalPosition", 0, false},
        {"", 0, false},
    };
    for (const Case& c : kCases)
    {
        std::uint32_t attribute = 0;
        EXPECT_EQ(binding.BindAttribute(c.name, c.flags, attribute), c.bound) << c.name << " " << c.flags;
        if (c.bound)
        {
            EXPECT_EQ(attribute, ComputeCRC32("m_LocalPosition.z", std::strlen("m_LocalPosition.z")));
            EXPECT_EQ(binding.GetValueType(attribute), 100002);
        }
        EXPECT_STREQ(binding.QueryName(c.name), std::strcmp(c.name, "m_LocalPosition.z") == 0 ? "m_LocalPosition.z" : "")
            << c.name;
    }
    EXPECT_EQ(binding.GetValueType(0), -1);
    EXPECT_STREQ(binding.GetPropertyName(), "m_LocalPosition.z");

    UI::RectTransform* rect = NewRectTransform("rect");
    Transform* plain = NewTransform("plain");
    binding.SetFloatValue(rect, 4.5f);
    binding.SetFloatValue(plain, 4.5f);
    EXPECT_EQ(binding.GetFloatValue(rect), 4.5f);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(0, 0, 4.5f));
    EXPECT_EQ(binding.GetFloatValue(plain), 0.0f);
    EXPECT_EQ(plain->GetLocalPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(binding.GetFloatValue(nullptr), 0.0f);
}
