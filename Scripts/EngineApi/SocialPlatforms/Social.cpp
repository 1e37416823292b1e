/*
 * Keeps the one active social platform for the program and describes both it and the platform
 * interface to the scripting runtime. Reads of Active go through get_Active, which creates the
 * Game Center platform when none is stored, and set_Active replaces it. The two register functions
 * bind script names to native members; RegisterSocialResultClasses calls them, the interface
 * first.
 */
#include "Scripts/EngineApi/SocialPlatforms/SocialPlatform.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"

namespace OrvanEngine
{
    using Scripting::Ref;
    using SocialPlatforms::ISocialPlatform;

    // Creation waits for the first read, so the GameCenterPlatform class must be registered by
    // then. Later reads return the same object until set_Active or ResetStatics changes s_Active.
    Ref<ISocialPlatform> Social::get_Active()
    {
        // This player stands in for the phone, whose platform is Game Center.
        if (s_Active == nullptr)
            s_Active = Ref<ISocialPlatform>(static_cast<SocialPlatforms::GameCenter::GameCenterPlatform*>(
                NewScriptingObject(SocialPlatforms::GameCenter::GameCenterPlatform::s_ScriptingClass)));
        return s_Active;
    }

    // A null is accepted: it empties s_Active, and the next get_Active makes a new Game Center
    // platform.
    void Social::set_Active(Ref<ISocialPlatform> platform) { s_Active = platform; }

    void RegisterSocialClass(ScriptingImagePtr image)
    {
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        Scripting::ClassBuilder<Social> builder(image, "OrvanEngine", "Social", GetScriptingCorlibClasses().m_Object);
        // Sealed and abstract together are how .NET metadata marks a static class.
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeAbstract);
        builder.StaticField("s_Active", &Social::s_Active, kFieldAttributePrivate);
        builder.Method<&Social::get_Active>("get_Active", kStatic);
        builder.Method<&Social::set_Active>("set_Active", kStatic);
        // The property names its accessors by text, so these strings must match the two Method
        // names above.
        builder.Property("Active", "get_Active", "set_Active");
        builder.Register();
    }
}

namespace OrvanEngine::SocialPlatforms
{
    void RegisterSocialPlatformInterface(ScriptingImagePtr image)
    {
        using I = ISocialPlatform;
        using BoolCallbackRef = I::BoolCallbackRef;
        constexpr std::uint32_t kInterface = kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract;
        constexpr std::uint32_t kAbstract = kMethodAttributePublic | kMethodAttributeVirtual | kMethodAttributeAbstract;
        // No parent is given, since a .NET interface has no base class.
        Scripting::ClassBuilder<I> builder(image, "OrvanEngine.SocialPlatforms", "ISocialPlatform", nullptr);
        builder.Flags(kInterface);
        builder.Method<&I::Platform_localUser>("get_localUser", kAbstract);
        builder.Method<&I::Platform_LoadUsers>("LoadUsers", kAbstract);
        builder.Method<&I::Platform_ReportProgress>("ReportProgress", kAbstract);
        builder.Method<&I::Platform_LoadAchievementDescriptions>("LoadAchievementDescriptions", kAbstract);
        builder.Method<&I::Platform_LoadAchievements>("LoadAchievements", kAbstract);
        builder.Method<&I::Platform_CreateAchievement>("CreateAchievement", kAbstract);
        builder.Method<&I::Platform_ReportScore>("ReportScore", kAbstract);
        // Two overloads share the script name LoadScores, so a cast picks each by its parameters:
        // this one takes a string, the later one a Leaderboard.
        builder.Method<static_cast<void (I::*)(StringRef, Ref<GameCenter::ScoresCallback>)>(&I::Platform_LoadScores)>(
            "LoadScores", kAbstract);
        builder.Method<&I::Platform_CreateLeaderboard>("CreateLeaderboard", kAbstract);
        builder.Method<&I::Platform_ShowAchievementsUI>("ShowAchievementsUI", kAbstract);
        builder.Method<&I::Platform_ShowLeaderboardUI>("ShowLeaderboardUI", kAbstract);
        builder.Method<&I::Platform_Authenticate>("Authenticate", kAbstract);
        builder.Method<&I::Platform_LoadFriends>("LoadFriends", kAbstract);
        builder.Method<static_cast<void (I::*)(Ref<Leaderboard>, BoolCallbackRef)>(&I::Platform_LoadScores)>(
            "LoadScores", kAbstract);
        builder.Method<&I::Platform_GetLoading>("GetLoading", kAbstract);
        builder.Property("localUser", "get_localUser");
        builder.Register();
    }
}
