#pragma once
// Exact record of live block addresses: one bit per 16-byte granule, kept in
// a four-level tree per 4 GB region (address bits 25-31, 18-24, 13-17, then
// a leaf of 16 words indexed by bits 9-12 whose bit is chosen by bits 4-8).
// Every node counts what is recorded beneath it.
// Nodes come from the low-level allocator when the first block beneath them is
// added and leave the tree when their count returns to 0 (the last emptied
// leaf only once another leaf is used); a few emptied nodes
// of each kind are kept for reuse (an emptied node is all zero), so that one
// block allocated and freed over and over does not create and free a whole
// path each time. Not synchronised: the owning allocator locks around every
// call.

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
        std::uint32_t key;
        std::uint32_t used;
        void* root;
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
    // nodeBytes grows by the bytes of the nodes created for it.
    AddResult Add(const void* ptr, std::int64_t& nodeBytes);
    // False when the address is not recorded; nodeBytes shrinks by the bytes
    // of the nodes freed.
    bool Remove(const void* ptr, std::int64_t& nodeBytes);
    bool Contains(const void* ptr) const;

private:
    enum NodeKind
    {
        kLevel1,
        kLevel2,
        kLevel3,
        kLeaf,
        kNodeKindCount,
    };
    static constexpr int kSpareNodes = 4;

    int FindRegion(std::uint32_t key) const;
    void* NewNode(NodeKind kind);
    void FreeNode(NodeKind kind, void* node);
    void FreeTree(void* root);
    // Frees the parked leaf and every node it leaves empty.
    void ReleaseParkedLeaf();

    Region* m_Regions;
    int m_RegionCapacity;
    mutable int m_LastRegion = 0;
    // The path to the leaf used last: consecutive blocks mostly share a leaf,
    // and walking four dependent levels is the main cost of a lookup. Any
    // node leaving the tree clears it.
    struct PathCache
    {
        std::uint64_t leafKey = ~std::uint64_t(0); // address >> 13
        int region = -1;
        void* nodes[kNodeKindCount] = {};
    };
    mutable PathCache m_Cache;
    // The cached leaf emptied but is kept linked until another leaf is
    // needed: a block allocated and freed over and over in one place would
    // otherwise free and rebuild its path every time. It is booked as freed.
    bool m_LeafParked = false;
    std::int64_t m_ParkedBytes = 0;
    void* m_SpareNodes[kNodeKindCount][kSpareNodes] = {};
    int m_SpareCount[kNodeKindCount] = {};
};
