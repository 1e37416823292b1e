/*
 * Drives a WebViewController against the host's window and web view, checking a failed load,
 * closing by button and closing by destruction, and separately what OpenURL hands to the
 * application object. The status bar flag and the list of opened URLs live in the shared
 * UIApplication, so each test puts back the state it changes.
 */
#include "Classes/UI/WebViewController.h"

#include "Platform/Host/UIApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// Compares addresses, so it finds only direct subviews and never looks deeper into the view tree.
bool Holds(const UIView& parent, const UIView* child)
{
    const auto& views = parent.subviews();
    return std::any_of(views.begin(), views.end(), [&](const auto& view) { return view.get() == child; });
}

TEST(WebViewControllerTest, FailedLoadShowsTheErrorPageAndCloseResumesThePlayer)
{
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    // Declared outside the block because the callback holds it by reference and must not outlive
    // it.
    std::vector<std::pair<int, bool>> pauseStates;
    {
        WebViewController controller([&](std::int32_t state, bool notify) { pauseStates.emplace_back(state, notify); });
        EXPECT_TRUE(controller.webView()->scalesPageToFit);
        EXPECT_EQ(controller.closeButton()->titleForState(UIControlStateNormal), "Close");
        // The window is 480 high, so 448 puts the button's top edge 32 above the bottom.
        EXPECT_EQ(controller.closeButton()->frame().origin.y, 448);

        controller.webView()->failNextLoad("A server with the specified hostname could not be found.");
        controller.load("https://unreachable.invalid/page");
        EXPECT_FALSE(UIApplication::sharedApplication().isStatusBarHidden());
        ASSERT_TRUE(Holds(*window, controller.webView().get()));
        ASSERT_TRUE(Holds(*window, controller.closeButton().get()));
        // The close button lies over the web view.
        EXPECT_EQ(window->subviews().back().get(), controller.closeButton().get());

        const auto& loads = controller.webView()->loads();
        // The failed request and the error page each count as a load. The size is asserted first
        // because the next lines index both entries.
        ASSERT_EQ(loads.size(), 2u);
        EXPECT_EQ(loads[0].url, "https://unreachable.invalid/page");
        EXPECT_EQ(loads[1].html, std::optional<std::string>(
                                     "<html><center><font size=+5 color='red'>An error occurred:<br>A server with the "
                                     "specified hostname could not be found.</font></center></html>"));

        controller.closeButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_FALSE(Holds(*window, controller.webView().get()));
        EXPECT_FALSE(Holds(*window, controller.closeButton().get()));
        EXPECT_TRUE(UIApplication::sharedApplication().isStatusBarHidden());
        // One entry means that loading did not call back and closing did so once.
        EXPECT_EQ(pauseStates, (std::vector<std::pair<int, bool>>{{0, true}}));

        // A good page loads once and stays until closed by the controller's end.
        controller.load("https://example.invalid/");
        EXPECT_EQ(controller.webView()->loads().size(), 3u);
    }
    EXPECT_TRUE(window->subviews().empty());
    UIApplication::sharedApplication().setStatusBarHidden(false);
}

TEST(WebViewControllerTest, OpenURLHandsTheURLToTheSystem)
{
    // Starts from an empty list, so the comparison below also proves that the null URL added
    // nothing.
    UIApplication::sharedApplication().clearOpenedURLs();
    OpenURL("mailto:someone@example.invalid");
    OpenURL(nullptr);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs(), std::vector<std::string>{"mailto:someone@example.invalid"});
    UIApplication::sharedApplication().clearOpenedURLs();
}
} // namespace
