#pragma once
// Stores that hold the bytes of files living in memory. A store is shared,
// reference counted (1 at construction; the last Release destroys it under
// the label the caller names, which must be the label it was made with) and
// guards its bytes with its own lock, so several MemoryFile objects on
// different threads may share one store.
//
// MultiBlocksMemoryFileData grows in fixed-size blocks and never moves
// written bytes; blocks never written stay unallocated and read as zeros.
// SingleBlockMemoryFileData serves one contiguous buffer, possibly borrowed
// from the caller without a copy.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>

class MemoryFileData : public ThreadSharedObject
{
public:
    // The whole contents as one block (null when empty); the store stays
    // locked until UnlockData, so every other reader and writer waits.
    virtual bool LockData(void** out) = 0;
    virtual void UnlockData(void* data) = 0;
    virtual std::uint64_t Read(std::uint64_t position, std::uint64_t size, void* destination) = 0;
    virtual std::uint64_t Write(std::uint64_t position, std::uint64_t size, const void* source) = 0;
    virtual void SetSize(std::uint64_t size) = 0;
    virtual std::uint64_t GetSize() = 0;

protected:
    ~MemoryFileData() override = default;
};

constexpr std::uint64_t kMemoryFileBlockSize = 8192;

class MultiBlocksMemoryFileData final : public MemoryFileData
{
public:
    MultiBlocksMemoryFileData(MemoryLabel label, std::uint64_t blockSize);

    bool LockData(void** out) override;
    void UnlockData(void* data) override;
    // Bytes past the size are not read; blocks never written give zeros.
    std::uint64_t Read(std::uint64_t position, std::uint64_t size, void* destination) override;
    // Allocates only the blocks it writes; the size becomes at least
    // position + size, even for an empty write. A range past 2^64 writes
    // nothing.
    std::uint64_t Write(std::uint64_t position, std::uint64_t size, const void* source) override;
    // Frees the blocks past the new size; bytes later exposed by growing
    // again read as zeros.
    void SetSize(std::uint64_t size) override;
    std::uint64_t GetSize() override;

    // Blocks the store holds an allocation for (tests and statistics).
    std::size_t GetBlockCount();
    bool IsBlockAllocated(std::size_t index);

protected:
    ~MultiBlocksMemoryFileData() override;

private:
    std::uint64_t ReadLocked(std::uint64_t position, std::uint64_t size, void* destination) REQUIRES(m_Lock);
    void ResizeBlockList(std::size_t count) REQUIRES(m_Lock);

    MemoryLabel m_Label;
    std::uint64_t m_BlockSize;
    dynamic_array<std::uint8_t*> m_Blocks GUARDED_BY(m_Lock);
    std::uint64_t m_Size GUARDED_BY(m_Lock) = 0;
    Mutex m_Lock;
};

class SingleBlockMemoryFileData final : public MemoryFileData
{
public:
    // With bytes and a non-zero size the caller's buffer is borrowed (size =
    // capacity = size); takeOwnership makes it owned and freed under label
    // (it must have been allocated under it). Without bytes, an owned buffer
    // of size bytes is reserved and the store is empty.
    SingleBlockMemoryFileData(MemoryLabel label, void* bytes, std::uint64_t size, bool takeOwnership);

    bool LockData(void** out) override;
    void UnlockData(void* data) override;
    std::uint64_t Read(std::uint64_t position, std::uint64_t size, void* destination) override;
    // A borrowed buffer never grows: writes are cut at its capacity. An owned
    // one grows to the larger of the end of the write and twice its capacity.
    std::uint64_t Write(std::uint64_t position, std::uint64_t size, const void* source) override;
    // A borrowed buffer is copied into an owned one before it grows.
    void SetSize(std::uint64_t size) override;
    std::uint64_t GetSize() override;

    bool OwnsData();

protected:
    ~SingleBlockMemoryFileData() override;

private:
    void GrowCapacity(std::uint64_t capacity) REQUIRES(m_Lock);

    MemoryLabel m_Label;
    std::uint8_t* m_Data GUARDED_BY(m_Lock) = nullptr;
    std::uint64_t m_Size GUARDED_BY(m_Lock) = 0;
    std::uint64_t m_Capacity GUARDED_BY(m_Lock) = 0;
    bool m_Owned GUARDED_BY(m_Lock) = true;
    Mutex m_Lock;
};
