/*
 * Keeps two views of the same numbering: batch n covers the ids from n * m_BatchSize up to the
 * next batch. AllocateBatch numbers batches by their position in m_BatchOwners, while AddBatch
 * turns a received number into a free range that AllocateViewID consumes from the front. Reset
 * comes first, since changing the batch size would give existing batch numbers other ids.
 */
#include "Runtime/Networking/NetworkViewIDAllocator.h"

#include <algorithm>

void NetworkViewIDAllocator::Reset(std::uint32_t batchSize, std::uint32_t minimumFreeIDs, int serverPlayer, int ownPlayer)
{
    m_BatchSize = batchSize;
    m_MinimumFreeIDs = minimumFreeIDs;
    m_BatchOwners.clear();
    m_OwnedBatches.clear();
    m_FreeRanges.clear();
    m_OutstandingRequests = 0;
    m_OwnPlayer = ownPlayer;
    m_ServerPlayer = serverPlayer;
}

std::uint32_t NetworkViewIDAllocator::AllocateBatch(int player)
{
    m_BatchOwners.push_back(player);
    return static_cast<std::uint32_t>(m_BatchOwners.size() - 1);
}

bool NetworkViewIDAllocator::AddBatch(std::uint32_t batch)
{
    m_OwnedBatches.push_back(batch);
    // 64-bit so a batch index from a peer cannot wrap the first id; ids past
    // what the compact form carries are never handed out.
    const std::uint64_t first = static_cast<std::uint64_t>(batch) * m_BatchSize;
    // With size 50, batch 10737418 starts at 536870900 and is cut at 536870912: 12 ids become free
    // and the result is false.
    const std::uint64_t end = std::min<std::uint64_t>(first + m_BatchSize, NetworkViewID::kMaxAllocatedID + 1ull);
    if (first < end)
        m_FreeRanges.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end - first)});
    return first + m_BatchSize <= NetworkViewID::kMaxAllocatedID + 1ull;
}

int NetworkViewIDAllocator::FindOwner(std::uint32_t id, std::uint32_t type) const
{
    if (type == NetworkViewID::kSceneType)
        return m_ServerPlayer;
    const std::uint32_t batch = m_BatchSize == 0 ? 0 : id / m_BatchSize;
    // Without owned batches the answer comes from the table AllocateBatch fills; with them,
    // whatever is not owned counts as the server's.
    if (m_OwnedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    const bool own = std::find(m_OwnedBatches.begin(), m_OwnedBatches.end(), batch) != m_OwnedBatches.end();
    return own ? m_OwnPlayer : m_ServerPlayer;
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    while (!m_FreeRanges.empty() && m_FreeRanges.front().count == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    if (m_FreeRanges.empty())
        return NetworkViewID::GetUnassigned();
    FreeRange& range = m_FreeRanges.front();
    const std::uint32_t id = range.first++;
    --range.count;
    return NetworkViewID::Allocated(id);
}

std::uint32_t NetworkViewIDAllocator::GetFreeIDCount() const
{
    std::uint64_t total = 0;
    for (const FreeRange& range : m_FreeRanges)
        total += range.count;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
}

bool NetworkViewIDAllocator::ShouldRequestMoreBatches() const
{
    // Requests under way count as full batches: with none free, a minimum of 100 and size 50, two
    // outstanding requests are enough to return false.
    const std::uint64_t pending = static_cast<std::uint64_t>(std::max(m_OutstandingRequests, 0)) * m_BatchSize;
    return GetFreeIDCount() + pending < m_MinimumFreeIDs;
}
