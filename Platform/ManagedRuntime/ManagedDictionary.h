/*
 * A chained hash table laid out over five parallel managed arrays, with a key-traits struct
 * supplying hash, equality and null check, and a registration function that describes each
 * constructed map to the runtime. Lookups go through Find, which walks one bucket's chain; both
 * setters go through Insert, which calls Find first and then takes a freed slot, or the next
 * unused one after growing the arrays if they are full. Remove unlinks a slot from its chain and
 * puts it on a free list that shares the chain's link array. Changes to the pairs advance a
 * version number, which ForEach compares to detect a change made under its walk.
 */
#pragma once
// System.Collections.Generic.Dictionary<TKey, TValue>: a hashed map with the
// base library's enumeration order. Entries live in one slot sequence;
// enumeration walks the slots in order, so pairs come out in insertion
// order until a removal frees a slot, which the next addition takes again
// (a member removed and added back keeps its place). Keys are texts (equal
// by ordinal comparison) or integers; a null text key raises
// System.ArgumentNullException. Each Dictionary<K, V> is registered as a
// constructed class of the definition "Dictionary`2" on first use.
//
// Any attached thread; not synchronised, like the managed original.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

#include <cstdint>
#include <type_traits>

// System.Collections.Generic.Dictionary`2, the generic definition.
ScriptingClassPtr GetScriptingDictionaryDefinition();

namespace System::Collections::Generic
{
    class KeyNotFoundException final : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(KeyNotFoundException)
    };
}

namespace Scripting
{
    // The raisers and the text hash, shared by every constructed dictionary.
    [[noreturn]] void ThrowDictionaryNullKey();
    [[noreturn]] void ThrowDictionaryDuplicateKey();
    [[noreturn]] void ThrowDictionaryKeyNotFound();
    [[noreturn]] void ThrowDictionaryModified();
    std::int32_t HashScriptingString(const System::String* text);

    // What the map needs from a key type: Check runs before the key is hashed, and keys that
    // compare equal must hash alike, or Find would look in the wrong chain.
    template <class K>
    struct DictionaryKey
    {
        static_assert(std::is_integral_v<K>, "dictionary keys are texts or integers");
        // Folds the upper half into the lower so that 64-bit keys differing only above bit 31
        // still spread: 0x100000002 gives 1 ^ 2 = 3. A negative key is sign-extended first, so -1
        // gives 0 and shares a hash with key 0; Equal tells them apart.
        static std::int32_t Hash(K key) { return std::int32_t(std::uint64_t(key) ^ (std::uint64_t(key) >> 32)); }
        static bool Equal(K a, K b) { return a == b; }
        static void Check(K) {}
    };
    template <>
    struct DictionaryKey<Ref<System::String>>
    {
        static std::int32_t Hash(const Ref<System::String>& key) { return HashScriptingString(key.Get()); }
        static bool Equal(const Ref<System::String>& a, const Ref<System::String>& b)
        {
            return System::String::Equals(a.Get(), b.Get());
        }
        static void Check(const Ref<System::String>& key)
        {
            if (key.IsNull())
                ThrowDictionaryNullKey();
        }
    };
}

namespace System::Collections::Generic
{
    template <class K, class V>
    class Dictionary final : public Object
    {
    public:
        // Each pair of K and V has its own copy of this static, so constructed maps do not share a
        // class pointer.
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        ScriptingClassPtr GetScriptingClass() const override { return s_ScriptingClass; }

        using KeyTraits = Scripting::DictionaryKey<K>;

        // Nothing to allocate here: the arrays stay null until the first Insert, and the readers
        // treat null buckets as an empty map.
        void Construct() {}

        // m_Count counts the slots handed out so far, freed ones included. After three additions
        // and one removal it is still 3 with one slot free, so the result is 2.
        std::int32_t Count() const { return m_Count - m_FreeCount; }

        // A key already present raises System.ArgumentException.
        void Add(const K& key, const V& value) { Insert(key, value, true); }
        // The indexer's set: replaces the value of a present key.
        void set_Item(const K& key, const V& value) { Insert(key, value, false); }
        // A missing key raises KeyNotFoundException.
        V get_Item(const K& key) const
        {
            const std::int32_t slot = Find(key);
            if (slot < 0)
                Scripting::ThrowDictionaryKeyNotFound();
            return m_Values.Data()[slot];
        }
        bool TryGetValue(const K& key, V& value) const
        {
            const std::int32_t slot = Find(key);
            // On a miss the output is overwritten with a default V, so the caller's earlier value
            // does not survive.
            value = slot >= 0 ? m_Values.Data()[slot] : V();
            return slot >= 0;
        }
        bool ContainsKey(const K& key) const { return Find(key) >= 0; }

        bool Remove(const K& key)
        {
            KeyTraits::Check(key);
            if (m_Buckets.IsNull())
                return false;
            // Clearing the sign bit keeps the remainder a valid index and leaves -1 free to mark
            // an unused slot. Find and Insert must mask the same way, since stored codes are
            // compared directly.
            const std::int32_t hash = KeyTraits::Hash(key) & 0x7fffffff;
            const std::int32_t bucket = hash % m_Buckets.Length();
            std::int32_t previous = -1;
            for (std::int32_t i = m_Buckets.Data()[bucket] - 1; i >= 0; previous = i, i = m_Next.Data()[i])
            {
                if (m_HashCodes.Data()[i] != hash || !KeyTraits::Equal(m_Keys.Data()[i], key))
                    continue;
                // The head of a chain is stored as slot + 1 but links are plain slots, hence the +
                // 1 in the first case alone. With 3 buckets, keys 1 and 4 share bucket 1 as slots
                // 0 and 1, and the chain runs 1, 0. Removing key 4 sets the head to 0 + 1;
                // removing key 1 instead sets the link of slot 1 to -1.
                if (previous < 0)
                    m_Buckets.Data()[bucket] = m_Next.Data()[i] + 1;
                else
                    m_Next.Data()[previous] = m_Next.Data()[i];
                m_HashCodes.Data()[i] = -1;
                // The slot has left its chain, so its link now points to the previously freed
                // slot, with -1 ending the free list. This must follow the unlinking above, which
                // still reads the old link.
                m_Next.Data()[i] = m_FreeCount > 0 ? m_FreeList : -1;
                // Defaults replace the pair so that the arrays no longer keep the removed objects
                // reachable.
                m_Keys.Data()[i] = K();
                m_Values.Data()[i] = V();
                m_FreeList = i;
                ++m_FreeCount;
                ++m_Version;
                return true;
            }
            return false;
        }

        void Clear()
        {
            // The arrays keep their size for reuse. Links are left as they are, because the
            // emptied buckets lead to none of them and Insert writes a slot's link before using
            // it.
            if (m_Count > 0)
            {
                for (std::int32_t i = 0; i < m_Buckets.Length(); ++i)
                    m_Buckets.Data()[i] = 0;
                for (std::int32_t i = 0; i < m_Count; ++i)
                {
                    m_HashCodes.Data()[i] = -1;
                    m_Keys.Data()[i] = K();
                    m_Values.Data()[i] = V();
                }
            }
            m_Count = 0;
            m_FreeCount = 0;
            ++m_Version;
        }

        // Calls visit(key, value) for each pair in enumeration order; a
        // change of the dictionary during the walk raises
        // System.InvalidOperationException, as the managed enumerator does.
        template <class F>
        void ForEach(F&& visit) const
        {
            const std::int32_t version = m_Version;
            for (std::int32_t i = 0; i < m_Count; ++i)
            {
                if (m_HashCodes.Data()[i] < 0)
                    continue;
                visit(m_Keys.Data()[i], m_Values.Data()[i]);
                // Checked after each visit, so a change made during the last one raises too.
                // Replacing the value of a present key also counts as a change.
                if (version != m_Version)
                    Scripting::ThrowDictionaryModified();
            }
        }

        // Bucket heads are slot + 1 (0: empty), so a fresh dictionary needs
        // no set-up beyond the collector's zeroed memory.
        Scripting::ArrayRef<std::int32_t> m_Buckets;
        // The masked hash of the key in a used slot, -1 in a freed one; ForEach relies on the sign
        // to skip holes.
        Scripting::ArrayRef<std::int32_t> m_HashCodes;
        // The next slot in the same bucket's chain, or in the free list for a freed slot; -1 ends
        // either.
        Scripting::ArrayRef<std::int32_t> m_Next;
        Scripting::ArrayRef<K> m_Keys;
        Scripting::ArrayRef<V> m_Values;
        std::int32_t m_Count;
        std::int32_t m_Version;
        // The most recently freed slot, meaningful only while m_FreeCount is above 0. Zeroed
        // memory and Clear leave a number here that looks like a real slot, so the count must be
        // tested first.
        std::int32_t m_FreeList;
        std::int32_t m_FreeCount;

    private:
        std::int32_t Find(const K& key) const
        {
            KeyTraits::Check(key);
            if (m_Buckets.IsNull())
                return -1;
            const std::int32_t hash = KeyTraits::Hash(key) & 0x7fffffff;
            for (std::int32_t i = m_Buckets.Data()[hash % m_Buckets.Length()] - 1; i >= 0; i = m_Next.Data()[i])
            {
                // Comparing the stored code first avoids most full key comparisons; Equal is still
                // needed because different keys can share a code.
                if (m_HashCodes.Data()[i] == hash && KeyTraits::Equal(m_Keys.Data()[i], key))
                    return i;
            }
            return -1;
        }

        void Insert(const K& key, const V& value, bool add)
        {
            // A null text key raises inside Find, before anything has been changed.
            const std::int32_t present = Find(key);
            if (present >= 0)
            {
                if (add)
                    Scripting::ThrowDictionaryDuplicateKey();
                m_Values.Data()[present] = value;
                ++m_Version;
                return;
            }
            const std::int32_t hash = KeyTraits::Hash(key) & 0x7fffffff;
            std::int32_t slot;
            if (m_FreeCount > 0)
            {
                // Slots come back last freed, first reused: after freeing slot 0 and then slot 2,
                // the next addition takes 2 and the one after it 0.
                slot = m_FreeList;
                m_FreeList = m_Next.Data()[slot];
                --m_FreeCount;
            }
            else
            {
                // Growth is considered only when no freed slot is left, so every slot below
                // m_Count is in use when a full map is resized.
                if (m_Buckets.IsNull() || m_Count == m_Keys.Length())
                    Resize();
                slot = m_Count++;
            }
            // Computed after the possible Resize, since a new bucket count sends the same hash
            // elsewhere: hash 4 is in bucket 1 of 3 but bucket 4 of 7.
            const std::int32_t bucket = hash % m_Buckets.Length();
            m_HashCodes.Data()[slot] = hash;
            // The new slot goes to the front of its chain. An empty bucket holds 0, which becomes
            // the end mark -1. The old head has to be read here, before the bucket is overwritten
            // below.
            m_Next.Data()[slot] = m_Buckets.Data()[bucket] - 1;
            m_Keys.Data()[slot] = key;
            m_Values.Data()[slot] = value;
            m_Buckets.Data()[bucket] = slot + 1;
            ++m_Version;
        }

        // Slots keep their order; the chains are rebuilt for the new size.
        void Resize()
        {
            // Buckets and slots share one length, which grows 3, 7, 15 and so on as the map fills.
            const std::int32_t size = m_Buckets.IsNull() ? 3 : m_Count * 2 + 1;
            auto buckets = Scripting::ArrayRef<std::int32_t>::New(size);
            auto hashes = Scripting::ArrayRef<std::int32_t>::New(size);
            auto next = Scripting::ArrayRef<std::int32_t>::New(size);
            auto keys = Scripting::ArrayRef<K>::New(size);
            auto values = Scripting::ArrayRef<V>::New(size);
            for (std::int32_t i = 0; i < m_Count; ++i)
            {
                hashes.Data()[i] = m_HashCodes.Data()[i];
                keys.Data()[i] = m_Keys.Data()[i];
                values.Data()[i] = m_Values.Data()[i];
                if (hashes.Data()[i] < 0)
                    continue;
                // The stored code is reused, so keys are not hashed again when the map grows.
                const std::int32_t bucket = hashes.Data()[i] % size;
                next.Data()[i] = buckets.Data()[bucket] - 1;
                buckets.Data()[bucket] = i + 1;
            }
            // The fields switch over only after the copy is complete, so an exception raised
            // before this point leaves the old arrays in place.
            m_Buckets = buckets;
            m_HashCodes = hashes;
            m_Next = next;
            m_Keys = keys;
            m_Values = values;
        }
    };
}

namespace Scripting
{
    template <class K, class V>
    ScriptingClassPtr RegisterDictionaryClass()
    {
        using Map = System::Collections::Generic::Dictionary<K, V>;
        // Thread-safe once: a constructed class is registered on first use.
        static ScriptingClassPtr klass = [] {
            ClassBuilder<Map> builder(GetCorlibImage(), "System.Collections.Generic", "Dictionary`2",
                                      GetScriptingCorlibClasses().m_Object);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable)
                .GenericInstanceOf(GetScriptingDictionaryDefinition(), {ClassOf<K>::Get(), ClassOf<V>::Get()});
            // The names given here are what the runtime's class record carries, and some differ
            // from the C++ members, such as keySlots for m_Keys.
            builder.Field("buckets", &Map::m_Buckets, kFieldAttributePrivate);
            builder.Field("hashCodes", &Map::m_HashCodes, kFieldAttributePrivate);
            builder.Field("next", &Map::m_Next, kFieldAttributePrivate);
            builder.Field("keySlots", &Map::m_Keys, kFieldAttributePrivate);
            builder.Field("valueSlots", &Map::m_Values, kFieldAttributePrivate);
            builder.Field("count", &Map::m_Count, kFieldAttributePrivate);
            builder.Field("version", &Map::m_Version, kFieldAttributePrivate);
            builder.Field("freeList", &Map::m_FreeList, kFieldAttributePrivate);
            builder.Field("freeCount", &Map::m_FreeCount, kFieldAttributePrivate);
            builder.template Method<&Map::Construct>(".ctor");
            builder.template Method<&Map::Count>("get_Count");
            builder.template Method<&Map::Add>("Add");
            builder.template Method<&Map::get_Item>("get_Item");
            builder.template Method<&Map::set_Item>("set_Item");
            builder.template Method<&Map::ContainsKey>("ContainsKey");
            builder.template Method<&Map::Remove>("Remove");
            builder.template Method<&Map::Clear>("Clear");
            builder.Property("Count", "get_Count");
            builder.Property("Item", "get_Item", "set_Item");
            return builder.Register();
        }();
        return klass;
    }

    template <class K, class V>
    struct ClassOf<System::Collections::Generic::Dictionary<K, V>>
    {
        // Goes through registration and not s_ScriptingClass, so the first request for the class
        // creates it.
        static ScriptingClassPtr Get() { return RegisterDictionaryClass<K, V>(); }
    };

    // An empty dictionary; null when the thread may not allocate.
    template <class K, class V>
    Ref<System::Collections::Generic::Dictionary<K, V>> NewDictionary()
    {
        using Map = System::Collections::Generic::Dictionary<K, V>;
        // Construct is not called: a zeroed object is already a valid empty map. Work added to
        // Construct would have to be run here as well.
        return Ref<Map>(static_cast<Map*>(NewScriptingObject(RegisterDictionaryClass<K, V>())));
    }
}
