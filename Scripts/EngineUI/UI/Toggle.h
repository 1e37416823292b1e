#pragma once
// On/off controls of the engine UI ("OrvanEngine.UI.dll"): Toggle flips on a
// left click or a submit and fades its check mark on unscaled time;
// ToggleGroup keeps at most one member on (exactly one unless switching off
// is allowed), its membership driven by the toggles as they are enabled,
// disabled and moved between groups. Main thread only.

#include "Scripts/EngineUI/UI/Selectable.h"

namespace OrvanEngine::UI
{
    class ToggleGroup;

    class Toggle : public Selectable
    {
        ORVAN_SCRIPTING_CLASS(Toggle)
    public:
        enum class ToggleTransition : std::int32_t
        {
            None = 0,
            Fade = 1,
        };

        class ToggleEvent final : public Events::OrvanEvent<bool>
        {
            ORVAN_SCRIPTING_CLASS(ToggleEvent)
        public:
            static Scripting::Ref<ToggleEvent> New() { return NewOf<ToggleEvent>(s_ScriptingClass); }
        };

        void Construct();

        Scripting::Ref<ToggleGroup> get_group() const { return m_Group; }
        void set_group(Scripting::Ref<ToggleGroup> value);
        bool get_isOn() const { return m_IsOn; }
        void set_isOn(bool value) { Set(value, true); }
        Scripting::Ref<ToggleEvent> get_onValueChanged() const { return onValueChanged; }

        void Set(bool value, bool sendCallback);
        void ShowState(bool instant);
        void Flip();
        void SetGroup(Scripting::Ref<ToggleGroup> newGroup, bool setMemberValue);

        virtual void OnPointerClick(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnSubmit(Scripting::Ref<EventSystems::BaseEventData> eventData);

        void OnEnable() override;
        void OnDisable() override;
        void OnDidApplyAnimationProperties() override;
        void Start() override;

        // The canvas element: nothing to rebuild.
        void Rebuild(CanvasUpdate) {}
        void LayoutComplete() {}
        void GraphicUpdateComplete() {}
        bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }

        ToggleTransition toggleTransition;
        Scripting::Ref<Graphic> graphic;
        Scripting::Ref<ToggleGroup> m_Group;
        Scripting::Ref<ToggleEvent> onValueChanged;
        Scripting::Bool m_IsOn;
    };

    class ToggleGroup : public EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(ToggleGroup)
    public:
        using ToggleList = System::Collections::Generic::List<Scripting::Ref<Toggle>>;

        void Construct();

        bool get_allowSwitchOff() const { return m_AllowSwitchOff; }
        void set_allowSwitchOff(bool value) { m_AllowSwitchOff = value; }

        void NotifyToggleOn(Scripting::Ref<Toggle> toggle);
        void Unregister(Scripting::Ref<Toggle> toggle);
        void Register(Scripting::Ref<Toggle> toggle);
        bool AnyTogglesOn();
        // The members that are on, in list order, read as the sequence is
        // walked.
        Scripting::Ref<System::Object> ActiveToggles();
        void SetAllTogglesOff();

        Scripting::Bool m_AllowSwitchOff;
        Scripting::Ref<ToggleList> m_Toggles;

        // Raises System.ArgumentException naming both for a toggle that is
        // not listed.
        void EnsureMember(Scripting::Ref<Toggle> toggle);
    };
}
