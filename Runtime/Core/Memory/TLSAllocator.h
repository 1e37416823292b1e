#pragma once
// "ALLOC_TEMP_THREAD": reaches the calling thread's own stack allocator through
// thread-local storage, so TempAlloc needs no lock. A thread without a stack
// gets null from Allocate (the manager then uses TempOverflow). Only one
// instance may exist; a second one logs an error and shares the thread-local
// slot. The registry of stacks (for statistics) is guarded by a mutex, taken
// when threads start and end and while statistics are summed.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/EngineThreadLocal.h"
#include "Runtime/Core/Threads/Mutex.h"

template <class T>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxRegisteredStacks = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    std::size_t GetPtrSize(const void* ptr) override;
    bool IsActiveOnThread() override;
    bool ValidateIntegrity() override;

    std::uint64_t GetUsedBytes() const override;
    std::uint64_t GetReservedBytes() const override;
    std::uint64_t GetOverheadBytes() const override;

    // Makes the stack the calling thread's and registers it.
    void OnThreadStart(StackAllocator* stack) override;
    // Unregisters the calling thread's stack, destroys it and frees its record
    // under label Manager.
    void OnThreadEnd() override;
    void FrameMaintenance(bool cleanup) override;

    // The calling thread's stack, or null.
    T* GetCurrentStack() const;

private:
    mutable Mutex m_RegistryMutex;
    T* m_Registry[kMaxRegisteredStacks] = {};
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;

// The calling thread's stack, as OnThreadStart set it (null without one).
// Constant-initialised, so reading it is one thread-local load, usable from
// the first static initialiser on; the manager's TempAlloc path inlines it.
namespace TLSAllocatorState
{
extern constinit thread_local StackAllocator* g_CurrentStack ORVAN_ENGINE_TLS_MODEL;
}
inline StackAllocator* GetCurrentThreadStack()
{
    return TLSAllocatorState::g_CurrentStack;
}
