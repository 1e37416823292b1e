#pragma once
// Splitting N items over the jobs of a for-each group, and the helpers that
// let such jobs write a varying number of results into fixed-capacity blocks
// and let the combine step compact them.
//
// Plain functions over caller-owned arrays; any thread.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"

#include <cstdint>

// per = ceil(N / jobCount); ranges = ceil(N / per); range i starts at i x per
// and holds per items, the last one the rest; each records the number of
// ranges. ranges must hold jobCount entries. Returns the number of ranges (0
// for no items; a job count below 1 counts as 1).
int ConfigureBlockRanges(BlockRange* ranges, int itemCount, int jobCount);
// The same with the job count of CalculateJobCountWithMinIndicesPerJob on the
// global queue (at most 16 ranges).
int ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, int itemCount, int minimumPerJob);

// start + count of the last range that holds elements; 0 when none does.
std::uint64_t GetCompactedBlockRangeSize(const BlockRange* ranges, int rangeCount);
// Removes the last element of the last non-empty range after aboveRange and
// returns its index; -1 when those ranges are all empty.
std::int64_t PopLastBlockRangeElement(BlockRange* ranges, int rangeCount, int aboveRange);

// Lays runs of new items into blocks of a fixed capacity. Each run is split
// into pieces that fill the current block and then fresh ones; a piece
// records where it starts (item index = block x capacity + offset), how many
// items it holds and the caller's running input number; a block records its
// first piece and its piece count.
class BlockRangeBuilder
{
public:
    struct Piece
    {
        std::uint64_t start;
        std::uint64_t count;
        std::int32_t inputNumber;
    };
    struct Block
    {
        std::int32_t firstPiece;
        std::int32_t pieceCount;
    };
    struct AddResult
    {
        std::int32_t firstPiece;
        std::int32_t pieceCount;
    };

    // A capacity of 0 counts as 1.
    explicit BlockRangeBuilder(std::uint64_t blockCapacity, MemoryLabel label = kMemTempJobAlloc);

    // Places count new items; returns the pieces they went to (none for 0).
    AddResult Add(std::uint64_t count, std::int32_t inputNumber);

    const dynamic_array<Piece>& GetPieces() const { return m_Pieces; }
    const dynamic_array<Block>& GetBlocks() const { return m_Blocks; }
    std::uint64_t GetBlockCapacity() const { return m_BlockCapacity; }
    // Items placed so far.
    std::uint64_t GetItemCount() const { return m_ItemCount; }

private:
    std::uint64_t m_BlockCapacity;
    std::uint64_t m_ItemCount = 0;
    dynamic_array<Piece> m_Pieces;
    dynamic_array<Block> m_Blocks;
};
