/*
 * Answers game-service calls from a script that a test installs, with the whole kit held in the
 * static variables below. InstallScriptedGameKit resets that state and makes the local player, and
 * LoadGameKitBundle must then succeed before localPlayer() or a class lookup answers. A request
 * copies what it needs out of the script on the calling thread, applies any change to the store,
 * and hands a closure to GameKitCompletions or to GKLocalPlayer::complete. That last step runs the
 * closure at once or on the single completion thread, while held image closures wait for
 * ReleaseHeldImageCompletions.
 */
#include "Platform/Services/GameKit.h"

#include "Platform/Host/UIViewController.h"

#include <array>
#include <cstring>
#include <thread>

namespace
{
// The pointers themselves serve as the class values that GameKitClassFromString hands out, so a
// given name yields the same pointer on each lookup.
constexpr std::array<const char*, 9> kClassNames = {
    "GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
    "GKPlayer", "GKAchievementViewController", "GKGameCenterViewController", "GKLocalPlayer"};

std::unique_ptr<GKLocalPlayer> s_LocalPlayer;
bool s_BundleLoaded = false;
// At most one completion thread exists at a time. It has to be joined before it is assigned again
// or destroyed at exit, because std::thread terminates the program if it is still joinable.
std::thread s_Completion;
ScriptedGameKitContent s_Content;
// A log of reports as they were given, repeats included, whereas s_Achievements keeps one entry
// per identifier.
std::vector<GKAchievement> s_Reported;
std::vector<GKScore> s_ReportedScores;
// The kit's own store of the player's achievements.
GKAchievement::List s_Achievements;
std::vector<std::function<void()>> s_HeldImages;

// Completions build their error inside the closure and pass its address, so a handler that wants
// to keep the error must copy it.
NSError KitError(const char* text)
{
    NSError error;
    error.domain = NSString::stringWithUTF8String("GKErrorDomain").value_or(NSString());
    error.code = 2;
    error.localizedDescription = NSString::stringWithUTF8String(text).value_or(NSString());
    return error;
}
} // namespace

// Completions follow the local player's script: at once or on a thread.
struct GameKitCompletions
{
    // complete() is private to GKLocalPlayer, and the header befriends this struct by its global
    // name. That is why it sits between the two unnamed namespaces and not inside one.
    static void Run(std::function<void()> completion)
    {
        // With no kit installed the completion is dropped without being called.
        if (s_LocalPlayer == nullptr)
            return;
        s_LocalPlayer->complete(std::move(completion));
    }
    // Used by GKPlayer photos and achievement images. The local player's own photo goes straight
    // to complete() and is therefore not held.
    static void RunImage(std::function<void()> completion)
    {
        if (s_Content.holdImageCompletions)
            s_HeldImages.push_back(std::move(completion));
        else
            Run(std::move(completion));
    }
};

namespace
{
// Searches players before friends, and the first match wins. An entry without an id matches
// nothing, not even an empty string. The result points into s_Content, so use it before those
// lists change.
const ScriptedPlayer* FindPlayer(const std::string& id)
{
    for (const std::vector<ScriptedPlayer>* list : {&s_Content.players, &s_Content.friends})
        for (const ScriptedPlayer& player : *list)
            if (player.playerID == id)
                return &player;
    return nullptr;
}

// Returns the kit's own object, not a copy: writing through the result changes the store.
std::shared_ptr<GKAchievement> StoredAchievement(const std::string& identifier)
{
    for (const std::shared_ptr<GKAchievement>& stored : s_Achievements)
        if (stored->identifier == identifier)
            return stored;
    return nullptr;
}
} // namespace

// Installing a kit is not enough; this stays null until LoadGameKitBundle has succeeded.
GKLocalPlayer* GKLocalPlayer::localPlayer()
{
    return s_BundleLoaded ? s_LocalPlayer.get() : nullptr;
}

bool GKLocalPlayer::isAuthenticated() const
{
    return m_Script.authenticated;
}

std::optional<std::string> GKLocalPlayer::alias() const
{
    return m_Script.alias;
}

std::optional<std::string> GKLocalPlayer::playerID() const
{
    return m_Script.playerID;
}

bool GKLocalPlayer::isUnderage() const
{
    return m_Script.underage;
}

bool GKLocalPlayer::respondsToAuthenticateHandler() const
{
    return m_Script.hasAuthenticateHandler;
}

void GKLocalPlayer::complete(std::function<void()> completion)
{
    if (!m_Script.completeOnOtherThread)
    {
        completion();
        return;
    }
    // Joining the previous thread first keeps completions in order and leaves s_Completion free to
    // be assigned. The caller blocks here until the earlier completion has returned.
    WaitForGameKitCompletions();
    s_Completion = std::thread(std::move(completion));
}

void GKLocalPlayer::setAuthenticateHandler(AuthenticateHandler handler)
{
    // The handler is kept because it can run twice: now with a controller, and again from
    // finishSignIn with the outcome. Passing null still counts as an authentication but runs
    // nothing.
    m_Handler = std::move(handler);
    ++m_Authentications;
    if (m_Handler == nullptr)
        return;
    // The controller is handed over directly on the calling thread, even when the script asks for
    // completions on another one. A player already authenticated skips it and goes to
    // finishSignIn.
    if (m_Script.showsSignInController && !m_Script.authenticated)
    {
        m_Handler(std::make_shared<UIViewController>(), nullptr);
        return;
    }
    finishSignIn(m_Script.signInSucceeds);
}

void GKLocalPlayer::authenticateWithCompletionHandler(std::function<void(const NSError*)> completion)
{
    ++m_Authentications;
    // The state changes before the completion is scheduled, so isAuthenticated() already gives the
    // new answer while the completion is pending. The outcome is copied into the closure, so later
    // edits to the script don't alter it.
    m_Script.authenticated = m_Script.signInSucceeds;
    const bool signedIn = m_Script.authenticated;
    complete([completion = std::move(completion), signedIn] {
        const NSError error = KitError("The requested operation could not be completed.");
        completion(signedIn ? nullptr : &error);
    });
}

void GKLocalPlayer::finishSignIn(bool signedIn)
{
    m_Script.authenticated = signedIn;
    // The closure gets its own copy of the handler, so replacing m_Handler while a completion is
    // pending doesn't affect the one about to run.
    AuthenticateHandler handler = m_Handler;
    if (handler == nullptr)
        return;
    complete([handler, signedIn] {
        const NSError error = KitError("The requested operation could not be completed.");
        handler(nullptr, signedIn ? nullptr : &error);
    });
}

void GKLocalPlayer::loadPhotoForSize(int, PhotoHandler completion)
{
    // The photo is copied into the closure, and the handler receives a pointer to that copy, good
    // only during the call. Photo and error are scripted separately: a script with a photo and
    // photoFails set delivers both, and one with neither delivers two nulls.
    const std::optional<GKPhoto> photo = m_Script.photo;
    const bool fails = m_Script.photoFails;
    complete([completion = std::move(completion), photo, fails] {
        const NSError error = KitError("No photo.");
        completion(photo ? &*photo : nullptr, fails ? &error : nullptr);
    });
}

bool GKLocalPlayer::respondsToLoadFriendPlayers() const
{
    return s_Content.hasLoadFriendPlayers;
}

void GKLocalPlayer::loadFriendPlayers(std::function<void(const std::vector<GKPlayer>&, const NSError*)> completion)
{
    std::vector<GKPlayer> friends;
    for (const ScriptedPlayer& scripted : s_Content.friends)
        friends.emplace_back(scripted);
    complete([completion = std::move(completion), friends] { completion(friends, nullptr); });
}

void GKLocalPlayer::loadFriendsWithCompletionHandler(FriendIDsHandler completion)
{
    std::vector<std::string> ids;
    // Friends scripted without an id are left out, so this list can be shorter than the one
    // loadFriendPlayers gives.
    for (const ScriptedPlayer& scripted : s_Content.friends)
        if (scripted.playerID)
            ids.push_back(*scripted.playerID);
    complete([completion = std::move(completion), ids] { completion(ids, nullptr); });
}

void GKPlayer::loadPhotoForSize(int, GKLocalPlayer::PhotoHandler completion) const
{
    const std::optional<GKPhoto> photo = m_Script.photo;
    const bool fails = m_Script.photoFails;
    GameKitCompletions::RunImage([completion = std::move(completion), photo, fails] {
        const NSError error = KitError("No photo.");
        completion(photo ? &*photo : nullptr, fails ? &error : nullptr);
    });
}

void GKPlayer::loadPlayersForIdentifiers(const std::vector<std::string>& ids, PlayersHandler completion)
{
    std::vector<GKPlayer> found;
    // Results follow the order of ids. Unknown ids are skipped without an error, and an id asked
    // for twice is returned twice.
    for (const std::string& id : ids)
        if (const ScriptedPlayer* player = FindPlayer(id))
            found.emplace_back(*player);
    const bool fails = s_Content.playerLookupFails;
    GameKitCompletions::Run([completion = std::move(completion), found, fails] {
        const NSError error = KitError("Players could not be loaded.");
        completion(fails ? std::vector<GKPlayer>() : found, fails ? &error : nullptr);
    });
}

void GKAchievementDescription::loadImage(GKLocalPlayer::PhotoHandler completion) const
{
    const std::optional<GKPhoto> image = script.image;
    const bool fails = script.imageFails;
    GameKitCompletions::RunImage([completion = std::move(completion), image, fails] {
        const NSError error = KitError("No image.");
        completion(image ? &*image : nullptr, fails ? &error : nullptr);
    });
}

void GKAchievementDescription::loadAchievementDescriptions(
    std::function<void(const std::vector<GKAchievementDescription>&, const NSError*)> completion)
{
    std::vector<GKAchievementDescription> descriptions;
    for (const ScriptedAchievementDescription& scripted : s_Content.descriptions)
        descriptions.push_back(GKAchievementDescription{scripted});
    const bool fails = s_Content.descriptionsFail;
    GameKitCompletions::Run([completion = std::move(completion), descriptions, fails] {
        const NSError error = KitError("Descriptions could not be loaded.");
        completion(fails ? std::vector<GKAchievementDescription>() : descriptions, fails ? &error : nullptr);
    });
}

void GKAchievement::loadAchievements(std::function<void(const List&, const NSError*)> completion)
{
    const bool fails = s_Content.achievementsFail;
    List copies;
    // Hands out copies, so a caller that edits a loaded achievement leaves the store untouched
    // until it reports the change.
    for (const std::shared_ptr<GKAchievement>& stored : s_Achievements)
        copies.push_back(std::make_shared<GKAchievement>(*stored));
    GameKitCompletions::Run([completion = std::move(completion), copies, fails] {
        const NSError error = KitError("Achievements could not be loaded.");
        completion(fails ? List() : copies, fails ? &error : nullptr);
    });
}

void GKAchievement::reportAchievements(const List& achievements, std::function<void(const NSError*)> completion)
{
    const bool fails = s_Content.reportFails;
    // The store and the log are updated before the completion is scheduled; a scripted failure
    // leaves both as they were. Entries must not be null. Reporting one identifier at 50 and then
    // at 100 logs two reports but stores one achievement, now completed.
    if (!fails)
        for (const std::shared_ptr<GKAchievement>& achievement : achievements)
        {
            s_Reported.push_back(*achievement);
            std::shared_ptr<GKAchievement> stored = StoredAchievement(achievement->identifier);
            if (stored == nullptr)
                s_Achievements.push_back(stored = std::make_shared<GKAchievement>(*achievement));
            *stored = *achievement;
            // Derived from the percentage, overriding whatever flag the caller set: 99.9 stores
            // false, 100 stores true.
            stored->completed = achievement->percentComplete >= 100.0;
        }
    GameKitCompletions::Run([completion = std::move(completion), fails] {
        const NSError error = KitError("The report failed.");
        completion(fails ? &error : nullptr);
    });
}

void GKAchievement::resetAchievements(std::function<void(const NSError*)> completion)
{
    const bool fails = s_Content.resetFails;
    if (!fails)
        s_Achievements.clear();
    GameKitCompletions::Run([completion = std::move(completion), fails] {
        const NSError error = KitError("The reset failed.");
        completion(fails ? &error : nullptr);
    });
}

void GKScore::reportScores(const std::vector<GKScore>& scores, std::function<void(const NSError*)> completion)
{
    const bool fails = s_Content.scoreReportFails;
    if (!fails)
        s_ReportedScores.insert(s_ReportedScores.end(), scores.begin(), scores.end());
    GameKitCompletions::Run([completion = std::move(completion), fails] {
        const NSError error = KitError("The score report failed.");
        completion(fails ? &error : nullptr);
    });
}

void GKLeaderboard::loadScores(std::function<void(const std::vector<GKScore>&, const NSError*)> completion)
{
    std::vector<GKScore> scores;
    for (const ScriptedScore& scripted : s_Content.scores)
        if (scripted.leaderboard == identifier)
            scores.push_back(GKScore{scripted.leaderboard, scripted.value, scripted.date, scripted.formattedValue,
                                     scripted.playerID, scripted.rank});
    // Counts the scores of this leaderboard before the range is cut, so a caller can tell how many
    // there are in total.
    m_MaxRange = int(scores.size());
    m_Title = identifier;
    m_Local.reset();
    // Searched before the cut as well, so the local player's score is found even when it lies
    // outside the requested range. If several match, the last one is kept.
    if (const ScriptedLocalPlayer* local = GetScriptedLocalPlayer(); local != nullptr && local->playerID)
        for (const GKScore& score : scores)
            if (score.playerID == *local->playerID)
                m_Local = score;
    // rangeLocation counts from 1, and zero or less is treated as 1. With 5 scores, location 3 and
    // length 2, the first 2 are erased and the remaining 3 cut to 2, leaving the third and fourth.
    // A location past the end gives an empty list.
    const int first = rangeLocation > 0 ? rangeLocation - 1 : 0;
    if (first < int(scores.size()))
        scores.erase(scores.begin(), scores.begin() + first);
    else
        scores.clear();
    // A negative length means no upper cut, while 0 leaves nothing.
    if (rangeLength >= 0 && int(scores.size()) > rangeLength)
        scores.resize(std::size_t(rangeLength));
    const bool fails = s_Content.scoresFail;
    m_Loading = true;
    // The closure writes m_Loading through this, so the leaderboard must outlive its completion.
    GameKitCompletions::Run([this, completion = std::move(completion), scores, fails] {
        m_Loading = false;
        const NSError error = KitError("Scores could not be loaded.");
        completion(fails ? std::vector<GKScore>() : scores, fails ? &error : nullptr);
    });
}

ScriptedGameKitContent* GetScriptedGameKitContent()
{
    return s_LocalPlayer != nullptr ? &s_Content : nullptr;
}

const std::vector<GKAchievement>& GetReportedAchievements()
{
    return s_Reported;
}

const std::vector<GKScore>& GetReportedScores()
{
    return s_ReportedScores;
}

void ReleaseHeldImageCompletions(const std::vector<int>& order)
{
    std::vector<std::function<void()>> held;
    // Taking the list out first means a completion that requests another image adds to
    // s_HeldImages without disturbing the list being walked.
    held.swap(s_HeldImages);
    std::vector<bool> ran(held.size(), false);
    // Indices out of range and repeats are ignored. With three held and the order 2, 0, 2, 7, the
    // third runs, then the first; the second goes back to be held and can be released later.
    for (int index : order)
        if (index >= 0 && std::size_t(index) < held.size() && !ran[std::size_t(index)])
        {
            ran[std::size_t(index)] = true;
            GameKitCompletions::Run(held[std::size_t(index)]);
        }
    for (std::size_t i = 0; i < held.size(); ++i)
        if (!ran[i])
            s_HeldImages.push_back(std::move(held[i]));
}

int HeldImageCompletionCount()
{
    return int(s_HeldImages.size());
}

void InstallScriptedGameKit(const ScriptedLocalPlayer* player)
{
    // A completion still running could read the state cleared below, so it is joined first.
    WaitForGameKitCompletions();
    s_Content = ScriptedGameKitContent{};
    s_Reported.clear();
    s_ReportedScores.clear();
    s_Achievements.clear();
    s_HeldImages.clear();
    if (player == nullptr)
    {
        s_LocalPlayer.reset();
        s_BundleLoaded = false;
        return;
    }
    // This destroys the previous player, so pointers obtained earlier from localPlayer() or
    // GetScriptedLocalPlayer() are no longer valid. s_BundleLoaded keeps its value: a bundle
    // loaded before a reinstall stays loaded.
    s_LocalPlayer.reset(new GKLocalPlayer());
    s_LocalPlayer->m_Script = *player;
}

ScriptedLocalPlayer* GetScriptedLocalPlayer()
{
    return s_LocalPlayer != nullptr ? &s_LocalPlayer->m_Script : nullptr;
}

void WaitForGameKitCompletions()
{
    if (s_Completion.joinable())
        s_Completion.join();
}

bool LoadGameKitBundle(const char* path)
{
    // The path must match exactly. A failed attempt also clears the flag, so asking for another
    // path after a successful load makes localPlayer() null again.
    s_BundleLoaded = s_LocalPlayer != nullptr && path != nullptr &&
                     std::strcmp(path, "/System/Library/Frameworks/GameKit.framework") == 0;
    return s_BundleLoaded;
}

const void* GameKitClassFromString(const char* name)
{
    if (!s_BundleLoaded || name == nullptr)
        return nullptr;
    for (const char* known : kClassNames)
        if (std::strcmp(known, name) == 0)
            return known;
    return nullptr;
}
