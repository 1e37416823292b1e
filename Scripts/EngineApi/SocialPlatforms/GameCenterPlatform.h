/*
 * Declares the delegate types, the leaderboard query class and the platform class through which
 * script code reaches Game Center. The platform's state is all static, so every GameCenterPlatform
 * object shares one local user, one set of callback slots and one set of result arrays. The
 * interface overrides hold no logic of their own: each forwards to a static method. Friends, users
 * and achievement descriptions are gathered by calls that must come in order: Clear with the size,
 * Set for an index, the image for that index, then the Trigger.
 */
#pragma once
// The social platform over Game Center ("OrvanEngine.dll",
// OrvanEngine.SocialPlatforms.GameCenter): requests go to the internal
// calls, and native code answers later by calling the static methods below
// by name, at once or from its queue one per frame. Each kind of request
// keeps one callback slot: a second request before the first answers
// replaces its callback, and only authentication's is cleared after use.
// Requests that need a signed-in player answer at once when there is none.
// Main thread.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Scripts/EngineApi/SocialPlatforms/SocialPlatform.h"
#include "Scripts/EngineApi/SocialPlatforms/SocialResults.h"

#include <cstdint>

namespace OrvanEngine::SocialPlatforms::GameCenter
{
    // Carries plain success or failure. Sign-in, friends, progress, score, board and reset
    // requests share this type, each with a slot of its own.
    class BoolCallback final : public Scripting::Delegate<void(bool)>
    {
        ORVAN_SCRIPTING_CLASS(BoolCallback)
    };
    // Invoked with s_adCache itself or, when the request is refused, with a new empty array.
    class AchievementDescriptionsCallback final
        : public Scripting::Delegate<void(Scripting::ArrayRef<Scripting::Ref<AchievementDescription>>)>
    {
        ORVAN_SCRIPTING_CLASS(AchievementDescriptionsCallback)
    };
    // Gets a new array for each answer, converted from the native records; with no records it is
    // empty, not null.
    class AchievementsCallback final : public Scripting::Delegate<void(Scripting::ArrayRef<Scripting::Ref<Achievement>>)>
    {
        ORVAN_SCRIPTING_CLASS(AchievementsCallback)
    };
    // Used by the category form of LoadScores; the board form reports through BoolCallback.
    class ScoresCallback final : public Scripting::Delegate<void(ScoreArray)>
    {
        ORVAN_SCRIPTING_CLASS(ScoresCallback)
    };
    // Gets s_users, or a zero-length array when none was stored or the player is not signed in.
    class UsersCallback final : public Scripting::Delegate<void(UserProfileArray)>
    {
        ORVAN_SCRIPTING_CLASS(UsersCallback)
    };

    using DescriptionArray = Scripting::ArrayRef<Scripting::Ref<AchievementDescription>>;
    using AchievementArray = Scripting::ArrayRef<Scripting::Ref<Achievement>>;

    // A script leaderboard bound to a native query.
    class GcLeaderboard : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GcLeaderboard)
    public:
        // Use this rather than a bare allocation: without m_GenericLeaderboard the setters drop
        // whatever they are given.
        static Scripting::Ref<GcLeaderboard> New(Scripting::Ref<Leaderboard> board);
        void SetScores(Scripting::ArrayRef<GcScoreData> scores);
        void SetLocalScore(GcScoreData score);
        void SetMaxRange(std::uint32_t range);
        void SetTitle(StringRef title);
        // LoadScores takes from and count from the board's range and the two scopes from its user
        // and time scopes.
        void Internal_LoadScores(StringRef category, std::int32_t from, std::int32_t count,
                                 Scripting::ArrayRef<StringRef> userIDs, std::int32_t playerScope,
                                 std::int32_t timeScope);
        // Asks native code on each call; this class keeps no loading flag of its own.
        bool Loading();
        void Dispose();
        void Finalize();

        // A pointer-sized value that the methods here neither read nor write; they pass the whole
        // object to the internal calls instead.
        Scripting::NativeInt m_InternalLeaderboard;
        // The script board that receives the results. It may be null, and the setters test for
        // that before writing.
        Scripting::Ref<Leaderboard> m_GenericLeaderboard;
    };

    // Adapts the social-platform interface to static requests. The Platform_ prefix is needed
    // because C++ does not let a static and a non-static method share a name and parameter list.
    class GameCenterPlatform : public ISocialPlatform
    {
        ORVAN_SCRIPTING_CLASS(GameCenterPlatform)
    public:
        // The social-platform interface, over the requests below.
        Scripting::Ref<LocalUser> Platform_localUser() override { return get_localUser(); }
        void Platform_LoadUsers(Scripting::ArrayRef<StringRef> ids, Scripting::Ref<UsersCallback> callback) override
        {
            LoadUsers(ids, callback);
        }
        void Platform_ReportProgress(StringRef id, double progress, Scripting::Ref<BoolCallback> callback) override
        {
            ReportProgress(id, progress, callback);
        }
        void Platform_LoadAchievementDescriptions(Scripting::Ref<AchievementDescriptionsCallback> callback) override
        {
            LoadAchievementDescriptions(callback);
        }
        void Platform_LoadAchievements(Scripting::Ref<AchievementsCallback> callback) override
        {
            LoadAchievements(callback);
        }
        Scripting::Ref<Achievement> Platform_CreateAchievement() override { return CreateAchievement(); }
        void Platform_ReportScore(std::int64_t score, StringRef board, Scripting::Ref<BoolCallback> callback) override
        {
            ReportScore(score, board, callback);
        }
        void Platform_LoadScores(StringRef category, Scripting::Ref<ScoresCallback> callback) override
        {
            LoadScores(category, callback);
        }
        Scripting::Ref<Leaderboard> Platform_CreateLeaderboard() override { return CreateLeaderboard(); }
        void Platform_ShowAchievementsUI() override { ShowAchievementsUI(); }
        void Platform_ShowLeaderboardUI() override { ShowLeaderboardUI(); }
        // The local user is the one Game Center signs in, whichever is given.
        void Platform_Authenticate(Scripting::Ref<LocalUser>, Scripting::Ref<BoolCallback> callback) override
        {
            Authenticate(callback);
        }
        void Platform_LoadFriends(Scripting::Ref<LocalUser>, Scripting::Ref<BoolCallback> callback) override
        {
            LoadFriends(callback);
        }
        void Platform_LoadScores(Scripting::Ref<Leaderboard> board, Scripting::Ref<BoolCallback> callback) override
        {
            LoadScores(board, callback);
        }
        bool Platform_GetLoading(Scripting::Ref<Leaderboard> board) override { return GetLoading(board); }

        // Requests.
        static Scripting::Ref<LocalUser> get_localUser();
        static void Authenticate(Scripting::Ref<BoolCallback> callback);
        static void LoadFriends(Scripting::Ref<BoolCallback> callback);
        // When the request is refused, the callback runs before this method returns, so a caller
        // must have its own state ready first. The same holds for the other requests that check
        // sign-in and take a callback.
        static void LoadUsers(Scripting::ArrayRef<StringRef> userIDs, Scripting::Ref<UsersCallback> callback);
        static void LoadAchievementDescriptions(Scripting::Ref<AchievementDescriptionsCallback> callback);
        static void LoadAchievements(Scripting::Ref<AchievementsCallback> callback);
        static void ReportProgress(StringRef id, double progress, Scripting::Ref<BoolCallback> callback);
        static void ReportScore(std::int64_t score, StringRef board, Scripting::Ref<BoolCallback> callback);
        static void LoadScores(StringRef category, Scripting::Ref<ScoresCallback> callback);
        static void LoadScores(Scripting::Ref<Leaderboard> board, Scripting::Ref<BoolCallback> callback);
        // False does not prove that a load finished: it is also the answer for a board never
        // passed to LoadScores, and when nobody is signed in.
        static bool GetLoading(Scripting::Ref<Leaderboard> board);
        static void ShowAchievementsUI();
        static void ShowLeaderboardUI();
        static void ShowLeaderboardUI(StringRef leaderboardID, std::int32_t timeScope);
        static void ResetAllAchievements(Scripting::Ref<BoolCallback> callback);
        static void ShowDefaultAchievementCompletionBanner(bool value);
        static Scripting::Ref<Leaderboard> CreateLeaderboard();
        static Scripting::Ref<Achievement> CreateAchievement();

        // What native code calls by name.
        static void AuthenticateCallbackWrapper(std::int32_t result);
        // The size announces how many entries follow, so valid indices for the Set and image calls
        // run from 0 to size - 1.
        static void ClearFriends(std::int32_t size);
        static void SetFriends(GcUserProfileData data, std::int32_t index);
        static void SetFriendImage(TextureRef texture, std::int32_t index);
        static void TriggerFriendsCallbackWrapper(std::int32_t result);
        static void ClearUsers(std::int32_t size);
        static void SetUser(GcUserProfileData data, std::int32_t index);
        static void SetUserImage(TextureRef texture, std::int32_t index);
        static void TriggerUsersCallbackWrapper();
        static void ClearAchievementDescriptions(std::int32_t size);
        static void SetAchievementDescription(GcAchievementDescriptionData data, std::int32_t index);
        static void SetAchievementDescriptionImage(TextureRef texture, std::int32_t index);
        static void TriggerAchievementDescriptionCallback();
        // Takes the complete result in one call, so it needs no Clear step and no static array.
        static void AchievementCallbackWrapper(Scripting::ArrayRef<GcAchievementData> result);
        static void ProgressCallbackWrapper(bool success);
        static void ScoreCallbackWrapper(bool success);
        static void ScoreLoaderCallbackWrapper(Scripting::ArrayRef<GcScoreData> result);
        static void LeaderboardCallbackWrapper(bool success);
        static void TriggerResetAchievementCallback(bool result);
        // Runs on each sign-in answer, and from get_localUser while the ID is still the default
        // one.
        static void PopulateLocalUser();
        // The pointer itself must be valid; it is the array it points to that may be null.
        static void SafeSetUserImage(UserProfileArray* array, TextureRef texture, std::int32_t index);
        static void SafeClearArray(UserProfileArray* array, std::int32_t size);
        // Back to the state of a new program (tests).
        static void ResetStatics();

        // A null slot means that nobody is waiting, and the wrappers then skip the call.
        inline static Scripting::Ref<BoolCallback> s_AuthenticateCallback;
        inline static Scripting::Ref<BoolCallback> s_FriendsCallback;
        inline static Scripting::Ref<AchievementDescriptionsCallback> s_AchievementDescriptionLoaderCallback;
        inline static Scripting::Ref<AchievementsCallback> s_AchievementLoaderCallback;
        inline static Scripting::Ref<BoolCallback> s_ProgressCallback;
        inline static Scripting::Ref<BoolCallback> s_ScoreCallback;
        inline static Scripting::Ref<ScoresCallback> s_ScoreLoaderCallback;
        inline static Scripting::Ref<BoolCallback> s_LeaderboardCallback;
        inline static Scripting::Ref<UsersCallback> s_UsersCallback;
        // This array and the next two start out null and get a length from their Clear method or
        // from ResetStatics.
        inline static DescriptionArray s_adCache;
        inline static UserProfileArray s_friends;
        inline static UserProfileArray s_users;
        inline static Scripting::Ref<BoolCallback> s_ResetAchievements;
        // Made by whichever runs first, get_localUser or PopulateLocalUser, then updated in place.
        inline static Scripting::Ref<LocalUser> m_LocalUser;
        // Every leaderboard query started, in order; never shrinks.
        inline static Scripting::ArrayRef<Scripting::Ref<GcLeaderboard>> m_GcBoards;

    private:
        static bool VerifyAuthentication();
    };

    // Reads the script classes of MulticastDelegate and ISocialPlatform, so those must be set
    // before this runs.
    void RegisterGameCenterPlatformClasses(ScriptingImagePtr image);
}
