/*
 * Supplies the behaviour an allocator inherits when it overrides nothing: statistics read straight
 * from the protected counters without a lock, hooks that do nothing, and checks that answer true.
 */
#include "Runtime/Core/Memory/BaseAllocator.h"

#include <atomic>

namespace
{
// Serial numbers start at 1 in construction order, across all allocators.
constinit std::atomic<int> s_NextSerialNumber{1};
}

// Only the name's pointer is stored, so the string must outlive the allocator.
BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_SerialNumber(s_NextSerialNumber.fetch_add(1))
{
}

BaseAllocator::~BaseAllocator() = default;

// Goes through the virtual Contains first, because Deallocate may not be given a foreign pointer.
bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

bool BaseAllocator::IsActiveOnThread() { return true; }
bool BaseAllocator::ValidateIntegrity() { return true; }
std::uint64_t BaseAllocator::GetUsedBytes() const { return m_UsedBytes; }
std::uint64_t BaseAllocator::GetReservedBytes() const { return m_ReservedBytes; }
std::uint64_t BaseAllocator::GetPeakUsedBytes() const { return m_PeakUsedBytes; }
std::uint64_t BaseAllocator::GetOverheadBytes() const { return m_OverheadBytes; }
int BaseAllocator::GetAllocationCount() const { return m_AllocationCount; }
void BaseAllocator::SpareThreadHookA() {}
void BaseAllocator::SpareThreadHookB() {}
void BaseAllocator::OnThreadStart(StackAllocator*) {}
void BaseAllocator::OnThreadEnd() {}
void BaseAllocator::FrameMaintenance(bool) {}
int BaseAllocator::SpareQuery() { return 0; }
