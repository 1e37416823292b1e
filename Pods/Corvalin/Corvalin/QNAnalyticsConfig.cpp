#include "Pods/Corvalin/Corvalin/QNAnalyticsConfig.h"

#include "Platform/Foundation/NSBundle.h"
#include "Pods/Corvalin/Corvalin/QNLogInternal.h"

QNAnalyticsConfig& QNAnalyticsConfig::sharedConfig()
{
    static QNAnalyticsConfig* s_Shared = new QNAnalyticsConfig();
    return *s_Shared;
}

QNAnalyticsConfig::QNAnalyticsConfig()
{
    const std::optional<std::string> host = NSBundle::mainBundle().objectForInfoDictionaryKey(kHostKey);
    // A host that would change the URL's shape (a path, a user part, a
    // fragment) is no host.
    if (host && !host->empty() && host->find_first_of("/?#@ \\") == std::string::npos)
        m_Url = "https://" + *host + kPath;
}

std::optional<std::string> QNAnalyticsConfig::url() const
{
    std::lock_guard lock(m_Lock);
    if (!m_Url)
        QN_WARNING("Wasn't able to find the URL for analytics!");
    return m_Url;
}

void QNAnalyticsConfig::setUrl(std::optional<std::string> url)
{
    std::lock_guard lock(m_Lock);
    m_Url = std::move(url);
}
