#pragma once
// Managed delegates: multicast, with the invocation list in the order the
// handlers were added, equality by target and method, and closures for
// lambdas (GC-allocated objects holding the lambda's captures).
//
// A delegate type is a C++ class deriving from Scripting::Delegate<R(A...)>
// and declared with ORVAN_SCRIPTING_CLASS. Invoking calls every handler once,
// in order; an exception from a handler ends the invocation and reaches the
// caller; the result is the last handler's. Registering a delegate class
// (ClassBuilder, RegisterClass) adds its public virtual "Invoke" method with
// the signature's parameters, so it is callable by name through
// InvokeScriptingMethod like any other method. Delegates are immutable:
// combining and removing make new delegates, so a list being invoked never
// changes under the invocation.
//
// A delegate made by reflection over a registered method record (entry 0,
// method set) calls the method through the record's invoker; a managed
// exception from it reaches the caller like any other.
//
//     Ref<Handler> a = Scripting::NewDelegate<Handler, &Listener::OnEvent>(listener);
//     Ref<Handler> b = Scripting::NewClosureDelegate<Handler>([counter](int v) { ... });
//     Ref<Handler> both = Scripting::Combine(a, b);
//     both->Invoke(3);

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <new>
#include <type_traits>
#include <utility>

namespace System
{
    class Delegate : public Object
    {
        ORVAN_SCRIPTING_CLASS(Delegate)
    public:
        // The object the method runs on: null for static methods, the
        // closure object for lambdas.
        Scripting::Ref<Object> m_Target;
        // The C++ entry R(*)(Object* target, A...) that calls the handler.
        Scripting::NativeInt m_Function;
        // The registered method record when there is one, else 0.
        Scripting::NativeInt m_Method;
    };

    class MulticastDelegate : public Delegate
    {
        ORVAN_SCRIPTING_CLASS(MulticastDelegate)
    public:
        // Null for a single handler; otherwise every handler (each a single
        // delegate) in invocation order, at least two.
        Scripting::ArrayRef<Scripting::Ref<Delegate>> m_InvocationList;
    };
}

// Equal when both are null, or both are single delegates of one class with
// the same target and entry, or both have equal invocation lists.
bool ScriptingDelegateEquals(const System::Delegate* a, const System::Delegate* b);
// a's handlers, then b's; null stays out. Delegates of different classes
// raise System.ArgumentException.
System::MulticastDelegate* CombineScriptingDelegates(System::MulticastDelegate* a, System::MulticastDelegate* b);
// source without the last occurrence of value's handler sequence; null when
// nothing remains; source itself when value does not occur.
System::MulticastDelegate* RemoveScriptingDelegate(System::MulticastDelegate* source, System::MulticastDelegate* value);
// A delegate of klass over one handler; null when the thread may not
// allocate.
System::MulticastDelegate* NewScriptingDelegate(ScriptingClassPtr klass, System::Object* target, void* function,
                                                ScriptingMethodPtr method);
// Calls a delegate's method record with the arguments as the invocation
// layer passes them; a managed exception is raised again in the caller. The
// result is boxed for value types, null for void.
ScriptingObjectPtr CallScriptingDelegateRecord(System::Delegate* single, void** arguments);
// The registered method whose invoker is invoker; null when none.
ScriptingMethodPtr ScriptingDelegateMethodOfInvoker(const void* invoker);
// Registers a compiler-made closure class for a lambda type.
ScriptingClassPtr RegisterScriptingClosureClass(std::uint32_t instanceSize, std::uint32_t alignment,
                                                void (*installVTable)(void*));

namespace Scripting
{
    template <class Signature>
    class Delegate;

    template <class R, class... A>
    class Delegate<R(A...)> : public System::MulticastDelegate
    {
    public:
        using Signature = R(A...);
        using Entry = R (*)(System::Object* target, A... arguments);
        // Registration gives every delegate class an "Invoke" method that
        // runs this, so the class's method table can call it.
        static constexpr bool kIsScriptingDelegate = true;

        R Invoke(A... arguments)
        {
            ArrayRef<Ref<System::Delegate>> list = m_InvocationList;
            if (list.IsNull())
                return CallOne(this, arguments...);
            std::int32_t count = list.Length();
            for (std::int32_t i = 0; i + 1 < count; ++i)
                CallOne(list[i].Get(), arguments...);
            return CallOne(list[count - 1].Get(), arguments...);
        }

    private:
        static R CallOne(System::Delegate* single, A... arguments)
        {
            if (single->m_Function.m_Value == 0)
                return CallRecord(single, arguments...);
            return reinterpret_cast<Entry>(single->m_Function.m_Value)(single->m_Target.Get(), arguments...);
        }

        template <class P>
        static void* Slot(P& argument)
        {
            if constexpr (requires { argument.Get(); })
                return static_cast<System::Object*>(argument.Get());
            else
                return &argument;
        }

        static R CallRecord(System::Delegate* single, A... arguments)
        {
            void* slots[sizeof...(A) + 1] = {Slot(arguments)...};
            ScriptingObjectPtr result = CallScriptingDelegateRecord(single, slots);
            if constexpr (std::is_void_v<R>)
                return;
            else if constexpr (requires(R r) { r.Get(); })
                return R(static_cast<decltype(std::declval<R>().Get())>(result));
            else
            {
                // A boxed value result.
                R value{};
                UnboxScriptingValueInto(ClassOf<R>::Get(), result, &value);
                return value;
            }
        }
    };

    template <class Signature>
    struct DelegateEntries;
    template <class R, class... A>
    struct DelegateEntries<R(A...)>
    {
        template <class C, auto Method>
        static R CallMember(System::Object* target, A... arguments)
        {
            return (static_cast<C*>(target)->*Method)(arguments...);
        }
        template <auto Function>
        static R CallStatic(System::Object*, A... arguments)
        {
            return Function(arguments...);
        }
        template <class Closure>
        static R CallClosure(System::Object* target, A... arguments)
        {
            return static_cast<Closure*>(target)->Lambda()(arguments...);
        }
    };

    template <class D>
    using SignatureOf = typename D::Signature;

    // A GC-allocated object holding a lambda's captures. The captures must
    // be trivially destructible (no destructor runs for managed objects):
    // managed references, numbers, pointers to static data.
    template <class L>
    class Closure final : public System::Object
    {
    public:
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        ScriptingClassPtr GetScriptingClass() const override { return s_ScriptingClass; }
        L& Lambda() { return *std::launder(reinterpret_cast<L*>(m_Storage)); }

        alignas(L) unsigned char m_Storage[sizeof(L)];
    };

    // A delegate over an instance method of C; the target may be null only
    // for methods that never touch it.
    template <class D, auto Method, class C>
    Ref<D> NewDelegate(const Ref<C>& target)
    {
        using Entries = DelegateEntries<SignatureOf<D>>;
        auto entry = &Entries::template CallMember<C, Method>;
        return Ref<D>(static_cast<D*>(NewScriptingDelegate(ClassOf<D>::Get(), target.Get(),
                                                           reinterpret_cast<void*>(entry), nullptr)));
    }

    template <class D, auto Function>
    Ref<D> NewStaticDelegate()
    {
        using Entries = DelegateEntries<SignatureOf<D>>;
        auto entry = &Entries::template CallStatic<Function>;
        ScriptingMethodPtr method = ScriptingDelegateMethodOfInvoker(reinterpret_cast<const void*>(Function));
        return Ref<D>(static_cast<D*>(NewScriptingDelegate(ClassOf<D>::Get(), nullptr, reinterpret_cast<void*>(entry),
                                                           method)));
    }

    // A delegate over a lambda; its captures move into a new closure object.
    template <class D, class L>
    Ref<D> NewClosureDelegate(L lambda)
    {
        static_assert(std::is_trivially_destructible_v<L>, "closure captures must be trivially destructible");
        using ClosureType = Closure<L>;
        static ScriptingClassPtr klass = [] {
            ScriptingClassPtr registered = RegisterScriptingClosureClass(
                std::uint32_t(sizeof(ClosureType)), std::uint32_t(alignof(ClosureType)),
                [](void* memory) { ::new (memory) ClosureType; });
            ClosureType::s_ScriptingClass = registered;
            return registered;
        }();
        auto* closure = static_cast<ClosureType*>(NewScriptingObject(klass));
        if (closure == nullptr)
            return nullptr;
        ::new (static_cast<void*>(closure->m_Storage)) L(std::move(lambda));
        using Entries = DelegateEntries<SignatureOf<D>>;
        auto entry = &Entries::template CallClosure<ClosureType>;
        return Ref<D>(static_cast<D*>(NewScriptingDelegate(ClassOf<D>::Get(), closure, reinterpret_cast<void*>(entry),
                                                           nullptr)));
    }

    template <class D>
    Ref<D> Combine(const Ref<D>& a, const Ref<D>& b)
    {
        return Ref<D>(static_cast<D*>(CombineScriptingDelegates(a.Get(), b.Get())));
    }

    template <class D>
    Ref<D> Remove(const Ref<D>& source, const Ref<D>& value)
    {
        return Ref<D>(static_cast<D*>(RemoveScriptingDelegate(source.Get(), value.Get())));
    }
}
