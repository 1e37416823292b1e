#pragma once
// Keeps one control's state in the preferences and restores it on every
// enable: a popup list's selected item, a toggle's state or a progress bar's
// value, or, on an object with none of these, which of its child toggles is
// on (told apart by object name). While enabled it saves every change of
// the control. Main thread only.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

class UIPopupList;
class UIProgressBar;
class UIToggle;

class UISavedOption : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UISavedOption)
public:
    // Before an object name, the key of an option without a keyName.
    static constexpr char kKeyPrefix[] = "Saved Option: ";

    Scripting::StringRef get_key();

    void Awake();
    void OnEnable();
    void OnDisable();

    // Change handlers; each saves the class-wide current control's value and
    // does nothing outside that control's change events.
    void SaveSelection();
    void SaveState();
    void SaveProgress();

    Scripting::StringRef keyName;
    Scripting::Ref<UIPopupList> mList;
    Scripting::Ref<UIToggle> mCheck;
    Scripting::Ref<UIProgressBar> mSlider;
};

void RegisterSavedOptionClass(ScriptingImagePtr image);
