#pragma once
// Watches the general internet route: its status (0 not reachable, 1 over
// the cellular network, 2 over Wi-Fi) and, once started, the notification
// "kCorvalinReachabilityChangedNotification" on the main run loop whenever
// the route changes. Any thread.

inline constexpr char kCorvalinReachabilityChangedNotification[] = "kCorvalinReachabilityChangedNotification";

class QNAnalyticsReachability
{
public:
    QNAnalyticsReachability() = default;
    ~QNAnalyticsReachability();
    QNAnalyticsReachability(const QNAnalyticsReachability&) = delete;
    QNAnalyticsReachability& operator=(const QNAnalyticsReachability&) = delete;

    int currentReachabilityStatus() const;
    void startNotifier();
    void stopNotifier();

private:
    int m_Token = 0;
};
