/*
 * Answers what the device is and who its vendor identifier says it is, from host queries, the
 * environment and a small file in the app's home. Facts are read once and cached, while the vendor
 * identifier is looked up in its file on each call. One mutex guards the cached facts, the
 * fallback identifier and the advertising record.
 */
#include "Platform/Device/DeviceFacts.h"

#include "Platform/Foundation/NSPathUtilities.h"

#include <sys/utsname.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace
{
std::mutex g_Lock;
std::optional<DeviceFacts> g_Facts;
std::optional<AdvertisingFramework> g_Advertising;
std::string g_TransientVendorIdentifier;

DeviceFacts ReadHostFacts()
{
    DeviceFacts facts;
    struct utsname names = {};
    if (::uname(&names) == 0)
    {
        facts.name = names.nodename;
        facts.architecture = names.machine;
    }
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 on failure, which becomes 0, the value for unknown.
    facts.processorCount = processors > 0 ? static_cast<std::int32_t>(processors) : 0;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // Widened before multiplying: 4194304 pages of 4096 bytes are 17179869184 bytes, too many for
    // 32 bits.
    if (pages > 0 && pageSize > 0)
        facts.physicalMemory = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    facts.preferredLanguages = DeviceLanguagesFromLocale(std::getenv("LANG"));
    return facts;
}

std::string NewUuidText()
{
    uuid_t id;
    uuid_generate(id);
    // 36 characters of text and the terminating null.
    char text[37];
    uuid_unparse_upper(id, text);
    return text;
}

bool IsUuidText(const std::string& text)
{
    uuid_t id;
    // A line ending in a carriage return has 37 characters and is refused, so the caller replaces
    // it.
    return text.size() == 36 && uuid_parse(text.c_str(), id) == 0;
}
}  // namespace

DeviceFacts DeviceCurrentFacts()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    if (!g_Facts)
        g_Facts = ReadHostFacts();
    return *g_Facts;
}

void DeviceSetFacts(std::optional<DeviceFacts> facts)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    // Passing nullopt empties the cache, so the next query reads the host and LANG again.
    g_Facts = std::move(facts);
}

std::string DeviceVendorIdentifier()
{
    // Held through the read and the write, so two threads in this process cannot each create an
    // identifier.
    std::lock_guard<std::mutex> guard(g_Lock);
    const std::string home = NSHomeDirectory();
    if (!home.empty())
    {
        const std::string path = home + "/Library/VendorIdentifier";
        std::string stored;
        if (std::ifstream in(path); in && std::getline(in, stored) && IsUuidText(stored))
            return stored;
        const std::string created = NewUuidText();
        if (std::ofstream out(path, std::ios::trunc); out && (out << created << '\n'))
            return created;
    }
    if (g_TransientVendorIdentifier.empty())
        g_TransientVendorIdentifier = NewUuidText();
    return g_TransientVendorIdentifier;
}

std::vector<std::string> DeviceLanguagesFromLocale(const char* locale)
{
    if (locale == nullptr)
        return {};
    std::string text(locale);
    // "de_AT@euro" is cut to "de_AT" and ends as "de-AT"; "C.UTF-8" is cut to "C" and gives an
    // empty list.
    text = text.substr(0, text.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX")
        return {};
    for (char& c : text)
    {
        if (c == '_')
            c = '-';
    }
    return {text};
}

std::optional<AdvertisingFramework> DeviceAdvertisingFramework()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    return g_Advertising;
}

void DeviceSetAdvertisingFramework(std::optional<AdvertisingFramework> framework)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    g_Advertising = std::move(framework);
}
