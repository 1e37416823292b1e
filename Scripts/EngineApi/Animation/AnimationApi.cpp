/*
 * Bridges the script-facing animation classes to native code: a method turns its object and
 * arguments into raw values, makes a named internal call and converts the result back. Objects
 * come to life through static New functions that allocate the script object first and then fill
 * it, so a class has to be registered before its New runs. Curves and gradients own a native
 * counterpart made by Init in Construct and released by Cleanup in Finalize. Name tests on the
 * animator records go through Animator::StringToHash, so texts are compared by hash.
 * AnimationEvent and the enumerator keep their own state in plain fields.
 */
#include "Scripts/EngineApi/Animation/AnimationApi.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"
#include "Scripts/EngineApi/Math/ScriptFloat.h"

// These macros fix the script class name, so a call site gives just the method name. The lookup
// goes by text: a misspelt name still compiles and shows up as System.MissingMethodException when
// the call is made.
#define ANIMATION_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Animation", method)
#define STATE_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.AnimationState", method)
#define CURVE_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.AnimationCurve", method)
#define ANIMATOR_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Animator", method)

namespace OrvanEngine
{
    using Scripting::Ref;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    // Unsigned arithmetic makes the overflow wrap, where signed overflow would be undefined in
    // C++. For "ab" the steps are 0 * 31 + 97 = 97, then 97 * 31 + 98 = 3105. Long texts can give
    // a negative result after the final cast.
    std::int32_t StringHashCode(Ref<System::String> text)
    {
        // The arrow operator is used instead of Get() so that a null text raises here, before its
        // length or characters are read.
        const System::String* string = text.operator->();
        std::uint32_t hash = 0;
        const char16_t* chars = string->GetChars();
        for (std::int32_t i = 0; i < string->GetLength(); ++i)
            hash = hash * 31u + chars[i];
        return static_cast<std::int32_t>(hash);
    }

    // ---- Animation

    Ref<Animation::Enumerator> Animation::Enumerator::New(Ref<Animation> outer)
    {
        auto* made = static_cast<Enumerator*>(NewScriptingObject(s_ScriptingClass));
        made->m_Outer = outer;
        // One before the first state, since MoveNext advances before it tests.
        made->m_CurrentIndex = -1;
        return made;
    }

    bool Animation::Enumerator::MoveNext()
    {
        // The count is fetched before the index moves, so a native call that raises leaves the
        // position unchanged. With two states the index goes 0, 1, 2 and the results are true,
        // true, false.
        const std::int32_t count = m_Outer->GetStateCount();
        ++m_CurrentIndex;
        return m_CurrentIndex < count;
    }

    Ref<System::Object> Animation::Enumerator::get_Current()
    {
        // Before the first MoveNext the index is -1 and after the last it equals the count; both
        // lie outside the valid range, so GetStateAtIndex raises natively.
        return Ref<System::Object>(m_Outer->GetStateAtIndex(m_CurrentIndex).Get());
    }

    // Native booleans cross as 32-bit words.
    bool Animation::Play(PlayMode mode)
    {
        // The form without a clip name has a native entry of its own; it is not the named Play
        // with a null text.
        return ANIMATION_ICALL("PlayDefaultAnimation").Call<std::int32_t>(Raw(this), std::int32_t(mode)) != 0;
    }
    bool Animation::Play(Ref<System::String> animation, PlayMode mode)
    {
        return ANIMATION_ICALL("Play").Call<std::int32_t>(Raw(this), animation.Get(), std::int32_t(mode)) != 0;
    }
    // The INTERNAL_CALL_ prefix is part of the entry's name and has to stay for the lookup to
    // succeed.
    void Animation::Sample() { ANIMATION_ICALL("INTERNAL_CALL_Sample").Call<void>(Raw(this)); }
    bool Animation::get_isPlaying() { return ANIMATION_ICALL("get_isPlaying").Call<std::int32_t>(Raw(this)) != 0; }
    bool Animation::IsPlaying(Ref<System::String> name)
    {
        return ANIMATION_ICALL("IsPlaying").Call<std::int32_t>(Raw(this), name.Get()) != 0;
    }
    Ref<AnimationState> Animation::GetStateAtIndex(std::int32_t index)
    {
        return As<AnimationState>(ANIMATION_ICALL("GetStateAtIndex").Call<ScriptingObjectPtr>(Raw(this), index));
    }
    std::int32_t Animation::GetStateCount() { return ANIMATION_ICALL("GetStateCount").Call<std::int32_t>(Raw(this)); }

    // ---- AnimationState

    float AnimationState::get_time() { return STATE_ICALL("get_time").Call<float>(Raw(this)); }
    void AnimationState::set_time(float value) { STATE_ICALL("set_time").Call<void>(Raw(this), value); }
    float AnimationState::get_speed() { return STATE_ICALL("get_speed").Call<float>(Raw(this)); }
    void AnimationState::set_speed(float value) { STATE_ICALL("set_speed").Call<void>(Raw(this), value); }
    float AnimationState::get_length() { return STATE_ICALL("get_length").Call<float>(Raw(this)); }
    Ref<System::String> AnimationState::get_name()
    {
        return Ref<System::String>(STATE_ICALL("get_name").Call<ScriptingStringPtr>(Raw(this)));
    }

    // ---- AnimationCurve

    Ref<AnimationCurve> AnimationCurve::New(KeyArray keys)
    {
        auto* made = static_cast<AnimationCurve*>(NewScriptingObject(s_ScriptingClass));
        // Init works on an object that already exists and returns nothing, so allocation has to
        // come first.
        made->Construct(keys);
        return made;
    }

    void AnimationCurve::Construct(KeyArray keys) { CURVE_ICALL("Init").Call<void>(Raw(this), keys.Get()); }

    float AnimationCurve::Evaluate(float time) { return CURVE_ICALL("Evaluate").Call<float>(Raw(this), time); }

    void AnimationCurve::Finalize()
    {
        // The base finaliser has nothing to release, so it needs no run
        // after a cleanup that raised.
        CURVE_ICALL("Cleanup").Call<void>(Raw(this));
    }

    // All four tangents are zero, so the curve leaves the first key and reaches the second one
    // level. EaseCurve(0, 0, 1, 5) makes the keys (0, 0) and (1, 5). The times are passed on in
    // the order given, without sorting.
    Ref<AnimationCurve> AnimationCurve::EaseCurve(float timeStart, float valueStart, float timeEnd, float valueEnd)
    {
        KeyArray keys = KeyArray::New(2);
        keys[0] = Keyframe(timeStart, valueStart, 0.0f, 0.0f);
        keys[1] = Keyframe(timeEnd, valueEnd, 0.0f, 0.0f);
        return New(keys);
    }

    // ---- Gradient

    Ref<Gradient> Gradient::New()
    {
        auto* made = static_cast<Gradient*>(NewScriptingObject(s_ScriptingClass));
        made->Construct();
        return made;
    }

    void Gradient::Construct() { ORVAN_ENGINE_ICALL("OrvanEngine.Gradient", "Init").Call<void>(Raw(this)); }

    void Gradient::Finalize()
    {
        WrapperCalls::FinalizeAfter([this] { ORVAN_ENGINE_ICALL("OrvanEngine.Gradient", "Cleanup").Call<void>(Raw(this)); });
    }

    // ---- Animator and its records

    bool AnimatorStateInfo::IsName(Ref<System::String> name) const
    {
        // Hashed once and compared three times, so either the full path or the short name of a
        // state matches. Equality of hashes is the whole test: two texts with the same hash can't
        // be told apart.
        const std::int32_t hash = Animator::StringToHash(name);
        return hash == m_FullPath || hash == m_Name || hash == m_Path;
    }

    bool AnimatorStateInfo::IsTag(Ref<System::String> tag) const { return Animator::StringToHash(tag) == m_Tag; }

    bool AnimatorTransitionInfo::IsName(Ref<System::String> name) const
    {
        // The second hash call runs only when the first comparison fails. The user name is left
        // out here; IsUserName tests it.
        return Animator::StringToHash(name) == m_Name || Animator::StringToHash(name) == m_FullPath;
    }

    bool AnimatorTransitionInfo::IsUserName(Ref<System::String> name) const
    {
        return Animator::StringToHash(name) == m_UserName;
    }

    void Animator::SetBool(Ref<System::String> name, bool value)
    {
        // This entry takes the text itself, so no hash is computed on this side. The bool is
        // widened to a 32-bit word, 1 for true and 0 for false.
        ANIMATOR_ICALL("SetBoolString").Call<void>(Raw(this), name.Get(), std::int32_t(value));
    }
    void Animator::SetTrigger(Ref<System::String> name)
    {
        ANIMATOR_ICALL("SetTriggerString").Call<void>(Raw(this), name.Get());
    }
    void Animator::ResetTrigger(Ref<System::String> name)
    {
        ANIMATOR_ICALL("ResetTriggerString").Call<void>(Raw(this), name.Get());
    }
    AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(std::int32_t layerIndex)
    {
        // The record comes back by value, nine 32-bit fields or 36 bytes, so its layout has to
        // agree with what native code fills in.
        return ANIMATOR_ICALL("GetCurrentAnimatorStateInfo").Call<AnimatorStateInfo>(Raw(this), layerIndex);
    }
    void Animator::Play(Ref<System::String> stateName, std::int32_t layer, float normalizedTime)
    {
        // The hash is an int32, which selects the overload below. The default layer -1 and the
        // default time of negative infinity pass through unchanged for native code to interpret.
        Play(StringToHash(stateName), layer, normalizedTime);
    }
    void Animator::Play(std::int32_t stateNameHash, std::int32_t layer, float normalizedTime)
    {
        ANIMATOR_ICALL("Play").Call<void>(Raw(this), stateNameHash, layer, normalizedTime);
    }
    Ref<RuntimeAnimatorController> Animator::get_runtimeAnimatorController()
    {
        return As<RuntimeAnimatorController>(
            ANIMATOR_ICALL("get_runtimeAnimatorController").Call<ScriptingObjectPtr>(Raw(this)));
    }
    std::int32_t Animator::StringToHash(Ref<System::String> name)
    {
        // A static call: the text is the sole argument and no object pointer precedes it.
        return ANIMATOR_ICALL("StringToHash").Call<std::int32_t>(name.Get());
    }
    void Animator::Update(float deltaTime) { ANIMATOR_ICALL("Update").Call<void>(Raw(this), deltaTime); }

    // ---- AnimationEvent

    Ref<AnimationEvent> AnimationEvent::New()
    {
        auto* made = static_cast<AnimationEvent*>(NewScriptingObject(s_ScriptingClass));
        made->Construct();
        return made;
    }

    // Sets each field explicitly, as the members have no initialisers. The function name starts as
    // a text and not as null, because GetHash raises on null.
    void AnimationEvent::Construct()
    {
        m_Time = 0.0f;
        m_FunctionName = Scripting::NewString("");
        m_StringParameter = Scripting::NewString("");
        m_ObjectReferenceParameter = nullptr;
        m_FloatParameter = 0.0f;
        m_IntParameter = 0;
        m_MessageOptions = 0;
        // With NoSource both isFired getters return false, so a new event counts as fired by
        // neither component.
        m_Source = AnimationEventSource::NoSource;
        m_StateSender = nullptr;
        m_AnimatorStateInfo = AnimatorStateInfo{};
        m_AnimatorClipInfo = AnimatorClipInfo{};
    }

    Ref<AnimationState> AnimationEvent::get_animationState()
    {
        // The error is logged and execution goes on. An event with NoSource logs too, and a newly
        // constructed one then returns null.
        if (!get_isFiredByLegacy())
            Debug::LogError(Ref<System::Object>(Scripting::NewString(
                "AnimationEvent was not fired by the Animation component, so it has no AnimationState.")));
        return m_StateSender;
    }

    AnimatorStateInfo AnimationEvent::get_animatorStateInfo()
    {
        // A Legacy or NoSource event logs the error and still yields the stored record, which is
        // all zeros if nothing has filled it since construction.
        if (!get_isFiredByAnimator())
            Debug::LogError(Ref<System::Object>(Scripting::NewString(
                "AnimationEvent was not fired by an Animator, so it has no AnimatorStateInfo.")));
        return m_AnimatorStateInfo;
    }

    AnimatorClipInfo AnimationEvent::get_animatorClipInfo()
    {
        if (!get_isFiredByAnimator())
            Debug::LogError(Ref<System::Object>(Scripting::NewString(
                "AnimationEvent was not fired by an Animator, so it has no AnimatorClipInfo.")));
        return m_AnimatorClipInfo;
    }

    std::int32_t AnimationEvent::GetHash() const
    {
        // Unsigned again so that the product wraps. A function named "a" hashes to 97 and
        // contributes 97 * 33 = 3201, to which the time's hash is added. Just the name and the
        // time take part: events that differ only in their parameters share a hash.
        const std::uint32_t name = static_cast<std::uint32_t>(StringHashCode(m_FunctionName));
        return static_cast<std::int32_t>(name * 33u + static_cast<std::uint32_t>(FloatHash(m_Time)));
    }
}
