#include "Runtime/Core/Memory/MemoryManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DebugAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/OrvanDefaultAllocator.inl"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORVAN_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVAN_LEAK_CHECKER 1
#endif
#endif
#if ORVAN_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

constinit bool TempStackState::g_ManagerActive = false;
// Read by the inlined LabelledAlloc and LabelledFree, so that they reach a
// label's heap without the general path.
constinit MemoryManagerDetail::DefaultHeap* MemoryManagerDetail::g_LabelHeaps[kMemLabelCount] = {};

namespace
{
constexpr std::size_t kBootstrapPoolSize = 1048576;
constexpr int kJobTempBlockSize = 262144;
constexpr int kJobTempMaxBlocks = 64;
// Headroom kept below 2^64 so that no allocator's size arithmetic wraps.
constexpr std::uint64_t kOverflowMargin = 65536;
constexpr std::size_t kReportCapacity = 30720;
// TempAlloc and NewDelete requests below this size take the inlined paths.
constexpr std::uint64_t kMaxFastTempSize = std::uint64_t(1) << 30;

using DefaultAllocator = OrvanDefaultAllocator<LowLevelAllocator>;
using BootstrapAllocator = DynamicHeapAllocator<LowLevelAllocator>;
using ThreadTempAllocator = TLSAllocator<StackAllocator>;

// The manager and the built-in allocators are carved front to back from this
// buffer, reserved with the program image; nothing is ever returned to it, so
// allocation works before any heap exists.
#if defined(ORVAN_SANITIZE)
constexpr std::size_t kStaticBufferSize = 256 * 1024;
#else
constexpr std::size_t kStaticBufferSize = 96 * 1024;
#endif
alignas(64) constinit unsigned char s_StaticBuffer[kStaticBufferSize] = {};
constinit std::size_t s_StaticBufferUsed = 0;
constinit MemoryManager* s_Manager = nullptr;
// The allocator of label NewDelete while the defaults serve it, so that plain
// new and delete reach it without the manager's general path.
constinit IphoneNewLabelAllocator* s_NewDeleteAllocator = nullptr;
// Likewise the allocator of label TempJobAlloc.
constinit ThreadsafeLinearAllocator* s_JobTempAllocator = nullptr;
using MemoryManagerDetail::g_LabelHeaps;

// Guards the out-of-memory report against an allocation failure inside it
// (the log itself may allocate).
constinit thread_local bool t_InOutOfMemoryReport = false;

void* Carve(std::size_t size, std::size_t alignment)
{
    std::size_t start = (s_StaticBufferUsed + alignment - 1) & ~(alignment - 1);
    if (start + size > kStaticBufferSize)
    {
        ConsolePrint("MemoryManager: the static allocator buffer of %zu bytes is too small\n", kStaticBufferSize);
        std::abort();
    }
    s_StaticBufferUsed = start + size;
    return s_StaticBuffer + start;
}

template <class T, class... Args>
T* CarveNew(Args&&... args)
{
    return new (Carve(sizeof(T), alignof(T))) T(static_cast<Args&&>(args)...);
}

bool IsTempLabel(MemoryLabel label)
{
    return label == kMemTempLabels || label == kMemTempJobAlloc || label == kMemTempOverflow;
}

// Appends printf output to a bounded text; output past the capacity is cut.
std::size_t AppendFormat(char* buffer, std::size_t length, std::size_t capacity, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
std::size_t AppendFormat(char* buffer, std::size_t length, std::size_t capacity, const char* format, ...)
{
    if (length + 1 >= capacity)
        return length;
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer + length, capacity - length, format, args);
    va_end(args);
    if (written < 0)
        return length;
    return std::min(length + std::size_t(written), capacity - 1);
}

// The inlined TempAlloc bump for the free functions; null when it does not
// apply or the block has no room.
inline void* TryTempAllocInBlock(std::uint64_t size, int alignment)
{
    if (alignment <= 16)
        return TempStackState::TryAllocate(size);
    if (!TempStackState::g_ManagerActive || size - 1 >= kMaxFastTempSize)
        return nullptr;
    StackAllocator* stack = GetCurrentThreadStack();
    return stack ? stack->AllocateInBlock(size, EffectiveAlignment(alignment)) : nullptr;
}

void ReportSizeOverflow(int options)
{
    ReportLogEntry("Overflow in memory allocator.", 0, "", 0, (options & kAllocReturnNullOnFailure) ? 0x200 : 0x11, 0);
}
}

extern "C" void LinkNewDeleteOperators();

MemoryManager::MemoryManager()
{
    LinkNewDeleteOperators();
    LowLevelAllocator::StartBigPages();
    m_CustomSlotMutex = CarveNew<Mutex>();
    m_BootstrapAllocator = CarveNew<BootstrapAllocator>(kBootstrapPoolSize, 0, true, "ALLOC_FALLBACK");
    for (int i = 0; i < kMemCustomLabelCount; ++i)
        m_CustomSlots[i] = std::uintptr_t(i + 1);
    m_CustomFreeHead = 0;
    for (BaseAllocator*& entry : m_Labels)
        entry = m_BootstrapAllocator;
}

MemoryManager* GetMemoryManager()
{
    if (!s_Manager)
        s_Manager = CarveNew<MemoryManager>();
    return s_Manager;
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount >= kMaxAllocators)
    {
        ConsolePrint("MemoryManager: more than %d allocators registered\n", kMaxAllocators);
        std::abort();
    }
    m_Allocators[m_AllocatorCount++] = allocator;
}

void MemoryManager::SetupAllocators()
{
    if (HasCommandLineArgument("debugallocator"))
    {
        int mode = 2;
        {
            std::string value = GetFirstValueForArgument("debugallocator");
            if (!value.empty() && value[0] >= '0' && value[0] <= '2')
                mode = value[0] - '0';
        }
        DebugAllocator* debug = CarveNew<DebugAllocator>("ALLOC_DEBUG");
        debug->SetProtectionMode(mode);
        RegisterAllocator(debug);
        for (BaseAllocator*& entry : m_Labels)
            entry = debug;
        m_DebugAllocatorMode = true;
    }
    else
    {
        DefaultAllocator* defaultAllocator = CarveNew<DefaultAllocator>("ALLOC_DEFAULT");
        RegisterAllocator(defaultAllocator);
        for (BaseAllocator*& entry : m_Labels)
            entry = defaultAllocator;

        ThreadsafeLinearAllocator* jobTemp = CarveNew<ThreadsafeLinearAllocator>(kJobTempBlockSize, kJobTempMaxBlocks, "ALLOC_TEMP_JOB");
        RegisterAllocator(jobTemp);
        m_Labels[kMemTempJobAlloc] = jobTemp;
        s_JobTempAllocator = jobTemp;

        IphoneNewLabelAllocator* newDelete = CarveNew<IphoneNewLabelAllocator>("IOS new_delete");
        RegisterAllocator(newDelete);
        m_Labels[kMemNewDelete] = newDelete;
        s_NewDeleteAllocator = newDelete;

        DefaultAllocator* gameObject = CarveNew<DefaultAllocator>("ALLOC_GAMEOBJECT");
        RegisterAllocator(gameObject);
        m_Labels[kMemBaseObject] = gameObject;

        DefaultAllocator* gfx = CarveNew<DefaultAllocator>("ALLOC_GFX");
        RegisterAllocator(gfx);
        for (MemoryLabel label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry, kMemTexture})
            m_Labels[label] = gfx;

        DefaultAllocator* profiler = CarveNew<DefaultAllocator>("ALLOC_PROFILER");
        RegisterAllocator(profiler);
        for (MemoryLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
            m_Labels[label] = profiler;

        for (MemoryLabel label = 0; label < kMemLabelCount; ++label)
        {
            if (IsTempLabel(label) || label == kMemTempAlloc)
                continue;
            for (DefaultAllocator* heap : {defaultAllocator, gameObject, gfx, profiler})
                if (m_Labels[label] == heap)
                    g_LabelHeaps[label] = heap;
        }
    }

    BaseAllocator* threadTemp = CarveNew<ThreadTempAllocator>("ALLOC_TEMP_THREAD");
    RegisterAllocator(threadTemp);
    m_ThreadTempAllocator = threadTemp;
    m_Labels[kMemTempAlloc] = threadTemp;
    m_DefaultsSetUp = true;
    m_Active = true;
    TempStackState::g_ManagerActive = true;
}

BaseAllocator* MemoryManager::GetAllocator(MemoryLabel label)
{
    if (label >= 0 && label < kMemLabelCount)
        return m_Labels[label];
    if (label >= kMemFirstCustomLabel && label < kMemFirstCustomLabel + kMemCustomLabelCount)
    {
        std::uintptr_t slot = m_CustomSlots[label - kMemFirstCustomLabel];
        return slot > std::uintptr_t(kMemCustomLabelCount) ? reinterpret_cast<BaseAllocator*>(slot) : nullptr;
    }
    return nullptr;
}

void MemoryManager::ReportFailure(std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (!(options & kAllocReturnNullOnFailure))
        ReportOutOfMemory(size, alignment, label, line, file);
}

void* MemoryManager::Allocate(std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    // The common TempAlloc case, a bump on the calling thread's stack, stays
    // small enough to inline into LabelledAlloc; everything else is out of line.
    if (label == kMemTempAlloc)
        if (void* ptr = TryTempAllocInBlock(size, alignment))
            return ptr;
    return AllocateSlow(size, alignment, label, options, file, line);
}

void* MemoryManager::AllocateSlow(std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (size == 0)
        size = 1;
    int align = EffectiveAlignment(alignment);
    if (size > ~std::uint64_t(0) - std::uint64_t(align) - kOverflowMargin)
    {
        ReportSizeOverflow(options);
        return nullptr;
    }
    if (!m_Active)
        return m_BootstrapAllocator->Allocate(size, align);

    if (label == kMemTempAlloc)
    {
        if (void* ptr = m_ThreadTempAllocator->Allocate(size, align))
            return ptr;
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = GetAllocator(label);
    void* ptr = allocator ? allocator->Allocate(size, align) : nullptr;
    if (!ptr)
        ReportFailure(size, align, label, options, file, line);
    return ptr;
}

void MemoryManager::Deallocate(void* ptr, MemoryLabel label)
{
    if (label == kMemTempAlloc && m_Active)
    {
        StackAllocator* stack = GetCurrentThreadStack();
        if (stack && stack->InBlock(ptr))
        {
            stack->DeallocateInBlock(ptr);
            return;
        }
    }
    DeallocateSlow(ptr, label);
}

void MemoryManager::DeallocateSlow(void* ptr, MemoryLabel label)
{
    if (!ptr)
        return;
    if (!m_Active)
    {
        DeallocateThroughOwner(ptr);
        return;
    }
    if (label == kMemTempAlloc)
    {
        if (m_ThreadTempAllocator->TryDeallocate(ptr))
            return;
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (IsTempLabel(label))
    {
        // The temporary labels must be freed under the label they were
        // allocated with; they skip the ownership test.
        allocator->Deallocate(ptr);
        return;
    }
    if (allocator && allocator->TryDeallocate(ptr))
        return;
    DeallocateThroughOwner(ptr);
}

BaseAllocator* MemoryManager::FindOwningAllocator(const void* ptr)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsActiveOnThread() && allocator->Contains(ptr))
            return allocator;
    }
    if (m_BootstrapAllocator->Contains(ptr))
        return m_BootstrapAllocator;
    {
        Mutex::AutoLock lock(*m_CustomSlotMutex);
        for (std::uintptr_t slot : m_CustomSlots)
        {
            if (slot <= std::uintptr_t(kMemCustomLabelCount))
                continue;
            BaseAllocator* allocator = reinterpret_cast<BaseAllocator*>(slot);
            if (allocator->Contains(ptr))
                return allocator;
        }
    }
    if (m_ThreadTempAllocator && m_ThreadTempAllocator->Contains(ptr))
        return m_ThreadTempAllocator;
    return nullptr;
}

void MemoryManager::DeallocateThroughOwner(void* ptr)
{
    if (BaseAllocator* owner = FindOwningAllocator(ptr))
    {
        owner->Deallocate(ptr);
        return;
    }
    // Nobody owns it: its size and origin are unknown, so it is not handed to
    // any heap. After shutdown this is the normal fate of blocks still alive.
    if (m_Active)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "MemoryManager: %p belongs to no allocator; it is not freed", ptr);
        ReportLogEntry(text, 0, "", 0, 1, 0);
    }
#if ORVAN_LEAK_CHECKER
    else
        // Freed by its owner (a static or thread-local destructor) after the
        // memory manager ended: kept to exit on purpose, not lost.
        __lsan_ignore_object(ptr);
#endif
}

void* MemoryManager::Reallocate(void* ptr, std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (!ptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    int align = EffectiveAlignment(alignment);
    if (size > ~std::uint64_t(0) - std::uint64_t(align) - kOverflowMargin)
    {
        ReportSizeOverflow(options);
        return nullptr;
    }
    if (!m_Active)
        return m_BootstrapAllocator->Reallocate(ptr, size, align);

    if (label == kMemTempAlloc)
    {
        if (void* moved = m_ThreadTempAllocator->Reallocate(ptr, size, align))
            return moved;
        // A thread with a stack owns the block (in the stack or its overflow):
        // the request failed. Only a thread without one made it elsewhere.
        if (m_ThreadTempAllocator->IsActiveOnThread())
        {
            ReportFailure(size, align, label, options, file, line);
            return nullptr;
        }
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (label == kMemTempLabels || label == kMemTempJobAlloc)
    {
        if (void* moved = allocator->Reallocate(ptr, size, align))
            return moved;
        // A block the allocator still holds must not be handed to another
        // allocator's reallocation: the request failed.
        if (allocator->Contains(ptr))
        {
            ReportFailure(size, align, label, options, file, line);
            return nullptr;
        }
        label = kMemTempOverflow;
        allocator = GetAllocator(label);
    }
    if (label == kMemTempOverflow)
    {
        void* moved = allocator->Reallocate(ptr, size, align);
        if (!moved)
            ReportFailure(size, align, label, options, file, line);
        return moved;
    }

    if (allocator && allocator->Contains(ptr))
    {
        void* moved = allocator->Reallocate(ptr, size, align);
        if (!moved)
            ReportFailure(size, align, label, options, file, line);
        return moved;
    }
    return ReallocateCrossAllocator(ptr, size, alignment, label, options, file, line);
}

void* MemoryManager::ReallocateCrossAllocator(void* ptr, std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    BaseAllocator* owner = FindOwningAllocator(ptr);
    if (!owner)
    {
        // Without an owner the old size is unknown: nothing can be copied.
        char text[128];
        std::snprintf(text, sizeof(text), "MemoryManager: cannot reallocate %p, it belongs to no allocator", ptr);
        ReportLogEntry(text, 0, "", 0, 1, 0);
        return nullptr;
    }
    void* moved = Allocate(size, alignment, label, options, file, line);
    if (!moved)
        return nullptr;
    std::size_t oldSize = owner->GetPtrSize(ptr);
    std::memcpy(moved, ptr, std::min<std::uint64_t>(size, oldSize));
    owner->Deallocate(ptr);
    return moved;
}

void MemoryManager::StartThread(std::uint64_t stackSize)
{
    bool mainThread = CurrentThread::IsMainThread();
    if (mainThread && !m_DefaultsSetUp)
        SetupAllocators();
    if (m_DebugAllocatorMode || !m_ThreadTempAllocator)
        return;
    // A second start on the same thread keeps the stack it has.
    if (m_ThreadTempAllocator->IsActiveOnThread())
        return;
    void* record = Allocate(sizeof(StackAllocator), alignof(StackAllocator), kMemManager, 0, "", 0);
    if (!record)
        return;
    StackAllocator* stack = new (record) StackAllocator(std::size_t(stackSize), mainThread ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD");
    m_ThreadTempAllocator->OnThreadStart(stack);
}

void MemoryManager::EndThread()
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->OnThreadEnd();
    if (!CurrentThread::IsMainThread())
        return;

    // Shutdown: every label goes back to the bootstrap heap. The allocators'
    // storage stays in the static buffer; the defaults are never set up again.
    m_ThreadTempAllocator = nullptr;
    s_NewDeleteAllocator = nullptr;
    s_JobTempAllocator = nullptr;
    for (DefaultAllocator*& heap : g_LabelHeaps)
        heap = nullptr;
    m_Active = false;
    TempStackState::g_ManagerActive = false;
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
    {
        m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_AllocatorCount = 0;
    for (BaseAllocator*& entry : m_Labels)
        entry = m_BootstrapAllocator;
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

std::size_t MemoryManager::AppendMemoryOverview(char* buffer, std::size_t length, std::size_t capacity)
{
    length = AppendFormat(buffer, length, capacity, "Memory overview\n\n");
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        length = AppendFormat(buffer, length, capacity, "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                              std::size_t(allocator->GetUsedBytes()), std::size_t(allocator->GetPeakUsedBytes()),
                              std::size_t(allocator->GetReservedBytes()));
    }
    return length;
}

void MemoryManager::ReportOutOfMemory(std::uint64_t size, int alignment, MemoryLabel label, int line, const char* file)
{
    if (t_InOutOfMemoryReport)
        return;
    t_InOutOfMemoryReport = true;

    // The report is temporary memory of this thread: normally a bump on its
    // stack. When even that fails, a static buffer serves, one report at a time.
    static constinit char s_EmergencyBuffer[kReportCapacity + 1];
    static constinit bool s_EmergencyBufferBusy = false;
    std::size_t capacity = kReportCapacity + 1;
    char* text = static_cast<char*>(Allocate(capacity, 16, kMemTempAlloc, kAllocReturnNullOnFailure, "", 0));
    bool emergency = false;
    if (!text && !__atomic_test_and_set(&s_EmergencyBufferBusy, __ATOMIC_ACQUIRE))
    {
        text = s_EmergencyBuffer;
        emergency = true;
    }
    if (text)
    {
        text[0] = '\0';
        std::size_t length = 0;
        length = AppendFormat(text, length, capacity, "Could not allocate memory: System out of memory!\n");
        length = AppendFormat(text, length, capacity, "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", std::size_t(size), alignment,
                              GetMemoryLabelName(label));
        length = AppendFormat(text, length, capacity, "Allocation happend at: Line:%d in %s\n", line, file ? file : "");
        AppendMemoryOverview(text, length, capacity);
        ConsolePrint("%s", text);
        ReportLogEntry(text, 0, "", 0, 0x8011, 0);
        if (emergency)
            __atomic_clear(&s_EmergencyBufferBusy, __ATOMIC_RELEASE);
        else
            Deallocate(text, kMemTempAlloc);
    }
    t_InOutOfMemoryReport = false;
}

MemoryLabel MemoryManager::AddCustomAllocator(BaseAllocator* allocator)
{
    if (!allocator)
        return -1;
    Mutex::AutoLock lock(*m_CustomSlotMutex);
    if (m_CustomFreeHead >= kMemCustomLabelCount)
        return -1;
    int slot = m_CustomFreeHead;
    m_CustomFreeHead = int(m_CustomSlots[slot]);
    m_CustomSlots[slot] = reinterpret_cast<std::uintptr_t>(allocator);
    return kMemFirstCustomLabel + slot;
}

void MemoryManager::RemoveCustomAllocator(MemoryLabel label)
{
    int slot = label - kMemFirstCustomLabel;
    if (slot < 0 || slot >= kMemCustomLabelCount)
        return;
    Mutex::AutoLock lock(*m_CustomSlotMutex);
    if (m_CustomSlots[slot] <= std::uintptr_t(kMemCustomLabelCount))
        return;
    m_CustomSlots[slot] = std::uintptr_t(m_CustomFreeHead);
    m_CustomFreeHead = slot;
}

void StartMainThreadMemory()
{
    GetMemoryManager()->StartThread(MemoryManager::kMainThreadStackSize);
}

void EndThreadMemory()
{
    GetMemoryManager()->EndThread();
}

void ThreadFrameMaintenance()
{
    if (BaseAllocator* threadTemp = GetMemoryManager()->GetThreadTempAllocator())
        threadTemp->FrameMaintenance(false);
}

namespace
{
// Out of line and with no more arguments than fit in registers, so that the
// fast paths reach it with a plain jump and need no stack frame of their own.
[[gnu::noinline]] void* LabelledAllocSlow(std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    return GetMemoryManager()->AllocateSlow(size, alignment, label, options, file, line);
}

[[gnu::noinline]] void LabelledFreeSlow(void* ptr, MemoryLabel label)
{
    GetMemoryManager()->DeallocateSlow(ptr, label);
}

// The default heap serving the label on the inlined paths, or null.
inline DefaultAllocator* LabelHeap(MemoryLabel label)
{
    return std::uint32_t(label) < std::uint32_t(kMemLabelCount) ? g_LabelHeaps[label] : nullptr;
}

// The inlined default-heap allocation; null when it does not apply or failed
// (the general path then retries, and reports).
inline void* TryLabelHeapAlloc(std::uint64_t size, int alignment, MemoryLabel label)
{
    if (size - 1 >= kMaxFastTempSize)
        return nullptr;
    DefaultAllocator* heap = LabelHeap(label);
    return heap ? heap->AllocateInline(std::size_t(size), EffectiveAlignment(alignment)) : nullptr;
}

// Label TempJobAlloc straight to its allocator; what the general path would
// do, failure report included.
[[gnu::noinline]] void* LabelledAllocJobTemp(std::uint64_t size, int alignment, int options, const char* file, int line)
{
    ThreadsafeLinearAllocator* jobTemp = s_JobTempAllocator;
    if (!jobTemp || size - 1 >= kMaxFastTempSize)
        return LabelledAllocSlow(size, alignment, kMemTempJobAlloc, options, file, line);
    const int align = EffectiveAlignment(alignment);
    void* ptr = jobTemp->ThreadsafeLinearAllocator::Allocate(std::size_t(size), align);
    if (!ptr && !(options & kAllocReturnNullOnFailure))
        s_Manager->ReportOutOfMemory(size, align, kMemTempJobAlloc, line, file);
    return ptr;
}

// The heap labels' inlined paths and TempAlloc past 16-byte alignment, out of
// line so that the usual TempAlloc bump ahead of them needs no stack frame. A failure here is retried, and
// reported, by the general path.
[[gnu::noinline]] void* LabelledAllocHeap(std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (void* ptr = TryLabelHeapAlloc(size, alignment, label))
        return ptr;
    if (label == kMemTempAlloc && alignment > 16)
        if (void* ptr = TryTempAllocInBlock(size, alignment))
            return ptr;
    if (label == kMemTempJobAlloc)
        return LabelledAllocJobTemp(size, alignment, options, file, line);
    if (label == kMemNewDelete && size - 1 < kMaxFastTempSize)
        if (IphoneNewLabelAllocator* newDelete = s_NewDeleteAllocator)
            if (void* ptr = newDelete->IphoneNewLabelAllocator::Allocate(size, EffectiveAlignment(alignment)))
                return ptr;
    return LabelledAllocSlow(size, alignment, label, options, file, line);
}

// A block of another allocator is left to the general path, which finds
// its owner.
[[gnu::noinline]] void LabelledFreeOther(void* ptr, MemoryLabel label)
{
    if (!ptr)
        return;
    if (DefaultAllocator* heap = LabelHeap(label))
        if (heap->TryDeallocateInline(ptr))
            return;
    // The temporary labels are freed by their own allocator, without an
    // ownership test.
    if (label == kMemTempJobAlloc)
        if (ThreadsafeLinearAllocator* jobTemp = s_JobTempAllocator)
        {
            jobTemp->ThreadsafeLinearAllocator::Deallocate(ptr);
            return;
        }
    if (label == kMemNewDelete)
        if (IphoneNewLabelAllocator* newDelete = s_NewDeleteAllocator)
            if (newDelete->IphoneNewLabelAllocator::TryDeallocate(ptr))
                return;
    LabelledFreeSlow(ptr, label);
}
}

// A default heap's usual free, every step ending in a jump, so that it needs
// no stack frame; the rest, null included, is LabelledFreeOther's.
void LabelledFreeNonTempAlloc(void* ptr, MemoryLabel label)
{
    if (DefaultAllocator* heap = LabelHeap(label)) [[likely]]
    {
        if (heap->ForgetFast(ptr)) [[likely]]
            return heap->FreeForgotten(ptr);
    }
    LabelledFreeOther(ptr, label);
}

void MemoryManagerDetail::HeapFree(void* ptr, DefaultHeap* heap, MemoryLabel label)
{
    if (heap && heap->ForgetFast(ptr)) [[likely]]
        return heap->FreeForgotten(ptr);
    LabelledFreeOther(ptr, label);
}

namespace
{
inline void LabelledFreeFast(void* ptr, MemoryLabel label)
{
    if (label == kMemTempAlloc && TempStackState::g_ManagerActive)
    {
        if (StackAllocator* stack = GetCurrentThreadStack())
        {
            if (__builtin_expect(stack->IsOnlyAllocation(ptr), 1))
            {
                stack->DeallocateOnly(ptr);
                return;
            }
            if (ptr && stack->IsLast(ptr))
            {
                stack->DeallocateLast(ptr);
                return;
            }
            if (stack->InBlock(ptr))
            {
                stack->DeallocateBelowLast(ptr);
                return;
            }
        }
    }
    LabelledFreeNonTempAlloc(ptr, label);
}
}

void* LabelledAllocDefaultHeap(std::uint64_t size, MemoryLabel label)
{
    if (size - 1 >= kMaxFastTempSize)
        return nullptr;
    DefaultAllocator* heap = LabelHeap(label);
    return heap ? heap->Allocate16Inline(std::size_t(size)) : nullptr;
}

void* MemoryManagerDetail::HeapAllocate(DefaultHeap* heap, std::uint64_t size)
{
    if (!heap || size - 1 >= kMaxFastTempSize)
        return nullptr;
    return heap->Allocate16Inline(std::size_t(size));
}

void* LabelledAllocGeneral(std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (label == kMemTempAlloc && alignment <= 16)
    {
        if (void* ptr = TryTempAllocInBlock(size, 16))
            return ptr;
        // Passed as the constants they are here, so that the bump can use
        // their registers.
        return LabelledAllocHeap(size, 16, kMemTempAlloc, options, file, line);
    }
    return LabelledAllocHeap(size, alignment, label, options, file, line);
}

// Plain new and delete (see NewDelete.cpp): label NewDelete's own paths,
// without the label dispatch of LabelledAlloc and LabelledFree.
void* NewDeleteAllocate(std::size_t size, int alignment, const char* file) noexcept
{
    if (alignment <= 16 && size - 1 < kMaxFastTempSize)
        if (IphoneNewLabelAllocator* newDelete = s_NewDeleteAllocator)
            if (void* ptr = newDelete->AllocatePlain(size))
                return ptr;
    return LabelledAllocHeap(size, alignment, kMemNewDelete, 0, file, 0);
}

// The throwing forms of plain new must not return null: a request the
// manager cannot serve has been reported, and the process stops. Before
// set-up and after shutdown the manager hands failures back without a
// report; one is printed here then. Zero bytes are served as 4.
[[gnu::noinline]] void* NewDeleteAllocateOrAbort(std::size_t size, int alignment, const char* file) noexcept
{
    const std::size_t request = size ? size : 4;
    if (void* ptr = NewDeleteAllocate(request, alignment, file))
        return ptr;
    MemoryManager* manager = GetMemoryManager();
    if (!manager->IsActive())
        manager->ReportOutOfMemory(request, alignment, kMemNewDelete, 0, file);
    std::abort();
}

namespace
{
// A block from the system heap the record's first regions do not take:
// recorded through the whole record, or handed to the general path.
[[gnu::noinline]] void* RecordPlainNew(void* ptr, std::size_t size, const char* file) noexcept
{
    if (void* recorded = s_NewDeleteAllocator->RecordPlain(ptr))
        return recorded;
    return NewDeleteAllocateOrAbort(size, 16, file);
}
}

void* PlainNew(std::size_t size, const char* file) noexcept
{
    if (size - 1 < kMaxFastTempSize && s_NewDeleteAllocator) [[likely]]
    {
        if (void* ptr = std::malloc(size)) [[likely]]
        {
            if (s_NewDeleteAllocator->RecordFast(ptr)) [[likely]]
                return ptr;
            return RecordPlainNew(ptr, size, file);
        }
    }
    return NewDeleteAllocateOrAbort(size, 16, file);
}

namespace
{
[[gnu::noinline]] void NewDeleteFreeSlow(void* ptr) noexcept
{
    if (!ptr)
        return;
    if (IphoneNewLabelAllocator* newDelete = s_NewDeleteAllocator)
        if (newDelete->TryDeallocateInline(ptr))
            return;
    LabelledFreeSlow(ptr, kMemNewDelete);
}
}

void NewDeleteFree(void* ptr) noexcept
{
    IphoneNewLabelAllocator* newDelete = s_NewDeleteAllocator;
    if (ptr && newDelete && newDelete->ForgetFast(ptr)) [[likely]]
    {
        std::free(ptr);
        return;
    }
    NewDeleteFreeSlow(ptr);
}

void* LabelledNew(std::uint64_t size, MemoryLabel label, int alignment, const char* file, int line)
{
    if (label == kMemTempAlloc && alignment <= 16)
        if (void* ptr = TryTempAllocInBlock(size, 16))
            return ptr;
    return LabelledAllocHeap(size, alignment, label, 0, file, line);
}

void* LabelledCalloc(std::uint64_t count, std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    std::uint64_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        ReportLogEntry("Overflow in memory allocator.", 0, "", 0, 1, 0);
        return nullptr;
    }
    void* ptr = GetMemoryManager()->Allocate(total, alignment, label, options, file, line);
    if (ptr)
        std::memset(ptr, 0, std::size_t(total));
    return ptr;
}

void* LabelledRealloc(void* ptr, std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    return GetMemoryManager()->Reallocate(ptr, size, alignment, label, options, file, line);
}

void LabelledFreeGeneral(void* ptr, MemoryLabel label)
{
    LabelledFreeFast(ptr, label);
}


void LabelledDelete(void* ptr, MemoryLabel label)
{
    LabelledFreeFast(ptr, label);
}
