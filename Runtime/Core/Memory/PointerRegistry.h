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
    AddResult Add(const void* ptr);
    // False when the address is not recorded. One block is removed by one
    // thread at a time (its owner frees it once).
    bool Remove(const void* ptr);
    bool Contains(const void* ptr) const;
    // The nominal bytes of the nodes that have a block beneath them: per
    // region the first two levels, and the third level and leaf nodes, at the
    // sizes above. Exact whenever no block is added or removed meanwhile.
    std::int64_t NodeBytes() const;

    // Nodes of the tree (defined with the registry's code).
    struct Leaf;

private:
    struct Path;
    // The leaf for the address; with create, the missing nodes on its path
    // are made (under the lock). Null with result set when there is none.
    Leaf* FindLeaf(const void* ptr, bool create, AddResult* result) const;
    [[gnu::noinline]] Leaf* FindLeafSlow(const void* ptr, bool create, AddResult* result) const;
    bool WalkPath(const void* ptr, Path& path) const;
    Leaf* CreatePath(const void* ptr, AddResult& result);

    Region* m_Regions;
    int m_RegionCapacity;
    std::atomic<int> m_RegionCount{0};
    // Tells this registry's entries apart in the threads' leaf caches, where
    // an address could be reused by another registry later.
    std::uint64_t m_Id;
    // Taken only to create nodes and regions.
    std::atomic<bool> m_Lock{false};
};
