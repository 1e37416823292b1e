#pragma once
// The animation module's managed classes in "OrvanEngine.dll", in table
// order; an entry is null when its class is missing. Looked up on first use
// and again whenever the managed core classes are loaded again. Main
// thread.

#include "Platform/ManagedRuntime/Forward.h"

struct AnimationScriptingClasses
{
    // "OrvanEngine"
    ScriptingClassPtr animationEvent;
    ScriptingClassPtr animationState;
    ScriptingClassPtr animator;
    ScriptingClassPtr animatorClipInfo;
    ScriptingClassPtr animatorStateInfo;
    ScriptingClassPtr animatorTransitionInfo;
    // "OrvanEngine.Experimental.Director"
    ScriptingClassPtr animationClipPlayable;
    ScriptingClassPtr animationLayerMixerPlayable;
    ScriptingClassPtr animationMixerPlayable;
    ScriptingClassPtr animationPlayable;
    ScriptingClassPtr animatorControllerPlayable;
    ScriptingClassPtr customAnimationPlayable;
    // "OrvanEngine"
    ScriptingClassPtr humanBone;
    ScriptingClassPtr skeletonBone;
};

// The table, built on first use, when the builder and the release are also
// registered for reloads. "AnimationEvent", "AnimatorStateInfo",
// "AnimatorTransitionInfo", "CustomAnimationPlayable", "HumanBone" and
// "SkeletonBone" log "Unable to find type [...]" at each lookup that misses
// them; the others are looked up silently.
const AnimationScriptingClasses& GetAnimationScriptingClasses();
// The reload pair: the builder frees the table it replaces; the release
// frees the table and forgets it, so that the next use builds it again.
void BuildAnimationScriptingClasses();
void ReleaseAnimationScriptingClasses();
