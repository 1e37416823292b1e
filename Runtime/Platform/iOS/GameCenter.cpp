/*
 * Connects scripts to the platform's GameKit. Script-side calls start GameKit requests, and the
 * answers return as calls to named methods of the script class m_GameCenterPlatform. Records and
 * images are handed over directly, while many closing results go through a locked queue that
 * GameCenterDeliverPendingCallback empties one entry per call. GetGameCenter creates the shared
 * state on first use and checks whether GameKit can be loaded. ResetGameCenter waits for running
 * completions before it drops that state, the queue, the class table and the achievement cache.
 * Completions may run off the main thread, so script calls attach the thread first.
 */
#include "Runtime/Platform/iOS/GameCenter.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/Services/GameKit.h"
#include "Platform/Services/ViewPresentation.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/Texture2D.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <memory>
#include <string>
#include <utility>

namespace
{
constexpr const char* kGameKitBundle = "/System/Library/Frameworks/GameKit.framework";
// The position of a name here is the position of its class in GameKitClasses, so both are filled
// and read with one index. GetGameKitClass answers null for a name that is not in this list.
constexpr const char* kClassNames[] = {
    "GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
    "GKPlayer", "GKAchievementViewController", "GKGameCenterViewController", "GKLocalPlayer"};
// Width and height of the texture used where a player has no photo. It is created without image
// data, so only the size is set.
constexpr int kPlaceholderSide = 76;

// Result of the one attempt to load GameKit. An entry stays null when the bundle did not load or
// the class was not found in it.
struct GameKitClasses
{
    // Set before the bundle is opened, so a failed load is not tried again until ResetGameCenter
    // replaces the whole struct.
    bool attempted = false;
    const void* classes[std::size(kClassNames)] = {};
};
GameKitClasses s_Kit;

// Made by the first GetGameCenter call. References returned by that function end when
// ResetGameCenter runs.
std::unique_ptr<GameCenterState> s_State;
// Taken when the state is first created and kept across ResetGameCenter. While it is null,
// ForeignThreadScope attaches nothing.
ScriptingDomainPtr s_Domain = nullptr;
// Whether the sign-in controller is on screen (focus went to it).
bool s_SignInShown = false;
// Identifier to the platform's achievement; absent until the first load.
std::unique_ptr<std::map<std::string, std::shared_ptr<GKAchievement>>> s_AchievementCache;
// Copied into an achievement each time its progress is reported, so a change reaches the following
// reports and not those already sent.
bool s_ShowCompletionBanner = false;
// Each view is blocked from opening twice by its own flag. Closing clears both, because one
// controller class shows both views.
bool s_AchievementsViewShown = false;
bool s_LeaderboardViewShown = false;

// One script call waiting for GameCenterDeliverPendingCallback.
struct PendingCallback
{
    // An own copy of the name, so the queue does not depend on how long the caller's text lives.
    std::string method;
    // kGameCenterNoArgument marks a method that is called without an argument; other values are
    // passed on as the integer.
    std::int32_t value;
};
// Guards the queue alone and is held just long enough to add, take or clear entries, not during a
// script call.
Mutex s_QueueMutex;
std::deque<PendingCallback> s_Queue GUARDED_BY(s_QueueMutex);

// A foreign thread is attached to the managed runtime for one call.
class ForeignThreadScope
{
public:
    // The decision is made once and kept in m_Attached, so the destructor detaches only what this
    // object attached. The main thread is left as it is.
    ForeignThreadScope() : m_Attached(!CurrentThread::IsMainThread() && s_Domain != nullptr)
    {
        if (m_Attached)
            AttachCurrentThreadToScripting(s_Domain);
    }
    ~ForeignThreadScope()
    {
        if (m_Attached)
            DetachCurrentThreadFromScripting();
    }
    // A copy would detach the same thread a second time.
    ForeignThreadScope(const ForeignThreadScope&) = delete;
    ForeignThreadScope& operator=(const ForeignThreadScope&) = delete;

private:
    bool m_Attached;
};

// Common path of the InvokeGameCenterCallback overloads. Without the script class the call is
// dropped silently.
template <class AddArguments>
void Invoke(const char* method, AddArguments addArguments)
{
    ScriptingClassPtr klass = GetCoreScriptingClasses().m_GameCenterPlatform;
    if (klass == nullptr)
        return;
    // Declared before the invocation, so the thread is attached before the invocation is built and
    // stays attached until after it is destroyed.
    ForeignThreadScope attached;
    ScriptingInvocation invocation(klass, method);
    addArguments(invocation.m_Arguments);
    invocation.InvokeDefault();
}

// Null text becomes an empty script string, so the record makers accept null for their text
// arguments.
ScriptingStringPtr StringOrEmpty(const char* text)
{
    return NewScriptingString(text != nullptr ? text : "");
}

// Checks the class before asking for the player, so without GameKit the answer is null. Callers
// must test it unless they have already found the player authenticated.
GKLocalPlayer* LocalPlayer()
{
    return GetGameKitClass("GKLocalPlayer") != nullptr ? GKLocalPlayer::localPlayer() : nullptr;
}

// Null means that either the object or its pixel storage could not be made, so callers need a
// single test.
Texture2D* MakeTexture(int width, int height)
{
    Texture2D* texture = CreateTexture2DObject(AwakeFromLoadMode::Created, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, TextureFormat::ARGB32, 0, 1, -1, nullptr))
        return nullptr;
    return texture;
}

// The local player's photo (or, without one, the placeholder) becomes the
// kept image; sign-in then reports 1.
void KeepPhotoAndReport(const GKPhoto* photo, const NSError*)
{
    Texture2D* texture = photo != nullptr ? CreateTextureFromImage(photo->width, photo->height, photo->png.data(),
                                                                   std::uint32_t(photo->png.size()))
                                          : CreateTextureFromImage(kPlaceholderSide, kPlaceholderSide, nullptr, 0);
    // Kept as an instance ID and not as a pointer, so GameCenterUserImage can notice that the
    // texture is gone. 0 means there is no image.
    GetGameCenter().localUserImage = texture != nullptr ? texture->GetInstanceID() : 0;
    // Queued after the image is stored, so a script that hears of the sign-in can already ask for
    // the picture. A missing photo does not turn the sign-in into a failure.
    QueueGameCenterCallback("AuthenticateCallbackWrapper", 1);
}

// A success is reported only once the photo request has ended, through KeepPhotoAndReport. A
// failure has nothing to wait for and queues 0 here.
void AfterSignIn(GKLocalPlayer& player)
{
    if (player.isAuthenticated())
        player.loadPhotoForSize(0, &KeepPhotoAndReport);
    else
        QueueGameCenterCallback("AuthenticateCallbackWrapper", 0);
}
} // namespace

// The image is passed through as given; only the texts become new script strings.
GameCenterUserRecord MakeGameCenterUserRecord(const char* alias, const char* playerID, bool isFriend,
                                              ScriptingObjectPtr image)
{
    GameCenterUserRecord record{};
    record.alias = StringOrEmpty(alias);
    record.playerID = StringOrEmpty(playerID);
    record.isFriend = isFriend ? 1 : 0;
    record.image = image;
    return record;
}

GcAchievementDescriptionRecord MakeAchievementDescriptionRecord(const char* identifier, const char* title,
                                                                const char* achieved, const char* unachieved,
                                                                bool hidden, int maximumPoints)
{
    GcAchievementDescriptionRecord record{};
    record.identifier = StringOrEmpty(identifier);
    record.title = StringOrEmpty(title);
    // The picture is loaded separately and arrives later through SetAchievementDescriptionImage,
    // under the same index as this record.
    record.image = nullptr;
    record.achievedDescription = StringOrEmpty(achieved);
    record.unachievedDescription = StringOrEmpty(unachieved);
    record.hidden = hidden ? 1 : 0;
    record.maximumPoints = maximumPoints;
    return record;
}

GcAchievementRecord MakeAchievementRecord(const char* identifier, double percent, bool completed, bool hidden,
                                          double lastReportedSeconds)
{
    GcAchievementRecord record{};
    record.identifier = StringOrEmpty(identifier);
    record.percentComplete = percent;
    record.completed = completed ? 1 : 0;
    record.hidden = hidden ? 1 : 0;
    // The fraction of a second is dropped: 1.9 becomes 1.
    record.lastReportedDate = std::int32_t(lastReportedSeconds);
    return record;
}

GcScoreRecord MakeScoreRecord(const char* leaderboard, std::int64_t value, double dateSeconds,
                              const char* formattedValue, const char* playerID, int rank)
{
    GcScoreRecord record{};
    record.leaderboardIdentifier = StringOrEmpty(leaderboard);
    // Both halves: a score beyond 32 bits reaches scripts whole.
    const std::uint64_t bits = std::uint64_t(value);
    // For example, 5000000000 splits into a low half of 705032704 and a high half of 1, as 1 *
    // 4294967296 + 705032704 gives it back. A value of -1 gives -1 in both halves.
    record.valueLow = std::int32_t(std::uint32_t(bits & 0xFFFFFFFFu));
    record.valueHigh = std::int32_t(std::uint32_t(bits >> 32));
    record.date = std::int32_t(dateSeconds);
    record.formattedValue = StringOrEmpty(formattedValue);
    record.playerID = StringOrEmpty(playerID);
    record.rank = rank;
    return record;
}

// Fills the class table once. Later calls return at the first test, whether the first one
// succeeded or not.
void LoadGameKit()
{
    if (s_Kit.attempted)
        return;
    s_Kit.attempted = true;
    // On failure the table stays all null, which makes GetGameCenter record GameKit as
    // unavailable.
    if (!LoadGameKitBundle(kGameKitBundle))
        return;
    for (std::size_t i = 0; i < std::size(kClassNames); ++i)
        s_Kit.classes[i] = GameKitClassFromString(kClassNames[i]);
}

// Loads GameKit on the first request for a listed class, so callers need no separate start-up
// step.
const void* GetGameKitClass(const char* name)
{
    for (std::size_t i = 0; i < std::size(kClassNames); ++i)
        if (std::strcmp(kClassNames[i], name) == 0)
        {
            // A null entry means either not loaded yet or not present. In the second case
            // LoadGameKit returns at once, so asking again is cheap.
            if (s_Kit.classes[i] == nullptr)
                LoadGameKit();
            return s_Kit.classes[i];
        }
    return nullptr;
}

GameCenterState& GetGameCenter()
{
    if (s_State == nullptr)
    {
        s_State = std::make_unique<GameCenterState>();
        if (s_Domain == nullptr)
            s_Domain = GetScriptingDomain();
        // Decided when the state is created and not looked up again until ResetGameCenter. The
        // sign-in and user queries rely on it before they touch the local player.
        s_State->available = GetGameKitClass("GKLocalPlayer") != nullptr;
    }
    return *s_State;
}

void InvokeGameCenterCallback(const char* method)
{
    Invoke(method, [](InvocationArguments&) {});
}

void InvokeGameCenterCallback(const char* method, std::int32_t value)
{
    Invoke(method, [value](InvocationArguments& arguments) { arguments.AddInt(value); });
}

// The record has to stay valid until this call returns, so callers can pass the address of a local
// variable. The index tells the script which slot to fill.
void InvokeGameCenterCallback(const char* method, void* record, std::int32_t index)
{
    // The script method takes the record by value: it is read from here.
    Invoke(method, [record, index](InvocationArguments& arguments) {
        arguments.AddValueReference(record);
        arguments.AddInt(index);
    });
}

void InvokeGameCenterCallback(const char* method, ScriptingObjectPtr object)
{
    Invoke(method, [object](InvocationArguments& arguments) { arguments.AddObject(object); });
}

void InvokeGameCenterCallback(const char* method, ScriptingObjectPtr object, std::int32_t index)
{
    Invoke(method, [object, index](InvocationArguments& arguments) {
        arguments.AddObject(object);
        arguments.AddInt(index);
    });
}

// Takes the lock itself, so completions on other threads can call it. The script hears nothing
// until GameCenterDeliverPendingCallback reaches the entry.
void QueueGameCenterCallback(const char* method, std::int32_t value)
{
    Mutex::AutoLock lock(s_QueueMutex);
    s_Queue.push_back(PendingCallback{method, value});
}

// Delivers the oldest entry and no more: with three queued callbacks, three calls are needed. An
// empty queue does nothing.
void GameCenterDeliverPendingCallback()
{
    PendingCallback next;
    {
        Mutex::AutoLock lock(s_QueueMutex);
        if (s_Queue.empty())
            return;
        next = std::move(s_Queue.front());
        s_Queue.pop_front();
    }
    // Called outside the lock: a script answering may queue the next one.
    if (next.value == kGameCenterNoArgument)
        InvokeGameCenterCallback(next.method.c_str());
    else
        InvokeGameCenterCallback(next.method.c_str(), next.value);
}

void ResetGameCenter()
{
    // Has to come first: a completion that ran after the clearing below could queue a callback
    // again or recreate the state through GetGameCenter.
    WaitForGameKitCompletions();
    {
        Mutex::AutoLock lock(s_QueueMutex);
        s_Queue.clear();
    }
    s_State.reset();
    // Clearing the attempted flag as well lets the next class lookup try the bundle again.
    s_Kit = GameKitClasses{};
    s_SignInShown = false;
    s_AchievementCache.reset();
    s_ShowCompletionBanner = false;
    s_AchievementsViewShown = s_LeaderboardViewShown = false;
}

// Answers through AuthenticateCallbackWrapper with 1 or 0. Results known right away are sent
// directly; those that depend on GameKit are queued by AfterSignIn.
void GameCenterAuthenticate()
{
    GameCenterState& state = GetGameCenter();
    GKLocalPlayer* player = state.available ? LocalPlayer() : nullptr;
    if (player == nullptr)
    {
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", 0);
        return;
    }
    if (player->isAuthenticated())
    {
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", 1);
        return;
    }
    // Without support for a handler, the older call with a single completion is used, and GameKit
    // handles its own sign-in view.
    if (!player->respondsToAuthenticateHandler())
    {
        player->authenticateWithCompletionHandler([player](const NSError*) { AfterSignIn(*player); });
        return;
    }
    player->setAuthenticateHandler([player](std::shared_ptr<UIViewController> controller, const NSError*) {
        // A controller means GameKit wants the player to sign in. That is not a result yet, so
        // nothing is reported; the handler runs again without a controller when the view is done.
        if (controller != nullptr)
        {
            if (ViewPresenter* presenter = GetRootViewPresenter())
                presenter->presentViewController(PresentedController{"GKAuthenticateViewController", {}}, true);
            s_SignInShown = true;
            SendApplicationFocus(false);
            return;
        }
        // Focus is given back only if it was taken above. A player who is signed in without seeing
        // a view causes no focus change.
        if (s_SignInShown)
        {
            SendApplicationFocus(true);
            s_SignInShown = false;
        }
        AfterSignIn(*player);
    });
}

bool GameCenterIsAuthenticated()
{
    GKLocalPlayer* player = GetGameCenter().available ? LocalPlayer() : nullptr;
    return player != nullptr && player->isAuthenticated();
}

// Empty without GameKit or when the player has no alias. It does not test whether the player is
// signed in.
std::string GameCenterUserName()
{
    GKLocalPlayer* player = GetGameCenter().available ? LocalPlayer() : nullptr;
    return player != nullptr ? player->alias().value_or(std::string()) : std::string();
}

std::string GameCenterUserID()
{
    GKLocalPlayer* player = GetGameCenter().available ? LocalPlayer() : nullptr;
    return player != nullptr ? player->playerID().value_or(std::string()) : std::string();
}

bool GameCenterIsUnderage()
{
    GKLocalPlayer* player = GetGameCenter().available ? LocalPlayer() : nullptr;
    return player != nullptr && player->isUnderage();
}

// The kept image is used only while the player is signed in and the texture still exists.
// Otherwise a new placeholder is made and its ID replaces the kept one.
ScriptingObjectPtr GameCenterUserImage()
{
    GameCenterState& state = GetGameCenter();
    if (GameCenterIsAuthenticated())
        if (Object* kept = state.localUserImage != 0 ? DereferenceInstanceID(state.localUserImage) : nullptr)
            return kept->GetCachedScriptingObject();
    Texture2D* placeholder = CreateTextureFromImage(kPlaceholderSide, kPlaceholderSide, nullptr, 0);
    state.localUserImage = placeholder != nullptr ? placeholder->GetInstanceID() : 0;
    return placeholder != nullptr ? placeholder->GetCachedScriptingObject() : nullptr;
}

namespace
{
// Progress of one user or friends load. The photo completions share it, and it is freed with the
// last of them.
struct UserRequest
{
    // Selects the script methods for the photos and for the closing callback.
    bool friends;
    // Completions of this request alone: overlapping requests each end.
    std::atomic<int> completed{0};
    // Set before the first photo request starts, because a completion compares its count with it.
    int total = 0;
};

// Closes a users or friends load. ProcessUsers queues it after the records and images have been
// handed over directly, so the script hears it last.
void QueueFinalUsersCallback(bool friends)
{
    if (friends)
        QueueGameCenterCallback("TriggerFriendsCallbackWrapper", 1);
    else
        QueueGameCenterCallback("TriggerUsersCallbackWrapper");
}

Texture2D* TextureOfPhoto(const GKPhoto* photo, const NSError* error)
{
    // A failed request still delivers an image: the photo if one came, else
    // the placeholder.
    (void)error;
    if (photo != nullptr)
        return CreateTextureFromImage(photo->width, photo->height, photo->png.data(), std::uint32_t(photo->png.size()));
    return CreateTextureFromImage(kPlaceholderSide, kPlaceholderSide, nullptr, 0);
}

// The script first gets the count, then one record per player with a placeholder image, then each
// photo as it arrives. With three players the third finished photo sees fetch_add return 2, and 2
// + 1 equals the total, so it alone queues the closing callback.
void ProcessUsers(const std::vector<GKPlayer>& players, bool friends,
                  const std::function<bool(const GKPlayer&)>& isFriend)
{
    const int count = int(players.size());
    InvokeGameCenterCallback(friends ? "ClearFriends" : "ClearUsers", count);
    auto request = std::make_shared<UserRequest>();
    request->friends = friends;
    request->total = count;
    for (int i = 0; i < count; ++i)
    {
        const GKPlayer& player = players[std::size_t(i)];
        const std::string alias = player.alias().value_or(std::string());
        const std::string id = player.playerID().value_or(std::string());
        GameCenterUserRecord record =
            MakeGameCenterUserRecord(alias.c_str(), id.c_str(), isFriend(player), PlaceholderUserImage());
        InvokeGameCenterCallback(friends ? "SetFriends" : "SetUser", &record, i);
        // Captures the index and the shared request, not the player, whose list may be gone when
        // the photo arrives. Photos can finish in a different order, so the index is what ties
        // each to its record.
        player.loadPhotoForSize(0, [request, i](const GKPhoto* photo, const NSError* error) {
            Texture2D* texture = TextureOfPhoto(photo, error);
            InvokeGameCenterCallback(request->friends ? "SetFriendImage" : "SetUserImage",
                                     texture != nullptr ? texture->GetCachedScriptingObject() : nullptr, i);
            // Counted after the image was handed over, and atomically, so exactly one completion
            // sees the total even when several end at once.
            if (request->completed.fetch_add(1) + 1 == request->total)
                QueueFinalUsersCallback(request->friends);
        });
    }
    // Without players no photo completion runs, so the closing callback has to be queued here.
    if (count == 0)
        QueueFinalUsersCallback(friends);
}

// Turns identifiers into players and passes them to ProcessUsers. An empty list or an error skips
// the records, and the script still gets its closing callback.
void LoadUserIDs(const std::vector<std::string>& ids, bool friends)
{
    if (ids.empty())
    {
        QueueFinalUsersCallback(friends);
        return;
    }
    GKPlayer::loadPlayersForIdentifiers(ids, [friends](const std::vector<GKPlayer>& players, const NSError* error) {
        if (error != nullptr)
        {
            QueueFinalUsersCallback(friends);
            return;
        }
        // These identifiers came from the friends list, so each player counts as a friend without
        // a lookup.
        if (friends)
        {
            ProcessUsers(players, true, [](const GKPlayer&) { return true; });
            return;
        }
        GKLocalPlayer* local = LocalPlayer();
        // Where GameKit can list friend players, friendship is decided by comparing identifiers.
        // Otherwise each player's own isFriend answer is used.
        if (local != nullptr && local->respondsToLoadFriendPlayers())
        {
            // The players are captured by copy, because the list passed to the outer completion
            // may end before this one runs. If no friends come back, the users are still
            // delivered, marked as not friends.
            local->loadFriendPlayers([players](const std::vector<GKPlayer>& friendPlayers, const NSError*) {
                std::set<std::string> friendIDs;
                for (const GKPlayer& friendPlayer : friendPlayers)
                    if (friendPlayer.playerID())
                        friendIDs.insert(*friendPlayer.playerID());
                ProcessUsers(players, false, [friendIDs](const GKPlayer& player) {
                    return player.playerID() && friendIDs.count(*player.playerID()) != 0;
                });
            });
            return;
        }
        ProcessUsers(players, false, [](const GKPlayer& player) { return player.isFriend(); });
    });
}
} // namespace

void GameCenterLoadFriends()
{
    if (!GameCenterIsAuthenticated())
    {
        InvokeGameCenterCallback("FriendsCallbackWrapper", 0);
        return;
    }
    // Not null here: GameCenterIsAuthenticated has just found the same player signed in.
    GKLocalPlayer* local = LocalPlayer();
    if (local->respondsToLoadFriendPlayers())
    {
        local->loadFriendPlayers([](const std::vector<GKPlayer>& players, const NSError*) {
            ProcessUsers(players, true, [](const GKPlayer&) { return true; });
        });
        return;
    }
    // This call yields only identifiers, so LoadUserIDs has to fetch the players in a second
    // request.
    local->loadFriendsWithCompletionHandler(
        [](const std::vector<std::string>& ids, const NSError*) { LoadUserIDs(ids, true); });
}

void GameCenterLoadUsers(const std::vector<std::string>& playerIDs)
{
    LoadUserIDs(playerIDs, false);
}

namespace
{
// Counts finished image loads of one description query, failed ones included, so a missing picture
// cannot hold back the closing callback.
struct ImageRequest
{
    std::atomic<int> completed{0};
    int total = 0;
};


// The format may hold one to four %s and no other conversions; snprintf ignores arguments left
// over. Text beyond 1023 characters is cut off.
void LogGameCenter(const char* format, const std::string& a, const std::string& b = {}, const std::string& c = {},
                   const std::string& d = {})
{
    char text[1024];
    std::snprintf(text, sizeof(text), format, a.c_str(), b.c_str(), c.c_str(), d.c_str());
    ReportLogEntry(text, 0, __FILE__, __LINE__, kLogModeLog, 0);
}

std::string ErrorText(const NSError* error)
{
    return error != nullptr ? error->description() : std::string();
}

// Null when the script class is missing. Callers then skip copying the records but still make
// their callback, with a null array.
ScriptingArrayPtr NewRecordArray(ScriptingClassPtr elementClass, int elementSize, int count)
{
    return elementClass != nullptr ? NewScriptingArray(elementClass, elementSize, count) : nullptr;
}

void ReportSingleAchievement(const std::shared_ptr<GKAchievement>& achievement)
{
    GKAchievement::reportAchievements({achievement}, [](const NSError* error) {
        QueueGameCenterCallback("ProgressCallbackWrapper", error == nullptr ? 1 : 0);
    });
}

// Needs the cache to exist; GameCenterReportProgress makes sure of it. The cache decides whether a
// report is sent at all.
void ReportProgressWithCache(const std::string& identifier, double percent)
{
    auto& cache = *s_AchievementCache;
    auto found = cache.find(identifier);
    if (found == cache.end())
    {
        // An identifier not in the cache is added and reported whatever its percentage, even 0, as
        // there is no earlier progress to compare with.
        auto made = std::make_shared<GKAchievement>();
        made->identifier = identifier;
        made->percentComplete = percent;
        made->showsCompletionBanner = s_ShowCompletionBanner;
        cache[identifier] = made;
        ReportSingleAchievement(made);
        return;
    }
    GKAchievement& cached = *found->second;
    // Progress never goes down, and a completed achievement stays as it is.
    const bool report = cached.percentComplete < 100.0 && percent > cached.percentComplete;
    cached.showsCompletionBanner = s_ShowCompletionBanner;
    // With 40 percent cached, 60 is sent, while 40 or 30 is answered with 0 and causes no request.
    // At 100 nothing more is sent.
    if (!report)
    {
        QueueGameCenterCallback("ProgressCallbackWrapper", 0);
        return;
    }
    // The cached object itself is what gets reported, so its percentage has to be raised before
    // the call.
    cached.percentComplete = percent;
    ReportSingleAchievement(found->second);
}

// Replaces the whole cache. The entries share their objects with the given list, and if an
// identifier appears twice the later one is kept.
void FillCache(const GKAchievement::List& achievements)
{
    s_AchievementCache = std::make_unique<std::map<std::string, std::shared_ptr<GKAchievement>>>();
    for (const std::shared_ptr<GKAchievement>& achievement : achievements)
        (*s_AchievementCache)[achievement->identifier] = achievement;
}

GcScoreRecord RecordOf(const GKScore& score)
{
    return MakeScoreRecord(score.leaderboardIdentifier.c_str(), score.value, score.date, score.formattedValue.c_str(),
                           score.playerID.c_str(), score.rank);
}

// Both queries end here; a script leaderboard gets its scores, else the
// plain query's callback does.
void ScoresLoaded(GKLeaderboard& leaderboard, const std::vector<GKScore>& scores, const NSError* error,
                  ScriptingObjectPtr scriptLeaderboard)
{
    // The array and the setter calls below are made outside Invoke, so the thread has to be
    // attached for the whole function.
    ForeignThreadScope attached;
    // An error gives a count of 0, so a plain query receives an empty array and not stale or
    // partial scores.
    const int count = error != nullptr ? 0 : int(scores.size());
    ScriptingArrayPtr array =
        NewRecordArray(GetCoreScriptingClasses().m_GcScoreData, int(sizeof(GcScoreRecord)), count);
    if (error != nullptr)
    {
        LogGameCenter("Failed to load scores %s\n", ErrorText(error));
        if (scriptLeaderboard != nullptr)
            QueueGameCenterCallback("LeaderboardCallbackWrapper", 0);
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            const GKScore& score = scores[std::size_t(i)];
            LogGameCenter("Nr %s: %s - %s - %s\n", std::to_string(i), score.playerID, score.formattedValue,
                          std::to_string(std::int64_t(score.date)));
            const GcScoreRecord record = RecordOf(score);
            // The record is copied as raw bytes, so GcScoreRecord must have the same layout and
            // size as the script class's elements.
            if (array != nullptr)
                std::memcpy(ScriptingArrayElementAddress(array, i, int(sizeof(record))), &record, sizeof(record));
        }
    }
    // The plain query has a single callback for success and failure; after an error it carries the
    // empty array.
    if (scriptLeaderboard == nullptr)
    {
        InvokeGameCenterCallback("ScoreLoaderCallbackWrapper", reinterpret_cast<ScriptingObjectPtr>(array));
        return;
    }
    // The failure was already queued above, and the script's leaderboard keeps the values it had.
    if (error != nullptr)
        return;
    ScriptingClassPtr klass = GetScriptingObjectClass(scriptLeaderboard);
    {
        ScriptingInvocation setScores(scriptLeaderboard, ScriptingMethod(ScriptingFindMethod(klass, "SetScores", 1)));
        setScores.m_Arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
        setScores.InvokeDefault();
    }
    // The local player may have no score on this board; SetLocalScore is then not called.
    if (leaderboard.localPlayerScore())
    {
        GcScoreRecord local = RecordOf(*leaderboard.localPlayerScore());
        ScriptingInvocation setLocal(scriptLeaderboard, ScriptingMethod(ScriptingFindMethod(klass, "SetLocalScore", 1)));
        // Passed by reference, so the local record has to outlive the invocation, which it does in
        // this block.
        setLocal.m_Arguments.AddValueReference(&local);
        setLocal.InvokeDefault();
    }
    {
        ScriptingInvocation setMaxRange(scriptLeaderboard,
                                        ScriptingMethod(ScriptingFindMethod(klass, "SetMaxRange", 1)));
        setMaxRange.m_Arguments.AddInt(leaderboard.maxRange());
        setMaxRange.InvokeDefault();
    }
    {
        ScriptingInvocation setTitle(scriptLeaderboard, ScriptingMethod(ScriptingFindMethod(klass, "SetTitle", 1)));
        setTitle.m_Arguments.AddString(leaderboard.title().c_str());
        setTitle.InvokeDefault();
    }
    // Queued after all setters have run, so the script finds the leaderboard filled when it hears
    // of the success.
    QueueGameCenterCallback("LeaderboardCallbackWrapper", 1);
}
} // namespace

void GameCenterLoadAchievementDescriptions()
{
    GKAchievementDescription::loadAchievementDescriptions(
        [](const std::vector<GKAchievementDescription>& descriptions, const NSError* error) {
            if (error != nullptr)
            {
                LogGameCenter("Failed to load achievement descriptions %s\n", ErrorText(error));
                // Both calls are queued, and the queue keeps their order, so the script's list is
                // emptied before the load is declared finished.
                QueueGameCenterCallback("ClearAchievementDescriptions", 0);
                QueueGameCenterCallback("TriggerAchievementDescriptionCallback");
                return;
            }
            const int count = int(descriptions.size());
            // Called directly and before the records, so the script knows the count before the
            // first index arrives.
            InvokeGameCenterCallback("ClearAchievementDescriptions", count);
            auto request = std::make_shared<ImageRequest>();
            request->total = count;
            for (int i = 0; i < count; ++i)
            {
                const ScriptedAchievementDescription& d = descriptions[std::size_t(i)].script;
                GcAchievementDescriptionRecord record =
                    MakeAchievementDescriptionRecord(d.identifier.c_str(), d.title.c_str(), d.achievedDescription.c_str(),
                                                     d.unachievedDescription.c_str(), d.hidden, d.maximumPoints);
                InvokeGameCenterCallback("SetAchievementDescription", &record, i);
                descriptions[std::size_t(i)].loadImage([request, i](const GKPhoto* image, const NSError* imageError) {
                    // A failed picture leaves the description without one, but the load is still
                    // counted below.
                    if (image != nullptr && imageError == nullptr)
                        if (Texture2D* texture = CreateTextureFromImage(image->width, image->height, image->png.data(),
                                                                        std::uint32_t(image->png.size())))
                            InvokeGameCenterCallback("SetAchievementDescriptionImage",
                                                     texture->GetCachedScriptingObject(), i);
                    if (request->completed.fetch_add(1) + 1 == request->total)
                        QueueGameCenterCallback("TriggerAchievementDescriptionCallback");
                });
            }
            // With no descriptions there is no image completion to queue the closing callback.
            if (count == 0)
                QueueGameCenterCallback("TriggerAchievementDescriptionCallback");
        });
}

void GameCenterLoadAchievements()
{
    GKAchievement::loadAchievements([](const GKAchievement::List& achievements, const NSError* error) {
        ScriptingClassPtr element = GetCoreScriptingClasses().m_GcAchievementData;
        if (error != nullptr)
        {
            LogGameCenter("Failed to load achievements %s\n", ErrorText(error));
            // The script gets an empty array on failure, and an achievement cache from an earlier
            // load is left alone.
            InvokeGameCenterCallback("AchievementCallbackWrapper", reinterpret_cast<ScriptingObjectPtr>(
                                                                       NewRecordArray(element, 32, 0)));
            return;
        }
        const int count = int(achievements.size());
        ScriptingArrayPtr array = NewRecordArray(element, int(sizeof(GcAchievementRecord)), count);
        // Filled before the script is called, so progress reported from within the callback
        // already goes through the cache.
        FillCache(achievements);
        for (int i = 0; i < count; ++i)
        {
            const GKAchievement& a = *achievements[std::size_t(i)];
            LogGameCenter("Nr %s: %s - %s - %s\n", std::to_string(i), a.identifier, std::to_string(a.completed ? 1 : 0),
                          std::to_string(std::int64_t(a.lastReportedDate)));
            const GcAchievementRecord record =
                MakeAchievementRecord(a.identifier.c_str(), a.percentComplete, a.completed, a.hidden, a.lastReportedDate);
            if (array != nullptr)
                std::memcpy(ScriptingArrayElementAddress(array, i, int(sizeof(record))), &record, sizeof(record));
        }
        InvokeGameCenterCallback("AchievementCallbackWrapper", reinterpret_cast<ScriptingObjectPtr>(array));
    });
}

// The first report loads the player's achievements, so that progress is compared with what GameKit
// already holds. Later reports use the cache directly.
void GameCenterReportProgress(const char* identifier, double percent)
{
    // Copied because the request may finish after the caller's text is gone.
    const std::string id = identifier != nullptr ? identifier : "";
    if (s_AchievementCache != nullptr)
    {
        ReportProgressWithCache(id, percent);
        return;
    }
    GKAchievement::loadAchievements([id, percent](const GKAchievement::List& achievements, const NSError* error) {
        // A report whose first load failed still ends for the script: it
        // was not reported.
        if (error != nullptr)
        {
            QueueGameCenterCallback("ProgressCallbackWrapper", 0);
            return;
        }
        // Another load may have filled the cache while this one ran. Replacing it would lose
        // progress recorded since then.
        if (s_AchievementCache == nullptr)
            FillCache(achievements);
        ReportProgressWithCache(id, percent);
    });
}

void GameCenterResetAllAchievements()
{
    GKAchievement::resetAchievements([](const NSError* error) {
        QueueGameCenterCallback("TriggerResetAchievementCallback", error == nullptr ? 1 : 0);
    });
}

void GameCenterSetShowDefaultAchievementBanner(bool show)
{
    s_ShowCompletionBanner = show;
}

void GameCenterShowAchievementsUI()
{
    // A second request while the view is open is ignored, as is one without the controller class.
    if (s_AchievementsViewShown || GetGameKitClass("GKGameCenterViewController") == nullptr)
        return;
    s_AchievementsViewShown = true;
    if (ViewPresenter* presenter = GetRootViewPresenter())
        presenter->presentViewController(PresentedController{"GKGameCenterViewController", {"achievements"}}, true);
    SendApplicationFocus(false);
}

void GameCenterShowLeaderboardUI(const char* leaderboard, int timeScope)
{
    if (s_LeaderboardViewShown || GetGameKitClass("GKGameCenterViewController") == nullptr)
        return;
    s_LeaderboardViewShown = true;
    // The first item names the kind of view; the board and time scope follow only when a board is
    // given. A board "top" with scope 1 gives "leaderboards", "top", "1".
    std::vector<std::string> items{"leaderboards"};
    if (leaderboard != nullptr)
    {
        items.push_back(leaderboard);
        items.push_back(std::to_string(timeScope));
    }
    if (ViewPresenter* presenter = GetRootViewPresenter())
        presenter->presentViewController(PresentedController{"GKGameCenterViewController", items}, true);
    SendApplicationFocus(false);
}

void GameCenterViewControllerDidFinish()
{
    // Without an open view nothing is dismissed and no focus change is sent.
    if (!s_AchievementsViewShown && !s_LeaderboardViewShown)
        return;
    s_AchievementsViewShown = s_LeaderboardViewShown = false;
    if (ViewPresenter* presenter = GetRootViewPresenter())
        presenter->dismissViewController(true);
    SendApplicationFocus(true);
}

void GameCenterReportScore(std::int64_t score, const char* leaderboard)
{
    GKScore made;
    made.leaderboardIdentifier = leaderboard != nullptr ? leaderboard : "";
    made.value = score;
    GKScore::reportScores({made}, [](const NSError* error) {
        QueueGameCenterCallback("ScoreCallbackWrapper", error == nullptr ? 1 : 0);
    });
}

// Plain score query without a script leaderboard: the null passed to ScoresLoaded sends the result
// to ScoreLoaderCallbackWrapper.
void GameCenterLoadScores(const char* leaderboard)
{
    auto board = std::make_shared<GKLeaderboard>();
    board->identifier = leaderboard != nullptr ? leaderboard : "";
    board->timeScope = 2;
    board->rangeLocation = 1;
    board->rangeLength = 1;
    // The completion captures the board, which keeps it alive until the scores have arrived.
    board->loadScores([board](const std::vector<GKScore>& scores, const NSError* error) {
        ScoresLoaded(*board, scores, error, nullptr);
    });
}

// Ties a GameKit leaderboard to its script object. The caller receives it from
// GameCenterLeaderboardLoadScores and ends it with GameCenterLeaderboardDispose.
struct GameCenterLeaderboardHolder
{
    // Null until the query is configured, which waits for the player lookup when identifiers were
    // given.
    std::shared_ptr<GKLeaderboard> leaderboard;
    // The script object, kept alive while a query runs.
    ScriptingGCHandle scriptObject = 0;
};

// Returns the holder at once; the scores reach the script object later through ScoresLoaded. A
// null playerIDs asks without a player filter, and the query then starts before this returns.
GameCenterLeaderboardHolder* GameCenterLeaderboardLoadScores(ScriptingObjectPtr scriptLeaderboard, const char* leaderboard,
                                                             int from, int count,
                                                             const std::vector<std::string>* playerIDs,
                                                             int playerScope, int timeScope)
{
    auto* holder = new GameCenterLeaderboardHolder();
    holder->scriptObject = NewGCHandle(scriptLeaderboard);
    const std::string id = leaderboard != nullptr ? leaderboard : "";
    // Captures its settings by value, since with player identifiers it runs only after this
    // function has returned. The holder takes the board before loading starts, because the
    // completion reads it from there.
    auto configure = [holder, id, from, count, playerScope, timeScope](std::shared_ptr<GKLeaderboard> board) {
        holder->leaderboard = board;
        board->identifier = id;
        board->timeScope = timeScope;
        board->playerScope = playerScope;
        board->rangeLocation = from;
        board->rangeLength = count;
        board->loadScores([holder](const std::vector<GKScore>& scores, const NSError* error) {
            ScoresLoaded(*holder->leaderboard, scores, error, GetGCHandleTarget(holder->scriptObject));
        });
    };
    if (playerIDs == nullptr)
    {
        configure(std::make_shared<GKLeaderboard>());
        return holder;
    }
    // The list belongs to the caller, so the completion works on its own copy.
    const std::vector<std::string> ids = *playerIDs;
    // The loaded players are not used; the lookup only shows whether the identifiers can be
    // resolved. If not, the query runs without the player filter, so the script still gets an
    // answer.
    GKPlayer::loadPlayersForIdentifiers(ids, [configure, ids](const std::vector<GKPlayer>&, const NSError* error) {
        if (error != nullptr)
        {
            std::string list;
            for (const std::string& id : ids)
                list += (list.empty() ? "" : ", ") + id;
            LogGameCenter("Failed to init leaderboard with player ids %s\n", list);
            configure(std::make_shared<GKLeaderboard>());
            return;
        }
        configure(std::make_shared<GKLeaderboard>(ids));
    });
    return holder;
}

// False for a null holder and for one whose leaderboard has not been set yet.
bool GameCenterLeaderboardIsLoading(const GameCenterLeaderboardHolder* holder)
{
    return holder != nullptr && holder->leaderboard != nullptr && holder->leaderboard->isLoading();
}

void GameCenterLeaderboardDispose(GameCenterLeaderboardHolder* holder)
{
    if (holder == nullptr)
        return;
    // Freed before the holder, which stores the only copy of the handle here; from then on it no
    // longer keeps the script object alive.
    FreeGCHandle(holder->scriptObject);
    delete holder;
}

// Fractions of the size are dropped, so 76.5 becomes 76. Without image data the texture keeps the
// given size and no picture is loaded, which is how placeholders are made.
Texture2D* CreateTextureFromImage(double width, double height, const void* png, std::uint32_t length)
{
    Texture2D* texture = MakeTexture(int(width), int(height));
    if (texture != nullptr && png != nullptr && length > 0)
        LoadImageIntoTexture(*texture, png, length, 0, false);
    return texture;
}

ScriptingObjectPtr TextureFromImage(double width, double height, const void* png, std::uint32_t length)
{
    Texture2D* texture = CreateTextureFromImage(width, height, png, length);
    return texture != nullptr ? texture->GetCachedScriptingObject() : nullptr;
}

// Each call makes a new texture, so users do not share one placeholder.
ScriptingObjectPtr PlaceholderUserImage()
{
    return TextureFromImage(kPlaceholderSide, kPlaceholderSide, nullptr, 0);
}
