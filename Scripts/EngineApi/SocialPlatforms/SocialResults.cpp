#include "Scripts/EngineApi/SocialPlatforms/SocialResults.h"

#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Core/Debug.h"

namespace OrvanEngine::SocialPlatforms
{
    using Scripting::Ref;

    namespace
    {
        constexpr const char* kPlaceholderUserName = "Uninitialized";
        constexpr const char* kPlaceholderAchievementID = "unknown";
        constexpr const char* kPlaceholderLeaderboard = "unkown_other";

        StringRef Text(const char* text)
        {
            return StringRef(NewScriptingString(text));
        }

        template <class T>
        Ref<T> New()
        {
            return Ref<T>(static_cast<T*>(NewScriptingObject(T::s_ScriptingClass)));
        }
    }

    void UserProfile::Construct()
    {
        m_UserName = Text(kPlaceholderUserName);
        m_ID = Text(kDefaultUserID);
        m_IsFriend = false;
        m_State = std::int32_t(UserState::Offline);
        m_Image = Texture2D::New(32, 32);
    }

    void UserProfile::Construct(StringRef name, StringRef id, bool isFriend, UserState state, TextureRef image)
    {
        m_UserName = name;
        m_ID = id;
        m_IsFriend = isFriend;
        m_State = std::int32_t(state);
        m_Image = image;
    }

    void LocalUser::Construct()
    {
        UserProfile::Construct();
        m_Friends = UserProfileArray::New(0);
        m_Authenticated = false;
        m_Underage = false;
    }

    void Achievement::Construct(StringRef id, double percent, bool completed, bool hidden, System::DateTime lastReported)
    {
        m_ID = id;
        m_PercentCompleted = percent;
        m_Completed = completed;
        m_Hidden = hidden;
        m_LastReportedDate = lastReported;
    }

    void Achievement::Construct(StringRef id, double percent)
    {
        System::DateTime smallest{};
        smallest.Construct(0);
        Construct(id, percent, false, false, smallest);
    }

    void Achievement::Construct()
    {
        Construct(Text(kPlaceholderAchievementID), 0.0);
    }

    void AchievementDescription::Construct(StringRef id, StringRef title, TextureRef image, StringRef achieved,
                                           StringRef unachieved, bool hidden, std::int32_t points)
    {
        m_ID = id;
        m_Title = title;
        m_Image = image;
        m_AchievedDescription = achieved;
        m_UnachievedDescription = unachieved;
        m_Hidden = hidden;
        m_Points = points;
    }

    void Score::Construct(StringRef leaderboardID, std::int64_t value, StringRef userID, System::DateTime date,
                          StringRef formattedValue, std::int32_t rank)
    {
        m_LeaderboardID = leaderboardID;
        m_Value = value;
        m_UserID = userID;
        m_Date = date;
        m_FormattedValue = formattedValue;
        m_Rank = rank;
    }

    void Score::Construct(StringRef leaderboardID, std::int64_t value)
    {
        Construct(leaderboardID, value, Text(kDefaultUserID), System::DateTime::get_Now(), Text(""), -1);
    }

    void Leaderboard::Construct()
    {
        m_ID = Text(kPlaceholderLeaderboard);
        m_Title = m_ID;
        m_Range = Range{1, 10};
        m_UserScope = 0;
        m_TimeScope = 2;
        m_Loading = false;
        m_LocalUserScore = New<Score>();
        m_LocalUserScore->Construct(m_ID, 0);
        m_MaxRange = 0;
        m_Scores = ScoreArray::New(0);
        m_UserIDs = Scripting::ArrayRef<StringRef>::New(0);
    }
}

namespace OrvanEngine::SocialPlatforms::GameCenter
{
    using Scripting::Ref;

    System::DateTime DateFromUnixSeconds(std::int32_t seconds)
    {
        System::DateTime date{};
        date.Construct(System::DateTime::kUnixEpochTicks + std::int64_t(seconds) * System::DateTime::kTicksPerSecond);
        return date;
    }

    Ref<Achievement> GcAchievementData::ToAchievement() const
    {
        auto made = Ref<Achievement>(static_cast<Achievement*>(NewScriptingObject(Achievement::s_ScriptingClass)));
        made->Construct(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0,
                        DateFromUnixSeconds(m_LastReportedDate));
        return made;
    }

    Ref<AchievementDescription> GcAchievementDescriptionData::ToAchievementDescription() const
    {
        auto made = Ref<AchievementDescription>(
            static_cast<AchievementDescription*>(NewScriptingObject(AchievementDescription::s_ScriptingClass)));
        made->Construct(m_Identifier, m_Title, m_Image, m_AchievedDescription, m_UnachievedDescription, m_Hidden != 0,
                        m_Points);
        return made;
    }

    Ref<Score> GcScoreData::ToScore() const
    {
        const std::int64_t value =
            std::int64_t((std::uint64_t(std::uint32_t(m_ValueHigh)) << 32) | std::uint64_t(std::uint32_t(m_ValueLow)));
        auto made = Ref<Score>(static_cast<Score*>(NewScriptingObject(Score::s_ScriptingClass)));
        made->Construct(m_Category, value, m_PlayerID, DateFromUnixSeconds(m_Date), m_FormattedValue, m_Rank);
        return made;
    }

    Ref<UserProfile> GcUserProfileData::ToUserProfile() const
    {
        auto made = Ref<UserProfile>(static_cast<UserProfile*>(NewScriptingObject(UserProfile::s_ScriptingClass)));
        made->Construct(userName, userID, isFriend == 1, UserState::Offline, image);
        return made;
    }

    void GcUserProfileData::AddToArray(UserProfileArray& array, std::int32_t index) const
    {
        if (array.IsNull())
            ThrowScriptingNullReference();
        if (index < 0 || index >= array.Length())
        {
            Debug::Log("Failed to add user profile: index out of bounds of the array");
            return;
        }
        array[index] = ToUserProfile();
    }
}

namespace OrvanEngine::SocialPlatforms
{
    void RegisterSocialResultClasses(ScriptingImagePtr image)
    {
        constexpr char kImpl[] = "OrvanEngine.SocialPlatforms.Impl";
        constexpr char kPlatforms[] = "OrvanEngine.SocialPlatforms";
        constexpr char kGameCenter[] = "OrvanEngine.SocialPlatforms.GameCenter";
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        Scripting::RegisterEnum<UserState>(image, kPlatforms, "UserState");
        {
            Scripting::ClassBuilder<Range> builder(image, kPlatforms, "Range", nullptr, Scripting::ClassKind::ValueType);
            builder.HasReferences(false);
            builder.Field("from", &Range::from).Field("count", &Range::count);
            builder.Register();
        }
        ScriptingClassPtr profile;
        {
            Scripting::ClassBuilder<UserProfile> builder(image, kImpl, "UserProfile", root);
            ORVAN_SCRIPTING_FIELD(builder, m_UserName);
            ORVAN_SCRIPTING_FIELD(builder, m_ID);
            ORVAN_SCRIPTING_FIELD(builder, m_IsFriend);
            ORVAN_SCRIPTING_FIELD(builder, m_State);
            ORVAN_SCRIPTING_FIELD(builder, m_Image);
            builder.Method<static_cast<void (UserProfile::*)()>(&UserProfile::Construct)>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, get_userName);
            ORVAN_SCRIPTING_METHOD(builder, get_id);
            ORVAN_SCRIPTING_METHOD(builder, get_isFriend);
            ORVAN_SCRIPTING_METHOD(builder, get_state);
            ORVAN_SCRIPTING_METHOD(builder, get_image);
            ORVAN_SCRIPTING_METHOD(builder, SetUserName);
            ORVAN_SCRIPTING_METHOD(builder, SetUserID);
            ORVAN_SCRIPTING_METHOD(builder, SetImage);
            profile = builder.Register();
        }
        {
            Scripting::ClassBuilder<LocalUser> builder(image, kImpl, "LocalUser", profile);
            ORVAN_SCRIPTING_FIELD(builder, m_Friends);
            ORVAN_SCRIPTING_FIELD(builder, m_Authenticated);
            ORVAN_SCRIPTING_FIELD(builder, m_Underage);
            builder.Method<&LocalUser::Construct>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, get_friends);
            ORVAN_SCRIPTING_METHOD(builder, get_authenticated);
            ORVAN_SCRIPTING_METHOD(builder, get_underage);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Achievement> builder(image, kImpl, "Achievement", root);
            ORVAN_SCRIPTING_FIELD(builder, m_ID);
            ORVAN_SCRIPTING_FIELD(builder, m_PercentCompleted);
            ORVAN_SCRIPTING_FIELD(builder, m_Completed);
            ORVAN_SCRIPTING_FIELD(builder, m_Hidden);
            ORVAN_SCRIPTING_FIELD(builder, m_LastReportedDate);
            builder.Method<static_cast<void (Achievement::*)()>(&Achievement::Construct)>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<AchievementDescription> builder(image, kImpl, "AchievementDescription", root);
            ORVAN_SCRIPTING_FIELD(builder, m_ID);
            ORVAN_SCRIPTING_FIELD(builder, m_Title);
            ORVAN_SCRIPTING_FIELD(builder, m_Image);
            ORVAN_SCRIPTING_FIELD(builder, m_AchievedDescription);
            ORVAN_SCRIPTING_FIELD(builder, m_UnachievedDescription);
            ORVAN_SCRIPTING_FIELD(builder, m_Hidden);
            ORVAN_SCRIPTING_FIELD(builder, m_Points);
            ORVAN_SCRIPTING_METHOD(builder, SetImage);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Score> builder(image, kImpl, "Score", root);
            ORVAN_SCRIPTING_FIELD(builder, m_Date);
            ORVAN_SCRIPTING_FIELD(builder, m_FormattedValue);
            ORVAN_SCRIPTING_FIELD(builder, m_UserID);
            ORVAN_SCRIPTING_FIELD(builder, m_Rank);
            ORVAN_SCRIPTING_FIELD(builder, m_LeaderboardID);
            ORVAN_SCRIPTING_FIELD(builder, m_Value);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Leaderboard> builder(image, kImpl, "Leaderboard", root);
            ORVAN_SCRIPTING_FIELD(builder, m_Loading);
            ORVAN_SCRIPTING_FIELD(builder, m_LocalUserScore);
            ORVAN_SCRIPTING_FIELD(builder, m_MaxRange);
            ORVAN_SCRIPTING_FIELD(builder, m_Scores);
            ORVAN_SCRIPTING_FIELD(builder, m_Title);
            ORVAN_SCRIPTING_FIELD(builder, m_UserIDs);
            ORVAN_SCRIPTING_FIELD(builder, m_ID);
            ORVAN_SCRIPTING_FIELD(builder, m_UserScope);
            ORVAN_SCRIPTING_FIELD(builder, m_Range);
            ORVAN_SCRIPTING_FIELD(builder, m_TimeScope);
            builder.Method<&Leaderboard::Construct>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, SetLocalUserScore);
            ORVAN_SCRIPTING_METHOD(builder, SetMaxRange);
            ORVAN_SCRIPTING_METHOD(builder, SetScores);
            ORVAN_SCRIPTING_METHOD(builder, SetTitle);
            ORVAN_SCRIPTING_METHOD(builder, GetUserFilter);
            builder.Register();
        }
        using namespace GameCenter;
        {
            Scripting::ClassBuilder<GcAchievementData> builder(image, kGameCenter, "GcAchievementData", nullptr,
                                                               Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, m_Identifier);
            ORVAN_SCRIPTING_FIELD(builder, m_PercentCompleted);
            ORVAN_SCRIPTING_FIELD(builder, m_Completed);
            ORVAN_SCRIPTING_FIELD(builder, m_Hidden);
            ORVAN_SCRIPTING_FIELD(builder, m_LastReportedDate);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<GcAchievementDescriptionData> builder(
                image, kGameCenter, "GcAchievementDescriptionData", nullptr, Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, m_Identifier);
            ORVAN_SCRIPTING_FIELD(builder, m_Title);
            ORVAN_SCRIPTING_FIELD(builder, m_Image);
            ORVAN_SCRIPTING_FIELD(builder, m_AchievedDescription);
            ORVAN_SCRIPTING_FIELD(builder, m_UnachievedDescription);
            ORVAN_SCRIPTING_FIELD(builder, m_Hidden);
            ORVAN_SCRIPTING_FIELD(builder, m_Points);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<GcScoreData> builder(image, kGameCenter, "GcScoreData", nullptr,
                                                         Scripting::ClassKind::ValueType);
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
            Scripting::ClassBuilder<GcUserProfileData> builder(image, kGameCenter, "GcUserProfileData", nullptr,
                                                               Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, userName);
            ORVAN_SCRIPTING_FIELD(builder, userID);
            ORVAN_SCRIPTING_FIELD(builder, isFriend);
            ORVAN_SCRIPTING_FIELD(builder, image);
            builder.Register();
        }
        RegisterGameCenterPlatformClasses(image);
    }
}
