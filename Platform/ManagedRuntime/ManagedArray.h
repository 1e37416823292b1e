#pragma once
// Scripting::ArrayRef<T>: a reference to a one-dimensional managed array of
// T, as script code holds it (T is a primitive, a value-type struct, a
// Ref<U> or another ArrayRef<U>). One pointer, like every reference. Length
// and element access through a null reference raise
// System.NullReferenceException; an index outside [0, length) raises
// System.IndexOutOfRangeException.

#include "Platform/ManagedRuntime/ManagedObject.h"

#include <cstdint>

ScriptingClassPtr ScriptingArrayClassOf(ScriptingClassPtr elementClass, int rank);
ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, int elementSize, std::intptr_t length);

namespace Scripting
{
    template <class T>
    class ArrayRef
    {
    public:
        ArrayRef() : m_Array(nullptr) {}
        ArrayRef(std::nullptr_t) : m_Array(nullptr) {}
        // The caller vouches that the array's elements are of type T.
        explicit ArrayRef(System::Array* array) : m_Array(array) {}

        // A zeroed array of length elements; a negative length raises
        // System.OverflowException. Null when the thread may not allocate.
        static ArrayRef New(std::intptr_t length)
        {
            return ArrayRef(NewScriptingArray(ClassOf<T>::Get(), int(sizeof(T)), length));
        }

        std::int32_t Length() const { return std::int32_t(Checked()->m_Length); }

        T& operator[](std::intptr_t index) const
        {
            System::Array* array = Checked();
            if (std::uintptr_t(index) >= array->m_Length)
                ThrowScriptingIndexOutOfRange();
            return static_cast<T*>(array->GetData())[index];
        }

        // Unchecked access for loops that validated the range already.
        T* Data() const { return static_cast<T*>(Checked()->GetData()); }

        System::Array* Get() const { return m_Array; }
        bool IsNull() const { return m_Array == nullptr; }
        explicit operator bool() const { return m_Array != nullptr; }
        bool operator==(const ArrayRef& other) const { return m_Array == other.m_Array; }
        bool operator==(std::nullptr_t) const { return m_Array == nullptr; }

    private:
        System::Array* Checked() const
        {
            if (m_Array == nullptr)
                ThrowScriptingNullReference();
            return m_Array;
        }

        System::Array* m_Array;
    };

    template <class T>
    struct ClassOf<ArrayRef<T>>
    {
        static ScriptingClassPtr Get() { return ScriptingArrayClassOf(ClassOf<T>::Get(), 1); }
    };

    static_assert(sizeof(ArrayRef<int>) == sizeof(void*), "a reference is one pointer");
}
