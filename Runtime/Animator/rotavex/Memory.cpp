#include "Runtime/Animator/rotavex/Memory.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Objects/Object.h"

#include <atomic>
#include <cstring>

namespace rotavex
{
void ReleaseIfSet(void* block, memory::Allocator& alloc)
{
    if (block != nullptr)
        alloc.Deallocate(block);
}
} // namespace rotavex

namespace rotavex::memory
{
void* RotavexAllocator::Allocate(std::size_t size, std::size_t alignment)
{
    return LabelledAlloc(size, static_cast<int>(alignment), m_Label, 0, __FILE__, __LINE__);
}

void RotavexAllocator::Deallocate(void* p)
{
    LabelledFree(p, m_Label);
}

namespace
{
// 24 bytes of header and up to 15 to reach the data's 16-byte boundary.
constexpr std::size_t kBlockOverhead = sizeof(ChainedAllocator::Block) + 15;
static_assert(sizeof(ChainedAllocator::Block) == 24);
} // namespace

ChainedAllocator::Block* ChainedAllocator::AppendBlock(std::size_t capacity)
{
    if (capacity > SIZE_MAX - kBlockOverhead)
        return nullptr;
    void* memory = LabelledAlloc(capacity + kBlockOverhead, 16, kMemAnimation, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    const std::uintptr_t afterHeader = reinterpret_cast<std::uintptr_t>(block + 1);
    block->m_Next = nullptr;
    block->m_Data = reinterpret_cast<std::uint8_t*>((afterHeader + 15) & ~std::uintptr_t(15));
    block->m_Capacity = capacity;
    if (m_Last != nullptr)
        m_Last->m_Next = block;
    else
        m_First = block;
    m_Last = block;
    m_Current = block->m_Data;
    return block;
}

void* ChainedAllocator::Allocate(std::size_t size, std::size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (m_Last == nullptr && AppendBlock(m_BlockSize) == nullptr)
        return nullptr;
    if (size > SIZE_MAX - alignment)
        return nullptr;
    // A new block can hold the record wherever its data starts; the current
    // one is asked only for the bytes the record really takes from the
    // aligned position, so a block reserved to the exact sum is filled.
    const std::size_t needed = size + alignment - 1;
    auto aligned = [alignment](std::uint8_t* position) {
        const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(position);
        return reinterpret_cast<std::uint8_t*>((p + alignment - 1) & ~std::uintptr_t(alignment - 1));
    };
    std::uint8_t* const end = m_Last->m_Data + m_Last->m_Capacity;
    std::uint8_t* result = aligned(m_Current);
    if ((result > end || size > std::size_t(end - result)) &&
        AppendBlock(needed > m_BlockSize ? needed : m_BlockSize) == nullptr)
        return nullptr;
    std::uint8_t* const start = m_Current;
    result = aligned(start);
    m_Current = result + size;
    m_Used += std::size_t(m_Current - start);
    return result;
}

ChainedAllocator::Block* ChainedAllocator::Reserve(std::size_t length)
{
    if (length == 0)
        return nullptr;
    return AppendBlock(m_First == nullptr || length > m_BlockSize ? length : m_BlockSize);
}

void ChainedAllocator::Release()
{
    for (Block* block = m_First; block != nullptr;)
    {
        Block* next = block->m_Next;
        LabelledFree(block, kMemAnimation);
        block = next;
    }
    m_First = m_Last = nullptr;
    m_Current = nullptr;
    m_Used = 0;
}
} // namespace rotavex::memory

namespace rotavex
{
namespace
{
std::atomic<bool> s_CRC32Ready{false};
}

// The table itself is the engine's own; filling it here only marks the
// runtime's start-up step done, so the order of start-ups does not matter.
void InitializeCRC32Table()
{
    s_CRC32Ready.store(true, std::memory_order_release); // pairs with the acquire in IsCRC32TableReady
}

bool IsCRC32TableReady()
{
    return s_CRC32Ready.load(std::memory_order_acquire);
}

std::uint32_t CRC32(const void* bytes, std::size_t n)
{
    return ComputeCRC32(bytes, n);
}

std::uint32_t CRC32(const char* text)
{
    return text == nullptr ? ComputeCRC32("", 0) : ComputeCRC32(text, std::strlen(text));
}

Object* DereferenceObject(std::int32_t instanceID)
{
    return DereferenceInstanceID(instanceID);
}

Object* CopyReferenceIfAlive(const ObjectReferencePair& source, ObjectReferencePair& destination)
{
    Object* object = DereferenceObject(source.m_InstanceID);
    destination.m_InstanceID = object != nullptr ? source.m_InstanceID : 0;
    destination.m_Value = source.m_Value;
    return object;
}
} // namespace rotavex
