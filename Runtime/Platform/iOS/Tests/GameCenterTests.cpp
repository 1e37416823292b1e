/*
 * Drives the Game Center layer with a scripted GameKit and a recording script class, and compares
 * the calls that reach scripts as text lines. A request either calls scripts at once or queues a
 * callback, and GameCenterDeliverPendingCallback hands over one queued callback per frame; the
 * tests check both the order and which of the two ways was taken. The fixture builds the scripting
 * runtime and script classes before the object model and the class table that looks them up.
 * InstallKit switches from no framework, the starting state, to a scripted player.
 */
#include "Runtime/Platform/iOS/GameCenter.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/Services/GameKit.h"
#include "Platform/Services/ViewPresentation.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The script calls in the order they arrived. It has no lock, so a test that makes calls from
// another thread must join it before reading.
std::vector<std::string> s_Calls;

// Gives "Friends 7" with an argument and "TriggerUsers" without one; the expected lists in the
// tests use this form.
void Record(const char* method, const std::string& argument = "")
{
    s_Calls.push_back(argument.empty() ? std::string(method) : std::string(method) + " " + argument);
}

// The records as the script side declares them, by value.
struct UserData
{
    inline static ScriptingClassPtr s_ScriptingClass = nullptr;
    Scripting::Ref<System::String> userName;
    Scripting::Ref<System::String> userID;
    // A 32-bit integer and not a bool, because the native record holds a whole word here.
    std::int32_t isFriend;
    Scripting::Ref<System::Object> image;
};
// The record is handed to script methods by value, so both sides must agree on its size. This does
// not catch swapped fields; the layout test checks the offsets of the native record.
static_assert(sizeof(UserData) == sizeof(GameCenterUserRecord));

struct DescriptionData
{
    inline static ScriptingClassPtr s_ScriptingClass = nullptr;
    Scripting::Ref<System::String> m_Identifier;
    Scripting::Ref<System::String> m_Title;
    Scripting::Ref<System::Object> m_Image;
    Scripting::Ref<System::String> m_AchievedDescription;
    Scripting::Ref<System::String> m_UnachievedDescription;
    std::int32_t m_Hidden;
    std::int32_t m_Points;
};
static_assert(sizeof(DescriptionData) == sizeof(GcAchievementDescriptionRecord));

// Stands for the script class: each callback records its name and argument.
class RecordingGameCenterPlatform : public System::Object
{
    ORVAN_SCRIPTING_CLASS(RecordingGameCenterPlatform)
public:
    static void AuthenticateCallbackWrapper(std::int32_t value) { Record("Authenticate", std::to_string(value)); }
    static void FriendsCallbackWrapper(std::int32_t value) { Record("Friends", std::to_string(value)); }
    static void ClearFriends(std::int32_t count) { Record("ClearFriends", std::to_string(count)); }
    static void TriggerFriendsCallbackWrapper(std::int32_t value) { Record("TriggerFriends", std::to_string(value)); }
    // Unlike the final callback for friends, this one carries no result.
    static void TriggerUsersCallbackWrapper() { Record("TriggerUsers"); }
    static void ProgressCallbackWrapper(std::int32_t value) { Record("Progress", std::to_string(value)); }
    static void ClearUsers(std::int32_t count) { Record("ClearUsers", std::to_string(count)); }
    static void SetFriends(UserData record, std::int32_t index) { RecordUser("SetFriends", record, index); }
    static void SetUser(UserData record, std::int32_t index) { RecordUser("SetUser", record, index); }
    static void SetFriendImage(Scripting::Ref<System::Object>, std::int32_t index)
    {
        Record("SetFriendImage", std::to_string(index));
    }
    static void SetUserImage(Scripting::Ref<System::Object>, std::int32_t index)
    {
        Record("SetUserImage", std::to_string(index));
    }
    static void ClearAchievementDescriptions(std::int32_t count) { Record("ClearDescriptions", std::to_string(count)); }
    static void SetAchievementDescription(DescriptionData description, std::int32_t index)
    {
        // Identifier, points and index, as in "SetDescription first 10 0".
        Record("SetDescription", ScriptingStringToUTF8(description.m_Identifier.Get()) + " " +
                                     std::to_string(description.m_Points) + " " + std::to_string(index));
    }
    static void SetAchievementDescriptionImage(Scripting::Ref<System::Object>, std::int32_t index)
    {
        Record("SetDescriptionImage", std::to_string(index));
    }
    static void TriggerAchievementDescriptionCallback() { Record("TriggerDescriptions"); }
    static void TriggerResetAchievementCallback(std::int32_t value) { Record("Reset", std::to_string(value)); }
    static void ScoreCallbackWrapper(std::int32_t value) { Record("Score", std::to_string(value)); }
    static void ScoreLoaderCallbackWrapper(Scripting::Ref<System::Object> scores)
    {
        // The array arrives typed as a plain object. Null is logged as such, so that a query
        // answered without an array can be told from one answered with an empty array, which logs
        // 0.
        const auto array = reinterpret_cast<ScriptingArrayPtr>(scores.Get());
        Record("ScoreLoader", array != nullptr ? std::to_string(GetScriptingArrayLength(array)) : "null");
    }

private:
    // Identifier, friend flag and index: "SetFriends G:f2 1 1" is the friend G:f2 at index 1.
    static void RecordUser(const char* method, const UserData& user, std::int32_t index)
    {
        Record(method, ScriptingStringToUTF8(user.userID.Get()) + " " + std::to_string(user.isFriend) + " " +
                           std::to_string(index));
    }
};

class GameCenterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        static const char* const kArgs[] = {"PlatformIOSTests"};
        // The runtime must be up before an image is looked up or a class is built; a failure ends
        // the set-up here.
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
        ScriptingImagePtr engine = FindScriptingImage("OrvanEngine.dll");
        // The image is created only when the runtime does not already have one of that name.
        if (engine == nullptr)
            engine = CreateScriptingImage("OrvanEngine.dll");
        {
            // The two record types are registered before the class below, whose methods take them
            // by value.
            Scripting::ClassBuilder<UserData> user(engine, "OrvanEngine.SocialPlatforms.GameCenter",
                                                   "GcUserProfileData", nullptr, Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(user, userName);
            ORVAN_SCRIPTING_FIELD(user, userID);
            ORVAN_SCRIPTING_FIELD(user, isFriend);
            ORVAN_SCRIPTING_FIELD(user, image);
            user.Register();
            Scripting::ClassBuilder<DescriptionData> description(
                engine, "OrvanEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", nullptr,
                Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(description, m_Identifier);
            ORVAN_SCRIPTING_FIELD(description, m_Title);
            ORVAN_SCRIPTING_FIELD(description, m_Image);
            ORVAN_SCRIPTING_FIELD(description, m_AchievedDescription);
            ORVAN_SCRIPTING_FIELD(description, m_UnachievedDescription);
            ORVAN_SCRIPTING_FIELD(description, m_Hidden);
            ORVAN_SCRIPTING_FIELD(description, m_Points);
            description.Register();
        }
        // Registered under the script class's name and not its C++ name, since that is the name by
        // which the engine looks it up.
        Scripting::ClassBuilder<RecordingGameCenterPlatform> builder(
            engine, "OrvanEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", GetScriptingCorlibClasses().m_Object);
        // Callbacks are found by their method name, as in
        // QueueGameCenterCallback("ProgressCallbackWrapper", 0), so a new callback has to be added
        // both to the class and to this list.
        ORVAN_SCRIPTING_STATIC_METHOD(builder, AuthenticateCallbackWrapper);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, FriendsCallbackWrapper);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, ClearFriends);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, TriggerFriendsCallbackWrapper);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, TriggerUsersCallbackWrapper);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, ProgressCallbackWrapper);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, ClearUsers);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, SetFriends);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, SetUser);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, SetFriendImage);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, SetUserImage);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, ClearAchievementDescriptions);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, SetAchievementDescription);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, SetAchievementDescriptionImage);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, TriggerAchievementDescriptionCallback);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, TriggerResetAchievementCallback);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, ScoreCallbackWrapper);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, ScoreLoaderCallbackWrapper);
        builder.Register();
        // Starts after the script classes are registered and before the manager object below is
        // produced, which needs the object model.
        StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::Engine, TextureClasses::Engine,
                         ShaderClasses::StandIn, CameraClasses::StandIn);
        // The engine assembly loaded, as the player has it: the class table
        // finds the script class there.
        auto* manager = static_cast<MonoManager*>(ProduceObjectOfClass(MonoManager::kClassID));
        ASSERT_NE(manager, nullptr);
        SetGlobalManager(ManagerContext::kMonoManager, manager);
        // Must be the name of the image the classes above were registered in.
        manager->SetAssemblyNames({"OrvanEngine.dll"});
        manager->FinishLoad(AwakeFromLoadMode(0));
        // Runs after the assembly is loaded, because it looks the script classes up there.
        BuildCoreScriptingClasses();
        // From here on the state is that of a process without the framework: an empty log, a fresh
        // Game Center state and no scripted kit.
        s_Calls.clear();
        ResetGameCenter();
        InstallScriptedGameKit(nullptr);
        // The lookup captures the fixture, so TearDown has to remove it before the presenter is
        // destroyed.
        SetRootViewPresenterLookup([this] { return &m_Presenter; });
    }

    // Takes things down in the reverse of the set-up: the hooks that refer to the fixture first,
    // then the object model, then the class table, and last the runtime that the table's classes
    // belong to.
    void TearDown() override
    {
        SetRootViewPresenterLookup(nullptr);
        InstallScriptedGameKit(nullptr);
        ResetGameCenter();
        StopObjectModel();
        ReleaseCoreScriptingClasses();
        CleanupScriptingRuntime();
    }

    // The reset comes after the install so that the Game Center state starts anew with this kit; a
    // test may call it again in the middle to forget what was loaded before.
    static void InstallKit(ScriptedLocalPlayer player)
    {
        InstallScriptedGameKit(&player);
        ResetGameCenter();
    }

    // Returns only what the queue delivers, because calls made earlier are cleared from the log
    // first. A test that wants to check the immediate calls must do so before this.
    static std::vector<std::string> DeliverAll()
    {
        s_Calls.clear();
        // Eight frames are more than the callbacks queued by the tests that use this, so the
        // frames left over also show that nothing extra follows.
        for (int frame = 0; frame < 8; ++frame)
            GameCenterDeliverPendingCallback();
        return s_Calls;
    }

    RecordingPresenter m_Presenter;
};

using Calls = std::vector<std::string>;

// Without a kit, requests call the script directly with 0 and the getters give false or empty
// texts. The empty queue at the end rules out a second, late answer.
TEST_F(GameCenterTest, WithoutTheFrameworkEverythingAnswersAtOnceAndEmpty)
{
    GameCenterAuthenticate();
    GameCenterLoadFriends();
    EXPECT_EQ(s_Calls, (Calls{"Authenticate 0", "Friends 0"}));
    EXPECT_FALSE(GetGameCenter().available);
    EXPECT_FALSE(GameCenterIsAuthenticated());
    EXPECT_FALSE(GameCenterIsUnderage());
    EXPECT_EQ(GameCenterUserName(), "");
    EXPECT_EQ(GameCenterUserID(), "");
    EXPECT_TRUE(DeliverAll().empty()) << "nothing was queued";
}

// The first sign-in must not call the script from inside the request, so its answer waits for a
// later frame. Once the player is signed in, the same request answers directly and queues nothing.
TEST_F(GameCenterTest, SignInReportsThroughTheQueueThenAtOnce)
{
    ScriptedLocalPlayer player;
    player.alias = "Ann";
    player.playerID = "G:1";
    player.underage = true;
    InstallKit(player);
    EXPECT_TRUE(GetGameCenter().available);

    GameCenterAuthenticate();
    EXPECT_TRUE(s_Calls.empty()) << "a first sign-in answers on a later frame";
    EXPECT_EQ(DeliverAll(), (Calls{"Authenticate 1"}));
    EXPECT_TRUE(GameCenterIsAuthenticated());
    EXPECT_EQ(GameCenterUserName(), "Ann");
    EXPECT_EQ(GameCenterUserID(), "G:1");
    EXPECT_TRUE(GameCenterIsUnderage());

    s_Calls.clear();
    GameCenterAuthenticate();
    EXPECT_EQ(s_Calls, (Calls{"Authenticate 1"}));
    EXPECT_TRUE(DeliverAll().empty()) << "the second answer skips the queue";

    // The older interface, refused.
    ScriptedLocalPlayer older;
    // Without the handler the layer has to use the older sign-in call; its refusal comes through
    // the queue as 0.
    older.hasAuthenticateHandler = false;
    older.signInSucceeds = false;
    InstallKit(older);
    GameCenterAuthenticate();
    EXPECT_EQ(DeliverAll(), (Calls{"Authenticate 0"}));
}

// Showing the controller is not an answer: nothing is queued while it is open, and finishSignIn is
// what produces the callback.
TEST_F(GameCenterTest, TheSignInControllerTakesTheFocusUntilThePlayerAnswers)
{
    ScriptedLocalPlayer player;
    player.showsSignInController = true;
    InstallKit(player);
    GameCenterAuthenticate();
    EXPECT_EQ(m_Presenter.log(), (std::vector<std::string>{"present GKAuthenticateViewController animated"}));
    EXPECT_TRUE(DeliverAll().empty());
    GKLocalPlayer::localPlayer()->finishSignIn(true);
    EXPECT_EQ(DeliverAll(), (Calls{"Authenticate 1"}));
}

TEST_F(GameCenterTest, QueuedCallbacksReachScriptsOnePerFrameOldestFirst)
{
    QueueGameCenterCallback("TriggerFriendsCallbackWrapper", 1);
    // From a platform thread, as completions come.
    std::thread platform([] {
        QueueGameCenterCallback("TriggerUsersCallbackWrapper");
        // This call passes the two queued ones and reaches the log at once, so "Friends 7" is
        // there before a frame has run.
        InvokeGameCenterCallback("FriendsCallbackWrapper", 7);
    });
    // Joining makes the other thread's calls visible here and fixes its queue entry before the one
    // added below.
    platform.join();
    EXPECT_EQ(s_Calls, (Calls{"Friends 7"})) << "an immediate call from another thread reaches scripts";
    QueueGameCenterCallback("ProgressCallbackWrapper", 0);
    s_Calls.clear();
    for (int frame = 0; frame < 4; ++frame)
    {
        GameCenterDeliverPendingCallback();
        // The log grows to 1, 2 and 3 entries over the first three frames, and the fourth finds
        // the queue empty and leaves it at 3.
        EXPECT_EQ(int(s_Calls.size()), frame < 3 ? frame + 1 : 3);
    }
    EXPECT_EQ(s_Calls, (Calls{"TriggerFriends 1", "TriggerUsers", "Progress 0"}));
}

// No kit is installed, so no photo can be loaded. The state keeps the instance ID of a 76 by 76
// texture, and the ID must still lead to a live object after the call.
TEST_F(GameCenterTest, TheUserImageBeforeSignInIsAKeptPlaceholder)
{
    GameCenterUserImage();
    const std::int32_t kept = GetGameCenter().localUserImage;
    auto* texture = dynamic_cast<Texture2D*>(DereferenceInstanceID(kept));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 76);
    EXPECT_EQ(texture->GetDataHeight(), 76);
}

// Reads the records at the byte offsets where script code expects the fields, with pointers of 8
// bytes. A field moved or resized on the native side fails here even when the total size stays the
// same.
TEST_F(GameCenterTest, RecordsHaveTheScriptSidesLayout)
{
    // Copies the bytes out, which works for a field of any type without reading it through a
    // pointer of another type.
    auto word = [](const void* record, std::size_t offset) {
        std::int32_t value = 0;
        std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof(value));
        return value;
    };
    auto pointer = [](const void* record, std::size_t offset) {
        const void* value = nullptr;
        std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof(value));
        return value;
    };

    // The score is 3 * 2^32 + 5, so on a little-endian machine the low word 5 is at offset 8 and
    // the high word 3 at offset 12. The time 1700000000.9 loses its fraction and fits the word at
    // offset 16.
    const GcScoreRecord score = MakeScoreRecord("board", (std::int64_t(3) << 32) | 5, 1.7e9 + 0.9, "3 pts", "G:2", 4);
    EXPECT_EQ(word(&score, 8), 5);
    EXPECT_EQ(word(&score, 12), 3) << "a score above 2^32 arrives whole";
    EXPECT_EQ(word(&score, 16), 1700000000);
    EXPECT_EQ(pointer(&score, 0), score.leaderboardIdentifier);
    EXPECT_EQ(pointer(&score, 24), score.formattedValue);
    EXPECT_EQ(pointer(&score, 32), score.playerID);
    EXPECT_EQ(word(&score, 40), 4);
    EXPECT_EQ(ScriptingStringToUTF8(score.playerID), "G:2");

    const GcAchievementRecord achievement = MakeAchievementRecord("first", 50.0, false, true, 12.5);
    double percent = 0;
    std::memcpy(&percent, reinterpret_cast<const std::uint8_t*>(&achievement) + 8, sizeof(percent));
    EXPECT_EQ(percent, 50.0);
    EXPECT_EQ(word(&achievement, 16), 0);
    EXPECT_EQ(word(&achievement, 20), 1);
    // The date 12.5 is cut to 12 as well.
    EXPECT_EQ(word(&achievement, 24), 12);

    // The null here is the unachieved description. It must arrive as an empty script string and
    // not as null, while the image field at offset 16 stays null because images are sent later by
    // index.
    const GcAchievementDescriptionRecord description =
        MakeAchievementDescriptionRecord("first", "First", "done", nullptr, false, 10);
    EXPECT_EQ(pointer(&description, 16), nullptr);
    EXPECT_EQ(pointer(&description, 32), description.unachievedDescription);
    EXPECT_EQ(ScriptingStringToUTF8(description.unachievedDescription), "");
    EXPECT_EQ(word(&description, 40), 0);
    EXPECT_EQ(word(&description, 44), 10);

    const GameCenterUserRecord user = MakeGameCenterUserRecord(nullptr, "G:3", true, nullptr);
    // The flag fills the word at offset 16; the image pointer follows at 24, after four bytes of
    // padding.
    EXPECT_EQ(word(&user, 16), 1);
    EXPECT_EQ(pointer(&user, 24), nullptr);
}

// Signed in from the start, so tests of loading and reporting need no sign-in callback in their
// expected lists.
ScriptedLocalPlayer SignedInPlayer()
{
    ScriptedLocalPlayer player;
    player.authenticated = true;
    player.playerID = "G:me";
    return player;
}

ScriptedPlayer Player(const char* id, bool isFriend = false)
{
    ScriptedPlayer player;
    player.alias = std::string("alias of ") + id;
    player.playerID = id;
    player.isFriend = isFriend;
    return player;
}

// Holding the image completions keeps both requests open at the same time. If they shared one
// count of outstanding photos, one request would end too early or be announced with the other's
// callback.
TEST_F(GameCenterTest, OverlappingFriendsAndUsersRequestsEachGetTheirOwnFinalCallback)
{
    InstallKit(SignedInPlayer());
    ScriptedGameKitContent& kit = *GetScriptedGameKitContent();
    kit.friends = {Player("G:f1", true), Player("G:f2", true)};
    kit.players = {Player("G:u1")};
    kit.holdImageCompletions = true;

    GameCenterLoadFriends();
    GameCenterLoadUsers({"G:u1", "G:unknown"});
    // Only one user is announced, since the kit does not know "G:unknown"; the array is sized by
    // the players found and not by the identifiers asked for.
    EXPECT_EQ(s_Calls, (Calls{"ClearFriends 2", "SetFriends G:f1 1 0", "SetFriends G:f2 1 1", "ClearUsers 1",
                              "SetUser G:u1 0 0"}));
    // Two photos for the friends at positions 0 and 1 and one for the user at position 2.
    ASSERT_EQ(HeldImageCompletionCount(), 3);
    s_Calls.clear();
    // One friend's photo, the user's, then the other friend's.
    ReleaseHeldImageCompletions({0, 2, 1});
    EXPECT_EQ(s_Calls, (Calls{"SetFriendImage 0", "SetUserImage 0", "SetFriendImage 1"}));
    // The user's only photo is released second and the last friend's photo third, so the users
    // request finishes first although it was started second.
    EXPECT_EQ(DeliverAll(), (Calls{"TriggerUsers", "TriggerFriends 1"}));
}

// G:f1 is not among the kit's players and is found through the friend list, which also gives it
// the friend flag 1; G:u1 gets 0.
TEST_F(GameCenterTest, UsersAreFriendsByTheFriendListAndEmptyRequestsEndAtOnce)
{
    InstallKit(SignedInPlayer());
    ScriptedGameKitContent& kit = *GetScriptedGameKitContent();
    kit.friends = {Player("G:f1", true)};
    kit.players = {Player("G:u1")};
    GameCenterLoadUsers({"G:f1", "G:u1"});
    // With completions not held, a photo arrives during the request, directly after the record it
    // belongs to.
    EXPECT_EQ(s_Calls, (Calls{"ClearUsers 2", "SetUser G:f1 1 0", "SetUserImage 0", "SetUser G:u1 0 1",
                              "SetUserImage 1"}));
    EXPECT_EQ(DeliverAll(), (Calls{"TriggerUsers"}));

    s_Calls.clear();
    GameCenterLoadUsers({});
    // An empty request does not clear or set users, but its final callback is still queued, so a
    // script waiting for it goes on.
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(DeliverAll(), (Calls{"TriggerUsers"}));

    // The older friends interface with no friends: only the final callback.
    kit.friends.clear();
    // Selects the older way of loading friends; an empty list counts as success and answers 1.
    kit.hasLoadFriendPlayers = false;
    s_Calls.clear();
    GameCenterLoadFriends();
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(DeliverAll(), (Calls{"TriggerFriends 1"}));
}

// A report is sent only when it is higher than the known progress. A report that is not sent
// answers 0, so the script gets one callback per request either way.
TEST_F(GameCenterTest, ProgressNeverGoesDownAndAFailedFirstLoadStillAnswers)
{
    InstallKit(SignedInPlayer());
    GameCenterReportProgress("first", 50.0);
    GameCenterReportProgress("first", 40.0);
    // The 50 is sent, and the 40 is compared with it and dropped.
    ASSERT_EQ(GetReportedAchievements().size(), 1u) << "50 then 40 reports once";
    EXPECT_EQ(GetReportedAchievements()[0].percentComplete, 50.0);
    EXPECT_EQ(DeliverAll(), (Calls{"Progress 1", "Progress 0"}));

    GameCenterReportProgress("first", 100.0);
    GameCenterReportProgress("first", 100.0);
    // An equal value is dropped too: after 50 and 100 the second 100 adds nothing, so the count is
    // 2.
    EXPECT_EQ(GetReportedAchievements().size(), 2u);
    EXPECT_EQ(DeliverAll(), (Calls{"Progress 1", "Progress 0"}));

    // Installing again forgets the known progress, so the next report has to load the achievements
    // first, and that load is made to fail.
    InstallKit(SignedInPlayer());
    GetScriptedGameKitContent()->achievementsFail = true;
    GameCenterReportProgress("second", 10.0);
    EXPECT_TRUE(GetReportedAchievements().empty());
    EXPECT_EQ(DeliverAll(), (Calls{"Progress 0"})) << "the script is not left waiting";

    GameCenterResetAllAchievements();
    // Set between the two requests, so the first reset answers 1 and the second 0.
    GetScriptedGameKitContent()->resetFails = true;
    GameCenterResetAllAchievements();
    EXPECT_EQ(DeliverAll(), (Calls{"Reset 1", "Reset 0"}));
}

TEST_F(GameCenterTest, ScoresAreReportedWholeAndAFailedQueryStillAnswers)
{
    InstallKit(SignedInPlayer());
    // 2^33 + 7 does not fit in 32 bits; cut to a 32-bit word it would arrive as 7.
    GameCenterReportScore((std::int64_t(1) << 33) + 7, "board");
    ASSERT_EQ(GetReportedScores().size(), 1u);
    EXPECT_EQ(GetReportedScores()[0].value, (std::int64_t(1) << 33) + 7);
    EXPECT_EQ(DeliverAll(), (Calls{"Score 1"}));

    GetScriptedGameKitContent()->scores = {ScriptedScore{"board", 5, 0, "5", "G:me", 1}};
    s_Calls.clear();
    GameCenterLoadScores("board");
    GetScriptedGameKitContent()->scoresFail = true;
    GameCenterLoadScores("board");
    // Both answers are in the log without a frame being run, so score queries do not go through
    // the queue here.
    EXPECT_EQ(s_Calls, (Calls{"ScoreLoader null", "ScoreLoader null"}))
        << "without the score class the arrays are null, but both queries answer";
}

// The descriptions are sent before the request ends, and a photo that fails only leaves out its
// image call: index 1 has a description and no image, and the final callback still comes.
TEST_F(GameCenterTest, DescriptionsArriveWithTheImagesThatLoadedAndFailuresStillEnd)
{
    InstallKit(SignedInPlayer());
    ScriptedGameKitContent& kit = *GetScriptedGameKitContent();
    ScriptedAchievementDescription withImage{"first", "First", "done", "not yet", false, 10, GKPhoto{4, 4, {}}, false};
    ScriptedAchievementDescription failing{"second", "Second", "", "", true, 20, std::nullopt, true};
    kit.descriptions = {withImage, failing};
    GameCenterLoadAchievementDescriptions();
    EXPECT_EQ(s_Calls, (Calls{"ClearDescriptions 2", "SetDescription first 10 0", "SetDescriptionImage 0",
                              "SetDescription second 20 1"}));
    EXPECT_EQ(DeliverAll(), (Calls{"TriggerDescriptions"}));

    kit.descriptionsFail = true;
    GameCenterLoadAchievementDescriptions();
    // On failure the clearing with 0 comes through the queue as well; DeliverAll empties the log
    // first, so a direct call would be missing from this list.
    EXPECT_EQ(DeliverAll(), (Calls{"ClearDescriptions 0", "TriggerDescriptions"}));
}

// The presenter's log shows one line per view shown or dismissed, so a view opened twice or left
// open would change the list.
TEST_F(GameCenterTest, TheGameCenterViewHoldsTheFocusUntilItCloses)
{
    GameCenterShowAchievementsUI();
    EXPECT_TRUE(m_Presenter.log().empty()) << "no view without the framework";
    InstallKit(SignedInPlayer());
    GameCenterShowAchievementsUI();
    // Asked for while the first view is still open, this adds no second "present" line.
    GameCenterShowAchievementsUI();
    GameCenterViewControllerDidFinish();
    // Works again because the finish call above has released the view; the log line carries the
    // board's name and the number 1.
    GameCenterShowLeaderboardUI("board", 1);
    GameCenterViewControllerDidFinish();
    EXPECT_EQ(m_Presenter.log(), (std::vector<std::string>{"present GKGameCenterViewController achievements animated",
                                                           "dismiss animated",
                                                           "present GKGameCenterViewController leaderboards board 1 animated",
                                                           "dismiss animated"}));
}
} // namespace
