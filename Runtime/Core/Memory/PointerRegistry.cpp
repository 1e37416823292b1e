#include "Runtime/Core/Memory/PointerRegistry.h"

#include <sys/mman.h>

namespace
{
struct Level3;
struct Level2;
struct Level1;
}

namespace
{
using Leaf = PointerRegistry::Leaf;
struct Level3
{
    std::atomic<Leaf*> child[32];
};
struct Level2
{
    std::atomic<Level3*> child[128];
};
struct Level1
{
    std::atomic<Level2*> child[128];
};

struct Index
{
    std::uint32_t key, i1, i2, i3, granule;
};

Index Split(const void* ptr)
{
    std::uint64_t a = reinterpret_cast<std::uintptr_t>(ptr);
    std::uint32_t low = std::uint32_t(a);
    return {std::uint32_t(a >> 32), (low >> 25) & 127, (low >> 18) & 127, (low >> 13) & 31, (low >> 4) & 511};
}

bool HasMarks(const Leaf* leaf)
{
    for (const auto& mark : leaf->marks)
        if (mark.load(std::memory_order_relaxed))
            return true;
    return false;
}

// Nodes come from slabs of pages of their own rather than from the system
// heap: a node placed among the heap's blocks would keep the blocks freed
// beside it from merging back, and turn every later allocation of their
// sizes into a search of the heap's free lists.
constexpr std::size_t kSlabBytes = 65536;
struct SlabHeader
{
    SlabHeader* next;
};
constexpr std::size_t kSlabHeaderBytes = 64;

// Cleared memory is a node with no marks and null children; fresh pages are
// cleared.
void* MapSlab()
{
    void* slab = mmap(nullptr, kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return slab == MAP_FAILED ? nullptr : slab;
}

constinit std::atomic<std::uint64_t> s_NextRegistryId{1};

class SpinLock
{
public:
    explicit SpinLock(std::atomic<bool>& flag) : m_Flag(flag)
    {
        while (m_Flag.exchange(true, std::memory_order_acquire))
            while (m_Flag.load(std::memory_order_relaxed))
                __builtin_ia32_pause();
    }
    ~SpinLock() { m_Flag.store(false, std::memory_order_release); }

private:
    std::atomic<bool>& m_Flag;
};
}

// Filled by the walks below, read by the inlined lookups of the header.
constinit thread_local PointerRegistry::CachedLeaf t_PointerRegistryLeaves[PointerRegistry::kCachedLeaves] = {};

template <class Node>
Node* PointerRegistry::NewNode()
{
    static_assert(sizeof(Node) <= kSlabBytes - kSlabHeaderBytes && alignof(Node) <= kSlabHeaderBytes);
    constexpr std::size_t bytes = (sizeof(Node) + 63) & ~std::size_t(63);
    if (m_SlabLeft < bytes)
    {
        void* slab = MapSlab();
        if (!slab)
            return nullptr;
        static_cast<SlabHeader*>(slab)->next = static_cast<SlabHeader*>(m_Slabs);
        m_Slabs = slab;
        m_SlabCursor = static_cast<char*>(slab) + kSlabHeaderBytes;
        m_SlabLeft = kSlabBytes - kSlabHeaderBytes;
    }
    Node* node = reinterpret_cast<Node*>(m_SlabCursor);
    m_SlabCursor += bytes;
    m_SlabLeft -= bytes;
    return node;
}

template <class Node>
bool PointerRegistry::PublishNode(Node*& node, std::atomic<Node*>& slot)
{
    if (node)
        return true;
    node = NewNode<Node>();
    if (!node)
        return false;
    slot.store(node, std::memory_order_release);
    return true;
}

struct PointerRegistry::Path
{
    Level1* l1;
    Level2* l2;
    Level3* l3;
    Leaf* leaf;
};

PointerRegistry::PointerRegistry(Region* regions, int regionCapacity)
    : m_Regions(regions)
    , m_RegionCapacity(regionCapacity)
    , m_Id(s_NextRegistryId.fetch_add(1))
    , m_CacheSalt(m_Id * 0x9E3779B97F4A7C15ull >> 58)
    , m_CacheTag(m_Id < (std::uint64_t(1) << (64 - kLeafKeyBits)) - 1 ? m_Id << kLeafKeyBits : ~std::uint64_t(0))
{
    for (int i = 0; i < m_RegionCapacity; ++i)
    {
        m_Regions[i].key.store(0);
        m_Regions[i].root.store(nullptr);
    }
}

PointerRegistry::~PointerRegistry()
{
    int count = m_RegionCount.load();
    for (int r = 0; r < count; ++r)
    {
        m_Regions[r].root.store(nullptr);
        m_Regions[r].key.store(0);
    }
    m_RegionCount.store(0);
    while (m_Slabs)
    {
        void* next = static_cast<SlabHeader*>(m_Slabs)->next;
        munmap(m_Slabs, kSlabBytes);
        m_Slabs = next;
    }
}

bool PointerRegistry::WalkPath(const void* ptr, Path& path) const
{
    Index x = Split(ptr);
    int count = m_RegionCount.load(std::memory_order_acquire);
    path = Path{};
    for (int r = 0; r < count; ++r)
    {
        if (m_Regions[r].key.load(std::memory_order_relaxed) == x.key)
        {
            path.l1 = static_cast<Level1*>(m_Regions[r].root.load(std::memory_order_acquire));
            break;
        }
    }
    if (!path.l1)
        return false;
    path.l2 = path.l1->child[x.i1].load(std::memory_order_acquire);
    if (!path.l2)
        return false;
    path.l3 = path.l2->child[x.i2].load(std::memory_order_acquire);
    if (!path.l3)
        return false;
    path.leaf = path.l3->child[x.i3].load(std::memory_order_acquire);
    return path.leaf != nullptr;
}

PointerRegistry::Leaf* PointerRegistry::CreatePath(const void* ptr, AddResult& result)
{
    SpinLock lock(m_Lock);
    Path path;
    if (WalkPath(ptr, path))
        return path.leaf;
    Index x = Split(ptr);
    if (!path.l1)
    {
        int count = m_RegionCount.load(std::memory_order_relaxed);
        if (count >= m_RegionCapacity)
        {
            result = AddResult::NoRegion;
            return nullptr;
        }
        path.l1 = NewNode<Level1>();
        if (!path.l1)
        {
            result = AddResult::NoMemory;
            return nullptr;
        }
        m_Regions[count].key.store(x.key, std::memory_order_relaxed);
        m_Regions[count].root.store(path.l1, std::memory_order_release);
        m_RegionCount.store(count + 1, std::memory_order_release);
    }
    // A node made here is published at once; if a deeper one then cannot be
    // made, the new nodes stay, empty and unbooked, for the next try.
    if (!PublishNode(path.l2, path.l1->child[x.i1]) || !PublishNode(path.l3, path.l2->child[x.i2]) ||
        !PublishNode(path.leaf, path.l3->child[x.i3]))
    {
        result = AddResult::NoMemory;
        return nullptr;
    }
    return path.leaf;
}

PointerRegistry::Leaf* PointerRegistry::FindLeafSlow(const void* ptr, bool create, AddResult* result) const
{
    const std::uint64_t leafKey = reinterpret_cast<std::uintptr_t>(ptr) >> 13;
    CachedLeaf& cached = CacheEntry(leafKey);
    Path path;
    Leaf* leaf = nullptr;
    if (WalkPath(ptr, path))
        leaf = path.leaf;
    else if (create)
        leaf = const_cast<PointerRegistry*>(this)->CreatePath(ptr, *result);
    if (leaf && m_CacheTag != ~std::uint64_t(0) && !(reinterpret_cast<std::uintptr_t>(ptr) & kUncachedBits))
        cached = CachedLeaf{m_CacheTag | leafKey, leaf};
    return leaf;
}

PointerRegistry::AddResult PointerRegistry::AddSlow(std::uintptr_t address)
{
    const void* ptr = reinterpret_cast<const void*>(address);
    if (address & 15)
        return AddResult::Unaligned;
    AddResult result = AddResult::Added;
    Leaf* leaf = FindLeafSlow(ptr, true, &result);
    if (!leaf)
        return result;
    leaf->marks[Split(ptr).granule].store(1, std::memory_order_release);
    return AddResult::Added;
}

bool PointerRegistry::RemoveSlow(const void* ptr)
{
    if (reinterpret_cast<std::uintptr_t>(ptr) & 15)
        return false;
    Leaf* leaf = FindLeafSlow(ptr, false, nullptr);
    return leaf && ClearMark(*leaf, ptr);
}

bool PointerRegistry::ContainsSlow(const void* ptr) const
{
    if (reinterpret_cast<std::uintptr_t>(ptr) & 15)
        return false;
    const Leaf* leaf = FindLeafSlow(ptr, false, nullptr);
    return leaf && leaf->marks[Split(ptr).granule].load(std::memory_order_acquire);
}

std::int64_t PointerRegistry::NodeBytes() const
{
    std::int64_t bytes = 0;
    int count = m_RegionCount.load(std::memory_order_acquire);
    for (int r = 0; r < count; ++r)
    {
        const Level1* l1 = static_cast<const Level1*>(m_Regions[r].root.load(std::memory_order_acquire));
        std::int64_t regionBytes = 0;
        for (const auto& c2 : l1->child)
        {
            const Level2* l2 = c2.load(std::memory_order_acquire);
            if (!l2)
                continue;
            std::int64_t l2Bytes = 0;
            for (const auto& c3 : l2->child)
            {
                const Level3* l3 = c3.load(std::memory_order_acquire);
                if (!l3)
                    continue;
                std::int64_t l3Bytes = 0;
                for (const auto& c : l3->child)
                {
                    const Leaf* leaf = c.load(std::memory_order_acquire);
                    if (leaf && HasMarks(leaf))
                        l3Bytes += kLeafNodeBytes;
                }
                if (l3Bytes)
                    l2Bytes += l3Bytes + kMiddleNodeBytes;
            }
            if (l2Bytes)
                regionBytes += l2Bytes + kUpperNodeBytes;
        }
        if (regionBytes)
            bytes += regionBytes + kUpperNodeBytes;
    }
    return bytes;
}
