#pragma once
// The init/cleanup table and StaticObjectHolder.
//
// Static initialisers enter init and cleanup functions into one table of at
// most kMaxInitCleanupEntries entries. Start-up runs the inits sorted by order
// (RunInitCallbacks, which may run again later for entries entered since);
// shutdown runs every cleanup in reverse table order (RunCleanupCallbacks).
// A registration into a full table ends the process with status -1 at once,
// without a report: it happens during static initialisation, before anything
// could be reported.
//
// Thread contract: main thread only (static initialisation, start-up,
// shutdown). The storage is constant-initialised, so registering from any
// static initialiser is safe.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <new>

using InitCleanupFunction = void (*)(void* userData);

struct InitCleanupEntry
{
    std::int32_t order;
    void* userData;
    InitCleanupFunction init;
    InitCleanupFunction cleanup;
    bool initDone;
};

constexpr int kMaxInitCleanupEntries = 400;

// The engine uses the one table behind the free functions below; tests make
// their own.
class InitCleanupTable
{
public:
    constexpr InitCleanupTable() = default;
    InitCleanupTable(const InitCleanupTable&) = delete;
    InitCleanupTable& operator=(const InitCleanupTable&) = delete;

    void Register(InitCleanupFunction init, InitCleanupFunction cleanup, int order, void* userData);
    // Sorts by order (unstable), then runs every init not yet done, reading the
    // count again after each call so that entries appended meanwhile run too.
    void RunInitCallbacks();
    // From the last entry to the first, every cleanup that is set, whether or
    // not its init ran.
    void RunCleanupCallbacks();

    int GetCount() const { return m_Count; }
    const InitCleanupEntry& GetEntry(int index) const { return m_Entries[index]; }

private:
    InitCleanupEntry m_Entries[kMaxInitCleanupEntries] = {};
    std::int32_t m_Count = 0;
};

// The engine's table.
InitCleanupTable& GetInitCleanupTable();

void RegisterInitCleanup(InitCleanupFunction init, InitCleanupFunction cleanup, int order, void* userData);
void RunInitCallbacks();
void RunCleanupCallbacks();

// Registers as a side effect of initialising a variable:
//   static int s_Registered = RegisterInitCleanupStatic(0, &Init, &Cleanup, 0, nullptr);
template <typename T>
T RegisterInitCleanupStatic(T value, InitCleanupFunction init, InitCleanupFunction cleanup, int order, void* userData)
{
    RegisterInitCleanup(init, cleanup, order, userData);
    return value;
}

enum class StaticObjectMode
{
    BuildNow = 0,        // built when set up
    BuildOnInit = 1,     // built by its init entry
    BuildOnFirstGet = 2, // built by the first GetOrBuild
};

// Fields shared by every StaticObjectHolder; names longer than 31 characters
// are cut.
class StaticObjectHolderBase
{
public:
    static constexpr int kMaxNameLength = 31;

    constexpr StaticObjectHolderBase(MemoryLabel label, int alignment) : m_Label(label), m_Alignment(alignment) {}
    StaticObjectHolderBase(const StaticObjectHolderBase&) = delete;
    StaticObjectHolderBase& operator=(const StaticObjectHolderBase&) = delete;

    MemoryLabel GetLabel() const { return m_Label; }
    int GetAlignment() const { return m_Alignment; }
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }

protected:
    void CopyNames(const char* areaName, const char* objectName);
    void* AllocateObject(std::size_t size) const;
    void FreeObject(void* object) const;

    void* m_Object = nullptr;
    MemoryLabel m_Label;
    int m_Alignment;
    char m_AreaName[kMaxNameLength + 1] = {};
    char m_ObjectName[kMaxNameLength + 1] = {};
};

// A lazily built static object of type T, allocated under the holder's label
// and alignment, whose lifetime the init/cleanup table controls. Declare the
// holder with static storage (its constructor is constexpr) and set it up
// from a static initialiser:
//   static StaticObjectHolder<LogOnceSet> s_LogOnce(kMemUtility, 16);
//   static int s_LogOnceSetUp = s_LogOnce.SetUp("", "LogMessages", StaticObjectMode::BuildOnInit, 0);
// Get returns null before the object is built and after its cleanup ran.
template <typename T>
class StaticObjectHolder : public StaticObjectHolderBase
{
public:
    constexpr StaticObjectHolder(MemoryLabel label, int alignment = alignof(T))
        : StaticObjectHolderBase(label, alignment)
    {
    }

    // Copies the names, builds the object now (BuildNow) or leaves it to the
    // init entry (BuildOnInit) or to the first GetOrBuild (BuildOnFirstGet),
    // and registers an entry of the given order whose cleanup destroys and
    // frees the object. Returns 0 for use as an initialiser.
    int SetUp(const char* areaName, const char* objectName, StaticObjectMode mode, int order)
    {
        return SetUp(areaName, objectName, mode, order, GetInitCleanupTable());
    }

    int SetUp(const char* areaName, const char* objectName, StaticObjectMode mode, int order, InitCleanupTable& table)
    {
        CopyNames(areaName, objectName);
        if (mode == StaticObjectMode::BuildNow)
            Build(this);
        table.Register(mode == StaticObjectMode::BuildOnInit ? &Build : nullptr, &Destroy, order, this);
        return 0;
    }

    T* Get() const { return static_cast<T*>(m_Object); }
    // Builds the object when it does not exist (BuildOnFirstGet); null only
    // when its allocation failed.
    T* GetOrBuild()
    {
        if (m_Object == nullptr)
            Build(this);
        return Get();
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

private:
    static void Build(void* userData)
    {
        StaticObjectHolder* holder = static_cast<StaticObjectHolder*>(userData);
        if (holder->m_Object != nullptr)
            return;
        void* memory = holder->AllocateObject(sizeof(T));
        if (memory != nullptr)
            holder->m_Object = new (memory) T();
    }

    static void Destroy(void* userData)
    {
        StaticObjectHolder* holder = static_cast<StaticObjectHolder*>(userData);
        T* object = holder->Get();
        if (object == nullptr)
            return;
        object->~T();
        holder->FreeObject(object);
        holder->m_Object = nullptr;
    }
};
