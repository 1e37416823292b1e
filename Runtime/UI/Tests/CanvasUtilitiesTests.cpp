// The rectangle helpers: screen points in an element's rectangle and the
// snapping of points and rectangles to the canvas's pixel grid.

#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace
{
class CanvasUtilitiesTest : public UITest
{
protected:
    // An overlay canvas over the 200 x 100 screen and an element directly
    // below it with an identity local transform.
    void SetUp() override
    {
        UITest::SetUp();
        m_Canvas = &MakeCanvas("canvas");
        m_Canvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        m_Element = ObjectCast<UI::RectTransform>(&TransformOf(MakeRenderer("element", &ObjectOf(*m_Canvas))));
        m_Element->SetSizeDelta(Vector2f(20.0f, 10.0f));
        m_Canvas->UpdateCanvasRectTransform(true);
    }

    UI::Canvas* m_Canvas = nullptr;
    UI::RectTransform* m_Element = nullptr;
};
} // namespace

TEST_F(CanvasUtilitiesTest, ScreenPointsInsideAndOneBeyondTheElement)
{
    // The element covers 90..110 x 45..55 of the screen.
    struct Case
    {
        Vector2f point;
        bool inside;
    };
    for (const Case& c : {Case{{100.0f, 50.0f}, true}, Case{{109.5f, 54.5f}, true}, Case{{111.0f, 50.0f}, false},
                          Case{{100.0f, 44.0f}, false}})
        EXPECT_EQ(c.inside, RectTransformUtility::RectangleContainsScreenPoint(m_Element, c.point, nullptr))
            << c.point.x << "," << c.point.y;
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(nullptr, Vector2f(100.0f, 50.0f), nullptr));
}

// The pointer's ray is kept between tests of one point: moving or zooming
// the camera in between must still be seen.
TEST_F(CanvasUtilitiesTest, ACameraChangeBetweenTestsOfOnePointIsSeen)
{
    GameObject& object = CreateGameObject("camera", {"Camera"});
    Camera& camera = *object.QueryComponent<Camera>();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(50.0f);
    object.QueryTransform()->SetPosition(Vector3f(100.0f, 50.0f, -10.0f));
    const Vector2f point(100.0f, 50.0f);
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(m_Element, point, &camera));
    object.QueryTransform()->SetPosition(Vector3f(130.0f, 50.0f, -10.0f));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(m_Element, point, &camera));
    object.QueryTransform()->SetPosition(Vector3f(100.0f, 50.0f, -10.0f));
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(m_Element, point, &camera));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(m_Element, Vector2f(130.0f, 50.0f), &camera));
    // 3 pixels off the middle: 3 units, then 12 once zoomed out four times.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(m_Element, Vector2f(103.0f, 50.0f), &camera));
    camera.SetOrthographicSize(200.0f);
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(m_Element, Vector2f(103.0f, 50.0f), &camera));
}

TEST_F(CanvasUtilitiesTest, PointsAndRectanglesSnapToTheScaledPixelGrid)
{
    m_Canvas->SetScaleFactor(2.0f);
    const Vector2f snapped = RectTransformUtility::PixelAdjustPoint(Vector2f(10.3f, 0.0f), m_Element, m_Canvas);
    EXPECT_FLOAT_EQ(10.5f, snapped.x);
    EXPECT_FLOAT_EQ(0.0f, snapped.y);

    m_Element->SetSizeDelta(Vector2f(10.3f, 4.2f));
    const Rectf rect = RectTransformUtility::PixelAdjustRect(m_Element, m_Canvas);
    EXPECT_FLOAT_EQ(-5.0f, rect.x);
    EXPECT_FLOAT_EQ(-2.0f, rect.y);
    EXPECT_FLOAT_EQ(10.0f, rect.width);
    EXPECT_FLOAT_EQ(4.0f, rect.height);

    // Nothing to snap to: the point or rectangle as it was, all zero for no
    // rectangle.
    EXPECT_EQ(Vector2f(10.3f, 0.0f), RectTransformUtility::PixelAdjustPoint(Vector2f(10.3f, 0.0f), m_Element, nullptr));
    const Rectf zero = RectTransformUtility::PixelAdjustRect(nullptr, m_Canvas);
    EXPECT_EQ(0.0f, zero.width);
    m_Canvas->SetRenderMode(UI::Canvas::kWorldSpace);
    EXPECT_EQ(Vector2f(10.3f, 0.0f), RectTransformUtility::PixelAdjustPoint(Vector2f(10.3f, 0.0f), m_Element, m_Canvas));
    EXPECT_FLOAT_EQ(10.3f, RectTransformUtility::PixelAdjustRect(m_Element, m_Canvas).width);
}
