#pragma once
// Writes a report record as the JSON text of its request body: one object,
// pretty-printed, an unset text left out, integers as JSON numbers, the
// impression flag as a boolean. Install bodies carry three texts;
// statistics bodies their eight fields; usage and ad-request bodies their
// own members and the client groups "device_info", "geo_info" and
// "app_info". Made for one record and read once; any thread.

#include <string>

class RBInstallAppData;
class RBRequestAdData;
class RBStatData;
class RBUsageData;

class RBDataBeanToJsonConverter
{
public:
    // init, refused: raises "Don't use this constructor".
    RBDataBeanToJsonConverter();
    explicit RBDataBeanToJsonConverter(const RBStatData& data);
    // initWitUsageData:
    explicit RBDataBeanToJsonConverter(const RBUsageData& data);
    // initWithAdRequestData:
    explicit RBDataBeanToJsonConverter(const RBRequestAdData& data);
    // initWitInstallData:
    explicit RBDataBeanToJsonConverter(const RBInstallAppData& data);

    const std::string& toJson() const { return m_Json; }

private:
    std::string m_Json;
};
