/*
 * Answers the locale, time zone, carrier and English country names, preferring values fixed by the
 * setters. Without one, the locale and zone are worked out from the environment and host files on
 * each call, and the carrier is absent. Country names come from a JSON file that is read once, on
 * the first lookup. The mutex covers the three fixed values and is not held while the environment
 * or files are read.
 */
#include "Platform/Device/LocaleAndTimeZone.h"

#include <rapidjson/document.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace
{
    std::mutex s_Lock;
    std::optional<std::string> s_Locale;
    std::optional<DeviceTimeZone> s_TimeZone;
    std::optional<CTCarrier> s_Carrier;

    constexpr char kCountryFile[] = "/usr/share/iso-codes/json/iso_3166-1.json";
    // Bounds the read of a file that should be a few tens of kilobytes.
    constexpr std::uintmax_t kMaxCountryFileBytes = 4u << 20;

    // Tries the sources in order and takes the first that gives a name. "Europe/Berlin",
    // ":Europe/Berlin" and ":/usr/share/zoneinfo/Europe/Berlin" in TZ all give "Europe/Berlin"; a
    // lone ":" leaves nothing and falls through to the files.
    std::string ZoneNameFromHost()
    {
        if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0')
        {
            std::string name = tz[0] == ':' ? tz + 1 : tz;
            const std::size_t zoneinfo = name.find("zoneinfo/");
            // 9 is the length of "zoneinfo/", so the name starts right after the marker.
            if (zoneinfo != std::string::npos)
                name = name.substr(zoneinfo + 9);
            if (!name.empty())
                return name;
        }
        std::ifstream file("/etc/timezone");
        std::string line;
        if (file && std::getline(file, line) && !line.empty())
            return line;
        std::error_code error;
        // With the error code argument a missing file, or one that is not a link, sets the error
        // instead of throwing, and the name ends as "GMT".
        const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", error);
        if (!error)
        {
            const std::string text = target.string();
            const std::size_t zoneinfo = text.find("zoneinfo/");
            if (zoneinfo != std::string::npos)
                return text.substr(zoneinfo + 9);
        }
        return "GMT";
    }

    // Each failure gives an empty map, which callers see as unknown codes rather than as an error.
    std::map<std::string, std::string> LoadCountryNames()
    {
        std::map<std::string, std::string> names;
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(kCountryFile, error);
        // The size is checked before reading, so a file over 4194304 bytes is not loaded at all.
        if (error || size > kMaxCountryFileBytes)
            return names;
        std::ifstream file(kCountryFile, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        rapidjson::Document document;
        document.Parse(text.str().c_str());
        if (document.HasParseError() || !document.IsObject())
            return names;
        // FindMember answers MemberEnd for a missing key, so that has to be ruled out before the
        // value is touched.
        auto list = document.FindMember("3166-1");
        if (list == document.MemberEnd() || !list->value.IsArray())
            return names;
        for (const rapidjson::Value& entry : list->value.GetArray())
        {
            if (!entry.IsObject())
                continue;
            auto code = entry.FindMember("alpha_2");
            // The everyday name where the data has one ("Taiwan" beside its
            // formal name).
            auto name = entry.FindMember("common_name");
            if (name == entry.MemberEnd())
                name = entry.FindMember("name");
            // The fallback to "name" depends on the key being absent: an entry whose "common_name"
            // is not a string is skipped. If a code repeats, the last entry wins.
            if (code != entry.MemberEnd() && code->value.IsString() && name != entry.MemberEnd() &&
                name->value.IsString())
                names[code->value.GetString()] = name->value.GetString();
        }
        return names;
    }
}

std::string DeviceCurrentLocaleIdentifier()
{
    {
        std::lock_guard lock(s_Lock);
        if (s_Locale)
            return *s_Locale;
    }
    const char* lang = std::getenv("LANG");
    std::string text = lang != nullptr ? lang : "";
    // "pt_BR.UTF-8" is cut at the dot to "pt_BR", and "C.UTF-8" to "C", which then gives "en_US".
    // Without a dot or at sign the whole text stays.
    text = text.substr(0, text.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX")
        return "en_US";
    return text;
}

void DeviceSetLocaleIdentifier(std::optional<std::string> identifier)
{
    std::lock_guard lock(s_Lock);
    s_Locale = std::move(identifier);
}

DeviceTimeZone DeviceCurrentTimeZone()
{
    {
        std::lock_guard lock(s_Lock);
        if (s_TimeZone)
            return *s_TimeZone;
    }
    DeviceTimeZone zone;
    zone.name = ZoneNameFromHost();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr)
        zone.secondsFromGMT = local.tm_gmtoff;
    return zone;
}

void DeviceSetTimeZone(std::optional<DeviceTimeZone> zone)
{
    std::lock_guard lock(s_Lock);
    s_TimeZone = std::move(zone);
}

std::optional<CTCarrier> DeviceSubscriberCellularProvider()
{
    std::lock_guard lock(s_Lock);
    return s_Carrier;
}

void DeviceSetCellularProvider(std::optional<CTCarrier> carrier)
{
    std::lock_guard lock(s_Lock);
    // A carrier whose name is empty still counts as a provider; only nullopt means there is none.
    s_Carrier = std::move(carrier);
}

std::optional<std::string> DeviceEnglishCountryName(std::string_view countryCode)
{
    // Built once, even when threads race for the first lookup, and not deleted, so lookups during
    // static destruction still work. A failed load is kept as an empty map until the process ends.
    static const std::map<std::string, std::string>* s_Names = new std::map<std::string, std::string>(LoadCountryNames());
    std::string code(countryCode);
    for (char& c : code)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    auto found = s_Names->find(code);
    if (found == s_Names->end())
        return std::nullopt;
    return found->second;
}
