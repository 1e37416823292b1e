#pragma once
// The upload endpoint: https, the path "/stat/4", and the statistics host,
// which is a setting: the main bundle's "CorvalinServerHost" entry (none is
// built in, so a build without one uploads nothing). Any thread (locked).

#include <mutex>
#include <optional>
#include <string>

class QNAnalyticsConfig
{
public:
    static QNAnalyticsConfig& sharedConfig();

    // Warns and answers none when there is no endpoint.
    std::optional<std::string> url() const;
    void setUrl(std::optional<std::string> url);

    static constexpr char kPath[] = "/stat/4";
    static constexpr char kHostKey[] = "CorvalinServerHost";

private:
    QNAnalyticsConfig();

    mutable std::mutex m_Lock;
    std::optional<std::string> m_Url;
};
