#include "Runtime/Platform/iOS/NotificationServices.h"

#include "Platform/Foundation/NSCalendar.h"

#include <cmath>
#include <iterator>

namespace
{
constexpr double kTicksPerSecond = 10000000.0;

// The device's system version is above 4.0, so all eleven calendars exist.
const char* const kCalendarIdentifiers[] = {
    NSGregorianCalendar,       NSBuddhistCalendar, NSChineseCalendar, NSHebrewCalendar,
    NSIslamicCalendar,         NSIslamicCivilCalendar, NSJapaneseCalendar,
    NSRepublicOfChinaCalendar, NSPersianCalendar,  NSIndianCalendar,  NSISO8601Calendar,
};
constexpr int kCalendarCount = int(std::size(kCalendarIdentifiers));

std::optional<std::string> Text(const char* text)
{
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

using TextField = std::optional<std::string> UILocalNotification::*;

std::optional<std::string> GetText(const LocalNotificationWrapper& w, TextField field)
{
    return w.notification ? (*w.notification).*field : std::nullopt;
}

void SetText(LocalNotificationWrapper& w, TextField field, const char* text)
{
    if (w.notification)
        (*w.notification).*field = Text(text);
}

std::vector<RemoteNotificationRecord>& ReceivedRecords()
{
    static std::vector<RemoteNotificationRecord> records;
    return records;
}
} // namespace

std::int64_t TicksFromSecondsSinceReferenceDate(double seconds)
{
    return std::int64_t(std::llround(seconds * kTicksPerSecond)) + kReferenceDateTicks;
}

double SecondsSinceReferenceDateFromTicks(std::int64_t ticks)
{
    return double(ticks - kReferenceDateTicks) / kTicksPerSecond;
}

std::optional<std::string> CalendarIdentifierForNumber(int number)
{
    if (number < 0 || number >= kCalendarCount)
        return std::nullopt;
    return std::string(kCalendarIdentifiers[number]);
}

int CalendarNumberForIdentifier(const std::string& identifier)
{
    for (int i = 0; i < kCalendarCount; ++i)
        if (identifier == kCalendarIdentifiers[i])
            return i;
    return -1;
}

void LocalNotificationCreate(LocalNotificationWrapper& w)
{
    w.notification = UILocalNotification::create();
}

void LocalNotificationDestroy(LocalNotificationWrapper& w)
{
    w.notification.reset();
}

double GetFireDate(const LocalNotificationWrapper& w)
{
    return w.notification && w.notification->fireDate ? *w.notification->fireDate : 0.0;
}

void SetFireDate(LocalNotificationWrapper& w, double secondsSinceReferenceDate)
{
    if (w.notification)
        w.notification->fireDate = secondsSinceReferenceDate;
}

std::optional<std::string> GetTimeZone(const LocalNotificationWrapper& w)
{
    return w.notification ? w.notification->timeZone : std::nullopt;
}

void SetTimeZone(LocalNotificationWrapper& w, const char* name)
{
    if (!w.notification)
        return;
    if (name != nullptr && UILocalNotification::isKnownTimeZoneName(name))
        w.notification->timeZone = std::string(name);
    else
        w.notification->timeZone.reset();
}

int GetRepeatInterval(const LocalNotificationWrapper& w)
{
    return w.notification ? int(w.notification->repeatInterval) : 0;
}

void SetRepeatInterval(LocalNotificationWrapper& w, int interval)
{
    if (w.notification)
        w.notification->repeatInterval = interval;
}

int GetRepeatCalendar(const LocalNotificationWrapper& w)
{
    if (!w.notification)
        return 0;
    const std::string identifier =
        w.notification->repeatCalendar.value_or(UILocalNotification::currentCalendarIdentifier());
    const int number = CalendarNumberForIdentifier(identifier);
    return number < 0 ? 0 : number;
}

void SetRepeatCalendar(LocalNotificationWrapper& w, int number)
{
    if (!w.notification || number >= 11)
        return;
    if (const std::optional<std::string> identifier = CalendarIdentifierForNumber(number))
        w.notification->repeatCalendar = *identifier;
}

std::optional<std::string> GetAlertBody(const LocalNotificationWrapper& w)
{
    return GetText(w, &UILocalNotification::alertBody);
}

void SetAlertBody(LocalNotificationWrapper& w, const char* text)
{
    SetText(w, &UILocalNotification::alertBody, text);
}

std::optional<std::string> GetAlertAction(const LocalNotificationWrapper& w)
{
    return GetText(w, &UILocalNotification::alertAction);
}

void SetAlertAction(LocalNotificationWrapper& w, const char* text)
{
    SetText(w, &UILocalNotification::alertAction, text);
}

std::optional<std::string> GetAlertLaunchImage(const LocalNotificationWrapper& w)
{
    return GetText(w, &UILocalNotification::alertLaunchImage);
}

void SetAlertLaunchImage(LocalNotificationWrapper& w, const char* text)
{
    SetText(w, &UILocalNotification::alertLaunchImage, text);
}

std::optional<std::string> GetSoundName(const LocalNotificationWrapper& w)
{
    return GetText(w, &UILocalNotification::soundName);
}

void SetSoundName(LocalNotificationWrapper& w, const char* text)
{
    SetText(w, &UILocalNotification::soundName, text);
}

bool GetHasAction(const LocalNotificationWrapper& w)
{
    return w.notification && w.notification->hasAction;
}

void SetHasAction(LocalNotificationWrapper& w, bool hasAction)
{
    if (w.notification)
        w.notification->hasAction = hasAction;
}

int GetApplicationIconBadgeNumber(const LocalNotificationWrapper& w)
{
    return w.notification ? int(w.notification->applicationIconBadgeNumber) : 0;
}

void SetApplicationIconBadgeNumber(LocalNotificationWrapper& w, int number)
{
    if (w.notification)
        w.notification->applicationIconBadgeNumber = number;
}

const char* GetDefaultSoundName()
{
    return UILocalNotification::defaultSoundName();
}

RemoteNotificationRecord ParseRemoteNotificationPayload(const NSPropertyListObject& payload)
{
    RemoteNotificationRecord record;
    if (!payload.isKindOf(NSPropertyListObject::Kind::Dictionary))
        return record;
    for (const auto& [key, value] : payload.entries())
    {
        if (key != "aps")
        {
            if (!record.userInfo)
                record.userInfo = NSPropertyListObject::dictionary();
            record.userInfo->setObject(value, key);
            continue;
        }
        if (!value.isKindOf(NSPropertyListObject::Kind::Dictionary))
            continue;
        if (const NSPropertyListObject* alert = value.objectForKey("alert"))
        {
            if (alert->isKindOf(NSPropertyListObject::Kind::Dictionary))
            {
                const NSPropertyListObject* body = alert->objectForKey("body");
                if (body != nullptr && body->isKindOf(NSPropertyListObject::Kind::String))
                    record.alertBody = body->stringValue();
                if (const NSPropertyListObject* showView = alert->objectForKey("show-view"))
                    record.hasAction = showView->boolValue();
            }
            else if (alert->isKindOf(NSPropertyListObject::Kind::String))
                record.alertBody = alert->stringValue();
        }
        if (const NSPropertyListObject* badge = value.objectForKey("badge"))
            record.badgeNumber = badge->intValue();
        const NSPropertyListObject* sound = value.objectForKey("sound");
        if (sound != nullptr && sound->isKindOf(NSPropertyListObject::Kind::String))
            record.soundName = sound->stringValue();
    }
    return record;
}

const std::optional<std::string>& GetRemoteAlertBody(const RemoteNotificationRecord& r)
{
    return r.alertBody;
}

bool GetRemoteHasAction(const RemoteNotificationRecord& r)
{
    return r.hasAction;
}

std::int32_t GetRemoteBadgeNumber(const RemoteNotificationRecord& r)
{
    return r.badgeNumber;
}

const std::optional<std::string>& GetRemoteSoundName(const RemoteNotificationRecord& r)
{
    return r.soundName;
}

void RemoteNotificationDestroy(RemoteNotificationRecord& r)
{
    r.userInfo.reset();
    r.alertBody.reset();
    r.soundName.reset();
}

void AddReceivedRemoteNotificationPayload(const NSPropertyListObject& payload)
{
    ReceivedRecords().push_back(ParseRemoteNotificationPayload(payload));
}

const std::vector<RemoteNotificationRecord>& GetReceivedRemoteNotificationRecords()
{
    return ReceivedRecords();
}

void ClearReceivedRemoteNotificationRecords()
{
    ReceivedRecords().clear();
}
