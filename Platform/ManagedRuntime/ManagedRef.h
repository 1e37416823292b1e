#pragma once
// Scripting::Ref<T>: a managed reference as script code holds it, in locals,
// in fields of managed objects and in arrays. It is exactly one pointer (the
// object's address), so it can live wherever the managed layout puts a
// reference. Member access through a null reference raises the runtime's
// System.NullReferenceException; Get() gives the raw pointer without a check.
//
// A Ref held in native memory (engine objects, new, malloc, C++ exception
// objects) does not keep its object alive: hold a GC handle there.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstddef>
#include <type_traits>

// Raise System.NullReferenceException (and IndexOutOfRangeException,
// InvalidCastException) in the calling script; they never return.
[[noreturn]] void ThrowScriptingNullReference();
[[noreturn]] void ThrowScriptingIndexOutOfRange();
[[noreturn]] void ThrowScriptingInvalidCast();

namespace Scripting
{
    template <class T>
    class Ref
    {
    public:
        // Zero, like every fresh managed field; placement construction of a
        // managed object therefore stores nothing but zero here.
        Ref() : m_Ptr(nullptr) {}
        Ref(std::nullptr_t) : m_Ptr(nullptr) {}
        Ref(T* pointer) : m_Ptr(pointer) {}
        template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
        Ref(const Ref<U>& other) : m_Ptr(other.Get())
        {
        }

        T* operator->() const
        {
            if (m_Ptr == nullptr)
                ThrowScriptingNullReference();
            return m_Ptr;
        }
        T& operator*() const { return *operator->(); }

        T* Get() const { return m_Ptr; }
        bool IsNull() const { return m_Ptr == nullptr; }
        explicit operator bool() const { return m_Ptr != nullptr; }

        template <class U>
        bool operator==(const Ref<U>& other) const
        {
            return static_cast<const void*>(m_Ptr) == static_cast<const void*>(other.Get());
        }
        bool operator==(std::nullptr_t) const { return m_Ptr == nullptr; }

    private:
        T* m_Ptr;
    };

    static_assert(sizeof(Ref<System::Object>) == sizeof(void*), "a reference is one pointer");

    // Interfaces live in the runtime's type system, not in C++: an object
    // whose class implements one does not derive from the interface's C++
    // type, which only names what a reference holds. A reference to the
    // object as the interface therefore reinterprets its address; a C++
    // downcast would name a base the object does not have.
    template <class Interface>
    Ref<Interface> AsInterface(const System::Object* object)
    {
        return Ref<Interface>(reinterpret_cast<Interface*>(const_cast<System::Object*>(object)));
    }
}
