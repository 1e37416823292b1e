#pragma once
// What the ad layer's reports read about the device, the system, the
// locale, the network, the screen, the application and the location: one
// operation per value. Texts are the empty text when the platform gives
// none, unless the operation answers no value at all.

#include <cstdint>
#include <optional>
#include <string>

class RBAnalyticCollector
{
public:
    virtual ~RBAnalyticCollector() = default;

    virtual std::string longitude() = 0;
    virtual std::string latitude() = 0;
    virtual std::string horizontal_accuracy() = 0;
    virtual std::string vertical_accuracy() = 0;
    virtual std::string country_code() = 0;
    virtual std::optional<std::string> country_name() = 0;
    virtual std::string admin_area() = 0;
    virtual std::string sub_admin_area() = 0;
    virtual std::string postal_code() = 0;
    virtual std::string locality() = 0;
    virtual std::string sub_locality() = 0;
    virtual std::string full_address() = 0;
    virtual std::string locale_identifier() = 0;
    virtual std::string street() = 0;
    virtual std::string sub_street() = 0;
    virtual std::string ip() = 0;
    virtual std::string user_agent() = 0;
    virtual std::string uniq_id() = 0;
    virtual std::string md5_uniq_id() = 0;
    virtual std::string sha1_uniq_id() = 0;
    virtual std::string device_model() = 0;
    virtual std::string localized_model() = 0;
    virtual std::string system_name() = 0;
    virtual std::string device_manufacturer() = 0;
    virtual std::string device_locale() = 0;
    virtual std::string device_os_version() = 0;
    virtual std::string device_os() = 0;
    virtual std::string system_time() = 0;
    virtual std::int64_t connection_type() = 0;
    virtual std::int32_t screen_width() = 0;
    virtual std::int32_t screen_height() = 0;
    virtual std::string timezone_offset() = 0;
    virtual std::string timezone_id() = 0;
    virtual std::int64_t orientation() = 0;
    virtual std::string language() = 0;
    virtual std::string iso_country_code() = 0;
    virtual std::string iso_cell_country_code() = 0;
    virtual std::int32_t banner_width() = 0;
    virtual std::int32_t banner_height() = 0;
    virtual std::string calendar_identifier() = 0;
    virtual std::int32_t screen_scale() = 0;
    virtual std::string mac_address() = 0;
    virtual std::int64_t device_type() = 0;
    virtual std::string app_name() = 0;
    virtual std::string package() = 0;
    virtual std::string version() = 0;
    virtual std::string app_id() = 0;
    virtual std::string sdk() = 0;
    virtual std::string user_interface_idiom() = 0;
    virtual std::optional<std::string> identifier_for_vendor() = 0;
    virtual std::string advertising_identifier() = 0;
    virtual std::string mcc() = 0;
    virtual std::string mnc() = 0;
    virtual std::string carrier_name() = 0;
};
