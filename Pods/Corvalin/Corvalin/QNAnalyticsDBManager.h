#pragma once
// The store's data manager: owns the two data accesses (replaceable, e.g. by
// tests) and the deletes that span both. One shared instance. Any thread
// (internally locked); the accesses are shared because a replacement may be
// swapped in while another thread still uses the previous one.

#include "Pods/Corvalin/Corvalin/QNAnalyticsDataAccess.h"

#include <memory>
#include <mutex>
#include <string>

class QNAnalyticsDBManager
{
public:
    static QNAnalyticsDBManager& sharedManager();

    // Made on first use as the default implementations.
    std::shared_ptr<QNAnalyticsEventDataAccess> eventDataAccess();
    void setEventDataAccess(std::shared_ptr<QNAnalyticsEventDataAccess> access);
    std::shared_ptr<QNAnalyticsSSIDDataAccess> ssidDataAccess();
    void setSsidDataAccess(std::shared_ptr<QNAnalyticsSSIDDataAccess> access);

    // Every session row, then every event record.
    void deleteAllObjects();
    // In one fresh context: the session's records, then its rows.
    void deleteAllDataForSession(const std::string& ssid);

private:
    QNAnalyticsDBManager() = default;

    std::mutex m_Lock;
    std::shared_ptr<QNAnalyticsEventDataAccess> m_EventDataAccess;
    std::shared_ptr<QNAnalyticsSSIDDataAccess> m_SsidDataAccess;
};
