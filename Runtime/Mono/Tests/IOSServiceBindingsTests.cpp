#include "Runtime/Mono/InternalCallBindings.h"

#include "Platform/Foundation/NSPropertyList.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/Services/GameKit.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Platform/iOS/GameCenter.h"
#include "Runtime/Platform/iOS/NotificationServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using MonoTests::Raised;

std::vector<std::string> s_Calls;

// Classes of the script classes' layout: the companion is the first field.
class NotificationClass : public System::Object
{
    ORVAN_SCRIPTING_CLASS(NotificationClass)
public:
    void* m_Ptr;
};

class LeaderboardClass : public System::Object
{
    ORVAN_SCRIPTING_CLASS(LeaderboardClass)
public:
    void SetScores(Scripting::Ref<System::Object> scores)
    {
        const auto array = reinterpret_cast<ScriptingArrayPtr>(scores.Get());
        std::string text = "SetScores";
        for (std::int32_t i = 0; array != nullptr && i < GetScriptingArrayLength(array); ++i)
        {
            const auto* score = static_cast<const GcScoreRecord*>(ScriptingArrayElementAddress(array, i, 48));
            text += " " + ScriptingStringToUTF8(score->playerID) + "=" + std::to_string(score->valueLow);
        }
        s_Calls.push_back(array != nullptr ? text : "SetScores null");
    }
    void SetMaxRange(std::int32_t range) { s_Calls.push_back("SetMaxRange " + std::to_string(range)); }
    void SetTitle(Scripting::Ref<System::String> title)
    {
        s_Calls.push_back("SetTitle " + ScriptingStringToUTF8(title.Get()));
    }
    void* m_Ptr;
};

class GameCenterPlatformClass : public System::Object
{
    ORVAN_SCRIPTING_CLASS(GameCenterPlatformClass)
public:
    static void AuthenticateCallbackWrapper(std::int32_t value)
    {
        s_Calls.push_back("Authenticate " + std::to_string(value));
    }
    static void LeaderboardCallbackWrapper(std::int32_t value)
    {
        s_Calls.push_back("Leaderboard " + std::to_string(value));
    }
};

// The score record's script type, as the script side declares it.
struct ScoreData
{
    inline static ScriptingClassPtr s_ScriptingClass = nullptr;
    Scripting::Ref<System::String> m_Category;
    std::int32_t m_ValueLow;
    std::int32_t m_ValueHigh;
    std::int32_t m_Date;
    Scripting::Ref<System::String> m_FormattedValue;
    Scripting::Ref<System::String> m_PlayerID;
    std::int32_t m_Rank;
};
static_assert(sizeof(ScoreData) == sizeof(GcScoreRecord));

ScriptingClassPtr s_Notification = nullptr;
ScriptingClassPtr s_Leaderboard = nullptr;

void RegisterClassesOnce()
{
    if (s_Notification != nullptr)
        return;
    ScriptingImagePtr engine = FindScriptingImage("OrvanEngine.dll");
    ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
    {
        Scripting::ClassBuilder<NotificationClass> builder(engine, "OrvanEngine.iOS", "LocalNotification", object);
        ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
        s_Notification = builder.Register();
    }
    {
        Scripting::ClassBuilder<LeaderboardClass> builder(engine, "OrvanEngine.SocialPlatforms.GameCenter",
                                                          "GcLeaderboard", object);
        ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
        ORVAN_SCRIPTING_METHOD(builder, SetScores);
        ORVAN_SCRIPTING_METHOD(builder, SetMaxRange);
        ORVAN_SCRIPTING_METHOD(builder, SetTitle);
        s_Leaderboard = builder.Register();
    }
    {
        Scripting::ClassBuilder<ScoreData> builder(engine, "OrvanEngine.SocialPlatforms.GameCenter", "GcScoreData",
                                                   nullptr, Scripting::ClassKind::ValueType);
        ORVAN_SCRIPTING_FIELD(builder, m_Category);
        ORVAN_SCRIPTING_FIELD(builder, m_ValueLow);
        ORVAN_SCRIPTING_FIELD(builder, m_ValueHigh);
        ORVAN_SCRIPTING_FIELD(builder, m_Date);
        ORVAN_SCRIPTING_FIELD(builder, m_FormattedValue);
        ORVAN_SCRIPTING_FIELD(builder, m_PlayerID);
        ORVAN_SCRIPTING_FIELD(builder, m_Rank);
        builder.Register();
    }
    {
        Scripting::ClassBuilder<GameCenterPlatformClass> builder(engine, "OrvanEngine.SocialPlatforms.GameCenter",
                                                                 "GameCenterPlatform", object);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, AuthenticateCallbackWrapper);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, LeaderboardCallbackWrapper);
        builder.Register();
    }
}

class IOSServiceBindingsTest : public MonoManagerTest
{
protected:
    void SetUp() override
    {
        RegisterClassesOnce();
        m_TextureClasses = TextureClasses::Engine;
        MonoManagerTest::SetUp();
        BuildCoreScriptingClasses();
        s_Calls.clear();
        InstallScriptedGameKit(nullptr);
        ResetGameCenter();
    }
    void TearDown() override
    {
        InstallScriptedGameKit(nullptr);
        ResetGameCenter();
        MonoManagerTest::TearDown();
    }

    static ScriptingObjectPtr NewNotification()
    {
        ScriptingObjectPtr notification = NewScriptingObject(s_Notification);
        LocalNotification_InitWrapper(notification);
        return notification;
    }
};

TEST_F(IOSServiceBindingsTest, ALocalNotificationKeepsNullTextsItsDateAndItsCalendar)
{
    ScriptingObjectPtr notification = NewNotification();
    ASSERT_NE(GetCachedPtrFromScriptingObject(notification), nullptr);

    LocalNotification_set_alertBody(notification, NewScriptingString("Wake up"));
    EXPECT_EQ(ScriptingStringToUTF8(LocalNotification_get_alertBody(notification)), "Wake up");
    LocalNotification_set_alertBody(notification, nullptr);
    EXPECT_EQ(LocalNotification_get_alertBody(notification), nullptr);
    LocalNotification_SetFireDate(notification, 0.5);
    EXPECT_EQ(LocalNotification_GetFireDate(notification), 0.5);

    LocalNotification_set_repeatCalendar(notification, 1);
    const std::int32_t calendar = LocalNotification_get_repeatCalendar(notification);
    LocalNotification_set_repeatCalendar(notification, 11);
    EXPECT_EQ(LocalNotification_get_repeatCalendar(notification), calendar) << "past the table changes nothing";
    LocalNotification_set_hasAction(notification, 0);
    EXPECT_EQ(LocalNotification_get_hasAction(notification), 0);

    LocalNotification_Destroy(notification);
    EXPECT_EQ(GetCachedPtrFromScriptingObject(notification), nullptr);
    LocalNotification_Destroy(notification);
    EXPECT_EQ(Raised([notification] { LocalNotification_get_alertBody(notification); }),
              "NullReferenceException: ");
}

TEST_F(IOSServiceBindingsTest, ARemoteNotificationsUserInfoReachesAScriptHashtable)
{
    ScriptingObjectPtr remote = NewScriptingObject(s_Notification);
    auto* record = new RemoteNotificationRecord(ParseRemoteNotificationPayload(
        *NSPropertyListObjectFromJSON(R"({"aps":{"alert":"Hi","badge":3},"level":"7"})")));
    SetCachedPtrOnScriptingObject(remote, record);
    EXPECT_EQ(ScriptingStringToUTF8(RemoteNotification_get_alertBody(remote)), "Hi");
    EXPECT_EQ(RemoteNotification_get_applicationIconBadgeNumber(remote), 3);
    EXPECT_EQ(RemoteNotification_get_soundName(remote), nullptr);
    ScriptingObjectPtr info = RemoteNotification_get_userInfo(remote);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(ScriptingClassGetName(GetScriptingObjectClass(info)), "Hashtable");
    RemoteNotification_Destroy(remote);
    RemoteNotification_Destroy(remote);
    EXPECT_EQ(Raised([remote] { RemoteNotification_get_hasAction(remote); }), "NullReferenceException: ");
}

TEST_F(IOSServiceBindingsTest, GameCenterCallsReachTheKit)
{
    GameCenterPlatform_Internal_Authenticate();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Authenticate 0"})) << "without the kit: 0 at once";
    EXPECT_EQ(ScriptingStringToUTF8(GameCenterPlatform_Internal_UserName()), "");

    ScriptedLocalPlayer player;
    player.authenticated = true;
    InstallScriptedGameKit(&player);
    ResetGameCenter();
    GameCenterPlatform_Internal_ReportScore(std::int64_t(1) << 40, NewScriptingString("board"));
    ASSERT_EQ(GetReportedScores().size(), 1u);
    EXPECT_EQ(GetReportedScores()[0].value, std::int64_t(1) << 40);
    EXPECT_EQ(GetReportedScores()[0].leaderboardIdentifier, "board");
}

TEST_F(IOSServiceBindingsTest, ALeaderboardQueryDeliversToItsObjectAndDisposesOnce)
{
    ScriptedLocalPlayer player;
    player.authenticated = true;
    InstallScriptedGameKit(&player);
    ResetGameCenter();
    GetScriptedGameKitContent()->scores = {ScriptedScore{"board", 9, 0, "9", "G:2", 1},
                                           ScriptedScore{"board", 5, 0, "5", "G:3", 2}};
    ScriptingObjectPtr leaderboard = NewScriptingObject(s_Leaderboard);
    GcLeaderboard_Internal_LoadScores(leaderboard, NewScriptingString("board"), 1, 10, nullptr, 0, 2);
    ASSERT_NE(GetCachedPtrFromScriptingObject(leaderboard), nullptr);
    EXPECT_EQ(GcLeaderboard_Loading(leaderboard), 0) << "the kit answered at once";
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"SetScores G:2=9 G:3=5", "SetMaxRange 2", "SetTitle board"}));
    GameCenterDeliverPendingCallback();
    EXPECT_EQ(s_Calls.back(), "Leaderboard 1");

    GcLeaderboard_Dispose(leaderboard);
    EXPECT_EQ(GetCachedPtrFromScriptingObject(leaderboard), nullptr);
    GcLeaderboard_Dispose(leaderboard);
    EXPECT_EQ(Raised([leaderboard] { GcLeaderboard_Loading(leaderboard); }), "NullReferenceException: ");
}
} // namespace
