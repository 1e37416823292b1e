// NSURLConnection's asynchronous send: the load and its handler on the
// caller's queue.

#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Foundation/NSURLConnection.h"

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

    // A queue cannot be destroyed by its own thread (it joins its workers),
    // so queues whose handler has run are let go by the next send, from the
    // sender's thread.
    std::mutex s_FinishedLock;
    std::vector<std::shared_ptr<NSOperationQueue>>* s_Finished = new std::vector<std::shared_ptr<NSOperationQueue>>();
}

void NSURLConnection::sendAsynchronousRequest(const NSURLRequest& request, std::shared_ptr<NSOperationQueue> queue,
                                              AsynchronousCompletion handler)
{
    std::vector<std::shared_ptr<NSOperationQueue>> finished;
    {
        std::lock_guard lock(s_FinishedLock);
        finished.swap(*s_Finished);
    }
    finished.clear();
    if (queue == nullptr)
        return;
    NSOperationQueue* target = queue.get();
    target->addOperationWithBlock([request, handler = std::move(handler), keep = std::move(queue)]() mutable {
        Collector collector;
        NSURLConnection connection(request, collector);
        connection.start();
        if (collector.m_Error)
            collector.m_Response.reset();
        if (handler)
            handler(collector.m_Response, collector.m_Data, collector.m_Error);
        std::lock_guard lock(s_FinishedLock);
        s_Finished->push_back(std::move(keep));
    });
}
