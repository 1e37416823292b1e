/*
 * Turns notifications that reach a script component into text entries in one shared list, which
 * tests read back. Handlers with an argument turn it into text, and the Record overloads all end
 * in the one taking a string, which adds the receiver's name and the frame. Register puts the
 * class and its handlers into a script image.
 */
#include "Tests/Support/NotificationRecorder.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

#include <cstdio>

using namespace OrvanEngine;

std::vector<NotificationRecorder::Entry>& NotificationRecorder::Log()
{
    static std::vector<Entry> s_Log;
    return s_Log;
}

std::vector<std::string> NotificationRecorder::Lines()
{
    std::vector<std::string> lines;
    // An entry without an argument gets no trailing blank: "Button OnClick", but "Button OnDrag
    // (3, -4)".
    for (const Entry& entry : Log())
        lines.push_back(entry.object + " " + entry.message + (entry.argument.empty() ? "" : " " + entry.argument));
    return lines;
}

void NotificationRecorder::Record(const char* message, const std::string& argument)
{
    Log().push_back({Scripting::ToUTF8(get_gameObject()->get_name()), message, argument, Time::get_frameCount()});
}

void NotificationRecorder::Record(const char* message, Scripting::Ref<GameObject> go)
{
    // A reference that converts to false is logged as "none", and its name is not asked for.
    Record(message, Object::op_Implicit(go) ? Scripting::ToUTF8(go->get_name()) : std::string("none"));
}

void NotificationRecorder::OnDrag(Vector2 delta)
{
    char text[64];
    std::snprintf(text, sizeof(text), "(%g, %g)", double(delta.x), double(delta.y));
    // The explicit std::string picks the overload: a bare char array would sooner convert to bool
    // and be logged as "true".
    Record("OnDrag", std::string(text));
}

void NotificationRecorder::OnScroll(float delta)
{
    // Written with six decimals, so 0.1 becomes "0.100000".
    Record("OnScroll", std::to_string(delta));
}

void NotificationRecorder::OnKey(KeyCode key)
{
    Record("OnKey", std::to_string(std::int32_t(key)));
}

void NotificationRecorder::Register(ScriptingImagePtr image)
{
    // The parent class is read here, so MonoBehaviour has to be registered first.
    Scripting::ClassBuilder<NotificationRecorder> builder(image, "TestScripts", "NotificationRecorder",
                                                          MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_METHOD(builder, OnHover);
    ORVAN_SCRIPTING_METHOD(builder, OnPress);
    ORVAN_SCRIPTING_METHOD(builder, OnSelect);
    ORVAN_SCRIPTING_METHOD(builder, OnClick);
    ORVAN_SCRIPTING_METHOD(builder, OnDoubleClick);
    ORVAN_SCRIPTING_METHOD(builder, OnDragStart);
    ORVAN_SCRIPTING_METHOD(builder, OnDrag);
    ORVAN_SCRIPTING_METHOD(builder, OnDragOver);
    ORVAN_SCRIPTING_METHOD(builder, OnDragOut);
    ORVAN_SCRIPTING_METHOD(builder, OnDragEnd);
    ORVAN_SCRIPTING_METHOD(builder, OnDrop);
    ORVAN_SCRIPTING_METHOD(builder, OnScroll);
    ORVAN_SCRIPTING_METHOD(builder, OnKey);
    ORVAN_SCRIPTING_METHOD(builder, OnTooltip);
    ORVAN_SCRIPTING_METHOD(builder, UpdateAnchors);
    ORVAN_SCRIPTING_METHOD(builder, OnLanguageChanged);
    builder.Register();
}
