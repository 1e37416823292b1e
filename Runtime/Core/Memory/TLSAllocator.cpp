/*
 * Forwards each allocation call to the stack that the calling thread installed with OnThreadStart,
 * and answers null, zero or false when it has none. The two thread-local pointers are set and
 * cleared together, since the inlined allocation paths read the top while the methods here read
 * the stack. The registry serves only the statistics, which visit the stacks of other threads.
 * OnThreadEnd must therefore remove and destroy a stack under the registry lock.
 */
#include "Runtime/Core/Memory/TLSAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"

// Both start as null on every new thread, which is the state of having no stack.
constinit thread_local StackAllocator* TLSAllocatorState::g_CurrentStack = nullptr;
constinit thread_local TempStackTop* TempStackState::g_CurrentTop = nullptr;

namespace
{
constinit int s_InstanceCount = 0;
}

template <class T>
TLSAllocator<T>::TLSAllocator(const char* name)
    : BaseAllocator(name)
{
    // The count before the increment is tested, so the first instance passes and one made while
    // another exists is reported but still constructed.
    if (s_InstanceCount++ > 0)
        ReportLogEntry("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "", 0, 1, 0);
}

template <class T>
TLSAllocator<T>::~TLSAllocator()
{
    --s_InstanceCount;
}

template <class T>
T* TLSAllocator<T>::GetCurrentStack() const
{
    return TLSAllocatorState::g_CurrentStack;
}

template <class T>
void* TLSAllocator<T>::Allocate(std::size_t size, int alignment)
{
    T* stack = TLSAllocatorState::g_CurrentStack;
    return stack ? stack->Allocate(size, alignment) : nullptr;
}

template <class T>
void* TLSAllocator<T>::Reallocate(void* ptr, std::size_t size, int alignment)
{
    T* stack = TLSAllocatorState::g_CurrentStack;
    return stack ? stack->Reallocate(ptr, size, alignment) : nullptr;
}

template <class T>
void TLSAllocator<T>::Deallocate(void* ptr)
{
    // Without a stack the pointer is ignored and the caller learns nothing of it; TryDeallocate
    // reports that case as false.
    if (T* stack = TLSAllocatorState::g_CurrentStack)
        stack->Deallocate(ptr);
}

template <class T>
bool TLSAllocator<T>::TryDeallocate(void* ptr)
{
    T* stack = TLSAllocatorState::g_CurrentStack;
    if (!stack)
        return false;
    // Ownership is not checked here. The stack treats a pointer outside its block as an overflow
    // block, so true only means that a stack took the call.
    stack->Deallocate(ptr);
    return true;
}

template <class T>
bool TLSAllocator<T>::Contains(const void* ptr)
{
    T* stack = TLSAllocatorState::g_CurrentStack;
    // Asks only the calling thread's stack, so a pointer into another thread's block is not
    // recognised as part of that block.
    return stack && stack->Contains(ptr);
}

template <class T>
std::size_t TLSAllocator<T>::GetPtrSize(const void* ptr)
{
    // The stack knows whether the block is its own or its overflow
    // allocator's; the word before an overflow block means nothing here.
    T* stack = TLSAllocatorState::g_CurrentStack;
    return stack ? stack->GetPtrSize(ptr) : 0;
}

template <class T>
bool TLSAllocator<T>::IsActiveOnThread()
{
    return TLSAllocatorState::g_CurrentStack != nullptr;
}

template <class T>
bool TLSAllocator<T>::ValidateIntegrity()
{
    return true;
}

template <class T>
std::uint64_t TLSAllocator<T>::GetUsedBytes() const
{
    // Under the registry lock: a thread that ends destroys its stack.
    Mutex::AutoLock lock(m_RegistryMutex);
    std::uint64_t total = 0;
    // Ended threads leave null gaps between live entries, so the scan covers the whole array and
    // does not stop at the first null.
    for (T* stack : m_Registry)
        if (stack)
            total += stack->GetUsedBytes();
    return total;
}

template <class T>
std::uint64_t TLSAllocator<T>::GetReservedBytes() const
{
    // Under the registry lock: a thread that ends destroys its stack.
    Mutex::AutoLock lock(m_RegistryMutex);
    std::uint64_t total = 0;
    for (T* stack : m_Registry)
        if (stack)
            total += stack->GetReservedBytes();
    return total;
}

template <class T>
std::uint64_t TLSAllocator<T>::GetOverheadBytes() const
{
    // Under the registry lock: a thread that ends destroys its stack.
    Mutex::AutoLock lock(m_RegistryMutex);
    std::uint64_t total = 0;
    for (T* stack : m_Registry)
        if (stack)
            total += stack->GetOverheadBytes();
    return total;
}

template <class T>
void TLSAllocator<T>::OnThreadStart(StackAllocator* stack)
{
    // Thread-locals belong to this thread alone and need no lock. A null stack clears both and
    // leaves the registry as it was.
    TLSAllocatorState::g_CurrentStack = stack;
    TempStackState::g_CurrentTop = stack ? stack->GetTop() : nullptr;
    Mutex::AutoLock lock(m_RegistryMutex);
    // With every slot taken the stack still works; it is only left out of
    // the statistics.
    for (T*& slot : m_Registry)
    {
        if (!slot)
        {
            slot = stack;
            break;
        }
    }
}

template <class T>
void TLSAllocator<T>::OnThreadEnd()
{
    T* stack = TLSAllocatorState::g_CurrentStack;
    // Cleared before the stack is destroyed, so that later temporary requests on this thread find
    // no stack.
    TLSAllocatorState::g_CurrentStack = nullptr;
    TempStackState::g_CurrentTop = nullptr;
    if (!stack)
        return;
    Mutex::AutoLock lock(m_RegistryMutex);
    for (T*& slot : m_Registry)
        if (slot == stack)
            slot = nullptr;
    // Still under the lock, so a thread summing statistics cannot be reading this stack. The
    // destructor frees the block; the record itself is a separate allocation and goes back
    // afterwards.
    stack->~T();
    LabelledFree(stack, kMemManager);
}

template <class T>
void TLSAllocator<T>::FrameMaintenance(bool cleanup)
{
    // Touches only the caller's stack, because a stack has no lock of its own. Each thread has to
    // call this for its own block to grow.
    if (T* stack = TLSAllocatorState::g_CurrentStack)
        stack->FrameMaintenance(cleanup);
}

// The method bodies are visible only here, so this instantiation provides the code that the
// header's extern declaration refers to.
template class TLSAllocator<StackAllocator>;
