#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animator/AnimationScriptingClasses.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
    Animation& Receiver(ScriptingObjectPtr self) { return *ResolveScriptingReceiver<Animation>(self); }

    AnimationState& State(ScriptingObjectPtr self)
    {
        return *ResolveScriptingCompanion<AnimationState>(self, kCompanionMissingGetRef);
    }

    std::int32_t AsWord(bool value) { return value ? 1 : 0; }
}

std::int32_t Animation_IsPlaying(ScriptingObjectPtr self, ScriptingStringPtr name)
{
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
    return NewScriptingStringWithLength(name.data(), name.size());
}
void AnimationState_set_speed(ScriptingObjectPtr self, float value)
{
    AnimationState& state = State(self);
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
    if (!std::isfinite(value))
    {
        ReportLogEntry("AnimationState.time must be a finite number; the state keeps its time", 0, "", 0,
                       kLogModeError, 0);
        return;
    }
    state.SetTime(value);
}

std::int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    // Names end at their first zero character, as they do on the native side.
    const std::string text = ScriptingStringToUTF8(name);
    return static_cast<std::int32_t>(ComputeCRC32(text.data(), std::strlen(text.c_str())));
}
