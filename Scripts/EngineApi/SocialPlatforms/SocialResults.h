#pragma once
// The social platform's results as scripts receive them ("OrvanEngine.dll",
// OrvanEngine.SocialPlatforms and OrvanEngine.SocialPlatforms.GameCenter):
// user profiles and the local user, achievements and their descriptions,
// scores and leaderboards, and the fixed-layout records in which the Game
// Center layer's native side hands results over, with their conversions.
// Main thread.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <cstdint>

namespace OrvanEngine::SocialPlatforms
{
    using StringRef = Scripting::Ref<System::String>;
    using TextureRef = Scripting::Ref<Texture2D>;

    enum class UserState : std::int32_t
    {
        Online = 0,
        OnlineAndAway = 1,
        OnlineAndBusy = 2,
        Offline = 3,
    };

    struct Range
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        std::int32_t from;
        std::int32_t count;
    };

    // No real player id ever equals it.
    inline constexpr const char* kDefaultUserID = "0";

    class UserProfile : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(UserProfile)
    public:
        // A placeholder name and the default id, not a friend, offline, a new
        // 32 x 32 image.
        void Construct();
        void Construct(StringRef name, StringRef id, bool isFriend, UserState state, TextureRef image);
        StringRef get_userName() { return m_UserName; }
        StringRef get_id() { return m_ID; }
        bool get_isFriend() { return m_IsFriend; }
        UserState get_state() { return UserState(m_State); }
        TextureRef get_image() { return m_Image; }
        void SetUserName(StringRef name) { m_UserName = name; }
        void SetUserID(StringRef id) { m_ID = id; }
        void SetImage(TextureRef image) { m_Image = image; }
        // Id, name, friend flag, state.
        StringRef ToString();

        StringRef m_UserName;
        StringRef m_ID;
        Scripting::Bool m_IsFriend;
        std::int32_t m_State;
        TextureRef m_Image;
    };

    using UserProfileArray = Scripting::ArrayRef<Scripting::Ref<UserProfile>>;

    class LocalUser : public UserProfile
    {
        ORVAN_SCRIPTING_CLASS(LocalUser)
    public:
        void Construct();
        UserProfileArray get_friends() { return m_Friends; }
        bool get_authenticated() { return m_Authenticated; }
        bool get_underage() { return m_Underage; }
        void SetFriends(UserProfileArray friends) { m_Friends = friends; }
        void SetAuthenticated(bool value) { m_Authenticated = value; }
        void SetUnderage(bool value) { m_Underage = value; }

        UserProfileArray m_Friends;
        Scripting::Bool m_Authenticated;
        Scripting::Bool m_Underage;
    };

    class Achievement : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Achievement)
    public:
        void Construct(StringRef id, double percent, bool completed, bool hidden, System::DateTime lastReported);
        // Not completed, not hidden, the smallest date.
        void Construct(StringRef id, double percent);
        // A placeholder id and 0 percent.
        void Construct();
        // Id, percent, completed, hidden, last reported date.
        StringRef ToString();

        StringRef m_ID;
        double m_PercentCompleted;
        Scripting::Bool m_Completed;
        Scripting::Bool m_Hidden;
        System::DateTime m_LastReportedDate;
    };

    class AchievementDescription : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AchievementDescription)
    public:
        void Construct(StringRef id, StringRef title, TextureRef image, StringRef achieved, StringRef unachieved,
                       bool hidden, std::int32_t points);
        void SetImage(TextureRef image) { m_Image = image; }
        // Id, title, achieved and unachieved texts, points, hidden.
        StringRef ToString();

        StringRef m_ID;
        StringRef m_Title;
        TextureRef m_Image;
        StringRef m_AchievedDescription;
        StringRef m_UnachievedDescription;
        Scripting::Bool m_Hidden;
        std::int32_t m_Points;
    };

    class Score : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Score)
    public:
        void Construct(StringRef leaderboardID, std::int64_t value, StringRef userID, System::DateTime date,
                       StringRef formattedValue, std::int32_t rank);
        // The default user id, now, "" and rank -1.
        void Construct(StringRef leaderboardID, std::int64_t value);
        // Rank, value, leaderboard id, user id, date.
        StringRef ToString();

        System::DateTime m_Date;
        StringRef m_FormattedValue;
        StringRef m_UserID;
        std::int32_t m_Rank;
        StringRef m_LeaderboardID;
        std::int64_t m_Value;
    };

    using ScoreArray = Scripting::ArrayRef<Scripting::Ref<Score>>;

    class Leaderboard : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Leaderboard)
    public:
        // A placeholder id and title, range (1, 10), global, all time.
        void Construct();
        void SetLocalUserScore(Scripting::Ref<Score> score) { m_LocalUserScore = score; }
        void SetMaxRange(std::uint32_t range) { m_MaxRange = range; }
        void SetScores(ScoreArray scores) { m_Scores = scores; }
        void SetTitle(StringRef title) { m_Title = title; }
        Scripting::ArrayRef<StringRef> GetUserFilter() { return m_UserIDs; }
        // Id, title, loading, range, maximum range, score count, scopes,
        // user id count.
        StringRef ToString();

        Scripting::Bool m_Loading;
        Scripting::Ref<Score> m_LocalUserScore;
        std::uint32_t m_MaxRange;
        ScoreArray m_Scores;
        StringRef m_Title;
        Scripting::ArrayRef<StringRef> m_UserIDs;
        StringRef m_ID;
        std::int32_t m_UserScope;
        Range m_Range;
        std::int32_t m_TimeScope;
    };
}

namespace OrvanEngine::SocialPlatforms::GameCenter
{
    // The records native code fills in place (the native side's layouts).
    struct GcAchievementData
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        StringRef m_Identifier;
        double m_PercentCompleted;
        std::int32_t m_Completed;
        std::int32_t m_Hidden;
        std::int32_t m_LastReportedDate;
        Scripting::Ref<Achievement> ToAchievement() const;
    };
    static_assert(sizeof(GcAchievementData) == 32);

    struct GcAchievementDescriptionData
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        StringRef m_Identifier;
        StringRef m_Title;
        TextureRef m_Image;
        StringRef m_AchievedDescription;
        StringRef m_UnachievedDescription;
        std::int32_t m_Hidden;
        std::int32_t m_Points;
        Scripting::Ref<AchievementDescription> ToAchievementDescription() const;
    };
    static_assert(sizeof(GcAchievementDescriptionData) == 48);

    struct GcScoreData
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        StringRef m_Category;
        std::int32_t m_ValueLow;
        std::int32_t m_ValueHigh;
        std::int32_t m_Date;
        StringRef m_FormattedValue;
        StringRef m_PlayerID;
        std::int32_t m_Rank;
        Scripting::Ref<Score> ToScore() const;
    };
    static_assert(sizeof(GcScoreData) == 48);

    struct GcUserProfileData
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        StringRef userName;
        StringRef userID;
        std::int32_t isFriend;
        TextureRef image;
        Scripting::Ref<UserProfile> ToUserProfile() const;
        // The converted profile at index; a null array raises, an index
        // outside logs and changes nothing.
        void AddToArray(UserProfileArray& array, std::int32_t index) const;
    };
    static_assert(sizeof(GcUserProfileData) == 32);

    // 1970-01-01 00:00:00 plus whole seconds.
    System::DateTime DateFromUnixSeconds(std::int32_t seconds);
}

namespace OrvanEngine::SocialPlatforms
{
    void RegisterSocialResultClasses(ScriptingImagePtr image);
}
