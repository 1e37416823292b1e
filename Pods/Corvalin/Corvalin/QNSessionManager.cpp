#include "Pods/Corvalin/Corvalin/QNSessionManager.h"

#include "Pods/Corvalin/Corvalin/QNAnalyticsCrashCapture.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"

#include <uuid/uuid.h>

QNSessionManager& QNSessionManager::sharedManager()
{
    static QNSessionManager* s_Shared = new QNSessionManager();
    return *s_Shared;
}

std::string QNSessionManager::MakeSessionId()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

std::string QNSessionManager::currentSessionId()
{
    std::string made;
    {
        std::lock_guard lock(m_Lock);
        if (!m_CurrentSessionId.empty())
            return m_CurrentSessionId;
        m_CurrentSessionId = MakeSessionId();
        made = m_CurrentSessionId;
    }
    QNAnalyticsCrashCapture::setCurrentSession(made);
    QNAnalyticsDBManager::sharedManager().ssidDataAccess()->saveOrUpdateSSID(made, 0);
    return made;
}

bool QNSessionManager::isForceStop() const
{
    std::lock_guard lock(m_Lock);
    return m_ForceStop;
}

void QNSessionManager::setForceStop(bool forceStop)
{
    std::lock_guard lock(m_Lock);
    m_ForceStop = forceStop;
}

void QNSessionManager::resetForTesting()
{
    std::lock_guard lock(m_Lock);
    m_CurrentSessionId.clear();
    m_ForceStop = false;
}
