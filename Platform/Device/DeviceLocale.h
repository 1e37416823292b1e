#pragma once
// Stand-in for the device's locale and time zone: the current locale
// identifier from LANG ("pt_BR.UTF-8" is "pt_BR"; none, "C" or "POSIX" is
// "en_US"), English display names of country and language codes from the
// iso-codes tables, and the current time zone from TZ or the host's
// configuration (tzdata). Tests fix the locale and the time zone. Any
// thread.

#include <optional>
#include <string>
#include <string_view>

// currentLocale's localeIdentifier.
std::string DeviceCurrentLocaleIdentifier();
// The identifier a LANG text gives.
std::string DeviceLocaleIdentifierFromLang(const char* lang);
void DeviceSetLocaleIdentifier(std::optional<std::string> identifier);

// displayNameForKey: of the "en_US" locale: the English name of a two-letter
// country code ("RU") or of a two- or three-letter language code ("fr");
// nothing for an unknown code or when the tables are not installed.
std::optional<std::string> DeviceEnglishCountryName(std::string_view countryCode);
std::optional<std::string> DeviceEnglishLanguageName(std::string_view languageCode);

struct DeviceTimeZone
{
    std::string name;         // "Europe/Berlin"; "GMT" when unknown
    long secondsFromGMT = 0;  // now, daylight saving included
};
// The calendar's time zone now.
DeviceTimeZone DeviceCurrentTimeZone();
void DeviceSetTimeZone(std::optional<DeviceTimeZone> zone);
