/*
 * Binds an analytics event to a button by adding a closure to its click list.
 */
#include "App/Scripts/ButtonClickAnalytics.h"

#include "App/Scripts/Analytics/EventManager.h"
#include "App/UIToolkit/Interaction/UIButton.h"

namespace AppScripts
{
    void BindButtonClickEvent(Scripting::Ref<UIButton> button, Scripting::StringRef eventName)
    {
        // Checked here so that a null button raises while binding, before any closure is made.
        if (button == nullptr)
            ThrowScriptingNullReference();
        EventDelegate::Add(button->clickEvents, Scripting::NewClosureDelegate<EventDelegate::Handler>(
                                                    [eventName] { Corvalin::EventManager::LogEvent(eventName); }));
    }
}
