#pragma once
// Runs a task on the main thread (the main run loop's queue) or on the
// process's background-priority queue, now or after a delay. A delay is
// slept by a thread of the background queue on the Foundation clock, so
// tests with a manual clock never wait. Class operations only; any thread.

#include <functional>

class RBThreadRunner
{
public:
    using Task = std::function<void()>;

    // On the main thread the task runs at once; elsewhere it is queued for
    // the main thread and the caller waits until it has run (a caller the
    // main thread is waiting for deadlocks).
    static void syncTaskOnMainThread(const Task& task);
    static void asyncTaskOnMainThread(Task task);
    static void asyncTaskOnBackgroundThread(Task task);
    // delaySeconds of 0 or less sleeps nothing.
    static void asyncTaskOnMainThreadWithDelay(Task task, double delaySeconds);
    // The task runs on the background thread that slept.
    static void asyncTaskOnBackgroundThreadWithDelay(Task task, double delaySeconds);
};
