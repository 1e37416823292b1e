#include "App/UIToolkit/Interaction/ActiveAnimation.h"

#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Core/ComponentGenerics.h"
#include "Scripts/EngineApi/Math/Mathf.h"

#include <cmath>

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }
    bool IsEmpty(const Ref<System::String>& s) { return s == nullptr || Scripting::ToUTF8(s).empty(); }
    bool SameText(const Ref<System::String>& a, const Ref<System::String>& b)
    {
        return Scripting::ToUTF8(a) == Scripting::ToUTF8(b);
    }
    float Sign(PlayDirection d) { return d == PlayDirection::Reverse ? -1.0f : 1.0f; }
}

void ActiveAnimation::Construct()
{
    finishedEvents = Scripting::NewList<Ref<EventDelegate>>();
    stateName = Scripting::NewString("");
}

float ActiveAnimation::get_animatorTime()
{
    if (!Exists(animator))
        return 0.0f;
    return Mathf::Clamp01(animator->GetCurrentAnimatorStateInfo(0).get_normalizedTime());
}

bool ActiveAnimation::get_isPlaying()
{
    if (Exists(legacyAnimation))
    {
        const std::int32_t count = legacyAnimation->GetStateCount();
        for (std::int32_t i = 0; i < count; ++i)
        {
            Ref<AnimationState> state = legacyAnimation->GetStateAtIndex(i);
            if (state == nullptr || !legacyAnimation->IsPlaying(state->get_name()))
                continue;
            if (lastDirection == PlayDirection::Forward)
            {
                if (state->get_time() < state->get_length())
                    return true;
            }
            else if (lastDirection == PlayDirection::Reverse)
            {
                if (state->get_time() > 0.0f)
                    return true;
            }
            else
            {
                return true;
            }
        }
        return false;
    }
    if (Exists(animator))
    {
        const float t = get_animatorTime();
        return lastDirection == PlayDirection::Reverse ? t != 0.0f : t != 1.0f;
    }
    return false;
}

bool ActiveAnimation::Prepare(Ref<GameObject> go, ActivationRule enable)
{
    if (LoomTools::GetActive(go))
        return true;
    if (enable != ActivationRule::ActivateThenPlay)
        return false;
    LoomTools::SetActiveState(go, true);
    Scripting::ArrayRef<Ref<UIPanel>> panels = go->GetComponentsInChildren<UIPanel>();
    for (std::int32_t i = 0; panels != nullptr && i < panels.Length(); ++i)
        panels[i]->Refresh();
    return true;
}

Ref<ActiveAnimation> ActiveAnimation::Play(Ref<Animation> anim, StringRef clipName, PlayDirection direction,
                                           ActivationRule enable, DeactivationRule disable)
{
    if (!Exists(anim) || !Prepare(anim->get_gameObject(), enable))
        return nullptr;
    Ref<ActiveAnimation> player = GetOrAddComponent<ActiveAnimation>(anim->get_gameObject());
    player->legacyAnimation = anim;
    player->deactivateDirection = disable;
    player->finishedEvents->Clear();
    player->Play(clipName, direction);
    // The first pose shows at once.
    if (Exists(player->legacyAnimation))
        player->legacyAnimation->Sample();
    else if (Exists(player->animator))
        player->animator->Update(0.0f);
    return player;
}

Ref<ActiveAnimation> ActiveAnimation::Play(Ref<Animation> anim, StringRef clipName, PlayDirection direction)
{
    return Play(anim, clipName, direction, ActivationRule::SkipWhenInactive, DeactivationRule::DoNotDeactivate);
}

Ref<ActiveAnimation> ActiveAnimation::Play(Ref<Animation> anim, PlayDirection direction)
{
    return Play(anim, nullptr, direction, ActivationRule::SkipWhenInactive, DeactivationRule::DoNotDeactivate);
}

Ref<ActiveAnimation> ActiveAnimation::Play(Ref<Animator> anim, StringRef name, PlayDirection direction,
                                           ActivationRule enable, DeactivationRule disable)
{
    if (!Exists(anim))
        return nullptr;
    if (enable != ActivationRule::PlayRegardless && !Prepare(anim->get_gameObject(), enable))
        return nullptr;
    Ref<ActiveAnimation> player = GetOrAddComponent<ActiveAnimation>(anim->get_gameObject());
    player->animator = anim;
    player->deactivateDirection = disable;
    player->finishedEvents->Clear();
    player->Play(name, direction);
    if (Exists(player->legacyAnimation))
        player->legacyAnimation->Sample();
    else if (Exists(player->animator))
        player->animator->Update(0.0f);
    return player;
}

void ActiveAnimation::Play(StringRef clipName, PlayDirection direction)
{
    if (direction == PlayDirection::Toggle)
        direction = lastDirection == PlayDirection::Forward ? PlayDirection::Reverse : PlayDirection::Forward;

    if (Exists(legacyAnimation))
    {
        // Only this component advances the animation.
        set_enabled(true);
        legacyAnimation->set_enabled(false);
        const bool noClip = IsEmpty(clipName);
        if (noClip)
        {
            if (!legacyAnimation->get_isPlaying())
                legacyAnimation->Play();
        }
        else if (!legacyAnimation->IsPlaying(clipName))
        {
            legacyAnimation->Play(clipName);
        }
        const std::int32_t count = legacyAnimation->GetStateCount();
        for (std::int32_t i = 0; i < count; ++i)
        {
            Ref<AnimationState> state = legacyAnimation->GetStateAtIndex(i);
            if (state == nullptr || (!noClip && !SameText(state->get_name(), clipName)))
                continue;
            const float speed = std::fabs(state->get_speed()) * Sign(direction);
            state->set_speed(speed);
            if (direction == PlayDirection::Reverse && state->get_time() == 0.0f)
                state->set_time(state->get_length());
            else if (direction == PlayDirection::Forward && state->get_time() == state->get_length())
                state->set_time(0.0f);
        }
        lastDirection = direction;
        notifyPending = true;
        legacyAnimation->Sample();
        return;
    }
    if (Exists(animator))
    {
        // A running play of the same state turns around where it is.
        if (get_enabled() && get_isPlaying() && SameText(stateName, clipName))
        {
            lastDirection = direction;
            return;
        }
        set_enabled(true);
        notifyPending = true;
        lastDirection = direction;
        stateName = clipName;
        animator->Play(clipName, 0, direction == PlayDirection::Forward ? 0.0f : 1.0f);
    }
}

void ActiveAnimation::Finish()
{
    if (Exists(legacyAnimation))
    {
        const std::int32_t count = legacyAnimation->GetStateCount();
        for (std::int32_t i = 0; i < count; ++i)
        {
            Ref<AnimationState> state = legacyAnimation->GetStateAtIndex(i);
            if (state == nullptr)
                continue;
            if (lastDirection == PlayDirection::Forward)
                state->set_time(state->get_length());
            else if (lastDirection == PlayDirection::Reverse)
                state->set_time(0.0f);
        }
        legacyAnimation->Sample();
    }
    else if (Exists(animator))
    {
        animator->Play(stateName, 0, lastDirection == PlayDirection::Forward ? 1.0f : 0.0f);
    }
}

void ActiveAnimation::Rewind()
{
    if (Exists(legacyAnimation))
    {
        const std::int32_t count = legacyAnimation->GetStateCount();
        for (std::int32_t i = 0; i < count; ++i)
        {
            Ref<AnimationState> state = legacyAnimation->GetStateAtIndex(i);
            if (state == nullptr)
                continue;
            if (lastDirection == PlayDirection::Forward)
                state->set_time(0.0f);
            else if (lastDirection == PlayDirection::Reverse)
                state->set_time(state->get_length());
        }
    }
    else if (Exists(animator))
    {
        animator->Play(stateName, 0, lastDirection == PlayDirection::Reverse ? 1.0f : 0.0f);
    }
}

void ActiveAnimation::Start()
{
    if (Exists(messageTarget) && EventDelegate::IsValid(finishedEvents))
    {
        messageTarget = nullptr;
        finishedMessage = nullptr;
    }
}

void ActiveAnimation::Update()
{
    const float t = UnscaledClock::get_deltaTime();
    if (t == 0.0f)
        return;

    if (Exists(animator))
    {
        animator->Update(lastDirection == PlayDirection::Reverse ? -t : t);
        if (get_isPlaying())
            return;
        animator->set_enabled(false);
    }
    else if (Exists(legacyAnimation))
    {
        bool playing = false;
        const std::int32_t count = legacyAnimation->GetStateCount();
        for (std::int32_t i = 0; i < count; ++i)
        {
            Ref<AnimationState> state = legacyAnimation->GetStateAtIndex(i);
            if (state == nullptr || !legacyAnimation->IsPlaying(state->get_name()))
                continue;
            const float movement = state->get_speed() * t;
            state->set_time(state->get_time() + movement);
            if (movement < 0.0f)
            {
                if (state->get_time() > 0.0f)
                    playing = true;
                else
                    state->set_time(0.0f);
            }
            else if (state->get_time() < state->get_length())
            {
                playing = true;
            }
            else
            {
                state->set_time(state->get_length());
            }
        }
        legacyAnimation->Sample();
        if (playing)
            return;
    }
    else
    {
        set_enabled(false);
        return;
    }

    set_enabled(false);
    Report();
}

void ActiveAnimation::Report()
{
    if (!notifyPending)
        return;
    notifyPending = false;
    if (current == nullptr)
    {
        current = this;
        struct Clear
        {
            ~Clear() { current = nullptr; }
        } clear;
        EventDelegate::Execute(finishedEvents);
        if (Exists(messageTarget) && !IsEmpty(finishedMessage))
            messageTarget->SendMessage(finishedMessage, nullptr, SendMessageOptions::DontRequireReceiver);
    }
    if (deactivateDirection != DeactivationRule::DoNotDeactivate &&
        std::int32_t(deactivateDirection) == std::int32_t(lastDirection))
        LoomTools::SetActiveState(get_gameObject(), false);
}
