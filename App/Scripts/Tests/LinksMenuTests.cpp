// The links menu on a screen button of the windows' headless scene, tapped
// through the touch input: opening and closing with the back-key stack,
// an item's link, and the column's place beside the button.

#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/SmallComponents.h"
#include "App/Scripts/Tests/WindowTestSupport.h"
#include "App/Scripts/UILinksMenu.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/Host/UIApplication.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <cmath>

using namespace WindowTests;
using namespace AppScripts;

namespace
{
    class LinksMenuTest : public WindowTest
    {
    protected:
        // The list of opened links belongs to the shared application and outlives a test. Clearing
        // it on both sides lets a test count from zero and leaves nothing for the next one.
        LinksMenuTest() { UIApplication::sharedApplication().clearOpenedURLs(); }
        ~LinksMenuTest() override { UIApplication::sharedApplication().clearOpenedURLs(); }

        // The menu on a 100 x 60 button low on the screen, started.
        Ref<UILinksMenu> Menu(float widthShare = 1.0f)
        {
            m_Button = Button("LinksButton", 0, -200, 100, 60);
            const Ref<UILinksMenu> menu = m_Button->get_gameObject()->AddComponent<UILinksMenu>();
            // The share is set between adding the component and stepping the frame, so that the
            // menu already has it when it starts.
            menu->widthShare = widthShare;
            scene.StepFrame();
            return menu;
        }

        // A widget's corners on the screen: left, bottom, right, top.
        struct Box
        {
            float left, bottom, right, top;
        };
        Box OnScreen(const Ref<UIWidget>& widget)
        {
            // Corners 0 and 2 are diagonally opposite, lower left and upper right, so two points
            // are enough for an upright box.
            const auto corners = widget->get_worldCorners();
            const OrvanEngine::Vector3 low = scene.camera->WorldToScreenPoint(corners[0]);
            const OrvanEngine::Vector3 high = scene.camera->WorldToScreenPoint(corners[2]);
            return {low.x, low.y, high.x, high.y};
        }

        Ref<UIButton> m_Button;
    };

    // Half a pixel of slack absorbs the rounding of the camera's projection.
    bool Near(float a, float b)
    {
        return std::abs(a - b) < 0.5f;
    }
}

TEST_F(LinksMenuTest, TheButtonTogglesTheMenuAndTheBackKeyStackReturnsToWhereItWas)
{
    const Ref<UILinksMenu> menu = Menu();
    // The stack's count is class-wide, so the checks compare with the count before the first tap
    // and do not assume an empty stack.
    const std::int32_t before = BackKeyStack::GetCount();
    Tap(m_Button->get_gameObject());
    EXPECT_TRUE(menu->isOpen);
    EXPECT_EQ(BackKeyStack::GetCount(), before + 1);
    Settle();
    Tap(m_Button->get_gameObject());
    EXPECT_FALSE(menu->isOpen);
    EXPECT_EQ(BackKeyStack::GetCount(), before);

    // Close when closed and Open when open change nothing.
    menu->Close();
    EXPECT_EQ(BackKeyStack::GetCount(), before);
    // Two calls to Open must push one entry. A second push would leave the count at before + 1
    // after the single Close.
    menu->Open();
    menu->Open();
    EXPECT_EQ(BackKeyStack::GetCount(), before + 1);
    EXPECT_TRUE(menu->backgroundRelay->get_gameObject()->GetComponent<OrvanEngine::BoxCollider>()->get_enabled());
    menu->Close();
    EXPECT_FALSE(menu->backgroundRelay->get_gameObject()->GetComponent<OrvanEngine::BoxCollider>()->get_enabled())
        << "the hidden background catches no taps";
}

TEST_F(LinksMenuTest, AnItemClosesTheMenuAndOpensItsLinkAgainAfterTheMenuReopens)
{
    const Ref<UILinksMenu> menu = Menu();
    const std::int32_t before = BackKeyStack::GetCount();
    // The second round shows that closing through an item leaves the menu able to open again and
    // its link still working.
    for (int round = 1; round <= 2; ++round)
    {
        Tap(m_Button->get_gameObject());
        Settle();
        ASSERT_TRUE(menu->isOpen);
        Tap(menu->itemButtons[2]->get_gameObject());
        EXPECT_FALSE(menu->isOpen) << round;
        EXPECT_EQ(BackKeyStack::GetCount(), before) << round;
        // This stops the test when the count is wrong, because back() on an empty list is
        // undefined. After round 2 the list holds two links, one for each tap.
        ASSERT_EQ(UIApplication::sharedApplication().openedURLs().size(), std::size_t(round));
        EXPECT_EQ(UIApplication::sharedApplication().openedURLs().back(), Scripting::ToUTF8(menu->links[2]));
        Settle();
    }
}

// In widget units the button is 100 wide, so a share of 0.5 gives a column 50 wide and 250 tall.
// The checks use ratios of measured boxes, so they hold at whatever scale the camera draws.
TEST_F(LinksMenuTest, AHalfShareColumnIsCentredOnTheButtonWithItemFiveNextToIt)
{
    const Ref<UILinksMenu> menu = Menu(0.5f);
    menu->Open();
    Settle();
    const Box button = OnScreen(Ref<UIWidget>(m_Button->get_gameObject()->GetComponent<UIWidget>()));
    const Box column = OnScreen(menu->container);
    const float buttonWidth = button.right - button.left;
    EXPECT_TRUE(Near(column.right - column.left, buttonWidth / 2)) << column.right - column.left;
    EXPECT_TRUE(Near((column.left + column.right) / 2, (button.left + button.right) / 2));
    EXPECT_TRUE(Near(column.bottom, button.top)) << "the column grows up from the button";
    // The column's height is five times its width, which is room for five square items.
    EXPECT_TRUE(Near(column.top - column.bottom, 5 * (column.right - column.left)));

    // One item is a fifth of the column, 50 units here. Item 5 fills 0 to 50 above the button and
    // item 0 fills 250 to 300, so the six items reach one place beyond the container.
    const float item = (column.top - column.bottom) / 5;
    const Box fifth = OnScreen(Ref<UIWidget>(menu->itemButtons[5]->get_gameObject()->GetComponent<UIWidget>()));
    const Box first = OnScreen(Ref<UIWidget>(menu->itemButtons[0]->get_gameObject()->GetComponent<UIWidget>()));
    EXPECT_TRUE(Near(fifth.bottom, button.top)) << "item 5 next to the button";
    EXPECT_TRUE(Near(fifth.top - fifth.bottom, fifth.right - fifth.left)) << "as tall as the column is wide";
    EXPECT_TRUE(Near(first.bottom, column.top)) << "item 0 beyond the far edge";
    EXPECT_TRUE(Near(first.top, column.top + item));
}
