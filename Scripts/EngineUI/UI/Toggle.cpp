/*
 * Runs an on/off control that fades a graphic, and groups that switch the other members off when
 * one comes on. Clicks and submits pass through Flip, while Set applies a new value, asks the
 * group, updates the graphic and then raises the event. A group lists only toggles that registered
 * while active; they leave on disable and rejoin on enable. Registration has to come before
 * NotifyToggleOn, which raises an error for a toggle that is not a member.
 */
#include "Scripts/EngineUI/UI/Toggle.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/UI/Canvas.h"

#include <string>

namespace OrvanEngine::UI
{
    namespace
    {
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }
        bool Same(const OrvanEngine::Object* a, const OrvanEngine::Object* b)
        {
            return OrvanEngine::Object::CompareEngineObjects(a, b);
        }
        constexpr float kFadeDuration = 0.1f;

        // Matches by reference and returns -1 when the toggle is not listed.
        std::int32_t IndexOf(const Scripting::Ref<ToggleGroup::ToggleList>& list, const Scripting::Ref<Toggle>& toggle)
        {
            for (std::int32_t i = 0; i < list->Count(); ++i)
            {
                if ((*list)[i].Get() == toggle.Get())
                    return i;
            }
            return -1;
        }
    }

    // ---- Toggle ----

    void Toggle::Construct()
    {
        toggleTransition = ToggleTransition::Fade;
        onValueChanged = ToggleEvent::New();
        Selectable::Construct();
    }

    void Toggle::set_group(Scripting::Ref<ToggleGroup> value)
    {
        SetGroup(value, true);
        ShowState(true);
    }

    // Moves the registration from the present group to the new one. With setMemberValue false the
    // stored group stays as it was, which lets OnDisable leave the group and OnEnable find it
    // again.
    void Toggle::SetGroup(Scripting::Ref<ToggleGroup> newGroup, bool setMemberValue)
    {
        // Kept because m_Group may be overwritten before the comparison below.
        const Scripting::Ref<ToggleGroup> oldGroup = m_Group;
        if (Alive(m_Group.Get()))
            m_Group->Unregister(Scripting::Ref<Toggle>(this));
        if (setMemberValue)
            m_Group = newGroup;
        if (Alive(newGroup.Get()) && IsActive())
            newGroup->Register(Scripting::Ref<Toggle>(this));
        // A toggle that is already on switches the others off only when it enters a different
        // group. OnEnable passes the stored group, so re-enabling does not do this.
        if (Alive(newGroup.Get()) && !Same(newGroup.Get(), oldGroup.Get()) && m_IsOn && IsActive())
            newGroup->NotifyToggleOn(Scripting::Ref<Toggle>(this));
    }

    void Toggle::Set(bool value, bool sendCallback)
    {
        if (bool(m_IsOn) == value)
            return;
        // Stored before the group is asked, so AnyTogglesOn already counts this toggle with its
        // new value.
        m_IsOn = value;
        if (Alive(m_Group.Get()) && IsActive())
        {
            // Switching off the only toggle that is on finds no other on. If the group does not
            // allow that, the toggle goes back on, and the event below then carries true.
            if (m_IsOn || (!m_Group->AnyTogglesOn() && !m_Group->get_allowSwitchOff()))
            {
                m_IsOn = true;
                m_Group->NotifyToggleOn(Scripting::Ref<Toggle>(this));
            }
        }
        ShowState(toggleTransition == ToggleTransition::None);
        if (sendCallback)
            onValueChanged->Invoke(bool(m_IsOn));
    }

    void Toggle::ShowState(bool instant)
    {
        if (!Alive(graphic.Get()))
            return;
        // A duration of zero applies the alpha at once; otherwise the fade takes 0.1.
        graphic->CrossFadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : kFadeDuration, true);
    }

    void Toggle::Flip()
    {
        if (!IsActive() || !IsInteractable())
            return;
        set_isOn(!m_IsOn);
    }

    void Toggle::OnPointerClick(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (eventData->button != EventSystems::PointerEventData::InputButton::Left)
            return;
        Flip();
    }

    void Toggle::OnSubmit(Scripting::Ref<EventSystems::BaseEventData> eventData)
    {
        (void)eventData;
        Flip();
    }

    void Toggle::OnEnable()
    {
        Selectable::OnEnable();
        // Passes the stored group with false: this only registers again and leaves m_Group
        // unchanged.
        SetGroup(m_Group, false);
        ShowState(true);
    }

    void Toggle::OnDisable()
    {
        // A null group unregisters the toggle, and false keeps m_Group for the next enable.
        // Disabled toggles thus do not count in AnyTogglesOn.
        SetGroup(nullptr, false);
        Selectable::OnDisable();
    }

    void Toggle::Start()
    {
        Selectable::Start();
        ShowState(true);
    }

    // An animation can write m_IsOn directly, past Set. The graphic's alpha still shows the
    // earlier state, so a mismatch reveals the change.
    void Toggle::OnDidApplyAnimationProperties()
    {
        if (Alive(graphic.Get()))
        {
            const bool visibleOn = !Mathf::Approximately(graphic->get_canvasRenderer()->GetColor().a, 0.0f);
            if (bool(m_IsOn) != visibleOn)
            {
                // Puts the earlier value back so that Set sees a real change and runs the group
                // rules and the event. With m_IsOn animated to true and alpha 0, this stores false
                // and then calls Set(true, true).
                m_IsOn = visibleOn;
                Set(!visibleOn, true);
            }
        }
        Selectable::OnDidApplyAnimationProperties();
    }

    // ---- ToggleGroup ----

    void ToggleGroup::Construct()
    {
        m_Toggles = Scripting::NewList<Scripting::Ref<Toggle>>();
    }

    // Raises an argument error for null as well as for a toggle that never registered or has left.
    void ToggleGroup::EnsureMember(Scripting::Ref<Toggle> toggle)
    {
        if (toggle != nullptr && IndexOf(m_Toggles, toggle) >= 0)
            return;
        const std::string toggleName = toggle != nullptr ? Scripting::ToUTF8(toggle->get_name()) : "null";
        RaiseArgumentException("Toggle %s is not a member of the toggle group %s", toggleName.c_str(),
                               Scripting::ToUTF8(get_name()).c_str());
    }

    void ToggleGroup::NotifyToggleOn(Scripting::Ref<Toggle> toggle)
    {
        EnsureMember(toggle);
        for (std::int32_t i = 0; i < m_Toggles->Count(); ++i)
        {
            const Scripting::Ref<Toggle> member = (*m_Toggles)[i];
            // The toggle that came on is skipped, or it would switch itself off again.
            if (Same(member.Get(), toggle.Get()))
                continue;
            member->set_isOn(false);
        }
    }

    // A toggle that is not listed is ignored, so callers need not check first.
    void ToggleGroup::Unregister(Scripting::Ref<Toggle> toggle)
    {
        const std::int32_t index = IndexOf(m_Toggles, toggle);
        if (index >= 0)
            m_Toggles->RemoveAt(index);
    }

    // Adds a toggle once, which lets a single Unregister remove it fully.
    void ToggleGroup::Register(Scripting::Ref<Toggle> toggle)
    {
        if (IndexOf(m_Toggles, toggle) < 0)
            m_Toggles->Add(toggle);
    }

    bool ToggleGroup::AnyTogglesOn()
    {
        for (std::int32_t i = 0; i < m_Toggles->Count(); ++i)
        {
            const Scripting::Ref<Toggle> member = (*m_Toggles)[i];
            if (member->get_isOn())
                return Alive(member.Get());
        }
        return false;
    }

    namespace
    {
        // Runs lazily: each member's state is read when the enumeration reaches it. The list is
        // shared, not copied, so changes made between two steps are seen.
        Scripting::Enumerator OnMembers(Scripting::Ref<ToggleGroup::ToggleList> toggles)
        {
            for (std::int32_t i = 0; i < toggles->Count(); ++i)
            {
                const Scripting::Ref<Toggle> member = (*toggles)[i];
                if (member->get_isOn())
                    co_yield member;
            }
        }
    }

    Scripting::Ref<System::Object> ToggleGroup::ActiveToggles()
    {
        return OnMembers(m_Toggles);
    }

    // Switching off is allowed for the duration of the loop. Without that, the last toggle still
    // on would be turned back on by the rule in Set.
    void ToggleGroup::SetAllTogglesOff()
    {
        const bool oldAllowSwitchOff = m_AllowSwitchOff;
        m_AllowSwitchOff = true;
        for (std::int32_t i = 0; i < m_Toggles->Count(); ++i)
            (*m_Toggles)[i]->set_isOn(false);
        // Brings back the group's own setting once all members have been visited.
        m_AllowSwitchOff = oldAllowSwitchOff;
    }
}
