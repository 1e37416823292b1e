#pragma once
// Hands out allocated view ids in batches: the server records which player
// owns each batch; a client records the batches it received and allocates
// from their free ranges. One per network manager; main thread.

#include "Runtime/Networking/NetworkViewID.h"

#include <cstdint>
#include <vector>

class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator() { Reset(50, 100, 0, -1); }

    void Reset(std::uint32_t batchSize, std::uint32_t minimumFreeIDs, int serverPlayer, int ownPlayer);
    // Server: the new batch's index, owned by 'player'.
    std::uint32_t AllocateBatch(int player);
    // Client: a batch the server gave this peer. False when some of its ids
    // lie past what the compact form carries: those are never handed out.
    bool AddBatch(std::uint32_t batch);
    // A player index, or -1 for a batch the server never allocated.
    int FindOwner(std::uint32_t id, std::uint32_t type) const;
    // Takes the next free id of the owned batches; unassigned when none is
    // left.
    NetworkViewID AllocateViewID();
    // Ids still free in the owned batches.
    std::uint32_t GetFreeIDCount() const;
    // True when fewer than the minimum free ids are left counting the
    // batches already asked for; the caller asks the server once per true.
    bool ShouldRequestMoreBatches() const;

    std::uint32_t GetBatchSize() const { return m_BatchSize; }
    std::uint32_t GetMinimumFreeIDs() const { return m_MinimumFreeIDs; }
    int GetOwnPlayer() const { return m_OwnPlayer; }
    int GetServerPlayer() const { return m_ServerPlayer; }
    void SetOwnPlayer(int player) { m_OwnPlayer = player; }
    int& OutstandingBatchRequests() { return m_OutstandingRequests; }
    const std::vector<std::uint32_t>& GetOwnedBatches() const { return m_OwnedBatches; }
    const std::vector<int>& GetBatchOwners() const { return m_BatchOwners; }

private:
    struct FreeRange
    {
        std::uint32_t first;
        std::uint32_t count;
    };

    std::vector<int> m_BatchOwners;
    std::vector<std::uint32_t> m_OwnedBatches;
    std::vector<FreeRange> m_FreeRanges;
    std::uint32_t m_BatchSize = 50;
    std::uint32_t m_MinimumFreeIDs = 100;
    int m_OutstandingRequests = 0;
    int m_OwnPlayer = -1;
    int m_ServerPlayer = 0;
};
