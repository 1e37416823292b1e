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
        return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
    }

    // Press, drag and release of a clickable control; true on a click.
    bool HandleClick(DisplayGUIContext& context, const Rectf& rect, int id, bool& handled)
    {
        handled = true;
        InputEvent& event = *context.currentEvent;
        GlobalControlState& shared = *context.shared;
        switch (GetTypeForControl(context, event, id))
        {
            case GUIEventKind::kMouseDown:
                if (Contains(rect, event.mousePosition))
                {
                    shared.hotControl = id;
                    event.type = GUIEventKind::kUsed;
                    RefreshGUIPassState();
                }
                return false;
            case GUIEventKind::kMouseUp:
                if (shared.hotControl == id)
                {
                    shared.hotControl = 0;
                    event.type = GUIEventKind::kUsed;
                    RefreshGUIPassState();
                    if (Contains(rect, event.mousePosition))
                    {
                        context.changed = 1;
                        return true;
                    }
                }
                return false;
            case GUIEventKind::kMouseDrag:
                if (shared.hotControl == id)
                    event.type = GUIEventKind::kUsed;
                    RefreshGUIPassState();
                return false;
            case GUIEventKind::kKeyDown:
                if (event.character == kSpace && context.keyboardControl == id)
                {
                    event.type = GUIEventKind::kUsed;
                    RefreshGUIPassState();
                    context.changed = 1;
                    return true;
                }
                return false;
            default:
                handled = false;
                return false;
        }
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
    const int id = GetControlID(context, kButtonHint, 0, rect);
    if (context.currentEvent == nullptr)
        return false;
    bool handled = false;
    if (HandleClick(context, rect, id, handled))
        return true;
    if (!handled && GetTypeForControl(context, *context.currentEvent, id) == GUIEventKind::kRepaint)
        style.DrawWithControlId(context, rect, content, id, false);
    return false;
}

bool NativeDoToggle(DisplayGUIContext& context, const Rectf& rect, int controlId, bool value,
                    const GUIContentData& content, const GUIStyle& style)
{
    if (context.currentEvent == nullptr)
        return value;
    bool handled = false;
    if (HandleClick(context, rect, controlId, handled))
        return !value;
    if (!handled && GetTypeForControl(context, *context.currentEvent, controlId) == GUIEventKind::kRepaint)
        style.DrawWithControlId(context, rect, content, controlId, value);
    return value;
}
