// The Game Center platform's script side over the engine's real natives and
// the scripted kit: requests, the answers native code delivers by name, and
// the records' conversions.
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"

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
        s_Answers.clear();
    }
    void TearDown() override
    {
        GameCenterPlatform::ResetStatics();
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
} // namespace
