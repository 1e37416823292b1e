/*
 * Carries queued input events and per-display repaints from the player loop to the behaviours that
 * draw immediate-mode GUI. Both loop hooks end in DispatchGUIEvent, which copies the event into
 * the display's context, moves that display's focus and windows in, runs a layout pass to learn
 * each behaviour's depth, sends the real event in depth order and moves the state out again.
 * RunOnGUI is the way back from a behaviour to its script method, wrapped in a clip area and a
 * control-id list. What is kept between events hangs on s_Dispatcher, so CreateIMGUIModule must
 * run before an event is dispatched.
 */
#include "Runtime/IMGUI/IMGUIModule.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Pools/MemoryPool.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Scripting/ScriptingLookups.h"
#include "Runtime/IMGUI/ControlIdList.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/GUIEventManager.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/Objects/ListElement.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/ModuleCallbacks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <algorithm>
#include <new>
#include <vector>

namespace
{
    constexpr char kAssembly[] = "OrvanEngine.dll";
    constexpr char kNamespace[] = "OrvanEngine";

    // What the dispatcher keeps of one display between events.
    struct DisplayFocusState
    {
        std::int32_t keyboardControl = 0;
        std::int32_t keyboardFocusShown = 1;
        // Owned here between events and null until a dispatch leaves a registry behind;
        // DestroyIMGUIModule frees it through this pointer.
        WindowRegistry* windows = nullptr;
    };

    struct GUIDepthEntry
    {
        std::int32_t depth;
        MonoBehaviour* behaviour;
    };

    struct OnGUIDispatcher
    {
        BehaviourListNode behaviours;
        // Carries context.mouseUsed from one event to the next, for all displays together; a
        // repaint or a dispatch without behaviours resets it.
        bool lastEventUsed = false;
        // Rebuilt by every layout pass, in depth order.
        std::vector<GUIDepthEntry*> depthList;
        InputEvent lastEvents[kGUIDisplayCount];
        DisplayFocusState focus[kGUIDisplayCount];

        OnGUIDispatcher() { behaviours.MakeEmptyHead(); }
    };

    // The scripting entry points, looked up again after a domain reload.
    struct IMGUIScriptingCache
    {
        ScriptingMethodPtr makeMasterEventCurrent = nullptr;
        ScriptingMethodPtr targetAttribute = nullptr;
        ScriptingMethodPtr endFromException = nullptr;
        ScriptingMethodPtr begin = nullptr;
        ScriptingMethodPtr end = nullptr;
        ScriptingClassPtr skinClass = nullptr;
        ScriptingClassPtr styleClass = nullptr;
    };

    IMGUIModule* s_Module = nullptr;
    OnGUIDispatcher* s_Dispatcher = nullptr;
    MemoryPool* s_DepthPool = nullptr;
    IMGUIScriptingCache* s_Cache = nullptr;

    void ReleaseScriptingCache()
    {
        delete s_Cache;
        s_Cache = nullptr;
    }

    void LoadIMGUIScriptingCache()
    {
        ReleaseScriptingCache();
        s_Cache = new IMGUIScriptingCache();
        IMGUIScriptingCache& c = *s_Cache;
        c.makeMasterEventCurrent = FindScriptingMethodInAssemblies(kAssembly, kNamespace, "Event", "Internal_MakeMasterEventCurrent");
        c.targetAttribute = FindScriptingMethodInAssemblies(kAssembly, kNamespace, "GUITargetAttribute", "GetGUITargetAttrValue");
        c.endFromException = FindScriptingMethodInAssemblies(kAssembly, kNamespace, "GUIUtility", "EndGUIFromException");
        c.begin = FindScriptingMethodInAssemblies(kAssembly, kNamespace, "GUIUtility", "BeginGUI");
        c.end = FindScriptingMethodInAssemblies(kAssembly, kNamespace, "GUIUtility", "EndGUI");
        c.skinClass = FindScriptingClassInAssemblies(kAssembly, kNamespace, "GUISkin");
        c.styleClass = FindScriptingClassInAssemblies(kAssembly, kNamespace, "GUIStyle");
    }

    // Loads on first demand. Load and release both delete the old object, so fetch the reference
    // afresh for each use instead of storing it, and test a method for null before calling it.
    IMGUIScriptingCache& GetIMGUIScriptingCache()
    {
        if (s_Cache == nullptr)
        {
            LoadIMGUIScriptingCache();
            RegisterScriptingClassLookups(&LoadIMGUIScriptingCache, &ReleaseScriptingCache);
        }
        return *s_Cache;
    }

    MemoryPool& DepthPool()
    {
        if (s_DepthPool == nullptr)
        {
            s_DepthPool = NewMemoryPool(true, "mempoolalloc", int(sizeof(GUIDepthEntry)), 32768, kMemPoolAlloc);
            RegisterMemoryPool(s_DepthPool);
        }
        return *s_DepthPool;
    }

    // Gives each block back before the pointers are dropped, as the vector does not own them. An
    // entry has nothing to destroy, so no destructor is called.
    void ClearDepthList(OnGUIDispatcher& dispatcher)
    {
        for (GUIDepthEntry* entry : dispatcher.depthList)
            DepthPool().Deallocate(entry);
        dispatcher.depthList.clear();
    }

    // Lends the display's focus state to the context for one dispatch. Each way out of
    // DispatchGUIEvent after this must call MoveFocusOut, or a changed focus and a newly made
    // registry are lost.
    void MoveFocusIn(DisplayGUIContext& context, DisplayFocusState& focus)
    {
        context.keyboardControl = focus.keyboardControl;
        context.keyboardFocusShown = focus.keyboardFocusShown;
        context.windows = focus.windows;
    }

    void MoveFocusOut(DisplayGUIContext& context, DisplayFocusState& focus)
    {
        focus.keyboardControl = context.keyboardControl;
        focus.keyboardFocusShown = context.keyboardFocusShown;
        focus.windows = context.windows;
        // Leaves the focus state as the holder of the registry. Code after this must read
        // focus.windows, as both release calls in DispatchGUIEvent do.
        context.windows = nullptr;
    }

    bool CallDoGUI(MonoBehaviour* behaviour, bool layout, int display)
    {
        return behaviour != nullptr && behaviour->DoGUI(layout, 0, display);
    }

    // The script call goes first; the copy then fills whatever event the context points to after
    // it. The dispatch works on that copy, and the caller's event gets only its kind back.
    void MakeMasterEventCurrent(DisplayGUIContext& context, const InputEvent& event)
    {
        if (ScriptingMethodPtr method = GetIMGUIScriptingCache().makeMasterEventCurrent)
        {
            ScriptingInvocation invocation{ScriptingMethod(method)};
            invocation.m_Arguments.AddInt(event.displayIndex);
            invocation.InvokeDefault();
        }
        if (context.currentEvent != nullptr)
            *context.currentEvent = event;
    }

    // Mouse-down, mouse-up and key-down start the cursor blink again.
    void RecordLastInputTime(const InputEvent& event)
    {
        if (event.type != GUIEventKind::kMouseDown && event.type != GUIEventKind::kMouseUp &&
            event.type != GUIEventKind::kKeyDown)
            return;
        if (TimeManager* time = GetTimeManager())
            SetLastInputTime(event.displayIndex, float(time->GetRealtimeSinceStartup()));
    }

    // In spite of its name this runs EndGUIWindows, the half that lays out and paints the windows.
    // They need a clip area here because RunOnGUI has already closed or cleared the one it opened
    // for each behaviour.
    void BeginWindowsClipped(DisplayGUIContext& context)
    {
        context.clipStack.Begin(*context.currentEvent);
        EndGUIWindows(context);
        context.clipStack.End(*context.currentEvent);
    }
}

// ---- IIMGUI

bool IMGUIModule::RunOnGUI(int displayIndex, ControlIdList& controlIds, bool useLayout, int skinMode,
                           ScriptingMethodPtr method, int methodFlags, int instanceID)
{
    (void)methodFlags;
    DisplayGUIContext* found = GetGUIContext(displayIndex);
    ScriptingObjectPtr target = InstanceIDToScriptingObject(instanceID);
    if (found == nullptr || found->currentEvent == nullptr || target == nullptr)
        return false;
    DisplayGUIContext& context = *found;
    InputEvent& event = *context.currentEvent;
    context.clipStack.Begin(event);
    BeginOnGUI(context, controlIds);
    IMGUIScriptingCache& cache = GetIMGUIScriptingCache();
    if (cache.begin != nullptr)
    {
        ScriptingInvocation begin{ScriptingMethod(cache.begin)};
        begin.m_Arguments.AddInt(skinMode);
        begin.m_Arguments.AddInt(instanceID);
        begin.m_Arguments.AddInt(useLayout ? 1 : 0);
        begin.InvokeDefault();
    }
    ScriptingInvocation onGUI(target, ScriptingMethod(method));
    // Logging is held back because the exception may be the script side's exit signal, which is
    // normal control flow; the handler's answer below decides.
    onGUI.m_LogException = false;
    onGUI.m_InstanceIDForExceptionLog = instanceID;
    ScriptingExceptionPtr exception = nullptr;
    onGUI.Invoke(&exception);
    if (exception != nullptr)
    {
        bool handled = false;
        if (cache.endFromException != nullptr)
        {
            ScriptingInvocation end{ScriptingMethod(cache.endFromException)};
            end.m_Arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
            ScriptingExceptionPtr thrown = nullptr;
            handled = end.InvokeBoolean(&thrown);
        }
        // Clear instead of End: the exception may have skipped some pops, and End would report the
        // left-over clips as unbalanced. The scripted end call is left out as well.
        context.clipStack.Clear();
        EndOnGUI(context);
        if (!handled)
        {
            LogScriptingException(exception, instanceID);
            return false;
        }
        return context.currentEvent->type == GUIEventKind::kUsed;
    }
    if (cache.end != nullptr)
    {
        ScriptingInvocation end{ScriptingMethod(cache.end)};
        end.m_Arguments.AddInt(useLayout ? 1 : 0);
        end.InvokeDefault();
    }
    EndOnGUI(context);
    context.clipStack.End(*context.currentEvent);
    // Read through the context again, not through the reference taken at the start, so that an
    // event swapped in during OnGUI is the one that counts.
    return context.currentEvent->type == GUIEventKind::kUsed;
}

void IMGUIModule::AddGUIBehaviour(ListElement<Behaviour>& node)
{
    if (s_Dispatcher == nullptr)
        return;
    // Unlinking first makes a second call move the behaviour to the end of the list instead of
    // linking it twice. Inserting before the head appends, and behaviours of equal depth later
    // keep this order.
    node.Unlink();
    node.InsertBefore(s_Dispatcher->behaviours);
}

ScriptingClassPtr IMGUIModule::GetGUIStyleClass() { return GetIMGUIScriptingCache().styleClass; }

int IMGUIModule::GetOnGUITargetDisplayMask(ScriptingClassPtr scriptClass)
{
    ScriptingMethodPtr method = scriptClass != nullptr ? GetIMGUIScriptingCache().targetAttribute : nullptr;
    if (method == nullptr)
        return 1;
    ScriptingInvocation invocation{ScriptingMethod(method)};
    invocation.m_Arguments.AddObject(ScriptingClassGetSystemType(scriptClass));
    invocation.m_Arguments.AddString("OnGUI");
    invocation.m_LogException = false;
    ScriptingExceptionPtr exception = nullptr;
    const std::int32_t mask = invocation.InvokeInt(&exception);
    // Bit n stands for display n: 1 is display 0 alone, 5 would be displays 0 and 2. As a mask -1
    // would name every display, but here it falls back to 1, as a script error does.
    return exception != nullptr || mask == -1 ? 1 : mask;
}

// ---- The dispatch

void DispatchGUIEvent(InputEvent& callerEvent, bool processingInput)
{
    // Both callers check s_Dispatcher for null, and a new caller must do so too. An index out of
    // range is clamped, so -1 goes to display 0.
    OnGUIDispatcher& dispatcher = *s_Dispatcher;
    const int display = std::clamp(callerEvent.displayIndex, 0, kGUIDisplayCount - 1);
    DisplayGUIContext* found = GetGUIContext(display);
    if (found == nullptr)
        return;
    DisplayGUIContext& context = *found;
    MakeMasterEventCurrent(context, callerEvent);
    InputEvent& event = *context.currentEvent;
    if (!PushGUIDisplay(display))
        return;
    MoveFocusIn(context, dispatcher.focus[display]);
    context.pixelsPerPoint = 1.0f;

    if (dispatcher.behaviours.IsEmptyHead())
    {
        MoveFocusOut(context, dispatcher.focus[display]);
        ReleaseWindowScriptReferences(dispatcher.focus[display].windows);
        dispatcher.lastEventUsed = false;
        PopGUIDisplay();
        return;
    }
    // In lock state 1 the mouse is put far outside, so that no ordinary rectangle contains it. The
    // caller's event keeps its position.
    if (ScreenManager* screen = GetScreenManager(); screen != nullptr && screen->GetCursorLockState() == 1)
        event.mousePosition = Vector2f(-10000.0f, -10000.0f);

    const int savedKind = event.type;
    int tabDirection = 0;
    // Tab is 9 and back-tab 25; 9 | 16 is 25 and 25 | 16 stays 25, so one test catches both. The
    // lowest modifier bit, not the character, picks the direction.
    if (savedKind == GUIEventKind::kKeyDown && (event.character | 16) == 25)
        tabDirection = (event.modifiers & 1) != 0 ? -1 : 1;

    // The layout list; non-layout behaviours run at once, until one uses
    // the event. Each node is taken off a private list and linked back at
    // the end before its behaviour runs, so behaviours removed meanwhile
    // are not visited.
    std::vector<MonoBehaviour*> layoutList;
    bool used = false;
    // Moving the nodes front to back keeps their order. A behaviour added by a running OnGUI lands
    // in dispatcher.behaviours, not here, so it waits for the next event and cannot keep this loop
    // going.
    BehaviourListNode pending;
    pending.MakeEmptyHead();
    while (!dispatcher.behaviours.IsEmptyHead())
    {
        BehaviourListNode* node = dispatcher.behaviours.next;
        node->Unlink();
        node->InsertBefore(pending);
    }
    while (!pending.IsEmptyHead())
    {
        BehaviourListNode* node = pending.next;
        node->Unlink();
        node->InsertBefore(dispatcher.behaviours);
        auto* behaviour = dynamic_cast<MonoBehaviour*>(node->owner);
        if (behaviour == nullptr || (behaviour->GetGUITargetDisplay() & (1 << display)) == 0)
            continue;
        if (behaviour->GetUseGUILayout())
            layoutList.push_back(behaviour);
        else if (!used)
            used = CallDoGUI(behaviour, false, display);
    }

    // Needed even when no layout pass follows: entries of the last dispatch may point to
    // behaviours that are gone.
    ClearDepthList(dispatcher);
    if (!layoutList.empty())
    {
        event.type = GUIEventKind::kLayout;
        BeginGUIWindows(context, true);
        for (MonoBehaviour* behaviour : layoutList)
        {
            CallDoGUI(behaviour, true, display);
            auto* entry = static_cast<GUIDepthEntry*>(DepthPool().AllocateBlock());
            *entry = GUIDepthEntry{context.sortDepth, behaviour};
            dispatcher.depthList.push_back(entry);
        }
        BeginWindowsClipped(context);
        // Lowest depth, the front, comes first. Equal depths keep their list order, so such
        // behaviours do not swap places between events.
        std::stable_sort(dispatcher.depthList.begin(), dispatcher.depthList.end(),
                         [](const GUIDepthEntry* a, const GUIDepthEntry* b) { return a->depth < b->depth; });
        // An event a behaviour without layout used stays used, so that the
        // queue drops it.
        event.type = used ? GUIEventKind::kUsed : savedKind;
    }

    std::vector<GUIDepthEntry*>& entries = dispatcher.depthList;
    if (processingInput)
    {
        context.mouseUsed = dispatcher.lastEventUsed ? 1 : 0;
        bool windowsBegun = false;
        for (std::size_t i = 0; i < entries.size() && !used; ++i)
        {
            // Input goes front to back. Entries of depth below 1 get the event before the windows
            // do; the window calls wrap the first entry of depth 1 or more, or else the last
            // entry. With depths -1, 0, 2 that is the third, with 0, 0 the second.
            const bool beginHere = !windowsBegun && (i + 1 == entries.size() || entries[i]->depth >= 1);
            if (beginHere)
            {
                BeginGUIWindows(context, true);
                windowsBegun = true;
            }
            used = CallDoGUI(entries[i]->behaviour, true, display);
            if (beginHere)
                BeginWindowsClipped(context);
        }
        if (savedKind == GUIEventKind::kMouseDown && !used)
            context.keyboardControl = 0;
        // The flag is only added to: a mouse-up that nobody used keeps the 1 left by its used
        // mouse-down.
        if (savedKind == GUIEventKind::kMouseDown || savedKind == GUIEventKind::kMouseUp)
            context.mouseUsed = context.mouseUsed != 0 || used ? 1 : 0;
    }
    else
    {
        context.mouseUsed = 0;
        dispatcher.lastEventUsed = false;
        BeginGUIWindows(context, true);
        bool painted = false;
        // Painting goes back to front, so nearer behaviours cover farther ones. The windows come
        // where the input order has them: depths -1, 0, 2 paint as 2, windows, 0, -1, and depths
        // 0, 0 put the windows between the two.
        for (std::size_t i = entries.size(); i-- > 0;)
        {
            CallDoGUI(entries[i]->behaviour, true, display);
            if (!painted && (i == 0 || entries[i - 1]->depth < 1))
            {
                BeginWindowsClipped(context);
                painted = true;
            }
        }
    }

    // Tab moves the focus only if no behaviour took the key. A focused window keeps the search
    // among its own controls; otherwise the lists go in depth order. This must come before
    // MoveFocusOut, which takes the registry away and saves the chosen control.
    if (tabDirection != 0 && !used && !entries.empty())
    {
        std::vector<ControlIdList*> lists;
        if (WindowRecord* window = GetFocusedWindow(context))
            lists.push_back(&window->controlIds);
        else
        {
            for (GUIDepthEntry* entry : entries)
                lists.push_back(&entry->behaviour->GetOrCreateGUIState());
        }
        ChooseNextKeyboardControl(context, lists.data(), int(lists.size()), tabDirection > 0);
    }

    MoveFocusOut(context, dispatcher.focus[display]);
    ReleaseWindowScriptReferences(dispatcher.focus[display].windows);
    dispatcher.lastEventUsed = context.mouseUsed != 0;
    if (dispatcher.lastEventUsed)
    {
        if (ScriptingMethodPtr moved = GetCoreScriptingClasses().m_SendMouseEventsSetMouseMoved)
        {
            ScriptingInvocation invocation{ScriptingMethod(moved)};
            invocation.InvokeDefault();
        }
    }
    callerEvent.type = event.type;
    PopGUIDisplay();
}

void ProcessGUIInputEvents()
{
    GUIEventManager* queue = GetGUIEventManager();
    if (s_Dispatcher == nullptr || queue == nullptr)
        return;
    // Done before used events leave the queue, so that a repaint can still start from them. A
    // display without an event keeps its older one.
    for (int display = 0; display < kGUIDisplayCount; ++display)
    {
        if (const InputEvent* newest = queue->FindLastEventForDisplay(display))
            s_Dispatcher->lastEvents[display] = *newest;
    }
    std::vector<int> usedIndices;
    for (int i = 0; i < queue->GetEventCount(); ++i)
    {
        InputEvent copy(queue->GetEventAt(i));
        if (copy.type == GUIEventKind::kMouseMove)
            continue;
        RecordLastInputTime(copy);
        DispatchGUIEvent(copy, true);
        if (copy.type == GUIEventKind::kUsed)
            usedIndices.push_back(i);
    }
    // Highest index first, since a removal shifts the later events. With 1 and 3 used, removing 1
    // first would move event 3 to index 2.
    for (auto it = usedIndices.rbegin(); it != usedIndices.rend(); ++it)
        queue->RemoveEventAt(*it);
}

void RepaintGUIForDisplay(int displayIndex)
{
    if (s_Dispatcher == nullptr || displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        return;
    InputEvent event(s_Dispatcher->lastEvents[displayIndex]);
    event.type = GUIEventKind::kRepaint;
    event.displayIndex = displayIndex;
    DispatchGUIEvent(event, false);
}

// ---- Life

void CreateIMGUIModule()
{
    if (s_Module != nullptr)
        return;
    // Built in labelled memory, so DestroyIMGUIModule has to call the destructor itself and free
    // with the same label; a plain delete would not match.
    void* memory = LabelledNew(sizeof(IMGUIModule), kMemEditorGui, alignof(IMGUIModule), __FILE__, __LINE__);
    s_Module = new (memory) IMGUIModule();
    SetIIMGUI(s_Module);
    GetPlayerLoopHooks().IMGUIRenderOverlay = &RepaintGUIForDisplay;
    GetPlayerLoopHooks().IMGUIUpdate = &ProcessGUIInputEvents;
    s_Dispatcher = new OnGUIDispatcher();
    for (int display = 0; display < kGUIDisplayCount; ++display)
        CreateGUIContext(display);
}

void DestroyIMGUIModule()
{
    if (s_Module == nullptr)
        return;
    for (int display = 0; display < kGUIDisplayCount; ++display)
        DestroyGUIContext(display);
    if (s_Dispatcher != nullptr)
    {
        // The registries are found where MoveFocusOut left them, so this must not run inside a
        // dispatch, while the context may hold a newer one.
        for (DisplayFocusState& focus : s_Dispatcher->focus)
            DestroyWindowRegistry(focus.windows);
        ClearDepthList(*s_Dispatcher);
        // Behaviours still linked keep their nodes; the head goes first.
        while (!s_Dispatcher->behaviours.IsEmptyHead())
            s_Dispatcher->behaviours.next->Unlink();
        delete s_Dispatcher;
        s_Dispatcher = nullptr;
    }
    DestroyGlobalControlState();
    // Cleared only while it still points here, so that a hook put in its place since then
    // survives.
    if (GetPlayerLoopHooks().IMGUIRenderOverlay == &RepaintGUIForDisplay)
        GetPlayerLoopHooks().IMGUIRenderOverlay = nullptr;
    if (GetPlayerLoopHooks().IMGUIUpdate == &ProcessGUIInputEvents)
        GetPlayerLoopHooks().IMGUIUpdate = nullptr;
    s_Module->~IMGUIModule();
    LabelledFree(s_Module, kMemEditorGui);
    s_Module = nullptr;
    SetIIMGUI(nullptr);
}

namespace
{
    void NoModuleRegistration() {}
}

void RegisterIMGUIModuleCallbacks(ModuleCallbacks& callbacks)
{
    // The initialize entry stands for all three, so a second call adds nothing.
    if (callbacks.initializeModule.IsRegistered(&CreateIMGUIModule))
        return;
    callbacks.registerModule.Register(&NoModuleRegistration);
    callbacks.initializeModule.Register(&CreateIMGUIModule);
    callbacks.cleanupModule.Register(&DestroyIMGUIModule);
}
