/*
 * Ties native threads to managed thread objects through a per-thread record that holds the object.
 * AttachScriptingThread and DetachScriptingThread make and destroy that record directly, without
 * counting. AttachCurrentThreadToScripting and DetachCurrentThreadFromScripting sit on top of them
 * and count nested attachments in a small static table guarded by one mutex, so only the last
 * matching detach ends the attachment. Attach and detach must run on the thread they concern.
 */
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <pthread.h>

namespace
{
    std::atomic<std::int32_t> s_NextManagedThreadId{1};

    // The counted attachments of platform callback threads. The slots are
    // static data, which the collector scans, so the thread objects in them
    // stay alive.
    struct AttachmentSlot
    {
        // The other fields mean something only while this is set, so m_Identity is compared only
        // in used slots.
        bool m_Used;
        pthread_t m_Identity;
        ScriptingThreadPtr m_Thread;
        std::int32_t m_Count;
    };
    constexpr int kAttachmentSlotCount = 4;
    AttachmentSlot s_AttachmentSlots[kAttachmentSlotCount];

    Mutex& GetAttachmentMutex()
    {
        // Created on first use and never destroyed, so a callback thread that detaches while the
        // process exits still finds a live mutex.
        static Mutex* mutex = new Mutex;
        return *mutex;
    }
}

ScriptingThreadPtr GetCurrentScriptingThread()
{
    ScriptingThreadRecord* record = GetCurrentScriptingThreadRecord();
    return record != nullptr ? ScriptingThreadRecordManagedThread(record) : nullptr;
}

ScriptingThreadPtr AttachScriptingThread(ScriptingDomainPtr domain)
{
    // Attaching twice gives the same object and counts nothing, so a single DetachScriptingThread
    // undoes any number of these calls.
    if (ScriptingThreadRecord* record = GetCurrentScriptingThreadRecord())
        return ScriptingThreadRecordManagedThread(record);
    if (!IsScriptingRuntimeInitialized() || domain == nullptr)
    {
        ReportLogEntry("ManagedRuntime: a thread cannot attach before the scripting runtime is initialized", 0, "", 0,
                       kLogModeError, 0);
        return nullptr;
    }
    ScriptingThreadRecord* record = CreateCurrentScriptingThreadRecord();
    if (record == nullptr)
        return nullptr;
    auto* thread = static_cast<ScriptingThreadPtr>(NewScriptingObject(GetScriptingCorlibClasses().m_Thread));
    if (thread == nullptr)
    {
        // Without this the thread would keep a record that has no thread object, and a later
        // attach would return early on finding it instead of trying again.
        DestroyCurrentScriptingThreadRecord();
        return nullptr;
    }
    // Ids start at 1 and are not handed back on detach. Relaxed order is enough because only the
    // uniqueness of the number matters.
    thread->m_ManagedThreadId = s_NextManagedThreadId.fetch_add(1, std::memory_order_relaxed);
    ScriptingThreadRecordManagedThread(record) = thread;
    return thread;
}

void DetachScriptingThread(ScriptingThreadPtr thread)
{
    if (thread == nullptr)
        return;
    ScriptingThreadRecord* record = GetCurrentScriptingThreadRecord();
    // The record is found through the calling thread, so going on with another thread's object
    // would destroy the caller's own record.
    if (record == nullptr || ScriptingThreadRecordManagedThread(record) != thread)
    {
        ReportLogEntry("ManagedRuntime: DetachScriptingThread must be called on the thread it detaches", 0, "", 0,
                       kLogModeError, 0);
        return;
    }
    DestroyCurrentScriptingThreadRecord();
}

ScriptingThreadPtr AttachCurrentThreadToScripting(ScriptingDomainPtr domain)
{
    Mutex::AutoLock lock(GetAttachmentMutex());
    pthread_t self = pthread_self();
    // The caller's own slot wins over an earlier free one: taking a second
    // slot would let the first full detach end an attachment that the other
    // slot still counts.
    AttachmentSlot* freeSlot = nullptr;
    for (AttachmentSlot& slot : s_AttachmentSlots)
    {
        if (slot.m_Used && pthread_equal(slot.m_Identity, self))
        {
            ++slot.m_Count;
            return slot.m_Thread;
        }
        if (!slot.m_Used && freeSlot == nullptr)
            freeSlot = &slot;
    }
    // With every slot taken, this gives up before attaching, so there is nothing to undo. The lock
    // stays held through the attach below, which keeps the chosen slot free until it is filled.
    if (freeSlot == nullptr)
        return nullptr;
    ScriptingThreadPtr thread = AttachScriptingThread(domain);
    if (thread == nullptr)
        return nullptr;
    freeSlot->m_Used = true;
    freeSlot->m_Identity = self;
    freeSlot->m_Thread = thread;
    freeSlot->m_Count = 1;
    return thread;
}

// Answers false when the calling thread holds no counted attachment. After two attaches the first
// detach only lowers the count from 2 to 1 and still answers true.
bool DetachCurrentThreadFromScripting()
{
    Mutex::AutoLock lock(GetAttachmentMutex());
    pthread_t self = pthread_self();
    for (AttachmentSlot& slot : s_AttachmentSlots)
    {
        if (!slot.m_Used || !pthread_equal(slot.m_Identity, self))
            continue;
        if (--slot.m_Count == 0)
        {
            DetachScriptingThread(slot.m_Thread);
            // Clearing the slot frees it for another thread and drops the static reference that
            // kept the thread object alive.
            slot = AttachmentSlot{};
        }
        return true;
    }
    return false;
}
