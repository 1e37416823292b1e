#include "Scripts/EngineUI/EventSystems/InputModules.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineUI/EventSystems/ExecuteEvents.h"
#include "Scripts/EngineUI/UI/RegistrationFlags.h"

#include <cmath>

namespace OrvanEngine::EventSystems
{
    namespace
    {
        using FramePressState = PointerEventData::FramePressState;
        using InputButton = PointerEventData::InputButton;
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }
        bool Same(const OrvanEngine::Object* a, const OrvanEngine::Object* b)
        {
            return OrvanEngine::Object::CompareEngineObjects(a, b);
        }
        // The base library's approximate float equality.
        bool Approximately(float a, float b)
        {
            return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.17549435e-38f * 8.0f);
        }
        constexpr float kDoubleClickTime = 0.3f;
    }

    // ---- Mouse records ----

    bool PointerInputModule::MouseButtonEventData::PressedThisFrame() const
    {
        return buttonState == FramePressState::Pressed || buttonState == FramePressState::PressedAndReleased;
    }

    bool PointerInputModule::MouseButtonEventData::ReleasedThisFrame() const
    {
        return buttonState == FramePressState::Released || buttonState == FramePressState::PressedAndReleased;
    }

    bool PointerInputModule::MouseState::AnyPressesThisFrame()
    {
        for (std::int32_t i = 0; i < m_TrackedButtons->Count(); ++i)
        {
            if ((*m_TrackedButtons)[i]->eventData->PressedThisFrame())
                return true;
        }
        return false;
    }

    bool PointerInputModule::MouseState::AnyReleasesThisFrame()
    {
        for (std::int32_t i = 0; i < m_TrackedButtons->Count(); ++i)
        {
            if ((*m_TrackedButtons)[i]->eventData->ReleasedThisFrame())
                return true;
        }
        return false;
    }

    Scripting::Ref<PointerInputModule::ButtonState> PointerInputModule::MouseState::GetButtonState(InputButton button)
    {
        for (std::int32_t i = 0; i < m_TrackedButtons->Count(); ++i)
        {
            if ((*m_TrackedButtons)[i]->button == button)
                return (*m_TrackedButtons)[i];
        }
        const Scripting::Ref<ButtonState> state(static_cast<ButtonState*>(NewScriptingObject(ButtonState::s_ScriptingClass)));
        state->button = button;
        state->eventData =
            Scripting::Ref<MouseButtonEventData>(static_cast<MouseButtonEventData*>(NewScriptingObject(MouseButtonEventData::s_ScriptingClass)));
        m_TrackedButtons->Add(state);
        return state;
    }

    void PointerInputModule::MouseState::SetButtonState(InputButton button, FramePressState stateForMouseButton,
                                                        Scripting::Ref<PointerEventData> data)
    {
        const Scripting::Ref<ButtonState> state = GetButtonState(button);
        state->eventData->buttonState = stateForMouseButton;
        state->eventData->buttonData = data;
    }

    // ---- Pointer module ----

    void PointerInputModule::Construct()
    {
        BaseInputModule::Construct();
        m_PointerIds = Scripting::NewList<std::int32_t>();
        m_PointerData = Scripting::NewList<Scripting::Ref<PointerEventData>>();
        m_MouseState = Scripting::Ref<MouseState>(static_cast<MouseState*>(NewScriptingObject(MouseState::s_ScriptingClass)));
        m_MouseState->m_TrackedButtons = Scripting::NewList<Scripting::Ref<ButtonState>>();
    }

    bool PointerInputModule::GetPointerData(std::int32_t id, Scripting::Ref<PointerEventData>& data, bool create)
    {
        for (std::int32_t i = 0; i < m_PointerIds->Count(); ++i)
        {
            if ((*m_PointerIds)[i] == id)
            {
                data = (*m_PointerData)[i];
                return false;
            }
        }
        data = nullptr;
        if (!create)
            return false;
        data = PointerEventData::New(get_eventSystem());
        data->pointerId = id;
        m_PointerIds->Add(id);
        m_PointerData->Add(data);
        return true;
    }

    void PointerInputModule::RemovePointerData(Scripting::Ref<PointerEventData> data)
    {
        for (std::int32_t i = 0; i < m_PointerIds->Count(); ++i)
        {
            if ((*m_PointerIds)[i] == data->pointerId)
            {
                m_PointerIds->RemoveAt(i);
                m_PointerData->RemoveAt(i);
                return;
            }
        }
    }

    void PointerInputModule::Raycast(const Scripting::Ref<PointerEventData>& data)
    {
        get_eventSystem()->RaycastAll(data, m_RaycastResultCache);
        data->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
        m_RaycastResultCache->Clear();
    }

    Scripting::Ref<PointerEventData> PointerInputModule::GetTouchPointerEventData(Touch input, bool& pressed, bool& released)
    {
        Scripting::Ref<PointerEventData> data;
        const bool created = GetPointerData(input.fingerId, data, true);
        data->Reset();
        pressed = created || input.phase == TouchPhase::Began;
        released = input.phase == TouchPhase::Canceled || input.phase == TouchPhase::Ended;
        if (created)
            data->position = input.position;
        if (pressed)
            data->delta = Vector2(0.0f, 0.0f);
        else
            data->delta = Vector2(input.position.x - data->position.x, input.position.y - data->position.y);
        data->position = input.position;
        data->button = InputButton::Left;
        Raycast(data);
        return data;
    }

    void PointerInputModule::CopyFromTo(Scripting::Ref<PointerEventData> from, Scripting::Ref<PointerEventData> to)
    {
        to->position = from->position;
        to->delta = from->delta;
        to->scrollDelta = from->scrollDelta;
        to->pointerCurrentRaycast = from->pointerCurrentRaycast;
        to->pointerEnter = from->pointerEnter;
    }

    PointerEventData::FramePressState PointerInputModule::StateForMouseButton(std::int32_t buttonId)
    {
        const bool pressed = Input::GetMouseButtonDown(buttonId);
        const bool released = Input::GetMouseButtonUp(buttonId);
        if (pressed && released)
            return FramePressState::PressedAndReleased;
        if (pressed)
            return FramePressState::Pressed;
        if (released)
            return FramePressState::Released;
        return FramePressState::NotChanged;
    }

    Scripting::Ref<PointerInputModule::MouseState> PointerInputModule::GetMousePointerEventData(std::int32_t id)
    {
        (void)id;
        Scripting::Ref<PointerEventData> left;
        const bool created = GetPointerData(-1, left, true);
        left->Reset();
        const Vector3 mouse = Input::get_mousePosition();
        const Vector2 pos(mouse.x, mouse.y);
        if (created)
            left->position = pos;
        left->delta = Vector2(pos.x - left->position.x, pos.y - left->position.y);
        left->position = pos;
        left->scrollDelta = Input::get_mouseScrollDelta();
        left->button = InputButton::Left;
        Raycast(left);
        Scripting::Ref<PointerEventData> right;
        GetPointerData(-2, right, true);
        CopyFromTo(left, right);
        right->button = InputButton::Right;
        Scripting::Ref<PointerEventData> middle;
        GetPointerData(-3, middle, true);
        CopyFromTo(left, middle);
        middle->button = InputButton::Middle;
        m_MouseState->SetButtonState(InputButton::Left, StateForMouseButton(0), left);
        m_MouseState->SetButtonState(InputButton::Right, StateForMouseButton(1), right);
        m_MouseState->SetButtonState(InputButton::Middle, StateForMouseButton(2), middle);
        return m_MouseState;
    }

    Scripting::Ref<PointerEventData> PointerInputModule::GetLastPointerEventData(std::int32_t id)
    {
        Scripting::Ref<PointerEventData> data;
        GetPointerData(id, data, false);
        return data;
    }

    bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
    {
        if (!useDragThreshold)
            return true;
        const Vector2 d(pressPos.x - currentPos.x, pressPos.y - currentPos.y);
        return d.get_sqrMagnitude() >= threshold * threshold;
    }

    void PointerInputModule::ProcessMove(Scripting::Ref<PointerEventData> pointerEvent)
    {
        HandlePointerExitAndEnter(pointerEvent, pointerEvent->pointerCurrentRaycast.m_GameObject);
    }

    void PointerInputModule::ProcessDrag(Scripting::Ref<PointerEventData> pointerEvent)
    {
        if (!(pointerEvent->delta.get_sqrMagnitude() > 0.0f))
            return;
        const Scripting::Ref<BaseEventData> data(pointerEvent);
        if (Alive(pointerEvent->pointerDrag.Get()) && !pointerEvent->dragging &&
            ShouldStartDrag(pointerEvent->pressPosition, pointerEvent->position, float(get_eventSystem()->get_pixelDragThreshold()),
                            pointerEvent->useDragThreshold))
        {
            ExecuteEvents::Execute<IBeginDragHandler>(pointerEvent->pointerDrag, data, ExecuteEvents::get_beginDragHandler());
            pointerEvent->dragging = true;
        }
        if (pointerEvent->dragging && Alive(pointerEvent->pointerDrag.Get()))
        {
            if (!Same(pointerEvent->get_pointerPress().Get(), pointerEvent->pointerDrag.Get()))
            {
                ExecuteEvents::Execute<IPointerUpHandler>(pointerEvent->get_pointerPress(), data,
                                                          ExecuteEvents::get_pointerUpHandler());
                pointerEvent->eligibleForClick = false;
                pointerEvent->set_pointerPress(nullptr);
                pointerEvent->rawPointerPress = nullptr;
            }
            ExecuteEvents::Execute<IDragHandler>(pointerEvent->pointerDrag, data, ExecuteEvents::get_dragHandler());
        }
    }

    bool PointerInputModule::IsPointerOverGameObject(std::int32_t pointerId)
    {
        const Scripting::Ref<PointerEventData> last = GetLastPointerEventData(pointerId);
        return last != nullptr && Alive(last->pointerEnter.Get());
    }

    void PointerInputModule::ClearSelection()
    {
        const Scripting::Ref<BaseEventData> baseEventData = GetBaseEventData();
        for (std::int32_t i = 0; i < m_PointerData->Count(); ++i)
            HandlePointerExitAndEnter((*m_PointerData)[i], nullptr);
        m_PointerIds->Clear();
        m_PointerData->Clear();
        get_eventSystem()->SetSelectedGameObject(nullptr, baseEventData);
    }

    void PointerInputModule::DeselectIfSelectionChanged(Scripting::Ref<GameObject> currentOverGo,
                                                        Scripting::Ref<BaseEventData> pointerEvent)
    {
        const Scripting::Ref<GameObject> selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
        if (!Same(selectHandler.Get(), get_eventSystem()->get_currentSelectedGameObject().Get()))
            get_eventSystem()->SetSelectedGameObject(nullptr, pointerEvent);
    }

    // ---- Standalone module ----

    void StandaloneInputModule::Construct()
    {
        PointerInputModule::Construct();
        m_HorizontalAxis = Scripting::NewString("Horizontal");
        m_VerticalAxis = Scripting::NewString("Vertical");
        m_SubmitButton = Scripting::NewString("Submit");
        m_CancelButton = Scripting::NewString("Cancel");
        m_InputActionsPerSecond = 10.0f;
        m_RepeatDelay = 0.5f;
    }

    void StandaloneInputModule::UpdateModule()
    {
        m_LastMousePosition = m_MousePosition;
        const Vector3 mouse = Input::get_mousePosition();
        m_MousePosition = Vector2(mouse.x, mouse.y);
    }

    bool StandaloneInputModule::IsModuleSupported()
    {
        return m_ForceModuleActive || Input::get_mousePresent() || Input::get_touchSupported();
    }

    bool StandaloneInputModule::ShouldActivateModule()
    {
        if (!BaseInputModule::ShouldActivateModule())
            return false;
        bool shouldActivate = m_ForceModuleActive;
        shouldActivate |= Input::GetButtonDown(m_SubmitButton);
        shouldActivate |= Input::GetButtonDown(m_CancelButton);
        shouldActivate |= !Approximately(Input::GetAxisRaw(m_HorizontalAxis), 0.0f);
        shouldActivate |= !Approximately(Input::GetAxisRaw(m_VerticalAxis), 0.0f);
        const Vector2 moved(m_MousePosition.x - m_LastMousePosition.x, m_MousePosition.y - m_LastMousePosition.y);
        shouldActivate |= moved.get_sqrMagnitude() > 0.0f;
        shouldActivate |= Input::GetMouseButtonDown(0);
        shouldActivate |= Input::get_touchCount() > 0;
        return shouldActivate;
    }

    void StandaloneInputModule::ActivateModule()
    {
        BaseInputModule::ActivateModule();
        const Vector3 mouse = Input::get_mousePosition();
        m_MousePosition = Vector2(mouse.x, mouse.y);
        m_LastMousePosition = m_MousePosition;
        Scripting::Ref<GameObject> toSelect = get_eventSystem()->get_currentSelectedGameObject();
        if (!Alive(toSelect.Get()))
            toSelect = get_eventSystem()->get_firstSelectedGameObject();
        get_eventSystem()->SetSelectedGameObject(toSelect, GetBaseEventData());
    }

    void StandaloneInputModule::Process()
    {
        bool usedEvent = SendUpdateEventToSelectedObject();
        if (get_eventSystem()->get_sendNavigationEvents())
        {
            if (!usedEvent)
                usedEvent |= SendMoveEventToSelectedObject();
            if (!usedEvent)
                SendSubmitEventToSelectedObject();
        }
        if (!ProcessTouchEvents() && Input::get_mousePresent())
            ProcessMouseEvent(0);
    }

    bool StandaloneInputModule::SendUpdateEventToSelectedObject()
    {
        const Scripting::Ref<GameObject> selected = get_eventSystem()->get_currentSelectedGameObject();
        if (!Alive(selected.Get()))
            return false;
        const Scripting::Ref<BaseEventData> data = GetBaseEventData();
        ExecuteEvents::Execute<IUpdateSelectedHandler>(selected, data, ExecuteEvents::get_updateSelectedHandler());
        return data->get_used();
    }

    Vector2 StandaloneInputModule::GetRawMoveVector()
    {
        Vector2 move(Input::GetAxisRaw(m_HorizontalAxis), Input::GetAxisRaw(m_VerticalAxis));
        if (Input::GetButtonDown(m_HorizontalAxis))
            move.x = move.x < 0.0f ? -1.0f : (move.x > 0.0f ? 1.0f : 0.0f);
        if (Input::GetButtonDown(m_VerticalAxis))
            move.y = move.y < 0.0f ? -1.0f : (move.y > 0.0f ? 1.0f : 0.0f);
        return move;
    }

    bool StandaloneInputModule::SendMoveEventToSelectedObject()
    {
        const float time = Time::get_unscaledTime();
        const Vector2 movement = GetRawMoveVector();
        if (Approximately(movement.x, 0.0f) && Approximately(movement.y, 0.0f))
        {
            m_ConsecutiveMoveCount = 0;
            return false;
        }
        bool allow = Input::GetButtonDown(m_HorizontalAxis) || Input::GetButtonDown(m_VerticalAxis);
        const bool similarDir = Vector2::Dot(movement, m_LastMoveVector) > 0.0f;
        if (!allow)
        {
            if (similarDir && m_ConsecutiveMoveCount == 1)
                allow = time > m_PrevActionTime + m_RepeatDelay;
            else
                allow = time > m_PrevActionTime + 1.0f / m_InputActionsPerSecond;
        }
        if (!allow)
            return false;
        const Scripting::Ref<AxisEventData> axisEventData = GetAxisEventData(movement.x, movement.y, 0.6f);
        if (axisEventData->moveDir != MoveDirection::None)
        {
            ExecuteEvents::Execute<IMoveHandler>(get_eventSystem()->get_currentSelectedGameObject(),
                                                 Scripting::Ref<BaseEventData>(axisEventData), ExecuteEvents::get_moveHandler());
            if (!similarDir)
                m_ConsecutiveMoveCount = 0;
            ++m_ConsecutiveMoveCount;
            m_PrevActionTime = time;
            m_LastMoveVector = movement;
        }
        else
            m_ConsecutiveMoveCount = 0;
        return axisEventData->get_used();
    }

    bool StandaloneInputModule::SendSubmitEventToSelectedObject()
    {
        if (!Alive(get_eventSystem()->get_currentSelectedGameObject().Get()))
            return false;
        const Scripting::Ref<BaseEventData> data = GetBaseEventData();
        if (Input::GetButtonDown(m_SubmitButton))
            ExecuteEvents::Execute<ISubmitHandler>(get_eventSystem()->get_currentSelectedGameObject(), data,
                                                   ExecuteEvents::get_submitHandler());
        if (Input::GetButtonDown(m_CancelButton))
            ExecuteEvents::Execute<ICancelHandler>(get_eventSystem()->get_currentSelectedGameObject(), data,
                                                   ExecuteEvents::get_cancelHandler());
        return data->get_used();
    }

    bool PointerInputModule::ProcessTouches()
    {
        for (std::int32_t i = 0; i < Input::get_touchCount(); ++i)
        {
            const Touch touch = Input::GetTouch(i);
            if (touch.type == TouchType::Indirect)
                continue;
            bool pressed = false;
            bool released = false;
            const Scripting::Ref<PointerEventData> pointer = GetTouchPointerEventData(touch, pressed, released);
            ProcessTouchPressSteps(pointer, pressed, released);
            if (!released)
            {
                ProcessMove(pointer);
                ProcessDrag(pointer);
            }
            else
                RemovePointerData(pointer);
        }
        return Input::get_touchCount() > 0;
    }

    bool StandaloneInputModule::ProcessTouchEvents()
    {
        return ProcessTouches();
    }

    void PointerInputModule::PressPart(const Scripting::Ref<PointerEventData>& data,
                                          const Scripting::Ref<GameObject>& currentOverGo, bool updateHover)
    {
        const Scripting::Ref<BaseEventData> base(data);
        data->eligibleForClick = true;
        data->delta = Vector2(0.0f, 0.0f);
        data->dragging = false;
        data->useDragThreshold = true;
        data->pressPosition = data->position;
        data->pointerPressRaycast = data->pointerCurrentRaycast;
        DeselectIfSelectionChanged(currentOverGo, base);
        if (updateHover && !Same(data->pointerEnter.Get(), currentOverGo.Get()))
        {
            HandlePointerExitAndEnter(data, currentOverGo);
            data->pointerEnter = currentOverGo;
        }
        Scripting::Ref<GameObject> newPressed =
            ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(currentOverGo, base, ExecuteEvents::get_pointerDownHandler());
        if (!Alive(newPressed.Get()))
            newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo);
        const float time = Time::get_unscaledTime();
        if (Same(newPressed.Get(), data->lastPress.Get()))
        {
            const float diffTime = time - data->clickTime;
            data->clickCount = diffTime < kDoubleClickTime ? data->clickCount + 1 : 1;
            data->clickTime = time;
        }
        else
            data->clickCount = 1;
        data->set_pointerPress(newPressed);
        data->rawPointerPress = currentOverGo;
        data->clickTime = time;
        data->pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(currentOverGo);
        if (Alive(data->pointerDrag.Get()))
            ExecuteEvents::Execute<IInitializePotentialDragHandler>(data->pointerDrag, base,
                                                                     ExecuteEvents::get_initializePotentialDrag());
    }

    void PointerInputModule::ReleasePart(const Scripting::Ref<PointerEventData>& data,
                                            const Scripting::Ref<GameObject>& currentOverGo)
    {
        const Scripting::Ref<BaseEventData> base(data);
        ExecuteEvents::Execute<IPointerUpHandler>(data->get_pointerPress(), base, ExecuteEvents::get_pointerUpHandler());
        const Scripting::Ref<GameObject> pointerUpHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo);
        if (Same(data->get_pointerPress().Get(), pointerUpHandler.Get()) && data->eligibleForClick)
            ExecuteEvents::Execute<IPointerClickHandler>(data->get_pointerPress(), base, ExecuteEvents::get_pointerClickHandler());
        else if (Alive(data->pointerDrag.Get()) && data->dragging)
            ExecuteEvents::ExecuteHierarchy<IDropHandler>(currentOverGo, base, ExecuteEvents::get_dropHandler());
        data->eligibleForClick = false;
        data->set_pointerPress(nullptr);
        data->rawPointerPress = nullptr;
        if (Alive(data->pointerDrag.Get()) && data->dragging)
            ExecuteEvents::Execute<IEndDragHandler>(data->pointerDrag, base, ExecuteEvents::get_endDragHandler());
        data->dragging = false;
        data->pointerDrag = nullptr;
    }

    void PointerInputModule::ProcessTouchPressSteps(const Scripting::Ref<PointerEventData>& pointerEvent, bool pressed,
                                                    bool released)
    {
        const Scripting::Ref<GameObject> currentOverGo = pointerEvent->pointerCurrentRaycast.m_GameObject;
        if (pressed)
            PressPart(pointerEvent, currentOverGo, true);
        if (released)
        {
            ReleasePart(pointerEvent, currentOverGo);
            ExecuteEvents::ExecuteHierarchy<IPointerExitHandler>(pointerEvent->pointerEnter,
                                                                 Scripting::Ref<BaseEventData>(pointerEvent),
                                                                 ExecuteEvents::get_pointerExitHandler());
            pointerEvent->pointerEnter = nullptr;
        }
    }

    void StandaloneInputModule::ProcessTouchPress(Scripting::Ref<PointerEventData> pointerEvent, bool pressed, bool released)
    {
        ProcessTouchPressSteps(pointerEvent, pressed, released);
    }

    void StandaloneInputModule::ProcessMousePress(Scripting::Ref<MouseButtonEventData> data)
    {
        const Scripting::Ref<PointerEventData> pointerEvent = data->buttonData;
        const Scripting::Ref<GameObject> currentOverGo = pointerEvent->pointerCurrentRaycast.m_GameObject;
        if (data->PressedThisFrame())
            PressPart(pointerEvent, currentOverGo, false);
        if (data->ReleasedThisFrame())
        {
            ReleasePart(pointerEvent, currentOverGo);
            if (!Same(currentOverGo.Get(), pointerEvent->pointerEnter.Get()))
            {
                HandlePointerExitAndEnter(pointerEvent, nullptr);
                HandlePointerExitAndEnter(pointerEvent, currentOverGo);
            }
        }
    }

    void StandaloneInputModule::ProcessMouseEvent(std::int32_t id)
    {
        const Scripting::Ref<MouseState> mouseData = GetMousePointerEventData(id);
        const Scripting::Ref<MouseButtonEventData> left = mouseData->GetButtonState(InputButton::Left)->eventData;
        ProcessMousePress(left);
        ProcessMove(left->buttonData);
        ProcessDrag(left->buttonData);
        const Scripting::Ref<MouseButtonEventData> right = mouseData->GetButtonState(InputButton::Right)->eventData;
        ProcessMousePress(right);
        ProcessDrag(right->buttonData);
        const Scripting::Ref<MouseButtonEventData> middle = mouseData->GetButtonState(InputButton::Middle)->eventData;
        ProcessMousePress(middle);
        ProcessDrag(middle->buttonData);
        if (Approximately(left->buttonData->scrollDelta.get_sqrMagnitude(), 0.0f))
            return;
        const Scripting::Ref<GameObject> scrollHandler =
            ExecuteEvents::GetEventHandler<IScrollHandler>(left->buttonData->pointerCurrentRaycast.m_GameObject);
        ExecuteEvents::ExecuteHierarchy<IScrollHandler>(scrollHandler, Scripting::Ref<BaseEventData>(left->buttonData),
                                                        ExecuteEvents::get_scrollHandler());
    }

    // ---- Touch module ----

    void TouchInputModule::UpdateModule()
    {
        m_LastMousePosition = m_MousePosition;
        const Vector3 mouse = Input::get_mousePosition();
        m_MousePosition = Vector2(mouse.x, mouse.y);
    }

    bool TouchInputModule::ShouldActivateModule()
    {
        if (!BaseInputModule::ShouldActivateModule())
            return false;
        if (m_ForceModuleActive)
            return true;
        if (UseFakeInput())
        {
            const Vector2 moved(m_MousePosition.x - m_LastMousePosition.x, m_MousePosition.y - m_LastMousePosition.y);
            return Input::GetMouseButtonDown(0) || moved.get_sqrMagnitude() > 0.0f;
        }
        return Input::get_touchCount() > 0;
    }

    void TouchInputModule::Process()
    {
        if (UseFakeInput())
            FakeTouches();
        else
            ProcessTouches();
    }

    void TouchInputModule::FakeTouches()
    {
        const Scripting::Ref<MouseButtonEventData> left =
            GetMousePointerEventData(0)->GetButtonState(InputButton::Left)->eventData;
        const Scripting::Ref<PointerEventData> data = left->buttonData;
        if (left->PressedThisFrame())
            data->delta = Vector2(0.0f, 0.0f);
        ProcessTouchPressSteps(data, left->PressedThisFrame(), left->ReleasedThisFrame());
        if (Input::GetMouseButton(0))
        {
            ProcessMove(data);
            ProcessDrag(data);
        }
    }

    void RegisterInputModuleClasses(ScriptingImagePtr image)
    {
        using namespace OrvanEngine::UI::Registration;
        const char* const ns = "OrvanEngine.EventSystems";
        ScriptingClassPtr pointer;
        {
            using C = PointerInputModule;
            Scripting::ClassBuilder<C> builder(image, ns, "PointerInputModule", BaseInputModule::s_ScriptingClass);
            builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            builder.Field("m_PointerIds", &C::m_PointerIds, kRunTime);
            builder.Field("m_PointerData", &C::m_PointerData, kRunTime);
            builder.Field("m_MouseState", &C::m_MouseState, kRunTime);
            builder.Method<&C::IsPointerOverGameObject>("IsPointerOverGameObject", kVirtual);
            pointer = builder.Register();
            {
                using M = C::MouseButtonEventData;
                Scripting::ClassBuilder<M> b(image, ns, "MouseButtonEventData", GetScriptingCorlibClasses().m_Object);
                b.DeclaringType(pointer);
                ORVAN_SCRIPTING_FIELD(b, buttonState);
                ORVAN_SCRIPTING_FIELD(b, buttonData);
                b.Register();
            }
            {
                using B = C::ButtonState;
                Scripting::ClassBuilder<B> b(image, ns, "ButtonState", GetScriptingCorlibClasses().m_Object);
                b.DeclaringType(pointer);
                ORVAN_SCRIPTING_FIELD(b, button);
                ORVAN_SCRIPTING_FIELD(b, eventData);
                b.Register();
            }
            {
                using S = C::MouseState;
                Scripting::ClassBuilder<S> b(image, ns, "MouseState", GetScriptingCorlibClasses().m_Object);
                b.DeclaringType(pointer);
                b.Field("m_TrackedButtons", &S::m_TrackedButtons, kFieldAttributePrivate);
                b.Register();
            }
        }
        {
            using C = StandaloneInputModule;
            Scripting::ClassBuilder<C> builder(image, ns, "StandaloneInputModule", pointer);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            builder.Field("m_PrevActionTime", &C::m_PrevActionTime, kRunTime);
            builder.Field("m_LastMoveVector", &C::m_LastMoveVector, kRunTime);
            builder.Field("m_ConsecutiveMoveCount", &C::m_ConsecutiveMoveCount, kRunTime);
            builder.Field("m_LastMousePosition", &C::m_LastMousePosition, kRunTime);
            builder.Field("m_MousePosition", &C::m_MousePosition, kRunTime);
            builder.Field("m_HorizontalAxis", &C::m_HorizontalAxis, kFieldAttributePrivate);
            builder.Field("m_VerticalAxis", &C::m_VerticalAxis, kFieldAttributePrivate);
            builder.Field("m_SubmitButton", &C::m_SubmitButton, kFieldAttributePrivate);
            builder.Field("m_CancelButton", &C::m_CancelButton, kFieldAttributePrivate);
            builder.Field("m_InputActionsPerSecond", &C::m_InputActionsPerSecond, kFieldAttributePrivate);
            builder.Field("m_RepeatDelay", &C::m_RepeatDelay, kFieldAttributePrivate);
            builder.Field("m_ForceModuleActive", &C::m_ForceModuleActive, kFieldAttributePrivate);
            ORVAN_SCRIPTING_METHOD(builder, get_inputActionsPerSecond);
            ORVAN_SCRIPTING_METHOD(builder, set_inputActionsPerSecond);
            ORVAN_SCRIPTING_METHOD(builder, get_repeatDelay);
            ORVAN_SCRIPTING_METHOD(builder, set_repeatDelay);
            ORVAN_SCRIPTING_METHOD(builder, get_forceModuleActive);
            ORVAN_SCRIPTING_METHOD(builder, set_forceModuleActive);
            builder.Property("inputActionsPerSecond", "get_inputActionsPerSecond", "set_inputActionsPerSecond")
                .Property("repeatDelay", "get_repeatDelay", "set_repeatDelay")
                .Property("forceModuleActive", "get_forceModuleActive", "set_forceModuleActive");
            builder.Register();
            RegisterFieldRename("StandaloneInputModule", "m_AllowActivationOnMobileDevice", "m_ForceModuleActive");
        }
        {
            using C = TouchInputModule;
            Scripting::ClassBuilder<C> builder(image, ns, "TouchInputModule", pointer);
            builder.Field("m_LastMousePosition", &C::m_LastMousePosition, kRunTime);
            builder.Field("m_MousePosition", &C::m_MousePosition, kRunTime);
            builder.Field("m_ForceModuleActive", &C::m_ForceModuleActive, kFieldAttributePrivate);
            ORVAN_SCRIPTING_METHOD(builder, get_forceModuleActive);
            ORVAN_SCRIPTING_METHOD(builder, set_forceModuleActive);
            builder.Property("forceModuleActive", "get_forceModuleActive", "set_forceModuleActive");
            builder.Register();
            RegisterFieldRename("TouchInputModule", "m_AllowActivationOnStandalone", "m_ForceModuleActive");
        }
    }
}
