#pragma once
// The records that carry one event from an input module to its handlers
// ("OrvanEngine.UI.dll", namespace OrvanEngine.EventSystems): the used mark,
// the owning event system, the navigation record, the pointer record and the
// ray-cast result. Records are made once and reused. Main thread only.

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    class Camera;
}

namespace OrvanEngine::EventSystems
{
    class BaseInputModule;
    class BaseRaycaster;
    class EventSystem;

    enum class MoveDirection : std::int32_t
    {
        Left = 0,
        Up = 1,
        Right = 2,
        Down = 3,
        None = 4,
    };

    class AbstractEventData : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AbstractEventData)
    public:
        virtual void Reset() { m_Used = false; }
        virtual void Use() { m_Used = true; }
        virtual bool get_used() { return m_Used; }

        Scripting::Bool m_Used;
    };

    class BaseEventData : public AbstractEventData
    {
        ORVAN_SCRIPTING_CLASS(BaseEventData)
    public:
        static Scripting::Ref<BaseEventData> New(Scripting::Ref<EventSystem> eventSystem);
        void Construct(Scripting::Ref<EventSystem> eventSystem);

        // A record without an event system raises the null-reference error.
        Scripting::Ref<BaseInputModule> get_currentInputModule();
        Scripting::Ref<GameObject> get_selectedObject();
        void set_selectedObject(Scripting::Ref<GameObject> value);

        Scripting::Ref<EventSystem> m_EventSystem;
    };

    class AxisEventData : public BaseEventData
    {
        ORVAN_SCRIPTING_CLASS(AxisEventData)
    public:
        static Scripting::Ref<AxisEventData> New(Scripting::Ref<EventSystem> eventSystem);

        Vector2 get_moveVector() const { return moveVector; }
        void set_moveVector(Vector2 value) { moveVector = value; }
        MoveDirection get_moveDir() const { return moveDir; }
        void set_moveDir(MoveDirection value) { moveDir = value; }

        Vector2 moveVector;
        MoveDirection moveDir;
    };

    // A value record; the zero-filled one is the no-hit value.
    struct RaycastResult
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Scripting::Ref<GameObject> get_gameObject() const { return m_GameObject; }
        void set_gameObject(Scripting::Ref<GameObject> value) { m_GameObject = value; }
        // Its ray caster and its object both live.
        bool get_isValid() const;
        // Zero everywhere except the up-pointing normal.
        void Clear();
        // Empty for a result that is not valid.
        Scripting::StringRef ToString() const;

        Scripting::Ref<GameObject> m_GameObject;
        Scripting::Ref<BaseRaycaster> module;
        float distance;
        float index;
        std::int32_t depth;
        std::int32_t sortingLayer;
        std::int32_t sortingOrder;
        Vector3 worldPosition;
        Vector3 worldNormal;
        Vector2 screenPosition;
    };

    class PointerEventData : public BaseEventData
    {
        ORVAN_SCRIPTING_CLASS(PointerEventData)
    public:
        enum class InputButton : std::int32_t
        {
            Left = 0,
            Right = 1,
            Middle = 2,
        };
        enum class FramePressState : std::int32_t
        {
            Pressed = 0,
            Released = 1,
            PressedAndReleased = 2,
            NotChanged = 3,
        };

        static Scripting::Ref<PointerEventData> New(Scripting::Ref<EventSystem> eventSystem);
        void Construct(Scripting::Ref<EventSystem> eventSystem);

        Scripting::Ref<GameObject> get_pointerPress() const { return m_PointerPress; }
        // A different object moves the old one into lastPress, even null.
        void set_pointerPress(Scripting::Ref<GameObject> value);
        bool IsPointerMoving() const { return delta.get_sqrMagnitude() > 0.0f; }
        bool IsScrolling() const { return scrollDelta.get_sqrMagnitude() > 0.0f; }
        Scripting::Ref<Camera> get_enterEventCamera();
        Scripting::Ref<Camera> get_pressEventCamera();
        Scripting::StringRef ToString();

        Scripting::Ref<GameObject> m_PointerPress;
        Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<GameObject>>> hovered;
        Scripting::Ref<GameObject> pointerEnter;
        Scripting::Ref<GameObject> lastPress;
        Scripting::Ref<GameObject> rawPointerPress;
        Scripting::Ref<GameObject> pointerDrag;
        RaycastResult pointerCurrentRaycast;
        RaycastResult pointerPressRaycast;
        Scripting::Bool eligibleForClick;
        std::int32_t pointerId;
        Vector2 position;
        Vector2 delta;
        Vector2 pressPosition;
        Vector3 worldPosition;
        Vector3 worldNormal;
        float clickTime;
        std::int32_t clickCount;
        Vector2 scrollDelta;
        Scripting::Bool useDragThreshold;
        Scripting::Bool dragging;
        InputButton button;
    };

    void RegisterEventDataClasses(ScriptingImagePtr image);
}
