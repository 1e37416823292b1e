#include "Runtime/Platform/iOS/NotificationServices.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
RemoteNotificationRecord Parse(const char* json)
{
    const std::optional<NSPropertyListObject> payload = NSPropertyListObjectFromJSON(json);
    EXPECT_TRUE(payload.has_value()) << json;
    return ParseRemoteNotificationPayload(payload.value_or(NSPropertyListObject()));
}

TEST(RemoteNotificationTest, PayloadGivesAlertBadgeSoundAndExtraKeys)
{
    const RemoteNotificationRecord plain = Parse(R"({"aps":{"alert":"Track ready","badge":3,"sound":"chime.caf"}})");
    EXPECT_EQ(GetRemoteAlertBody(plain), std::optional<std::string>("Track ready"));
    EXPECT_TRUE(GetRemoteHasAction(plain));
    EXPECT_EQ(GetRemoteBadgeNumber(plain), 3);
    EXPECT_EQ(GetRemoteSoundName(plain), std::optional<std::string>("chime.caf"));
    EXPECT_FALSE(plain.userInfo.has_value());

    const RemoteNotificationRecord extra =
        Parse(R"({"song":"intro","aps":{"alert":{"body":"Open it","show-view":false}},"ids":[1,2]})");
    EXPECT_EQ(extra.alertBody, std::optional<std::string>("Open it"));
    EXPECT_FALSE(extra.hasAction);
    ASSERT_TRUE(extra.userInfo.has_value());
    ASSERT_EQ(extra.userInfo->count(), 2u);
    EXPECT_EQ(extra.userInfo->entries()[0].first, "song");
    EXPECT_EQ(extra.userInfo->entries()[1].first, "ids");
    EXPECT_EQ(extra.userInfo->objectForKey("ids")->count(), 2u);

    // Values of the wrong kind are passed over rather than misread.
    const RemoteNotificationRecord odd = Parse(R"({"aps":{"alert":7,"badge":"5","sound":[]}})");
    EXPECT_FALSE(odd.alertBody.has_value());
    EXPECT_EQ(odd.badgeNumber, 5);
    EXPECT_FALSE(odd.soundName.has_value());
    EXPECT_FALSE(Parse(R"({"aps":"text"})").alertBody.has_value());
    EXPECT_FALSE(Parse("[1]").userInfo.has_value());
}

TEST(RemoteNotificationTest, ReceivedPayloadsAreKeptInOrder)
{
    ClearReceivedRemoteNotificationRecords();
    AddReceivedRemoteNotificationPayload(*NSPropertyListObjectFromJSON(R"({"aps":{"alert":"one"}})"));
    AddReceivedRemoteNotificationPayload(*NSPropertyListObjectFromJSON(R"({"aps":{"alert":"two"}})"));
    ASSERT_EQ(GetReceivedRemoteNotificationRecords().size(), 2u);
    EXPECT_EQ(GetReceivedRemoteNotificationRecords()[1].alertBody, std::optional<std::string>("two"));
    RemoteNotificationRecord copy = GetReceivedRemoteNotificationRecords()[0];
    RemoteNotificationDestroy(copy);
    EXPECT_FALSE(copy.alertBody.has_value());
    ClearReceivedRemoteNotificationRecords();
}

TEST(NotificationTimeTest, ReferenceDateIsTheTicksOrigin)
{
    EXPECT_EQ(TicksFromSecondsSinceReferenceDate(0.0), 631139040000000000);
    EXPECT_EQ(SecondsSinceReferenceDateFromTicks(631139040000000000), 0.0);
    EXPECT_EQ(TicksFromSecondsSinceReferenceDate(-1.5), 631139040000000000 - 15000000);
    EXPECT_EQ(SecondsSinceReferenceDateFromTicks(TicksFromSecondsSinceReferenceDate(86400.25)), 86400.25);
}

TEST(LocalNotificationTest, CalendarsMapBothWaysAndElevenIsIgnored)
{
    LocalNotificationWrapper w;
    LocalNotificationCreate(w);
    EXPECT_EQ(GetRepeatCalendar(w), 0) << "the current calendar, gregorian";
    for (int number = 0; number <= 10; ++number)
    {
        SetRepeatCalendar(w, number);
        EXPECT_EQ(GetRepeatCalendar(w), number);
    }
    for (int ignored : {11, -1, 1000})
    {
        SetRepeatCalendar(w, ignored);
        EXPECT_EQ(GetRepeatCalendar(w), 10) << ignored;
    }
    EXPECT_EQ(CalendarIdentifierForNumber(5), std::optional<std::string>("islamic-civil"));
    EXPECT_EQ(CalendarNumberForIdentifier("coptic"), -1);
}

TEST(LocalNotificationTest, PropertiesRoundTripAndAnEmptyWrapperAnswersNothing)
{
    LocalNotificationWrapper w;
    LocalNotificationCreate(w);
    SetFireDate(w, 120.5);
    SetTimeZone(w, "Europe/Paris");
    SetAlertBody(w, "Render done");
    SetSoundName(w, GetDefaultSoundName());
    SetHasAction(w, false);
    SetApplicationIconBadgeNumber(w, 4);
    SetRepeatInterval(w, 16);
    EXPECT_EQ(GetFireDate(w), 120.5);
    EXPECT_EQ(GetTimeZone(w), std::optional<std::string>("Europe/Paris"));
    EXPECT_EQ(GetAlertBody(w), std::optional<std::string>("Render done"));
    EXPECT_EQ(GetSoundName(w), std::optional<std::string>("UILocalNotificationDefaultSoundName"));
    EXPECT_FALSE(GetHasAction(w));
    EXPECT_EQ(GetApplicationIconBadgeNumber(w), 4);
    EXPECT_EQ(GetRepeatInterval(w), 16);
    SetAlertBody(w, nullptr);
    EXPECT_FALSE(GetAlertBody(w).has_value());
    for (const char* zone : {"No/Such_Zone", "../../etc/passwd", static_cast<const char*>(nullptr)})
    {
        SetTimeZone(w, zone);
        EXPECT_FALSE(GetTimeZone(w).has_value());
    }

    LocalNotificationDestroy(w);
    SetAlertBody(w, "ignored");
    EXPECT_FALSE(GetAlertBody(w).has_value());
    EXPECT_EQ(GetFireDate(w), 0.0);
    EXPECT_FALSE(GetHasAction(w));

    UILocalNotification::setClassAvailable(false);
    LocalNotificationCreate(w);
    EXPECT_EQ(w.notification, nullptr);
    EXPECT_EQ(GetRepeatCalendar(w), 0);
    UILocalNotification::setClassAvailable(true);
}
} // namespace
