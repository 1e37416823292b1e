#pragma once
// A script component that logs every notification of the toolkit's event
// camera it receives: the receiving object's name, the message, its argument
// as text and the engine frame. The log is one list for the whole program,
// in arrival order, so the order across objects is kept too. Main thread.

#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Input.h"

#include <cstdint>
#include <string>
#include <vector>

class NotificationRecorder : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(NotificationRecorder)
public:
    struct Entry
    {
        std::string object;
        std::string message;
        // "" without an argument; "true"/"false"; a number; the name of an
        // object argument; "(x, y)" for a movement.
        std::string argument;
        std::int32_t frame;
    };

    static std::vector<Entry>& Log();
    // "object message argument" per entry, frames left out.
    static std::vector<std::string> Lines();
    static void Clear() { Log().clear(); }

    void OnHover(bool state) { Record("OnHover", state); }
    void OnPress(bool state) { Record("OnPress", state); }
    void OnSelect(bool state) { Record("OnSelect", state); }
    void OnClick() { Record("OnClick"); }
    void OnDoubleClick() { Record("OnDoubleClick"); }
    void OnDragStart() { Record("OnDragStart"); }
    void OnDrag(OrvanEngine::Vector2 delta);
    void OnDragOver(Scripting::Ref<OrvanEngine::GameObject> dragged) { Record("OnDragOver", dragged); }
    void OnDragOut(Scripting::Ref<OrvanEngine::GameObject> dragged) { Record("OnDragOut", dragged); }
    void OnDragEnd() { Record("OnDragEnd"); }
    void OnDrop(Scripting::Ref<OrvanEngine::GameObject> dragged) { Record("OnDrop", dragged); }
    void OnScroll(float delta);
    void OnKey(OrvanEngine::KeyCode key);
    void OnTooltip(bool show) { Record("OnTooltip", show); }
    // The UI root's anchor refresh.
    void UpdateAnchors() { Record("UpdateAnchors"); }
    // Localisation's broadcast after a language change.
    void OnLanguageChanged() { Record("OnLanguageChanged"); }

    // Registers the class in the test program's script image.
    static void Register(ScriptingImagePtr image);

private:
    void Record(const char* message, const std::string& argument = "");
    void Record(const char* message, bool state) { Record(message, std::string(state ? "true" : "false")); }
    void Record(const char* message, Scripting::Ref<OrvanEngine::GameObject> go);
};
