#pragma once
// The non-generic collections and the date of the base class library:
// System.DateTime, System.Collections.ArrayList and Hashtable with their
// enumerators, DictionaryEntry, and the interfaces IEnumerable, ICollection,
// IList, IDictionary and IDictionaryEnumerator.
//
// Hashtable keeps its pairs in insertion order and finds keys by a linear
// search: the tables native code builds for scripts (user info of
// notifications) hold a handful of entries. Keys are equal when they are the
// same object, strings of the same text, or boxes of one class holding the
// same bytes.
//
// Any attached thread; not synchronised, like the managed originals.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedObject.h"

#include <cstdint>

namespace System
{
    // DateTimeKind.
    enum class DateTimeKind : std::int32_t
    {
        Unspecified = 0,
        Utc = 1,
        Local = 2,
    };

    // 100-nanosecond ticks since 0001-01-01 and the kind of time they count.
    struct DateTime
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        static constexpr std::int64_t kTicksPerSecond = 10000000;
        // 1970-01-01 in ticks.
        static constexpr std::int64_t kUnixEpochTicks = 621355968000000000;

        // The one-argument constructor: an unspecified kind.
        void Construct(std::int64_t ticks);
        // Midnight of the civil date, of unspecified kind; a date that does
        // not exist (month 13, 31 April, year 0) raises
        // System.ArgumentOutOfRangeException.
        void Construct(std::int32_t year, std::int32_t month, std::int32_t day);
        // The local time of the engine's calendar clock (which tests can
        // set), of local kind.
        static DateTime get_Now();
        std::int64_t get_Ticks() const { return m_Ticks; }
        DateTimeKind get_Kind() const { return m_Kind; }
        // A local or unspecified time moved by the local zone's offset at
        // that time; a universal time as it is.
        DateTime ToUniversalTime() const;

        std::int64_t m_Ticks;
        DateTimeKind m_Kind;
    };

    namespace Collections
    {
        struct DictionaryEntry
        {
            inline static ScriptingClassPtr s_ScriptingClass = nullptr;

            Scripting::Ref<Object> get_Key() const { return m_Key; }
            Scripting::Ref<Object> get_Value() const { return m_Value; }

            Scripting::Ref<Object> m_Key;
            Scripting::Ref<Object> m_Value;
        };

        class ArrayList final : public Object
        {
            ORVAN_SCRIPTING_CLASS(ArrayList)
        public:
            void Construct() {}
            // The index of the added value.
            std::int32_t Add(Scripting::Ref<Object> value);
            std::int32_t get_Count() const { return m_Size; }
            // Outside [0, count): System.ArgumentOutOfRangeException.
            Scripting::Ref<Object> get_Item(std::int32_t index) const;
            void set_Item(std::int32_t index, Scripting::Ref<Object> value);
            void Clear();
            Scripting::Ref<Object> GetEnumerator();

            Scripting::ArrayRef<Scripting::Ref<Object>> m_Items;
            std::int32_t m_Size;
            std::int32_t m_Version;
        };

        // Last in, first out. Script classes may derive from it.
        class Stack : public Object
        {
            ORVAN_SCRIPTING_CLASS(Stack)
        public:
            void Construct() {}
            void Push(Scripting::Ref<Object> value);
            // The last pushed value; on an empty stack both raise
            // System.InvalidOperationException.
            Scripting::Ref<Object> Pop();
            Scripting::Ref<Object> Peek() const;
            std::int32_t get_Count() const { return m_Size; }
            void Clear();

            Scripting::ArrayRef<Scripting::Ref<Object>> m_Array;
            std::int32_t m_Size;
            std::int32_t m_Version;
        };

        class Hashtable final : public Object
        {
            ORVAN_SCRIPTING_CLASS(Hashtable)
        public:
            void Construct() {}
            // A null key raises System.ArgumentNullException, a key already
            // present System.ArgumentException.
            void Add(Scripting::Ref<Object> key, Scripting::Ref<Object> value);
            // Null for a key that is not present.
            Scripting::Ref<Object> get_Item(Scripting::Ref<Object> key) const;
            // Replaces the value of a present key, adds the pair otherwise.
            void set_Item(Scripting::Ref<Object> key, Scripting::Ref<Object> value);
            bool ContainsKey(Scripting::Ref<Object> key) const;
            std::int32_t get_Count() const { return m_Count; }
            void Clear();
            // An IDictionaryEnumerator over the pairs in insertion order.
            Scripting::Ref<Object> GetEnumerator();

            Scripting::ArrayRef<Scripting::Ref<Object>> m_Keys;
            Scripting::ArrayRef<Scripting::Ref<Object>> m_Values;
            std::int32_t m_Count;
            std::int32_t m_Version;

        private:
            // -1 when absent; a null key raises.
            std::int32_t IndexOf(Scripting::Ref<Object> key) const;
        };
    }
}

// The interfaces (no C++ types).
ScriptingClassPtr GetScriptingEnumerableInterface();
ScriptingClassPtr GetScriptingCollectionInterface();
ScriptingClassPtr GetScriptingListInterface();
ScriptingClassPtr GetScriptingDictionaryInterface();
ScriptingClassPtr GetScriptingDictionaryEnumeratorInterface();
