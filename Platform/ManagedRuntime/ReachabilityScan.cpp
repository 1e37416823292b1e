// The reachability scan of the unused-asset collection: which managed
// objects do the static fields and a set of roots still reach?
//
// The walk reads memory the way the collector does, conservatively: a word
// that is the start of a live managed object (one of our kinds, a known
// vtable in word 0) is a reference; a word anywhere inside a block of the
// collector's ordinary scanned kind (closures, containers on the
// collector's allocator) leads into that block, which is walked too.
// Uncollectable memory (GC handle tables, thread records, the scan's own
// list of found objects) is not followed:
// what only a handle holds is not reached from a root.
//
// Each step walks under the collector's allocation lock, so no collection
// or allocation changes the heap under it, and reports afterwards, outside
// the lock, so the report callback may do anything. Before collections may
// run again, what the step found and every block it marked move to memory
// the collector scans: a callback that drops the last other reference to an
// object of a later batch and collects must not free it, and no marked block
// may be freed and reused by an object a later step would pass over.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <gc/gc.h>
#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

#include <algorithm>
#include <new>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
    constexpr int kMinimumCapacity = 1000;
    constexpr int kReportBatchSize = 64;

    // Open-addressing set of block addresses (never 0).
    class AddressSet
    {
    public:
        explicit AddressSet(std::size_t capacityHint)
        {
            std::size_t size = 1;
            while (size < capacityHint * 2)
                size <<= 1;
            m_Slots.assign(size, 0);
        }

        // True when the address was not in the set.
        bool Insert(std::uintptr_t address)
        {
            if ((m_Count + 1) * 2 > m_Slots.size())
                Grow();
            return InsertInto(m_Slots, address) && (++m_Count, true);
        }

    private:
        static std::size_t Hash(std::uintptr_t address) { return std::size_t((address >> 4) * 0x9E3779B97F4A7C15ull); }

        static bool InsertInto(std::vector<std::uintptr_t>& slots, std::uintptr_t address)
        {
            std::size_t mask = slots.size() - 1;
            for (std::size_t i = Hash(address) & mask;; i = (i + 1) & mask)
            {
                if (slots[i] == address)
                    return false;
                if (slots[i] == 0)
                {
                    slots[i] = address;
                    return true;
                }
            }
        }

        void Grow()
        {
            std::vector<std::uintptr_t> larger(m_Slots.size() * 2, 0);
            for (std::uintptr_t address : m_Slots)
            {
                if (address != 0)
                    InsertInto(larger, address);
            }
            m_Slots.swap(larger);
        }

        std::vector<std::uintptr_t> m_Slots;
        std::size_t m_Count = 0;
    };

    // A growable array in uncollectable collector memory: the collector scans
    // it, and it lives until the owner frees it.
    template <class T>
    class CollectorVisibleArray
    {
    public:
        CollectorVisibleArray() = default;
        ~CollectorVisibleArray() { GC_FREE(m_Data); }
        CollectorVisibleArray(const CollectorVisibleArray&) = delete;
        CollectorVisibleArray& operator=(const CollectorVisibleArray&) = delete;

        // Allocates: never under the collector's allocation lock.
        void Assign(const T* items, std::size_t count)
        {
            m_Size = 0;
            Append(items, count);
        }
        void Append(const T* items, std::size_t count)
        {
            if (m_Size + count > m_Capacity)
            {
                const std::size_t capacity = std::max(m_Size + count, m_Capacity * 2);
                void* data = GC_MALLOC_UNCOLLECTABLE(capacity * sizeof(T));
                if (data == nullptr)
                    throw std::bad_alloc();
                std::copy_n(m_Data, m_Size, static_cast<T*>(data));
                GC_FREE(m_Data);
                m_Data = static_cast<T*>(data);
                m_Capacity = capacity;
            }
            std::copy_n(items, count, m_Data + m_Size);
            m_Size += count;
        }
        void Clear()
        {
            std::fill_n(m_Data, m_Size, nullptr);
            m_Size = 0;
        }
        std::size_t Size() const { return m_Size; }
        const T* Data() const { return m_Data; }

    private:
        T* m_Data = nullptr;
        std::size_t m_Size = 0;
        std::size_t m_Capacity = 0;
    };

    // Collections wait while it lives.
    struct CollectionsDisabled
    {
        CollectionsDisabled() { GC_disable(); }
        ~CollectionsDisabled() { GC_enable(); }
        CollectionsDisabled(const CollectionsDisabled&) = delete;
        CollectionsDisabled& operator=(const CollectionsDisabled&) = delete;
    };

    struct Range
    {
        const char* m_Begin;
        std::size_t m_Size;
    };
}

struct ScriptingReachabilityScan
{
    explicit ScriptingReachabilityScan(std::size_t capacity) : m_Marked(capacity)
    {
        m_Work.reserve(capacity);
        m_Found.reserve(capacity);
    }

    ScriptingClassPtr m_FilterClass = nullptr;
    ScriptingReachabilityReport m_Report = nullptr;
    void* m_UserData = nullptr;
    ScriptingReachabilityHook m_EndHook = nullptr;
    AddressSet m_Marked;
    // Blocks marked by the current step, while it walks; then kept where
    // the collector sees them until the scan ends. Marks are by address: a
    // marked block that a report let go could otherwise be freed, and an
    // object a later step reaches at its address passed over as marked.
    std::vector<const void*> m_NewlyMarked;
    CollectorVisibleArray<const void*> m_MarkedBlocks;
    std::vector<Range> m_Work;
    // Filtered objects marked by the current step, while it walks (native
    // memory: the walk may not allocate from the collector).
    std::vector<ScriptingObjectPtr> m_Found;
    // The same, from the end of the walk until reported.
    CollectorVisibleArray<ScriptingObjectPtr> m_Reporting;
    // Input of the current step.
    std::vector<Range> m_Roots;
};

namespace
{
    void ConsiderWord(ScriptingReachabilityScan& scan, std::uintptr_t word)
    {
        if (word < std::uintptr_t(GC_least_plausible_heap_addr) || word >= std::uintptr_t(GC_greatest_plausible_heap_addr))
            return;
        void* base = GC_base(reinterpret_cast<void*>(word));
        if (base == nullptr)
            return;
        std::size_t size = 0;
        int kind = GC_get_kind_and_size(base, &size);
        bool managed = IsScriptingCollectorKind(kind);
        if (managed)
        {
            // References point at an object's start; and free or never
            // used memory of our kinds carries no vtable.
            if (std::uintptr_t(base) != word)
                return;
            const void* vtable;
            std::memcpy(&vtable, base, sizeof(vtable));
            if (!IsScriptingVTableLocked(vtable))
                return;
        }
        else if (kind != GC_I_NORMAL)
        {
            return;
        }
        if (!scan.m_Marked.Insert(std::uintptr_t(base)))
            return;
        scan.m_NewlyMarked.push_back(base);
        if (managed)
        {
            auto* object = static_cast<ScriptingObjectPtr>(base);
            if (scan.m_FilterClass == nullptr || ScriptingClassHasParent(object->GetScriptingClass(), scan.m_FilterClass))
                scan.m_Found.push_back(object);
        }
        if (!managed || IsScriptingCollectorScannedKind(kind))
            scan.m_Work.push_back({static_cast<const char*>(base), size});
    }

    void WalkRange(ScriptingReachabilityScan& scan, const Range& range)
    {
        const char* begin = range.m_Begin;
        const char* aligned = reinterpret_cast<const char*>((std::uintptr_t(begin) + sizeof(void*) - 1) & ~std::uintptr_t(sizeof(void*) - 1));
        for (const char* p = aligned; p + sizeof(void*) <= begin + range.m_Size; p += sizeof(void*))
        {
            std::uintptr_t word;
            std::memcpy(&word, p, sizeof(word));
            ConsiderWord(scan, word);
        }
    }

    void* GC_CALLBACK WalkLocked(void* data)
    {
        auto& scan = *static_cast<ScriptingReachabilityScan*>(data);
        for (const Range& root : scan.m_Roots)
            WalkRange(scan, root);
        while (!scan.m_Work.empty())
        {
            Range range = scan.m_Work.back();
            scan.m_Work.pop_back();
            WalkRange(scan, range);
        }
        return nullptr;
    }

    void RunStep(ScriptingReachabilityScan& scan)
    {
        {
            CollectionsDisabled disabled;
            {
                Mutex::AutoLock lock(GetScriptingClassRegistryMutex());
                GC_call_with_alloc_lock(&WalkLocked, &scan);
            }
            scan.m_MarkedBlocks.Append(scan.m_NewlyMarked.data(), scan.m_NewlyMarked.size());
            scan.m_NewlyMarked.clear();
            scan.m_Reporting.Assign(scan.m_Found.data(), scan.m_Found.size());
            scan.m_Found.clear();
        }
        scan.m_Roots.clear();
        ScriptingObjectPtr batch[kReportBatchSize];
        std::size_t found = scan.m_Reporting.Size();
        for (std::size_t start = 0; start < found; start += kReportBatchSize)
        {
            int count = int(std::min<std::size_t>(kReportBatchSize, found - start));
            std::copy_n(scan.m_Reporting.Data() + start, count, batch);
            if (scan.m_Report != nullptr)
                scan.m_Report(batch, count, scan.m_UserData);
        }
        scan.m_Reporting.Clear();
    }
}

ScriptingReachabilityScan* BeginScriptingReachabilityScan(ScriptingClassPtr filterClass, int capacityHint,
                                                          ScriptingReachabilityReport reportCallback, void* userData,
                                                          ScriptingReachabilityHook endHook,
                                                          ScriptingReachabilityHook beginHook)
{
    auto* scan = new ScriptingReachabilityScan(std::size_t(std::max(capacityHint, kMinimumCapacity)));
    scan->m_FilterClass = filterClass;
    scan->m_Report = reportCallback;
    scan->m_UserData = userData;
    scan->m_EndHook = endHook;
    if (beginHook != nullptr)
        beginHook();
    return scan;
}

void ScanScriptingReachabilityFromStatics(ScriptingReachabilityScan* scan)
{
    if (scan == nullptr)
        return;
    ForEachScriptingClass(
        [](ScriptingClassPtr klass, void* data) {
            auto& roots = *static_cast<std::vector<Range>*>(data);
            for (const ScriptingStaticStorage& storage : klass->m_Statics)
                roots.push_back({static_cast<const char*>(storage.m_Address), storage.m_Size});
        },
        &scan->m_Roots);
    RunStep(*scan);
}

void ScanScriptingReachabilityFromRoot(ScriptingObjectPtr root, ScriptingReachabilityScan* scan)
{
    if (scan == nullptr || root == nullptr)
        return;
    // The root is read as a one-word range holding the reference, so it is
    // marked (and reported) like anything it reaches.
    scan->m_Roots.push_back({reinterpret_cast<const char*>(&root), sizeof(root)});
    RunStep(*scan);
}

void EndScriptingReachabilityScan(ScriptingReachabilityScan* scan)
{
    if (scan == nullptr)
        return;
    ScriptingReachabilityHook endHook = scan->m_EndHook;
    delete scan;
    if (endHook != nullptr)
        endHook();
}
