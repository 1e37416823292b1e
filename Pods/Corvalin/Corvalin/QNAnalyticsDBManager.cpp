/*
 * Holds the two data accesses behind one lock and runs the deletes that need both. Each getter
 * makes the default on first use, so setting a null access brings the default back at the next
 * call.
 */
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"

QNAnalyticsDBManager& QNAnalyticsDBManager::sharedManager()
{
    // Never destroyed, so it stays usable while other statics are torn down at exit.
    static QNAnalyticsDBManager* s_Shared = new QNAnalyticsDBManager();
    return *s_Shared;
}

std::shared_ptr<QNAnalyticsEventDataAccess> QNAnalyticsDBManager::eventDataAccess()
{
    std::lock_guard lock(m_Lock);
    if (m_EventDataAccess == nullptr)
        m_EventDataAccess = std::make_shared<QNAnalyticsEventDataAccessDefault>();
    return m_EventDataAccess;
}

void QNAnalyticsDBManager::setEventDataAccess(std::shared_ptr<QNAnalyticsEventDataAccess> access)
{
    std::lock_guard lock(m_Lock);
    m_EventDataAccess = std::move(access);
}

std::shared_ptr<QNAnalyticsSSIDDataAccess> QNAnalyticsDBManager::ssidDataAccess()
{
    std::lock_guard lock(m_Lock);
    if (m_SsidDataAccess == nullptr)
        m_SsidDataAccess = std::make_shared<QNAnalyticsSSIDDataAccessDefault>();
    return m_SsidDataAccess;
}

void QNAnalyticsDBManager::setSsidDataAccess(std::shared_ptr<QNAnalyticsSSIDDataAccess> access)
{
    std::lock_guard lock(m_Lock);
    m_SsidDataAccess = std::move(access);
}

void QNAnalyticsDBManager::deleteAllObjects()
{
    ssidDataAccess()->deleteAllObjects();
    eventDataAccess()->deleteAllObjects();
}

void QNAnalyticsDBManager::deleteAllDataForSession(const std::string& ssid)
{
    std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
    // Records go first: with the default accesses each step saves by itself, so a stop in between
    // leaves the row, and the session can still be found and deleted again.
    eventDataAccess()->deleteEventsForSSIDString(ssid, *context);
    ssidDataAccess()->deleteSSID(ssid, *context);
}
