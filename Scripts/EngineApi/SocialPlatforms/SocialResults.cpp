/*
 * Fills, prints and registers the result objects scripts get from a social platform: users,
 * achievements, scores and leaderboards. Platform data sits in the Gc structs, whose conversion
 * methods allocate a scripting object and then run its Construct, as allocating and filling are
 * separate steps here. Each ToString passes its fields through the local Fields helper, which
 * joins them into one line. RegisterSocialResultClasses describes the types to the runtime and has
 * to run before objects are made, because allocation goes through each type's s_ScriptingClass.
 */
#include "Scripts/EngineApi/SocialPlatforms/SocialResults.h"

#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"
#include "Scripts/EngineApi/SocialPlatforms/SocialPlatform.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Math/FormatHelper.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace OrvanEngine::SocialPlatforms
{
    using Scripting::Ref;

    namespace
    {
        // The parameterless Construct methods store these, so a new object's names and ids read as
        // text and not as null.
        constexpr const char* kPlaceholderUserName = "Uninitialized";
        constexpr const char* kPlaceholderAchievementID = "unknown";
        constexpr const char* kPlaceholderLeaderboard = "unkown_other";

        StringRef Text(const char* text)
        {
            return StringRef(NewScriptingString(text));
        }

        // Field texts as the base library writes boxed values, joined by
        // one separator.
        class Fields
        {
        public:
            // A null string counts as an empty field: its separator is still written, so later
            // fields keep their position. Like the other adders it returns the object itself,
            // which lets ToString chain the calls on a temporary.
            Fields& Add(const StringRef& text)
            {
                Next();
                m_Text += text == nullptr ? std::string() : Scripting::ToUTF8(text);
                return *this;
            }
            Fields& Add(double value)
            {
                Next();
                FormatHelper::AppendDouble(value, "", m_Text);
                return *this;
            }
            // Callers cast 32-bit integers to std::int64_t first. An uncast one would convert
            // equally well to double and to int64, and the call would be ambiguous.
            Fields& Add(std::int64_t value)
            {
                Next();
                m_Text += std::to_string(value);
                return *this;
            }
            // The capitals match the text .NET gives for a Boolean. A separate name is used
            // because a bool passed to Add would be ambiguous between the double and int64 forms.
            Fields& Flag(bool value)
            {
                Next();
                m_Text += value ? "True" : "False";
                return *this;
            }
            Fields& State(std::int32_t state)
            {
                Next();
                constexpr const char* kNames[] = {"Online", "OnlineAndAway", "OnlineAndBusy", "Offline"};
                // A number outside the table is printed as digits, so 0 gives "Online" and 7 gives
                // "7". The range test must come before the lookup, since the state is a plain
                // integer that can hold any value.
                m_Text += state >= 0 && state < 4 ? kNames[state] : std::to_string(state);
                return *this;
            }
            // The invariant culture's general date and time.
            Fields& Date(const System::DateTime& date)
            {
                Next();
                using namespace std::chrono;
                // Integer division drops the fraction of a second, which the printed form has no
                // place for.
                const std::int64_t seconds = date.m_Ticks / System::DateTime::kTicksPerSecond;
                const std::int64_t unixSeconds = seconds - System::DateTime::kUnixEpochTicks / System::DateTime::kTicksPerSecond;
                // Rounds down to whole days also before 1970, where plain division would round
                // towards zero. For -1 second this gives -((1 + 86399) / 86400) = day -1, and
                // inDay becomes -1 + 86400 = 86399, which prints as 23:59:59. Without it inDay
                // would be negative for such dates, among them the zero-tick date of a new
                // Achievement.
                const std::int64_t dayNumber = unixSeconds >= 0 ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
                const std::int64_t inDay = unixSeconds - dayNumber * 86400;
                const year_month_day civil{sys_days{days{dayNumber}}};
                // Room for every field at its widest int, not only the
                // widths real dates take, so that nothing is ever cut.
                char text[80];
                // Month comes before day. An inDay of 45296 prints as 12:34:56: 45296 / 3600 is
                // 12, 45296 / 60 % 60 is 754 % 60 = 34, and 45296 % 60 is 56. At the widest values
                // the text needs 69 characters and its terminator, which fits the buffer.
                std::snprintf(text, sizeof text, "%02u/%02u/%04d %02d:%02d:%02d", unsigned(civil.month()),
                              unsigned(civil.day()), int(civil.year()), int(inDay / 3600), int(inDay / 60 % 60),
                              int(inDay % 60));
                m_Text += text;
                return *this;
            }
            StringRef Done() const { return StringRef(NewScriptingString(m_Text.c_str())); }

        private:
            // Each adder calls this before it appends, so separators stand only between fields.
            // The flag is needed because an empty m_Text does not mean that no field was added: a
            // null first field followed by "Ann" must give " - Ann".
            void Next()
            {
                if (m_Any)
                    m_Text += " - ";
                m_Any = true;
            }
            std::string m_Text;
            bool m_Any = false;
        };

        // Allocates only; the caller still has to run Construct on the result, as
        // Leaderboard::Construct does for its score.
        template <class T>
        Ref<T> New()
        {
            return Ref<T>(static_cast<T*>(NewScriptingObject(T::s_ScriptingClass)));
        }
    }

    // The id comes before the name, the reverse of the order Construct takes them in. An id "G1",
    // name "Ann", a friend with state 0, reads "G1 - Ann - True - Online".
    StringRef UserProfile::ToString()
    {
        return Fields().Add(m_ID).Add(m_UserName).Flag(m_IsFriend).State(m_State).Done();
    }

    StringRef Achievement::ToString()
    {
        return Fields().Add(m_ID).Add(m_PercentCompleted).Flag(m_Completed).Flag(m_Hidden).Date(m_LastReportedDate).Done();
    }

    // The image is left out, as it has no text form here.
    StringRef AchievementDescription::ToString()
    {
        return Fields()
            .Add(m_ID)
            .Add(m_Title)
            .Add(m_AchievedDescription)
            .Add(m_UnachievedDescription)
            .Add(std::int64_t(m_Points))
            .Flag(m_Hidden)
            .Done();
    }

    // Prints the raw value and not m_FormattedValue, which is left out.
    StringRef Score::ToString()
    {
        return Fields().Add(std::int64_t(m_Rank)).Add(m_Value).Add(m_LeaderboardID).Add(m_UserID).Date(m_Date).Done();
    }

    // The arrays appear only as their lengths, with null counted as 0, and both scopes as bare
    // numbers. After Construct the fields following the id and title read False, 1, 10, 0, 0, 0,
    // 2, 0.
    StringRef Leaderboard::ToString()
    {
        return Fields()
            .Add(m_ID)
            .Add(m_Title)
            .Flag(m_Loading)
            .Add(std::int64_t(m_Range.from))
            .Add(std::int64_t(m_Range.count))
            .Add(std::int64_t(m_MaxRange))
            .Add(std::int64_t(m_Scores == nullptr ? 0 : m_Scores.Length()))
            .Add(std::int64_t(m_UserScope))
            .Add(std::int64_t(m_TimeScope))
            .Add(std::int64_t(m_UserIDs == nullptr ? 0 : m_UserIDs.Length()))
            .Done();
    }

    // Used for script construction and, through LocalUser::Construct, for the local user. Every
    // call makes its own 32 by 32 texture, so new profiles do not share an image.
    void UserProfile::Construct()
    {
        m_UserName = Text(kPlaceholderUserName);
        m_ID = Text(kDefaultUserID);
        m_IsFriend = false;
        m_State = std::int32_t(UserState::Offline);
        m_Image = Texture2D::New(32, 32);
    }

    // Name and id are both StringRef, so swapping them would still compile; name goes first. The
    // state is stored as an integer, which is the form Fields::State takes.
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
        // The base part has to be filled explicitly, because Construct is an ordinary method and
        // nothing chains it. Without this call the inherited name, id and image would stay unset.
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

    // For progress with no report behind it: not completed, not hidden, and dated at zero ticks,
    // the smallest DateTime, which prints as 01/01/0001 00:00:00. Completed stays false even when
    // percent is 100.
    void Achievement::Construct(StringRef id, double percent)
    {
        System::DateTime smallest{};
        smallest.Construct(0);
        Construct(id, percent, false, false, smallest);
    }

    // Passes through the two-argument form to the full one, so the defaults for flags and date are
    // set in one place.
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

    // Makes a score that has no rank yet: rank is -1, the date is the moment of the call and the
    // user is the default id. The value is kept as given, without a range check.
    void Score::Construct(StringRef leaderboardID, std::int64_t value)
    {
        Construct(leaderboardID, value, Text(kDefaultUserID), System::DateTime::get_Now(), Text(""), -1);
    }

    void Leaderboard::Construct()
    {
        m_ID = Text(kPlaceholderLeaderboard);
        // m_ID must already be set here, and again below where the local user's score takes it as
        // its leaderboard id.
        m_Title = m_ID;
        m_Range = Range{1, 10};
        m_UserScope = 0;
        m_TimeScope = 2;
        m_Loading = false;
        m_LocalUserScore = New<Score>();
        // The new score gets value 0 and, from the short Construct, rank -1 and the current time.
        m_LocalUserScore->Construct(m_ID, 0);
        m_MaxRange = 0;
        // Empty arrays are stored, not null, so code that reads the lengths of a new leaderboard
        // finds 0.
        m_Scores = ScoreArray::New(0);
        m_UserIDs = Scripting::ArrayRef<StringRef>::New(0);
    }
}

namespace OrvanEngine::SocialPlatforms::GameCenter
{
    using Scripting::Ref;

    // Counts from 1 January 1970, and negative input gives earlier dates: 86400 is 2 January 1970,
    // -1 the last second of 1969.
    System::DateTime DateFromUnixSeconds(std::int32_t seconds)
    {
        System::DateTime date{};
        // The seconds are widened before multiplying. A present-day value times the ticks in a
        // second is far beyond 32 bits.
        date.Construct(System::DateTime::kUnixEpochTicks + std::int64_t(seconds) * System::DateTime::kTicksPerSecond);
        return date;
    }

    Ref<Achievement> GcAchievementData::ToAchievement() const
    {
        auto made = Ref<Achievement>(static_cast<Achievement*>(NewScriptingObject(Achievement::s_ScriptingClass)));
        // The platform's flags are integers, and any nonzero value counts as true.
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
        // Joins two 32-bit halves into one signed 64-bit value. Each half goes through uint32
        // first: a low half of -1 widened directly would set all the upper bits and wipe out the
        // high half. With high 1 and low -1 the result is 0x1FFFFFFFF, or 8589934591; with both at
        // -1 it is -1. Shifting the unsigned form also keeps a negative high half well defined.
        const std::int64_t value =
            std::int64_t((std::uint64_t(std::uint32_t(m_ValueHigh)) << 32) | std::uint64_t(std::uint32_t(m_ValueLow)));
        auto made = Ref<Score>(static_cast<Score*>(NewScriptingObject(Score::s_ScriptingClass)));
        made->Construct(m_Category, value, m_PlayerID, DateFromUnixSeconds(m_Date), m_FormattedValue, m_Rank);
        return made;
    }

    Ref<UserProfile> GcUserProfileData::ToUserProfile() const
    {
        auto made = Ref<UserProfile>(static_cast<UserProfile*>(NewScriptingObject(UserProfile::s_ScriptingClass)));
        // Only exactly 1 means friend, unlike the achievement flags, so a 2 gives false. The state
        // is set to Offline for every profile, as it is not taken from the record.
        made->Construct(userName, userID, isFriend == 1, UserState::Offline, image);
        return made;
    }

    // Writes one converted profile into a slot of an array the caller has already sized; it never
    // grows the array.
    void GcUserProfileData::AddToArray(UserProfileArray& array, std::int32_t index) const
    {
        if (array.IsNull())
            ThrowScriptingNullReference();
        // A bad index is logged and the array left unchanged, so a loop over many records goes on.
        // With length 3, indices 0 to 2 are written, while 3 and -1 only log. The null test above
        // has to come first because this one reads the length.
        if (index < 0 || index >= array.Length())
        {
            Debug::Log("Failed to add user profile: index out of bounds of the array");
            return;
        }
        // Conversion happens only after both checks, so a rejected index allocates no profile.
        array[index] = ToUserProfile();
    }
}

namespace OrvanEngine::SocialPlatforms
{
    // Types that others build on are registered first: UserProfile before LocalUser, and Range
    // before Leaderboard, which has a field of that type. The field strings come from the native
    // member names, so renaming a member also changes what the runtime sees.
    void RegisterSocialResultClasses(ScriptingImagePtr image)
    {
        constexpr char kImpl[] = "OrvanEngine.SocialPlatforms.Impl";
        constexpr char kPlatforms[] = "OrvanEngine.SocialPlatforms";
        constexpr char kGameCenter[] = "OrvanEngine.SocialPlatforms.GameCenter";
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        Scripting::RegisterEnum<UserState>(image, kPlatforms, "UserState");
        {
            Scripting::ClassBuilder<Range> builder(image, kPlatforms, "Range", nullptr, Scripting::ClassKind::ValueType);
            // Range holds only two numbers and no object references. The Gc structs below contain
            // strings, so they do not make this call.
            builder.HasReferences(false);
            builder.Field("from", &Range::from).Field("count", &Range::count);
            builder.Register();
        }
        // Declared outside the block because LocalUser needs the registered class as its parent.
        ScriptingClassPtr profile;
        {
            Scripting::ClassBuilder<UserProfile> builder(image, kImpl, "UserProfile", root);
            ORVAN_SCRIPTING_FIELD(builder, m_UserName);
            ORVAN_SCRIPTING_FIELD(builder, m_ID);
            ORVAN_SCRIPTING_FIELD(builder, m_IsFriend);
            ORVAN_SCRIPTING_FIELD(builder, m_State);
            ORVAN_SCRIPTING_FIELD(builder, m_Image);
            // Construct is overloaded, so the cast selects the parameterless form for the script
            // constructor. The form with arguments is not bound and is used from native code.
            builder.Method<static_cast<void (UserProfile::*)()>(&UserProfile::Construct)>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, get_userName);
            ORVAN_SCRIPTING_METHOD(builder, get_id);
            ORVAN_SCRIPTING_METHOD(builder, get_isFriend);
            ORVAN_SCRIPTING_METHOD(builder, get_state);
            ORVAN_SCRIPTING_METHOD(builder, get_image);
            ORVAN_SCRIPTING_METHOD(builder, SetUserName);
            ORVAN_SCRIPTING_METHOD(builder, SetUserID);
            ORVAN_SCRIPTING_METHOD(builder, SetImage);
            // Marked virtual because it takes the place of the ToString every .NET object
            // inherits.
            builder.Method<&UserProfile::ToString>("ToString", kMethodAttributePublic | kMethodAttributeVirtual);
            profile = builder.Register();
        }
        {
            Scripting::ClassBuilder<LocalUser> builder(image, kImpl, "LocalUser", profile);
            ORVAN_SCRIPTING_FIELD(builder, m_Friends);
            ORVAN_SCRIPTING_FIELD(builder, m_Authenticated);
            ORVAN_SCRIPTING_FIELD(builder, m_Underage);
            // No cast is needed: LocalUser declares its own Construct, which hides both forms in
            // UserProfile.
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
            builder.Method<&Achievement::ToString>("ToString", kMethodAttributePublic | kMethodAttributeVirtual);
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
            builder.Method<&AchievementDescription::ToString>("ToString", kMethodAttributePublic | kMethodAttributeVirtual);
            builder.Register();
        }
        {
            // No constructor is bound for this class; the scores made here are filled by the
            // native Construct methods.
            Scripting::ClassBuilder<Score> builder(image, kImpl, "Score", root);
            ORVAN_SCRIPTING_FIELD(builder, m_Date);
            ORVAN_SCRIPTING_FIELD(builder, m_FormattedValue);
            ORVAN_SCRIPTING_FIELD(builder, m_UserID);
            ORVAN_SCRIPTING_FIELD(builder, m_Rank);
            ORVAN_SCRIPTING_FIELD(builder, m_LeaderboardID);
            ORVAN_SCRIPTING_FIELD(builder, m_Value);
            builder.Method<&Score::ToString>("ToString", kMethodAttributePublic | kMethodAttributeVirtual);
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
            builder.Method<&Leaderboard::ToString>("ToString", kMethodAttributePublic | kMethodAttributeVirtual);
            builder.Register();
        }
        using namespace GameCenter;
        {
            // The Gc types are value types with no parent, and only their fields are registered.
            // Their conversion methods stay native.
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
        // The interface goes first: the Game Center platform derives from it, and Social's static
        // field is of its type.
        RegisterSocialPlatformInterface(image);
        RegisterGameCenterPlatformClasses(image);
        RegisterSocialClass(image);
    }
}
