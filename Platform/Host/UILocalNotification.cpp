/*
 * Creates notification objects while a process-wide switch says the class exists, and checks time
 * zone names against the system's zone files.
 */
#include "Platform/Host/UILocalNotification.h"

#include <atomic>
#include <cctype>

#include <unistd.h>

namespace
{
std::atomic<bool> s_ClassAvailable{true};
}

std::unique_ptr<UILocalNotification> UILocalNotification::create()
{
    return s_ClassAvailable.load() ? std::make_unique<UILocalNotification>() : nullptr;
}

void UILocalNotification::setClassAvailable(bool available)
{
    s_ClassAvailable.store(available);
}

bool UILocalNotification::isClassAvailable()
{
    return s_ClassAvailable.load();
}

bool UILocalNotification::isKnownTimeZoneName(const std::string& name)
{
    if (name == "GMT" || name == "UTC")
        return true;
    // Only plain zone names: no way out of the database folder.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos)
        return false;
    for (char c : name)
        if (!(std::isalnum((unsigned char)c) || c == '/' || c == '_' || c == '-' || c == '+'))
            return false;
    // A name counts as known when a readable entry with that path exists: "Europe/Paris" leads to
    // /usr/share/zoneinfo/Europe/Paris. GMT and UTC pass above without any file.
    return ::access(("/usr/share/zoneinfo/" + name).c_str(), R_OK) == 0;
}
