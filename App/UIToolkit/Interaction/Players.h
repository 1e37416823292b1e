/*
 * Declares three components driven by control events, with their behaviour set through public
 * fields. In the animation and tween players a PlayTrigger selects the event and the On... methods
 * receive it, while Play and OnFinished are public too and can be called directly. Both of these
 * classes also hold a static current reference, which has to be cleared separately for each class.
 * UIPlaySound stands apart, with its own Trigger enum and no finish callbacks.
 */
#pragma once
// Components that react to a control's events without code: UIPlayAnimation
// plays a legacy animation or animator state through ActiveAnimation and
// reports its end; UIPlayTween
// plays every tween of one group on a target and reports once after the
// last of them finished, optionally deactivating the target; UIPlaySound
// plays a clip on pointer events. A toggle on the same object reaches the
// tween player through its change events. Main thread only.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/PlayRules.h"
#include "App/UIToolkit/Interaction/TweenBase.h"

#include <cstdint>

namespace OrvanEngine
{
    // Forward declarations are enough here because the classes appear only inside Ref members;
    // code that calls into them needs their full headers.
    class Animation;
    class Animator;
    class AudioClip;
}

class UIPlayAnimation : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIPlayAnimation)
public:
    void Construct();

    // True for hover and press, whose handlers get a bool that tells the begin of the state from
    // its end. OnClick carries no such second half, so a click trigger gives false.
    bool get_dualState() { return trigger == PlayTrigger::OnHover || trigger == PlayTrigger::OnPress; }

    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();

    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool selected);
    void OnToggle();
    void OnDragOver();
    void OnDragOut();
    void OnDrop(Scripting::Ref<OrvanEngine::GameObject> go);

    // Passes onlyIfDifferent as true; a caller that wants false must use the two-argument form.
    void Play(bool forward) { Play(forward, true); }
    void Play(bool forward, bool onlyIfDifferent);
    void OnFinished();

    // An inline static outlives every component, so current keeps its reference until it is
    // reassigned or cleared here.
    static void ResetStatics() { current = nullptr; }

    // Stored.
    Scripting::Ref<OrvanEngine::Animation> target;
    Scripting::Ref<OrvanEngine::Animator> animator;
    Scripting::Ref<System::String> clipName;
    PlayTrigger trigger;
    PlayDirection playDirection;
    bool resetOnPlay;
    bool clearSelection;
    ActivationRule ifDisabledOnPlay;
    DeactivationRule disableWhenFinished;
    EventDelegate::ListRef onFinished;
    Scripting::Ref<OrvanEngine::GameObject> eventReceiver;
    Scripting::Ref<System::String> callWhenFinished;
    // Run-time.
    bool mStarted;
    bool mActivated;
    bool dragHighlight;

    inline static Scripting::Ref<UIPlayAnimation> current;

private:
    EventDelegate::HandlerRef ToggleHandler();
    bool FromPrimaryPointer();
};

class UIPlayTween : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIPlayTween)
public:
    using GameObjectRef = Scripting::Ref<OrvanEngine::GameObject>;

    void Construct();

    // Repeats the test of UIPlayAnimation, as the two classes share no base of their own; a change
    // to one does not reach the other.
    bool get_dualState() { return trigger == PlayTrigger::OnHover || trigger == PlayTrigger::OnPress; }

    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void Update();

    void OnHover(bool isOver);
    void OnDragOver();
    void OnDragOut();
    void OnPress(bool isPressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool selected);
    void OnToggle();

    void Play(bool forward);
    void OnFinished();

    // Clears this class's own current only; UIPlayAnimation has a separate one.
    static void ResetStatics() { current = nullptr; }

    // Stored.
    GameObjectRef tweenTarget;
    std::int32_t tweenGroup;
    PlayTrigger trigger;
    PlayDirection playDirection;
    bool resetOnPlay;
    bool resetIfDisabled;
    ActivationRule ifDisabledOnPlay;
    DeactivationRule disableWhenFinished;
    bool includeChildren;
    EventDelegate::ListRef onFinished;
    GameObjectRef eventReceiver;
    Scripting::Ref<System::String> callWhenFinished;
    // Run-time.
    Scripting::ArrayRef<Scripting::Ref<TweenBase>> mTweens;
    bool mStarted;
    std::int32_t mActive;
    bool mActivated;

    inline static Scripting::Ref<UIPlayTween> current;

private:
    EventDelegate::HandlerRef ToggleHandler();
};

class UIPlaySound : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIPlaySound)
public:
    // The numbers are written out, so a new member can be added without shifting the others. These
    // values are not interchangeable with PlayTrigger, which the other two players use.
    enum class Trigger : std::int32_t
    {
        OnClick = 0,
        OnMouseOver = 1,
        OnMouseOut = 2,
        OnPress = 3,
        OnRelease = 4,
        Custom = 5,
        OnEnable = 6,
        OnDisable = 7,
    };

    void Construct();

    bool get_canPlay();
    void Play();

    void OnEnable();
    void OnDisable();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnClick();
    void OnSelect(bool isSelected);

    Scripting::Ref<OrvanEngine::AudioClip> audioClip;
    Trigger trigger;
    float volume;
    float pitch;
    bool mIsOver;
};

void RegisterPlayerClasses(ScriptingImagePtr image);
