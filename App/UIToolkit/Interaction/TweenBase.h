#pragma once
// The base of every toolkit tween: turns elapsed time into a factor between
// 0 and 1, shapes it with an easing method and an optional curve, and hands
// it to the concrete tween. Enabled is playing, disabled is stopped. A Once
// pass that ends runs the finished list with the class-wide current set to
// this tween (unless another tween is already reporting). Main thread only.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

enum class PlayDirection : std::int32_t
{
    Reverse = -1,
    Toggle = 0,
    Forward = 1,
};

class TweenBase : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(TweenBase)
public:
    enum class Method : std::int32_t
    {
        Linear = 0,
        EaseIn = 1,
        EaseOut = 2,
        EaseInOut = 3,
        BounceIn = 4,
        BounceOut = 5,
    };
    enum class Style : std::int32_t
    {
        Once = 0,
        Loop = 1,
        PingPong = 2,
    };

    // The field initialisers.
    void Construct();

    // The linear curve from (0, 0) to (1, 1).
    static Scripting::Ref<OrvanEngine::AnimationCurve> NewDefaultCurve();
    static float BounceLogic(float x);

    float get_amountPerDelta();
    float get_tweenFactor() { return mFactor; }
    void set_tweenFactor(float value);
    PlayDirection get_direction() { return get_amountPerDelta() < 0.0f ? PlayDirection::Reverse : PlayDirection::Forward; }

    void Play(bool forward);
    // The older form; PlayForward says what it does.
    void Play() { Play(true); }
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void Toggle();
    void ResetToBeginning();
    void Sample(float factor, bool isFinished);
    void SetOnFinished(EventDelegate::HandlerRef handler);
    void SetOnFinished(Scripting::Ref<EventDelegate> del);
    void AddOnFinished(EventDelegate::HandlerRef handler);
    void AddOnFinished(Scripting::Ref<EventDelegate> del);
    void RemoveOnFinished(Scripting::Ref<EventDelegate> del);

    // Engine messages.
    void Reset();
    void Start() { Update(); }
    void Update();
    void OnDisable() { mStarted = false; }

    // What a concrete tween adds, in slot order.
    virtual void OnUpdate(float factor, bool isFinished) = 0;
    virtual void SetStartToCurrentValue() {}
    virtual void SetEndToCurrentValue() {}

    // Finds or adds the tween of kind T on go (a group-0 one when the first
    // belongs to another group), restarts it over duration and enables it.
    template <class T>
    static Scripting::Ref<T> Begin(Scripting::Ref<OrvanEngine::GameObject> go, float duration);
    // Begin, then setRange(tween) sets from and to; a duration of 0 samples the end at once
    // and stops the tween.
    template <class T, class SetRange>
    static Scripting::Ref<T> BeginWith(Scripting::Ref<OrvanEngine::GameObject> go, float duration,
                                       SetRange setRange)
    {
        Scripting::Ref<T> comp = Begin<T>(go, duration);
        if (comp == nullptr)
            return nullptr;
        setRange(*comp);
        if (duration <= 0.0f)
        {
            comp->Sample(1.0f, true);
            comp->set_enabled(false);
        }
        return comp;
    }

    Method method;
    Style style;
    Scripting::Ref<OrvanEngine::AnimationCurve> animationCurve;
    bool ignoreTimeScale;
    float delay;
    float duration;
    bool steeperCurves;
    std::int32_t tweenGroup;
    EventDelegate::ListRef onFinished;
    Scripting::Ref<OrvanEngine::GameObject> eventReceiver;
    Scripting::Ref<System::String> callWhenFinished;

    bool mStarted;
    float mStartTime;
    float mRateDuration;
    float mRate;
    float mFactor;
    EventDelegate::ListRef mRunningFinished;

    static Scripting::Ref<TweenBase> current;

private:
    void Finish();
    void Restart(float newDuration);
    static void LogBeginFailure(Scripting::Ref<OrvanEngine::GameObject> go, ScriptingClassPtr kind);
};

template <class T>
Scripting::Ref<T> TweenBase::Begin(Scripting::Ref<OrvanEngine::GameObject> go, float duration)
{
    Scripting::Ref<T> comp = go->template GetComponent<T>();
    if (OrvanEngine::Object::op_Implicit(comp) && comp->tweenGroup != 0)
    {
        comp = nullptr;
        Scripting::ArrayRef<Scripting::Ref<T>> all = go->template GetComponents<T>();
        for (std::int32_t i = 0; all != nullptr && i < all.Length(); ++i)
        {
            if (OrvanEngine::Object::op_Implicit(all[i]) && all[i]->tweenGroup == 0)
            {
                comp = all[i];
                break;
            }
        }
    }
    if (!OrvanEngine::Object::op_Implicit(comp))
    {
        comp = go->template AddComponent<T>();
        if (!OrvanEngine::Object::op_Implicit(comp))
        {
            LogBeginFailure(go, Scripting::ClassOf<T>::Get());
            return nullptr;
        }
    }
    comp->Restart(duration);
    return comp;
}
