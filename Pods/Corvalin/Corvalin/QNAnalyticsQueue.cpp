/*
 * Passes tasks to the main run loop and gives out one process-wide serial queue, whose tasks run
 * one after another in order.
 */
#include "Pods/Corvalin/Corvalin/QNAnalyticsQueue.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Host/RunLoop.h"

void QNAnalyticsQueue::addTaskOnMainQueue(std::function<void()> task)
{
    if (task)
        MainRunLoop::main().dispatchAsync(std::move(task));
}

DispatchQueue& QNAnalyticsQueue::analyticsSerialQueue()
{
    static DispatchQueue* s_Queue = dispatch_queue_create("com.corvalin.queue", DispatchQueueAttribute::Serial).release();
    return *s_Queue;
}
