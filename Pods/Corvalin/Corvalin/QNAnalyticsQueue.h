#pragma once
// The library's task runner. addTask runs the task at once on the calling
// thread, so an event's store work happens on the thread that logged it.

#include <functional>

class QNAnalyticsQueue
{
public:
    // A missing task does nothing.
    static void addTask(const std::function<void()>& task)
    {
        if (task)
            task();
    }
};
