#pragma once
// The native half of the Game Center social platform: the framework opened
// at run time (once per process), the process-wide state, the local
// player's sign-in and answers, and the way results reach the script class
// GameCenterPlatform: its static methods called by name at once, or queued
// and delivered one per frame by the player loop. Without the framework
// every query answers false or "", and sign-in reports 0 at once.
//
// The operations run on the main thread; framework completions may arrive
// on any thread: immediate calls to scripts attach that thread for the call,
// and the queue takes entries from any thread under its own lock.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>
#include <string>
#include <vector>

// The records handed to scripts, in the layouts the script side declares
// (little-endian, 64-bit references).
struct GameCenterUserRecord
{
    ScriptingStringPtr alias;
    ScriptingStringPtr playerID;
    std::int32_t isFriend;
    std::int32_t padding;
    ScriptingObjectPtr image;
};
static_assert(sizeof(GameCenterUserRecord) == 32);

struct GcAchievementDescriptionRecord
{
    ScriptingStringPtr identifier;
    ScriptingStringPtr title;
    ScriptingObjectPtr image;  // null: images are sent apart
    ScriptingStringPtr achievedDescription;
    ScriptingStringPtr unachievedDescription;
    std::int32_t hidden;
    std::int32_t maximumPoints;
};
static_assert(sizeof(GcAchievementDescriptionRecord) == 48);

struct GcAchievementRecord
{
    ScriptingStringPtr identifier;
    double percentComplete;
    std::int32_t completed;
    std::int32_t hidden;
    std::int32_t lastReportedDate;  // seconds since 1970, truncated
    std::int32_t padding;
};
static_assert(sizeof(GcAchievementRecord) == 32);

struct GcScoreRecord
{
    ScriptingStringPtr leaderboardIdentifier;
    std::int32_t valueLow;  // the 64-bit value as its two halves
    std::int32_t valueHigh;
    std::int32_t date;  // seconds since 1970, truncated
    std::int32_t padding;
    ScriptingStringPtr formattedValue;
    ScriptingStringPtr playerID;
    std::int32_t rank;
    std::int32_t padding2;
};
static_assert(sizeof(GcScoreRecord) == 48);

// Records filled from plain values; a null text becomes an empty string.
GameCenterUserRecord MakeGameCenterUserRecord(const char* alias, const char* playerID, bool isFriend,
                                              ScriptingObjectPtr image);
GcAchievementDescriptionRecord MakeAchievementDescriptionRecord(const char* identifier, const char* title,
                                                                const char* achieved, const char* unachieved,
                                                                bool hidden, int maximumPoints);
GcAchievementRecord MakeAchievementRecord(const char* identifier, double percent, bool completed, bool hidden,
                                          double lastReportedSeconds);
GcScoreRecord MakeScoreRecord(const char* leaderboard, std::int64_t value, double dateSeconds,
                              const char* formattedValue, const char* playerID, int rank);

// The framework's classes, looked up once per process (also when it fails).
void LoadGameKit();
// A class of the framework by name (loading it first); null when missing.
const void* GetGameKitClass(const char* name);

struct GameCenterState
{
    bool available = false;
    // Instance id of the local user's image texture, 0 for none.
    std::int32_t localUserImage = 0;
};
// Made on first use; records the managed domain foreign threads attach to.
GameCenterState& GetGameCenter();

// The value that marks a queued call without an argument.
constexpr std::int32_t kGameCenterNoArgument = -1000;
// Calls the static method of GameCenterPlatform at once (attaching a
// foreign thread for the call). Nothing when the class or method is missing.
void InvokeGameCenterCallback(const char* method);
void InvokeGameCenterCallback(const char* method, std::int32_t value);
void InvokeGameCenterCallback(const char* method, void* record, std::int32_t index);
void InvokeGameCenterCallback(const char* method, ScriptingObjectPtr object);
void InvokeGameCenterCallback(const char* method, ScriptingObjectPtr object, std::int32_t index);
// Any thread.
void QueueGameCenterCallback(const char* method, std::int32_t value = kGameCenterNoArgument);
// The player loop, once per frame: the oldest queued call, if any.
void GameCenterDeliverPendingCallback();
// Empties the queue and forgets the state (engine end, tests).
void ResetGameCenter();

// The operations behind GameCenterPlatform's internal calls.
void GameCenterAuthenticate();
bool GameCenterIsAuthenticated();
std::string GameCenterUserName();
std::string GameCenterUserID();
bool GameCenterIsUnderage();
// The kept image once signed in; else a 76 x 76 placeholder, kept.
ScriptingObjectPtr GameCenterUserImage();
void GameCenterLoadFriends();
// The players of these ids; the final callback comes also when none loads.
void GameCenterLoadUsers(const std::vector<std::string>& playerIDs);

// Achievements.
void GameCenterLoadAchievementDescriptions();
void GameCenterLoadAchievements();
// Through a cache that never lowers progress; the first report loads the
// achievements first.
void GameCenterReportProgress(const char* identifier, double percent);
void GameCenterResetAllAchievements();
void GameCenterSetShowDefaultAchievementBanner(bool show);
// The Game Center views (achievements; leaderboards, all of them for a null
// id), focus lost until the view finishes.
void GameCenterShowAchievementsUI();
void GameCenterShowLeaderboardUI(const char* leaderboard, int timeScope);
void GameCenterViewControllerDidFinish();

// Scores.
void GameCenterReportScore(std::int64_t score, const char* leaderboard);
// The plain query: the first all-time score of the leaderboard.
void GameCenterLoadScores(const char* leaderboard);
// A query for a script leaderboard object: the holder it keeps, freed by
// dispose; player ids may be null.
struct GameCenterLeaderboardHolder;
GameCenterLeaderboardHolder* GameCenterLeaderboardLoadScores(ScriptingObjectPtr scriptLeaderboard,
                                                             const char* leaderboard, int from, int count,
                                                             const std::vector<std::string>* playerIDs,
                                                             int playerScope, int timeScope);
bool GameCenterLeaderboardIsLoading(const GameCenterLeaderboardHolder* holder);
void GameCenterLeaderboardDispose(GameCenterLeaderboardHolder* holder);

// A texture of the photo's size in points with its PNG bytes loaded (none:
// blank), and its managed object; the placeholder is a blank 76 x 76 one.
class Texture2D;
Texture2D* CreateTextureFromImage(double width, double height, const void* png, std::uint32_t length);
ScriptingObjectPtr TextureFromImage(double width, double height, const void* png, std::uint32_t length);
ScriptingObjectPtr PlaceholderUserImage();
