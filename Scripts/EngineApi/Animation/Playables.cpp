/*
 * Carries the script-visible playable API over to native graph nodes through named internal calls,
 * most of which receive the address of a small handle-and-version value. Nothing about the graph
 * is cached here: counts, inputs and weights are asked for anew each time, so multi-step edits
 * such as SetInputs see the effect of their own earlier steps. Every disconnection goes through
 * Playables::Disconnect and its bounds check. A refused connection comes back from
 * Playables::Connect as false, and AddInput is the caller that turns it into an
 * InvalidOperationException. The registration function at the end publishes the types and their
 * members to the scripting image, base classes before the classes derived from them.
 */
#include "Scripts/EngineApi/Animation/Playables.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"

#include <string>

// The class name is part of what identifies an internal call, and the two names differ by one
// letter: a call made through the wrong macro would be looked up under the wrong class.
#define PLAYABLE_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Experimental.Director.Playable", method)
#define PLAYABLES_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Experimental.Director.Playables", method)

namespace OrvanEngine::Experimental::Director
{
    using Scripting::Ref;

    namespace
    {
        // The internal calls take the handle by address; a const handle is
        // passed as a copy, which native code only reads.
        Playable* Handle(const Playable& playable) { return const_cast<Playable*>(&playable); }

        // Being noreturn, it lets callers end a branch with Raise and no return statement after
        // it.
        [[noreturn]] void Raise(ScriptingClassPtr exceptionClass, const std::string& message)
        {
            ThrowScriptingException(NewScriptingException(exceptionClass, message.c_str()));
        }

        // A node kind boxed as an object, as its handle; false for anything
        // else.
        bool HandleOf(const System::Object* object, Playable& out)
        {
            // A null reference is not a playable, so Equals(null) is false rather than an
            // exception.
            if (object == nullptr)
                return false;
            const ScriptingClassPtr klass = object->GetScriptingClass();
            // A boxed value type keeps its fields directly after the object header, so this is the
            // address of the struct itself. It is used for the value kinds only;
            // CustomAnimationPlayable is a reference type and is read through the object pointer.
            const auto* value = reinterpret_cast<const unsigned char*>(object) + kScriptingObjectHeaderSize;
            // Value types cannot be derived from, so comparing the class pointer exactly is enough
            // for them. CustomAnimationPlayable is meant to be subclassed by scripts and therefore
            // needs the subclass test.
            if (klass == Playable::s_ScriptingClass)
                out = *reinterpret_cast<const Playable*>(value);
            else if (klass == GenericMixerPlayable::s_ScriptingClass)
                out = reinterpret_cast<const GenericMixerPlayable*>(value)->handle;
            else if (klass == AnimationPlayable::s_ScriptingClass)
                out = reinterpret_cast<const AnimationPlayable*>(value)->handle;
            else if (ScriptingClassIsSubclassOf(klass, CustomAnimationPlayable::s_ScriptingClass))
                out = static_cast<const CustomAnimationPlayable*>(object)->ToPlayable();
            else
                return false;
            return true;
        }
    }

    // ---- Playable

    bool Playable::IsValid() const
    {
        // The result is read as a 32-bit integer and compared with zero, so any nonzero answer
        // counts as valid.
        return PLAYABLE_ICALL("INTERNAL_CALL_IsValidInternal").Call<std::int32_t>(Handle(*this)) != 0;
    }

    void Playable::Destroy() const { Playables::Destroy(*this); }

    std::int32_t Playable::get_inputCount() const
    {
        return PLAYABLE_ICALL("INTERNAL_CALL_GetInputCountInternal").Call<std::int32_t>(Handle(*this));
    }

    std::int32_t Playable::get_outputCount() const
    {
        return PLAYABLE_ICALL("INTERNAL_CALL_GetOutputCountInternal").Call<std::int32_t>(Handle(*this));
    }

    Playable Playable::GetInput(std::int32_t inputPort) const
    {
        // The native call returns nothing and writes its answer through this address, so the local
        // must exist before the call.
        Playable input{};
        PLAYABLE_ICALL("INTERNAL_CALL_GetInputInternal").Call<void>(Handle(*this), inputPort, &input);
        return input;
    }

    Playable Playable::GetOutput(std::int32_t outputPort) const
    {
        Playable output{};
        PLAYABLE_ICALL("INTERNAL_CALL_GetOutputInternal").Call<void>(Handle(*this), outputPort, &output);
        return output;
    }

    Playable::PlayableArray Playable::GetInputs() const
    {
        // The array holds one element per port, unconnected ports included, so an element's index
        // is its port number. CheckInputBounds relies on this when it takes the array length as
        // the number of inputs.
        const auto inputs = Scripting::NewList<Playable>();
        const std::int32_t count = get_inputCount();
        for (std::int32_t i = 0; i < count; ++i)
            inputs->Add(GetInput(i));
        PlayableArray result = PlayableArray::New(inputs->Count());
        for (std::int32_t i = 0; i < inputs->Count(); ++i)
            result[i] = (*inputs)[i];
        return result;
    }

    float Playable::GetInputWeight(std::int32_t index) const
    {
        // The index is passed on as given; the script-side bounds check belongs to the setter.
        return PLAYABLE_ICALL("INTERNAL_CALL_GetInputWeightInternal").Call<float>(Handle(*this), index);
    }

    bool Playable::SetInputWeight(std::int32_t inputIndex, float weight) const
    {
        // Must come before the native call: a bad index leaves by exception with no weight
        // changed. That is also why the method has no false result.
        CheckInputBounds(inputIndex);
        PLAYABLE_ICALL("INTERNAL_CALL_SetInputWeightFromIndexInternal").Call<void>(Handle(*this), inputIndex, weight);
        return true;
    }

    PlayState Playable::get_state() const
    {
        // PlayState has a 32-bit underlying type, so the cast keeps the native number unchanged in
        // both directions.
        return PlayState(PLAYABLE_ICALL("INTERNAL_CALL_GetPlayStateInternal").Call<std::int32_t>(Handle(*this)));
    }

    void Playable::set_state(PlayState value) const
    {
        PLAYABLE_ICALL("INTERNAL_CALL_SetPlayStateInternal").Call<void>(Handle(*this), std::int32_t(value));
    }

    double Playable::get_time() const
    {
        return PLAYABLE_ICALL("INTERNAL_CALL_GetTimeInternal").Call<double>(Handle(*this));
    }

    void Playable::set_time(double value) const
    {
        PLAYABLE_ICALL("INTERNAL_CALL_SetTimeInternal").Call<void>(Handle(*this), value);
    }

    double Playable::get_duration() const
    {
        return PLAYABLE_ICALL("INTERNAL_CALL_GetDurationInternal").Call<double>(Handle(*this));
    }

    void Playable::set_duration(double value) const
    {
        PLAYABLE_ICALL("INTERNAL_CALL_SetDurationInternal").Call<void>(Handle(*this), value);
    }

    bool Playable::CheckInputBounds(std::int32_t inputIndex, bool acceptAny) const
    {
        // Tested before the negative check, which would otherwise reject -1 even when the caller
        // accepts any port.
        if (inputIndex == -1 && acceptAny)
            return true;
        if (inputIndex < 0)
            Raise(System::IndexOutOfRangeException::s_ScriptingClass, "Input index must not be negative.");
        // Counts by building the whole input array, so one check on a node with 3 inputs costs
        // four internal calls: one for the count and one per input. Worth knowing before calling
        // it in a loop.
        const PlayableArray inputs = GetInputs();
        // With 3 inputs, index 2 passes and index 3 raises "Input index 3 is not below the number
        // of inputs (3)." A node with no inputs rejects every index.
        if (inputs.Length() <= inputIndex)
        {
            Raise(System::IndexOutOfRangeException::s_ScriptingClass,
                  "Input index " + std::to_string(inputIndex) + " is not below the number of inputs (" +
                      std::to_string(inputs.Length()) + ").");
        }
        return true;
    }

    std::int32_t Playable::AddInput(Playable source) const
    {
        if (!Playables::Connect(source, *this, -1, -1))
            Raise(System::InvalidOperationException::s_ScriptingClass,
                  "The input could not be added: the source is incompatible, or this playable takes no more inputs.");
        // The port is worked out from the count read after connecting, not reported by the connect
        // call: when the count goes from 2 to 3, the result is 2.
        return get_inputCount() - 1;
    }

    bool Playable::SetInput(Playable source, std::int32_t index) const
    {
        CheckInputBounds(index);
        // An empty port yields an invalid handle and needs no disconnect. An occupied one is freed
        // before the new source is connected to the same port.
        if (GetInput(index).IsValid())
            Playables::Disconnect(*this, index);
        // A refusal is returned as false, not raised, and by then the previous input has already
        // been disconnected.
        return Playables::Connect(source, *this, -1, index);
    }

    bool Playable::SetInputs(PlayableArray sources) const
    {
        // Disconnect checks each port against the current count, so this ascending loop depends on
        // a disconnected port staying in the count as an empty one. RemoveAllInputs depends on the
        // same.
        const std::int32_t previous = get_inputCount();
        for (std::int32_t i = 0; i < previous; ++i)
            Playables::Disconnect(*this, i);
        bool connected = false;
        std::int32_t index = 0;
        for (; index < sources.Length(); ++index)
        {
            // Existing ports are reused first and -1 asks for a further one. With 2 ports and 3
            // sources, the ports passed are 0, 1 and -1. The count is read again on each pass
            // because a connection through -1 can raise it.
            const std::int32_t port = index < get_inputCount() ? index : -1;
            // Accumulates with |=, so one refused source does not hide an earlier success.
            connected |= Playables::Connect(sources[index], *this, -1, port);
            // Runs whether or not the connection was accepted. On an existing port a refusal still
            // leaves weight 1; if a connection through -1 did not raise the count, the bounds
            // check inside raises IndexOutOfRangeException and ends the loop.
            SetInputWeight(index, 1.0f);
        }
        // With 4 ports and 2 sources, ports 2 and 3 end here at weight 0. An empty source array
        // silences every port and returns false.
        for (std::int32_t i = index; i < get_inputCount(); ++i)
            SetInputWeight(i, 0.0f);
        return connected;
    }

    bool Playable::RemoveInput(std::int32_t index) const
    {
        CheckInputBounds(index);
        Playables::Disconnect(*this, index);
        return true;
    }

    bool Playable::RemoveAllInputs() const
    {
        const std::int32_t count = get_inputCount();
        for (std::int32_t i = 0; i < count; ++i)
            RemoveInput(i);
        return true;
    }

    std::int32_t Playable::GetHashCode() const
    {
        // The handle address hashes as a 64-bit integer: its halves xored.
        const auto address = static_cast<std::uint64_t>(m_Handle.m_Value);
        // For address 0x100000002 the halves are 1 and 2, giving 3; with version 10 the hash is 10
        // ^ 3 = 9. It uses the same two fields as Equals, so equal handles hash alike.
        const auto addressHash = static_cast<std::int32_t>(static_cast<std::uint32_t>(address ^ (address >> 32)));
        return m_Version ^ addressHash;
    }

    bool Playable::Equals(Ref<System::Object> other) const
    {
        Playable that{};
        // Reducing the other object to a plain handle first means a boxed mixer or a script node
        // compares equal to a Playable that refers to the same node.
        if (!HandleOf(other.Get(), that))
            return false;
        return that.m_Handle.m_Value == m_Handle.m_Value && that.m_Version == m_Version;
    }

    // ---- Playables

    bool Playables::Connect(Playable source, Playable target, std::int32_t sourceOutputPort,
                            std::int32_t targetInputPort)
    {
        // Both playables are by-value parameters, so the native side gets the addresses of local
        // copies and the caller's handles cannot be altered.
        return PLAYABLES_ICALL("INTERNAL_CALL_ConnectInternal")
                   .Call<std::int32_t>(&source, &target, sourceOutputPort, targetInputPort) != 0;
    }

    void Playables::Disconnect(Playable target, std::int32_t inputPort)
    {
        target.CheckInputBounds(inputPort);
        PLAYABLES_ICALL("INTERNAL_CALL_DisconnectInternal").Call<void>(&target, inputPort);
    }

    void Playables::Destroy(Playable target) { PLAYABLES_ICALL("INTERNAL_CALL_InternalDestroy").Call<void>(&target); }

    Ref<System::Object> Playables::CastTo(Ref<System::Type> type, Playable target)
    {
        // Unlike the other calls on a handle, this one takes the address and version as two
        // separate values, not a pointer to the struct.
        return Ref<System::Object>(PLAYABLES_ICALL("CastToInternal")
                                       .Call<ScriptingObjectPtr>(static_cast<ScriptingObjectPtr>(type.Get()),
                                                                 target.m_Handle, target.m_Version));
    }

    // ---- GenericMixerPlayable

    GenericMixerPlayable GenericMixerPlayable::Create()
    {
        GenericMixerPlayable mixer{};
        // The native side fills the handle in place. No success result is read here; IsValid on
        // the returned mixer tells whether it refers to a live node.
        ORVAN_ENGINE_ICALL("OrvanEngine.Experimental.Director.GenericMixerPlayable", "InternalCreate").Call<void>(&mixer);
        return mixer;
    }

    // ---- CustomAnimationPlayable

    void CustomAnimationPlayable::Construct()
    {
        // Reads the handle, so SetHandle must have run before the constructor. The message uses
        // the object's run-time class and thus names the derived script class.
        if (!IsValid())
            Raise(System::InvalidOperationException::s_ScriptingClass,
                  std::string(ScriptingClassGetName(GetScriptingClass())) +
                      " has no playable node: it is made by the engine's playable creation, not constructed directly.");
    }

    // The version comes first in the parameters, the reverse of the field order, so arguments must
    // not be passed in field order.
    void CustomAnimationPlayable::SetHandle(std::int32_t version, Scripting::NativeInt playableHandle)
    {
        m_Handle = playableHandle;
        m_Version = version;
    }

    // ---- Registration

    namespace
    {
        // Works for any class that has these members under these names: Playable itself, and the
        // kinds that get them from the forwarder macro. A method added here must be added to both,
        // or the template does not compile. CheckInputBounds is overloaded and exists on Playable
        // alone, so it is registered separately.
        template <class Builder>
        void RegisterPlayableMembers(Builder& builder)
        {
            using C = typename Builder::Class;
            builder.template Method<&C::IsValid>("IsValid");
            builder.template Method<&C::Destroy>("Destroy");
            builder.template Method<&C::get_inputCount>("get_inputCount");
            builder.template Method<&C::get_outputCount>("get_outputCount");
            builder.template Method<&C::GetInput>("GetInput");
            builder.template Method<&C::GetOutput>("GetOutput");
            builder.template Method<&C::GetInputs>("GetInputs");
            builder.template Method<&C::GetInputWeight>("GetInputWeight");
            builder.template Method<&C::SetInputWeight>("SetInputWeight");
            builder.template Method<&C::get_state>("get_state");
            builder.template Method<&C::set_state>("set_state");
            builder.template Method<&C::get_time>("get_time");
            builder.template Method<&C::set_time>("set_time");
            builder.template Method<&C::get_duration>("get_duration");
            builder.template Method<&C::set_duration>("set_duration");
            builder.template Method<&C::AddInput>("AddInput");
            builder.template Method<&C::SetInput>("SetInput");
            builder.template Method<&C::SetInputs>("SetInputs");
            builder.template Method<&C::RemoveInput>("RemoveInput");
            builder.template Method<&C::RemoveAllInputs>("RemoveAllInputs");
            // Properties refer to their accessors by name, so these strings must match the names
            // given to Method above. The two counts have no setter and are read-only to scripts.
            builder.Property("inputCount", "get_inputCount")
                .Property("outputCount", "get_outputCount")
                .Property("state", "get_state", "set_state")
                .Property("time", "get_time", "set_time")
                .Property("duration", "get_duration", "set_duration");
        }
    }

    void RegisterDirectorClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine.Experimental.Director";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        using Scripting::ClassBuilder;
        using Scripting::ClassKind;
        // Base class for the reference types below, which is why the core library classes must be
        // available before this runs.
        const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        Scripting::RegisterEnum<PlayState>(image, kNamespace, "PlayState");
        {
            using P = Playable;
            ClassBuilder<P> builder(image, kNamespace, "Playable", nullptr, ClassKind::ValueType);
            // The fields are a native address and an integer, neither a managed reference. Adding
            // a reference field to one of these structs would make this declaration false.
            builder.HasReferences(false);
            builder.Field("m_Handle", &P::m_Handle, kFieldAttributePrivate);
            builder.Field("m_Version", &P::m_Version, kFieldAttributePrivate);
            RegisterPlayableMembers(builder);
            // The casts pick one overload each; a bare member pointer would be ambiguous. Scripts
            // see both signatures under the same name.
            builder.Method<static_cast<bool (P::*)(std::int32_t, bool) const>(&P::CheckInputBounds)>("CheckInputBounds");
            builder.Method<static_cast<bool (P::*)(std::int32_t) const>(&P::CheckInputBounds)>("CheckInputBounds");
            // Virtual, so that these take the place of the methods every object inherits when a
            // handle is boxed.
            builder.Method<&P::GetHashCode>("GetHashCode", kVirtual);
            builder.Method<&P::Equals>("Equals", kVirtual);
            builder.Register();
        }
        {
            ClassBuilder<Playables> builder(image, kNamespace, "Playables", object);
            // Abstract together with sealed is how .NET metadata expresses a static class: it can
            // be neither instantiated nor derived from.
            builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSealed);
            builder.Method<&Playables::Connect>("Connect", kStatic);
            builder.Method<&Playables::Disconnect>("Disconnect", kStatic);
            builder.Method<&Playables::Destroy>("Destroy", kStatic);
            builder.Method<&Playables::IsValid>("IsValid", kStatic);
            builder.Method<&Playables::CastTo>("CastTo", kStatic);
            builder.Register();
        }
        {
            ClassBuilder<AnimationPlayable> builder(image, kNamespace, "AnimationPlayable", nullptr, ClassKind::ValueType);
            builder.HasReferences(false);
            builder.Field("handle", &AnimationPlayable::handle, kFieldAttributePrivate);
            RegisterPlayableMembers(builder);
            // op_Implicit is the metadata name compilers look for when applying a user-defined
            // implicit conversion, so it must be spelled exactly so.
            builder.Method<&AnimationPlayable::op_Implicit>("op_Implicit", kStatic);
            builder.Register();
        }
        {
            using C = AnimatorControllerPlayable;
            // Gets no RegisterPlayableMembers call because the struct has no forwarders; scripts
            // convert it to Playable to reach those members.
            ClassBuilder<C> builder(image, kNamespace, "AnimatorControllerPlayable", nullptr, ClassKind::ValueType);
            builder.HasReferences(false);
            builder.Field("handle", &C::handle, kFieldAttributePrivate);
            builder.Method<&C::op_Implicit>("op_Implicit", kStatic);
            builder.Register();
        }
        {
            using G = GenericMixerPlayable;
            ClassBuilder<G> builder(image, kNamespace, "GenericMixerPlayable", nullptr, ClassKind::ValueType);
            builder.HasReferences(false);
            builder.Field("handle", &G::handle, kFieldAttributePrivate);
            builder.Method<&G::Create>("Create", kStatic);
            RegisterPlayableMembers(builder);
            builder.Method<&G::op_Implicit>("op_Implicit", kStatic);
            builder.Register();
        }
        {
            ClassBuilder<FrameData> builder(image, kNamespace, "FrameData", nullptr, ClassKind::ValueType);
            builder.HasReferences(false);
            ORVAN_SCRIPTING_FIELD(builder, updateId);
            ORVAN_SCRIPTING_FIELD(builder, time);
            ORVAN_SCRIPTING_FIELD(builder, previousTime);
            ORVAN_SCRIPTING_FIELD(builder, timeScale);
            builder.Register();
        }
        // Declared outside the block so that the class pointer outlives its builder and can serve
        // as the base of CustomAnimationPlayable.
        ScriptingClassPtr scriptPlayable;
        {
            ClassBuilder<ScriptPlayable> builder(image, kNamespace, "ScriptPlayable", object);
            scriptPlayable = builder.Register();
        }
        {
            using C = CustomAnimationPlayable;
            // A reference type, unlike the other node kinds, so that scripts can derive from it
            // and override its callbacks.
            ClassBuilder<C> builder(image, kNamespace, "CustomAnimationPlayable", scriptPlayable);
            builder.Field("m_Handle", &C::m_Handle, kFieldAttributePrivate);
            builder.Field("m_Version", &C::m_Version, kFieldAttributePrivate);
            // Constructors are found in metadata under the special name .ctor, so Construct runs
            // whenever a derived class chains to its base constructor.
            builder.Method<&C::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
            // Private keeps ordinary script code from replacing the handle of a live node.
            builder.Method<&C::SetHandle>("SetHandle", kMethodAttributePrivate);
            RegisterPlayableMembers(builder);
            builder.Method<&C::op_Implicit>("op_Implicit", kStatic);
            // The callbacks must stay virtual for script overrides to be reached, and their names
            // must stay as they are because native code calls them by name.
            builder.Method<&C::PrepareFrame>("PrepareFrame", kVirtual);
            builder.Method<&C::ProcessFrame>("ProcessFrame", kVirtual);
            builder.Method<&C::OnSetTime>("OnSetTime", kVirtual);
            builder.Method<&C::OnSetPlayState>("OnSetPlayState", kVirtual);
            builder.Method<&C::OnDestroy>("OnDestroy", kVirtual);
            builder.Register();
        }
    }
}
