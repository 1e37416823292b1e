/*
 * Holds the state that UI input events carry to their handlers and prints it for debugging. Event
 * objects are made in two steps, allocation by New and then Construct, which sets the starting
 * values. The base data reaches the current input module and selection through its event system,
 * while pointer data adds press history and two raycast results. Those results supply the event
 * cameras and count as valid while both their raycaster and their hit object are alive.
 */
#include "Scripts/EngineUI/EventSystems/EventData.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"

#include <sstream>

namespace OrvanEngine::EventSystems
{
    namespace
    {
        // Compares the raw pointer, so "null" is printed for an empty reference, while an object
        // that is no longer alive but still referenced goes to its own ToString.
        std::string Text(const Scripting::Ref<Object>& object)
        {
            if (object.Get() == nullptr)
                return "null";
            return Scripting::ToUTF8(object->ToString());
        }
        // Takes value types with a const ToString, such as the vectors; the constraint keeps plain
        // numbers and flags on the overloads below.
        template <class V>
            requires requires(const V& v) { v.ToString(); }
        std::string Text(const V& value)
        {
            return Scripting::ToUTF8(value.ToString());
        }
        // Capitalised as .NET prints booleans.
        std::string Text(bool value) { return value ? "True" : "False"; }
        // A stream prints up to six significant digits without padding, so 0.1 stays "0.1", where
        // std::to_string would give "0.100000".
        std::string Text(float value)
        {
            std::ostringstream text;
            text << value;
            return text.str();
        }
        std::string Text(std::int32_t value) { return std::to_string(value); }

        // Turns a missing event system into a managed null reference exception that scripts can
        // catch, instead of a native access through null.
        EventSystem& Owner(const Scripting::Ref<EventSystem>& eventSystem)
        {
            if (eventSystem == nullptr)
                ThrowScriptingNullReference();
            return *eventSystem.Get();
        }
    }

    // NewScriptingObject alone does not call Construct, so code that allocates this type directly
    // has to do it itself.
    Scripting::Ref<BaseEventData> BaseEventData::New(Scripting::Ref<EventSystem> eventSystem)
    {
        Scripting::Ref<BaseEventData> data(static_cast<BaseEventData*>(NewScriptingObject(s_ScriptingClass)));
        data->Construct(eventSystem);
        return data;
    }

    void BaseEventData::Construct(Scripting::Ref<EventSystem> eventSystem)
    {
        m_Used = false;
        m_EventSystem = eventSystem;
    }

    Scripting::Ref<BaseInputModule> BaseEventData::get_currentInputModule()
    {
        return Owner(m_EventSystem).get_currentInputModule();
    }

    Scripting::Ref<GameObject> BaseEventData::get_selectedObject()
    {
        return Owner(m_EventSystem).get_currentSelectedGameObject();
    }

    void BaseEventData::set_selectedObject(Scripting::Ref<GameObject> value)
    {
        // Passes this event along as the data for the selection change, so the event system works
        // with the same object the caller holds.
        Owner(m_EventSystem).SetSelectedGameObject(value, Scripting::Ref<BaseEventData>(this));
    }

    Scripting::Ref<AxisEventData> AxisEventData::New(Scripting::Ref<EventSystem> eventSystem)
    {
        Scripting::Ref<AxisEventData> data(static_cast<AxisEventData*>(NewScriptingObject(s_ScriptingClass)));
        data->Construct(eventSystem);
        // Set here and not in Construct, so an AxisEventData that is made without New has to
        // receive its neutral move separately.
        data->moveVector = Vector2(0.0f, 0.0f);
        data->moveDir = MoveDirection::None;
        return data;
    }

    // Both references are needed: a result becomes invalid when either its raycaster or its hit
    // object is destroyed, even if the numbers remain.
    bool RaycastResult::get_isValid() const
    {
        return OrvanEngine::Object::IsAlive(module.Get()) && OrvanEngine::Object::IsAlive(m_GameObject.Get());
    }

    // Dropping the two references is what makes the result invalid; the rest restores neutral
    // values.
    void RaycastResult::Clear()
    {
        m_GameObject = nullptr;
        module = nullptr;
        distance = 0.0f;
        index = 0.0f;
        depth = 0;
        sortingLayer = 0;
        sortingOrder = 0;
        worldPosition = Vector3(0.0f, 0.0f, 0.0f);
        // The neutral normal points up and is not a zero vector, so it keeps unit length.
        worldNormal = Vector3(0.0f, 1.0f, 0.0f);
        screenPosition = Vector2(0.0f, 0.0f);
    }

    Scripting::StringRef RaycastResult::ToString() const
    {
        // Has to come first, because the lines below call through module without a further check.
        if (!get_isValid())
            return Scripting::NewString("");
        // A raycaster without a camera on its object gives a null reference, which Text prints as
        // "null".
        const Scripting::Ref<Camera> camera = module->get_gameObject()->GetComponent<Camera>();
        std::string text = "Name: " + Text(Scripting::Ref<OrvanEngine::Object>(m_GameObject)) + "\n";
        text += "module: " + Text(Scripting::Ref<OrvanEngine::Object>(module)) + "\n";
        text += "module camera: " + Text(Scripting::Ref<OrvanEngine::Object>(camera)) + "\n";
        text += "distance: " + Text(distance) + "\n";
        text += "index: " + Text(index) + "\n";
        text += "depth: " + Text(depth) + "\n";
        text += "worldNormal: " + Text(worldNormal) + "\n";
        text += "worldPosition: " + Text(worldPosition) + "\n";
        text += "screenPosition: " + Text(screenPosition) + "\n";
        text += "module.sortOrderPriority: " + Text(module->get_sortOrderPriority()) + "\n";
        text += "module.renderOrderPriority: " + Text(module->get_renderOrderPriority()) + "\n";
        text += "sortingLayer: " + Text(sortingLayer) + "\n";
        text += "sortingOrder: " + Text(sortingOrder);
        return Scripting::NewString(text);
    }

    Scripting::Ref<PointerEventData> PointerEventData::New(Scripting::Ref<EventSystem> eventSystem)
    {
        Scripting::Ref<PointerEventData> data(static_cast<PointerEventData*>(NewScriptingObject(s_ScriptingClass)));
        data->Construct(eventSystem);
        return data;
    }

    // Sets the starting values for a pointer. References such as pointerEnter and the two raycast
    // results are not assigned, so calling this on a used object would leave them as they were.
    void PointerEventData::Construct(Scripting::Ref<EventSystem> eventSystem)
    {
        BaseEventData::Construct(eventSystem);
        // A fresh list per event object, so two pointers never share their hovered objects.
        hovered = Scripting::NewList<Scripting::Ref<GameObject>>();
        eligibleForClick = false;
        pointerId = -1;
        position = Vector2(0.0f, 0.0f);
        delta = Vector2(0.0f, 0.0f);
        pressPosition = Vector2(0.0f, 0.0f);
        clickTime = 0.0f;
        clickCount = 0;
        scrollDelta = Vector2(0.0f, 0.0f);
        // The one flag that starts true: the drag threshold applies unless a handler turns it off.
        useDragThreshold = true;
        dragging = false;
        button = InputButton::Left;
    }

    // Remembers the previous press. Setting A and then B gives lastPress A; setting B again
    // returns early, as otherwise lastPress would become B and A would be lost. Setting null next
    // moves B to lastPress.
    void PointerEventData::set_pointerPress(Scripting::Ref<GameObject> value)
    {
        if (OrvanEngine::Object::CompareEngineObjects(m_PointerPress.Get(), value.Get()))
            return;
        // Must precede the assignment below, which overwrites the old press.
        lastPress = m_PointerPress;
        m_PointerPress = value;
    }

    // Takes the camera from the raycaster under the pointer now, so it can change while the
    // pointer moves. Without a live raycaster the result is null.
    Scripting::Ref<Camera> PointerEventData::get_enterEventCamera()
    {
        const Scripting::Ref<BaseRaycaster> module = pointerCurrentRaycast.module;
        return OrvanEngine::Object::IsAlive(module.Get()) ? module->get_eventCamera() : nullptr;
    }

    // Takes the camera from the raycaster recorded for the press, so it does not follow
    // pointerCurrentRaycast during a drag.
    Scripting::Ref<Camera> PointerEventData::get_pressEventCamera()
    {
        const Scripting::Ref<BaseRaycaster> module = pointerPressRaycast.module;
        return OrvanEngine::Object::IsAlive(module.Get()) ? module->get_eventCamera() : nullptr;
    }

    Scripting::StringRef PointerEventData::ToString()
    {
        std::string text = "<b>Position</b>: " + Text(position) + "\n";
        text += "<b>delta</b>: " + Text(delta) + "\n";
        // The cast selects the bool overload, so the flag prints as True or False.
        text += "<b>eligibleForClick</b>: " + Text(bool(eligibleForClick)) + "\n";
        text += "<b>pointerEnter</b>: " + Text(Scripting::Ref<OrvanEngine::Object>(pointerEnter)) + "\n";
        text += "<b>pointerPress</b>: " + Text(Scripting::Ref<OrvanEngine::Object>(m_PointerPress)) + "\n";
        text += "<b>lastPointerPress</b>: " + Text(Scripting::Ref<OrvanEngine::Object>(lastPress)) + "\n";
        text += "<b>pointerDrag</b>: " + Text(Scripting::Ref<OrvanEngine::Object>(pointerDrag)) + "\n";
        text += "<b>Use Drag Threshold</b>: " + Text(bool(useDragThreshold)) + "\n";
        // An invalid raycast returns an empty string, which leaves its heading followed by a blank
        // line.
        text += "<b>Current Rayast:</b>\n" + Scripting::ToUTF8(pointerCurrentRaycast.ToString()) + "\n";
        text += "<b>Press Rayast:</b>\n" + Scripting::ToUTF8(pointerPressRaycast.ToString());
        return Scripting::NewString(text);
    }
}
