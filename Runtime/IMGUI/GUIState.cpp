/*
 * Keeps one GUI context per display, the stack that selects the current one, and the rules that
 * hand out control ids and filter event kinds. A dispatch pushes its display, brackets the GUI
 * code with BeginOnGUI and EndOnGUI, then pops. The contexts share one GlobalControlState, so
 * control ids and the hot control span displays. RefreshGUIPassState copies the current depth and
 * event kind into g_PassState and has to follow a change to the stack, the context table, the
 * current event or the depth. Id requests during key-down events also record tab neighbours, which
 * ChooseNextKeyboardControl reads afterwards.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/ControlIdList.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Objects/InputEvent.h"

#include <new>
#include <utility>

namespace GUIStateStorage
{
    DisplayGUIContext* g_Contexts[kGUIDisplayCount] = {};
    std::int32_t g_DisplayStack[kDisplayStackSize] = {};
    // Index of the last entry, not a count: -1 means empty and kDisplayStackSize - 1 means full.
    int g_DisplayStackTop = -1;
    GUIPassState g_PassState;
}

namespace
{
    using GUIStateStorage::kDisplayStackSize;
    auto& s_Contexts = GUIStateStorage::g_Contexts;
    auto& s_DisplayStack = GUIStateStorage::g_DisplayStack;
    int& s_DisplayStackTop = GUIStateStorage::g_DisplayStackTop;
    GlobalControlState* s_GlobalState = nullptr;
    float s_LastInputTime[kGUIDisplayCount] = {};

    template <class T, class... Args>
    T* NewGUI(Args&&... args)
    {
        // Memory comes from the labelled allocator and the object is built in place, so it has to
        // be released with DeleteGUI, which frees under the same label, and not with plain delete.
        void* memory = LabelledNew(sizeof(T), kMemEditorGui, alignof(T), __FILE__, __LINE__);
        return new (memory) T(std::forward<Args>(args)...);
    }

    template <class T>
    void DeleteGUI(T* object)
    {
        if (object == nullptr)
            return;
        object->~T();
        LabelledFree(object, kMemEditorGui);
    }

    // Negative values fail along with 0 and 2; 1, 3 and anything higher take part in tab order.
    bool IsKeyboardFocusable(int focusType) { return focusType == 1 || focusType > 2; }

    void FreeOwnedEvent(DisplayGUIContext& context)
    {
        // A borrowed event is merely forgotten, an owned one is destroyed first. Clearing the
        // pointer and the flag together keeps a second call from freeing the same event again.
        if (context.ownsEvent)
            DeleteGUI(context.currentEvent);
        context.currentEvent = nullptr;
        context.ownsEvent = false;
    }
}

void RefreshGUIPassState()
{
    GUIPassState& state = GUIStateStorage::g_PassState;
    const DisplayGUIContext* context = GetCurrentGUIContextOrNull();
    state.guiDepth = context != nullptr ? context->onGUIDepth : 0;
    const InputEvent* event = context != nullptr ? context->currentEvent : nullptr;
    state.event = event;
    if (event == nullptr)
    {
        // 0 is a real kind (mouse down), so the absence of an event is marked with -1.
        state.rawType = state.eventType = -1;
        return;
    }
    // The event's own display decides its kind, as the script call sees it.
    const DisplayGUIContext* owner = GetGUIContext(event->displayIndex);
    state.rawType = event->type;
    // The event's display may have no context; the current one, which is not null once an event
    // was found, then does the filtering.
    state.eventType = GetEventTypeForContext(owner != nullptr ? *owner : *context, *event);
}

GlobalControlState& GetGlobalControlState()
{
    if (s_GlobalState == nullptr)
        s_GlobalState = NewGUI<GlobalControlState>();
    return *s_GlobalState;
}

void DestroyGlobalControlState()
{
    DeleteGUI(s_GlobalState);
    // With the pointer cleared, a later GetGlobalControlState builds a new state whose ids start
    // at 1 again. Contexts keep a raw pointer to the old one, so they must be gone first.
    s_GlobalState = nullptr;
}

void CreateGUIContext(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount || s_Contexts[displayIndex] != nullptr)
        return;
    DisplayGUIContext* context = NewGUI<DisplayGUIContext>();
    context->shared = &GetGlobalControlState();
    context->displayIndex = displayIndex;
    context->currentEvent = NewGUI<InputEvent>(displayIndex);
    context->ownsEvent = true;
    // The slot has to be filled before the refresh, which finds the context through this table.
    s_Contexts[displayIndex] = context;
    RefreshGUIPassState();
}

void DestroyGUIContext(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount || s_Contexts[displayIndex] == nullptr)
        return;
    DisplayGUIContext* context = s_Contexts[displayIndex];
    // The event and the windows hang off the context, so they go first. The refresh comes after
    // the slot is cleared, so that g_PassState does not keep pointing at the freed event.
    FreeOwnedEvent(*context);
    DestroyWindowRegistry(context->windows);
    context->windows = nullptr;
    DeleteGUI(context);
    s_Contexts[displayIndex] = nullptr;
    RefreshGUIPassState();
}

DisplayGUIContext& GetCurrentGUIContext()
{
    DisplayGUIContext* context = GetCurrentGUIContextOrNull();
    ASSERT(context != nullptr, "GUI context used before the GUI module made it");
    return *context;
}

bool PushGUIDisplay(int displayIndex)
{
    // The last push that fits finds the top at 126 and writes entry 127. A caller that gets false
    // must not pop, or it would remove the entry of an outer dispatch.
    if (s_DisplayStackTop + 1 >= kDisplayStackSize)
    {
        ReportLogEntry("GUI Error: the display stack is full; a GUI dispatch nests too deep", 0, "", 0, kLogModeError,
                       0);
        return false;
    }
    // The index is stored unchecked; one outside 0 to 7 makes the current context null until it is
    // popped.
    s_DisplayStack[++s_DisplayStackTop] = displayIndex;
    RefreshGUIPassState();
    return true;
}

int PopGUIDisplay()
{
    if (s_DisplayStackTop < 0)
    {
        ReportLogEntry("GUI Error: popping a display of an empty display stack", 0, "", 0, kLogModeError, 0);
        return 0;
    }
    const int displayIndex = s_DisplayStack[s_DisplayStackTop--];
    RefreshGUIPassState();
    return displayIndex;
}

float GetLastInputTime(int displayIndex)
{
    return displayIndex >= 0 && displayIndex < kGUIDisplayCount ? s_LastInputTime[displayIndex] : 0.0f;
}

void SetLastInputTime(int displayIndex, float seconds)
{
    if (displayIndex >= 0 && displayIndex < kGUIDisplayCount)
        s_LastInputTime[displayIndex] = seconds;
}

void BeginOnGUI(DisplayGUIContext& context, ControlIdList& controlIds)
{
    context.color = context.backgroundColor = context.contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    context.enabled = 1;
    context.changed = 0;
    context.sortDepth = 1;
    context.controlIds = &controlIds;
    controlIds.Reset();
    ++context.onGUIDepth;
    RefreshGUIPassState();
}

void EndOnGUI(DisplayGUIContext& context)
{
    context.controlIds = nullptr;
    --context.onGUIDepth;
    RefreshGUIPassState();
}

namespace
{
    // The complete lookup: searches the list from the cursor for the hint, reuses the id found or
    // appends a new one, then does the tab bookkeeping and records the rectangle.
    [[gnu::noinline]] int MatchControlIDInFull(DisplayGUIContext& context, int hint, int focusType, const Rectf* rect)
    {
        GlobalControlState& shared = *context.shared;
        ControlIdList* list = context.controlIds;
        if (list == nullptr)
            return shared.nextControlId++;
        const int kind = context.currentEvent != nullptr ? context.currentEvent->type : GUIEventKind::kIgnore;
        if (kind == GUIEventKind::kUsed)
            return -1;
        const bool focusable = IsKeyboardFocusable(focusType);

        int matched = -1;
        // Searching forward from the cursor lets ids survive controls that vanish: with hints A,
        // B, C stored and B no longer requested, C is found at index 2, keeps its id, and the
        // cursor moves to 3.
        for (int i = list->cursor; i < int(list->entries.size()); ++i)
        {
            if (list->entries[i].hint == hint)
            {
                matched = i;
                break;
            }
        }
        int id = 0;
        int entryIndex = -1;
        if (matched >= 0 && list->entries[matched].id != 0)
        {
            list->cursor = matched + 1;
            id = list->entries[matched].id;
            entryIndex = matched;
        }
        else
        {
            id = shared.nextControlId++;
            list->entries.push_back(ControlIdEntry{hint, id, focusable, Rectf(-1.0f, -1.0f, -1.0f, -1.0f)});
            list->cursor = int(list->entries.size());
            entryIndex = int(list->entries.size()) - 1;
        }

        // Example with focusable ids 11, 12, 13 and keyboard control 12: 11 becomes first and
        // before, 12 marks the list as holder, 13 becomes after, and last ends at 13. Tab then
        // goes to 13, and backwards to 11.
        if (kind == GUIEventKind::kKeyDown && context.enabled != 0 && focusable)
        {
            if (list->tabState == ControlIdList::kKeyboardControlFound)
            {
                list->afterKeyboardControl = id;
                list->tabState = ControlIdList::kNextControlFound;
            }
            else if (list->tabState == ControlIdList::kLookingForKeyboardControl)
            {
                if (list->firstFocusable == -1)
                    list->firstFocusable = id;
                if (id == context.keyboardControl)
                {
                    list->tabState = ControlIdList::kKeyboardControlFound;
                    list->holdsKeyboardControl = true;
                }
                else
                    list->beforeKeyboardControl = id;
            }
            list->lastFocusable = id;
        }

        // Rectangles passed during layout are not recorded; the entry keeps what an earlier event
        // stored, or the -1 placeholder.
        if (rect != nullptr && kind != GUIEventKind::kLayout && focusable)
            list->entries[entryIndex].rect = *rect;
        return id;
    }

    // Nearly every control is the one its list holds next, in an event
    // without tab bookkeeping, with no rectangle to record: that case alone
    // is answered here.
    int MatchControlID(DisplayGUIContext& context, int hint, int focusType, const Rectf* rect)
    {
        ControlIdList* list = context.controlIds;
        const int kind = context.currentEvent != nullptr ? context.currentEvent->type : GUIEventKind::kIgnore;
        // Key-down is excluded because the tab bookkeeping must see each control, and used events
        // because they have to yield -1. A miss changes nothing here, so the full lookup starts
        // from the same cursor.
        if (list != nullptr && kind != GUIEventKind::kUsed && kind != GUIEventKind::kKeyDown &&
            (rect == nullptr || kind == GUIEventKind::kLayout || !IsKeyboardFocusable(focusType)))
        {
            const int cursor = list->cursor;
            if (cursor < int(list->entries.size()))
            {
                const ControlIdEntry& entry = list->entries[cursor];
                if (entry.hint == hint && entry.id != 0)
                {
                    list->cursor = cursor + 1;
                    return entry.id;
                }
            }
        }
        return MatchControlIDInFull(context, hint, focusType, rect);
    }
}

int GetControlID(DisplayGUIContext& context, int hint, int focusType)
{
    return MatchControlID(context, hint, focusType, nullptr);
}

int GetControlID(DisplayGUIContext& context, int hint, int focusType, const Rectf& rect)
{
    return MatchControlID(context, hint, focusType, &rect);
}

int GetEventTypeForContext(const DisplayGUIContext& context, const InputEvent& event)
{
    const int kind = event.type;
    if (context.enabled != 0)
    {
        if (context.clipStack.IsMouseInside() || kind > 16)
            return kind;
        // With the mouse outside the clip, these kinds become ignore, while move (2) and drag (3)
        // still pass, as do key and repaint events.
        switch (kind)
        {
            case 0:
            case 1:
            case 9:
            case 10:
            case 16:
                return GUIEventKind::kIgnore;
            default:
                return kind;
        }
    }
    if (kind == GUIEventKind::kRepaint || kind == GUIEventKind::kLayout || kind == GUIEventKind::kUsed)
        return kind;
    return GUIEventKind::kIgnore;
}

int GetTypeForControl(const DisplayGUIContext& context, const InputEvent& event, int controlId)
{
    const int hot = context.shared->hotControl;
    if (hot == 0)
        return GetEventTypeForContext(context, event);
    const int kind = event.type;
    // Keys and the scroll wheel also reach the control with keyboard focus, even when the mouse is
    // outside the clip and another control is hot.
    if (kind == 4 || kind == 5 || kind == 6)
    {
        if (context.enabled == 0)
            return GUIEventKind::kIgnore;
        if (context.clipStack.IsMouseInside() || hot == controlId || context.keyboardControl == controlId)
            return kind;
        return GUIEventKind::kIgnore;
    }
    // Repaint and layout fall in this range and must reach controls wherever the mouse is,
    // disabled ones included.
    if (kind >= 7)
        return kind;
    if (context.enabled == 0)
        return GUIEventKind::kIgnore;
    // The hot control keeps its mouse events after the mouse leaves the clip: with hot 7, a drag
    // outside reaches control 7, while control 8 gets ignore.
    if (context.clipStack.IsMouseInside() || hot == controlId)
        return kind;
    return GUIEventKind::kIgnore;
}

void SetNativeEvent(DisplayGUIContext& context, InputEvent* event)
{
    // Setting the event that is already current must not free it, or the context would be left
    // with a dangling pointer.
    if (context.currentEvent != event)
    {
        FreeOwnedEvent(context);
        context.currentEvent = event;
    }
    context.ownsEvent = false;
    RefreshGUIPassState();
}

void ChooseNextKeyboardControl(DisplayGUIContext& context, ControlIdList* const* lists, int count, bool forward)
{
    int holder = -1;
    for (int i = 0; i < count; ++i)
    {
        if (lists[i] != nullptr && lists[i]->holdsKeyboardControl)
        {
            holder = i;
            break;
        }
    }
    int result = 0;
    if (forward)
    {
        if (holder >= 0 && lists[holder]->afterKeyboardControl != -1)
            result = lists[holder]->afterKeyboardControl;
        else
        {
            // Starts after the holder and wraps round, so the holder's own first control is tried
            // last. With three lists and holder 1 the order is 2, 0, 1.
            const int start = holder >= 0 ? holder + 1 : 0;
            for (int step = 0; step < count; ++step)
            {
                const ControlIdList* list = lists[(start + step) % count];
                if (list != nullptr && list->firstFocusable != -1)
                {
                    result = list->firstFocusable;
                    break;
                }
            }
        }
    }
    else
    {
        if (holder >= 0 && lists[holder]->beforeKeyboardControl != -1)
            result = lists[holder]->beforeKeyboardControl;
        else
        {
            const int from = holder >= 0 ? holder : 0;
            for (int step = 1; step <= count; ++step)
            {
                // Adding count keeps the index from going negative: from 0, step 1 and count 3
                // give -1, then 2. Without a holder the search thus starts at the last list.
                const ControlIdList* list = lists[((from - step) % count + count) % count];
                if (list != nullptr && list->lastFocusable != -1)
                {
                    result = list->lastFocusable;
                    break;
                }
            }
        }
    }
    context.keyboardControl = result;
}
