#pragma once
// The script classes of animation ("OrvanEngine.dll"): the legacy Animation
// component with its states, AnimationCurve (a handle over a native curve),
// the AnimationEvent record handed to event handlers, and the Animator
// component with its state, transition and clip records. Everything but the
// records' own logic is an internal call into the animation system or the
// curve bindings; an unbound call raises System.MissingMethodException.
// Main thread only, except the curve's finaliser.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Scripts/EngineApi/Animation/Playables.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/SmallValueTypes.h"

#include <cstdint>
#include <limits>

namespace OrvanEngine
{
    enum class PlayMode : std::int32_t
    {
        StopSameLayer = 0,
        StopAll = 4,
    };

    class AnimationState : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AnimationState)
    public:
        // Each raises System.NullReferenceException "GetRef" (natively)
        // once the native state is gone.
        float get_time();
        void set_time(float value);
        float get_speed();
        void set_speed(float value);
        float get_length();
        Scripting::Ref<System::String> get_name();

        // The native state, written by native code.
        Scripting::NativeInt m_Ptr;
    };

    class Animation : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(Animation)
    public:
        // Walks the states by index; the count is asked anew on every move,
        // so states added meanwhile are reached.
        class Enumerator : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(Enumerator)
        public:
            static Scripting::Ref<Enumerator> New(Scripting::Ref<Animation> outer);
            bool MoveNext();
            Scripting::Ref<System::Object> get_Current();
            void Reset() { m_CurrentIndex = -1; }

            Scripting::Ref<Animation> m_Outer;
            std::int32_t m_CurrentIndex;
        };

        bool Play() { return Play(PlayMode::StopSameLayer); }
        bool Play(PlayMode mode);
        bool Play(Scripting::Ref<System::String> animation) { return Play(animation, PlayMode::StopSameLayer); }
        bool Play(Scripting::Ref<System::String> animation, PlayMode mode);
        void Sample();
        bool get_isPlaying();
        bool IsPlaying(Scripting::Ref<System::String> name);
        // An index outside 0..count-1 raises natively.
        Scripting::Ref<AnimationState> GetStateAtIndex(std::int32_t index);
        std::int32_t GetStateCount();
        Scripting::Ref<Enumerator> GetEnumerator() { return Enumerator::New(this); }
    };

    class AnimationCurve : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AnimationCurve)
    public:
        using KeyArray = Scripting::ArrayRef<Keyframe>;

        static Scripting::Ref<AnimationCurve> New(KeyArray keys);
        static Scripting::Ref<AnimationCurve> New() { return New(KeyArray(nullptr)); }
        // The constructors: the native curve over the keys (none for null).
        void Construct(KeyArray keys);
        void Construct() { Construct(KeyArray(nullptr)); }
        float Evaluate(float time);
        // Frees the native curve; a second release does nothing.
        void Finalize();
        // Two keys with flat tangents: (start time, start value) and (end
        // time, end value).
        static Scripting::Ref<AnimationCurve> EaseCurve(float timeStart, float valueStart, float timeEnd, float valueEnd);

        Scripting::NativeInt m_Ptr;
    };

    // The script handle of a native colour gradient, which it owns.
    class Gradient : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Gradient)
    public:
        static Scripting::Ref<Gradient> New();
        // Makes the native gradient.
        void Construct();
        // Frees the native gradient; a second release does nothing.
        void Finalize();

        Scripting::NativeInt m_Ptr;
    };

    // Nine 32-bit fields in the order native code fills them.
    struct AnimatorStateInfo
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        static constexpr const char* kNameHashDeprecation = "Use AnimatorStateInfo.fullPathHash instead.";

        // Tried against the full path hash, the short name hash, then the
        // path hash.
        bool IsName(Scripting::Ref<System::String> name) const;
        bool IsTag(Scripting::Ref<System::String> tag) const;
        std::int32_t get_fullPathHash() const { return m_FullPath; }
        std::int32_t get_nameHash() const { return m_Path; }
        std::int32_t get_shortNameHash() const { return m_Name; }
        float get_normalizedTime() const { return m_NormalizedTime; }
        float get_length() const { return m_Length; }
        float get_speed() const { return m_Speed; }
        float get_speedMultiplier() const { return m_SpeedMultiplier; }
        std::int32_t get_tagHash() const { return m_Tag; }
        bool get_loop() const { return m_Loop != 0; }

        std::int32_t m_Name;
        std::int32_t m_Path;
        std::int32_t m_FullPath;
        float m_NormalizedTime;
        float m_Length;
        float m_Speed;
        float m_SpeedMultiplier;
        std::int32_t m_Tag;
        std::int32_t m_Loop;
    };

    struct AnimatorTransitionInfo
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        static constexpr std::int32_t kEntryBit = 2;
        static constexpr std::int32_t kExitBit = 4;

        // The name hash, else the full path hash.
        bool IsName(Scripting::Ref<System::String> name) const;
        bool IsUserName(Scripting::Ref<System::String> name) const;
        std::int32_t get_fullPathHash() const { return m_FullPath; }
        std::int32_t get_nameHash() const { return m_Name; }
        std::int32_t get_userNameHash() const { return m_UserName; }
        float get_normalizedTime() const { return m_NormalizedTime; }
        bool get_anyState() const { return m_AnyState; }
        bool get_entry() const { return (m_TransitionType & kEntryBit) != 0; }
        bool get_exit() const { return (m_TransitionType & kExitBit) != 0; }

        std::int32_t m_FullPath;
        std::int32_t m_UserName;
        std::int32_t m_Name;
        float m_NormalizedTime;
        Scripting::Bool m_AnyState;
        std::int32_t m_TransitionType;
    };

    struct AnimatorClipInfo
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::int32_t m_ClipInstanceID;
        float m_Weight;
    };

    class RuntimeAnimatorController : public Object
    {
        ORVAN_SCRIPTING_CLASS(RuntimeAnimatorController)
    };

    class Animator : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(Animator)
    public:
        void SetBool(Scripting::Ref<System::String> name, bool value);
        void SetTrigger(Scripting::Ref<System::String> name);
        void ResetTrigger(Scripting::Ref<System::String> name);
        AnimatorStateInfo GetCurrentAnimatorStateInfo(std::int32_t layerIndex);
        // By name: the name's hash, then the integer form.
        void Play(Scripting::Ref<System::String> stateName, std::int32_t layer = -1,
                  float normalizedTime = -std::numeric_limits<float>::infinity());
        void Play(std::int32_t stateNameHash, std::int32_t layer = -1,
                  float normalizedTime = -std::numeric_limits<float>::infinity());
        Scripting::Ref<RuntimeAnimatorController> get_runtimeAnimatorController();
        static std::int32_t StringToHash(Scripting::Ref<System::String> name);
        void Update(float deltaTime);
    };

    // A scriptable object the animator notifies about its states; every
    // notification does nothing unless a script class overrides it.
    class StateMachineBehaviour : public ScriptableObject
    {
        ORVAN_SCRIPTING_CLASS(StateMachineBehaviour)
    public:
        void Construct() { ScriptableObject::Construct(); }
        virtual void OnStateEnter(Scripting::Ref<Animator>, AnimatorStateInfo, std::int32_t) {}
        virtual void OnStateUpdate(Scripting::Ref<Animator>, AnimatorStateInfo, std::int32_t) {}
        virtual void OnStateExit(Scripting::Ref<Animator>, AnimatorStateInfo, std::int32_t) {}
        virtual void OnStateMove(Scripting::Ref<Animator>, AnimatorStateInfo, std::int32_t) {}
        virtual void OnStateIK(Scripting::Ref<Animator>, AnimatorStateInfo, std::int32_t) {}
        virtual void OnStateMachineEnter(Scripting::Ref<Animator>, std::int32_t) {}
        virtual void OnStateMachineExit(Scripting::Ref<Animator>, std::int32_t) {}
        // The same notifications with the controller graph node that sent them.
        using Controller = Experimental::Director::AnimatorControllerPlayable;
        virtual void OnStateEnter(Scripting::Ref<Animator>, AnimatorStateInfo, std::int32_t, Controller) {}
        virtual void OnStateUpdate(Scripting::Ref<Animator>, AnimatorStateInfo, std::int32_t, Controller) {}
        virtual void OnStateExit(Scripting::Ref<Animator>, AnimatorStateInfo, std::int32_t, Controller) {}
        virtual void OnStateMove(Scripting::Ref<Animator>, AnimatorStateInfo, std::int32_t, Controller) {}
        virtual void OnStateIK(Scripting::Ref<Animator>, AnimatorStateInfo, std::int32_t, Controller) {}
        virtual void OnStateMachineEnter(Scripting::Ref<Animator>, std::int32_t, Controller) {}
        virtual void OnStateMachineExit(Scripting::Ref<Animator>, std::int32_t, Controller) {}
    };

    // Which component fired an animation event.
    enum class AnimationEventSource : std::int32_t
    {
        NoSource = 0,
        Legacy = 1,
        Animator = 2,
    };

    class AnimationEvent : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AnimationEvent)
    public:
        static constexpr const char* kDataDeprecation = "Use stringParameter instead";

        static Scripting::Ref<AnimationEvent> New();
        // The field defaults: empty texts, everything else zero or null.
        void Construct();

        Scripting::Ref<System::String> get_data() const { return m_StringParameter; }
        void set_data(Scripting::Ref<System::String> value) { m_StringParameter = value; }
        Scripting::Ref<System::String> get_stringParameter() const { return m_StringParameter; }
        void set_stringParameter(Scripting::Ref<System::String> value) { m_StringParameter = value; }
        float get_floatParameter() const { return m_FloatParameter; }
        void set_floatParameter(float value) { m_FloatParameter = value; }
        std::int32_t get_intParameter() const { return m_IntParameter; }
        void set_intParameter(std::int32_t value) { m_IntParameter = value; }
        Scripting::Ref<Object> get_objectReferenceParameter() const { return m_ObjectReferenceParameter; }
        void set_objectReferenceParameter(Scripting::Ref<Object> value) { m_ObjectReferenceParameter = value; }
        Scripting::Ref<System::String> get_functionName() const { return m_FunctionName; }
        void set_functionName(Scripting::Ref<System::String> value) { m_FunctionName = value; }
        float get_time() const { return m_Time; }
        void set_time(float value) { m_Time = value; }
        std::int32_t get_messageOptions() const { return m_MessageOptions; }
        void set_messageOptions(std::int32_t value) { m_MessageOptions = value; }
        bool get_isFiredByLegacy() const { return m_Source == AnimationEventSource::Legacy; }
        bool get_isFiredByAnimator() const { return m_Source == AnimationEventSource::Animator; }

        // Each logs an error when the other source fired the event, then
        // returns the stored value all the same.
        Scripting::Ref<AnimationState> get_animationState();
        AnimatorStateInfo get_animatorStateInfo();
        AnimatorClipInfo get_animatorClipInfo();

        // The function name's hash times 33 plus the time's, wrapping; a
        // null function name raises System.NullReferenceException.
        std::int32_t GetHash() const;

        float m_Time;
        Scripting::Ref<System::String> m_FunctionName;
        Scripting::Ref<System::String> m_StringParameter;
        Scripting::Ref<Object> m_ObjectReferenceParameter;
        float m_FloatParameter;
        std::int32_t m_IntParameter;
        std::int32_t m_MessageOptions;
        AnimationEventSource m_Source;
        Scripting::Ref<AnimationState> m_StateSender;
        AnimatorStateInfo m_AnimatorStateInfo;
        AnimatorClipInfo m_AnimatorClipInfo;
    };

    // The base library's hash of a text: h * 31 + c over its UTF-16 units,
    // wrapping. A null text raises System.NullReferenceException.
    std::int32_t StringHashCode(Scripting::Ref<System::String> text);
}
