// The Game Center platform's script side over the engine's real natives and
// the scripted kit: requests, the answers native code delivers by name, and
// the records' conversions.
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"
#include "Scripts/EngineApi/SocialPlatforms/SocialPlatform.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/Services/GameKit.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Platform/iOS/GameCenter.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace OrvanEngine::SocialPlatforms;
using namespace OrvanEngine::SocialPlatforms::GameCenter;
using Scripting::Ref;

class SocialEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InstallEngineInternalCallRegistration();
        static const char* const kArguments[] = {"EngineApiSocialPlatformsTests"};
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
        ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
    }
    void TearDown() override { CleanupScriptingRuntime(); }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SocialEnvironment);

std::vector<std::string> s_Answers;

Ref<BoolCallback> BoolAnswer(const char* name)
{
    return Scripting::NewClosureDelegate<BoolCallback>(
        [name](bool value) { s_Answers.push_back(std::string(name) + " " + (value ? "true" : "false")); });
}

class GameCenterPlatformTest : public SceneScriptTest
{
protected:
    void SetUp() override
    {
        // As the scene fixture, with the engine's own textures: profiles and
        // the native side make real ones.
        StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::Engine, TextureClasses::Engine,
                         ShaderClasses::StandIn, CameraClasses::StandIn);
        m_Manager = static_cast<MonoManager*>(ProduceObjectOfClass(MonoManager::kClassID));
        ASSERT_NE(m_Manager, nullptr);
        SetGlobalManager(ManagerContext::kMonoManager, m_Manager);
        m_Manager->SetAssemblyNames({"OrvanEngine.dll"});
        m_Manager->FinishLoad(AwakeFromLoadMode(0));
        BuildCoreScriptingClasses();
        InstallScriptedGameKit(nullptr);
        ResetGameCenter();
        GameCenterPlatform::ResetStatics();
        OrvanEngine::Social::ResetStatics();
        s_Answers.clear();
    }
    void TearDown() override
    {
        GameCenterPlatform::ResetStatics();
        OrvanEngine::Social::ResetStatics();
        InstallScriptedGameKit(nullptr);
        ResetGameCenter();
        SceneScriptTest::TearDown();
    }

    static void SignIn(std::vector<ScriptedPlayer> friends = {})
    {
        ScriptedLocalPlayer player;
        player.alias = "Ann";
        player.playerID = "G:ann";
        player.underage = true;
        InstallScriptedGameKit(&player);
        ResetGameCenter();
        GetScriptedGameKitContent()->friends = std::move(friends);
    }

    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            GameCenterDeliverPendingCallback();
    }
};

ScriptedPlayer Friend(const char* id)
{
    ScriptedPlayer player;
    player.alias = std::string("alias ") + id;
    player.playerID = id;
    player.isFriend = true;
    return player;
}

TEST_F(GameCenterPlatformTest, SignedOutRequestsAnswerAtOnceAndReachNothingNative)
{
    int achievements = -1;
    GameCenterPlatform::LoadAchievements(Scripting::NewClosureDelegate<AchievementsCallback>(
        [&achievements](AchievementArray array) { achievements = array.Length(); }));
    EXPECT_EQ(achievements, 0);
    GameCenterPlatform::ReportProgress(StringRef(NewScriptingString("first")), 50.0, BoolAnswer("progress"));
    GameCenterPlatform::Authenticate(BoolAnswer("authenticate"));
    EXPECT_EQ(s_Answers, (std::vector<std::string>{"progress false", "authenticate false"}));
    EXPECT_FALSE(GameCenterPlatform::get_localUser()->get_authenticated());
}

TEST_F(GameCenterPlatformTest, SigningInFillsTheLocalUserThroughTheQueue)
{
    SignIn();
    // The answer may come before anything read the local user.
    GameCenterPlatform::m_LocalUser = nullptr;
    GameCenterPlatform::Authenticate(BoolAnswer("authenticate"));
    EXPECT_TRUE(s_Answers.empty());
    Frames(1);
    EXPECT_EQ(s_Answers, (std::vector<std::string>{"authenticate true"}));
    Ref<LocalUser> user = GameCenterPlatform::m_LocalUser;
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(ScriptingStringToUTF8(user->get_userName().Get()), "Ann");
    EXPECT_EQ(ScriptingStringToUTF8(user->get_id().Get()), "G:ann");
    EXPECT_TRUE(user->get_underage());
    EXPECT_NE(user->get_image(), nullptr);
    EXPECT_EQ(GameCenterPlatform::s_AuthenticateCallback, nullptr) << "only this slot is cleared";
}

TEST_F(GameCenterPlatformTest, ASecondFriendsRequestReplacesTheFirstsCallback)
{
    SignIn({Friend("G:f1"), Friend("G:f2")});
    GameCenterPlatform::Authenticate(BoolAnswer("authenticate"));
    Frames(1);
    s_Answers.clear();
    GameCenterPlatform::LoadFriends(BoolAnswer("first"));
    GameCenterPlatform::LoadFriends(BoolAnswer("second"));
    Frames(4);
    EXPECT_EQ(s_Answers, (std::vector<std::string>{"second true", "second true"}))
        << "each completed load answers the one slot";
    UserProfileArray friends = GameCenterPlatform::get_localUser()->get_friends();
    ASSERT_EQ(friends.Length(), 2);
    EXPECT_EQ(ScriptingStringToUTF8(friends[1]->get_id().Get()), "G:f2");
    EXPECT_TRUE(friends[0]->get_isFriend());
}

TEST_F(GameCenterPlatformTest, ClearingDescriptionsToTheirLengthKeepsThemAndUnloadedBoardsAreNotLoading)
{
    SignIn();
    GameCenterPlatform::Authenticate(BoolAnswer("authenticate"));
    Frames(1);
    GameCenterPlatform::ClearAchievementDescriptions(2);
    GcAchievementDescriptionData data{};
    data.m_Identifier = StringRef(NewScriptingString("first"));
    GameCenterPlatform::SetAchievementDescription(data, 0);
    const auto kept = GameCenterPlatform::s_adCache[0];
    GameCenterPlatform::ClearAchievementDescriptions(2);
    EXPECT_EQ(GameCenterPlatform::s_adCache[0], kept);
    GameCenterPlatform::ClearAchievementDescriptions(3);
    EXPECT_EQ(GameCenterPlatform::s_adCache[0], nullptr);

    EXPECT_FALSE(GameCenterPlatform::GetLoading(GameCenterPlatform::CreateLeaderboard()));
}

TEST_F(GameCenterPlatformTest, RecordsConvertAsTheScriptSideReadsThem)
{
    GcScoreData score{};
    score.m_ValueHigh = 1;
    score.m_ValueLow = 0;
    EXPECT_EQ(score.ToScore()->m_Value, 4294967296);
    score.m_ValueHigh = 0;
    score.m_ValueLow = -1;
    EXPECT_EQ(score.ToScore()->m_Value, 4294967295);
    score.m_Date = 0;
    EXPECT_EQ(score.ToScore()->m_Date.get_Ticks(), System::DateTime::kUnixEpochTicks) << "1970-01-01 00:00:00";

    GcUserProfileData user{};
    user.isFriend = 2;
    EXPECT_FALSE(user.ToUserProfile()->get_isFriend());
    user.isFriend = 1;
    EXPECT_TRUE(user.ToUserProfile()->get_isFriend());

    GcAchievementData achievement{};
    achievement.m_Hidden = 2;
    EXPECT_TRUE(achievement.ToAchievement()->m_Hidden);
}

ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name, int parameters)
{
    std::vector<ScriptingMethodPtr> methods;
    GetScriptingClassMethods(klass, methods);
    for (ScriptingMethodPtr method : methods)
    {
        if (std::strcmp(ScriptingMethodGetName(method), name) == 0 && ScriptingMethodGetParamCount(method) == parameters)
            return method;
    }
    return nullptr;
}

// A script reaches Game Center through the active social platform's
// interface, and its requests take the platform's own road.
TEST_F(GameCenterPlatformTest, TheActiveSocialPlatformIsGameCenterThroughItsInterface)
{
    const Ref<ISocialPlatform> active = OrvanEngine::Social::get_Active();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(Scripting::IsInstanceOf(active.Get(), ISocialPlatform::s_ScriptingClass));
    EXPECT_TRUE(Scripting::IsInstanceOf(active.Get(), GameCenterPlatform::s_ScriptingClass));
    EXPECT_EQ(OrvanEngine::Social::get_Active(), active) << "one platform for the program";

    const ScriptingMethodPtr load = FindMethod(ISocialPlatform::s_ScriptingClass, "LoadAchievements", 1);
    ASSERT_NE(load, nullptr);
    const ScriptingMethodPtr implementation = ScriptingObjectGetVirtualMethod(active.Get(), load);
    ASSERT_NE(implementation, nullptr);
    EXPECT_NE(implementation, load);
    int achievements = -1;
    const Ref<AchievementsCallback> callback = Scripting::NewClosureDelegate<AchievementsCallback>(
        [&achievements](AchievementArray array) { achievements = array.Length(); });
    void* arguments[] = {callback.Get()};
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(implementation, active.Get(), arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(achievements, 0) << "signed out, the answer comes at once";

    const ScriptingMethodPtr user = ScriptingObjectGetVirtualMethod(
        active.Get(), FindMethod(ISocialPlatform::s_ScriptingClass, "get_localUser", 0));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(InvokeScriptingMethod(user, active.Get(), nullptr, nullptr), GameCenterPlatform::get_localUser().Get());
}

TEST_F(GameCenterPlatformTest, ResultTextsListTheirFieldsInOrder)
{
    GcAchievementData achievement{};
    achievement.m_Identifier = StringRef(NewScriptingString("first"));
    achievement.m_PercentCompleted = 12.5;
    achievement.m_Completed = 1;
    achievement.m_LastReportedDate = 86400 + 3661;
    EXPECT_EQ(ScriptingStringToUTF8(achievement.ToAchievement()->ToString().Get()),
              "first - 12.5 - True - False - 01/02/1970 01:01:01");

    GcAchievementDescriptionData description{};
    description.m_Identifier = StringRef(NewScriptingString("first"));
    description.m_Title = StringRef(NewScriptingString("Title"));
    description.m_AchievedDescription = StringRef(NewScriptingString("done"));
    description.m_UnachievedDescription = StringRef(NewScriptingString("to do"));
    description.m_Hidden = 1;
    description.m_Points = 20;
    EXPECT_EQ(ScriptingStringToUTF8(description.ToAchievementDescription()->ToString().Get()),
              "first - Title - done - to do - 20 - True");

    GcScoreData score{};
    score.m_Category = StringRef(NewScriptingString("board"));
    score.m_ValueHigh = 1;
    score.m_PlayerID = StringRef(NewScriptingString("G:ann"));
    score.m_Rank = 3;
    EXPECT_EQ(ScriptingStringToUTF8(score.ToScore()->ToString().Get()),
              "3 - 4294967296 - board - G:ann - 01/01/1970 00:00:00");

    GcUserProfileData user{};
    user.userName = StringRef(NewScriptingString("Ann"));
    user.userID = StringRef(NewScriptingString("G:ann"));
    user.isFriend = 1;
    EXPECT_EQ(ScriptingStringToUTF8(user.ToUserProfile()->ToString().Get()), "G:ann - Ann - True - Offline");

    const Ref<Leaderboard> board = GameCenterPlatform::CreateLeaderboard();
    board->SetMaxRange(50);
    const std::string text = ScriptingStringToUTF8(board->ToString().Get());
    EXPECT_NE(text.find(" - False - 1 - 10 - 50 - 0 - 0 - 2 - 0"), std::string::npos) << text;
}
} // namespace
