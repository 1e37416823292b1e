#pragma once
// The allocators every runtime record is made through, so one construction
// path serves the labelled heap and the chained blob allocator alike.
// RotavexAllocator has no state beyond its label; thread safety is the
// memory manager's. Copies are plain values.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

class Object;

namespace rotavex::memory
{
class Allocator
{
public:
    virtual void* Allocate(std::size_t size, std::size_t alignment) = 0;
    virtual void Deallocate(void* p) = 0;

protected:
    ~Allocator() = default;
};

// Heap under one memory label; a failure logs the memory manager's
// out-of-memory report and returns null. Null is ignored on release.
class RotavexAllocator final : public Allocator
{
public:
    explicit RotavexAllocator(std::int32_t label) : m_Label(label) {}
    void* Allocate(std::size_t size, std::size_t alignment) override;
    void Deallocate(void* p) override;
    std::int32_t GetLabel() const { return m_Label; }

private:
    std::int32_t m_Label;
};

// Hands out memory from a chain of blocks under the label Animation and
// takes none of it back before Release, so a whole constant (a clip's
// runtime data with its arrays) goes in one walk over a short chain.
// Each block is a 24-byte header {next, data start, capacity} followed by
// its data, which starts at the first 16-byte boundary after the header.
// One owner, one thread at a time.
class ChainedAllocator final : public Allocator
{
public:
    struct Block
    {
        Block* m_Next;
        std::uint8_t* m_Data;
        std::size_t m_Capacity;
    };

    explicit ChainedAllocator(std::size_t blockSize = 4096) : m_BlockSize(blockSize) {}
    ~ChainedAllocator() { Release(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    // alignment is a power of two; null when a new block cannot be had. A
    // new block holds max(block size, size + alignment - 1) bytes.
    void* Allocate(std::size_t size, std::size_t alignment) override;
    // Nothing: memory comes back only with Release.
    void Deallocate(void* p) override { (void)p; }
    // Appends a block of exactly length bytes when there is none yet, else
    // of max(block size, length), and serves the next allocations from it;
    // length 0 appends nothing. Null when nothing was appended.
    Block* Reserve(std::size_t length);
    // Frees every block.
    void Release();

    const Block* GetFirstBlock() const { return m_First; }
    std::size_t GetBlockSize() const { return m_BlockSize; }
    // The bytes the allocations since the last Release took, with the
    // padding that aligned them (not what a block left unused at its end):
    // the same allocations fit a block Reserved to this many bytes plus the
    // largest alignment.
    std::size_t GetUsedBytes() const { return m_Used; }

private:
    Block* AppendBlock(std::size_t capacity);

    Block* m_First = nullptr;
    Block* m_Last = nullptr;
    std::uint8_t* m_Current = nullptr;
    std::size_t m_BlockSize;
    std::size_t m_Used = 0;
};
} // namespace rotavex::memory

namespace rotavex
{
// A default record in memory from alloc; null when that fails.
template <class T>
T* MakeRecord(memory::Allocator& alloc, std::size_t alignment = 8)
{
    void* memory = alloc.Allocate(sizeof(T), alignment);
    return memory != nullptr ? new (memory) T() : nullptr;
}

// count elements, every byte zero; null for none or when allocating fails.
template <class T>
T* MakeZeroed(memory::Allocator& alloc, std::uint32_t count, std::size_t alignment)
{
    if (count == 0)
        return nullptr;
    void* memory = alloc.Allocate(sizeof(T) * count, alignment);
    if (memory != nullptr)
        std::memset(memory, 0, sizeof(T) * count);
    return static_cast<T*>(memory);
}

// Releases a block unless it is null.
void ReleaseIfSet(void* block, memory::Allocator& alloc);

// Fills the CRC-32 table of path, parameter and attribute hashes; running it
// again yields the same table.
void InitializeCRC32Table();
bool IsCRC32TableReady();
// The standard reflected CRC-32 of a byte string.
std::uint32_t CRC32(const void* bytes, std::size_t n);
std::uint32_t CRC32(const char* text);

// An object reference (instance id) with a value that travels with it.
struct ObjectReferencePair
{
    std::int32_t m_InstanceID = 0;
    std::int32_t m_Value = 0;
};
// The object behind an instance id: 0 gives null, then the id map, then the
// persistent manager, which loads it on demand. Main thread.
Object* DereferenceObject(std::int32_t instanceID);
// Copies the pair, storing 0 for a reference that no longer reaches an
// object; returns that object or null.
Object* CopyReferenceIfAlive(const ObjectReferencePair& source, ObjectReferencePair& destination);
} // namespace rotavex
