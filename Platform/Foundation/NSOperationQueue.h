#pragma once
// Stand-in for Foundation's operation queue: blocks added to it run on
// worker threads of the queue, at most maxConcurrentOperationCount at once
// (by default one per active processor), in the order added when one runs at
// a time. Destroying a queue waits for the blocks already added. Any thread
// (internally locked).

#include "Platform/Foundation/NSString.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class NSOperationQueue
{
public:
    // NSOperationQueueDefaultMaxConcurrentOperationCount.
    static constexpr int kDefaultMaxConcurrentOperationCount = -1;

    NSOperationQueue() = default;
    ~NSOperationQueue();
    NSOperationQueue(const NSOperationQueue&) = delete;
    NSOperationQueue& operator=(const NSOperationQueue&) = delete;

    void setName(const NSString& name);
    NSString name() const;
    // Below 1 (other than the default) is taken as 1.
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;
    void addOperationWithBlock(std::function<void()> block);
    // Blocks added and not yet finished.
    std::size_t operationCount() const;
    void waitUntilAllOperationsAreFinished();

private:
    void WorkerLoop();
    std::size_t WorkerLimit() const;

    mutable std::mutex m_Lock;
    std::condition_variable m_WorkAvailable;
    std::condition_variable m_AllFinished;
    std::deque<std::function<void()>> m_Pending;
    std::vector<std::thread> m_Workers;
    std::size_t m_IdleWorkers = 0;
    std::size_t m_Running = 0;
    int m_MaxConcurrent = kDefaultMaxConcurrentOperationCount;
    bool m_Stopping = false;
    NSString m_Name;
};
