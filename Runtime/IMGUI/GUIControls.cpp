/*
 * Runs the label, button and toggle against the context's current event. HandleClick settles
 * repaint, layout and used events from the raw kind and passes the others to HandleInput, which
 * works on the kind GetTypeForControl gives for that control id. Between events a press lives only
 * in the shared hot control: mouse-down stores the id there, and mouse-up turns it into a click or
 * drops it.
 */
#include "Runtime/IMGUI/GUIControls.h"

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/InputEvent.h"

namespace
{
    constexpr int kSpace = 32;

    bool Contains(const Rectf& r, const Vector2f& p)
    {
        // The right and bottom edges are outside: a rectangle at x 10 with width 100 holds 10 but
        // not 110, so neighbours never both take a press on their common edge.
        return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
    }

    enum class ClickOutcome
    {
        kNothing,
        kClicked,
        kRepaint,
    };

    // Press, drag and release of a clickable control.
    [[gnu::noinline]] ClickOutcome HandleInput(DisplayGUIContext& context, const Rectf& rect, int id)
    {
        InputEvent& event = *context.currentEvent;
        GlobalControlState& shared = *context.shared;
        switch (GetTypeForControl(context, event, id))
        {
            case GUIEventKind::kMouseDown:
                if (Contains(rect, event.mousePosition))
                {
                    // Claiming the hot control and using up the event keep later controls from
                    // taking the same press. The pass state copies the event's kind, so it is
                    // refreshed after each change of type.
                    shared.hotControl = id;
                    event.type = GUIEventKind::kUsed;
                    RefreshGUIPassState();
                }
                return ClickOutcome::kNothing;
            case GUIEventKind::kMouseUp:
                if (shared.hotControl == id)
                {
                    // Let go before the position is tested: a release outside is no click, but it
                    // must still end the press, or the control would stay hot.
                    shared.hotControl = 0;
                    event.type = GUIEventKind::kUsed;
                    RefreshGUIPassState();
                    if (Contains(rect, event.mousePosition))
                    {
                        context.changed = 1;
                        return ClickOutcome::kClicked;
                    }
                }
                return ClickOutcome::kNothing;
            case GUIEventKind::kMouseDrag:
                if (shared.hotControl == id)
                {
                    event.type = GUIEventKind::kUsed;
                    RefreshGUIPassState();
                }
                return ClickOutcome::kNothing;
            case GUIEventKind::kKeyDown:
                if (event.character == kSpace && context.keyboardControl == id)
                {
                    event.type = GUIEventKind::kUsed;
                    RefreshGUIPassState();
                    context.changed = 1;
                    return ClickOutcome::kClicked;
                }
                return ClickOutcome::kNothing;
            default:
                return ClickOutcome::kNothing;
        }
    }

    // The same, or the control's repaint. Every control sees a repaint, a
    // layout or a used event as it is, whatever the hot control, the
    // enabled flag or the clip; in a frame of many controls those events
    // are most of the calls.
    ClickOutcome HandleClick(DisplayGUIContext& context, const Rectf& rect, int id)
    {
        // Reads the event unchecked; the button and toggle return before this when there is none.
        const int raw = context.currentEvent->type;
        if (raw == GUIEventKind::kRepaint)
            return ClickOutcome::kRepaint;
        if (raw == GUIEventKind::kLayout || raw == GUIEventKind::kUsed)
            return ClickOutcome::kNothing;
        return HandleInput(context, rect, id);
    }
}

void NativeDoLabel(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content, const GUIStyle& style)
{
    if (context.currentEvent != nullptr && context.currentEvent->type == GUIEventKind::kRepaint)
        style.Draw(context, rect, content, false, false, false, false);
}

bool NativeDoButton(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content,
                    const GUIStyle& style)
{
    // Asked for before the event is looked at, because ids are given out in order: a button that
    // skipped this in some events would shift the ids of those after it.
    const int id = GetControlID(context, kButtonHint, 0, rect);
    if (context.currentEvent == nullptr)
        return false;
    switch (HandleClick(context, rect, id))
    {
        case ClickOutcome::kClicked: return true;
        case ClickOutcome::kRepaint: style.DrawWithControlId(context, rect, content, id, false); return false;
        default: return false;
    }
}

// Keeps no state: the caller stores the result and passes it in next time. With value false, the
// press returns false and the release inside returns true.
bool NativeDoToggle(DisplayGUIContext& context, const Rectf& rect, int controlId, bool value,
                    const GUIContentData& content, const GUIStyle& style)
{
    if (context.currentEvent == nullptr)
        return value;
    switch (HandleClick(context, rect, controlId))
    {
        case ClickOutcome::kClicked: return !value;
        case ClickOutcome::kRepaint: style.DrawWithControlId(context, rect, content, controlId, value); return value;
        default: return value;
    }
}
