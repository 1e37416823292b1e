#pragma once
// Exact record of live block addresses: one mark byte per 16-byte granule of
// each 4 GB region that holds a block, found by address arithmetic. A region's
// marks are reserved whole when its first block arrives and filled in by the
// system page by page as blocks land, so only the touched parts take memory.
// Beside them, one flag per 64 KB of the region says that marks may stand
// there, so that what the record books can be counted without a look at the
// untouched rest.
//
// The owners book the four-level tree a record of this kind is sized by
// (address bits 25-31, 18-24, 13-17, then a leaf for bits 4-12): each node
// that would have a block beneath it, at the nominal node sizes (NodeBytes,
// counted when read).
//
// Any thread, without a lock on the common path: a granule's mark is a byte of
// its own, so recording and forgetting a block are plain atomic stores that
// never touch another block's mark, and a lock is taken only where a region
// appears. A region, once published, stays until the registry goes. The first
// two regions are looked up straight from the registry's own fields; the rest
// through a search of the region table.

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

    // The key of a free region slot: no address's upper half equals it.
    static constexpr std::uint64_t kNoRegion = ~std::uint64_t(0);

    struct Region
    {
        std::atomic<std::uint64_t> key{kNoRegion}; // address >> 32
        std::atomic<std::atomic<std::uint8_t>*> marks{nullptr}; // published before key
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
        NoMemory,  // the marks of a new region could not be reserved
        Unaligned, // not on a 16-byte boundary; never recorded
    };
    AddResult Add(const void* ptr)
    {
        if (!(reinterpret_cast<std::uintptr_t>(ptr) & 15) && AddFast(ptr)) [[likely]]
            return AddResult::Added;
        return AddSlow(reinterpret_cast<std::uintptr_t>(ptr));
    }
    // Add for a 16-byte aligned address in one of the first two regions, where
    // marks already stand nearby: false when that does not decide (Add then
    // does).
    bool AddFast(const void* ptr)
    {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(ptr);
        std::atomic<std::uint8_t>* marks = FastMarks(address);
        if (!marks) [[unlikely]]
            return false;
        if (!PageFlags(marks)[std::uint32_t(address) >> kPageShift].load(std::memory_order_relaxed)) [[unlikely]]
            return false;
        // Release: a thread that learns of the block learns of its mark too.
        marks[std::uint32_t(address) >> 4].store(1, std::memory_order_release);
        return true;
    }
    // False when the address is not recorded. One block is removed by one
    // thread at a time (its owner frees it once).
    bool Remove(const void* ptr)
    {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(ptr);
        if (address & 15) [[unlikely]]
            return false;
        std::atomic<std::uint8_t>* marks = FastMarks(address);
        if (!marks) [[unlikely]]
            return RemoveSlow(address);
        return ClearMark(marks[std::uint32_t(address) >> 4]);
    }
    // Remove for an address of the first two regions: false when the address
    // is not recorded or lies elsewhere (Remove then decides).
    bool RemoveFast(const void* ptr)
    {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(ptr);
        if (address & 15) [[unlikely]]
            return false;
        std::atomic<std::uint8_t>* marks = FastMarks(address);
        return marks && ClearMark(marks[std::uint32_t(address) >> 4]);
    }
    bool Contains(const void* ptr) const
    {
        // Blocks start on 16-byte boundaries; any other address is inside one.
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(ptr);
        if (address & 15)
            return false;
        std::atomic<std::uint8_t>* marks = FastMarks(address);
        if (!marks) [[unlikely]]
            marks = FindMarks(address >> 32);
        return marks && marks[std::uint32_t(address) >> 4].load(std::memory_order_acquire) != 0;
    }
    // The nominal bytes of the nodes that have a block beneath them: per
    // region the first two levels, and the third level and leaf nodes, at the
    // sizes above. Exact whenever no block is added or removed meanwhile.
    std::int64_t NodeBytes() const;

private:
    // One flag per 64 KB: marks stand only where it is set.
    static constexpr int kPageShift = 16;
    static constexpr std::size_t kFlagBytes = std::size_t(1) << (32 - kPageShift);
    static constexpr std::size_t kMarkBytes = std::size_t(1) << (32 - 4);

    struct FastRegion
    {
        std::atomic<std::uint64_t> key{kNoRegion};
        std::atomic<std::atomic<std::uint8_t>*> marks{nullptr};
    };

    // The flags sit right before the marks, in the same reservation.
    static std::atomic<std::uint8_t>* PageFlags(std::atomic<std::uint8_t>* marks) { return marks - kFlagBytes; }
    std::atomic<std::uint8_t>* FastMarks(std::uintptr_t address) const
    {
        const std::uint64_t key = address >> 32;
        // Acquire: the marks were published before the key. A published key
        // always has its marks.
        if (key == m_Fast[0].key.load(std::memory_order_acquire)) [[likely]]
            return NonNull(m_Fast[0].marks.load(std::memory_order_relaxed));
        if (key == m_Fast[1].key.load(std::memory_order_acquire))
            return NonNull(m_Fast[1].marks.load(std::memory_order_relaxed));
        return nullptr;
    }
    static std::atomic<std::uint8_t>* NonNull(std::atomic<std::uint8_t>* marks)
    {
        if (!marks)
            __builtin_unreachable();
        return marks;
    }
    static bool ClearMark(std::atomic<std::uint8_t>& mark)
    {
        if (!mark.load(std::memory_order_acquire)) [[unlikely]]
            return false;
        mark.store(0, std::memory_order_release);
        return true;
    }
    // The marks of the region with this key, or null when there is none.
    std::atomic<std::uint8_t>* FindMarks(std::uint64_t key) const;
    // Takes the address as a number: the memory behind it, which a fresh
    // block leaves uninitialised, is never read.
    AddResult AddSlow(std::uintptr_t address);
    bool RemoveSlow(std::uintptr_t address);
    // The marks of the address's region, made under the lock when it has none
    // yet; null with result set when it cannot be made.
    std::atomic<std::uint8_t>* CreateRegion(std::uint64_t key, AddResult& result);

    FastRegion m_Fast[2];
    Region* m_Regions;
    int m_RegionCapacity;
    std::atomic<int> m_RegionCount{0};
    // Taken only to create regions.
    std::atomic<bool> m_Lock{false};
};
