// The iOS services scripts reach: Game Center, local and remote
// notifications, and the release of the shell's ad objects.
#include "Runtime/Mono/InternalCallBindings.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Platform/iOS/GameCenter.h"
#include "Runtime/Platform/iOS/NotificationServices.h"
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"

#include <optional>
#include <string>
#include <vector>

namespace
{
// A null script string stays null for the platform.
std::optional<std::string> TextOf(ScriptingStringPtr text)
{
    // A null reference yields an empty optional, while a script string of length zero yields an
    // optional holding "". Later code can therefore tell no text from empty text.
    if (text == nullptr)
        return std::nullopt;
    return ScriptingStringToUTF8(text);
}

// The reverse of TextOf: a missing text becomes a null script reference. The text travels as a
// plain C string, so anything after an embedded zero character is dropped.
ScriptingStringPtr StringOrNull(const std::optional<std::string>& text)
{
    return text ? NewScriptingString(text->c_str()) : nullptr;
}

// Companions are made before use by the script classes; one missing is a
// receiver used after its Destroy.
template <class T>
T& CompanionOf(ScriptingObjectPtr self)
{
    // The cached pointer carries no type, so nothing checks this cast. T must be the type that was
    // attached to this kind of script object, as LocalNotification_InitWrapper and
    // GcLeaderboard_Internal_LoadScores do for theirs.
    auto* companion = static_cast<T*>(GetCachedPtrFromScriptingObject(self));
    // The raise must not return, because the next statement dereferences the pointer.
    if (companion == nullptr)
        RaiseNullReferenceException("%s", "");
    return *companion;
}

LocalNotificationWrapper& Local(ScriptingObjectPtr self)
{
    return CompanionOf<LocalNotificationWrapper>(self);
}

const RemoteNotificationRecord& Remote(ScriptingObjectPtr self)
{
    return CompanionOf<RemoteNotificationRecord>(self);
}

// Shared body of the text setters for local notifications. The receiver is resolved first, so a
// missing companion raises before the text is converted or the setter runs.
template <class Setter>
void SetText(ScriptingObjectPtr self, ScriptingStringPtr text, Setter setter)
{
    LocalNotificationWrapper& wrapper = Local(self);
    const std::optional<std::string> value = TextOf(text);
    // The pointer refers to the local value and is valid only until this function returns; a
    // setter that keeps the text needs its own copy. A null script string reaches the setter as
    // nullptr.
    setter(wrapper, value ? value->c_str() : nullptr);
}

// Converts a script array of strings to UTF-8. Null entries are skipped, so positions can shift: {
// "a", null, "b" } gives two strings, with "b" at index 1. The cast below assumes string elements,
// so callers must not pass arrays of another type.
std::vector<std::string> StringsOf(ScriptingArrayPtr array)
{
    std::vector<std::string> strings;
    // A null array counts as length 0 and gives an empty list, so a caller that must tell the two
    // apart has to test the array itself.
    const std::int32_t length = array != nullptr ? GetScriptingArrayLength(array) : 0;
    for (std::int32_t i = 0; i < length; ++i)
        if (auto text = reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetReference(array, i)))
            strings.push_back(ScriptingStringToUTF8(text));
    return strings;
}
} // namespace

void ADBannerView_Native_DestroyBanner(std::intptr_t address)
{
    ReleaseBannerAdObject(reinterpret_cast<void*>(address));
}

void ADInterstitialAd_Native_DestroyInterstitial(std::intptr_t address)
{
    ReleaseInterstitialAdObject(reinterpret_cast<void*>(address));
}

std::int32_t LocalNotification_get_hasAction(ScriptingObjectPtr self)
{
    return GetHasAction(Local(self)) ? 1 : 0;
}

ScriptingObjectPtr LocalNotification_get_userInfo(ScriptingObjectPtr self)
{
    return GetUserInfo(Local(self));
}

double LocalNotification_GetFireDate(ScriptingObjectPtr self)
{
    return GetFireDate(Local(self));
}

std::int32_t LocalNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self)
{
    return GetApplicationIconBadgeNumber(Local(self));
}

ScriptingStringPtr LocalNotification_get_alertAction(ScriptingObjectPtr self)
{
    return StringOrNull(GetAlertAction(Local(self)));
}

ScriptingStringPtr LocalNotification_get_alertBody(ScriptingObjectPtr self)
{
    return StringOrNull(GetAlertBody(Local(self)));
}

ScriptingStringPtr LocalNotification_get_alertLaunchImage(ScriptingObjectPtr self)
{
    return StringOrNull(GetAlertLaunchImage(Local(self)));
}

ScriptingStringPtr LocalNotification_get_defaultSoundName()
{
    const char* name = GetDefaultSoundName();
    return name != nullptr ? NewScriptingString(name) : nullptr;
}

ScriptingStringPtr LocalNotification_get_soundName(ScriptingObjectPtr self)
{
    return StringOrNull(GetSoundName(Local(self)));
}

ScriptingStringPtr LocalNotification_get_timeZone(ScriptingObjectPtr self)
{
    return StringOrNull(GetTimeZone(Local(self)));
}

// Frees the companion made by LocalNotification_InitWrapper. With none attached it returns quietly
// instead of raising, so a repeated call, or the one made by a first InitWrapper, does nothing.
void LocalNotification_Destroy(ScriptingObjectPtr self)
{
    auto* wrapper = static_cast<LocalNotificationWrapper*>(GetCachedPtrFromScriptingObject(self));
    if (wrapper == nullptr)
        return;
    // Detached before the teardown, so the script object does not point at a half-destroyed or
    // freed wrapper. Later getters then raise through CompanionOf.
    SetCachedPtrOnScriptingObject(self, nullptr);
    LocalNotificationDestroy(*wrapper);
    delete wrapper;
}

void LocalNotification_InitWrapper(ScriptingObjectPtr self)
{
    // A second init lets the first notification go instead of leaking it.
    LocalNotification_Destroy(self);
    auto* wrapper = new LocalNotificationWrapper();
    LocalNotificationCreate(*wrapper);
    // Attached after LocalNotificationCreate has run, so scripts reach the wrapper in its created
    // state. From here the script object owns it until LocalNotification_Destroy.
    SetCachedPtrOnScriptingObject(self, wrapper);
}

void LocalNotification_SetFireDate(ScriptingObjectPtr self, double value)
{
    SetFireDate(Local(self), value);
}

void LocalNotification_set_alertAction(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    SetText(self, text, &SetAlertAction);
}

void LocalNotification_set_alertBody(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    SetText(self, text, &SetAlertBody);
}

void LocalNotification_set_alertLaunchImage(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    SetText(self, text, &SetAlertLaunchImage);
}

void LocalNotification_set_applicationIconBadgeNumber(ScriptingObjectPtr self, std::int32_t value)
{
    SetApplicationIconBadgeNumber(Local(self), value);
}

void LocalNotification_set_hasAction(ScriptingObjectPtr self, std::int32_t value)
{
    // A nonzero word counts as true, not just 1.
    SetHasAction(Local(self), value != 0);
}

void LocalNotification_set_repeatCalendar(ScriptingObjectPtr self, std::int32_t value)
{
    SetRepeatCalendar(Local(self), value);
}

void LocalNotification_set_repeatInterval(ScriptingObjectPtr self, std::int32_t value)
{
    SetRepeatInterval(Local(self), value);
}

void LocalNotification_set_soundName(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    SetText(self, text, &SetSoundName);
}

void LocalNotification_set_timeZone(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    SetText(self, text, &SetTimeZone);
}

void LocalNotification_set_userInfo(ScriptingObjectPtr self, ScriptingObjectPtr object)
{
    // The managed object goes through as it is; null is not filtered out here.
    SetUserInfo(Local(self), object);
}

std::int32_t LocalNotification_get_repeatCalendar(ScriptingObjectPtr self)
{
    return GetRepeatCalendar(Local(self));
}

std::int32_t LocalNotification_get_repeatInterval(ScriptingObjectPtr self)
{
    return GetRepeatInterval(Local(self));
}

std::int32_t RemoteNotification_get_hasAction(ScriptingObjectPtr self)
{
    return GetRemoteHasAction(Remote(self)) ? 1 : 0;
}

ScriptingObjectPtr RemoteNotification_get_userInfo(ScriptingObjectPtr self)
{
    return GetRemoteUserInfo(Remote(self));
}

std::int32_t RemoteNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self)
{
    return GetRemoteBadgeNumber(Remote(self));
}

ScriptingStringPtr RemoteNotification_get_alertBody(ScriptingObjectPtr self)
{
    return StringOrNull(GetRemoteAlertBody(Remote(self)));
}

ScriptingStringPtr RemoteNotification_get_soundName(ScriptingObjectPtr self)
{
    return StringOrNull(GetRemoteSoundName(Remote(self)));
}

// Same order as LocalNotification_Destroy: find, detach, tear down, delete. A second call finds no
// record and returns.
void RemoteNotification_Destroy(ScriptingObjectPtr self)
{
    auto* record = static_cast<RemoteNotificationRecord*>(GetCachedPtrFromScriptingObject(self));
    if (record == nullptr)
        return;
    SetCachedPtrOnScriptingObject(self, nullptr);
    RemoteNotificationDestroy(*record);
    delete record;
}

std::int32_t GameCenterPlatform_Internal_Authenticated()
{
    return GameCenterIsAuthenticated() ? 1 : 0;
}

std::int32_t GameCenterPlatform_Internal_Underage()
{
    return GameCenterIsUnderage() ? 1 : 0;
}

ScriptingStringPtr GameCenterPlatform_Internal_UserID()
{
    // There is no null case here or in the user name: an empty id comes back as an empty script
    // string, not as null.
    return NewScriptingString(GameCenterUserID().c_str());
}

ScriptingStringPtr GameCenterPlatform_Internal_UserName()
{
    return NewScriptingString(GameCenterUserName().c_str());
}

void GameCenterPlatform_Internal_Authenticate()
{
    GameCenterAuthenticate();
}

void GameCenterPlatform_Internal_LoadAchievementDescriptions()
{
    GameCenterLoadAchievementDescriptions();
}

void GameCenterPlatform_Internal_LoadAchievements()
{
    GameCenterLoadAchievements();
}

void GameCenterPlatform_Internal_LoadFriends()
{
    GameCenterLoadFriends();
}

void GameCenterPlatform_Internal_LoadScores(ScriptingStringPtr text)
{
    const std::optional<std::string> leaderboard = TextOf(text);
    GameCenterLoadScores(leaderboard ? leaderboard->c_str() : nullptr);
}

void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr array)
{
    // A null array becomes an empty list, so the request is still made, with no users in it.
    GameCenterLoadUsers(StringsOf(array));
}

void GameCenterPlatform_Internal_ReportProgress(ScriptingStringPtr identifier, double percent)
{
    const std::optional<std::string> id = TextOf(identifier);
    GameCenterReportProgress(id ? id->c_str() : nullptr, percent);
}

void GameCenterPlatform_Internal_ReportScore(std::int64_t score, ScriptingStringPtr leaderboard)
{
    const std::optional<std::string> id = TextOf(leaderboard);
    GameCenterReportScore(score, id ? id->c_str() : nullptr);
}

void GameCenterPlatform_Internal_ResetAllAchievements()
{
    GameCenterResetAllAchievements();
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    GameCenterShowAchievementsUI();
}

void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(std::int32_t value)
{
    GameCenterSetShowDefaultAchievementBanner(value != 0);
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    // No leaderboard is named and the time scope is fixed at 2; the specific variant below takes
    // both from the script.
    GameCenterShowLeaderboardUI(nullptr, 2);
}

void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboard, std::int32_t timeScope)
{
    const std::optional<std::string> id = TextOf(leaderboard);
    GameCenterShowLeaderboardUI(id ? id->c_str() : nullptr, timeScope);
}

ScriptingObjectPtr GameCenterPlatform_Internal_UserImage()
{
    return GameCenterUserImage();
}

std::int32_t GcLeaderboard_Loading(ScriptingObjectPtr self)
{
    return GameCenterLeaderboardIsLoading(&CompanionOf<GameCenterLeaderboardHolder>(self)) ? 1 : 0;
}

void GcLeaderboard_Dispose(ScriptingObjectPtr self)
{
    auto* holder = static_cast<GameCenterLeaderboardHolder*>(GetCachedPtrFromScriptingObject(self));
    if (holder == nullptr)
        return;
    SetCachedPtrOnScriptingObject(self, nullptr);
    // The holder is handed over rather than deleted here, unlike the notification companions, and
    // must not be used after this call.
    GameCenterLeaderboardDispose(holder);
}

// Starts a score query whose holder becomes the companion of self. Disposing first matters:
// storing the new holder over the old pointer would lose this object's reference to the earlier
// one.
void GcLeaderboard_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr category, std::int32_t from,
                                       std::int32_t count, ScriptingArrayPtr userIDs, std::int32_t playerScope,
                                       std::int32_t timeScope)
{
    // A new query lets the previous loader go.
    GcLeaderboard_Dispose(self);
    const std::optional<std::string> id = TextOf(category);
    const std::vector<std::string> players = StringsOf(userIDs);
    // A null userIDs is passed as nullptr, so the loader can tell it from an empty list; an array
    // holding just nulls arrives as an empty list. The id and players are locals, so their
    // pointers end with this function.
    GameCenterLeaderboardHolder* holder = GameCenterLeaderboardLoadScores(
        self, id ? id->c_str() : nullptr, from, count, userIDs != nullptr ? &players : nullptr, playerScope, timeScope);
    // Should the loader return null, the object is left without a companion and
    // GcLeaderboard_Loading raises until a later query stores one.
    SetCachedPtrOnScriptingObject(self, holder);
}
