#pragma once
// Turns the popup list on its own object into a language chooser: at start
// the list holds the languages Localization knows, with the current one
// selected, and every later pick becomes the current language. Without a
// popup list Start raises the null-reference error. Main thread only.

#include "Scripts/EngineApi/Core/EngineObjects.h"

class UIPopupList;

class LanguageSelection : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(LanguageSelection)
public:
    static constexpr char kMenu[] = "Loom/Interaction/Language Selection";

    void Start();
    // The list's change handler.
    void OnLanguagePicked();

    Scripting::Ref<UIPopupList> mList;
};

void RegisterLanguageSelectionClass(ScriptingImagePtr image);
