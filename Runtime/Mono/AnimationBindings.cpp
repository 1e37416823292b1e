/*
 * Lets scripts drive the Animation, AnimationState and Animator objects. A binding resolves the
 * managed self to its native object, converts the arguments, makes the native call and turns the
 * result into something the managed side can take. Parameter setters work on the hash of a name
 * and get back a code, which may become a warning for the script. Speeds and times that are not
 * usable numbers are stopped here, before they reach the native objects.
 */
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animator/AnimationScriptingClasses.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/ClipEventWindow.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
    Animation& Receiver(ScriptingObjectPtr self) { return *ResolveScriptingReceiver<Animation>(self); }

    // States are resolved as companions of their managed object, while the components go through
    // the receiver resolver. The result is dereferenced at once, so callers rely on the resolver
    // for a bad self and make no check of their own.
    AnimationState& State(ScriptingObjectPtr self)
    {
        return *ResolveScriptingCompanion<AnimationState>(self, kCompanionMissingGetRef);
    }

    // Booleans cross to managed code as a full 32-bit word holding exactly 1 or 0.
    std::int32_t AsWord(bool value) { return value ? 1 : 0; }

    Animator& AnimatorOf(ScriptingObjectPtr self) { return *ResolveScriptingReceiver<Animator>(self); }

    // Animator_StringToHash and the name-based setters share this, so a hash that a script
    // computes ahead of time equals the one made from the same name here.
    std::int32_t NameHash(ScriptingStringPtr name) { return Animator::StringToHash(ScriptingStringToUTF8(name).c_str()); }

    // Scripts hear of the faults they can mend in their own call; no
    // controller, no graph or several faults at once pass silently.
    void WarnAboutParameter(const Animator& animator, std::int32_t code, ScriptingStringPtr name)
    {
        // A type mismatch on "Speed" reads "Parameter type 'Speed' does not match."; a code
        // without a branch gives null.
        const char* format = code == kParameterNotFound       ? "Parameter '%s' does not exist."
                             : code == kParameterDrivenByCurve ? "Parameter '%s' is controlled by a curve."
                             : code == kParameterTypeMismatch  ? "Parameter type '%s' does not match."
                                                               : nullptr;
        if (format == nullptr)
            return;
        // The animator's instance ID ties the warning to its object; the other reports in these
        // bindings pass 0.
        ReportLogEntry(Format(format, ScriptingStringToUTF8(name).c_str()).c_str(), 0, __FILE__, __LINE__,
                       kLogModeWarning, animator.GetInstanceID());
    }

    // A script's time refused with one error when it is no number or
    // infinite; negative infinity may stand for "keep the time" where
    // allowed.
    bool RefusedScriptTime(float value, bool negativeInfinityAllowed, const char* what)
    {
        // NaN fails both tests, since it compares unequal to everything. With the flag set,
        // negative infinity is accepted and positive infinity is still refused.
        if (std::isfinite(value) || (negativeInfinityAllowed && value == -std::numeric_limits<float>::infinity()))
            return false;
        ReportLogEntry(Format("%s must be a finite number; the call does nothing", what).c_str(), 0, __FILE__,
                       __LINE__, kLogModeError, 0);
        // True means the error is already logged, and the caller must return without touching the
        // native object.
        return true;
    }
}

std::int32_t Animation_IsPlaying(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Self is resolved in its own statement, so a bad self is dealt with before any work on the
    // name.
    Animation& animation = Receiver(self);
    return AsWord(animation.IsPlaying(ScriptingStringToUTF8(name)));
}

std::int32_t Animation_Play(ScriptingObjectPtr self, ScriptingStringPtr name, std::int32_t mode)
{
    Animation& animation = Receiver(self);
    return AsWord(animation.Play(ScriptingStringToUTF8(name), mode));
}

std::int32_t Animation_PlayDefaultAnimation(ScriptingObjectPtr self, std::int32_t mode)
{
    return AsWord(Receiver(self).PlayDefaultAnimation(mode));
}

std::int32_t Animation_get_isPlaying(ScriptingObjectPtr self) { return AsWord(Receiver(self).IsPlaying()); }

std::int32_t Animation_GetStateCount(ScriptingObjectPtr self) { return Receiver(self).GetStateCount(); }

void Animation_INTERNAL_CALL_Sample(ScriptingObjectPtr self) { Receiver(self).Sample(); }

ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, std::int32_t index)
{
    // The index is not checked here; a null state is what marks it as out of bounds. The raise
    // must not return, because the state is used right after it.
    AnimationState* state = Receiver(self).GetStateAtIndex(index);
    if (state == nullptr)
        RaiseOrvanException("%s", "Animation State out of bounds!");
    return state->GetScriptingWrapper(GetAnimationScriptingClasses().animationState);
}

float AnimationState_get_length(ScriptingObjectPtr self) { return State(self).GetLength(); }
float AnimationState_get_speed(ScriptingObjectPtr self) { return State(self).GetSpeed(); }
float AnimationState_get_time(ScriptingObjectPtr self) { return static_cast<float>(State(self).GetTime()); }
ScriptingStringPtr AnimationState_get_name(ScriptingObjectPtr self)
{
    const std::string& name = State(self).GetName();
    // Pointer and length are passed together, so a zero byte inside the name does not cut it
    // short.
    return NewScriptingStringWithLength(name.data(), name.size());
}
void AnimationState_set_speed(ScriptingObjectPtr self, float value)
{
    AnimationState& state = State(self);
    // Only NaN and the two infinities are refused; zero and negative speeds go through as given.
    if (!std::isfinite(value))
    {
        ReportLogEntry("AnimationState.speed must be a finite number; the state keeps its speed", 0, "", 0,
                       kLogModeError, 0);
        return;
    }
    state.SetSpeed(value);
}
// Scripts' times are refused when not finite: a NaN time would reach every
// animated transform.
void AnimationState_set_time(ScriptingObjectPtr self, float value)
{
    AnimationState& state = State(self);
    // Returning before SetTime keeps the promise in the message: the state is left untouched.
    if (!std::isfinite(value))
    {
        ReportLogEntry("AnimationState.time must be a finite number; the state keeps its time", 0, "", 0,
                       kLogModeError, 0);
        return;
    }
    state.SetTime(value);
}

std::int32_t Animator_StringToHash(ScriptingStringPtr name) { return NameHash(name); }

AnimatorStateInfo Animator_GetCurrentAnimatorStateInfo(ScriptingObjectPtr self, std::int32_t layer)
{
    Animator& animator = AnimatorOf(self);
    AnimatorStateInfo info{};
    // A failed query, for instance on a layer the animator cannot answer for, gives the script a
    // zeroed record and no error. Clearing it again drops anything the failed call may have
    // written.
    if (!animator.GetAnimatorStateInfo(layer, kCurrentState, info))
        info = AnimatorStateInfo{};
    return info;
}

void Animator_Play(ScriptingObjectPtr self, std::int32_t stateNameHash, std::int32_t layer, float normalizedTime)
{
    Animator& animator = AnimatorOf(self);
    // Negative infinity is let through to the animator as "keep the time"; NaN or positive
    // infinity logs an error and no state is played.
    if (RefusedScriptTime(normalizedTime, true, "Animator.Play's normalizedTime"))
        return;
    // The native call takes the layer before the hash, the reverse of this binding's order. Both
    // are 32-bit integers, so a swap would compile without complaint.
    animator.Play(layer, stateNameHash, normalizedTime, 0.0f, 0.0f);
}

ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(AnimatorOf(self).GetRuntimeAnimatorController());
}

void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, std::int32_t value)
{
    Animator& animator = AnimatorOf(self);
    const std::int32_t code = animator.SetBool(NameHash(name), value != 0);
    // The warning needs the original string, since the name cannot be recovered from its hash.
    if (code != kParameterDone)
        WarnAboutParameter(animator, code, name);
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = AnimatorOf(self);
    // Same path as the bool setter: hash the name, keep the code, warn only when it is not
    // kParameterDone.
    const std::int32_t code = animator.SetTrigger(NameHash(name));
    if (code != kParameterDone)
        WarnAboutParameter(animator, code, name);
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = AnimatorOf(self);
    const std::int32_t code = animator.ResetTrigger(NameHash(name));
    if (code != kParameterDone)
        WarnAboutParameter(animator, code, name);
}

void Animator_Update(ScriptingObjectPtr self, float deltaTime)
{
    Animator& animator = AnimatorOf(self);
    // A step has no "keep the time" meaning, so negative infinity is refused here as well. Zero
    // and negative steps pass.
    if (RefusedScriptTime(deltaTime, false, "Animator.Update's deltaTime"))
        return;
    animator.Update(deltaTime);
}
