#pragma once
// The floating windows of one display: each GUI.Window call registers or
// refreshes a window by id with its rectangle, script window function,
// title, style and skin. Before the behaviours below the windows the
// registry takes the event (a mouse-down raises and focuses the window
// under the mouse, keyboard events go to the focused window, pointer events
// to the window under the mouse); after them it lays out and paints every
// window back to front. A window function runs in its own clip area and
// control-id list with the GUI state of the moment the window was shown.
//
// A window lives from its first GUI.Window call until a layout pass that
// does not name it. Its script references (GC handles) live only until the
// end of the dispatch. GUI.Window inside a window function and dragging
// outside one are logged and do nothing else. Main thread only.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/IMGUI/ControlIdList.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"

#include <cstdint>
#include <vector>

struct DisplayGUIContext;

struct WindowRecord
{
    std::int32_t id = 0;
    ControlIdList controlIds;
    Rectf rect;
    // 0 is the front; a new window starts in front of all.
    std::int32_t depth = -1;
    GUIContentData title;
    bool usedThisFrame = false;
    // Dragged or moved: the next GUI.Window call gets this rect back.
    bool moved = false;
    bool forceRect = false;
    ScriptingGCHandle function = 0;
    ScriptingGCHandle skin = 0;
    ScriptingGCHandle style = 0;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    Matrix4x4f matrix;
    bool enabled = true;
};

struct WindowRegistry
{
    // Sorted by depth once sorted.
    std::vector<WindowRecord*> windows;
    std::int32_t focusedWindow = -1;
    bool needsSort = false;
    // The window whose function runs; null outside window functions.
    WindowRecord* called = nullptr;

    WindowRegistry() = default;
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;
    ~WindowRegistry();

    WindowRecord* Find(int id) const;
    void Sort();
};

// GUI.Window: the rect to use (the dragged one after a drag); an empty rect
// with an error inside another window's function.
Rectf NativeDoWindow(DisplayGUIContext& context, int id, const Rectf& rect, ScriptingObjectPtr function,
                     const GUIContentData& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect);
void BeginGUIWindows(DisplayGUIContext& context, bool setUpClip);
void EndGUIWindows(DisplayGUIContext& context);
void NativeDragWindow(DisplayGUIContext& context, const Rectf& dragRect);
// (0, 0, 0, 0) for an id no window has; moving a window to another rect
// marks it moved.
Rectf GetWindowRect(DisplayGUIContext& context, int id);
void MoveWindow(DisplayGUIContext& context, int id, const Rectf& rect);
WindowRecord* GetFocusedWindow(DisplayGUIContext& context);
void ReleaseWindowScriptReferences(WindowRegistry* registry);
void DestroyWindowRegistry(WindowRegistry* registry);
