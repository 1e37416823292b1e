#pragma once
// The immediate-mode GUI module: it offers every queued input event, and
// one repaint per display, to the enabled behaviours with an OnGUI method,
// in the layout protocol (a layout event before each real one for
// behaviours with automatic layout), routes them to windows, moves
// keyboard focus with tab and back-tab, and keeps the mouse-used flag. The
// scripting bridge registers the behaviours and runs each OnGUI call
// through it (IIMGUI).
//
// Made and destroyed by the module callbacks of the engine start-up; an
// exception in OnGUI is offered to the script side, logged when it was not
// the exit signal, and never stops the dispatch. Main thread only.

#include "Runtime/Player/ModuleInterfaces.h"

class InputEvent;
struct ModuleCallbacks;

class IMGUIModule final : public IIMGUI
{
public:
    bool RunOnGUI(int displayIndex, ControlIdList& controlIds, bool useLayout, int skinMode, ScriptingMethodPtr method,
                  int methodFlags, int instanceID) override;
    void AddGUIBehaviour(ListElement<Behaviour>& node) override;
    ScriptingClassPtr GetGUIStyleClass() override;
    int GetOnGUITargetDisplayMask(ScriptingClassPtr scriptClass) override;
};

void CreateIMGUIModule();
void DestroyIMGUIModule();
// Enters the module's start and stop into the registry.
void RegisterIMGUIModuleCallbacks(ModuleCallbacks& callbacks);

// The frame loop's hooks: every queued input event, and one display's
// repaint.
void ProcessGUIInputEvents();
void RepaintGUIForDisplay(int displayIndex);
// Shared body of both; the event's kind becomes used (12) when a control
// used it.
void DispatchGUIEvent(InputEvent& event, bool processingInput);
