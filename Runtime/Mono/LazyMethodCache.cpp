/*
 * Answers method lookups by class and name from a hash table and falls back to a search of the
 * class hierarchy, whose result is then stored. GetMethodCachedByName hashes the name, tries Find
 * and, on a miss, calls Insert, which may resize the table before placing the entry. The functions
 * share one cache that exists between CreateLazyMethodCache and DestroyLazyMethodCache; outside
 * that span lookups still work but search each time. Entries hold raw class pointers, so they must
 * not outlive the classes of a reload.
 */
#include "Runtime/Mono/LazyMethodCache.h"

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingManager.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
    constexpr std::uint32_t kNameSeed = 0xd00dd00du;
    constexpr std::uint32_t kBucketSeed = 0x1a21cac4u;
    constexpr std::size_t kMinimumBuckets = 32;

    struct Bucket
    {
        ScriptingClassPtr klass = nullptr;
        std::uint32_t hash = 0;
        std::string name;
        ScriptingMethod method;

        bool IsLive() const { return klass != nullptr; }
        // A null class with a nonzero hash marks a deleted bucket, neither live nor empty: Find
        // probes past it, while Place may fill it again.
        bool IsEmpty() const { return klass == nullptr && hash == 0; }
    };

    using Buckets = std::vector<Bucket, LabelledStlAllocator<Bucket, kMemLazyScriptCache>>;

    class LazyMethodCache
    {
    public:
        LazyMethodCache() : m_Buckets(kMinimumBuckets) {}

        const Bucket* Find(ScriptingClassPtr klass, std::uint32_t hash, const char* name) const
        {
            // Works as a mask only because the size is a power of two: 32 buckets give 31.
            const std::size_t mask = m_Buckets.size() - 1;
            std::size_t index = BucketIndex(klass, hash) & mask;
            // The growing step visits offsets 0, 1, 3, 6, 10 and so on from the start. In a
            // power-of-two table this reaches each bucket once within size steps, so the bound
            // covers the whole table.
            for (std::size_t step = 1; step <= m_Buckets.size(); ++step)
            {
                const Bucket& bucket = m_Buckets[index];
                // Place would have used this bucket before going further, so the key cannot lie
                // beyond it.
                if (bucket.IsEmpty())
                    return nullptr;
                if (bucket.klass == klass && bucket.hash == hash && bucket.name == name)
                    return &bucket;
                index = (index + step) & mask;
            }
            return nullptr;
        }

        // Does not look for an existing entry, so call it only after Find has missed. A resize
        // moves the buckets, and pointers from an earlier Find are then invalid.
        void Insert(ScriptingClassPtr klass, std::uint32_t hash, const char* name, ScriptingMethod method)
        {
            // With 32 buckets, 16 entries fit; for the 17th, 17 * 2 = 34 exceeds 32 and the table
            // grows to 64. Deleted buckets count as used because they lengthen probes too.
            if ((m_Used + 1) * 2 > m_Buckets.size())
                Rehash(m_Buckets.size() * 2);
            else if (m_Buckets.size() > kMinimumBuckets && m_Live * 5 < m_Buckets.size())
                Rehash(m_Buckets.size() / 2);
            Place(Bucket{klass, hash, name, method});
        }

        void Clear()
        {
            // A fresh table is swapped in rather than the vector emptied, since with no buckets
            // the mask computed from size - 1 would wrap around.
            Buckets fresh(kMinimumBuckets);
            m_Buckets.swap(fresh);
            m_Used = 0;
            m_Live = 0;
        }

        std::size_t GetBucketCount() const { return m_Buckets.size(); }
        std::size_t GetLiveCount() const { return m_Live; }

    private:
        static std::size_t BucketIndex(ScriptingClassPtr klass, std::uint32_t hash)
        {
            // Address and hash fill bytes 0 to 11; the rest must be zero, or equal keys would hash
            // differently.
            unsigned char key[16] = {};
            const std::uint64_t address = reinterpret_cast<std::uintptr_t>(klass);
            std::memcpy(key, &address, sizeof(address));
            std::memcpy(key + 8, &hash, sizeof(hash));
            return MurmurHash2(key, sizeof(key), kBucketSeed);
        }

        void Place(Bucket&& entry)
        {
            const std::size_t mask = m_Buckets.size() - 1;
            std::size_t index = BucketIndex(entry.klass, entry.hash) & mask;
            // Needs no bound: Insert keeps at least half of the buckets empty, so a free one is
            // always met.
            for (std::size_t step = 1;; ++step)
            {
                Bucket& bucket = m_Buckets[index];
                if (!bucket.IsLive())
                {
                    // A reused deleted bucket is already part of m_Used and must not be counted
                    // twice.
                    if (bucket.IsEmpty())
                        ++m_Used;
                    bucket = std::move(entry);
                    ++m_Live;
                    return;
                }
                index = (index + step) & mask;
            }
        }

        void Rehash(std::size_t bucketCount)
        {
            Buckets old(std::max(bucketCount, kMinimumBuckets));
            old.swap(m_Buckets);
            // Place counts the entries again, so both counters start from zero. Positions depend
            // on the mask, which is why entries are placed anew; deleted buckets are dropped on
            // the way.
            m_Used = 0;
            m_Live = 0;
            for (Bucket& bucket : old)
            {
                if (bucket.IsLive())
                    Place(std::move(bucket));
            }
        }

        Buckets m_Buckets;
        // Buckets that are not empty (live or deleted), and live ones.
        std::size_t m_Used = 0;
        std::size_t m_Live = 0;
    };

    LazyMethodCache* s_Cache = nullptr;

    void ClearOnReload()
    {
        ClearLazyMethodCache();
    }
}

std::uint32_t HashScriptingMethodName(const char* name)
{
    return MurmurHash2(name, std::strlen(name), kNameSeed);
}

ScriptingMethod GetMethodCachedByName(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return ScriptingMethod();
    if (s_Cache == nullptr)
        return ScriptingMethod(ScriptingFindMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly));
    const std::uint32_t hash = HashScriptingMethodName(name);
    if (const Bucket* bucket = s_Cache->Find(klass, hash, name))
        return bucket->method;
    ScriptingMethod method(ScriptingFindMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly));
    s_Cache->Insert(klass, hash, name, method);
    return method;
}

void CreateLazyMethodCache()
{
    if (s_Cache == nullptr)
        s_Cache = new LazyMethodCache();
    RegisterScriptingClassLookups(&ClearOnReload, nullptr);
}

void DestroyLazyMethodCache()
{
    delete s_Cache;
    s_Cache = nullptr;
}

void ClearLazyMethodCache()
{
    if (s_Cache != nullptr)
        s_Cache->Clear();
}

std::size_t GetLazyMethodCacheBucketCount()
{
    return s_Cache != nullptr ? s_Cache->GetBucketCount() : 0;
}

std::size_t GetLazyMethodCacheEntryCount()
{
    return s_Cache != nullptr ? s_Cache->GetLiveCount() : 0;
}
