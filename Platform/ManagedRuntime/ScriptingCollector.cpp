// The managed heap on the conservative collector: two object kinds of our
// own, per-thread free lists, finalizers and the finalizer thread.
//
// Managed objects live in two custom kinds, so that anything that meets a
// heap block (the reachability scan) can tell a managed object from other
// collector memory:
//   - the scanned kind: objects with references, scanned conservatively
//     whole;
//   - the pointer-free kind: strings and arrays of primitives. Only word 0 is
//     scanned: in a live object it is the vtable (static data), in a free
//     object the free-list link, which keeps the rest of our per-thread free
//     list marked.
//
// Each attached thread keeps one free list per kind and size class in its
// record. The records are uncollectable collector memory, so the lists are
// roots and their objects are never handed out twice.

#include "Platform/ManagedRuntime/ManagedAppDomain.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gc/gc.h>
#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <pthread.h>

struct ScriptingThreadRecord
{
    // [0] scanned kind, [1] pointer-free kind; indexed by size in granules.
    void* m_FreeLists[2][GC_TINY_FREELISTS];
    ScriptingThreadPtr m_ManagedThread;
    bool m_RegisteredWithCollector;
};

namespace
{
    // Below this the collector would run every few hundred kilobytes of
    // allocation, and each run costs about a millisecond however little is
    // alive (stopping the world, waking the parallel markers).
    constexpr std::size_t kInitialHeapBytes = 16u << 20;

    // Every managed allocation, for the checks that a path allocates nothing.
    std::atomic<std::uint64_t> s_AllocationCount{0};
    thread_local std::uint64_t t_AllocationCount = 0;

    int s_ScannedKind = -1;
    int s_PointerFreeKind = -1;
    std::size_t s_ExtraBytes = 0;

    // Not a managed reference: the record is collector memory of its own.
    thread_local ScriptingThreadRecord* t_CurrentRecord = nullptr;

    void ReportNotAttached(std::size_t size)
    {
        char name[32] = "";
        pthread_getname_np(pthread_self(), name, sizeof(name));
        char message[256];
        std::snprintf(message, sizeof(message),
                      "ManagedRuntime: managed allocation of %zu bytes refused: thread '%s' is not attached to the "
                      "scripting runtime (call AttachScriptingThread first)",
                      size, name);
        ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
    }

    void ReportOutOfMemory(std::size_t size)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "ManagedRuntime: out of managed memory allocating %zu bytes", size);
        ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
    }

    void LogFinalizerFailure(ScriptingClassPtr klass, const char* what)
    {
        char message[512];
        std::snprintf(message, sizeof(message), "ManagedRuntime: the finalizer of %s.%s threw %s",
                      klass != nullptr ? klass->m_Namespace.c_str() : "?", klass != nullptr ? klass->m_Name.c_str() : "?",
                      what);
        ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
    }

    void GC_CALLBACK RunFinalizer(void* object, void*)
    {
        auto* managed = static_cast<ScriptingObjectPtr>(object);
        ScriptingClassPtr klass = managed->GetScriptingClass();
        // A finalizer must never take the finalizer thread down.
        try
        {
            if (klass != nullptr && klass->m_Finalizer != nullptr)
                klass->m_Finalizer(managed);
        }
        catch (const ThrownScriptingException& thrown)
        {
            ScriptingExceptionPtr exception = thrown.GetException();
            // Nothing on this thread can catch it: the domain's event hears
            // of it, and the log still says which class failed.
            if (exception != nullptr)
                RaiseScriptingUnhandledException(exception, false);
            std::string text = "a managed exception";
            if (exception != nullptr)
            {
                ScriptingClassPtr exceptionClass = exception->GetScriptingClass();
                text = exceptionClass->m_Namespace + "." + exceptionClass->m_Name;
                if (exception->m_Message.Get() != nullptr)
                    text += ": " + ScriptingStringToUTF8(exception->m_Message.Get());
            }
            LogFinalizerFailure(klass, text.c_str());
        }
        catch (const std::exception& error)
        {
            LogFinalizerFailure(klass, error.what());
        }
        catch (...)
        {
            LogFinalizerFailure(klass, "an unknown C++ exception");
        }
    }

    // The finalizer thread sleeps until the collector queues finalizers or
    // someone waits for them; completed trails requested.
    struct FinalizerState
    {
        std::mutex m_Mutex;
        std::condition_variable m_Wake;
        std::condition_variable m_Done;
        bool m_WakeRequested = false;
        bool m_StopRequested = false;
        bool m_Running = false;
        std::uint64_t m_Requested = 0;
        std::uint64_t m_Completed = 0;
        Thread m_Thread;
    };

    FinalizerState& GetFinalizerState()
    {
        static FinalizerState* state = new FinalizerState;
        return *state;
    }

    // Deep calls (finalizers, the collector's own marking) leave object
    // addresses in stack slots below the caller. The next deep call reuses
    // those slots without overwriting all of them, and the collector reads
    // stacks conservatively, so it would keep whatever lives at those
    // addresses then. Zeroing the region below the caller's frame removes
    // the stale words.
    __attribute__((noinline)) void ClearStaleStack()
    {
        volatile char scratch[16384];
        for (std::size_t i = 0; i < sizeof(scratch); ++i)
            scratch[i] = 0;
    }

    // The collector's own warnings (a very large block allocated again and
    // again, heap growth failures) go to the engine log.
    void GC_CALLBACK ReportCollectorWarning(char* format, GC_word argument)
    {
        char text[512];
        std::snprintf(text, sizeof(text), format, static_cast<unsigned long>(argument));
        std::size_t length = std::strlen(text);
        while (length > 0 && text[length - 1] == '\n')
            text[--length] = '\0';
        char message[600];
        std::snprintf(message, sizeof(message), "ManagedRuntime: collector warning: %s", text);
        ReportLogEntry(message, 0, "", 0, kLogModeWarning, 0);
    }

    void GC_CALLBACK OnFinalizersQueued()
    {
        FinalizerState& state = GetFinalizerState();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        state.m_WakeRequested = true;
        state.m_Wake.notify_one();
    }

    void* FinalizerThreadMain(void*)
    {
        FinalizerState& state = GetFinalizerState();
        ScriptingThreadPtr thread = AttachScriptingThread(GetScriptingDomain());
        std::unique_lock<std::mutex> lock(state.m_Mutex);
        // Finalizers touch managed memory: without an attachment they
        // cannot run at all, and waiters must not hang on them.
        if (thread == nullptr)
        {
            state.m_Running = false;
            state.m_Done.notify_all();
            return nullptr;
        }
        for (;;)
        {
            state.m_Wake.wait(lock, [&] { return state.m_WakeRequested || state.m_StopRequested; });
            if (state.m_StopRequested)
                break;
            state.m_WakeRequested = false;
            std::uint64_t target = state.m_Requested;
            lock.unlock();
            while (GC_should_invoke_finalizers())
                GC_invoke_finalizers();
            ClearStaleStack();
            lock.lock();
            state.m_Completed = target;
            state.m_Done.notify_all();
        }
        state.m_Done.notify_all();
        lock.unlock();
        DetachScriptingThread(thread);
        return nullptr;
    }
}

void InitializeScriptingCollector()
{
    static bool s_Initialized = false;
    if (s_Initialized)
        return;
    s_Initialized = true;
    // References between heap objects always point at an object's start, so
    // only stacks and registers (which the collector always reads with
    // interior pointers allowed) may point inside one. This also drops the
    // extra byte that off-the-end pointers would need on every object.
    GC_set_all_interior_pointers(0);
    GC_INIT();
    if (GC_get_heap_size() < kInitialHeapBytes)
        GC_expand_hp(kInitialHeapBytes - GC_get_heap_size());
    GC_allow_register_threads();
    // Finalizers run on our own thread, never inside an allocation.
    GC_set_finalize_on_demand(1);
    GC_set_finalizer_notifier(&OnFinalizersQueued);
    GC_set_warn_proc(&ReportCollectorWarning);
    s_ScannedKind = int(GC_new_kind(GC_new_free_list(), 0 | GC_DS_LENGTH, 1, 1));
    s_PointerFreeKind = int(GC_new_kind(GC_new_free_list(), sizeof(void*) | GC_DS_LENGTH, 0, 1));
    s_ExtraBytes = GC_get_all_interior_pointers() ? 1 : 0;
}

bool IsScriptingCollectorKind(int kind)
{
    return kind == s_ScannedKind || kind == s_PointerFreeKind;
}

bool IsScriptingCollectorScannedKind(int kind)
{
    return kind == s_ScannedKind;
}

ScriptingThreadRecord* GetCurrentScriptingThreadRecord()
{
    return t_CurrentRecord;
}

ScriptingThreadPtr& ScriptingThreadRecordManagedThread(ScriptingThreadRecord* record)
{
    return record->m_ManagedThread;
}

ScriptingThreadRecord* CreateCurrentScriptingThreadRecord()
{
    if (t_CurrentRecord != nullptr)
        return t_CurrentRecord;
    GC_stack_base stackBase;
    if (GC_get_stack_base(&stackBase) != GC_SUCCESS)
    {
        ReportLogEntry("ManagedRuntime: cannot find the stack of the attaching thread", 0, "", 0, kLogModeError, 0);
        return nullptr;
    }
    // GC_DUPLICATE: the collector knows the thread already (the main thread).
    bool registered = GC_register_my_thread(&stackBase) == GC_SUCCESS;
    void* memory = GC_MALLOC_UNCOLLECTABLE(sizeof(ScriptingThreadRecord));
    if (memory == nullptr)
    {
        if (registered)
            GC_unregister_my_thread();
        ReportOutOfMemory(sizeof(ScriptingThreadRecord));
        return nullptr;
    }
    auto* record = ::new (memory) ScriptingThreadRecord{};
    record->m_RegisteredWithCollector = registered;
    t_CurrentRecord = record;
    return record;
}

void DestroyCurrentScriptingThreadRecord()
{
    ScriptingThreadRecord* record = t_CurrentRecord;
    if (record == nullptr)
        return;
    t_CurrentRecord = nullptr;
    bool registered = record->m_RegisteredWithCollector;
    // The objects left on the free lists become garbage with the record.
    GC_FREE(record);
    if (registered)
        GC_unregister_my_thread();
}

void* AllocateScriptingMemory(std::size_t size, bool pointerFree)
{
    ScriptingThreadRecord* record = t_CurrentRecord;
    if (record == nullptr)
    {
        ReportNotAttached(size);
        return nullptr;
    }
    s_AllocationCount.fetch_add(1, std::memory_order_relaxed);
    ++t_AllocationCount;
    int kind = pointerFree ? s_PointerFreeKind : s_ScannedKind;
    std::size_t granules = (size + s_ExtraBytes + GC_GRANULE_BYTES - 1) / GC_GRANULE_BYTES;
    void* result;
    if (granules >= GC_TINY_FREELISTS)
    {
        result = GC_generic_malloc(size, kind);
    }
    else
    {
        void** list = &record->m_FreeLists[pointerFree ? 1 : 0][granules];
        result = *list;
        if (result == nullptr)
        {
            GC_generic_malloc_many(granules * GC_GRANULE_BYTES, kind, list);
            result = *list;
        }
        if (result != nullptr)
        {
            // The list head is a root the collector may read at any time
            // (it stops this thread to do so), so the unlink is one store.
            __atomic_store_n(list, *static_cast<void**>(result), __ATOMIC_RELAXED);
            *static_cast<void**>(result) = nullptr;
        }
    }
    if (result == nullptr)
        ReportOutOfMemory(size);
    return result;
}

std::uint64_t GetScriptingAllocationCount()
{
    return s_AllocationCount.load(std::memory_order_relaxed);
}

std::uint64_t GetThreadScriptingAllocationCount()
{
    return t_AllocationCount;
}

ScriptingObjectPtr AllocateScriptingObject(ScriptingClassPtr klass, std::size_t size)
{
    void* memory = AllocateScriptingMemory(size, !klass->m_HasReferences);
    if (memory == nullptr)
        return nullptr;
    klass->m_InstallVTable(memory);
    if (klass->m_Finalizer != nullptr)
        GC_register_finalizer_no_order(memory, &RunFinalizer, nullptr, nullptr, nullptr);
    return static_cast<ScriptingObjectPtr>(memory);
}

void CollectScriptingGarbage()
{
    if (t_CurrentRecord == nullptr)
    {
        ReportLogEntry("ManagedRuntime: garbage collection refused: the calling thread is not attached", 0, "", 0,
                       kLogModeError, 0);
        return;
    }
    ClearStaleStack();
    GC_gcollect();
    ClearStaleStack();
}

void StartScriptingFinalizerThread()
{
    FinalizerState& state = GetFinalizerState();
    {
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        if (state.m_Running)
            return;
        state.m_StopRequested = false;
        state.m_WakeRequested = GC_should_invoke_finalizers() != 0;
        state.m_Running = true;
    }
    state.m_Thread.SetName("Finalizer");
    if (!state.m_Thread.Run(&FinalizerThreadMain, nullptr))
    {
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        state.m_Running = false;
    }
}

void StopScriptingFinalizerThread()
{
    FinalizerState& state = GetFinalizerState();
    {
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        if (!state.m_Running)
            return;
        state.m_StopRequested = true;
        state.m_Wake.notify_one();
    }
    state.m_Thread.WaitForExit(ThreadQuitMode::JustWait);
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.m_Running = false;
    state.m_Done.notify_all();
}

void WaitForScriptingFinalizers()
{
    FinalizerState& state = GetFinalizerState();
    if (state.m_Thread.IsCurrentThread())
        return;
    std::unique_lock<std::mutex> lock(state.m_Mutex);
    if (!state.m_Running)
        return;
    std::uint64_t target = ++state.m_Requested;
    state.m_WakeRequested = true;
    state.m_Wake.notify_one();
    state.m_Done.wait(lock, [&] { return state.m_Completed >= target || state.m_StopRequested || !state.m_Running; });
}
