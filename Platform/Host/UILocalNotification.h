#pragma once
// Stand-in for the device's local notification: the properties a scheduled
// notification carries, kept as set. The class may be missing on the device
// (looked up by name); the host switches that with setClassAvailable, and
// NSClassFromString-style creation then gives nothing. Main thread.

#include "Platform/Foundation/NSCalendar.h"
#include "Platform/Foundation/NSPropertyListObject.h"

#include <memory>
#include <optional>
#include <string>

class UILocalNotification
{
public:
    // Null when the class is not available.
    static std::unique_ptr<UILocalNotification> create();
    static void setClassAvailable(bool available);
    static bool isClassAvailable();

    // UILocalNotificationDefaultSoundName.
    static const char* defaultSoundName() { return "UILocalNotificationDefaultSoundName"; }

    // Seconds since the reference date; nothing when no date is set.
    std::optional<double> fireDate;
    // A time zone's name; only names the system knows are taken (see
    // isKnownTimeZoneName).
    std::optional<std::string> timeZone;
    long repeatInterval = 0;
    // A calendar identifier ("gregorian", "buddhist", ...); nothing for none.
    std::optional<std::string> repeatCalendar;
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    std::optional<std::string> alertLaunchImage;
    std::optional<std::string> soundName;
    bool hasAction = true;
    long applicationIconBadgeNumber = 0;
    std::optional<NSPropertyListObject> userInfo;

    // NSTimeZone initWithName: gives nil for a name outside the system's
    // time-zone database.
    static bool isKnownTimeZoneName(const std::string& name);
    // [NSCalendar currentCalendar].calendarIdentifier.
    static std::string currentCalendarIdentifier() { return NSGregorianCalendar; }
};
