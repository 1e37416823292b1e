#pragma once
// Managed enumerators written as C++20 coroutines: an iterator method of
// script code returns Scripting::Enumerator and uses co_yield.
//
//     Scripting::Enumerator CountDown(Scripting::Ref<Timer> timer)
//     {
//         co_yield Scripting::Box<std::int32_t>(3);
//         co_yield nullptr;
//     }
//
// The coroutine frame lives in the collector's heap and is scanned, so its
// locals may hold managed references; the enumerator object keeps it alive.
// Nothing runs until the first MoveNext. MoveNext resumes the body up to the
// next co_yield (true, Current is the yielded value) or its end (false); an
// exception leaving the body ends the enumerator and is rethrown from that
// MoveNext. A frame the collector finds unreachable before its body ended
// (a routine stopped, an enumerator dropped) is kept until the main thread
// calls DestroyUnreachableCoroutineFrames (ScriptingRuntime.h), which runs
// the destructors of the locals it holds where it stopped.
//
// One thread at a time; an enumerator must not be advanced from its own
// body.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <coroutine>
#include <cstddef>
#include <exception>

namespace Scripting
{
    class Enumerator;

    // Frame memory from the collector's scanned heap; null when the thread
    // may not allocate.
    void* AllocateCoroutineFrame(std::size_t size) noexcept;

    class CoroutineEnumerator final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(CoroutineEnumerator)
    public:
        bool MoveNext();
        Ref<System::Object> get_Current() const { return m_Current; }
        // Iterator methods do not support Reset: System.NotSupportedException.
        void Reset();

        // Start of the collector block holding the frame (keeps it alive),
        // and the coroutine's own frame address.
        void* m_Frame;
        void* m_Handle;
        Ref<System::Object> m_Current;
        Bool m_Finished;
    };

    class Enumerator
    {
    public:
        struct promise_type
        {
            Ref<System::Object> m_Current;
            std::exception_ptr m_Exception;

            static void* operator new(std::size_t size) noexcept { return AllocateCoroutineFrame(size); }
            // The collector reclaims frames.
            static void operator delete(void*) noexcept {}
            static Enumerator get_return_object_on_allocation_failure() { return Enumerator(nullptr); }

            Enumerator get_return_object();
            std::suspend_always initial_suspend() noexcept { return {}; }
            std::suspend_always final_suspend() noexcept { return {}; }
            std::suspend_always yield_value(Ref<System::Object> value) noexcept
            {
                m_Current = value;
                return {};
            }
            template <class T>
            std::suspend_always yield_value(const Ref<T>& value) noexcept
            {
                m_Current = Ref<System::Object>(value);
                return {};
            }
            void return_void() noexcept {}
            void unhandled_exception() noexcept { m_Exception = std::current_exception(); }
        };

        explicit Enumerator(CoroutineEnumerator* enumerator) : m_Enumerator(enumerator) {}

        Ref<CoroutineEnumerator> Get() const { return m_Enumerator; }
        operator Ref<CoroutineEnumerator>() const { return m_Enumerator; }
        operator Ref<System::Object>() const { return Ref<System::Object>(m_Enumerator.Get()); }

    private:
        Ref<CoroutineEnumerator> m_Enumerator;
    };

    // A boxed value for co_yield and object-typed APIs.
    template <class T>
    Ref<System::Object> Box(const T& value)
    {
        return Ref<System::Object>(BoxScriptingValue(ClassOf<T>::Get(), &value));
    }
}
