#include "Pods/AdMediation/RBAdDataCollector.h"

#include "Pods/AdMediation/RBAnalyticCollector.h"
#include "Pods/AdMediation/RBRequestAdData.h"
#include "Pods/AdMediation/RBStatData.h"

#include "Platform/Foundation/NSException.h"

RBAdDataCollector& RBAdDataCollector::shared()
{
    static RBAdDataCollector instance;
    return instance;
}

std::shared_ptr<RBAnalyticCollector> RBAdDataCollector::collector() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Collector;
}

void RBAdDataCollector::setCollector(std::shared_ptr<RBAnalyticCollector> collector)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Collector = std::move(collector);
}

std::shared_ptr<RBAnalyticCollector> RBAdDataCollector::RequireCollector() const
{
    std::shared_ptr<RBAnalyticCollector> current = collector();
    if (!current)
        NSException::raise(NSInvalidArgumentException, "RBAdDataCollector collector is nil");
    return current;
}

void RBAdDataCollector::prepareClientData(RBRequestAdData& data) const
{
    const std::shared_ptr<RBAnalyticCollector> c = RequireCollector();
    data.app_id = c->app_id();
    data.sdk = c->sdk();
    data.uniq_id = c->identifier_for_vendor();
    data.gaid = c->advertising_identifier();
    data.user_agent = c->user_agent();
    data.model = c->device_model();
    data.manufacture = c->device_manufacturer();
    data.os = c->device_os();
    data.os_version = c->device_os_version();
    data.locale = c->locality();
    data.timezone_offset = c->timezone_offset();
    data.timezone_id = c->timezone_id();
    data.system_time = c->system_time();
    data.carrier_name = c->carrier_name();
    data.connection_type = c->connection_type();
    data.orientation = c->orientation();
    data.device_type = c->device_type();
    data.latitude = c->latitude();
    data.longitude = c->longitude();
    data.accuracy = c->horizontal_accuracy();
    data.country_code = c->country_code();
    data.country_name = c->country_name();
    data.app_name = c->app_name();
    data.package = c->package();
    data.version = c->version();
}

void RBAdDataCollector::prepareUsageData(RBUsageData& data) const
{
    shared().prepareClientData(data);
}

void RBAdDataCollector::prepareInstallData(RBInstallAppData& data) const
{
    const std::shared_ptr<RBAnalyticCollector> c = RequireCollector();
    data.uniq_id = c->uniq_id();
    data.app_id = c->app_id();
    data.sdk = c->sdk();
}
