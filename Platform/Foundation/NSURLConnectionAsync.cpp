// NSURLConnection's asynchronous send: the load and its handler on the
// caller's queue.

#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Foundation/NSURLConnection.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace
{
    // Collects one load's answer.
    class Collector final : public NSURLConnectionDataDelegate
    {
    public:
        void connectionDidReceiveResponse(NSURLConnection&, const NSURLResponse& response) override
        {
            if (const auto* http = dynamic_cast<const NSHTTPURLResponse*>(&response))
                m_Response = *http;
        }
        void connectionDidReceiveData(NSURLConnection&, const std::uint8_t* bytes, std::size_t size) override
        {
            m_Data.insert(m_Data.end(), bytes, bytes + size);
        }
        void connectionDidFailWithError(NSURLConnection&, const NSError& error) override { m_Error = error; }

        std::optional<NSHTTPURLResponse> m_Response;
        NSData m_Data;
        std::optional<NSError> m_Error;
    };

    // Every send from its call until its handler has returned.
    struct Sends
    {
        std::mutex lock;
        std::condition_variable ended;
        // A queue cannot be destroyed by its own thread (it joins its
        // workers), so queues whose handler has run are let go by the next
        // send, from the sender's thread.
        std::vector<std::shared_ptr<NSOperationQueue>> finished;
        std::vector<NSURLConnection*> loading;
        std::size_t inFlight = 0;
        // While a finish waits, loads are cancelled as they start.
        std::size_t finishers = 0;
    };

    Sends& TheSends()
    {
        static Sends* s_Sends = new Sends();
        return *s_Sends;
    }
}

void NSURLConnection::sendAsynchronousRequest(const NSURLRequest& request, std::shared_ptr<NSOperationQueue> queue,
                                              AsynchronousCompletion handler)
{
    Sends& sends = TheSends();
    std::vector<std::shared_ptr<NSOperationQueue>> finished;
    {
        std::lock_guard lock(sends.lock);
        finished.swap(sends.finished);
        if (queue != nullptr)
            ++sends.inFlight;
    }
    finished.clear();
    if (queue == nullptr)
        return;
    NSOperationQueue* target = queue.get();
    target->addOperationWithBlock([request, handler = std::move(handler), keep = std::move(queue), &sends]() mutable {
        // The load's own records are gone before the send counts as ended:
        // a finish at exit returns into the heap's shutdown.
        {
            Collector collector;
            NSURLConnection connection(request, collector);
            {
                std::lock_guard lock(sends.lock);
                if (sends.finishers > 0)
                    connection.cancel();
                sends.loading.push_back(&connection);
            }
            connection.start();
            {
                std::lock_guard lock(sends.lock);
                sends.loading.erase(std::find(sends.loading.begin(), sends.loading.end(), &connection));
            }
            // A cancelled load tells its delegate nothing; the handler still
            // hears that it ended.
            if (connection.isCancelled() && !collector.m_Error)
                collector.m_Error = NSError{NSString(u"NSURLErrorDomain"), NSURLErrorCancelled, NSString(u"cancelled")};
            if (collector.m_Error)
                collector.m_Response.reset();
            if (handler)
                handler(collector.m_Response, collector.m_Data, collector.m_Error);
        }
        handler = nullptr;
        std::lock_guard lock(sends.lock);
        sends.finished.push_back(std::move(keep));
        if (--sends.inFlight == 0)
            sends.ended.notify_all();
    });
}

void NSURLConnection::finishAsynchronousRequests()
{
    Sends& sends = TheSends();
    std::vector<std::shared_ptr<NSOperationQueue>> finished;
    {
        std::unique_lock lock(sends.lock);
        ++sends.finishers;
        for (NSURLConnection* connection : sends.loading)
            connection->cancel();
        sends.ended.wait(lock, [&sends] { return sends.inFlight == 0; });
        --sends.finishers;
        finished.swap(sends.finished);
    }
    // A send counts as ended while its queue's thread still frees the block
    // and what it captured. Waiting for each queue to fall idle, and joining
    // its thread where the queue was kept only here, leaves no send's thread
    // in the heap: the caller may be about to end the memory manager.
    for (const std::shared_ptr<NSOperationQueue>& queue : finished)
        queue->waitUntilAllOperationsAreFinished();
    finished.clear();
}
