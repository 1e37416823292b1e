/*
 * Answers the current locale, the time zone and English names for country and language codes. A
 * value fixed by a setter wins; otherwise the environment and the host's files are consulted on
 * each call. The name tables are parsed from JSON on first use and then kept, outside the mutex,
 * which guards just the two fixed values.
 */
#include "Platform/Device/DeviceLocale.h"

#include <rapidjson/document.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace
{
constexpr const char* kCountryTable = "/usr/share/iso-codes/json/iso_3166-1.json";
constexpr const char* kLanguageTable = "/usr/share/iso-codes/json/iso_639-2.json";
constexpr std::size_t kMaxTableBytes = std::size_t(8) << 20;

std::mutex g_Lock;
std::optional<std::string> g_Locale;
std::optional<DeviceTimeZone> g_TimeZone;

using NameTable = std::map<std::string, std::string, std::less<>>;

// Gives an empty text for a file that is missing or over the limit, never a cut-off one, so
// callers handle both cases as no data.
std::string ReadSmallFile(const char* path, std::size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::string text;
    char buffer[65536];
    // The last block is usually short: read fails but gcount is above zero. A file of 70000 bytes
    // comes as 65536, then 4464, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    {
        text.append(buffer, std::size_t(in.gcount()));
        if (text.size() > limit)
            return std::string();
    }
    return text;
}

// Code -> name from one iso-codes table, under every code key given.
NameTable LoadTable(const char* path, const char* listKey, std::initializer_list<const char*> codeKeys)
{
    NameTable table;
    const std::string text = ReadSmallFile(path, kMaxTableBytes);
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    // An empty text is a parse error, so an unreadable file ends here with an empty table. The
    // type tests come first because rapidjson requires an object for member access and an array
    // for GetArray.
    if (document.HasParseError() || !document.IsObject() || !document.HasMember(listKey) || !document[listKey].IsArray())
        return table;
    for (const rapidjson::Value& entry : document[listKey].GetArray())
    {
        if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString())
            continue;
        for (const char* key : codeKeys)
        {
            // An entry with both "fr" and "fra" is filed twice under one name; emplace keeps the
            // first name when a code repeats.
            if (entry.HasMember(key) && entry[key].IsString())
                table.emplace(entry[key].GetString(), entry["name"].GetString());
        }
    }
    return table;
}

const NameTable& Countries()
{
    // The language makes this initialization run once even with several threads. An empty table
    // from a failed load is kept too, so the file is not tried again.
    static const NameTable table = LoadTable(kCountryTable, "3166-1", {"alpha_2"});
    return table;
}

const NameTable& Languages()
{
    static const NameTable table = LoadTable(kLanguageTable, "639-2", {"alpha_2", "alpha_3"});
    return table;
}

std::optional<std::string> Lookup(const NameTable& table, std::string_view code, bool upper)
{
    std::string key(code);
    // Folds the code to the case the caller names for its table: "ru" finds "RU" among countries,
    // "FR" finds "fr" among languages. The unsigned cast is needed because these functions are
    // undefined for negative char values.
    for (char& c : key)
        c = char(upper ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    auto found = table.find(key);
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

// The zone's name: TZ, /etc/timezone, or the tzdata file /etc/localtime
// links to.
std::string HostTimeZoneName()
{
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0')
        return tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
    std::string name = ReadSmallFile("/etc/timezone", 4096);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.pop_back();
    if (!name.empty())
        return name;
    char target[4096];
    // readlink adds no terminating null, so the text is built from the returned length. From
    // "/usr/share/zoneinfo/Europe/Berlin" the marker is found at 11 and the name starts at 20.
    const ssize_t length = ::readlink("/etc/localtime", target, sizeof target - 1);
    if (length > 0)
    {
        const std::string path(target, std::size_t(length));
        const std::string marker = "zoneinfo/";
        const std::size_t at = path.find(marker);
        if (at != std::string::npos)
            return path.substr(at + marker.size());
    }
    return "GMT";
}
}  // namespace

std::string DeviceLocaleIdentifierFromLang(const char* lang)
{
    std::string text = lang != nullptr ? lang : "";
    // Unlike the language list, this keeps the underscore: "de_AT@euro" gives "de_AT".
    text = text.substr(0, text.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX")
        return "en_US";
    return text;
}

std::string DeviceCurrentLocaleIdentifier()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    if (g_Locale)
        return *g_Locale;
    return DeviceLocaleIdentifierFromLang(std::getenv("LANG"));
}

void DeviceSetLocaleIdentifier(std::optional<std::string> identifier)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    g_Locale = std::move(identifier);
}

std::optional<std::string> DeviceEnglishCountryName(std::string_view countryCode)
{
    return Lookup(Countries(), countryCode, true);
}

std::optional<std::string> DeviceEnglishLanguageName(std::string_view languageCode)
{
    return Lookup(Languages(), languageCode, false);
}

DeviceTimeZone DeviceCurrentTimeZone()
{
    {
        // Released before the host's files are read, so slow file access does not hold up other
        // callers.
        std::lock_guard<std::mutex> guard(g_Lock);
        if (g_TimeZone)
            return *g_TimeZone;
    }
    DeviceTimeZone zone;
    zone.name = HostTimeZoneName();
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    if (::localtime_r(&now, &local) != nullptr)
        zone.secondsFromGMT = local.tm_gmtoff;
    return zone;
}

void DeviceSetTimeZone(std::optional<DeviceTimeZone> zone)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    g_TimeZone = std::move(zone);
}
