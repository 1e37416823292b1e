#include "Runtime/Core/Memory/PointerRegistry.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"

namespace
{
struct Leaf
{
    std::uint64_t count;
    std::uint64_t words[16]; // the low 32 bits of each word are used
};
struct Level3
{
    std::uint64_t count;
    Leaf* child[32];
};
struct Level2
{
    std::uint64_t count;
    Level3* child[128];
};
struct Level1
{
    std::uint64_t count;
    Level2* child[128];
};
static_assert(sizeof(Level1) == PointerRegistry::kUpperNodeBytes);
static_assert(sizeof(Level2) == PointerRegistry::kUpperNodeBytes);
static_assert(sizeof(Level3) == PointerRegistry::kMiddleNodeBytes);
static_assert(sizeof(Leaf) == PointerRegistry::kLeafNodeBytes);

struct Path
{
    std::uint32_t key, i1, i2, i3, word, bit;
};

Path Split(const void* ptr)
{
    std::uint64_t a = reinterpret_cast<std::uintptr_t>(ptr);
    std::uint32_t low = std::uint32_t(a);
    return {std::uint32_t(a >> 32), (low >> 25) & 127, (low >> 18) & 127, (low >> 13) & 31, (low >> 9) & 15, (low >> 4) & 31};
}

constexpr std::size_t kNodeBytes[] = {sizeof(Level1), sizeof(Level2), sizeof(Level3), sizeof(Leaf)};
}

PointerRegistry::PointerRegistry(Region* regions, int regionCapacity)
    : m_Regions(regions)
    , m_RegionCapacity(regionCapacity)
{
    for (int i = 0; i < m_RegionCapacity; ++i)
        m_Regions[i] = Region{0, 0, nullptr};
}

PointerRegistry::~PointerRegistry()
{
    for (int i = 0; i < m_RegionCapacity; ++i)
    {
        if (m_Regions[i].used)
            FreeTree(m_Regions[i].root);
        m_Regions[i] = Region{0, 0, nullptr};
    }
    for (int kind = 0; kind < kNodeKindCount; ++kind)
    {
        for (int i = 0; i < m_SpareCount[kind]; ++i)
            LowLevelAllocator::Free(m_SpareNodes[kind][i]);
        m_SpareCount[kind] = 0;
    }
}

void* PointerRegistry::NewNode(NodeKind kind)
{
    if (m_SpareCount[kind] > 0)
        return m_SpareNodes[kind][--m_SpareCount[kind]];
    return LowLevelAllocator::Calloc(1, kNodeBytes[kind]);
}

void PointerRegistry::FreeNode(NodeKind kind, void* node)
{
    m_Cache = PathCache();
    // Only emptied nodes come here, and an emptied node is all zero.
    if (m_SpareCount[kind] < kSpareNodes)
        m_SpareNodes[kind][m_SpareCount[kind]++] = node;
    else
        LowLevelAllocator::Free(node);
}

void PointerRegistry::FreeTree(void* root)
{
    Level1* l1 = static_cast<Level1*>(root);
    for (Level2* l2 : l1->child)
    {
        if (!l2)
            continue;
        for (Level3* l3 : l2->child)
        {
            if (!l3)
                continue;
            for (Leaf* leaf : l3->child)
                LowLevelAllocator::Free(leaf);
            LowLevelAllocator::Free(l3);
        }
        LowLevelAllocator::Free(l2);
    }
    LowLevelAllocator::Free(l1);
}

int PointerRegistry::FindRegion(std::uint32_t key) const
{
    // Most lookups hit the region of the previous one.
    const Region& last = m_Regions[m_LastRegion];
    if (last.used && last.key == key)
        return m_LastRegion;
    for (int i = 0; i < m_RegionCapacity; ++i)
    {
        if (m_Regions[i].used && m_Regions[i].key == key)
        {
            m_LastRegion = i;
            return i;
        }
    }
    return -1;
}

PointerRegistry::AddResult PointerRegistry::Add(const void* ptr, std::int64_t& nodeBytes)
{
    if (reinterpret_cast<std::uintptr_t>(ptr) & 15)
        return AddResult::Unaligned;
    Path p = Split(ptr);
    const std::uint64_t leafKey = reinterpret_cast<std::uintptr_t>(ptr) >> 13;
    if (leafKey == m_Cache.leafKey)
    {
        Leaf* leaf = static_cast<Leaf*>(m_Cache.nodes[kLeaf]);
        if (m_LeafParked)
        {
            m_LeafParked = false;
            nodeBytes += m_ParkedBytes;
        }
        std::uint64_t mask = std::uint64_t(1) << p.bit;
        if (!(leaf->words[p.word] & mask))
        {
            leaf->words[p.word] |= mask;
            leaf->count++;
        }
        return AddResult::Added;
    }
    ReleaseParkedLeaf();
    int r = FindRegion(p.key);
    bool newRoot = r < 0;
    if (newRoot)
    {
        for (int i = 0; i < m_RegionCapacity && r < 0; ++i)
            if (!m_Regions[i].used)
                r = i;
        if (r < 0)
            return AddResult::NoRegion;
        Level1* root = static_cast<Level1*>(NewNode(kLevel1));
        if (!root)
            return AddResult::NoMemory;
        m_Regions[r] = Region{p.key, 1, root};
        m_LastRegion = r;
    }
    Level1* l1 = static_cast<Level1*>(m_Regions[r].root);

    // Create the missing nodes first, so that a failure can free the new,
    // still empty ones and leave the tree as it was.
    Level2*& l2 = l1->child[p.i1];
    bool newL2 = !l2;
    if (newL2)
        l2 = static_cast<Level2*>(NewNode(kLevel2));
    Level3** l3Slot = l2 ? &l2->child[p.i2] : nullptr;
    bool newL3 = l3Slot && !*l3Slot;
    if (newL3)
        *l3Slot = static_cast<Level3*>(NewNode(kLevel3));
    Leaf** leafSlot = l3Slot && *l3Slot ? &(*l3Slot)->child[p.i3] : nullptr;
    bool newLeaf = leafSlot && !*leafSlot;
    if (newLeaf)
        *leafSlot = static_cast<Leaf*>(NewNode(kLeaf));
    if (!leafSlot || !*leafSlot)
    {
        if (newL3 && *l3Slot)
        {
            FreeNode(kLevel3, *l3Slot);
            *l3Slot = nullptr;
        }
        if (newL2 && l2)
        {
            FreeNode(kLevel2, l2);
            l2 = nullptr;
        }
        if (newRoot)
        {
            FreeNode(kLevel1, l1);
            m_Regions[r] = Region{0, 0, nullptr};
        }
        return AddResult::NoMemory;
    }
    nodeBytes += (newRoot ? kUpperNodeBytes : 0) + (newL2 ? kUpperNodeBytes : 0) + (newL3 ? kMiddleNodeBytes : 0) +
                 (newLeaf ? kLeafNodeBytes : 0);

    Level3* l3 = *l3Slot;
    Leaf* leaf = *leafSlot;
    // A node counts what lies directly beneath it (children, or bits in a
    // leaf), so it empties exactly when no block is recorded beneath it, and
    // a block added or removed touches only the counts that change.
    l1->count += newL2;
    l2->count += newL3;
    l3->count += newLeaf;
    std::uint64_t mask = std::uint64_t(1) << p.bit;
    if (!(leaf->words[p.word] & mask))
    {
        leaf->words[p.word] |= mask;
        leaf->count++;
    }
    m_Cache.leafKey = leafKey;
    m_Cache.region = r;
    m_Cache.nodes[kLevel1] = l1;
    m_Cache.nodes[kLevel2] = l2;
    m_Cache.nodes[kLevel3] = l3;
    m_Cache.nodes[kLeaf] = leaf;
    return AddResult::Added;
}

bool PointerRegistry::Remove(const void* ptr, std::int64_t& nodeBytes)
{
    if (reinterpret_cast<std::uintptr_t>(ptr) & 15)
        return false;
    Path p = Split(ptr);
    const std::uint64_t leafKey = reinterpret_cast<std::uintptr_t>(ptr) >> 13;
    if (leafKey != m_Cache.leafKey)
    {
        ReleaseParkedLeaf();
        int r = FindRegion(p.key);
        if (r < 0)
            return false;
        Level1* l1 = static_cast<Level1*>(m_Regions[r].root);
        Level2* l2 = l1->child[p.i1];
        Level3* l3 = l2 ? l2->child[p.i2] : nullptr;
        Leaf* leaf = l3 ? l3->child[p.i3] : nullptr;
        if (!leaf)
            return false;
        m_Cache.leafKey = leafKey;
        m_Cache.region = r;
        m_Cache.nodes[kLevel1] = l1;
        m_Cache.nodes[kLevel2] = l2;
        m_Cache.nodes[kLevel3] = l3;
        m_Cache.nodes[kLeaf] = leaf;
    }
    Leaf* leaf = static_cast<Leaf*>(m_Cache.nodes[kLeaf]);
    std::uint64_t mask = std::uint64_t(1) << p.bit;
    if (!(leaf->words[p.word] & mask))
        return false;
    leaf->words[p.word] &= ~mask;
    if (--leaf->count == 0)
    {
        // Booked now as the nodes that its release will free.
        const Level1* l1 = static_cast<const Level1*>(m_Cache.nodes[kLevel1]);
        const Level2* l2 = static_cast<const Level2*>(m_Cache.nodes[kLevel2]);
        const Level3* l3 = static_cast<const Level3*>(m_Cache.nodes[kLevel3]);
        std::int64_t bytes = kLeafNodeBytes;
        if (l3->count == 1)
        {
            bytes += kMiddleNodeBytes;
            if (l2->count == 1)
            {
                bytes += kUpperNodeBytes;
                if (l1->count == 1)
                    bytes += kUpperNodeBytes;
            }
        }
        m_LeafParked = true;
        m_ParkedBytes = bytes;
        nodeBytes -= bytes;
    }
    return true;
}

void PointerRegistry::ReleaseParkedLeaf()
{
    if (!m_LeafParked)
        return;
    // Nothing changed in the tree since the leaf was parked, so exactly the
    // nodes booked then are freed now.
    m_LeafParked = false;
    PathCache path = m_Cache;
    std::uint64_t key = path.leafKey;
    std::uint32_t i3 = key & 31, i2 = (key >> 5) & 127, i1 = (key >> 12) & 127;
    Level1* l1 = static_cast<Level1*>(path.nodes[kLevel1]);
    Level2* l2 = static_cast<Level2*>(path.nodes[kLevel2]);
    Level3* l3 = static_cast<Level3*>(path.nodes[kLevel3]);
    FreeNode(kLeaf, path.nodes[kLeaf]);
    l3->child[i3] = nullptr;
    if (--l3->count != 0)
        return;
    FreeNode(kLevel3, l3);
    l2->child[i2] = nullptr;
    if (--l2->count != 0)
        return;
    FreeNode(kLevel2, l2);
    l1->child[i1] = nullptr;
    if (--l1->count != 0)
        return;
    FreeNode(kLevel1, l1);
    m_Regions[path.region] = Region{0, 0, nullptr};
}

bool PointerRegistry::Contains(const void* ptr) const
{
    // Blocks start on 16-byte boundaries; any other address is inside one.
    if (reinterpret_cast<std::uintptr_t>(ptr) & 15)
        return false;
    Path p = Split(ptr);
    if ((reinterpret_cast<std::uintptr_t>(ptr) >> 13) == m_Cache.leafKey)
        return (static_cast<const Leaf*>(m_Cache.nodes[kLeaf])->words[p.word] >> p.bit) & 1;
    int r = FindRegion(p.key);
    if (r < 0)
        return false;
    const Level1* l1 = static_cast<const Level1*>(m_Regions[r].root);
    const Level2* l2 = l1->child[p.i1];
    if (!l2)
        return false;
    const Level3* l3 = l2->child[p.i2];
    if (!l3)
        return false;
    const Leaf* leaf = l3->child[p.i3];
    return leaf && (leaf->words[p.word] >> p.bit) & 1;
}
