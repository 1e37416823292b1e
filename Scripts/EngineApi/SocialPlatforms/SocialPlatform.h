#pragma once
// The engine's social-platform interface ("OrvanEngine.dll",
// OrvanEngine.SocialPlatforms.ISocialPlatform) and OrvanEngine.Social, which
// hands scripts the active platform: the Game Center one unless a script
// set another. The interface's members carry a prefix here only because
// the Game Center platform keeps statics of the same names; scripts see the
// plain names. Main thread.

#include "Scripts/EngineApi/SocialPlatforms/SocialResults.h"

namespace OrvanEngine::SocialPlatforms::GameCenter
{
    class BoolCallback;
    class AchievementDescriptionsCallback;
    class AchievementsCallback;
    class ScoresCallback;
    class UsersCallback;
}

namespace OrvanEngine::SocialPlatforms
{
    class ISocialPlatform : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ISocialPlatform)
    public:
        using BoolCallbackRef = Scripting::Ref<GameCenter::BoolCallback>;

        virtual Scripting::Ref<LocalUser> Platform_localUser() { return nullptr; }
        virtual void Platform_LoadUsers(Scripting::ArrayRef<StringRef>, Scripting::Ref<GameCenter::UsersCallback>) {}
        virtual void Platform_ReportProgress(StringRef, double, BoolCallbackRef) {}
        virtual void Platform_LoadAchievementDescriptions(Scripting::Ref<GameCenter::AchievementDescriptionsCallback>) {}
        virtual void Platform_LoadAchievements(Scripting::Ref<GameCenter::AchievementsCallback>) {}
        virtual Scripting::Ref<Achievement> Platform_CreateAchievement() { return nullptr; }
        virtual void Platform_ReportScore(std::int64_t, StringRef, BoolCallbackRef) {}
        virtual void Platform_LoadScores(StringRef, Scripting::Ref<GameCenter::ScoresCallback>) {}
        virtual Scripting::Ref<Leaderboard> Platform_CreateLeaderboard() { return nullptr; }
        virtual void Platform_ShowAchievementsUI() {}
        virtual void Platform_ShowLeaderboardUI() {}
        virtual void Platform_Authenticate(Scripting::Ref<LocalUser>, BoolCallbackRef) {}
        virtual void Platform_LoadFriends(Scripting::Ref<LocalUser>, BoolCallbackRef) {}
        virtual void Platform_LoadScores(Scripting::Ref<Leaderboard>, BoolCallbackRef) {}
        virtual bool Platform_GetLoading(Scripting::Ref<Leaderboard>) { return false; }
    };

    void RegisterSocialPlatformInterface(ScriptingImagePtr image);
}

namespace OrvanEngine
{
    class Social final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Social)
    public:
        // The Game Center platform at first use.
        static Scripting::Ref<SocialPlatforms::ISocialPlatform> get_Active();
        static void set_Active(Scripting::Ref<SocialPlatforms::ISocialPlatform> platform);
        // Back to the state of a new program (tests).
        static void ResetStatics() { s_Active = nullptr; }

        inline static Scripting::Ref<SocialPlatforms::ISocialPlatform> s_Active;
    };

    void RegisterSocialClass(ScriptingImagePtr image);
}
