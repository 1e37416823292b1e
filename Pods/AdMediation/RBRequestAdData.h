#pragma once
// The record of an ad request: the client's device, location and
// application values (filled by RBAdDataCollector from the collector) and
// the request's own level, format and impression flag. A plain record: the
// fields are public and hold what is stored, unchecked; a new record has
// every text unset, every number 0 and the flag false. One thread at a time.

#include <cstdint>
#include <optional>
#include <string>

class RBRequestAdData
{
public:
    using Text = std::optional<std::string>;

    virtual ~RBRequestAdData() = default;

    Text app_id;
    Text sdk;
    std::int32_t lvl = 0;
    std::int64_t ad_format = 0;
    bool imped = false;
    Text uniq_id;
    Text gaid;
    Text user_agent;
    Text model;
    Text manufacture;
    Text os;
    Text os_version;
    Text locale;
    Text timezone_offset;
    Text timezone_id;
    Text system_time;
    Text carrier_name;
    std::int64_t connection_type = 0;
    std::int64_t orientation = 0;
    std::int64_t device_type = 0;
    Text latitude;
    Text longitude;
    Text accuracy;
    Text country_code;
    Text country_name;
    Text app_name;
    Text package;
    Text version;

    // "<RBRequestAdData: self.app_id=..., ...>" with the record's own class
    // name; the device type is not written, an unset text is "(null)".
    std::string description() const;

protected:
    virtual const char* className() const { return "RBRequestAdData"; }
};

// The usage report: an ad request's client values and the active time.
class RBUsageData final : public RBRequestAdData
{
public:
    std::int64_t time_on = 0;  // whole seconds in the foreground

private:
    const char* className() const override { return "RBUsageData"; }
};

// "(null)" for an unset text, as a description writes it.
std::string RBDescriptionText(const std::optional<std::string>& text);
