#pragma once
// System.Collections.Generic.List<T> with the base library's field layout:
// {_defaultCapacity (a constant), _items, _size, _version}. The items array
// comes first, the 32-bit count right after it; the serializers read lists
// through that layout. Each List<T> is registered as a constructed class of
// the generic definition "List`1" on first use.
//
// Main thread or any attached thread; not synchronised, like the managed
// original.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

#include <cstring>

namespace System::Collections::Generic
{
    template <class T>
    class List final : public Object
    {
    public:
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        ScriptingClassPtr GetScriptingClass() const override { return s_ScriptingClass; }

        static constexpr std::int32_t kDefaultCapacity = 4;

        std::int32_t Count() const { return m_Size; }

        void Add(const T& item)
        {
            if (m_Items.IsNull() || m_Size == m_Items.Length())
                Grow(m_Size + 1);
            m_Items.Data()[m_Size++] = item;
            ++m_Version;
        }

        T& operator[](std::int32_t index)
        {
            if (std::uint32_t(index) >= std::uint32_t(m_Size))
                ThrowScriptingIndexOutOfRange();
            return m_Items.Data()[index];
        }

        void RemoveAt(std::int32_t index)
        {
            if (std::uint32_t(index) >= std::uint32_t(m_Size))
                ThrowScriptingIndexOutOfRange();
            T* data = m_Items.Data();
            for (std::int32_t i = index; i + 1 < m_Size; ++i)
                data[i] = data[i + 1];
            data[--m_Size] = T();
            ++m_Version;
        }

        void Clear()
        {
            if (!m_Items.IsNull())
            {
                T* data = m_Items.Data();
                for (std::int32_t i = 0; i < m_Size; ++i)
                    data[i] = T();
            }
            m_Size = 0;
            ++m_Version;
        }

        Scripting::ArrayRef<T> m_Items;
        std::int32_t m_Size;
        std::int32_t m_Version;

    private:
        void Grow(std::int32_t minimum)
        {
            std::int32_t capacity = m_Items.IsNull() || m_Items.Length() == 0 ? kDefaultCapacity : m_Items.Length() * 2;
            if (capacity < minimum)
                capacity = minimum;
            Scripting::ArrayRef<T> items = Scripting::ArrayRef<T>::New(capacity);
            if (!m_Items.IsNull())
            {
                for (std::int32_t i = 0; i < m_Size; ++i)
                    items.Data()[i] = m_Items.Data()[i];
            }
            m_Items = items;
        }
    };
}

namespace Scripting
{
    template <class T>
    ScriptingClassPtr RegisterListClass()
    {
        using ListType = System::Collections::Generic::List<T>;
        // Thread-safe once: a constructed class is registered on first use.
        static ScriptingClassPtr klass = [] {
            ClassBuilder<ListType> builder(GetCorlibImage(), "System.Collections.Generic", "List`1",
                                           GetScriptingCorlibClasses().m_Object);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable)
                .GenericInstanceOf(GetScriptingListDefinition(), {ClassOf<T>::Get()});
            builder.template Constant<std::int32_t>("_defaultCapacity");
            builder.Field("_items", &ListType::m_Items, kFieldAttributePrivate);
            builder.Field("_size", &ListType::m_Size, kFieldAttributePrivate);
            builder.Field("_version", &ListType::m_Version, kFieldAttributePrivate);
            builder.template Method<&ListType::Count>("get_Count");
            builder.template Method<&ListType::Add>("Add");
            builder.template Method<&ListType::RemoveAt>("RemoveAt");
            builder.template Method<&ListType::Clear>("Clear");
            builder.Property("Count", "get_Count");
            return builder.Register();
        }();
        return klass;
    }

    template <class T>
    struct ClassOf<System::Collections::Generic::List<T>>
    {
        static ScriptingClassPtr Get() { return RegisterListClass<T>(); }
    };

    // An empty list; null when the thread may not allocate.
    template <class T>
    Ref<System::Collections::Generic::List<T>> NewList()
    {
        return Ref<System::Collections::Generic::List<T>>(
            static_cast<System::Collections::Generic::List<T>*>(NewScriptingObject(RegisterListClass<T>())));
    }

    // An empty list whose item array already holds capacity items (none for
    // a capacity of 0 or less).
    template <class T>
    Ref<System::Collections::Generic::List<T>> NewList(std::int32_t capacity)
    {
        Ref<System::Collections::Generic::List<T>> list = NewList<T>();
        if (list != nullptr && capacity > 0)
            list->m_Items = ArrayRef<T>::New(capacity);
        return list;
    }
}
