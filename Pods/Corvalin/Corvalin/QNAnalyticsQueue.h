#pragma once
// The library's task runners. addTask runs the task at once on the calling
// thread, so an event's store work happens on the thread that logged it;
// addTaskOnMainQueue queues it for the main run loop; the serial queue
// "com.corvalin.queue" runs the delayed passes of the upload loop. Any
// thread.

#include <functional>

class DispatchQueue;

class QNAnalyticsQueue
{
public:
    // A missing task does nothing.
    static void addTask(const std::function<void()>& task)
    {
        if (task)
            task();
    }
    static void addTaskOnMainQueue(std::function<void()> task);
    // Made on first use, kept for the process.
    static DispatchQueue& analyticsSerialQueue();
};
