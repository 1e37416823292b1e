/*
 * Maps texture ids to untyped pointers in an open-addressed hash table and keeps one shared
 * instance for the process. Lookup, replacement and erasure go through the same probe search,
 * while insertion and rehashing walk the same probe sequence to find a free bucket. Erasing leaves
 * a marker behind, and a rehash drops the markers and recounts the entries. The table owns its
 * bucket array but not the pointers stored in it, which are never freed here. The static
 * shorthands forward to the shared instance between Initialize and Uninitialize.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <new>

namespace
{
TextureIdMap* s_Instance = nullptr;

// Texture ids are dense counters: spread them so that neighbouring ids do not
// share probe runs.
std::size_t HashID(TextureID id)
{
    // Each step can be undone, so two different ids never share a full hash; they can meet only
    // once the mask cuts it down.
    std::uint32_t h = id;
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}
}

TextureIdMap::TextureIdMap()
{
    Rehash(kMinimumBuckets);
}

TextureIdMap::~TextureIdMap()
{
    LabelledFree(m_Buckets, kMemGfxDevice);
}

std::size_t TextureIdMap::FindBucket(TextureID id) const
{
    const std::size_t mask = m_BucketCount - 1;
    // The growing step lands at distances 0, 1, 3, 6, 10 from the start. A deleted key does not
    // end the walk, as the wanted id may lie beyond it.
    std::size_t index = HashID(id) & mask;
    // Quadratic (triangular) probing visits every bucket of a power-of-two table.
    for (std::size_t step = 1; step <= m_BucketCount; ++step)
    {
        const TextureID key = m_Buckets[index].key;
        if (key == id)
            return index;
        if (key == kEmptyKey)
            return m_BucketCount;
        index = (index + step) & mask;
    }
    return m_BucketCount;
}

void* TextureIdMap::Find(TextureID id) const
{
    // Without this check a marker id would match an empty or deleted bucket and look like a stored
    // entry.
    if (id == kEmptyKey || id == kDeletedKey)
        return nullptr;
    const std::size_t index = FindBucket(id);
    return index == m_BucketCount ? nullptr : m_Buckets[index].value;
}

// Replacing a value never rehashes. For a new id in 32 buckets, 16 live entries give 17 * 2 = 34
// and the table doubles to 64; 10 live and 6 deleted also give 34, but 11 * 2 = 22 fits, so it is
// rebuilt at 32 just to shed the markers.
void TextureIdMap::Insert(TextureID id, void* value)
{
    if (id == kEmptyKey || id == kDeletedKey)
        return;
    const std::size_t existing = FindBucket(id);
    if (existing != m_BucketCount)
    {
        m_Buckets[existing].value = value;
        return;
    }
    // Grow first; deleted buckets count as used, since probes walk over them.
    if ((m_Size + m_Deleted + 1) * 2 > m_BucketCount)
        Rehash((m_Size + 1) * 2 > m_BucketCount ? m_BucketCount * 2 : m_BucketCount);

    // The mask and start index are computed only now because the rehash may have changed the
    // bucket count.
    const std::size_t mask = m_BucketCount - 1;
    std::size_t index = HashID(id) & mask;
    // Ends because at least half the buckets are still empty after the check above.
    for (std::size_t step = 1; m_Buckets[index].key != kEmptyKey && m_Buckets[index].key != kDeletedKey; ++step)
        index = (index + step) & mask;
    if (m_Buckets[index].key == kDeletedKey)
        --m_Deleted;
    m_Buckets[index] = Bucket{id, value};
    ++m_Size;
}

bool TextureIdMap::Erase(TextureID id)
{
    if (id == kEmptyKey || id == kDeletedKey)
        return false;
    const std::size_t index = FindBucket(id);
    if (index == m_BucketCount)
        return false;
    // Marking the bucket empty instead would cut the probe run and hide ids stored further along
    // it.
    m_Buckets[index] = Bucket{kDeletedKey, nullptr};
    --m_Size;
    ++m_Deleted;
    // With 128 buckets and 25 entries left, 125 is below 128, so the table halves to 64 and stops
    // there, as 125 is not below 64. The result is under half full, so the next insert does not
    // grow it straight back.
    if (m_BucketCount > kMinimumBuckets && m_Size * 5 < m_BucketCount)
    {
        std::size_t smaller = m_BucketCount / 2;
        while (smaller > kMinimumBuckets && m_Size * 5 < smaller)
            smaller /= 2;
        Rehash(smaller);
    }
    return true;
}

// The count must be a power of two and exceed the number of live entries, or the probe loop below
// would not end. The constructor also comes through here, with no old buckets to move.
void TextureIdMap::Rehash(std::size_t bucketCount)
{
    Bucket* old = m_Buckets;
    const std::size_t oldCount = m_BucketCount;
    m_Buckets = static_cast<Bucket*>(
        LabelledAlloc(bucketCount * sizeof(Bucket), alignof(Bucket), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__));
    m_BucketCount = bucketCount;
    for (std::size_t i = 0; i < bucketCount; ++i)
        m_Buckets[i] = Bucket{kEmptyKey, nullptr};
    m_Size = 0;
    m_Deleted = 0;
    for (std::size_t i = 0; i < oldCount; ++i)
    {
        if (old[i].key == kEmptyKey || old[i].key == kDeletedKey)
            continue;
        const std::size_t mask = m_BucketCount - 1;
        std::size_t index = HashID(old[i].key) & mask;
        for (std::size_t step = 1; m_Buckets[index].key != kEmptyKey; ++step)
            index = (index + step) & mask;
        // No comparison of keys is needed: the old table held each id once, and the new one has no
        // deleted buckets.
        m_Buckets[index] = old[i];
        ++m_Size;
    }
    LabelledFree(old, kMemGfxDevice);
}

void TextureIdMap::Initialize()
{
    if (s_Instance != nullptr)
        return;
    void* memory = LabelledAlloc(sizeof(TextureIdMap), alignof(TextureIdMap), kMemGfxDevice, kAllocateOptionNone,
                                 __FILE__, __LINE__);
    s_Instance = new (memory) TextureIdMap();
}

void TextureIdMap::Uninitialize()
{
    if (s_Instance == nullptr)
        return;
    // The object was built with placement new, so the destructor is called by hand to free the
    // buckets before the object's own memory goes.
    s_Instance->~TextureIdMap();
    LabelledFree(s_Instance, kMemGfxDevice);
    s_Instance = nullptr;
}

TextureIdMap* TextureIdMap::Get()
{
    return s_Instance;
}

void* TextureIdMap::QueryNativeTexture(TextureID id)
{
    return s_Instance != nullptr ? s_Instance->Find(id) : nullptr;
}

void TextureIdMap::UpdateTexture(TextureID id, void* value)
{
    if (s_Instance != nullptr)
        s_Instance->Insert(id, value);
}

void TextureIdMap::RemoveTexture(TextureID id)
{
    if (s_Instance != nullptr)
        s_Instance->Erase(id);
}
