#pragma once
// Plays a legacy animation or an animator state forward or backward on the
// unscaled clock, remembers the direction of the last play, can deactivate
// its object after playing one way and reports the end of a play once. The
// static Play helpers add the component to the animated object on first use
// and reuse it. Main thread only.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/PlayRules.h"
#include "App/UIToolkit/Interaction/TweenBase.h"

namespace OrvanEngine
{
    class Animation;
    class Animator;
}

class ActiveAnimation : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(ActiveAnimation)
public:
    using StringRef = Scripting::Ref<System::String>;

    void Construct();

    float get_animatorTime();
    bool get_isPlaying();

    static Scripting::Ref<ActiveAnimation> Play(Scripting::Ref<OrvanEngine::Animation> anim, StringRef clipName,
                                                PlayDirection direction, ActivationRule enable,
                                                DeactivationRule disable);
    static Scripting::Ref<ActiveAnimation> Play(Scripting::Ref<OrvanEngine::Animation> anim, StringRef clipName,
                                                PlayDirection direction);
    static Scripting::Ref<ActiveAnimation> Play(Scripting::Ref<OrvanEngine::Animation> anim, PlayDirection direction);
    static Scripting::Ref<ActiveAnimation> Play(Scripting::Ref<OrvanEngine::Animator> anim, StringRef stateName,
                                                PlayDirection direction, ActivationRule enable,
                                                DeactivationRule disable);

    void Play(StringRef clipName, PlayDirection direction);
    void Finish();
    void Rewind();
    void Start();
    void Update();

    static void ResetStatics() { current = nullptr; }

    EventDelegate::ListRef finishedEvents;
    Scripting::Ref<OrvanEngine::GameObject> messageTarget;
    StringRef finishedMessage;
    Scripting::Ref<OrvanEngine::Animation> legacyAnimation;
    PlayDirection lastDirection;
    DeactivationRule deactivateDirection;
    bool notifyPending;
    Scripting::Ref<OrvanEngine::Animator> animator;
    StringRef stateName;

    inline static Scripting::Ref<ActiveAnimation> current;

private:
    // Activates an inactive object when the rule lets it; false when the
    // play must be skipped.
    static bool Prepare(Scripting::Ref<OrvanEngine::GameObject> go, ActivationRule enable);
    void Report();
};

void RegisterActiveAnimationClass(ScriptingImagePtr image);
