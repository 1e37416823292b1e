/*
 * Keeps delayed calls in a multiset sorted by due time and runs the due ones in passes.
 * CallDelayed turns a delay into an absolute time and stamps the record with the current pass
 * number. Update walks from the earliest record until one lies in the future, skipping those whose
 * mode, frame or stamp does not fit. Callbacks may change the queue during that walk, so a
 * finished record is erased before its functions run, and m_NextIterator, shared by Update and
 * Remove, holds the position to go on from.
 */
#include "Runtime/Objects/DelayedCallManager.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"

#include <cfloat>
#include <cmath>
#include <utility>

DelayedCallManager::DelayedCallManager(MemoryLabel label) : GlobalGameManager(label), m_NextIterator(m_Calls.end()) {}

DelayedCallManager::~DelayedCallManager() = default;

// The destructor runs no clean-ups itself, so user data still queued at shutdown gets its clean-up
// here.
void DelayedCallManager::CleanupBeforeDestroy()
{
    ClearAll();
    GlobalGameManager::CleanupBeforeDestroy();
}

void DelayedCallManager::CallDelayed(DelayedCallFunction callback, int instanceID, void* userData,
                                     DelayedCallCleanupFunction cleanup, int mode, float delay, float repeatRate)
{
    // Starts at the maximum so that the smaller of the selected clocks wins: with both bits set, a
    // fixed time of 10.00 and a frame time of 10.02 give a base of 10.00.
    double base = DBL_MAX;
    int frameCount = 0;
    if (const TimeManager* time = GetTimeManager())
    {
        frameCount = time->GetFrameCount();
        if ((mode & kRunFixedFrameRate) != 0)
            base = time->GetFixedTimeRecord().m_Time;
        if ((mode & kRunDynamicFrameRate) != 0 && time->GetFrameTimeRecord().m_Time < base)
            base = time->GetFrameTimeRecord().m_Time;
        if ((mode & (kRunFixedFrameRate | kRunDynamicFrameRate)) == 0)
            base = time->GetActiveTimeRecord().m_Time;
    }
    else if ((mode & (kRunFixedFrameRate | kRunDynamicFrameRate)) == 0)
    {
        base = 0.0;
    }
    // A NaN time would break the ordering of the whole queue.
    if (std::isnan(delay))
        delay = 0.0f;

    DelayedCall call;
    call.time = static_cast<double>(delay) + base;
    // Queued in frame 41 with the wait bit, the call holds 42 and Update passes over it until the
    // frame count gets there; -1 never holds a call back.
    call.frame = (mode & kWaitForNextFrame) != 0 ? frameCount + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.instanceID = instanceID;
    call.mode = mode;
    // Update raises the counter before it walks, so a call queued by a running callback carries
    // that pass's number and is skipped, while one queued between passes is already a number
    // behind.
    call.stamp = m_PassCounter;
    // Calls mostly come due in the order they are queued: the hint makes that
    // case constant time and places every call where the plain insert would.
    m_Calls.insert(m_Calls.end(), call);
}

void DelayedCallManager::Remove(Container::iterator it)
{
    // Erasing a multiset element invalidates only iterators to that element, so stepping past it
    // first is enough to let a callback cancel the record Update would visit next.
    if (it == m_NextIterator)
        ++m_NextIterator;
    m_Calls.erase(it);
}

void DelayedCallManager::CancelCallDelayed(int instanceID, DelayedCallFunction callback,
                                           DelayedCallMatchFunction match, void* matchData)
{
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        Container::iterator current = it++;
        if (current->instanceID != instanceID || current->callback != callback)
            continue;
        if (match != nullptr && match(current->userData, matchData) == 0)
            continue;
        // Both values are copied out because Remove destroys the record that current points to.
        const DelayedCallCleanupFunction cleanup = current->cleanup;
        void* const userData = current->userData;
        Remove(current);
        // The clean-up may cancel further calls: take up the walk again from
        // a position that is still valid.
        if (cleanup != nullptr)
        {
            cleanup(userData);
            it = m_Calls.begin();
        }
    }
}

void DelayedCallManager::CancelCallDelayedEither(int instanceID, DelayedCallFunction callbackA,
                                                 DelayedCallFunction callbackB)
{
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        Container::iterator current = it++;
        if (current->instanceID != instanceID || (current->callback != callbackA && current->callback != callbackB))
            continue;
        const DelayedCallCleanupFunction cleanup = current->cleanup;
        void* const userData = current->userData;
        Remove(current);
        if (cleanup != nullptr)
        {
            cleanup(userData);
            it = m_Calls.begin();
        }
    }
}

// A non-repeating call is already erased when its callback runs, so it does not find itself here;
// a repeating one does, through its re-inserted copy.
bool DelayedCallManager::HasDelayedCall(int instanceID, DelayedCallFunction callback, DelayedCallMatchFunction match,
                                        void* matchData) const
{
    for (const DelayedCall& call : m_Calls)
    {
        if (call.instanceID == instanceID && call.callback == callback &&
            (match == nullptr || match(call.userData, matchData) != 0))
            return true;
    }
    return false;
}

void DelayedCallManager::Update(int mask)
{
    const TimeManager* time = GetTimeManager();
    // Due times are compared with the active clock, even for calls whose base came from the fixed
    // or frame clock.
    const double now = time != nullptr ? time->GetActiveTimeRecord().m_Time : 0.0;
    const int frame = time != nullptr ? time->GetFrameCount() : 0;
    ++m_PassCounter;

    Container::iterator it = m_Calls.begin();
    while (it != m_Calls.end() && it->time <= now)
    {
        m_NextIterator = std::next(it);
        const DelayedCall& call = *it;
        if ((call.mode & mask) == 0 || call.stamp == m_PassCounter || call.frame > frame)
        {
            it = m_NextIterator;
            continue;
        }

        Object* object = FindObjectInIDMap(call.instanceID);
        if (object != nullptr && call.repeat)
        {
            // Elements of a multiset are const and sorted by time, so a new due time needs a copy,
            // an erase and an insert. This happens before the callback, which can therefore cancel
            // its own repetition.
            DelayedCall copy = call;
            const bool advancesInTime = copy.repeatRate > 0.0f;
            // The rate is added to the old due time, not to the current time, so late passes cause
            // no drift. Due at 10.0 with a rate of 0.5 and no frame wait, a pass at 11.2 runs the
            // call for 10.0, 10.5 and 11.0 and leaves it queued for 11.5.
            if (!std::isnan(copy.repeatRate))
                copy.time += static_cast<double>(copy.repeatRate);
            if ((copy.mode & kWaitForNextFrame) != 0)
                copy.frame = (time != nullptr ? time->GetFrameCount() : 0) + 1;
            // A rate of zero or less (or NaN) would make the copy due again at
            // once and run it without end: it waits for the next pass instead.
            if (!advancesInTime)
                copy.stamp = m_PassCounter;
            m_Calls.erase(it);
            Container::iterator inserted = m_Calls.insert(copy);
            // The copy lands before the next record when it is due earlier;
            // the pass then visits it next, so an overdue call catches up.
            if (advancesInTime && (m_NextIterator == m_Calls.end() || inserted->time < m_NextIterator->time))
                m_NextIterator = inserted;
            copy.callback(object, copy.userData);
        }
        else if (object != nullptr)
        {
            // With the record gone first, a callback that cancels its own calls cannot trigger the
            // clean-up for this user data a second time.
            const DelayedCall done = call;
            m_Calls.erase(it);
            const int result = done.callback(object, done.userData);
            if (done.cleanup != nullptr && result == 1)
                done.cleanup(done.userData);
        }
        else
        {
            const DelayedCall dropped = call;
            m_Calls.erase(it);
            if (dropped.cleanup != nullptr)
                dropped.cleanup(dropped.userData);
        }
        it = m_NextIterator;
    }
    // Outside a pass the iterator rests at the end, where it matches no record that Remove is
    // given.
    m_NextIterator = m_Calls.end();
}

void DelayedCallManager::ClearAll()
{
    // The calls move to a local container, so callbacks that queue or cancel work on the emptied
    // member and cannot disturb this loop.
    Container calls(std::move(m_Calls));
    m_Calls.clear();
    m_NextIterator = m_Calls.end();
    for (const DelayedCall& call : calls)
    {
        if ((call.mode & kCallOnClearAll) != 0)
        {
            if (Object* object = FindObjectInIDMap(call.instanceID))
                call.callback(object, call.userData);
        }
        // Runs whatever the callback returned, unlike in Update, where a live object's call is
        // cleaned up only on a result of 1.
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
    // Calls queued by those callbacks are dropped too, with their clean-up
    // only.
    Container late(std::move(m_Calls));
    m_Calls.clear();
    m_NextIterator = m_Calls.end();
    for (const DelayedCall& call : late)
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
}

DelayedCallManager* GetDelayedCallManager()
{
    return static_cast<DelayedCallManager*>(GetGlobalManager(ManagerContext::kDelayedCallManager));
}

void RegisterDelayedCallManagerClass()
{
    RegisterClassCallbacks(DelayedCallManager::kClassID, &ObjectClass<DelayedCallManager>::RegisterRTTI, nullptr,
                           nullptr, nullptr);
}
