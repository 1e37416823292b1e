/*
 * Passes the events of a game object on to other code in several forms. UIEventListener calls one
 * delegate per event with its own object as first argument, UIEventTrigger runs an event list, and
 * UIForwardEvents repeats the event as a message to another object. ValueEventRelay instead stores
 * a value and then runs the list for it. The triggers share current, which names the one now
 * running and blocks nested runs.
 */
#include "App/UIToolkit/Interaction/EventRelays.h"

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/ComponentGenerics.h"

using Scripting::Ref;
using namespace OrvanEngine;

// ---- UIEventListener ----

Ref<UIEventListener> UIEventListener::Get(GameObjectRef go)
{
    // Raised here so that the component lookup is never given a null object.
    if (go == nullptr)
        ThrowScriptingNullReference();
    return GetOrAddComponent<UIEventListener>(go);
}

// A null delegate means nobody listens and the event is dropped. Passing the game object lets one
// handler serve many listeners; the methods below follow the same pattern.
void UIEventListener::OnSubmit()
{
    if (onSubmit != nullptr)
        onSubmit->Invoke(get_gameObject());
}

void UIEventListener::OnClick()
{
    if (onClick != nullptr)
        onClick->Invoke(get_gameObject());
}

void UIEventListener::OnDoubleClick()
{
    if (onDoubleClick != nullptr)
        onDoubleClick->Invoke(get_gameObject());
}

// Entering and leaving share one delegate and are told apart by the flag, where UIEventTrigger
// uses two lists.
void UIEventListener::OnHover(bool isOver)
{
    if (onHover != nullptr)
        onHover->Invoke(get_gameObject(), isOver);
}

void UIEventListener::OnPress(bool isPressed)
{
    if (onPress != nullptr)
        onPress->Invoke(get_gameObject(), isPressed);
}

void UIEventListener::OnSelect(bool selected)
{
    if (onSelect != nullptr)
        onSelect->Invoke(get_gameObject(), selected);
}

void UIEventListener::OnScroll(float delta)
{
    if (onScroll != nullptr)
        onScroll->Invoke(get_gameObject(), delta);
}

void UIEventListener::OnDragStart()
{
    if (onDragStart != nullptr)
        onDragStart->Invoke(get_gameObject());
}

void UIEventListener::OnDrag(Vector2 delta)
{
    if (onDrag != nullptr)
        onDrag->Invoke(get_gameObject(), delta);
}

void UIEventListener::OnDragOver()
{
    if (onDragOver != nullptr)
        onDragOver->Invoke(get_gameObject());
}

void UIEventListener::OnDragOut()
{
    if (onDragOut != nullptr)
        onDragOut->Invoke(get_gameObject());
}

void UIEventListener::OnDragEnd()
{
    if (onDragEnd != nullptr)
        onDragEnd->Invoke(get_gameObject());
}

// The first object is the one that received the drop, the second the one handed in with the event.
void UIEventListener::OnDrop(GameObjectRef go)
{
    if (onDrop != nullptr)
        onDrop->Invoke(get_gameObject(), go);
}

void UIEventListener::OnKey(KeyCode key)
{
    if (onKey != nullptr)
        onKey->Invoke(get_gameObject(), key);
}

void UIEventListener::OnTooltip(bool show)
{
    if (onTooltip != nullptr)
        onTooltip->Invoke(get_gameObject(), show);
}

// ---- UIEventTrigger ----

void UIEventTrigger::Construct()
{
    // Goes through pointers so the assignment reaches the members. A list left out here stays
    // null, and EventDelegate::Add refuses a null list with a warning.
    for (EventDelegate::ListRef* list : {&onHoverOver, &onHoverOut, &onPress, &onRelease, &onSelect, &onDeselect,
                                         &onClick, &onDoubleClick, &onDragStart, &onDragEnd, &onDragOver, &onDragOut,
                                         &onDrag})
        *list = Scripting::NewList<Ref<EventDelegate>>();
}

// Runs one list with current set, so its handlers can ask which trigger called them.
void UIEventTrigger::Run(const EventDelegate::ListRef& list)
{
    // An event raised while any trigger is running is dropped, not queued: if a click handler
    // causes a press on another trigger, that press list does not run. Returning before the guard
    // below exists leaves the outer run's current in place.
    if (current != nullptr)
        return;
    current = this;
    // Cleared on every way out, a raising handler's too.
    struct Clear
    {
        ~Clear() { current = nullptr; }
    } clear;
    EventDelegate::Execute(list);
}

// The flag picks one of two lists, so handlers need no argument to know which way the state
// changed.
void UIEventTrigger::OnHover(bool isOver) { Run(isOver ? onHoverOver : onHoverOut); }
void UIEventTrigger::OnPress(bool pressed) { Run(pressed ? onPress : onRelease); }
void UIEventTrigger::OnSelect(bool selected) { Run(selected ? onSelect : onDeselect); }
void UIEventTrigger::OnClick() { Run(onClick); }
void UIEventTrigger::OnDoubleClick() { Run(onDoubleClick); }
void UIEventTrigger::OnDragStart() { Run(onDragStart); }
void UIEventTrigger::OnDragEnd() { Run(onDragEnd); }
void UIEventTrigger::OnDragOver() { Run(onDragOver); }
void UIEventTrigger::OnDragOut() { Run(onDragOut); }
void UIEventTrigger::OnDrag() { Run(onDrag); }

// ---- UIForwardEvents ----

void UIForwardEvents::Forward(bool flag, const char* message, Ref<System::Object> argument)
{
    if (flag && Object::op_Implicit(target))
        target->SendMessage(Scripting::NewString(message), argument, SendMessageOptions::DontRequireReceiver);
}

// The value is boxed before Forward looks at the switch, so this happens even when forwarding is
// off.
void UIForwardEvents::OnHover(bool isOver) { Forward(onHover, "OnHover", Scripting::Box(isOver)); }
void UIForwardEvents::OnPress(bool pressed) { Forward(onPress, "OnPress", Scripting::Box(pressed)); }
void UIForwardEvents::OnClick() { Forward(onClick, "OnClick", nullptr); }
void UIForwardEvents::OnDoubleClick() { Forward(onDoubleClick, "OnDoubleClick", nullptr); }
void UIForwardEvents::OnSelect(bool selected) { Forward(onSelect, "OnSelect", Scripting::Box(selected)); }
void UIForwardEvents::OnDrag(Vector2 delta) { Forward(onDrag, "OnDrag", Scripting::Box(delta)); }
// A game object is already a managed reference, so it is passed on without boxing.
void UIForwardEvents::OnDrop(GameObjectRef go) { Forward(onDrop, "OnDrop", Ref<System::Object>(go)); }
void UIForwardEvents::OnSubmit() { Forward(onSubmit, "OnSubmit", nullptr); }
void UIForwardEvents::OnScroll(float delta) { Forward(onScroll, "OnScroll", Scripting::Box(delta)); }

// ---- ValueEventRelay ----

void ValueEventRelay::SetInt(std::int32_t value)
{
    // Stored before the list runs, because the handlers are not passed the value and have to read
    // it here. They run even when the value is unchanged.
    intValue = value;
    EventDelegate::Execute(onIntChanged);
}

void ValueEventRelay::SetVector(Vector2 value)
{
    vectorValue = value;
    EventDelegate::Execute(onVectorChanged);
}

// Puts both values back to zero without running either list, so listeners are not told.
void ValueEventRelay::ResetValues()
{
    intValue = 0;
    vectorValue = Vector2(0.0f, 0.0f);
}
