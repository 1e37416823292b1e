/*
 * Provides position-aware lists, object reuse and change-only assignment as templates over managed
 * references. IndexedSet keeps a managed list and a native position map in step, so lookups go
 * through the map while access by index goes through the list. ObjectPool hands out the object
 * released last and makes a new one when none is waiting; ListPool builds on it with a shared pool
 * for each element type, whose release action empties the list. The ClassOf specialisations near
 * the end register each constructed class when it is first asked for, which New does through
 * GetScriptingClass_.
 */
#pragma once
// The engine UI's small collections ("OrvanEngine.UI.dll", namespace
// OrvanEngine.UI.Collections and OrvanEngine.UI): IndexedSet, a list that
// knows each element's position (registries and rebuild queues); ObjectPool
// and ListPool, reuse of objects and lists on per-frame paths; and
// SetPropertyUtility, the change-only assignment of property setters. Main
// thread only.
//
// An IndexedSet's positions live in a native map keyed by the element's
// identity (its address, or what its class's IndexedSetKey answers);
// every key is also held by the list, so no key outlives its element.

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedSort.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Events/Events.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineUI/UI/UIGenerics.h"

#include <cstdint>
#include <type_traits>
#include <unordered_map>

namespace OrvanEngine::UI
{
    // The refusals of IndexedSet and the pool's double-release report.
    [[noreturn]] void RaiseIndexedSetDuplicate();
    // Being noreturn lets Insert and GetEnumerator be noreturn as well, and GetEnumerator needs no
    // return statement.
    [[noreturn]] void RaiseIndexedSetInsert();
    [[noreturn]] void RaiseIndexedSetEnumeration();
    void LogPoolDoubleRelease();

    namespace Detail
    {
        using PositionMap = std::unordered_map<const void*, std::int32_t>;

        // A class that has a static IndexedSetKey chooses its own key; others use the address. Two
        // elements with the same key count as one, and the key must not change while the element
        // is in a set, or its entry can no longer be found. A null item has the key nullptr, so a
        // set can hold one null.
        template <class T>
        const void* IndexedSetKey(const T& item)
        {
            using Item = std::remove_pointer_t<decltype(item.Get())>;
            if constexpr (requires(const System::Object* object) { Item::IndexedSetKey(object); })
                return item.Get() != nullptr ? Item::IndexedSetKey(item.Get()) : nullptr;
            else
                return static_cast<const void*>(item.Get());
        }
    }
}

namespace OrvanEngine::UI::Collections
{
    // For every position i, the map entry for the key of m_List[i] is i, and the map has no other
    // entries. Methods that change the list have to restore this before they return.
    template <class T>
    class IndexedSet final : public System::Object
    {
    public:
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        ScriptingClassPtr GetScriptingClass() const override;

        static Scripting::Ref<IndexedSet> New()
        {
            Scripting::Ref<IndexedSet> set(static_cast<IndexedSet*>(NewScriptingObject(GetScriptingClass_())));
            set->m_List = Scripting::NewList<T>();
            auto* positions = new Detail::PositionMap();
            KeepNativeOfScriptingObject(positions);
            // Map() follows this pointer without a check, so it has to be stored before any other
            // method runs on the set.
            set->m_Dictionary.m_Value = reinterpret_cast<std::intptr_t>(positions);
            return set;
        }

        // A present item is refused before anything changes.
        void Add(const T& item)
        {
            if (Contains(item))
                RaiseIndexedSetDuplicate();
            m_List->Add(item);
            // The list has already grown, so the new element's position is its count minus one.
            Map()[Detail::IndexedSetKey(item)] = m_List->Count() - 1;
        }
        bool AddUnique(const T& item)
        {
            // Reports a present item with false, where Add would raise an exception.
            if (Contains(item))
                return false;
            Add(item);
            return true;
        }
        bool Remove(const T& item)
        {
            const std::int32_t index = IndexOf(item);
            if (index < 0)
                return false;
            RemoveAt(index);
            return true;
        }
        // Constant time: the last element moves into the gap.
        void RemoveAt(std::int32_t index)
        {
            // Removing index 1 from [a, b, c, d] erases the entry of b, copies d into slot 1,
            // changes its position from 3 to 1 and drops the last slot, leaving [a, d, c]. Order
            // is therefore not kept, and positions read before a removal may be out of date after
            // it.
            const T item = (*m_List)[index];
            Map().erase(Detail::IndexedSetKey(item));
            const std::int32_t last = m_List->Count() - 1;
            // When the last element itself is removed there is nothing to move, and writing an
            // entry here would bring back the key just erased.
            if (index != last)
            {
                const T moved = (*m_List)[last];
                (*m_List)[index] = moved;
                Map()[Detail::IndexedSetKey(moved)] = index;
            }
            m_List->RemoveAt(last);
        }
        T get_Item(std::int32_t index) { return (*m_List)[index]; }
        void set_Item(std::int32_t index, const T& item)
        {
            const T old = (*m_List)[index];
            // The old key goes before the new one is written. In the other order, replacing an
            // element with itself would erase the entry just stored.
            Map().erase(Detail::IndexedSetKey(old));
            (*m_List)[index] = item;
            Map()[Detail::IndexedSetKey(item)] = index;
        }
        std::int32_t IndexOf(const T& item)
        {
            // Add gives every listed element an entry, so a missing key means the item is absent,
            // and the answer is -1.
            const auto found = Map().find(Detail::IndexedSetKey(item));
            return found != Map().end() ? found->second : -1;
        }
        bool Contains(const T& item) { return Map().count(Detail::IndexedSetKey(item)) != 0; }
        std::int32_t get_Count() const { return m_List->Count(); }
        bool get_IsReadOnly() const { return false; }
        void Clear()
        {
            m_List->Clear();
            Map().clear();
        }
        void CopyTo(Scripting::ArrayRef<T> array, std::int32_t start)
        {
            // The target array needs room for start + Count() elements; slots before start are
            // left alone.
            for (std::int32_t i = 0; i < m_List->Count(); ++i)
                array[start + i] = (*m_List)[i];
        }
        [[noreturn]] void Insert(std::int32_t, const T&) { RaiseIndexedSetInsert(); }
        [[noreturn]] Scripting::Ref<System::Object> GetEnumerator() { RaiseIndexedSetEnumeration(); }

        // A removed element's place is taken by the last one, which is
        // tested next.
        template <class Predicate>
        void RemoveAll(Predicate&& match)
        {
            // The index stays where it is after a removal. Dropping the even numbers from [1, 2,
            // 3, 4] removes 2 and gives [1, 4, 3], tests 4 in the same slot and gives [1, 3], then
            // tests 3 and ends. The predicate must not change the set itself.
            std::int32_t i = 0;
            while (i < m_List->Count())
            {
                if (match((*m_List)[i]))
                    Remove((*m_List)[i]);
                else
                    ++i;
            }
        }
        template <class Comparison>
        void Sort(Comparison&& compare)
        {
            // With zero or one element the stored position is already right.
            if (m_List->Count() < 2)
                return;
            Scripting::SortRange(m_List->m_Items.Data(), m_List->Count(), compare);
            // Sorting moves elements inside the list's storage without touching the map. The keys
            // are the same as before, so rewriting each position is enough and nothing has to be
            // erased.
            for (std::int32_t i = 0; i < m_List->Count(); ++i)
                Map()[Detail::IndexedSetKey((*m_List)[i])] = i;
        }

        // The map is created with new in New and is held only as an integer, so it has to be
        // deleted by hand here.
        void Finalize() { delete reinterpret_cast<Detail::PositionMap*>(m_Dictionary.m_Value); }

        Scripting::Ref<System::Collections::Generic::List<T>> m_List;
        Scripting::NativeInt m_Dictionary;

    private:
        static ScriptingClassPtr GetScriptingClass_();
        Detail::PositionMap& Map() const { return *reinterpret_cast<Detail::PositionMap*>(m_Dictionary.m_Value); }
    };
}

namespace OrvanEngine::UI
{
    // Objects that are in use are not tracked by the pool, only counted: it holds references to
    // the released ones in m_Stack.
    template <class T>
    class ObjectPool final : public System::Object
    {
    public:
        using Action = OrvanAction<T>;
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        ScriptingClassPtr GetScriptingClass() const override;

        // Either action may be null, in which case that step is left out.
        static Scripting::Ref<ObjectPool> New(Scripting::Ref<Action> onGet, Scripting::Ref<Action> onRelease)
        {
            Scripting::Ref<ObjectPool> pool(static_cast<ObjectPool*>(NewScriptingObject(GetScriptingClass_())));
            pool->m_Stack = Scripting::NewList<T>();
            pool->m_ActionOnGet = onGet;
            pool->m_ActionOnRelease = onRelease;
            return pool;
        }

        std::int32_t get_countAll() const { return countAll; }
        std::int32_t get_countInactive() const { return m_Stack->Count(); }
        // With three objects made and one of them back on the stack, this gives 3 - 1 = 2.
        std::int32_t get_countActive() const { return countAll - get_countInactive(); }

        T Get()
        {
            T element;
            if (m_Stack->Count() == 0)
            {
                element = MakeNew();
                // The count rises only when an object is made; reuse and release leave it alone.
                ++countAll;
            }
            else
            {
                // Taking from the end means no other element has to shift.
                element = (*m_Stack)[m_Stack->Count() - 1];
                m_Stack->RemoveAt(m_Stack->Count() - 1);
            }
            // Runs for new and reused objects alike, after the object has left the stack.
            if (m_ActionOnGet != nullptr)
                m_ActionOnGet->Invoke(element);
            return element;
        }

        // Handing back the object already on top would give it to two later
        // owners: that is reported and the object stays once.
        void Release(const T& element)
        {
            if (m_Stack->Count() > 0 && (*m_Stack)[m_Stack->Count() - 1].Get() == element.Get())
            {
                LogPoolDoubleRelease();
                return;
            }
            // The action runs before the object is stacked, so a Get made from inside it cannot
            // hand out the object being released.
            if (m_ActionOnRelease != nullptr)
                m_ActionOnRelease->Invoke(element);
            m_Stack->Add(element);
        }

        Scripting::Ref<System::Collections::Generic::List<T>> m_Stack;
        Scripting::Ref<Action> m_ActionOnGet;
        Scripting::Ref<Action> m_ActionOnRelease;
        std::int32_t countAll;

    private:
        static ScriptingClassPtr GetScriptingClass_();
        static T MakeNew()
        {
            using Element = std::remove_pointer_t<decltype(std::declval<T>().Get())>;
            // Chosen at compile time: an element class with a static New that takes no arguments
            // builds itself, and for others the object is allocated and its scripting default
            // constructor is run.
            if constexpr (requires { Element::New(); })
                return Element::New();
            else
            {
                T made(static_cast<Element*>(NewScriptingObject(Scripting::ClassOf<Element>::Get())));
                RunScriptingDefaultConstructor(made.Get());
                return made;
            }
        }
    };

    // One pool of lists per element type; released lists come back empty.
    template <class T>
    class ListPool
    {
    public:
        using ListRef = Scripting::Ref<System::Collections::Generic::List<T>>;

        static ListRef Get() { return Pool()->Get(); }
        static void Release(const ListRef& list) { Pool()->Release(list); }

        static Scripting::Ref<ObjectPool<ListRef>> Pool()
        {
            // The pool is made on first use. It needs no action on Get, because lists are emptied
            // on release, which also keeps waiting lists from holding on to their old elements.
            if (s_ListPool == nullptr)
                s_ListPool = ObjectPool<ListRef>::New(nullptr, Scripting::NewStaticDelegate<OrvanAction<ListRef>, &Clear>());
            return s_ListPool;
        }

    private:
        static void Clear(ListRef list) { list->Clear(); }
        inline static Scripting::Ref<ObjectPool<ListRef>> s_ListPool;
    };

    // Change-only assignment for property setters: true when the value
    // changed (and was stored).
    class SetPropertyUtility
    {
    public:
        // Equal only when all four channels are exactly equal.
        static bool SetColor(Color& current, Color value)
        {
            // Comparison is exact, with no tolerance: 0.5 against 0.5001 counts as a change. A NaN
            // channel equals nothing, so such a colour is stored and reported as changed each
            // time.
            if (current.r == value.r && current.g == value.g && current.b == value.b && current.a == value.a)
                return false;
            current = value;
            return true;
        }
        template <class T>
        static bool SetStruct(T& current, const T& value)
        {
            // Uses the type's own equality, so what counts as a change depends on T.
            if (current == value)
                return false;
            current = value;
            return true;
        }
        // References: engine objects by their equality (a destroyed one
        // equals null), other objects by identity.
        template <class T>
        static bool SetClass(Scripting::Ref<T>& current, const Scripting::Ref<T>& value)
        {
            if (current.Get() == nullptr && value.Get() == nullptr)
                return false;
            // A null current skips the comparison, since ReferencesEqual reads the class of
            // current; a non-null value is then stored. If current is a destroyed engine object
            // and value is null, the two count as equal, so the old reference stays and the answer
            // is false.
            if (current.Get() != nullptr && ReferencesEqual(current.Get(), value.Get()))
                return false;
            current = value;
            return true;
        }

    private:
        static bool ReferencesEqual(System::Object* current, System::Object* value);
    };
}

namespace Scripting
{
    template <class T>
    struct ClassOf<OrvanEngine::UI::Collections::IndexedSet<T>>
    {
        static ScriptingClassPtr Get()
        {
            using C = OrvanEngine::UI::Collections::IndexedSet<T>;
            static const ScriptingClassPtr klass = OrvanEngine::UI::RegisterConstructedClass<C, T>(
                "OrvanEngine.UI.Collections", "IndexedSet", nullptr, [](auto& builder) {
                    builder.Field("m_List", &C::m_List, kFieldAttributePrivate);
                    // The runtime sees the position map as a plain native integer, so only m_List
                    // is a managed reference to the elements.
                    builder.Field("m_Dictionary", &C::m_Dictionary, kFieldAttributePrivate);
                });
            return klass;
        }
    };
    template <class T>
    struct ClassOf<OrvanEngine::UI::ObjectPool<T>>
    {
        static ScriptingClassPtr Get()
        {
            using C = OrvanEngine::UI::ObjectPool<T>;
            static const ScriptingClassPtr klass =
                OrvanEngine::UI::RegisterConstructedClass<C, T>("OrvanEngine.UI", "ObjectPool", nullptr, [](auto& builder) {
                    builder.Field("m_Stack", &C::m_Stack, kFieldAttributePrivate);
                    builder.Field("m_ActionOnGet", &C::m_ActionOnGet, kFieldAttributePrivate);
                    builder.Field("m_ActionOnRelease", &C::m_ActionOnRelease, kFieldAttributePrivate);
                    builder.Field("countAll", &C::countAll, kFieldAttributePrivate);
                });
            return klass;
        }
    };
}

namespace OrvanEngine::UI::Collections
{
    template <class T>
    ScriptingClassPtr IndexedSet<T>::GetScriptingClass() const
    {
        return Scripting::ClassOf<IndexedSet<T>>::Get();
    }
    // The static form serves New, which needs the class before any object exists to ask.
    template <class T>
    ScriptingClassPtr IndexedSet<T>::GetScriptingClass_()
    {
        return Scripting::ClassOf<IndexedSet<T>>::Get();
    }
}

namespace OrvanEngine::UI
{
    template <class T>
    ScriptingClassPtr ObjectPool<T>::GetScriptingClass() const
    {
        return Scripting::ClassOf<ObjectPool<T>>::Get();
    }
    template <class T>
    ScriptingClassPtr ObjectPool<T>::GetScriptingClass_()
    {
        return Scripting::ClassOf<ObjectPool<T>>::Get();
    }
}
