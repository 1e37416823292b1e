/*
 * Runs queued blocks on threads that the queue starts on demand and joins in its destructor.
 * addOperationWithBlock appends to m_Pending and WorkerLoop takes from the front, so blocks start
 * in the order added. m_Lock guards this state and is let go while a block runs.
 */
#include "Platform/Foundation/NSOperationQueue.h"

#include <algorithm>

NSOperationQueue::~NSOperationQueue()
{
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        // Draining comes first, because a worker that sees m_Stopping returns even with blocks
        // pending.
        m_AllFinished.wait(lock, [this] { return m_Pending.empty() && m_Running == 0; });
        m_Stopping = true;
    }
    m_WorkAvailable.notify_all();
    for (std::thread& worker : m_Workers)
        worker.join();
}

void NSOperationQueue::setName(const NSString& name)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Name = name;
}

NSString NSOperationQueue::name() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Name;
}

void NSOperationQueue::setMaxConcurrentOperationCount(int count)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_MaxConcurrent = count == kDefaultMaxConcurrentOperationCount ? count : std::max(count, 1);
}

int NSOperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_MaxConcurrent;
}

std::size_t NSOperationQueue::WorkerLimit() const
{
    // Needs m_Lock held by the caller. hardware_concurrency may return 0 when it cannot tell, and
    // the queue needs at least one worker.
    if (m_MaxConcurrent != kDefaultMaxConcurrentOperationCount)
        return std::size_t(m_MaxConcurrent);
    return std::max(1u, std::thread::hardware_concurrency());
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Pending.push_back(std::move(block));
    // A worker is added only while none is idle and the limit allows one;
    // workers stay for the queue's life.
    if (m_IdleWorkers == 0 && m_Workers.size() < WorkerLimit())
        m_Workers.emplace_back([this] { WorkerLoop(); });
    else
        m_WorkAvailable.notify_one();
}

std::size_t NSOperationQueue::operationCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Pending.size() + m_Running;
}

void NSOperationQueue::waitUntilAllOperationsAreFinished()
{
    // Must not be called from a block of this queue: that block counts in m_Running, so the wait
    // would not end.
    std::unique_lock<std::mutex> lock(m_Lock);
    m_AllFinished.wait(lock, [this] { return m_Pending.empty() && m_Running == 0; });
}

void NSOperationQueue::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;)
    {
        // The wait tests its condition before sleeping, so a worker just started finds its block
        // without a notification.
        ++m_IdleWorkers;
        // A lowered limit leaves surplus workers waiting.
        m_WorkAvailable.wait(lock, [this] { return m_Stopping || (!m_Pending.empty() && m_Running < WorkerLimit()); });
        --m_IdleWorkers;
        if (m_Stopping)
            return;
        std::function<void()> block = std::move(m_Pending.front());
        m_Pending.pop_front();
        ++m_Running;
        // Unlocked, so the block may itself add operations and other workers can go on.
        lock.unlock();
        block();
        lock.lock();
        --m_Running;
        if (m_Pending.empty() && m_Running == 0)
            m_AllFinished.notify_all();
        else if (!m_Pending.empty())
            m_WorkAvailable.notify_one();
    }
}
