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

template <class T>
T* NewNode()
{
    return static_cast<T*>(LowLevelAllocator::Calloc(1, sizeof(T)));
}

void FreeTree(Level1* l1)
{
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
            FreeTree(static_cast<Level1*>(m_Regions[i].root));
        m_Regions[i] = Region{0, 0, nullptr};
    }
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
    int r = FindRegion(p.key);
    bool newRoot = r < 0;
    if (newRoot)
    {
        for (int i = 0; i < m_RegionCapacity && r < 0; ++i)
            if (!m_Regions[i].used)
                r = i;
        if (r < 0)
            return AddResult::NoRegion;
        Level1* root = NewNode<Level1>();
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
        l2 = NewNode<Level2>();
    Level3** l3Slot = l2 ? &l2->child[p.i2] : nullptr;
    bool newL3 = l3Slot && !*l3Slot;
    if (newL3)
        *l3Slot = NewNode<Level3>();
    Leaf** leafSlot = l3Slot && *l3Slot ? &(*l3Slot)->child[p.i3] : nullptr;
    bool newLeaf = leafSlot && !*leafSlot;
    if (newLeaf)
        *leafSlot = NewNode<Leaf>();
    if (!leafSlot || !*leafSlot)
    {
        if (newL3 && *l3Slot)
        {
            LowLevelAllocator::Free(*l3Slot);
            *l3Slot = nullptr;
        }
        if (newL2 && l2)
        {
            LowLevelAllocator::Free(l2);
            l2 = nullptr;
        }
        if (newRoot)
        {
            LowLevelAllocator::Free(l1);
            m_Regions[r] = Region{0, 0, nullptr};
        }
        return AddResult::NoMemory;
    }
    nodeBytes += (newRoot ? kUpperNodeBytes : 0) + (newL2 ? kUpperNodeBytes : 0) + (newL3 ? kMiddleNodeBytes : 0) +
                 (newLeaf ? kLeafNodeBytes : 0);

    Level3* l3 = *l3Slot;
    Leaf* leaf = *leafSlot;
    std::uint64_t mask = std::uint64_t(1) << p.bit;
    if (!(leaf->words[p.word] & mask))
    {
        leaf->words[p.word] |= mask;
        leaf->count++;
        l3->count++;
        l2->count++;
        l1->count++;
    }
    return AddResult::Added;
}

bool PointerRegistry::Remove(const void* ptr, std::int64_t& nodeBytes)
{
    if (reinterpret_cast<std::uintptr_t>(ptr) & 15)
        return false;
    Path p = Split(ptr);
    int r = FindRegion(p.key);
    if (r < 0)
        return false;
    Level1* l1 = static_cast<Level1*>(m_Regions[r].root);
    Level2* l2 = l1->child[p.i1];
    Level3* l3 = l2 ? l2->child[p.i2] : nullptr;
    Leaf* leaf = l3 ? l3->child[p.i3] : nullptr;
    std::uint64_t mask = std::uint64_t(1) << p.bit;
    if (!leaf || !(leaf->words[p.word] & mask))
        return false;

    leaf->words[p.word] &= ~mask;
    if (--leaf->count == 0)
    {
        LowLevelAllocator::Free(leaf);
        l3->child[p.i3] = nullptr;
        nodeBytes -= kLeafNodeBytes;
    }
    if (--l3->count == 0)
    {
        LowLevelAllocator::Free(l3);
        l2->child[p.i2] = nullptr;
        nodeBytes -= kMiddleNodeBytes;
    }
    if (--l2->count == 0)
    {
        LowLevelAllocator::Free(l2);
        l1->child[p.i1] = nullptr;
        nodeBytes -= kUpperNodeBytes;
    }
    if (--l1->count == 0)
    {
        LowLevelAllocator::Free(l1);
        m_Regions[r] = Region{0, 0, nullptr};
        nodeBytes -= kUpperNodeBytes;
    }
    return true;
}

bool PointerRegistry::Contains(const void* ptr) const
{
    // Blocks start on 16-byte boundaries; any other address is inside one.
    if (reinterpret_cast<std::uintptr_t>(ptr) & 15)
        return false;
    Path p = Split(ptr);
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
