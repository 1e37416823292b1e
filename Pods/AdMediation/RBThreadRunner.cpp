#include "Pods/AdMediation/RBThreadRunner.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Host/RunLoop.h"

namespace
{
DispatchQueue& BackgroundQueue()
{
    return dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_BACKGROUND, 0);
}
}  // namespace

void RBThreadRunner::syncTaskOnMainThread(const Task& task)
{
    if (task)
        MainRunLoop::main().dispatchSync(task);
}

void RBThreadRunner::asyncTaskOnMainThread(Task task)
{
    if (task)
        MainRunLoop::main().dispatchAsync(std::move(task));
}

void RBThreadRunner::asyncTaskOnBackgroundThread(Task task)
{
    BackgroundQueue().async(std::move(task));
}

void RBThreadRunner::asyncTaskOnMainThreadWithDelay(Task task, double delaySeconds)
{
    if (!task)
        return;
    BackgroundQueue().async([task = std::move(task), delaySeconds]() mutable {
        if (delaySeconds > 0.0)
            GetFoundationClock().sleepForTimeInterval(delaySeconds);
        MainRunLoop::main().dispatchAsync(std::move(task));
    });
}

void RBThreadRunner::asyncTaskOnBackgroundThreadWithDelay(Task task, double delaySeconds)
{
    if (!task)
        return;
    BackgroundQueue().async([task = std::move(task), delaySeconds] {
        if (delaySeconds > 0.0)
            GetFoundationClock().sleepForTimeInterval(delaySeconds);
        task();
    });
}
