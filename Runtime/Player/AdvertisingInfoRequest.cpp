/*
 * Queues the listener, refreshes the shared record and then answers the whole queue under the
 * lock.
 */
#include "Runtime/Player/AdvertisingInfoRequest.h"

bool AdvertisingInfoRequest::Request(AdvertisingInfoListener& listener)
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Listeners.push_back(&listener);
    }
    FillAdvertisingInfo(*this);
    std::lock_guard<std::mutex> guard(m_Lock);
    // The lock is still held here, and a std::mutex must not be locked again by its owner.
    for (AdvertisingInfoListener* waiting : m_Listeners)
        waiting->OnAdvertisingInfo(*this, trackingEnabled, errorText);
    m_Listeners.clear();
    return true;
}

AdvertisingInfoRequest& GetAdvertisingInfoRequest()
{
    static AdvertisingInfoRequest request;
    return request;
}
