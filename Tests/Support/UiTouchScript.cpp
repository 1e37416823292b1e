/*
 * Queues scripted finger rows and replays them through a UIView subclass into the engine's touch
 * input. Down, Move, Up and Cancel only append rows by way of Add; nothing reaches the engine
 * until Frame or SkipSnapshot calls Deliver and then UpdateTouchesForFrame. The constructor
 * registers the view and resets the touch state before any row can be delivered, and the
 * destructor shuts that state down again.
 */
#include "Tests/Support/UiTouchScript.h"

#include "Platform/Host/UIView.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Tests/Support/UiTestScene.h"

#include <map>

namespace
{
    // The game view hands every notification to the engine, as the shell's
    // view does.
    class GameView final : public UIView
    {
    public:
        using UIView::UIView;
        void touchesBegan(const std::vector<const UITouch*>& t, const UIEvent& e) override
        {
            ProcessTouches(t, e.allTouches);
        }
        void touchesMoved(const std::vector<const UITouch*>& t, const UIEvent& e) override
        {
            ProcessTouches(t, e.allTouches);
        }
        void touchesEnded(const std::vector<const UITouch*>& t, const UIEvent& e) override
        {
            ProcessTouches(t, e.allTouches);
        }
        void touchesCancelled(const std::vector<const UITouch*>& t, const UIEvent& e) override
        {
            ProcessTouches(t, e.allTouches);
        }
    };
}

UiTouchScript::UiTouchScript(UiTestScene& scene) : m_Scene(scene)
{
    const int width = GetScreenManager()->GetWidth();
    m_Height = GetScreenManager()->GetHeight();
    m_View = std::make_shared<GameView>(CGRectMake(0, 0, width, m_Height));
    m_View->multipleTouchEnabled = true;
    SetTouchGameView(m_View.get());
    SetTouchCapabilities(true, true, true);
    ResetTouchState();
}

UiTouchScript::~UiTouchScript()
{
    ShutdownTouchState();
    // The engine was given a raw pointer, so it is cleared here, while m_View still owns the view;
    // the members are released only after this body ends.
    SetTouchGameView(nullptr);
}

// Script y counts from the bottom and the view's from the top: at a height of 600, y 100 becomes
// 500.
void UiTouchScript::Add(int id, int phase, float x, float y, int tapCount)
{
    TouchRow row;
    row.id = id;
    row.phase = phase;
    // Points from the top left.
    row.location = CGPoint{double(x), double(m_Height) - double(y)};
    // A finger with no live touch has no earlier position, so its row starts with no movement;
    // otherwise the live touch supplies it.
    row.previousLocation = row.location;
    if (const UITouch* live = m_Fingers.touch(id))
        row.previousLocation = live->location;
    row.timestamp = m_Time;
    row.tapCount = tapCount;
    row.type = m_Indirect ? UITouchTypeIndirect : UITouchTypeDirect;
    row.view = m_View.get();
    m_Rows.push_back(row);
}

void UiTouchScript::Down(int id, float x, float y, int tapCount)
{
    Add(id, UITouchPhaseBegan, x, y, tapCount);
}

void UiTouchScript::Move(int id, float x, float y)
{
    Add(id, UITouchPhaseMoved, x, y, 1);
}

void UiTouchScript::Up(int id, float x, float y, int tapCount)
{
    Add(id, UITouchPhaseEnded, x, y, tapCount);
}

void UiTouchScript::Cancel(int id, float x, float y)
{
    Add(id, UITouchPhaseCancelled, x, y, 1);
}

void UiTouchScript::SkipSnapshot()
{
    Deliver();
    UpdateTouchesForFrame();
}

void UiTouchScript::Frame(double seconds)
{
    Deliver();
    UpdateTouchesForFrame();
    // Rows are stamped when added, so the clock moves only after this frame's rows are out: the
    // first frame's carry 1.0, the next frame's 1.0 plus seconds.
    m_Time += seconds;
    m_Scene.StepFrame(seconds);
}

void UiTouchScript::Deliver()
{
    // A finger that begins and ends before one snapshot needs two
    // notifications, as the system sends them.
    std::map<int, int> seen;
    std::vector<TouchRow> first;
    std::vector<TouchRow> later;
    // Down 1, Down 2, Up 1 splits into {Down 1, Down 2} and {Up 1}.
    for (const TouchRow& row : m_Rows)
        (seen[row.id]++ == 0 ? first : later).push_back(row);
    if (!first.empty())
        m_Fingers.deliver(first);
    if (!later.empty())
        m_Fingers.deliver(later);
    m_Rows.clear();
}
