/*
 * Turns a signed rate into motion: each Update adds the rate times the frame's delta to mFactor,
 * and Sample eases the factor and hands it to OnUpdate. The sign of mRate is the play direction,
 * which Play, Toggle and a PingPong turn set, while get_amountPerDelta refreshes its size when
 * duration has changed. Clearing mStarted makes the next Update count the delay again. A Once run
 * that passes its end goes to Finish, which samples the end, disables the tween and then runs the
 * callbacks.
 */
#include "App/UIToolkit/Interaction/TweenBase.h"

#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/SmallValueTypes.h"

#include <cmath>
#include <string>

using Scripting::Ref;
using namespace OrvanEngine;

Ref<TweenBase> TweenBase::current;

namespace
{
    // Single-precision pi/2 and 2 pi, as the easing formulas use them.
    constexpr float kHalfPi = 1.5707964f;
    constexpr float kTwoPi = 6.2831855f;

    float SignOf(float value) { return value >= 0.0f ? 1.0f : -1.0f; }
}

void TweenBase::Construct()
{
    animationCurve = NewDefaultCurve();
    ignoreTimeScale = true;
    duration = 1.0f;
    onFinished = Scripting::NewList<Ref<EventDelegate>>();
    mRate = 1000.0f;
}

Ref<AnimationCurve> TweenBase::NewDefaultCurve()
{
    AnimationCurve::KeyArray keys = AnimationCurve::KeyArray::New(2);
    keys[0] = Keyframe(0.0f, 0.0f, 0.0f, 1.0f);
    keys[1] = Keyframe(1.0f, 1.0f, 1.0f, 0.0f);
    return AnimationCurve::New(keys);
}

// Expects x from 0 to 1 and joins four arcs of one parabola. For x = 0.5 the second branch shifts
// x to -0.045454 and returns about 0.0156 + 0.75 = 0.7656.
float TweenBase::BounceLogic(float x)
{
    if (x < 0.363636f)
        return 7.5625f * x * x;
    if (x < 0.727272f)
    {
        x -= 0.545454f;
        return 7.5625f * x * x + 0.75f;
    }
    if (x < 0.90909f)
    {
        x -= 0.818181f;
        return 7.5625f * x * x + 0.9375f;
    }
    x -= 0.9545454f;
    return 7.5625f * x * x + 0.984375f;
}

// Recomputes only when duration differs from the one last used, and keeps the direction: with
// mRate at -1, a new duration of 0.5 gives -2. A zero or negative duration gets 1000, which avoids
// dividing by zero.
float TweenBase::get_amountPerDelta()
{
    if (duration != mRateDuration)
    {
        mRateDuration = duration;
        const float magnitude = duration > 0.0f ? std::fabs(1.0f / duration) : 1000.0f;
        mRate = magnitude * SignOf(mRate);
    }
    return mRate;
}

void TweenBase::set_tweenFactor(float value)
{
    mFactor = Mathf::Clamp01(value);
}

void TweenBase::Play(bool forward)
{
    const float amount = std::fabs(get_amountPerDelta());
    mRate = forward ? amount : -amount;
    set_enabled(true);
    Update();
}

void TweenBase::Toggle()
{
    // At factor 0 there is nothing to play back, so the tween goes forward whatever the old sign;
    // elsewhere it turns round.
    if (mFactor > 0.0f)
        mRate = -get_amountPerDelta();
    else
        mRate = std::fabs(get_amountPerDelta());
    set_enabled(true);
}

void TweenBase::ResetToBeginning()
{
    mStarted = false;
    mFactor = get_amountPerDelta() < 0.0f ? 1.0f : 0.0f;
    Sample(mFactor, false);
}

void TweenBase::Sample(float factor, bool isFinished)
{
    float v = Mathf::Clamp01(factor);
    switch (method)
    {
    case Method::Linear:
        break;
    case Method::EaseIn:
        v = 1.0f - Mathf::Sin(kHalfPi * (1.0f - v));
        if (steeperCurves)
            v = v * v;
        break;
    case Method::EaseOut:
        v = Mathf::Sin(kHalfPi * v);
        if (steeperCurves)
        {
            v = 1.0f - v;
            v = 1.0f - v * v;
        }
        break;
    case Method::EaseInOut:
        v = v - Mathf::Sin(kTwoPi * v) / kTwoPi;
        if (steeperCurves)
        {
            // Steepens each half about the midpoint: input 0.25 arrives as 0.0908, becomes -0.818,
            // then 0.967 with the sign set aside, and ends near 0.0165.
            v = v * 2.0f - 1.0f;
            const float sign = SignOf(v);
            v = 1.0f - std::fabs(v);
            v = 1.0f - v * v;
            v = sign * v * 0.5f + 0.5f;
        }
        break;
    case Method::BounceIn:
        v = BounceLogic(v);
        break;
    case Method::BounceOut:
        v = 1.0f - BounceLogic(1.0f - v);
        break;
    }
    // The curve receives the eased value and its result isn't clamped, so OnUpdate can get factors
    // outside 0 to 1.
    if (animationCurve != nullptr)
        v = animationCurve->Evaluate(v);
    OnUpdate(v, isFinished);
}

void TweenBase::Update()
{
    const float delta = ignoreTimeScale ? UnscaledClock::get_deltaTime() : Time::get_deltaTime();
    const float now = ignoreTimeScale ? UnscaledClock::get_time() : Time::get_time();
    if (!mStarted)
    {
        mStarted = true;
        mStartTime = now + delay;
    }
    if (now < mStartTime)
        return;

    mFactor += get_amountPerDelta() * delta;
    if (style == Style::Loop)
    {
        // Played backwards a loop wraps below 0 as it does above 1, instead
        // of sinking below the start and freezing there.
        if (mFactor > 1.0f || mFactor < 0.0f)
            mFactor = mFactor - std::floor(mFactor);
    }
    else if (style == Style::PingPong)
    {
        // An overshoot is reflected: 1.25 becomes 0.75 and the rate turns negative; below the
        // start, -0.25 becomes 0.25 and it turns positive.
        if (mFactor > 1.0f)
        {
            mFactor = 1.0f - (mFactor - std::floor(mFactor));
            mRate = -mRate;
        }
        else if (mFactor < 0.0f)
        {
            mFactor = -mFactor;
            mFactor -= std::floor(mFactor);
            mRate = -mRate;
        }
    }

    // A Once factor of exactly 1 is still sampled as running; the next step past it finishes. Loop
    // and PingPong never reach Finish.
    if (style != Style::Once || (duration != 0.0f && mFactor >= 0.0f && mFactor <= 1.0f))
    {
        Sample(mFactor, false);
        return;
    }
    Finish();
}

void TweenBase::Finish()
{
    mFactor = Mathf::Clamp01(mFactor);
    Sample(mFactor, true);
    // Disabled before the callbacks run, so a callback that plays the tween again is not undone
    // here.
    if (duration == 0.0f || (mFactor == 1.0f && mRate > 0.0f) || (mFactor == 0.0f && mRate < 0.0f))
        set_enabled(false);

    if (Object::op_Implicit(current))
        return;
    current = Ref<TweenBase>(this);
    if (onFinished != nullptr)
    {
        // A fresh list takes handlers added by the callbacks, so the list being executed isn't
        // changed by them. Handlers not marked oneShot are put back afterwards.
        mRunningFinished = onFinished;
        onFinished = Scripting::NewList<Ref<EventDelegate>>();
        EventDelegate::Execute(mRunningFinished);
        for (std::int32_t i = 0; i < mRunningFinished->Count(); ++i)
        {
            Ref<EventDelegate> del = (*mRunningFinished)[i];
            if (del != nullptr && !del->oneShot)
                EventDelegate::Add(onFinished, del, false);
        }
        mRunningFinished = nullptr;
    }
    if (Object::op_Implicit(eventReceiver) && !Scripting::ToUTF8(callWhenFinished).empty())
        eventReceiver->SendMessage(callWhenFinished, Ref<System::Object>(this), SendMessageOptions::DontRequireReceiver);
    current = nullptr;
}

void TweenBase::SetOnFinished(EventDelegate::HandlerRef handler)
{
    EventDelegate::Set(onFinished, handler);
}

void TweenBase::SetOnFinished(Ref<EventDelegate> del)
{
    EventDelegate::Set(onFinished, del);
}

void TweenBase::AddOnFinished(EventDelegate::HandlerRef handler)
{
    EventDelegate::Add(onFinished, handler);
}

void TweenBase::AddOnFinished(Ref<EventDelegate> del)
{
    EventDelegate::Add(onFinished, del);
}

void TweenBase::RemoveOnFinished(Ref<EventDelegate> del)
{
    if (onFinished != nullptr)
        EventDelegate::Remove(onFinished, del);
    // Also taken out of the running list, or Finish would add it back after the callbacks.
    if (mRunningFinished != nullptr)
        EventDelegate::Remove(mRunningFinished, del);
}

void TweenBase::Reset()
{
    if (!mStarted)
    {
        SetStartToCurrentValue();
        SetEndToCurrentValue();
    }
}

// Keeps delay, method and the finished list of a reused component. duration is set before the rate
// is read, so the rate fits the new length.
void TweenBase::Restart(float newDuration)
{
    mStarted = false;
    duration = newDuration;
    mFactor = 0.0f;
    mRate = std::fabs(get_amountPerDelta());
    style = Style::Once;
    animationCurve = NewDefaultCurve();
    eventReceiver = nullptr;
    callWhenFinished = nullptr;
    set_enabled(true);
}

void TweenBase::LogBeginFailure(Ref<GameObject> go, ScriptingClassPtr kind)
{
    std::string text = "Unable to add ";
    text += kind != nullptr ? ScriptingClassGetName(kind) : "a tween";
    text += " to ";
    text += Scripting::ToUTF8(LoomTools::GetHierarchyPath(go));
    text += ". Is it a script component?";
    Debug::LogError(Scripting::NewString(text), go);
}
