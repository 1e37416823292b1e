#pragma once
// The notification services scripts reach: the local-notification wrapper
// over the platform's UILocalNotification, the remote-notification record
// parsed from a payload, the calendar numbering both ways, the conversion
// between platform dates and script ticks, and the received remote records.
// A wrapper without a notification (class missing, or destroyed) answers 0,
// nothing or false, and its setters do nothing. Main thread.

#include "Platform/Foundation/NSPropertyListObject.h"
#include "Platform/ManagedRuntime/Forward.h"
#include "Platform/Host/UILocalNotification.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Script ticks (100 ns since 0001-01-01) of the platform's reference date.
constexpr std::int64_t kReferenceDateTicks = 631139040000000000;
std::int64_t TicksFromSecondsSinceReferenceDate(double seconds);
double SecondsSinceReferenceDateFromTicks(std::int64_t ticks);

// Calendar numbering: 0 gregorian .. 10 ISO 8601; nothing for a number
// without an identifier, -1 for an identifier outside the table.
std::optional<std::string> CalendarIdentifierForNumber(int number);
int CalendarNumberForIdentifier(const std::string& identifier);

struct LocalNotificationWrapper
{
    std::unique_ptr<UILocalNotification> notification;
};

void LocalNotificationCreate(LocalNotificationWrapper& w);
void LocalNotificationDestroy(LocalNotificationWrapper& w);
double GetFireDate(const LocalNotificationWrapper& w);
void SetFireDate(LocalNotificationWrapper& w, double secondsSinceReferenceDate);
std::optional<std::string> GetTimeZone(const LocalNotificationWrapper& w);
void SetTimeZone(LocalNotificationWrapper& w, const char* name);
int GetRepeatInterval(const LocalNotificationWrapper& w);
void SetRepeatInterval(LocalNotificationWrapper& w, int interval);
int GetRepeatCalendar(const LocalNotificationWrapper& w);
void SetRepeatCalendar(LocalNotificationWrapper& w, int number);
std::optional<std::string> GetAlertBody(const LocalNotificationWrapper& w);
void SetAlertBody(LocalNotificationWrapper& w, const char* text);
std::optional<std::string> GetAlertAction(const LocalNotificationWrapper& w);
void SetAlertAction(LocalNotificationWrapper& w, const char* text);
std::optional<std::string> GetAlertLaunchImage(const LocalNotificationWrapper& w);
void SetAlertLaunchImage(LocalNotificationWrapper& w, const char* text);
std::optional<std::string> GetSoundName(const LocalNotificationWrapper& w);
void SetSoundName(LocalNotificationWrapper& w, const char* text);
bool GetHasAction(const LocalNotificationWrapper& w);
void SetHasAction(LocalNotificationWrapper& w, bool hasAction);
int GetApplicationIconBadgeNumber(const LocalNotificationWrapper& w);
void SetApplicationIconBadgeNumber(LocalNotificationWrapper& w, int number);
const char* GetDefaultSoundName();
// The notification's user info as a script Hashtable; null without a
// notification or user info.
ScriptingObjectPtr GetUserInfo(const LocalNotificationWrapper& w);
// The script dictionary as the notification's user info (null clears it).
void SetUserInfo(LocalNotificationWrapper& w, ScriptingObjectPtr dictionary);

// A remote notification as scripts read it.
struct RemoteNotificationRecord
{
    std::optional<std::string> alertBody;
    bool hasAction = true;
    std::int32_t badgeNumber = 0;
    std::optional<std::string> soundName;
    // The payload's keys other than "aps"; nothing when it has none.
    std::optional<NSPropertyListObject> userInfo;
};

// Reads "aps" (alert body and show-view, badge, sound) and copies every
// other key into the user info. Values of the wrong kind are skipped.
RemoteNotificationRecord ParseRemoteNotificationPayload(const NSPropertyListObject& payload);

const std::optional<std::string>& GetRemoteAlertBody(const RemoteNotificationRecord& r);
bool GetRemoteHasAction(const RemoteNotificationRecord& r);
std::int32_t GetRemoteBadgeNumber(const RemoteNotificationRecord& r);
const std::optional<std::string>& GetRemoteSoundName(const RemoteNotificationRecord& r);
void RemoteNotificationDestroy(RemoteNotificationRecord& r);
// The record's user info as a script Hashtable; null when it has none.
ScriptingObjectPtr GetRemoteUserInfo(const RemoteNotificationRecord& r);

// User info between the platform and scripts. Platform dictionaries become
// Hashtables, arrays ArrayLists, data ArrayLists of boxed bytes, dates
// universal DateTimes and numbers boxes of their encoding's type (null for
// an encoding without one). Script IDictionary, IList (of bytes: data),
// String, DateTime, Int32, Int64, Single, Double and Boolean go back; a null
// object gives nothing, and null entries are left out. A key that is not a
// string, a value of another type, or script collections nested deeper
// than kMaxJSONDepth (a collection holding itself) raise the script
// exception "Invalid key/value type.". Attached threads (main thread).
ScriptingObjectPtr ToScriptObject(const NSPropertyListObject& object);
std::optional<NSPropertyListObject> ToPlatformObject(ScriptingObjectPtr object);

// The received remote payloads, parsed, in order.
void AddReceivedRemoteNotificationPayload(const NSPropertyListObject& payload);
const std::vector<RemoteNotificationRecord>& GetReceivedRemoteNotificationRecords();
void ClearReceivedRemoteNotificationRecords();
