/*
 * Describes the animation classes to the scripting runtime, so that managed code can find their
 * fields, methods and properties by name. A ClassBuilder gathers the members of one class within
 * its own block and Register finishes it. Order carries the dependencies: base classes come from
 * elsewhere and must be registered beforehand, the director node classes go first, then the legacy
 * component, then the animator with its records and events. Member names are plain text, so a
 * renamed C++ method has to be followed by hand in the property lines that mention it.
 */
#include "Scripts/EngineApi/Animation/AnimationRegistration.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Animation/Playables.h"
#include "Scripts/EngineApi/Core/NestedEnumerators.h"

namespace
{
    using namespace OrvanEngine;
    using Scripting::ClassBuilder;
    using Scripting::ClassKind;
    using Scripting::Ref;
    using StringRef = Ref<System::String>;

    constexpr char kNamespace[] = "OrvanEngine";
    // These flag sets are passed where a method is something other than an ordinary public
    // instance method.
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
    constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
    // Constructors carry the special-name flag, as the CLI expects of a method called ".ctor".
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;

    // The enum and AnimationState come before Animation, whose method signatures use both.
    // Behaviour must already have its class, because it is passed as the base.
    void RegisterLegacyAnimation(ScriptingImagePtr image)
    {
        const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        Scripting::RegisterEnum<PlayMode>(image, kNamespace, "PlayMode");
        {
            ClassBuilder<AnimationState> builder(image, kNamespace, "AnimationState", object);
            // The native state pointer is a registered field because native code writes it into
            // the object.
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            ORVAN_SCRIPTING_METHOD(builder, get_time);
            ORVAN_SCRIPTING_METHOD(builder, set_time);
            ORVAN_SCRIPTING_METHOD(builder, get_speed);
            ORVAN_SCRIPTING_METHOD(builder, set_speed);
            ORVAN_SCRIPTING_METHOD(builder, get_length);
            ORVAN_SCRIPTING_METHOD(builder, get_name);
            // A property ties a name to accessors given by their method names, which must match
            // the methods registered above. Length and name list no setter, so scripts can read
            // them but not assign them.
            builder.Property("time", "get_time", "set_time")
                .Property("speed", "get_speed", "set_speed")
                .Property("length", "get_length")
                .Property("name", "get_name");
            builder.Register();
        }
        // Declared outside the block because the class pointer that Register returns is needed
        // afterwards, as the declaring class of the nested enumerator.
        ScriptingClassPtr animation;
        {
            ClassBuilder<Animation> builder(image, kNamespace, "Animation", Behaviour::s_ScriptingClass);
            // Play is overloaded four times, and C++ can't take the address of an overloaded
            // method without a target type; the cast picks one. All four share one script name and
            // are told apart by their parameters.
            builder.Method<static_cast<bool (Animation::*)()>(&Animation::Play)>("Play");
            builder.Method<static_cast<bool (Animation::*)(PlayMode)>(&Animation::Play)>("Play");
            builder.Method<static_cast<bool (Animation::*)(StringRef)>(&Animation::Play)>("Play");
            builder.Method<static_cast<bool (Animation::*)(StringRef, PlayMode)>(&Animation::Play)>("Play");
            ORVAN_SCRIPTING_METHOD(builder, Sample);
            ORVAN_SCRIPTING_METHOD(builder, get_isPlaying);
            ORVAN_SCRIPTING_METHOD(builder, IsPlaying);
            ORVAN_SCRIPTING_METHOD(builder, GetStateAtIndex);
            ORVAN_SCRIPTING_METHOD(builder, GetStateCount);
            // Registered as virtual, unlike the other methods of this class. Its C++ return type
            // is the nested Enumerator, which is registered only below since it needs Animation's
            // class, so the return type is marked separately here.
            builder.Method<&Animation::GetEnumerator>("GetEnumerator", kVirtual).ReturnsEnumerator();
            builder.Property("isPlaying", "get_isPlaying");
            animation = builder.Register();
        }
        // The callback adds the enumerator's own two fields; they are private, so scripts move it
        // through its methods and not by changing the index.
        RegisterNestedEnumerator<Animation::Enumerator>(image, kNamespace, animation, [](auto& builder) {
            builder.Field("m_Outer", &Animation::Enumerator::m_Outer, kFieldAttributePrivate);
            builder.Field("m_CurrentIndex", &Animation::Enumerator::m_CurrentIndex, kFieldAttributePrivate);
        });
        {
            ClassBuilder<AnimationCurve> builder(image, kNamespace, "AnimationCurve", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            // The constructors map to Construct and not to New: for a script's "new" the runtime
            // allocates the object itself and then runs ".ctor" on it. Mapping New here would
            // allocate a second object.
            builder.Method<static_cast<void (AnimationCurve::*)(AnimationCurve::KeyArray)>(&AnimationCurve::Construct)>(
                ".ctor", kConstructor);
            // The form without arguments passes a null key array on to the other Construct, so
            // both end in the same native Init.
            builder.Method<static_cast<void (AnimationCurve::*)()>(&AnimationCurve::Construct)>(".ctor", kConstructor);
            ORVAN_SCRIPTING_METHOD(builder, Evaluate);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, EaseCurve);
            builder.Register();
        }
        {
            ClassBuilder<Gradient> builder(image, kNamespace, "Gradient", object);
            // Sealed, so a script can't derive from Gradient.
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            builder.Method<&Gradient::Construct>(".ctor", kConstructor);
            builder.Register();
        }
    }

    // Types come before their users: the state record and the controller class before Animator,
    // whose methods return them, Animator before StateMachineBehaviour, whose callbacks receive
    // it, and the source enum and records before AnimationEvent, which holds them as fields.
    void RegisterAnimator(ScriptingImagePtr image)
    {
        {
            // A value type: it is copied whole when returned or passed, and it is given no base
            // class here.
            ClassBuilder<AnimatorStateInfo> builder(image, kNamespace, "AnimatorStateInfo", nullptr,
                                                    ClassKind::ValueType);
            // States that the record holds no object references, which is true of its integers and
            // floats. Adding a Ref field to the struct would make this line false.
            builder.HasReferences(false);
            // The fields are listed in the order of the C++ struct, which is the order in which
            // native code fills them. A new or moved field has to change in both places.
            ORVAN_SCRIPTING_FIELD(builder, m_Name);
            ORVAN_SCRIPTING_FIELD(builder, m_Path);
            ORVAN_SCRIPTING_FIELD(builder, m_FullPath);
            ORVAN_SCRIPTING_FIELD(builder, m_NormalizedTime);
            ORVAN_SCRIPTING_FIELD(builder, m_Length);
            ORVAN_SCRIPTING_FIELD(builder, m_Speed);
            ORVAN_SCRIPTING_FIELD(builder, m_SpeedMultiplier);
            ORVAN_SCRIPTING_FIELD(builder, m_Tag);
            ORVAN_SCRIPTING_FIELD(builder, m_Loop);
            builder.Register();
        }
        {
            ClassBuilder<AnimatorTransitionInfo> builder(image, kNamespace, "AnimatorTransitionInfo", nullptr,
                                                         ClassKind::ValueType);
            builder.HasReferences(false);
            // The order differs from the state record: here the full path comes first, then the
            // user name, then the name. Swapping two of these integers would still compile and
            // would mix up the hashes.
            ORVAN_SCRIPTING_FIELD(builder, m_FullPath);
            ORVAN_SCRIPTING_FIELD(builder, m_UserName);
            ORVAN_SCRIPTING_FIELD(builder, m_Name);
            ORVAN_SCRIPTING_FIELD(builder, m_NormalizedTime);
            ORVAN_SCRIPTING_FIELD(builder, m_AnyState);
            // A bit set and not a plain number: get_entry tests bit 2 and get_exit tests bit 4. A
            // value of 6 answers true to both, a value of 4 to exit alone.
            ORVAN_SCRIPTING_FIELD(builder, m_TransitionType);
            builder.Register();
        }
        {
            ClassBuilder<AnimatorClipInfo> builder(image, kNamespace, "AnimatorClipInfo", nullptr, ClassKind::ValueType);
            builder.HasReferences(false);
            // The clip is held as an integer ID and not as an object, which is why the record can
            // be declared free of references.
            ORVAN_SCRIPTING_FIELD(builder, m_ClipInstanceID);
            ORVAN_SCRIPTING_FIELD(builder, m_Weight);
            builder.Register();
        }
        // This class adds no members to its base, so the one-call form does without a builder. It
        // has to precede Animator, whose runtimeAnimatorController getter returns it.
        Scripting::RegisterClass<RuntimeAnimatorController>(image, kNamespace, "RuntimeAnimatorController",
                                                            Object::s_ScriptingClass);
        {
            ClassBuilder<Animator> builder(image, kNamespace, "Animator", Behaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, SetBool);
            ORVAN_SCRIPTING_METHOD(builder, SetTrigger);
            ORVAN_SCRIPTING_METHOD(builder, ResetTrigger);
            ORVAN_SCRIPTING_METHOD(builder, GetCurrentAnimatorStateInfo);
            // Both forms are registered with all three parameters. A member pointer doesn't carry
            // C++ default arguments, so the defaults for layer and time in the class declaration
            // don't travel with these lines.
            builder.Method<static_cast<void (Animator::*)(StringRef, std::int32_t, float)>(&Animator::Play)>("Play");
            builder.Method<static_cast<void (Animator::*)(std::int32_t, std::int32_t, float)>(&Animator::Play)>("Play");
            ORVAN_SCRIPTING_METHOD(builder, get_runtimeAnimatorController);
            // Registered as static, matching the C++ declaration; a script calls it on the class
            // without an Animator at hand.
            builder.Method<&Animator::StringToHash>("StringToHash", kStatic);
            ORVAN_SCRIPTING_METHOD(builder, Update);
            builder.Property("runtimeAnimatorController", "get_runtimeAnimatorController");
            builder.Register();
        }
        {
            ClassBuilder<StateMachineBehaviour> builder(image, kNamespace, "StateMachineBehaviour",
                                                        ScriptableObject::s_ScriptingClass);
            const std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
            builder.Method<&StateMachineBehaviour::Construct>(".ctor");
            // The virtual flag lets a script class override a callback. The C++ bodies are empty,
            // so a callback that isn't overridden does nothing. The cast is needed because each
            // callback name has two overloads.
            builder.Method<static_cast<void (StateMachineBehaviour::*)(Ref<Animator>, AnimatorStateInfo, std::int32_t)>(&StateMachineBehaviour::OnStateEnter)>("OnStateEnter", kVirtual);
            builder.Method<static_cast<void (StateMachineBehaviour::*)(Ref<Animator>, AnimatorStateInfo, std::int32_t)>(&StateMachineBehaviour::OnStateUpdate)>("OnStateUpdate", kVirtual);
            builder.Method<static_cast<void (StateMachineBehaviour::*)(Ref<Animator>, AnimatorStateInfo, std::int32_t)>(&StateMachineBehaviour::OnStateExit)>("OnStateExit", kVirtual);
            builder.Method<static_cast<void (StateMachineBehaviour::*)(Ref<Animator>, AnimatorStateInfo, std::int32_t)>(&StateMachineBehaviour::OnStateMove)>("OnStateMove", kVirtual);
            builder.Method<static_cast<void (StateMachineBehaviour::*)(Ref<Animator>, AnimatorStateInfo, std::int32_t)>(&StateMachineBehaviour::OnStateIK)>("OnStateIK", kVirtual);
            // The two state machine callbacks carry an integer but no state record, so their
            // signature differs from the five above.
            builder.Method<static_cast<void (StateMachineBehaviour::*)(Ref<Animator>, std::int32_t)>(&StateMachineBehaviour::OnStateMachineEnter)>("OnStateMachineEnter", kVirtual);
            builder.Method<static_cast<void (StateMachineBehaviour::*)(Ref<Animator>, std::int32_t)>(&StateMachineBehaviour::OnStateMachineExit)>("OnStateMachineExit", kVirtual);
            using Controller = Experimental::Director::AnimatorControllerPlayable;
            using SMB = StateMachineBehaviour;
            using StateCall = void (SMB::*)(Ref<Animator>, AnimatorStateInfo, std::int32_t, Controller);
            using MachineCall = void (SMB::*)(Ref<Animator>, std::int32_t, Controller);
            // The second set repeats the seven names with a controller playable as the last
            // parameter. Scripts override either form by its signature; the two are separate
            // methods, and the empty defaults don't forward from one to the other.
            builder.Method<static_cast<StateCall>(&SMB::OnStateEnter)>("OnStateEnter", kVirtual);
            builder.Method<static_cast<StateCall>(&SMB::OnStateUpdate)>("OnStateUpdate", kVirtual);
            builder.Method<static_cast<StateCall>(&SMB::OnStateExit)>("OnStateExit", kVirtual);
            builder.Method<static_cast<StateCall>(&SMB::OnStateMove)>("OnStateMove", kVirtual);
            builder.Method<static_cast<StateCall>(&SMB::OnStateIK)>("OnStateIK", kVirtual);
            builder.Method<static_cast<MachineCall>(&SMB::OnStateMachineEnter)>("OnStateMachineEnter", kVirtual);
            builder.Method<static_cast<MachineCall>(&SMB::OnStateMachineExit)>("OnStateMachineExit", kVirtual);
            builder.Register();
        }
        // Registered ahead of AnimationEvent because its m_Source field is of this type.
        Scripting::RegisterEnum<AnimationEventSource>(image, kNamespace, "AnimationEventSource");
        {
            ClassBuilder<AnimationEvent> builder(image, kNamespace, "AnimationEvent", GetScriptingCorlibClasses().m_Object);
            // Sequential layout keeps the fields in the order they are declared, so the Field
            // lines below follow the C++ class from m_Time to m_AnimatorClipInfo. Reordering them
            // would alter the layout that the runtime is told about.
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSequentialLayout);
            // The fields are private to scripts, which go through the accessors and properties
            // registered further down.
            builder.Field("m_Time", &AnimationEvent::m_Time, kFieldAttributePrivate);
            builder.Field("m_FunctionName", &AnimationEvent::m_FunctionName, kFieldAttributePrivate);
            builder.Field("m_StringParameter", &AnimationEvent::m_StringParameter, kFieldAttributePrivate);
            builder.Field("m_ObjectReferenceParameter", &AnimationEvent::m_ObjectReferenceParameter,
                          kFieldAttributePrivate);
            builder.Field("m_FloatParameter", &AnimationEvent::m_FloatParameter, kFieldAttributePrivate);
            builder.Field("m_IntParameter", &AnimationEvent::m_IntParameter, kFieldAttributePrivate);
            builder.Field("m_MessageOptions", &AnimationEvent::m_MessageOptions, kFieldAttributePrivate);
            builder.Field("m_Source", &AnimationEvent::m_Source, kFieldAttributePrivate);
            // Refers to AnimationState, which the legacy registration has already added by the
            // time this runs.
            builder.Field("m_StateSender", &AnimationEvent::m_StateSender, kFieldAttributePrivate);
            // This record and the next are embedded by value and not referenced, so their sizes
            // count towards the event's own layout.
            builder.Field("m_AnimatorStateInfo", &AnimationEvent::m_AnimatorStateInfo, kFieldAttributePrivate);
            builder.Field("m_AnimatorClipInfo", &AnimationEvent::m_AnimatorClipInfo, kFieldAttributePrivate);
            builder.Method<&AnimationEvent::Construct>(".ctor", kConstructor);
            // The old accessor pair stays callable but is marked obsolete with a hint. It reads
            // and writes the same field as stringParameter: after a script sets data to "x",
            // stringParameter returns "x" too.
            ORVAN_SCRIPTING_METHOD(builder, get_data)
                .Attribute<System::ObsoleteAttribute>(AnimationEvent::kDataDeprecation);
            ORVAN_SCRIPTING_METHOD(builder, set_data)
                .Attribute<System::ObsoleteAttribute>(AnimationEvent::kDataDeprecation);
            ORVAN_SCRIPTING_METHOD(builder, get_stringParameter);
            ORVAN_SCRIPTING_METHOD(builder, set_stringParameter);
            ORVAN_SCRIPTING_METHOD(builder, get_floatParameter);
            ORVAN_SCRIPTING_METHOD(builder, set_floatParameter);
            ORVAN_SCRIPTING_METHOD(builder, get_intParameter);
            ORVAN_SCRIPTING_METHOD(builder, set_intParameter);
            ORVAN_SCRIPTING_METHOD(builder, get_objectReferenceParameter);
            ORVAN_SCRIPTING_METHOD(builder, set_objectReferenceParameter);
            ORVAN_SCRIPTING_METHOD(builder, get_functionName);
            ORVAN_SCRIPTING_METHOD(builder, set_functionName);
            ORVAN_SCRIPTING_METHOD(builder, get_time);
            ORVAN_SCRIPTING_METHOD(builder, set_time);
            ORVAN_SCRIPTING_METHOD(builder, get_messageOptions);
            ORVAN_SCRIPTING_METHOD(builder, set_messageOptions);
            // Both answers are derived from m_Source, for which no accessor is registered; a
            // script can ask who fired the event but can't set it.
            ORVAN_SCRIPTING_METHOD(builder, get_isFiredByLegacy);
            ORVAN_SCRIPTING_METHOD(builder, get_isFiredByAnimator);
            // These three getters can log an error as a side effect, so merely reading the
            // matching property of an event from another source writes to the log.
            ORVAN_SCRIPTING_METHOD(builder, get_animationState);
            ORVAN_SCRIPTING_METHOD(builder, get_animatorStateInfo);
            ORVAN_SCRIPTING_METHOD(builder, get_animatorClipInfo);
            ORVAN_SCRIPTING_METHOD(builder, GetHash);
            // Properties without a second accessor name are read-only: the two isFired flags and
            // the three that describe the sender. GetHash remains a plain method.
            builder.Property("data", "get_data", "set_data")
                .Property("stringParameter", "get_stringParameter", "set_stringParameter")
                .Property("floatParameter", "get_floatParameter", "set_floatParameter")
                .Property("intParameter", "get_intParameter", "set_intParameter")
                .Property("objectReferenceParameter", "get_objectReferenceParameter", "set_objectReferenceParameter")
                .Property("functionName", "get_functionName", "set_functionName")
                .Property("time", "get_time", "set_time")
                .Property("messageOptions", "get_messageOptions", "set_messageOptions")
                .Property("isFiredByLegacy", "get_isFiredByLegacy")
                .Property("isFiredByAnimator", "get_isFiredByAnimator")
                .Property("animationState", "get_animationState")
                .Property("animatorStateInfo", "get_animatorStateInfo")
                .Property("animatorClipInfo", "get_animatorClipInfo");
            builder.Register();
        }
    }
}

// The single entry point for this group of classes. The image passed in receives them all.
void RegisterEngineApiAnimationClasses(ScriptingImagePtr image)
{
    // The state machine callbacks take a controller graph node: the node
    // classes come first.
    Experimental::Director::RegisterDirectorClasses(image);
    // Has to run before RegisterAnimator, because AnimationEvent has a field of type
    // AnimationState.
    RegisterLegacyAnimation(image);
    RegisterAnimator(image);
}
