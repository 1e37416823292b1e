/*
 * Keeps a singly linked list of listeners per object, with the head stored in the object and the
 * entries taken from one shared pool. An entry's reference count is 1 for its place in the list
 * plus 1 for each invocation currently holding it, so callbacks can remove listeners, themselves
 * included, while an event is being delivered. The single manager is created and destroyed through
 * a registered init and cleanup pair, and every object's list must be emptied before that cleanup.
 */
#include "Runtime/Objects/EventManager.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Objects/Object.h"

#include <new>

namespace
{
constexpr int kEventEntryBlockSize = 32;
constexpr int kEventPoolBubbleSize = 4096;

EventManager* s_EventManager = nullptr;

// The entries of one invocation: a few live on the stack, longer lists take
// scratch memory.
constexpr int kInlineSnapshotEntries = 16;
} // namespace

EventManager::EventManager()
    : m_Pool(true, "EventManager", kEventEntryBlockSize, kEventPoolBubbleSize, kMemPoolAlloc, alignof(EventEntry))
{
}

EventManager::~EventManager()
{
    ASSERT(m_LiveEntries == 0, "objects still hold event listeners when the event pool is destroyed");
}

EventEntry* EventManager::AllocateEntry()
{
    void* block = m_Pool.Allocate(sizeof(EventEntry));
    if (block == nullptr)
        return nullptr;
    ++m_LiveEntries;
    return new (block) EventEntry{};
}

// fetch_sub returns the count before the decrement, so 1 means the last holder let go. An entry
// removed during an invocation goes from 2 to 1 in RemoveEvent and is freed only when InvokeEvent
// releases it.
void EventManager::ReleaseEntry(EventEntry* entry)
{
    if (entry->refCount.fetch_sub(1) != 1)
        return;
    entry->~EventEntry();
    m_Pool.Deallocate(entry);
    --m_LiveEntries;
}

// New entries go to the front, so the latest listener is called first. Duplicates are not
// filtered: a pair added twice is called twice, and RemoveEvent takes off one of them. When the
// pool yields no block, nothing is registered.
void EventManager::AddEvent(Object* object, EventCallback callback, void* userData)
{
    EventEntry* entry = AllocateEntry();
    if (entry == nullptr)
        return;
    entry->userData = userData;
    entry->next = object->m_EventList;
    entry->callback = callback;
    entry->refCount.store(1);
    object->m_EventList = entry;
}

void EventManager::RemoveEvent(Object* object, EventCallback callback, void* userData)
{
    // The walk holds the address of the link rather than the entry, so unlinking the head needs no
    // special case.
    for (EventEntry** link = &object->m_EventList; *link != nullptr; link = &(*link)->next)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            // The unlinked entry keeps its next pointer: an invocation that
            // holds it may still be walking past it.
            *link = entry->next;
            ReleaseEntry(entry);
            return;
        }
    }
}

bool EventManager::HasEvent(const Object* object, EventCallback callback, void* userData) const
{
    for (const EventEntry* entry = object->m_EventList; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void EventManager::InvokeEvent(Object* object, int eventCode)
{
    // Raise every entry first and remember them: a callback may unlink any
    // entry (which changes the links of its neighbours), so the walk goes
    // over this snapshot rather than the live list.
    int count = 0;
    // The number is fixed here: a listener added by a callback is first called at the next event.
    for (EventEntry* entry = object->m_EventList; entry != nullptr; entry = entry->next)
        ++count;
    if (count == 0)
        return;

    EventEntry* inlineEntries[kInlineSnapshotEntries];
    EventEntry** entries = inlineEntries;
    if (count > kInlineSnapshotEntries)
    {
        entries = static_cast<EventEntry**>(
            LabelledAlloc(sizeof(EventEntry*) * static_cast<std::size_t>(count), alignof(EventEntry*), kMemTempAlloc,
                          kAllocateOptionNone, "", 0));
        // No count has been raised yet, so leaving here needs no undoing; no listener is called.
        if (entries == nullptr)
            return;
    }
    int index = 0;
    for (EventEntry* entry = object->m_EventList; entry != nullptr; entry = entry->next)
    {
        entry->refCount.fetch_add(1);
        entries[index++] = entry;
    }

    for (int i = 0; i < count; ++i)
    {
        EventEntry* entry = entries[i];
        // Still above 1: nobody removed it since the walk began.
        if (entry->refCount.load() > 1)
            entry->callback(entry->userData, object, eventCode);
        // Drops the snapshot's own reference, which frees the entry if a callback removed it
        // meanwhile.
        ReleaseEntry(entry);
    }

    if (entries != inlineEntries)
        LabelledFree(entries, kMemTempAlloc);
}

void EventManager::RemoveAllEvents(Object* object)
{
    EventEntry* entry = object->m_EventList;
    object->m_EventList = nullptr;
    while (entry != nullptr)
    {
        // The link is read first because releasing may free the entry.
        EventEntry* next = entry->next;
        ReleaseEntry(entry);
        entry = next;
    }
}

void CreateEventManager()
{
    if (s_EventManager != nullptr)
        return;
    void* memory = LabelledNew(sizeof(EventManager), kMemManager, alignof(EventManager), "", 0);
    if (memory != nullptr)
        s_EventManager = new (memory) EventManager();
}

void DestroyEventManager()
{
    if (s_EventManager == nullptr)
        return;
    // The object was built with placement new, so its destructor is called explicitly before the
    // memory is returned.
    s_EventManager->~EventManager();
    LabelledDelete(s_EventManager, kMemManager);
    s_EventManager = nullptr;
}

EventManager& GetEventManager()
{
    ASSERT(s_EventManager != nullptr, "the event manager is used before engine start");
    return *s_EventManager;
}

// Static initialisation only registers the two functions; the manager exists once the registered
// init step has run.
static int s_EventManagerRegistered = RegisterInitCleanupStatic(
    0, [](void*) { CreateEventManager(); }, [](void*) { DestroyEventManager(); }, 0, nullptr);
