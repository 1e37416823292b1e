#include "Runtime/Animator/rotavex/Memory.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Objects/Object.h"

#include <atomic>
#include <cstring>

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
