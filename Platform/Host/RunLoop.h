#pragma once
// Stand-in for the main run loop and the main dispatch queue: blocks queued
// with dispatch_async on the main queue or performSelector...afterDelay:0
// run on the next turn of the loop, in the order they were queued; the
// display links added to the loop are told of each screen refresh after the
// queued blocks. Main thread only, except dispatchAsync and dispatchSync,
// which other threads may call (the queue is locked). The main thread is the
// one that first asked for the loop.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CADisplayLink;

class MainRunLoop
{
public:
    static MainRunLoop& main();

    // dispatch_async(main queue) and performSelector...afterDelay:0: runs on
    // the next turn, never inside the caller.
    void dispatchAsync(std::function<void()> block);
    // Runs the blocks queued before this call, then the timers that are due
    // (NSTimer.h); blocks they queue wait for the next turn.
    void runPendingBlocks();
    bool hasPendingBlocks() const;
    // dispatch_sync(main queue): from the main thread the block runs at once;
    // from another thread it is queued and the caller waits until a turn of
    // the loop has run it. Once its block has run (or was forgotten) the
    // caller no longer touches the loop: the loop may end (the process's
    // exit) while it is still waking up.
    void dispatchSync(const std::function<void()>& block);
    // Main thread: waits until a block is queued (by another thread).
    void waitForPendingBlocks();

    void addDisplayLink(CADisplayLink* link);
    void removeDisplayLink(CADisplayLink* link);
    // One screen refresh: every display link added to the loop. Answers how
    // many links ran their target.
    int refresh();

    // acceptInputForMode:beforeDate: with a date in the past: hands over the
    // input already waiting. The headless host queues none, so nothing runs.
    void acceptPendingInput() {}

    // Forgets every queued block and link (the end of a host run, tests). A
    // thread waiting in dispatchSync for a forgotten block returns without
    // it: left waiting, it would hold its queue (and the process's exit,
    // which waits for that queue) for good.
    void reset();

private:
    // What a caller of dispatchSync waits on: its own, shared with the loop,
    // so that letting it go is the loop's last touch of it and its wake-up
    // touches nothing of the loop's.
    class SyncWaiter
    {
    public:
        void release();
        void wait();

    private:
        std::mutex m_Lock;
        std::condition_variable m_Released;
        bool m_Done = false;
    };

    MainRunLoop() = default;
    // The end of the process: callers still waiting in dispatchSync are let
    // go without their blocks, as by reset.
    ~MainRunLoop();

    void releaseSyncWaiters();

    mutable std::mutex m_Lock;
    std::condition_variable m_Queued;
    const std::thread::id m_MainThread = std::this_thread::get_id();
    std::vector<std::function<void()>> m_Pending;
    // The callers waiting in dispatchSync.
    std::vector<std::shared_ptr<SyncWaiter>> m_SyncWaiters;
    std::vector<CADisplayLink*> m_Links;
};

// Stand-in for the display link: calls its target once every frameInterval
// screen refreshes while it is not paused.
class CADisplayLink
{
public:
    explicit CADisplayLink(std::function<void()> target) : m_Target(std::move(target)) {}
    ~CADisplayLink();
    CADisplayLink(const CADisplayLink&) = delete;
    CADisplayLink& operator=(const CADisplayLink&) = delete;

    int frameInterval() const { return m_FrameInterval; }
    // Values below 1 are ignored, as on the device.
    void setFrameInterval(int interval);
    bool paused() const { return m_Paused; }
    void setPaused(bool paused) { m_Paused = paused; }
    void addToRunLoop(MainRunLoop& loop);
    void invalidate();

    // Called by the run loop once per screen refresh; true when the target ran.
    bool screenRefreshed();
    // How many times the target ran.
    int firedCount() const { return m_Fired; }

private:
    std::function<void()> m_Target;
    MainRunLoop* m_Loop = nullptr;
    int m_FrameInterval = 1;
    int m_RefreshesSinceFire = 0;
    int m_Fired = 0;
    bool m_Paused = false;
};
