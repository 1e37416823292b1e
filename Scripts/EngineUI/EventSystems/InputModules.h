/*
 * Declares the input modules as a base with two concrete modules on top. The base owns the pointer
 * records and the steps that work on them (hover, press, release, drag), so both derived modules
 * use one set of records and differ in where input comes from and when they are active. A record
 * stays in the base's map from frame to frame, which lets a release find what its press stored.
 * Both derived modules call the base's ClearSelection when they are deactivated.
 */
#pragma once
// The pointer-driven input modules ("OrvanEngine.UI.dll", namespace
// OrvanEngine.EventSystems): PointerInputModule keeps one pointer record per
// mouse button (ids -1 to -3) and finger, fills it from the touch or mouse
// each frame and runs hover and drag; StandaloneInputModule turns touches,
// the mouse and keyboard or controller navigation into events. Main thread
// only.

#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"

namespace OrvanEngine::EventSystems
{
    class PointerInputModule : public BaseInputModule
    {
        ORVAN_SCRIPTING_CLASS(PointerInputModule)
    public:
        class MouseButtonEventData final : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(MouseButtonEventData)
        public:
            bool PressedThisFrame() const;
            bool ReleasedThisFrame() const;

            // Kept beside the record, not inside it: the state speaks of one frame, while
            // buttonData is a reference, so a change made through it is seen by other holders of
            // the same record.
            PointerEventData::FramePressState buttonState;
            Scripting::Ref<PointerEventData> buttonData;
        };
        // Pairs a button with its event data, so that an entry in MouseState's list says which
        // button it belongs to.
        class ButtonState final : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(ButtonState)
        public:
            PointerEventData::InputButton button;
            Scripting::Ref<MouseButtonEventData> eventData;
        };
        class MouseState final : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(MouseState)
        public:
            bool AnyPressesThisFrame();
            bool AnyReleasesThisFrame();
            Scripting::Ref<ButtonState> GetButtonState(PointerEventData::InputButton button);
            void SetButtonState(PointerEventData::InputButton button, PointerEventData::FramePressState stateForMouseButton,
                                Scripting::Ref<PointerEventData> data);

            Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<ButtonState>>> m_TrackedButtons;
        };
        using IdList = System::Collections::Generic::List<std::int32_t>;
        using DataList = System::Collections::Generic::List<Scripting::Ref<PointerEventData>>;

        // Not virtual, so a derived class that declares its own Construct hides this one.
        void Construct();

        // True only when a new record was made.
        bool GetPointerData(std::int32_t id, Scripting::Ref<PointerEventData>& data, bool create);
        void RemovePointerData(Scripting::Ref<PointerEventData> data);
        // The two flags come back through references and have the form that ProcessTouchPress
        // takes, so one touch can be passed on together with its record.
        Scripting::Ref<PointerEventData> GetTouchPointerEventData(Touch input, bool& pressed, bool& released);
        // The references are passed by value, so the copy can only go into the record that "to"
        // already refers to; the caller does not get a new one.
        static void CopyFromTo(Scripting::Ref<PointerEventData> from, Scripting::Ref<PointerEventData> to);
        static PointerEventData::FramePressState StateForMouseButton(std::int32_t buttonId);
        virtual Scripting::Ref<MouseState> GetMousePointerEventData(std::int32_t id);
        // Forwards id 0 through the virtual overload, so an override of that overload is reached
        // from here too. A derived class that overrides it hides this short form unless it brings
        // the name in with a using declaration.
        Scripting::Ref<MouseState> GetMousePointerEventData() { return GetMousePointerEventData(0); }
        Scripting::Ref<PointerEventData> GetLastPointerEventData(std::int32_t id);
        static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);
        virtual void ProcessMove(Scripting::Ref<PointerEventData> pointerEvent);
        virtual void ProcessDrag(Scripting::Ref<PointerEventData> pointerEvent);
        bool IsPointerOverGameObject(std::int32_t pointerId) override;
        void ClearSelection();
        void DeselectIfSelectionChanged(Scripting::Ref<GameObject> currentOverGo, Scripting::Ref<BaseEventData> pointerEvent);

        // The map from pointer id to record, as two parallel lists.
        Scripting::Ref<IdList> m_PointerIds;
        // Entry i belongs to the id at index i of m_PointerIds, so an add or remove has to change
        // both lists at the same index. With ids {-1, 0, 1}, removing index 0 from the ids alone
        // would pair id 0 with the record of -1.
        Scripting::Ref<DataList> m_PointerData;
        Scripting::Ref<MouseState> m_MouseState;

    protected:
        void Raycast(const Scripting::Ref<PointerEventData>& data);
        // The press and release steps the touch and mouse paths share.
        void PressPart(const Scripting::Ref<PointerEventData>& data, const Scripting::Ref<GameObject>& currentOverGo,
                       bool updateHover);
        void ReleasePart(const Scripting::Ref<PointerEventData>& data, const Scripting::Ref<GameObject>& currentOverGo);
        // A touch's press and release, the entered object exited on release.
        void ProcessTouchPressSteps(const Scripting::Ref<PointerEventData>& pointerEvent, bool pressed, bool released);
        // Every direct touch of the frame; false when there is none.
        bool ProcessTouches();
    };

    class StandaloneInputModule : public PointerInputModule
    {
        ORVAN_SCRIPTING_CLASS(StandaloneInputModule)
    public:
        // Hides the base Construct, so the base's set-up runs for this type only if it is called
        // from here.
        void Construct();

        void UpdateModule() override;
        bool IsModuleSupported() override;
        bool ShouldActivateModule() override;
        void ActivateModule() override;
        void DeactivateModule() override { ClearSelection(); }
        void Process() override;

        bool SendUpdateEventToSelectedObject();
        bool SendMoveEventToSelectedObject();
        bool SendSubmitEventToSelectedObject();
        Vector2 GetRawMoveVector();
        bool ProcessTouchEvents();
        void ProcessTouchPress(Scripting::Ref<PointerEventData> pointerEvent, bool pressed, bool released);
        void ProcessMouseEvent(std::int32_t id);
        // Takes the button's frame state together with its record, where ProcessTouchPress gets
        // the record and two flags.
        void ProcessMousePress(Scripting::Ref<MouseButtonEventData> data);

        float get_inputActionsPerSecond() const { return m_InputActionsPerSecond; }
        // Stored as given; no range is applied here, so zero and negative values are kept.
        void set_inputActionsPerSecond(float value) { m_InputActionsPerSecond = value; }
        float get_repeatDelay() const { return m_RepeatDelay; }
        void set_repeatDelay(float value) { m_RepeatDelay = value; }
        bool get_forceModuleActive() const { return m_ForceModuleActive; }
        void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }

        float m_PrevActionTime;
        Vector2 m_LastMoveVector;
        std::int32_t m_ConsecutiveMoveCount;
        Vector2 m_LastMousePosition;
        Vector2 m_MousePosition;
        Scripting::StringRef m_HorizontalAxis;
        Scripting::StringRef m_VerticalAxis;
        Scripting::StringRef m_SubmitButton;
        Scripting::StringRef m_CancelButton;
        float m_InputActionsPerSecond;
        float m_RepeatDelay;
        Scripting::Bool m_ForceModuleActive;
    };

    // The older touch-only module: no selection or navigation; without touch
    // support the left mouse button stands in for one finger.
    class TouchInputModule : public PointerInputModule
    {
        // No Construct is declared here, so the name finds PointerInputModule::Construct, which
        // knows nothing of the fields declared below.
        ORVAN_SCRIPTING_CLASS(TouchInputModule)
    public:
        void UpdateModule() override;
        // Forcing the module makes it count as supported but does not change UseFakeInput, which
        // looks at touch support alone. Forced on without touch support, both return true; with
        // touch support, UseFakeInput is false whether forced or not.
        bool IsModuleSupported() override { return m_ForceModuleActive || Input::get_touchSupported(); }
        bool UseFakeInput() { return !Input::get_touchSupported(); }
        bool ShouldActivateModule() override;
        void Process() override;
        void DeactivateModule() override { ClearSelection(); }
        void FakeTouches();
        bool get_forceModuleActive() const { return m_ForceModuleActive; }
        void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }

        Vector2 m_LastMousePosition;
        Vector2 m_MousePosition;
        Scripting::Bool m_ForceModuleActive;
    };

    void RegisterInputModuleClasses(ScriptingImagePtr image);
}
