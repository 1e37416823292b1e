/*
 * Reduces the platform's reachability flags to a status of 0, 1 or 2 and relays route changes as a
 * notification. m_Token is 0 while nothing is observed, so a second start or stop does nothing.
 */
#include "Pods/Corvalin/Corvalin/QNAnalyticsReachability.h"

#include "Platform/Device/Reachability.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/RunLoop.h"

QNAnalyticsReachability::~QNAnalyticsReachability() { stopNotifier(); }

int QNAnalyticsReachability::currentReachabilityStatus() const
{
    const std::optional<std::uint32_t> flags = ReachabilityGetFlagsForZeroAddress();
    // A route that still needs a connection to be set up counts as not reachable, as do missing
    // flags.
    if (!flags || (*flags & kReachabilityReachable) == 0 || (*flags & kReachabilityConnectionRequired) != 0)
        return 0;
    return (*flags & kReachabilityIsWWAN) != 0 ? 1 : 2;
}

void QNAnalyticsReachability::startNotifier()
{
    if (m_Token != 0)
        return;
    // Neither lambda captures this object, so a post already queued on the main run loop can
    // outlive it.
    m_Token = ReachabilityAddChangeObserver([] {
        MainRunLoop::main().dispatchAsync([] {
            NSNotificationCenter::defaultCenter().postNotification(kCorvalinReachabilityChangedNotification, nullptr);
        });
    });
}

void QNAnalyticsReachability::stopNotifier()
{
    if (m_Token != 0)
        ReachabilityRemoveChangeObserver(m_Token);
    m_Token = 0;
}
