#include "Platform/Foundation/DispatchQueue.h"

#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Foundation/NSOperationQueue.h"

#include <condition_variable>
#include <mutex>

DispatchQueue::DispatchQueue(std::string label, DispatchQueueAttribute attribute)
    : m_Label(std::move(label)), m_Queue(std::make_unique<NSOperationQueue>())
{
    if (attribute == DispatchQueueAttribute::Serial)
        m_Queue->setMaxConcurrentOperationCount(1);
}

DispatchQueue::~DispatchQueue() = default;

void DispatchQueue::async(dispatch_block_t block)
{
    if (block)
        m_Queue->addOperationWithBlock(std::move(block));
}

void DispatchQueue::after(double delaySeconds, dispatch_block_t block)
{
    if (!block)
        return;
    if (!(delaySeconds > 0.0))
    {
        async(std::move(block));
        return;
    }
    // The waiting thread is the queue's own: a serial queue keeps its order
    // with blocks submitted after the delayed one.
    m_Queue->addOperationWithBlock([delaySeconds, block = std::move(block)] {
        GetFoundationClock().sleepForTimeInterval(delaySeconds);
        block();
    });
}

void DispatchQueue::sync(const dispatch_block_t& block)
{
    if (!block)
        return;
    std::mutex lock;
    std::condition_variable ran;
    bool done = false;
    m_Queue->addOperationWithBlock([&] {
        block();
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        ran.notify_one();
    });
    std::unique_lock<std::mutex> guard(lock);
    ran.wait(guard, [&] { return done; });
}

void DispatchQueue::waitUntilIdle()
{
    m_Queue->waitUntilAllOperationsAreFinished();
}

DispatchQueue& dispatch_get_global_queue(long priority, unsigned long flags)
{
    (void)flags;
    // Made once and never destroyed: blocks may still run while the process
    // ends, as on the device.
    static DispatchQueue* const high = new DispatchQueue("root.high", DispatchQueueAttribute::Concurrent);
    static DispatchQueue* const normal = new DispatchQueue("root.default", DispatchQueueAttribute::Concurrent);
    static DispatchQueue* const low = new DispatchQueue("root.low", DispatchQueueAttribute::Concurrent);
    static DispatchQueue* const background = new DispatchQueue("root.background", DispatchQueueAttribute::Concurrent);
    switch (priority)
    {
    case DISPATCH_QUEUE_PRIORITY_HIGH:
        return *high;
    case DISPATCH_QUEUE_PRIORITY_LOW:
        return *low;
    case DISPATCH_QUEUE_PRIORITY_BACKGROUND:
        return *background;
    default:
        return *normal;
    }
}

std::unique_ptr<DispatchQueue> dispatch_queue_create(const char* label, DispatchQueueAttribute attribute)
{
    return std::make_unique<DispatchQueue>(label != nullptr ? label : "", attribute);
}
