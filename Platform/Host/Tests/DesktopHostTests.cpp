// The desktop host on an X server of the test's own: the X server's test
// extension moves the mouse and presses keys as a person would, and the
// host turns them into touches of the view under the pointer, key codes and
// typed text.

#include "Platform/Host/DesktopHost.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/Host/UITextInput.h"
#include "Tests/Support/XvfbServer.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool, Status) would rename
// its types.
#include "Tests/Support/XWindows.h"

#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kWaitMs = 30000;
constexpr char kTitle[] = "DesktopHostTest";

struct Seen
{
    int phase;
    CGPoint location;
    int tapCount;
};

class RecordingView : public UIView
{
public:
    using UIView::UIView;
    void touchesBegan(const std::vector<const UITouch*>& touches, const UIEvent&) override { Add(touches); }
    void touchesMoved(const std::vector<const UITouch*>& touches, const UIEvent&) override { Add(touches); }
    void touchesEnded(const std::vector<const UITouch*>& touches, const UIEvent&) override { Add(touches); }
    void touchesCancelled(const std::vector<const UITouch*>& touches, const UIEvent&) override { Add(touches); }
    int Count(int phase) const
    {
        int count = 0;
        for (const Seen& seen : m_Seen)
            count += seen.phase == phase;
        return count;
    }
    std::vector<Seen> m_Seen;

private:
    void Add(const std::vector<const UITouch*>& touches)
    {
        for (const UITouch* touch : touches)
            m_Seen.push_back({touch->phase, touch->location, touch->tapCount});
    }
};

std::vector<std::pair<int, bool>> s_Keys;

void RecordKey(int code, bool pressed)
{
    s_Keys.emplace_back(code, pressed);
}

class ReturnDelegate : public UITextFieldDelegate
{
public:
    bool textFieldShouldReturn(UITextField&) override
    {
        ++returns;
        return true;
    }
    int returns = 0;
};

class DesktopHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        if (!m_Server.Start(1024, 1600, kWaitMs, why))
            GTEST_SKIP() << "no X server for the window: " << why;
        setenv("DISPLAY", m_Server.DisplayName().c_str(), 1);
        s_Keys.clear();
        // The phone's screen in points; the window has its pixels, two a point.
        UIScreen::resetScreens();
        ASSERT_TRUE(m_Desktop.open(kTitle, 750, 1334)) << m_Desktop.lastError();
        m_Desktop.setKeyHandler(&RecordKey);
        m_Display = XOpenDisplay(m_Server.DisplayName().c_str());
        ASSERT_NE(m_Display, nullptr);
        // Mapped once the server says so: pointer and focus need a viewable window.
        ASSERT_TRUE(PumpUntil([&] {
            m_XWindow = FindTopLevelWindow(m_Display, kTitle);
            XWindowAttributes attributes;
            return m_XWindow != 0 && XGetWindowAttributes(m_Display, m_XWindow, &attributes) != 0 &&
                   attributes.map_state == IsViewable;
        }));
        m_Window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        m_View = std::make_shared<RecordingView>(CGRectMake(0, 0, 375, 667));
        m_Window->addSubview(m_View);
        m_Window->makeKeyAndVisible();
        XSetInputFocus(m_Display, m_XWindow, RevertToParent, CurrentTime);
        XSync(m_Display, False);
    }

    void TearDown() override
    {
        if (UIView* responder = UIView::currentFirstResponder())
            responder->resignFirstResponder();
        m_Window.reset();
        HostKeyboard::shared().reset();
        MainRunLoop::main().reset();
        UIScreen::resetScreens();
        if (m_Display != nullptr)
            XCloseDisplay(m_Display);
    }

    // Refreshes, taking the window's events, until the condition holds;
    // each wait for events is bounded.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const WaitDeadline deadline(kWaitMs);
        while (!condition())
        {
            if (deadline.Passed())
                return false;
            m_Desktop.waitForEvents(deadline.RemainingMs() < 100 ? deadline.RemainingMs() : 100);
            m_Desktop.pumpEvents();
            m_Desktop.host().tick();
        }
        return true;
    }

    void Key(KeySym symbol)
    {
        const unsigned code = XKeysymToKeycode(m_Display, symbol);
        XTestFakeKeyEvent(m_Display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_Display, code, False, CurrentTime);
    }

    ManualHostClock m_Clock;
    XvfbServer m_Server;
    DesktopHost m_Desktop{m_Clock};
    Display* m_Display = nullptr;
    Window m_XWindow = 0;
    std::shared_ptr<UIWindow> m_Window;
    std::shared_ptr<RecordingView> m_View;
};
} // namespace

TEST_F(DesktopHostTest, TheMouseIsOneFingerOnTheViewUnderItInScreenPoints)
{
    MovePointerTo(m_Display, m_XWindow, 100, 200);
    XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
    MovePointerTo(m_Display, m_XWindow, 140, 260);
    XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
    XSync(m_Display, False);
    ASSERT_TRUE(PumpUntil([&] { return m_View->Count(UITouchPhaseEnded) == 1; }));
    ASSERT_EQ(m_View->m_Seen.size(), 3u);
    const int phases[] = {UITouchPhaseBegan, UITouchPhaseMoved, UITouchPhaseEnded};
    // Pixel centres at two pixels a point.
    const CGPoint points[] = {{50.25, 100.25}, {70.25, 130.25}, {70.25, 130.25}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_View->m_Seen[i].phase, phases[i]);
        EXPECT_DOUBLE_EQ(m_View->m_Seen[i].location.x, points[i].x);
        EXPECT_DOUBLE_EQ(m_View->m_Seen[i].location.y, points[i].y);
    }
    // The other buttons are no finger.
    XTestFakeButtonEvent(m_Display, 3, True, CurrentTime);
    XTestFakeButtonEvent(m_Display, 3, False, CurrentTime);
    XSync(m_Display, False);
    Key(XK_a);
    XSync(m_Display, False);
    ASSERT_TRUE(PumpUntil([&] { return s_Keys.size() == 2; }));
    EXPECT_EQ(m_View->m_Seen.size(), 3u);
}

TEST_F(DesktopHostTest, AClickWithinOneRefreshIsDownForAFrameBeforeItEnds)
{
    // Both buttons of a quick click come in before one refresh: the frame
    // after it must still see the finger down.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = 20;
        event.button.y = 40;
        event.button.clicks = 2;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    m_Desktop.pumpEvents();
    m_Desktop.host().tick();
    ASSERT_EQ(m_View->m_Seen.size(), 1u);
    EXPECT_EQ(m_View->m_Seen[0].phase, UITouchPhaseBegan);
    EXPECT_EQ(m_View->m_Seen[0].tapCount, 2);
    m_Desktop.pumpEvents();
    m_Desktop.host().tick();
    ASSERT_EQ(m_View->m_Seen.size(), 2u);
    EXPECT_EQ(m_View->m_Seen[1].phase, UITouchPhaseEnded);
    EXPECT_DOUBLE_EQ(m_View->m_Seen[1].location.y, 20.25);
}

TEST_F(DesktopHostTest, KeysReachTheHandlerInThePlayersCodes)
{
    struct Case
    {
        KeySym symbol;
        int code;
    };
    const Case cases[] = {{XK_a, 97}, {XK_1, 49}, {XK_Escape, 27}, {XK_Return, 13}, {XK_BackSpace, 8},
                          {XK_Left, 276}, {XK_Up, 273}, {XK_F1, 282}, {XK_Shift_L, 304}, {XK_KP_5, 261}};
    for (const Case& c : cases)
        Key(c.symbol);
    XSync(m_Display, False);
    ASSERT_TRUE(PumpUntil([&] { return s_Keys.size() == 2 * std::size(cases); }));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].code);
        EXPECT_EQ(s_Keys[2 * i], std::make_pair(cases[i].code, true));
        EXPECT_EQ(s_Keys[2 * i + 1], std::make_pair(cases[i].code, false));
    }
}

TEST_F(DesktopHostTest, TypingGoesIntoTheKeyboardsFieldWhileItShows)
{
    // Without a field the keys still count, but no text goes anywhere.
    Key(XK_x);
    XSync(m_Display, False);
    ASSERT_TRUE(PumpUntil([&] { return s_Keys.size() == 2; }));

    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 30));
    ReturnDelegate delegate;
    field->delegate = &delegate;
    m_Window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(HostKeyboard::shared().isShown());
    for (KeySym symbol : {XK_h, XK_i, XK_j, XK_BackSpace, XK_Return})
        Key(symbol);
    XSync(m_Display, False);
    ASSERT_TRUE(PumpUntil([&] { return delegate.returns == 1; }));
    EXPECT_EQ(field->text().UTF8String().value_or(""), "hi");
    EXPECT_EQ(s_Keys.size(), 12u);
}

namespace
{
ListSheetContent Songs(int count)
{
    ListSheetContent content;
    content.prompt = "Pick";
    for (int i = 0; i < count; ++i)
        content.rows.push_back({"Song " + std::to_string(i), "", "0:03"});
    return content;
}

constexpr int kNoAnswer = -2;
} // namespace

// The sheet is a system screen over the app: the pointer and the keys act
// on it, the app's view sees none of them, and the window shows its
// pictures as they change while the refreshes go on.
TEST_F(DesktopHostTest, ASheetTakesThePointerAndKeysUntilARowIsClicked)
{
    // A finger on the app when the sheet comes is cancelled there.
    MovePointerTo(m_Display, m_XWindow, 100, 200);
    XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
    XSync(m_Display, False);
    ASSERT_TRUE(PumpUntil([&] { return m_View->Count(UITouchPhaseBegan) == 1; }));
    int answer = kNoAnswer;
    m_Desktop.presentSheet(Songs(3), [&answer](int row) { answer = row; });
    ASSERT_NE(m_Desktop.sheet(), nullptr);
    EXPECT_EQ(m_Desktop.sheetPicturesShown(), 1);
    ASSERT_TRUE(PumpUntil([&] { return m_View->Count(UITouchPhaseCancelled) == 1; }));
    XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
    Key(XK_a);
    Key(XK_Down);
    XSync(m_Display, False);
    // The keys' releases still reach the app (a key held when the sheet
    // came must not stay down), their presses do not.
    ASSERT_TRUE(PumpUntil([&] { return s_Keys.size() == 2; }));
    EXPECT_EQ(s_Keys[0], std::make_pair(97, false));
    EXPECT_EQ(s_Keys[1], std::make_pair(274, false));
    // The highlight the arrow moved is a new picture.
    EXPECT_EQ(m_Desktop.sheetPicturesShown(), 2);

    const PixelRect row = m_Desktop.sheet()->RowRect(2);
    MovePointerTo(m_Display, m_XWindow, row.CentreX(), row.CentreY());
    XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
    XSync(m_Display, False);
    ASSERT_TRUE(PumpUntil([&] { return m_Desktop.sheetPicturesShown() == 3; }));
    // Refreshes go on while the sheet waits for the release.
    const int ticks = m_Desktop.host().ticks();
    ASSERT_TRUE(PumpUntil([&] { return m_Desktop.host().ticks() >= ticks + 3; }));
    EXPECT_EQ(answer, kNoAnswer);
    XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
    XSync(m_Display, False);
    ASSERT_TRUE(PumpUntil([&] { return answer != kNoAnswer; }));
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(m_Desktop.sheet(), nullptr);
    EXPECT_EQ(m_View->m_Seen.size(), 2u);

    // Gone, the app has the mouse again.
    ClickAt(m_Display, m_XWindow, 100, 200);
    ASSERT_TRUE(PumpUntil([&] { return m_View->Count(UITouchPhaseEnded) == 1; }));
}

TEST_F(DesktopHostTest, EscapeCancelAndASecondSheetAnswerNoRow)
{
    std::vector<int> answers;
    const auto record = [&answers](int row) { answers.push_back(row); };
    m_Desktop.presentSheet(Songs(3), record);
    Key(XK_Escape);
    XSync(m_Display, False);
    ASSERT_TRUE(PumpUntil([&] { return answers.size() == 1; }));

    m_Desktop.presentSheet(Songs(3), record);
    const PixelRect cancel = m_Desktop.sheet()->CancelRect();
    ClickAt(m_Display, m_XWindow, cancel.CentreX(), cancel.CentreY());
    ASSERT_TRUE(PumpUntil([&] { return answers.size() == 2; }));

    // A sheet over a sheet: the first is cancelled, the second answers.
    m_Desktop.presentSheet(Songs(3), record);
    m_Desktop.presentSheet(Songs(5), record);
    EXPECT_EQ(answers.size(), 3u);
    const PixelRect row = m_Desktop.sheet()->RowRect(4);
    ClickAt(m_Display, m_XWindow, row.CentreX(), row.CentreY());
    ASSERT_TRUE(PumpUntil([&] { return answers.size() == 4; }));
    EXPECT_EQ(answers, (std::vector<int>{-1, -1, -1, 4}));
    // Escape's press went to the sheet alone.
    for (const auto& key : s_Keys)
        EXPECT_FALSE(key.second) << key.first;
    EXPECT_TRUE(m_View->m_Seen.empty());
}
