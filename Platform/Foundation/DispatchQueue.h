#pragma once
// Stand-in for the system's dispatch queues other than the main one (the
// main queue is the main run loop, Platform/Host/RunLoop.h): the process's
// global concurrent queues by priority, serial queues made by name, and
// delayed submission. A delay is waited on the Foundation clock
// (FoundationClock.h) by a thread of the queue, so a test's manual clock
// runs delayed blocks without waiting. Any thread (internally locked).

#include <functional>
#include <memory>
#include <string>

class NSOperationQueue;

using dispatch_block_t = std::function<void()>;

enum : long
{
    DISPATCH_QUEUE_PRIORITY_HIGH = 2,
    DISPATCH_QUEUE_PRIORITY_DEFAULT = 0,
    DISPATCH_QUEUE_PRIORITY_LOW = -2,
    DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768,
};

enum class DispatchQueueAttribute
{
    Serial,
    Concurrent,
};

class DispatchQueue
{
public:
    DispatchQueue(std::string label, DispatchQueueAttribute attribute);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return m_Label; }
    // dispatch_async.
    void async(dispatch_block_t block);
    // dispatch_after: the block is submitted once the delay (seconds) has
    // passed on the Foundation clock; 0 or less submits it at once.
    void after(double delaySeconds, dispatch_block_t block);
    // dispatch_sync: runs the block on the queue and waits for it.
    void sync(const dispatch_block_t& block);

    // Test control, not of the framework: waits until every block submitted
    // so far, and every block those submitted here, has run.
    void waitUntilIdle();

private:
    std::string m_Label;
    std::unique_ptr<NSOperationQueue> m_Queue;
};

// dispatch_get_global_queue: HIGH, DEFAULT, LOW and BACKGROUND each have one
// concurrent queue for the process's life; any other value is DEFAULT.
DispatchQueue& dispatch_get_global_queue(long priority, unsigned long flags);
// dispatch_queue_create.
std::unique_ptr<DispatchQueue> dispatch_queue_create(const char* label, DispatchQueueAttribute attribute);
