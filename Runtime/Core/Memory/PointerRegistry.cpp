/*
 * Covers what the header's inline paths leave over: regions beyond the first two, pages not yet
 * flagged, and the mapping and unmapping of regions. AddSlow looks the region up, has CreateRegion
 * map it under the lock if absent, then sets the page flag and the mark. Lookups take no lock;
 * they rely on a region's marks and key being stored before the count that exposes them. NodeBytes
 * reads flags and marks back to size the nominal tree.
 */
#include "Runtime/Core/Memory/PointerRegistry.h"

#include <sys/mman.h>

namespace
{
class SpinLock
{
public:
    explicit SpinLock(std::atomic<bool>& flag) : m_Flag(flag)
    {
        // The inner loop waits on plain loads, so that waiting threads do not keep pulling the
        // cache line away from the holder.
        while (m_Flag.exchange(true, std::memory_order_acquire))
            while (m_Flag.load(std::memory_order_relaxed))
                __builtin_ia32_pause();
    }
    ~SpinLock() { m_Flag.store(false, std::memory_order_release); }

private:
    std::atomic<bool>& m_Flag;
};

// The nominal tree's spans of address, as shifts.
constexpr int kLeafShift = 13;   // a leaf: 8 KB
constexpr int kMiddleShift = 18; // a third-level node: 256 KB
constexpr int kUpperShift = 25;  // a second-level node: 32 MB
// One mark per 16 bytes: 8 KB / 16 = 512.
constexpr std::size_t kLeafMarks = std::size_t(1) << (kLeafShift - 4);

bool HasMarks(const std::atomic<std::uint8_t>* marks)
{
    for (std::size_t i = 0; i < kLeafMarks; ++i)
        if (marks[i].load(std::memory_order_relaxed))
            return true;
    return false;
}
}

PointerRegistry::PointerRegistry(Region* regions, int regionCapacity)
    : m_Regions(regions)
    , m_RegionCapacity(regionCapacity)
{
    for (int i = 0; i < m_RegionCapacity; ++i)
    {
        m_Regions[i].key.store(kNoRegion);
        m_Regions[i].marks.store(nullptr);
    }
}

PointerRegistry::~PointerRegistry()
{
    // Keys and count are reset before the unmapping, so that a later lookup finds no region
    // instead of unmapped marks.
    for (FastRegion& fast : m_Fast)
    {
        fast.key.store(kNoRegion);
        fast.marks.store(nullptr);
    }
    int count = m_RegionCount.load();
    m_RegionCount.store(0);
    for (int r = 0; r < count; ++r)
    {
        std::atomic<std::uint8_t>* marks = m_Regions[r].marks.load();
        m_Regions[r].key.store(kNoRegion);
        m_Regions[r].marks.store(nullptr);
        munmap(PageFlags(marks), kFlagBytes + kMarkBytes);
    }
}

std::atomic<std::uint8_t>* PointerRegistry::FindMarks(std::uint64_t key) const
{
    int count = m_RegionCount.load(std::memory_order_acquire);
    for (int r = 0; r < count; ++r)
        if (m_Regions[r].key.load(std::memory_order_relaxed) == key)
            return m_Regions[r].marks.load(std::memory_order_relaxed);
    return nullptr;
}

std::atomic<std::uint8_t>* PointerRegistry::CreateRegion(std::uint64_t key, AddResult& result)
{
    SpinLock lock(m_Lock);
    // Another thread may have made the region between the caller's search and the lock; a second
    // one for the same key would split its marks.
    if (std::atomic<std::uint8_t>* marks = FindMarks(key))
        return marks;
    int count = m_RegionCount.load(std::memory_order_relaxed);
    if (count >= m_RegionCapacity)
    {
        result = AddResult::NoRegion;
        return nullptr;
    }
    // Address space only: the system gives pages, cleared, where marks are
    // written, and nothing is charged for the rest.
    void* reserved = mmap(nullptr, kFlagBytes + kMarkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED)
    {
        result = AddResult::NoMemory;
        return nullptr;
    }
    auto* marks = static_cast<std::atomic<std::uint8_t>*>(reserved) + kFlagBytes;
    // The count's release store below publishes this entry: FindMarks loads the count with acquire
    // and may then read key and marks relaxed.
    m_Regions[count].marks.store(marks, std::memory_order_relaxed);
    m_Regions[count].key.store(key, std::memory_order_relaxed);
    m_RegionCount.store(count + 1, std::memory_order_release);
    if (count < 2)
    {
        // Marks before key: FastMarks takes a matching key with null marks to be impossible.
        m_Fast[count].marks.store(marks, std::memory_order_relaxed);
        m_Fast[count].key.store(key, std::memory_order_release);
    }
    return marks;
}

PointerRegistry::AddResult PointerRegistry::AddSlow(std::uintptr_t address)
{
    // The shift by 4 further down drops the low bits, so 0x1008 would set the mark that belongs to
    // 0x1000.
    if (address & 15)
        return AddResult::Unaligned;
    // For address 0x712345670 the key is 0x7, the flag index 0x1234 and the mark index 0x1234567.
    const std::uint64_t key = address >> 32;
    AddResult result = AddResult::Added;
    std::atomic<std::uint8_t>* marks = FindMarks(key);
    if (!marks)
        marks = CreateRegion(key, result);
    if (!marks)
        return result;
    // The flag first: a count that finds the mark finds its flag set.
    std::atomic<std::uint8_t>& flag = PageFlags(marks)[std::uint32_t(address) >> kPageShift];
    // Tested first, so that a page already flagged costs no write to a cache line other threads
    // read.
    if (!flag.load(std::memory_order_relaxed))
        flag.store(1, std::memory_order_release);
    marks[std::uint32_t(address) >> 4].store(1, std::memory_order_release);
    return AddResult::Added;
}

bool PointerRegistry::RemoveSlow(std::uintptr_t address)
{
    // Remove has already turned away unaligned addresses, which would otherwise clear the mark of
    // the boundary below them.
    std::atomic<std::uint8_t>* marks = FindMarks(address >> 32);
    return marks && ClearMark(marks[std::uint32_t(address) >> 4]);
}

// One block alone counts as leaf 136 + middle 264 + upper 1,032 + the region's top node 1,032 =
// 2,464 bytes. A second block in the same 8 KB adds nothing; one in another leaf of the same 256
// KB adds 136.
std::int64_t PointerRegistry::NodeBytes() const
{
    static_assert(kUpperShift > kMiddleShift && kMiddleShift > kPageShift && kPageShift > kLeafShift);
    constexpr std::uint64_t kFlagsPerMiddle = std::uint64_t(1) << (kMiddleShift - kPageShift);
    constexpr std::uint64_t kMiddlesPerUpper = std::uint64_t(1) << (kUpperShift - kMiddleShift);
    constexpr std::uint64_t kUppers = std::uint64_t(1) << (32 - kUpperShift);
    constexpr std::uint64_t kLeavesPerPage = std::uint64_t(1) << (kPageShift - kLeafShift);
    std::int64_t bytes = 0;
    int count = m_RegionCount.load(std::memory_order_acquire);
    for (int r = 0; r < count; ++r)
    {
        const std::atomic<std::uint8_t>* marks = m_Regions[r].marks.load(std::memory_order_relaxed);
        const std::atomic<std::uint8_t>* flags = marks - kFlagBytes;
        std::int64_t regionBytes = 0;
        for (std::uint64_t upper = 0; upper < kUppers; ++upper)
        {
            std::int64_t upperBytes = 0;
            for (std::uint64_t middle = upper * kMiddlesPerUpper; middle < (upper + 1) * kMiddlesPerUpper; ++middle)
            {
                std::int64_t middleBytes = 0;
                for (std::uint64_t page = middle * kFlagsPerMiddle; page < (middle + 1) * kFlagsPerMiddle; ++page)
                {
                    // Removing a block leaves its page's flag set, so the flag only says where to
                    // look; HasMarks decides whether a leaf still counts.
                    if (!flags[page].load(std::memory_order_acquire))
                        continue;
                    for (std::uint64_t leaf = page * kLeavesPerPage; leaf < (page + 1) * kLeavesPerPage; ++leaf)
                        if (HasMarks(marks + leaf * kLeafMarks))
                            middleBytes += kLeafNodeBytes;
                }
                if (middleBytes)
                    upperBytes += middleBytes + kMiddleNodeBytes;
            }
            if (upperBytes)
                regionBytes += upperBytes + kUpperNodeBytes;
        }
        if (regionBytes)
            bytes += regionBytes + kUpperNodeBytes;
    }
    return bytes;
}
