#include "Runtime/IMGUI/GUIWindows.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/InputEvent.h"

#include <algorithm>

namespace
{
    // One window is dragged at a time, on any display.
    struct DragState
    {
        Vector2f offset;
        Vector2f size;
    };
    DragState s_Drag;

    bool Contains(const Rectf& r, const Vector2f& p)
    {
        return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
    }

    void Release(ScriptingGCHandle& handle)
    {
        if (handle != 0)
            FreeGCHandle(handle);
        handle = 0;
    }

    ScriptingGCHandle Hold(ScriptingObjectPtr object) { return object != nullptr ? NewGCHandle(object) : 0; }

    ScriptingObjectPtr Target(ScriptingGCHandle handle) { return handle != 0 ? GetGCHandleTarget(handle) : nullptr; }

    // The GUI state windows are shown and called in.
    struct SavedState
    {
        explicit SavedState(DisplayGUIContext& context)
            : m_Context(context), m_Matrix(context.clipStack.GetMatrix()), m_Color(context.color),
              m_Background(context.backgroundColor), m_Content(context.contentColor), m_Enabled(context.enabled)
        {
        }
        void Restore()
        {
            m_Context.color = m_Color;
            m_Context.backgroundColor = m_Background;
            m_Context.contentColor = m_Content;
            m_Context.enabled = m_Enabled;
            if (m_Context.currentEvent != nullptr)
                m_Context.clipStack.SetMatrix(*m_Context.currentEvent, m_Matrix);
        }

        DisplayGUIContext& m_Context;
        Matrix4x4f m_Matrix;
        ColorRGBAf m_Color, m_Background, m_Content;
        std::int32_t m_Enabled;
    };

    WindowRecord* WindowUnderMouse(DisplayGUIContext& context, WindowRegistry& registry)
    {
        if (context.currentEvent == nullptr)
            return nullptr;
        InputEvent copy(*context.currentEvent);
        for (WindowRecord* window : registry.windows)
        {
            context.clipStack.SetMatrix(copy, window->matrix);
            if (Contains(window->rect, copy.mousePosition))
                return window;
        }
        return nullptr;
    }

    // False when the script side reports the exception as not handled.
    bool OfferExceptionToEndGUI(ScriptingExceptionPtr exception)
    {
        ScriptingInvocation end("OrvanEngine.dll", "OrvanEngine", "GUIUtility", "EndGUIFromException");
        end.m_Arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
        ScriptingExceptionPtr thrown = nullptr;
        return end.InvokeBoolean(&thrown);
    }

    void CallWindow(DisplayGUIContext& context, WindowRegistry& registry, WindowRecord& window)
    {
        InputEvent& event = *context.currentEvent;
        context.color = window.color;
        context.backgroundColor = window.backgroundColor;
        context.contentColor = window.contentColor;
        context.enabled = window.enabled ? 1 : 0;
        context.clipStack.SetMatrix(event, window.matrix);
        registry.called = &window;

        const bool repaint = event.type == GUIEventKind::kRepaint;
        const bool inside = Contains(window.rect, event.mousePosition);
        if (repaint && inside)
            context.mouseUsed = 1;
        const std::int32_t focusShown = context.keyboardFocusShown;
        const bool focused = registry.focusedWindow == window.id;
        context.keyboardFocusShown = focusShown != 0 && focused ? 1 : 0;
        ScriptingObjectPtr style = Target(window.style);
        if (repaint && style != nullptr)
        {
            if (const auto* record = static_cast<const GUIStyle*>(GetCachedPtrFromScriptingObject(style)))
                record->Draw(context, window.rect, window.title, inside, false, focused, false);
        }
        Vector2f scroll(0.0f, 0.0f);
        context.clipStack.Push(event, window.rect, scroll, Vector2f(0.0f, 0.0f), false);
        ControlIdList* savedIds = context.controlIds;
        BeginOnGUI(context, window.controlIds);
        context.keyboardFocusShown = focused ? 1 : 0;

        ScriptingInvocation call("OrvanEngine.dll", "OrvanEngine", "GUI", "CallWindowDelegate");
        call.m_Arguments.AddObject(Target(window.function));
        call.m_Arguments.AddInt(window.id);
        call.m_Arguments.AddObject(Target(window.skin));
        call.m_Arguments.AddInt(window.forceRect ? 1 : 0);
        call.m_Arguments.AddFloat(window.rect.width);
        call.m_Arguments.AddFloat(window.rect.height);
        call.m_Arguments.AddObject(style);
        call.m_LogException = false;
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        if (exception != nullptr && !OfferExceptionToEndGUI(exception))
            LogScriptingException(exception, 0);

        EndOnGUI(context);
        context.controlIds = savedIds;
        context.clipStack.Pop(*context.currentEvent);
        registry.called = nullptr;
        context.keyboardFocusShown = focusShown;
    }

    void CallIfItHasAFunction(DisplayGUIContext& context, WindowRegistry& registry, WindowRecord* window)
    {
        if (window != nullptr && window->function != 0)
            CallWindow(context, registry, *window);
    }
}

WindowRegistry::~WindowRegistry()
{
    for (WindowRecord* window : windows)
    {
        Release(window->function);
        Release(window->skin);
        Release(window->style);
        delete window;
    }
}

WindowRecord* WindowRegistry::Find(int id) const
{
    for (WindowRecord* window : windows)
        if (window->id == id)
            return window;
    return nullptr;
}

void WindowRegistry::Sort()
{
    if (!needsSort)
        return;
    std::stable_sort(windows.begin(), windows.end(),
                     [](const WindowRecord* a, const WindowRecord* b) { return a->depth < b->depth; });
    for (std::size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = std::int32_t(i);
    needsSort = false;
}

Rectf NativeDoWindow(DisplayGUIContext& context, int id, const Rectf& rect, ScriptingObjectPtr function,
                     const GUIContentData& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect)
{
    if (context.windows == nullptr)
        context.windows = new WindowRegistry();
    WindowRegistry& registry = *context.windows;
    if (registry.called != nullptr)
    {
        ReportLogEntry("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a "
                       "OnGUI code path.",
                       0, "", 0, kLogModeError, 0);
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    WindowRecord* window = registry.Find(id);
    if (window == nullptr)
    {
        window = new WindowRecord();
        window->id = id;
        registry.windows.push_back(window);
        registry.needsSort = true;
    }
    if (window->moved)
        window->moved = false;
    else
        window->rect = rect;
    window->title = title;
    Release(window->style);
    Release(window->function);
    Release(window->skin);
    window->style = Hold(style);
    window->function = Hold(function);
    window->skin = Hold(skin);
    window->usedThisFrame = true;
    window->enabled = context.enabled != 0;
    window->color = context.color;
    window->backgroundColor = context.backgroundColor;
    window->contentColor = context.contentColor;
    window->matrix = context.clipStack.GetMatrix();
    window->forceRect = forceRect;
    return window->rect;
}

void BeginGUIWindows(DisplayGUIContext& context, bool setUpClip)
{
    WindowRegistry* registry = context.windows;
    if (registry == nullptr || context.currentEvent == nullptr)
        return;
    InputEvent& event = *context.currentEvent;
    SavedState saved(context);
    if (setUpClip)
        context.clipStack.Begin(event);
    registry->Sort();
    WindowRecord* chosen = nullptr;
    switch (event.type)
    {
        case GUIEventKind::kMouseDown:
            registry->focusedWindow = -1;
            chosen = WindowUnderMouse(context, *registry);
            if (chosen != nullptr)
            {
                chosen->depth = -1;
                registry->focusedWindow = chosen->id;
                registry->needsSort = true;
                registry->Sort();
            }
            break;
        case GUIEventKind::kMouseUp:
        case GUIEventKind::kMouseMove:
        case GUIEventKind::kMouseDrag:
            chosen = context.shared->hotControl != 0 ? GetFocusedWindow(context) : WindowUnderMouse(context, *registry);
            break;
        case GUIEventKind::kScrollWheel:
        case 9:
        case 10:
        case 15:
            chosen = WindowUnderMouse(context, *registry);
            break;
        case GUIEventKind::kRepaint:
            // Controls under a window draw no hover.
            context.shared->hoverEnabled = WindowUnderMouse(context, *registry) == nullptr;
            return;
        case GUIEventKind::kLayout:
            for (WindowRecord* window : registry->windows)
                window->usedThisFrame = false;
            break;
        default:
            chosen = GetFocusedWindow(context);
            break;
    }
    if (event.type != GUIEventKind::kLayout)
        CallIfItHasAFunction(context, *registry, chosen);
    saved.Restore();
    if (setUpClip)
        context.clipStack.End(event);
}

void EndGUIWindows(DisplayGUIContext& context)
{
    WindowRegistry* registry = context.windows;
    if (registry == nullptr || context.currentEvent == nullptr)
        return;
    InputEvent& event = *context.currentEvent;
    SavedState saved(context);
    const int kind = event.type;
    if (kind == GUIEventKind::kRepaint)
    {
        WindowRecord* under = WindowUnderMouse(context, *registry);
        // A copy: a window function cannot change the list while it runs,
        // but the order is fixed before the first call.
        const std::vector<WindowRecord*> order(registry->windows.rbegin(), registry->windows.rend());
        for (WindowRecord* window : order)
        {
            context.shared->hoverEnabled = window == under;
            CallIfItHasAFunction(context, *registry, window);
        }
        context.shared->hoverEnabled = true;
    }
    else if (kind == GUIEventKind::kLayout)
    {
        for (std::size_t i = registry->windows.size(); i-- > 0;)
        {
            WindowRecord* window = registry->windows[i];
            if (window->usedThisFrame)
                continue;
            Release(window->function);
            Release(window->skin);
            Release(window->style);
            delete window;
            registry->windows.erase(registry->windows.begin() + std::ptrdiff_t(i));
            registry->needsSort = true;
        }
        if (registry->Find(registry->focusedWindow) == nullptr)
            registry->focusedWindow = -1;
        registry->Sort();
        const std::vector<WindowRecord*> order(registry->windows);
        for (WindowRecord* window : order)
            CallIfItHasAFunction(context, *registry, window);
    }
    saved.Restore();
    if (kind != GUIEventKind::kLayout)
        ReleaseWindowScriptReferences(registry);
}

void NativeDragWindow(DisplayGUIContext& context, const Rectf& dragRect)
{
    WindowRegistry* registry = context.windows;
    if (registry == nullptr || registry->called == nullptr || context.currentEvent == nullptr)
    {
        ReportLogEntry("Dragwindow can only be called within a window callback", 0, "", 0, kLogModeError, 0);
        return;
    }
    WindowRecord& window = *registry->called;
    InputEvent& event = *context.currentEvent;
    GlobalControlState& shared = *context.shared;
    const int id = GetControlID(context, 0, kFocusTypePassive);
    const Vector2f absolute = context.clipStack.GetAbsoluteMousePosition();
    switch (GetTypeForControl(context, event, id))
    {
        case GUIEventKind::kMouseDown:
            if (Contains(dragRect, event.mousePosition))
            {
                shared.hotControl = id;
                event.type = GUIEventKind::kUsed;
                RefreshGUIPassState();
                const Vector3f origin = window.matrix.MultiplyPoint3(Vector3f(window.rect.x, window.rect.y, 0.0f));
                s_Drag.offset = Vector2f(absolute.x - origin.x, absolute.y - origin.y);
                s_Drag.size = Vector2f(window.rect.width, window.rect.height);
            }
            break;
        case GUIEventKind::kMouseUp:
            if (shared.hotControl == id)
            {
                shared.hotControl = 0;
                event.type = GUIEventKind::kUsed;
                RefreshGUIPassState();
            }
            break;
        case GUIEventKind::kMouseDrag:
            if (shared.hotControl == id)
            {
                Matrix4x4f inverse;
                if (!Matrix4x4f::Invert(window.matrix, inverse))
                    inverse.SetIdentity();
                const Vector3f origin =
                    inverse.MultiplyPoint3(Vector3f(absolute.x - s_Drag.offset.x, absolute.y - s_Drag.offset.y, 0.0f));
                window.rect = Rectf(origin.x, origin.y, s_Drag.size.x, s_Drag.size.y);
                window.moved = true;
                event.type = GUIEventKind::kUsed;
                RefreshGUIPassState();
            }
            break;
        default:
            break;
    }
}

Rectf GetWindowRect(DisplayGUIContext& context, int id)
{
    const WindowRecord* window = context.windows != nullptr ? context.windows->Find(id) : nullptr;
    return window != nullptr ? window->rect : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void MoveWindow(DisplayGUIContext& context, int id, const Rectf& rect)
{
    WindowRecord* window = context.windows != nullptr ? context.windows->Find(id) : nullptr;
    if (window == nullptr || window->rect == rect)
        return;
    window->rect = rect;
    window->moved = true;
}

WindowRecord* GetFocusedWindow(DisplayGUIContext& context)
{
    return context.windows != nullptr ? context.windows->Find(context.windows->focusedWindow) : nullptr;
}

void ReleaseWindowScriptReferences(WindowRegistry* registry)
{
    if (registry == nullptr)
        return;
    for (WindowRecord* window : registry->windows)
    {
        Release(window->function);
        Release(window->skin);
        Release(window->style);
    }
}

void DestroyWindowRegistry(WindowRegistry* registry) { delete registry; }
