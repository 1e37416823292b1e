#pragma once
// DelayedCallManager: the global manager (table slot 8) that runs callbacks
// later, optionally repeatedly, on behalf of an engine object, and drops
// them with their clean-up when the object is gone. The player loop runs it
// several times per frame, each pass with a mask that selects which calls
// may run in it.
//
// Callbacks may queue and cancel calls freely, also the one the running pass
// would visit next. A call queued during a pass never runs in that pass.
//
// Main thread only; no locks. Objects are looked up in the id map only,
// never loaded from disk.

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>

// Returns 1 when the record's clean-up is to run after a non-repeating call.
using DelayedCallFunction = int (*)(Object* object, void* userData);
using DelayedCallCleanupFunction = void (*)(void* userData);
// Non-zero when the record's user data matches.
using DelayedCallMatchFunction = int (*)(void* userData, void* matchData);

// Mode bits of a delayed call.
enum DelayedCallMode : int
{
    // Time base includes the fixed-step clock; runs in passes with bit 0.
    kRunFixedFrameRate = 1,
    // Time base includes the frame clock; runs in passes with bit 1.
    kRunDynamicFrameRate = 2,
    // Runs in the passes at the start of the frame, after input.
    kRunStartupFrame = 4,
    // Not before the next frame (also after each repeat).
    kWaitForNextFrame = 8,
    // Runs in the pass after a scene load completed.
    kAfterLoadingCompleted = 16,
    // Runs in the pass at the end of the frame, after rendering.
    kEndOfFrame = 32,
    // ClearAll runs the callback one last time when the object is alive.
    kCallOnClearAll = 64,
};

struct DelayedCall
{
    double time;
    int frame;
    float repeatRate;
    bool repeat;
    void* userData;
    DelayedCallFunction callback;
    DelayedCallCleanupFunction cleanup;
    int instanceID;
    int mode;
    int stamp;
};

class DelayedCallManager : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, 98, "DelayedCallManager", false)

public:
    // Clears the calls, then the base class's step.
    void CleanupBeforeDestroy() override;

    // Queues one call, due at delay seconds after the clock the mode names
    // (the active clock when it names neither the fixed nor the frame clock).
    // A repeat rate other than 0 repeats the call until it is cancelled or
    // its object is gone. A NaN delay counts as 0.
    void CallDelayed(DelayedCallFunction callback, int instanceID, void* userData, DelayedCallCleanupFunction cleanup,
                     int mode, float delay, float repeatRate);
    // Removes the object's calls of that callback for which match answers
    // non-zero (all of them without match); each removed call's clean-up
    // runs after the record is gone.
    void CancelCallDelayed(int instanceID, DelayedCallFunction callback, DelayedCallMatchFunction match,
                           void* matchData);
    // Removes the object's calls of either callback.
    void CancelCallDelayedEither(int instanceID, DelayedCallFunction callbackA, DelayedCallFunction callbackB);
    bool HasDelayedCall(int instanceID, DelayedCallFunction callback, DelayedCallMatchFunction match,
                        void* matchData) const;

    // Appended after the GlobalGameManager operations: one pass that runs
    // the due calls whose mode shares a bit with the mask.
    virtual void Update(int mask);

    // Runs the callbacks that ask for it (mode 64, object alive), every
    // clean-up, and drops all calls.
    void ClearAll();

    std::size_t GetCallCount() const { return m_Calls.size(); }

protected:
    explicit DelayedCallManager(MemoryLabel label);
    ~DelayedCallManager() override;

private:
    struct EarlierTime
    {
        bool operator()(const DelayedCall& a, const DelayedCall& b) const { return a.time < b.time; }
    };
    using Container = std::multiset<DelayedCall, EarlierTime, LabelledStlAllocator<DelayedCall, kMemManager>>;

    // Erases the record, keeping the running pass's next iterator valid.
    void Remove(Container::iterator it);

    Container m_Calls;
    Container::iterator m_NextIterator;
    int m_PassCounter = 0;
};

// Slot 8 of the global manager table; null before the managers are loaded.
DelayedCallManager* GetDelayedCallManager();

// Enters DelayedCallManager into the class registration table (class id 98).
void RegisterDelayedCallManagerClass();
