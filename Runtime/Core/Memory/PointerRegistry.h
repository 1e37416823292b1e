#pragma once
// Exact record of live block addresses: one mark per 16-byte granule, kept in
// a four-level tree per 4 GB region (address bits 25-31, 18-24, 13-17, then
// a leaf for bits 4-12). The owners book each node that has a block beneath
// it at the record's nominal node sizes (NodeBytes, counted when read).
//
// Any thread, without a lock on the common path: a granule's mark is a byte
// of its own, so recording and forgetting a block are plain atomic stores that
// never touch another block's mark, and a lock is taken only where a node or a
// region appears. A node, once published, stays linked until the registry
// goes: an emptied node is no longer booked and is used again when a block
// lands beneath it, so no thread can ever hold a node that was taken away.
// Each thread keeps the leaf it used last per registry, so consecutive blocks
// mostly skip the walk down the tree.

#include <atomic>
#include <cstddef>
#include <cstdint>

class PointerRegistry
{
public:
    // Bytes of one node of each kind, booked by owners as overhead.
    static constexpr std::int64_t kUpperNodeBytes = 1032;
    static constexpr std::int64_t kMiddleNodeBytes = 264;
    static constexpr std::int64_t kLeafNodeBytes = 136;

    struct Region
    {
        std::atomic<std::uint32_t> key{0};
        std::atomic<void*> root{nullptr}; // published after key; null while the slot is free
    };

    // regions: storage for up to regionCapacity distinct 4 GB regions, owned by
    // the caller and outliving the registry.
    PointerRegistry(Region* regions, int regionCapacity);
    ~PointerRegistry();
    PointerRegistry(const PointerRegistry&) = delete;
    PointerRegistry& operator=(const PointerRegistry&) = delete;

    enum class AddResult
    {
        Added,
        NoRegion,  // the address lies in one region more than the capacity
        NoMemory,  // a node could not be allocated
        Unaligned, // not on a 16-byte boundary; never recorded
    };
    AddResult Add(const void* ptr)
    {
        Leaf* leaf = CachedLeafOf(ptr);
        if (!leaf) [[unlikely]]
            return AddSlow(reinterpret_cast<std::uintptr_t>(ptr));
        // Release: a thread that learns of the block learns of its mark too.
        leaf->marks[Granule(ptr)].store(1, std::memory_order_release);
        return AddResult::Added;
    }
    // False when the address is not recorded. One block is removed by one
    // thread at a time (its owner frees it once).
    bool Remove(const void* ptr)
    {
        Leaf* leaf = CachedLeafOf(ptr);
        if (leaf) [[likely]]
            return ClearMark(*leaf, ptr);
        return RemoveSlow(ptr);
    }
    // Remove through the calling thread's cached leaf only: false when the
    // address is not recorded or its leaf is not cached (Remove then decides).
    bool RemoveIfCached(const void* ptr)
    {
        Leaf* leaf = CachedLeafOf(ptr);
        return leaf && ClearMark(*leaf, ptr);
    }
    // Add through the calling thread's cached leaf only: false when its leaf
    // is not cached (Add then decides).
    bool AddIfCached(const void* ptr)
    {
        Leaf* leaf = CachedLeafOf(ptr);
        if (!leaf)
            return false;
        leaf->marks[Granule(ptr)].store(1, std::memory_order_release);
        return true;
    }
    bool Contains(const void* ptr) const
    {
        // Blocks start on 16-byte boundaries; any other address is inside one.
        const Leaf* leaf = CachedLeafOf(ptr);
        return leaf ? leaf->marks[Granule(ptr)].load(std::memory_order_acquire) != 0 : ContainsSlow(ptr);
    }
    // The nominal bytes of the nodes that have a block beneath them: per
    // region the first two levels, and the third level and leaf nodes, at the
    // sizes above. Exact whenever no block is added or removed meanwhile.
    std::int64_t NodeBytes() const;

    // The last level of the tree: a mark per 16-byte granule of 8 KB.
    struct Leaf
    {
        std::atomic<std::uint8_t> marks[512]; // 1 where a recorded block starts
    };
    // The leaves each thread used last, direct-mapped by registry and address.
    // The tag is the registry's cache tag with the address >> 13 in its low
    // kLeafKeyBits bits, so one comparison checks both.
    struct CachedLeaf
    {
        std::uint64_t tag;
        Leaf* leaf;
    };
    static constexpr int kCachedLeaves = 64;
    // Addresses up to 2^53 are cached (all a heap hands out); others always
    // walk the tree.
    static constexpr int kLeafKeyBits = 40;
    static constexpr std::uintptr_t kUncachedBits = 15 | ~((std::uintptr_t(1) << (kLeafKeyBits + 13)) - 1);

private:
    struct Path;
    static std::uint32_t Granule(const void* ptr) { return (reinterpret_cast<std::uintptr_t>(ptr) >> 4) & 511; }
    CachedLeaf& CacheEntry(std::uint64_t leafKey) const;
    // The calling thread's cached leaf for a 16-byte aligned address; null
    // when it has none (or the address is not aligned or not cached).
    Leaf* CachedLeafOf(const void* ptr) const;
    static bool ClearMark(Leaf& leaf, const void* ptr)
    {
        std::atomic<std::uint8_t>& mark = leaf.marks[Granule(ptr)];
        if (!mark.load(std::memory_order_acquire)) [[unlikely]]
            return false;
        mark.store(0, std::memory_order_release);
        return true;
    }
    // Takes the address as a number: the memory behind it, which a fresh
    // block leaves uninitialised, is never read.
    AddResult AddSlow(std::uintptr_t address);
    bool RemoveSlow(const void* ptr);
    bool ContainsSlow(const void* ptr) const;
    // The leaf for the address, walking the tree; with create, the missing
    // nodes on its path are made (under the lock). Null with result set when
    // there is none. Fills the calling thread's cache.
    Leaf* FindLeafSlow(const void* ptr, bool create, AddResult* result) const;
    bool WalkPath(const void* ptr, Path& path) const;
    Leaf* CreatePath(const void* ptr, AddResult& result);
    // A cleared node from the registry's slabs; under m_Lock.
    template <class Node>
    Node* NewNode();
    // Makes the node when node is null and links it into slot; false when no
    // memory was left for it.
    template <class Node>
    bool PublishNode(Node*& node, std::atomic<Node*>& slot);

    Region* m_Regions;
    int m_RegionCapacity;
    std::atomic<int> m_RegionCount{0};
    // Tells this registry's entries apart in the threads' leaf caches, where
    // an address could be reused by another registry later.
    std::uint64_t m_Id;
    // Spreads the registries over the cache; from m_Id, kept to spare the
    // lookups a multiplication.
    std::uint64_t m_CacheSalt;
    // m_Id above the leaf key bits; all ones, which no entry holds, for a
    // registry whose id does not fit: that one never uses the cache.
    std::uint64_t m_CacheTag;
    // Taken only to create nodes and regions.
    std::atomic<bool> m_Lock{false};
    // The slabs the nodes are carved from, linked through their first word,
    // and the uncarved rest of the newest; under m_Lock.
    void* m_Slabs = nullptr;
    char* m_SlabCursor = nullptr;
    std::size_t m_SlabLeft = 0;
};

// The engine is linked into executables only, so its thread-locals sit at a
// fixed offset from the thread pointer.
extern constinit thread_local PointerRegistry::CachedLeaf t_PointerRegistryLeaves[PointerRegistry::kCachedLeaves]
    __attribute__((tls_model("local-exec")));

inline PointerRegistry::CachedLeaf& PointerRegistry::CacheEntry(std::uint64_t leafKey) const
{
    return t_PointerRegistryLeaves[(leafKey ^ m_CacheSalt) & (kCachedLeaves - 1)];
}

inline PointerRegistry::Leaf* PointerRegistry::CachedLeafOf(const void* ptr) const
{
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(ptr);
    if (address & kUncachedBits)
        return nullptr;
    const CachedLeaf& cached = CacheEntry(address >> 13);
    if (cached.tag != (m_CacheTag | (address >> 13)))
        return nullptr;
    // An entry is only ever filled with a leaf, and no registry's tag equals
    // an entry never filled: a match needs no second test.
    Leaf* leaf = cached.leaf;
    if (!leaf)
        __builtin_unreachable();
    return leaf;
}
