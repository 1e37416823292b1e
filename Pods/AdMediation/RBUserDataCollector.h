#pragma once
// The ad layer's collector of device, system, locale, time-zone, carrier,
// screen, application and location values, and the location service's
// delegate. Carrier values are read once, at construction; the location
// record changes with every update and is read and written under a lock.
// Values that cannot change while the process runs are cached process-wide
// (under one lock) on first use; a cache that got no value is tried again.
// A null SDK version raises an invalid-argument exception; app_id raises
// when the builds file cannot give the inner id. Any thread; the user agent
// is read on the main thread, and a caller elsewhere waits for it.

#include "Pods/AdMediation/RBAnalyticCollector.h"
#include "Pods/AdMediation/RBLocation.h"

#include "Platform/Host/UIGeometry.h"

#include <mutex>

class RBUserDataCollector final : public RBAnalyticCollector, public RBLocationDelegate
{
public:
    // initWithSdkVersion:
    explicit RBUserDataCollector(const char* sdkVersion);
    // init, refused: raises "Don't use default constructor".
    RBUserDataCollector();

    void locationDidUpdate(const RBLocationInfo& info) override;

    RBLocationInfo locationInfo() const;
    void setLocationInfo(const RBLocationInfo& info);
    const std::string& carrierName() const { return m_CarrierName; }
    const std::string& carrierMcc() const { return m_CarrierMcc; }
    const std::string& carrierMnc() const { return m_CarrierMnc; }
    const std::string& carrierIso() const { return m_CarrierIso; }
    const std::string& sdkVersion() const { return m_SdkVersion; }

    std::string longitude() override;
    std::string latitude() override;
    std::string horizontal_accuracy() override;
    std::string vertical_accuracy() override;
    std::string country_code() override;
    std::optional<std::string> country_name() override;
    std::string admin_area() override { return std::string(); }
    std::string sub_admin_area() override { return std::string(); }
    std::string postal_code() override { return std::string(); }
    std::string locality() override;
    std::string sub_locality() override { return std::string(); }
    std::string full_address() override { return std::string(); }
    std::string locale_identifier() override { return std::string(); }
    std::string street() override { return std::string(); }
    std::string sub_street() override { return std::string(); }
    std::string ip() override { return std::string(); }
    std::string user_agent() override;
    std::string uniq_id() override;
    std::string md5_uniq_id() override;
    std::string sha1_uniq_id() override;
    std::string device_model() override;
    std::string localized_model() override { return device_model(); }
    std::string system_name() override;
    std::string device_manufacturer() override { return "Apple Inc."; }
    std::string device_locale() override;
    std::string device_os_version() override;
    std::string device_os() override;
    std::string system_time() override;
    std::int64_t connection_type() override;
    std::int32_t screen_width() override;
    std::int32_t screen_height() override;
    std::string timezone_offset() override;
    std::string timezone_id() override;
    std::int64_t orientation() override;
    std::string language() override;
    std::string iso_country_code() override { return std::string(); }
    std::string iso_cell_country_code() override { return m_CarrierIso; }
    std::int32_t banner_width() override;
    std::int32_t banner_height() override;
    std::string calendar_identifier() override;
    std::int32_t screen_scale() override;
    std::string mac_address() override;
    std::int64_t device_type() override;
    std::string app_name() override;
    std::string package() override;
    std::string version() override;
    std::string app_id() override;
    std::string sdk() override { return m_SdkVersion; }
    std::string user_interface_idiom() override;
    std::optional<std::string> identifier_for_vendor() override;
    std::string advertising_identifier() override;
    std::string mcc() override { return m_CarrierMcc; }
    std::string mnc() override { return m_CarrierMnc; }
    std::string carrier_name() override { return m_CarrierName; }

    // The screen as seen in portrait, in points.
    CGSize realSize() const;
    // The MAC text uncached, or the failure text.
    static std::string p_macAddress();

    // The offset text of seconds from GMT: whole hours, "+5:00", "-1:00".
    static std::string timezoneOffsetText(long secondsFromGMT);
    // Test control: empties the process-wide caches.
    static void resetProcessCaches();

private:
    mutable std::mutex m_LocationLock;
    RBLocationInfo m_LocationInfo;
    std::string m_CarrierName;
    std::string m_CarrierMcc;
    std::string m_CarrierMnc;
    std::string m_CarrierIso;
    std::string m_SdkVersion;
};
