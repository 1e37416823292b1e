#pragma once
// The AnimationManager advances every registered legacy Animation component
// once per frame (the frame loop's animation step) or once per fixed step
// (the fixed animation step, for components that animate physics). It
// lives from the Animation class's start-up to its clean-up, which also
// install and remove its two frame-loop steps, the clip notifications and
// the network state provider.
//
// DispatchAnimationEvent calls an animation event's script method on every
// script component of the component's game object that has one, with the
// event's parameter chosen by the method's parameter type; the animator
// fires its clips' events through the same entry.
//
// Main thread only.

#include "Runtime/Objects/ListElement.h"

class Animation;
class AnimationState;
struct AnimationEvent;
namespace Orvan
{
class Component;
}

class AnimationManager
{
public:
    AnimationManager();
    ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // Into the fixed-step or the per-frame list (out of any list first).
    void Add(Animation& animation, bool fixedStep);
    // Both steps call it: the fixed list inside the fixed-step loop, the
    // frame list otherwise. Components may join or leave during the walk;
    // one that leaves is not visited again in it.
    void Update();
    bool IsInFrameList(const Animation& animation) const;
    bool IsInFixedList(const Animation& animation) const;

private:
    ListElement<Animation> m_FrameList;
    ListElement<Animation> m_FixedList;
};

AnimationManager& GetAnimationManager();
// Null outside the Animation class's life.
AnimationManager* GetAnimationManagerPointer();

// False when the component's game object is inactive. animatorStateInfo and
// animatorClipInfo are the animator's records (laid out as the managed
// AnimatorStateInfo and AnimatorClipInfo), null for a legacy state.
bool DispatchAnimationEvent(const AnimationEvent& event, Orvan::Component* component, AnimationState* state,
                            const void* animatorStateInfo, const void* animatorClipInfo);
