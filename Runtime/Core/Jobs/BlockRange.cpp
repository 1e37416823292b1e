/*
 * Divides an item count into contiguous ranges for jobs, and reads or shrinks such ranges once the
 * counts in them vary. Both scans run from the back, because the last non-empty range decides the
 * result. The builder works apart from them: its running item total tells each Add where in the
 * current block it continues.
 */
#include "Runtime/Core/Jobs/BlockRange.h"

#include "Runtime/Core/Jobs/JobQueue.h"

#include <algorithm>

int ConfigureBlockRanges(BlockRange* ranges, int itemCount, int jobCount)
{
    if (itemCount <= 0)
        return 0;
    const std::uint64_t items = static_cast<std::uint64_t>(itemCount);
    const std::uint64_t jobs = static_cast<std::uint64_t>(std::max(jobCount, 1));
    const std::uint64_t perRange = (items + jobs - 1) / jobs;
    // Rounding up twice can give fewer ranges than jobs: 9 items for 6 jobs make 2 per range and 5
    // ranges, the last holding 1.
    const std::uint64_t rangeCount = (items + perRange - 1) / perRange;
    for (std::uint64_t i = 0; i < rangeCount; ++i)
    {
        ranges[i].start = i * perRange;
        ranges[i].count = std::min(perRange, items - i * perRange);
        ranges[i].jobCount = rangeCount;
    }
    return static_cast<int>(rangeCount);
}

int ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, int itemCount, int minimumPerJob)
{
    return ConfigureBlockRanges(ranges, itemCount, CalculateJobCountWithMinIndicesPerJob(itemCount, minimumPerJob));
}

std::uint64_t GetCompactedBlockRangeSize(const BlockRange* ranges, int rangeCount)
{
    // The result is an end position, not a sum: ranges {0, 2} and {4, 1} give 5.
    for (int i = rangeCount - 1; i >= 0; --i)
    {
        if (ranges[i].count != 0)
            return ranges[i].start + ranges[i].count;
    }
    return 0;
}

std::int64_t PopLastBlockRangeElement(BlockRange* ranges, int rangeCount, int aboveRange)
{
    for (int i = rangeCount - 1; i > aboveRange; --i)
    {
        if (ranges[i].count != 0)
        {
            // Decrementing first makes start + count the removed element's index: start 4 with
            // count 3 returns 6.
            --ranges[i].count;
            return static_cast<std::int64_t>(ranges[i].start + ranges[i].count);
        }
    }
    return -1;
}

BlockRangeBuilder::BlockRangeBuilder(std::uint64_t blockCapacity, MemoryLabel label)
    : m_BlockCapacity(std::max<std::uint64_t>(blockCapacity, 1))
    , m_Pieces(label)
    , m_Blocks(label)
{
}

BlockRangeBuilder::AddResult BlockRangeBuilder::Add(std::uint64_t count, std::int32_t inputNumber)
{
    AddResult result{static_cast<std::int32_t>(m_Pieces.size()), 0};
    while (count > 0)
    {
        const std::uint64_t offsetInBlock = m_ItemCount % m_BlockCapacity;
        // With capacity 4, adding 6 and then 3 gives pieces of 4, 2, 2 and 1 in three blocks.
        if (offsetInBlock == 0)
            m_Blocks.push_back(Block{static_cast<std::int32_t>(m_Pieces.size()), 0});
        const std::uint64_t pieceCount = std::min(count, m_BlockCapacity - offsetInBlock);
        m_Pieces.push_back(Piece{m_ItemCount, pieceCount, inputNumber});
        ++m_Blocks.back().pieceCount;
        ++result.pieceCount;
        m_ItemCount += pieceCount;
        count -= pieceCount;
    }
    return result;
}
