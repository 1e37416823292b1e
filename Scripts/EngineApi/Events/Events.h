#pragma once
// The engine events ("OrvanEngine.dll", namespace OrvanEngine.Events):
// serialisable multicast callbacks that script code keeps as fields. An event
// holds persistent listeners, stored with the scene as target, method name
// and an optional constant, and run-time listeners added as callbacks. The
// persistent ones become callable objects by finding the method by name,
// lazily and once per change; an invoke then calls the persistent calls
// before the run-time ones, each group in the order added.
//
// Typed events carry one to four arguments through one argument array per
// event, made once: invoking allocates nothing but the box of a value
// argument, and an event over one value writes it into its previous box
// while only calls that copy values out have been handed that box. Main
// thread; nothing is locked.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedNullable.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <typeinfo>
#include <type_traits>
#include <vector>

namespace System::Reflection
{
    // A method as the events compare them: the registered record when there
    // is one, else the C++ entry of a callback bound without a record (one
    // made by C++ script code), so two such methods still tell apart.
    struct MethodInfo
    {
        ScriptingMethodPtr m_Record = nullptr;
        std::intptr_t m_Entry = 0;

        bool IsNull() const { return m_Record == nullptr && m_Entry == 0; }
        bool operator==(const MethodInfo&) const = default;
    };
}

namespace OrvanEngine
{
    using System::Reflection::MethodInfo;

    // Callbacks with zero to four arguments and no result.
    template <class... T>
    class OrvanAction final : public Scripting::Delegate<void(T...)>
    {
    public:
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        ScriptingClassPtr GetScriptingClass() const override { return s_ScriptingClass; }
    };

    // Delegates made from methods found by name, and the method behind a
    // delegate.
    class NetFxCoreExtensions
    {
    public:
        // A delegate of delegateClass on target for method. Raises
        // System.ArgumentException when the method's parameters do not take
        // the delegate's.
        static Scripting::Ref<System::MulticastDelegate> CreateDelegate(const MethodInfo& method,
                                                                        ScriptingClassPtr delegateClass,
                                                                        Scripting::Ref<System::Object> target);
        // The same, with parameterClasses standing for the delegate's own
        // (the shared reference-type call carries a narrower argument).
        static Scripting::Ref<System::MulticastDelegate> CreateDelegate(const MethodInfo& method,
                                                                        ScriptingClassPtr delegateClass,
                                                                        Scripting::Ref<System::Object> target,
                                                                        const std::vector<ScriptingClassPtr>& parameterClasses);
        // The method of the delegate's last handler.
        static MethodInfo GetMethodInfo(const System::Delegate* callback);
    };
}

namespace OrvanEngine::Events
{
    enum class ListenerMode : std::int32_t
    {
        EventArguments = 0,
        NoArgument = 1,
        ObjectArgument = 2,
        IntArgument = 3,
        FloatArgument = 4,
        StringArgument = 5,
        BoolArgument = 6,
    };

    enum class CallState : std::int32_t
    {
        Off = 0,
        On = 1,
        RuntimeOnly = 2,
    };

    class OrvanEventBase;
    class InvokableCallList;

    using ArgumentArray = Scripting::ArrayRef<Scripting::Ref<System::Object>>;

    // The stored constant of a persistent listener.
    class ArgumentCache final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ArgumentCache)
    public:
        static Scripting::Ref<ArgumentCache> New();

        Scripting::Ref<OrvanEngine::Object> get_objectArgument() const { return m_ObjectArgument; }
        Scripting::StringRef get_objectArgumentAssemblyTypeName() const { return m_ObjectArgumentAssemblyTypeName; }
        std::int32_t get_intArgument() const { return m_IntArgument; }
        float get_floatArgument() const { return m_FloatArgument; }
        Scripting::StringRef get_stringArgument() const { return m_StringArgument; }
        bool get_boolArgument() const { return m_BoolArgument; }

        // Both keep the type and assembly names of the stored type name only.
        void OnBeforeSerialize() { TidyAssemblyTypeName(); }
        void OnAfterDeserialize() { TidyAssemblyTypeName(); }
        void TidyAssemblyTypeName();

        Scripting::Ref<OrvanEngine::Object> m_ObjectArgument;
        Scripting::StringRef m_ObjectArgumentAssemblyTypeName;
        std::int32_t m_IntArgument;
        float m_FloatArgument;
        Scripting::StringRef m_StringArgument;
        Scripting::Bool m_BoolArgument;
    };

    class BaseInvokableCall : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(BaseInvokableCall)
    public:
        // Raises System.ArgumentNullException naming the target, else the
        // method, when either is null.
        void Construct(Scripting::Ref<System::Object> target, const MethodInfo& method);

        virtual void Invoke(ArgumentArray) {}
        virtual bool Find(Scripting::Ref<System::Object>, const MethodInfo&) { return false; }

        // False only for a callback on a destroyed engine object; a null
        // callback raises System.NullReferenceException.
        static bool AllowInvoke(const System::Delegate* callback)
        {
            if (callback != nullptr && callback->m_Target.IsNull() &&
                static_cast<const System::MulticastDelegate*>(callback)->m_InvocationList.IsNull())
                return true;
            return AllowInvokeOnTarget(callback);
        }
        static bool AllowInvokeOnTarget(const System::Delegate* callback);
        // AllowInvoke for this call's own callback. A callback whose target
        // is no engine object never becomes unsafe to call, so it is checked
        // once; delegates are immutable, so the pointer is a sound key (and,
        // held here, keeps that delegate alive).
        bool AllowInvokeCached(const System::Delegate* callback)
        {
            if (callback != nullptr && callback == m_CallbackWithoutEngineTarget.Get())
                return true;
            if (!AllowInvoke(callback))
                return false;
            if (!TargetIsEngineObject(callback))
                m_CallbackWithoutEngineTarget = const_cast<System::Delegate*>(callback);
            return true;
        }
        static bool TargetIsEngineObject(const System::Delegate* callback);
        // A combined callback's last part: whose target and method count.
        static const System::Delegate* LastHandler(const System::Delegate* callback);

        // A non-null argument that is not a T raises System.ArgumentException.
        template <class T>
        static void ThrowOnInvalidArg(const Scripting::Ref<System::Object>& argument)
        {
            if (argument.IsNull())
                return;
            // Every invoke checks each argument: the exact class needs no walk.
            const ScriptingClassPtr expected = Scripting::ClassOf<T>::Get();
            if (argument->GetScriptingClass() != expected)
                ThrowOnInvalidArg(argument.Get(), expected);
        }
        static void ThrowOnInvalidArg(const System::Object* argument, ScriptingClassPtr expected);
        // A typed call given an array of another length.
        [[noreturn]] static void ThrowArgumentCount();
        // True for the calls known to read values out of the argument array
        // and keep none of its elements (a call without arguments, or one
        // passing a stored constant); other calls may keep what they get.
        static bool KeepsNoArgument(const BaseInvokableCall* call);

        Scripting::Ref<System::Delegate> m_CallbackWithoutEngineTarget;
    };

    namespace Detail
    {
        // True when object's dynamic type is exactly T, asked without a name
        // comparison: one type's name is one merged string, and another copy
        // of it only makes the answer a false "no", which callers take as
        // "unknown".
        template <class T>
        bool IsExactly(const System::Object* object)
        {
            return typeid(*object).name() == typeid(T).name();
        }

        template <class T>
        struct RefElement : std::false_type
        {
        };
        template <class U>
        struct RefElement<Scripting::Ref<U>> : std::true_type
        {
            using Type = U;
        };

        // The managed conversion of an argument array element: a checked
        // cast for references, an exact unboxing for values.
        template <class T>
        T FromArgument(const Scripting::Ref<System::Object>& element)
        {
            if constexpr (RefElement<T>::value)
            {
                using E = typename RefElement<T>::Type;
                if (!element.IsNull() &&
                    !ScriptingClassIsSubclassOf(element->GetScriptingClass(), Scripting::ClassOf<E>::Get()))
                    ThrowScriptingInvalidCast();
                return T(static_cast<E*>(element.Get()));
            }
            else if constexpr (std::is_same_v<T, bool>)
                return bool(Scripting::Unbox<Scripting::Bool>(element));
            else
            {
                // The exact boxed class reads in place; the rest takes the
                // runtime's conversion with its errors.
                if (!element.IsNull() && element->GetScriptingClass() == Scripting::ClassOf<T>::Get())
                {
                    T value;
                    std::memcpy(&value, reinterpret_cast<const char*>(element.Get()) + kScriptingObjectHeaderSize,
                                sizeof(T));
                    return value;
                }
                return Scripting::Unbox<T>(element);
            }
        }

        template <class T>
        Scripting::Ref<System::Object> ToArgument(const T& value)
        {
            if constexpr (RefElement<T>::value)
                return Scripting::Ref<System::Object>(static_cast<System::Object*>(value.Get()));
            else if constexpr (std::is_same_v<T, bool>)
            {
                const Scripting::Bool managed = value;
                return Scripting::Ref<System::Object>(
                    static_cast<System::Object*>(BoxScriptingValue(Scripting::ClassOf<Scripting::Bool>::Get(), &managed)));
            }
            else
                return Scripting::Ref<System::Object>(
                    static_cast<System::Object*>(BoxScriptingValue(Scripting::ClassOf<T>::Get(), &value)));
        }

    }

    template <class... T>
    class InvokableCall : public BaseInvokableCall
    {
        using First = std::tuple_element_t<0, std::tuple<T..., void>>;

    public:
        using Action = OrvanAction<T...>;
        // One argument of a value type other than Boolean, read straight out
        // of its box.
        static constexpr bool kOneValue =
            sizeof...(T) == 1 && !Detail::RefElement<First>::value && !std::is_same_v<First, bool>;
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        ScriptingClassPtr GetScriptingClass() const override { return s_ScriptingClass; }

        static Scripting::Ref<InvokableCall> New(Scripting::Ref<System::Object> target, const MethodInfo& method)
        {
            Scripting::Ref<InvokableCall> call(static_cast<InvokableCall*>(NewScriptingObject(Scripting::ClassOf<InvokableCall>::Get())));
            call->Construct(target, method);
            return call;
        }
        // No checks: a null callback leaves the call without one.
        static Scripting::Ref<InvokableCall> New(Scripting::Ref<Action> callback)
            requires(sizeof...(T) <= 1)
        {
            Scripting::Ref<InvokableCall> call(static_cast<InvokableCall*>(NewScriptingObject(Scripting::ClassOf<InvokableCall>::Get())));
            call->Delegate = Scripting::Combine(call->Delegate, callback);
            return call;
        }

        void Construct(Scripting::Ref<System::Object> target, const MethodInfo& method)
        {
            Construct(target, method, {Scripting::ClassOf<T>::Get()...});
        }
        void Construct(Scripting::Ref<System::Object> target, const MethodInfo& method,
                       const std::vector<ScriptingClassPtr>& parameterClasses)
        {
            BaseInvokableCall::Construct(target, method);
            Scripting::Ref<System::MulticastDelegate> made = NetFxCoreExtensions::CreateDelegate(
                method, Scripting::ClassOf<Action>::Get(), target, parameterClasses);
            Delegate = Scripting::Combine(Delegate, Scripting::Ref<Action>(static_cast<Action*>(made.Get())));
        }

        void Invoke(ArgumentArray arguments) override
        {
            if constexpr (sizeof...(T) == 0)
            {
                if (AllowInvokeCached(Delegate.Get()))
                    Delegate->Invoke();
            }
            else if constexpr (kOneValue)
                InvokeValue(arguments);
            else
            {
                if (arguments.Length() != std::int32_t(sizeof...(T)))
                    ThrowArgumentCount();
                CheckArguments(arguments, std::index_sequence_for<T...>());
                if (AllowInvokeCached(Delegate.Get()))
                    CallWith(arguments, std::index_sequence_for<T...>());
            }
        }

        // Invoke of a call with one value argument, which an event over that
        // value calls without the virtual dispatch.
        void InvokeValue(const ArgumentArray& arguments)
            requires(kOneValue)
        {
            // The one value argument: its class is read once for both the
            // check and the exact unboxing.
            using V = First;
            if (arguments.Length() != 1)
                ThrowArgumentCount();
            const Scripting::Ref<System::Object>& element = arguments[0];
            // Every boxed V is a Boxed<V> (boxing installs its vtable),
            // whose class is V's: the common case asks no class at all.
            const bool exact = !element.IsNull() && Detail::IsExactly<Scripting::Boxed<V>>(element.Get());
            if (!exact && !element.IsNull())
            {
                const ScriptingClassPtr expected = Scripting::ClassOf<V>::Get();
                if (element->GetScriptingClass() != expected)
                    ThrowOnInvalidArg(element.Get(), expected);
            }
            if (!AllowInvokeCached(Delegate.Get()))
                return;
            if (exact)
            {
                V value;
                std::memcpy(&value, reinterpret_cast<const char*>(element.Get()) + kScriptingObjectHeaderSize,
                            sizeof(V));
                Delegate->Invoke(value);
            }
            else
                Delegate->Invoke(Scripting::Unbox<V>(element));
        }

        bool Find(Scripting::Ref<System::Object> target, const MethodInfo& method) override
        {
            if (Delegate.IsNull())
                ThrowScriptingNullReference();
            return Delegate->m_Target.Get() == target.Get() && NetFxCoreExtensions::GetMethodInfo(Delegate.Get()) == method;
        }

        Scripting::Ref<Action> Delegate;

    private:
        template <std::size_t... I>
        static void CheckArguments(ArgumentArray& arguments, std::index_sequence<I...>)
        {
            (ThrowOnInvalidArg<T>(arguments[std::int32_t(I)]), ...);
        }
        template <std::size_t... I>
        void CallWith(ArgumentArray& arguments, std::index_sequence<I...>)
        {
            Delegate->Invoke(Detail::FromArgument<T>(arguments[std::int32_t(I)])...);
        }
    };

    // A persistent listener's call that always passes its stored constant.
    template <class T0>
    class CachedInvokableCall final : public InvokableCall<T0>
    {
    public:
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        ScriptingClassPtr GetScriptingClass() const override { return s_ScriptingClass; }

        // argumentClass stands for T0 when the constant's own class is
        // narrower (the shared reference-type call).
        static Scripting::Ref<CachedInvokableCall> New(Scripting::Ref<System::Object> target, const MethodInfo& method,
                                                       const T0& argument, ScriptingClassPtr argumentClass = nullptr)
        {
            Scripting::Ref<CachedInvokableCall> call(
                static_cast<CachedInvokableCall*>(NewScriptingObject(Scripting::ClassOf<CachedInvokableCall>::Get())));
            call->m_Arg1 = ArgumentArray::New(1);
            call->InvokableCall<T0>::Construct(
                target, method, {argumentClass != nullptr ? argumentClass : Scripting::ClassOf<T0>::Get()});
            call->m_Arg1[0] = Detail::ToArgument(argument);
            return call;
        }

        void Invoke(ArgumentArray) override { InvokableCall<T0>::Invoke(m_Arg1); }

        ArgumentArray m_Arg1;
    };

    // The callables of an event: persistent ones before run-time ones.
    class InvokableCallList final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(InvokableCallList)
    public:
        using CallList = System::Collections::Generic::List<Scripting::Ref<BaseInvokableCall>>;

        static Scripting::Ref<InvokableCallList> New();

        void AddPersistentInvokableCall(Scripting::Ref<BaseInvokableCall> call);
        void AddListener(Scripting::Ref<BaseInvokableCall> call);
        // Run-time calls only; persistent ones are never removed this way.
        void RemoveListener(Scripting::Ref<System::Object> target, const MethodInfo& method);
        void Clear();
        void ClearPersistent();
        // The executing list is rebuilt, in place, only when an add, remove
        // or clear asked for it; its count is re-read at every step, so a
        // nested invoke that rebuilds it is seen by the outer one.
        void Invoke(ArgumentArray arguments);
        // Invoke's two halves: the rebuild, and the walk that hands every
        // executing call to invokeOne.
        void UpdateExecutingCalls();
        template <class F>
        void InvokeEach(F&& invokeOne)
        {
            UpdateExecutingCalls();
            for (std::int32_t i = 0; i < m_ExecutingCalls->Count(); ++i)
                invokeOne((*m_ExecutingCalls)[i]);
        }

        std::int32_t get_Count() const { return m_PersistentCalls->Count() + m_RuntimeCalls->Count(); }

        Scripting::Ref<CallList> m_PersistentCalls;
        Scripting::Ref<CallList> m_RuntimeCalls;
        Scripting::Ref<CallList> m_ExecutingCalls;
        Scripting::Bool m_NeedsUpdate;
    };

    // A listener edited into scene data.
    class PersistentCall final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(PersistentCall)
    public:
        static Scripting::Ref<PersistentCall> New();
        void Construct();

        Scripting::Ref<OrvanEngine::Object> get_target() const { return m_Target; }
        Scripting::StringRef get_methodName() const { return m_MethodName; }
        ListenerMode get_mode() const { return m_Mode; }
        Scripting::Ref<ArgumentCache> get_arguments() const { return m_Arguments; }

        bool IsValid() const;
        // Null when the call is off, the method is missing or the mode is
        // unknown.
        Scripting::Ref<BaseInvokableCall> GetRuntimeCall(Scripting::Ref<OrvanEventBase> event);
        static Scripting::Ref<BaseInvokableCall> GetObjectCall(Scripting::Ref<OrvanEngine::Object> target,
                                                               const MethodInfo& method,
                                                               Scripting::Ref<ArgumentCache> arguments);

        Scripting::Ref<OrvanEngine::Object> m_Target;
        Scripting::StringRef m_MethodName;
        ListenerMode m_Mode;
        Scripting::Ref<ArgumentCache> m_Arguments;
        CallState m_CallState;
    };

    class PersistentCallGroup final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(PersistentCallGroup)
    public:
        using Calls = System::Collections::Generic::List<Scripting::Ref<PersistentCall>>;

        static Scripting::Ref<PersistentCallGroup> New();
        void Initialize(Scripting::Ref<InvokableCallList> invokableList, Scripting::Ref<OrvanEventBase> event);

        Scripting::Ref<Calls> m_Calls;
    };

    class OrvanEventBase : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(OrvanEventBase)
    public:
        void Construct();

        Scripting::StringRef ToString();
        virtual void OnBeforeSerialize() {}
        virtual void OnAfterDeserialize();
        virtual MethodInfo FindMethod_Impl(Scripting::StringRef, Scripting::Ref<System::Object>) { return {}; }
        virtual Scripting::Ref<BaseInvokableCall> GetDelegate(Scripting::Ref<System::Object>, const MethodInfo&)
        {
            return nullptr;
        }

        void DirtyPersistentCalls();
        void RebuildPersistentCallsIfNeeded();
        void AddCall(Scripting::Ref<BaseInvokableCall> call);
        void RemoveListener(Scripting::Ref<System::Object> target, const MethodInfo& method);
        // Run-time listeners only.
        void RemoveAllListeners();
        void Invoke(ArgumentArray arguments);

        MethodInfo FindMethod(Scripting::Ref<PersistentCall> call);
        MethodInfo FindMethod(Scripting::StringRef name, Scripting::Ref<System::Object> target, ListenerMode mode,
                              ScriptingClassPtr argumentType);
        // The first method of that name up the target's classes whose
        // parameters take the types and agree with them on being primitive.
        static MethodInfo GetValidMethodInfo(Scripting::Ref<System::Object> target, Scripting::StringRef name,
                                             const std::vector<ScriptingClassPtr>& argumentTypes);

        Scripting::Ref<InvokableCallList> m_Calls;
        Scripting::Ref<PersistentCallGroup> m_PersistentCalls;
        Scripting::StringRef m_TypeName;
        Scripting::Bool m_CallsDirty;
    };

    // Serialisable events of script classes derive from a constructed
    // event and make themselves with NewOf.
    template <class... T>
    class OrvanEvent : public OrvanEventBase
    {
    public:
        using Action = OrvanAction<T...>;
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        ScriptingClassPtr GetScriptingClass() const override { return s_ScriptingClass; }

        static Scripting::Ref<OrvanEvent> New() { return NewOf<OrvanEvent>(Scripting::ClassOf<OrvanEvent>::Get()); }

        template <class Derived>
        static Scripting::Ref<Derived> NewOf(ScriptingClassPtr klass)
        {
            Scripting::Ref<Derived> event(static_cast<Derived*>(NewScriptingObject(klass)));
            event->m_InvokeArray = ArgumentArray::New(std::int32_t(sizeof...(T)));
            event->Construct();
            return event;
        }

        // Events with more than one argument take listeners from scene data
        // only.
        void AddListener(Scripting::Ref<Action> callback)
            requires(sizeof...(T) <= 1)
        {
            AddCall(InvokableCall<T...>::New(callback));
        }
        void RemoveListener(Scripting::Ref<Action> callback)
            requires(sizeof...(T) == 1)
        {
            if (callback.IsNull())
                ThrowScriptingNullReference();
            OrvanEventBase::RemoveListener(callback->m_Target, NetFxCoreExtensions::GetMethodInfo(callback.Get()));
        }

        // Every invoke shares the event's argument array: a listener that
        // invokes the event again hands later listeners the inner values.
        void Invoke(const T&... values)
        {
            if constexpr (InvokableCall<T...>::kOneValue)
                InvokeValue(values...);
            else
            {
                [[maybe_unused]] std::int32_t index = 0;
                ((m_InvokeArray[index++] = Detail::ToArgument(values)), ...);
                OrvanEventBase::Invoke(m_InvokeArray);
            }
        }

        MethodInfo FindMethod_Impl(Scripting::StringRef name, Scripting::Ref<System::Object> target) override
        {
            return GetValidMethodInfo(target, name, {Scripting::ClassOf<T>::Get()...});
        }
        Scripting::Ref<BaseInvokableCall> GetDelegate(Scripting::Ref<System::Object> target, const MethodInfo& method) override
        {
            return InvokableCall<T...>::New(target, method);
        }

        ArgumentArray m_InvokeArray;
        // The box this event made for its value argument while no call that
        // may keep array elements has been handed it: only the event's own
        // typed calls and calls that ignore the array have read it, each
        // copying the value out, so the next invoke may write its value into
        // it instead of allocating another. Cleared before the box reaches
        // any other call; only code reading this private array itself could
        // hold the box from one invoke to the next.
        Scripting::Ref<System::Object> m_ReusableBox;

    private:
        template <class V>
        void InvokeValue(const V& value)
        {
            using Call = InvokableCall<V>;
            const ArgumentArray arguments = m_InvokeArray;
            System::Object* current = arguments[0].Get();
            if (current != nullptr && current == m_ReusableBox.Get())
                static_cast<Scripting::Boxed<V>*>(current)->m_Value = value;
            else
            {
                Scripting::Ref<System::Object> box = Detail::ToArgument(value);
                arguments[0] = box;
                const bool ours = !box.IsNull() && Detail::IsExactly<Scripting::Boxed<V>>(box.Get());
                m_ReusableBox = ours ? box : nullptr;
            }
            // OrvanEventBase::Invoke with the typed calls called directly.
            RebuildPersistentCallsIfNeeded();
            m_Calls->InvokeEach([&](const Scripting::Ref<BaseInvokableCall>& call) {
                BaseInvokableCall* raw = call.Get();
                if (raw != nullptr && Detail::IsExactly<Call>(raw))
                {
                    static_cast<Call*>(raw)->InvokeValue(arguments);
                    return;
                }
                if (!BaseInvokableCall::KeepsNoArgument(raw))
                    m_ReusableBox = nullptr;
                call->Invoke(arguments);
            });
        }
    };

    // The type name as stored, cut before its version, culture and
    // public-key-token parts.
    std::string TidyAssemblyTypeName(std::string_view name);
    // A type name naming no assembly gets the engine's assembly; a name that
    // names one, or does not parse, stays as it is.
    std::string QualifyTypeName(std::string_view name);
    // The class a type name names, or null: a quiet type lookup. A name
    // without an assembly is looked up in the base library and the engine's
    // assembly.
    ScriptingClassPtr GetTypeQuiet(std::string_view name);
    // The assembly-qualified name of a class.
    std::string AssemblyQualifiedName(ScriptingClassPtr klass);

    // Also registers the older stored names of the events' fields.
    void RegisterEventClasses(ScriptingImagePtr image);
    void RegisterStoredFieldRenames();
}

namespace Scripting
{
    template <class... T>
    struct ClassOf<OrvanEngine::OrvanAction<T...>>
    {
        static ScriptingClassPtr Get();
    };
    template <class... T>
    struct ClassOf<OrvanEngine::Events::InvokableCall<T...>>
    {
        static ScriptingClassPtr Get();
    };
    template <class T0>
    struct ClassOf<OrvanEngine::Events::CachedInvokableCall<T0>>
    {
        static ScriptingClassPtr Get();
    };
    template <class... T>
    struct ClassOf<OrvanEngine::Events::OrvanEvent<T...>>
    {
        static ScriptingClassPtr Get();
    };
}

#include "Scripts/EngineApi/Events/EventClasses.inl"
