#pragma once
// Object events: any code can attach a (callback, user data) listener to a
// single object, and the object calls its listeners with a small event code
// (kEventObjectDestroyed when it is destroyed, renderer visibility, animator
// binding changes). Entries come from a fixed-block pool, so adding and
// removing listeners does not use the general allocator.
//
// Listeners may remove themselves or other listeners from inside a callback:
// a removed entry is not called, and it is freed once the invocation that
// holds it ends. Entries added during an invocation are not called by it.
//
// Threads: event lists are changed and invoked on the main thread; the
// entries' reference counts change by atomic adds. The pool is created at
// engine start and destroyed at engine cleanup.

#include "Runtime/Core/Pools/MemoryPool.h"
#include "Runtime/Objects/Forward.h"

#include <atomic>
#include <cstdint>

using EventCallback = void (*)(void* userData, Object* sender, int eventCode);

// One listener of one object: a 32-byte block of the pool.
struct EventEntry
{
    void* userData;
    EventEntry* next;
    EventCallback callback;
    // 1 while registered; raised while an invocation walks the list.
    std::atomic<std::int32_t> refCount;
};
static_assert(sizeof(EventEntry) <= 32, "event entries are 32-byte pool blocks");

class EventManager
{
public:
    EventManager();
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Puts a new entry at the head of the object's list; the same pair twice
    // makes two entries.
    void AddEvent(Object* object, EventCallback callback, void* userData);
    // Unlinks and releases the first entry (from the head) that matches both;
    // no match changes nothing.
    void RemoveEvent(Object* object, EventCallback callback, void* userData);
    bool HasEvent(const Object* object, EventCallback callback, void* userData) const;
    // Calls every listener registered when the call starts and still
    // registered when its turn comes, with (user data, object, event code).
    void InvokeEvent(Object* object, int eventCode);
    // Releases every entry of the object's list and empties it.
    void RemoveAllEvents(Object* object);

    // Entries taken from the pool and not yet returned.
    int GetLiveEntryCount() const { return m_LiveEntries; }

private:
    EventEntry* AllocateEntry();
    void ReleaseEntry(EventEntry* entry);

    // Named "EventManager": 32-byte blocks in 4096-byte bubbles, label
    // PoolAlloc.
    MemoryPool m_Pool;
    int m_LiveEntries = 0;
};

// Engine start and engine cleanup (through the init/cleanup table); safe to
// call again. The manager record lives under label Manager.
void CreateEventManager();
void DestroyEventManager();
EventManager& GetEventManager();
