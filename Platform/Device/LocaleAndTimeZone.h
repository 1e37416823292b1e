#pragma once
// Stand-in for the device's current locale, time zone, cellular provider and
// English country names. The locale comes from LANG ("pt_BR.UTF-8" is
// "pt_BR"; none, "C" or "POSIX" is "en_US"); the time zone from TZ, else
// /etc/timezone, else the /etc/localtime link, with its offset from the C
// library's tzdata; there is no cellular provider unless a test fakes one;
// country names are the iso-codes data's English names. Any thread.

#include <optional>
#include <string>
#include <string_view>

// NSLocale currentLocale's localeIdentifier.
std::string DeviceCurrentLocaleIdentifier();
// Stand-in control: fixes the identifier; nothing returns to LANG.
void DeviceSetLocaleIdentifier(std::optional<std::string> identifier);

// NSTimeZone systemTimeZone: its name and its offset now.
struct DeviceTimeZone
{
    std::string name = "GMT";
    long secondsFromGMT = 0;
};
DeviceTimeZone DeviceCurrentTimeZone();
// Stand-in control: fixes the zone; nothing returns to the host's.
void DeviceSetTimeZone(std::optional<DeviceTimeZone> zone);

// CTTelephonyNetworkInfo subscriberCellularProvider: nothing without a
// cellular provider, which is this machine's case.
struct CTCarrier
{
    std::optional<std::string> carrierName;
};
std::optional<CTCarrier> DeviceSubscriberCellularProvider();
void DeviceSetCellularProvider(std::optional<CTCarrier> carrier);

// NSLocale displayNameForKey:NSLocaleCountryCode value: in "en_US": the
// English name of an ISO 3166-1 alpha-2 code (any case); nothing for an
// unknown code or when the iso-codes data is missing.
std::optional<std::string> DeviceEnglishCountryName(std::string_view countryCode);
