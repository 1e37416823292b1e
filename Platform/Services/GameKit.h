#pragma once
// Stand-in for the game-services framework, opened at run time. Its bundle
// is absent by default: loading it fails and no class is found, which is
// the path the player takes. Tests install a scripted kit, which makes the
// bundle load and the classes answer: a local player whose sign-in, alias,
// id, age flag and photo the test decides. Completions run on the calling
// thread, or on a thread of their own when the test asks for it (as the
// platform may). Main thread, but for the completions.

#include "Platform/Foundation/NSError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIViewController;
class GKPlayer;

// A photo as the kit hands it over: its size in points and its PNG bytes.
struct GKPhoto
{
    double width = 0;
    double height = 0;
    std::vector<std::uint8_t> png;
};

// What a test decides about the local player.
struct ScriptedLocalPlayer
{
    bool authenticated = false;
    std::optional<std::string> alias;
    std::optional<std::string> playerID;
    bool underage = false;
    // The newer sign-in handler property; without it the older call is used.
    bool hasAuthenticateHandler = true;
    // The first sign-in shows a controller; the player then signs in (or
    // not) when the test finishes it.
    bool showsSignInController = false;
    // What a sign-in without a controller ends in.
    bool signInSucceeds = true;
    std::optional<GKPhoto> photo;
    bool photoFails = false;
    // Completions on a thread of their own.
    bool completeOnOtherThread = false;
};

class GKLocalPlayer
{
public:
    using FriendIDsHandler = std::function<void(const std::vector<std::string>&, const NSError*)>;
    using AuthenticateHandler = std::function<void(std::shared_ptr<UIViewController>, const NSError*)>;
    using PhotoHandler = std::function<void(const GKPhoto*, const NSError*)>;

    // Null without a kit.
    static GKLocalPlayer* localPlayer();

    bool isAuthenticated() const;
    std::optional<std::string> alias() const;
    std::optional<std::string> playerID() const;
    bool isUnderage() const;
    bool respondsToAuthenticateHandler() const;
    void setAuthenticateHandler(AuthenticateHandler handler);
    void authenticateWithCompletionHandler(std::function<void(const NSError*)> completion);
    // PhotoSizeSmall is 0.
    void loadPhotoForSize(int size, PhotoHandler completion);
    bool respondsToLoadFriendPlayers() const;
    void loadFriendPlayers(std::function<void(const std::vector<GKPlayer>&, const NSError*)> completion);
    // The older call: the friends' ids only.
    void loadFriendsWithCompletionHandler(FriendIDsHandler completion);

    // Test control: the sign-in controller shown is answered; the handler
    // runs again without a controller.
    void finishSignIn(bool signedIn);
    // How many times a sign-in was started.
    int authenticationCount() const { return m_Authentications; }

private:
    friend void InstallScriptedGameKit(const ScriptedLocalPlayer* player);
    friend ScriptedLocalPlayer* GetScriptedLocalPlayer();
    friend struct GameKitCompletions;
    void complete(std::function<void()> completion);

    ScriptedLocalPlayer m_Script;
    AuthenticateHandler m_Handler;
    int m_Authentications = 0;
};

// Other players, achievements and scores as a test scripts them.
struct ScriptedPlayer
{
    std::optional<std::string> alias;
    std::optional<std::string> playerID;
    bool isFriend = false;
    std::optional<GKPhoto> photo;
    bool photoFails = false;
};

struct ScriptedAchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int maximumPoints = 0;
    std::optional<GKPhoto> image;
    bool imageFails = false;
};

struct ScriptedScore
{
    std::string leaderboard;
    std::int64_t value = 0;
    double date = 0;
    std::string formattedValue;
    std::string playerID;
    int rank = 0;
};

struct ScriptedGameKitContent
{
    std::vector<ScriptedPlayer> friends;
    // The newer friend-players call; without it only friend ids load.
    bool hasLoadFriendPlayers = true;
    // Every player a lookup by id can find (friends are found too).
    std::vector<ScriptedPlayer> players;
    bool playerLookupFails = false;
    std::vector<ScriptedAchievementDescription> descriptions;
    bool descriptionsFail = false;
    bool achievementsFail = false;
    bool reportFails = false;
    bool resetFails = false;
    std::vector<ScriptedScore> scores;
    bool scoresFail = false;
    bool scoreReportFails = false;
    // Photo and image completions wait until the test releases them.
    bool holdImageCompletions = false;
};

class GKPlayer
{
public:
    using PlayersHandler = std::function<void(const std::vector<GKPlayer>&, const NSError*)>;
    explicit GKPlayer(ScriptedPlayer script) : m_Script(std::move(script)) {}
    std::optional<std::string> alias() const { return m_Script.alias; }
    std::optional<std::string> playerID() const { return m_Script.playerID; }
    bool isFriend() const { return m_Script.isFriend; }
    void loadPhotoForSize(int size, GKLocalPlayer::PhotoHandler completion) const;
    // loadPlayersForIdentifiers:withCompletionHandler:
    static void loadPlayersForIdentifiers(const std::vector<std::string>& ids, PlayersHandler completion);

private:
    ScriptedPlayer m_Script;
};

struct GKAchievementDescription
{
    ScriptedAchievementDescription script;
    void loadImage(GKLocalPlayer::PhotoHandler completion) const;
    static void loadAchievementDescriptions(
        std::function<void(const std::vector<GKAchievementDescription>&, const NSError*)> completion);
};

// An achievement is shared between the kit's store and whoever holds it.
struct GKAchievement
{
    std::string identifier;
    double percentComplete = 0;
    bool completed = false;
    bool hidden = false;
    double lastReportedDate = 0;
    bool showsCompletionBanner = false;

    using List = std::vector<std::shared_ptr<GKAchievement>>;
    static void loadAchievements(std::function<void(const List&, const NSError*)> completion);
    static void reportAchievements(const List& achievements, std::function<void(const NSError*)> completion);
    static void resetAchievements(std::function<void(const NSError*)> completion);
};

struct GKScore
{
    std::string leaderboardIdentifier;
    std::int64_t value = 0;
    double date = 0;
    std::string formattedValue;
    std::string playerID;
    int rank = 0;

    static void reportScores(const std::vector<GKScore>& scores, std::function<void(const NSError*)> completion);
};

class GKLeaderboard
{
public:
    GKLeaderboard() = default;
    // initWithPlayers:
    explicit GKLeaderboard(std::vector<std::string> playerIDs) : m_Players(std::move(playerIDs)) {}
    std::string identifier;
    int timeScope = 2;
    int playerScope = 0;
    int rangeLocation = 1;
    int rangeLength = 25;
    bool isLoading() const { return m_Loading; }
    const std::optional<GKScore>& localPlayerScore() const { return m_Local; }
    int maxRange() const { return m_MaxRange; }
    const std::string& title() const { return m_Title; }
    const std::vector<std::string>& players() const { return m_Players; }
    // The scores of the leaderboard's identifier within the range.
    void loadScores(std::function<void(const std::vector<GKScore>&, const NSError*)> completion);

private:
    std::vector<std::string> m_Players;
    bool m_Loading = false;
    std::optional<GKScore> m_Local;
    int m_MaxRange = 0;
    std::string m_Title;
};

// Installs a kit with that local player (copied); null takes the kit away.
// Later loads of the bundle follow what is installed.
void InstallScriptedGameKit(const ScriptedLocalPlayer* player);
// The rest of the installed kit (empty at install), for a test to fill;
// null without a kit.
ScriptedGameKitContent* GetScriptedGameKitContent();
// What the kit was told: achievements reported (in order), scores reported.
const std::vector<GKAchievement>& GetReportedAchievements();
const std::vector<GKScore>& GetReportedScores();
// Runs the photo and image completions held so far, in the given order of
// their indices (0 the first held); the rest stay held.
void ReleaseHeldImageCompletions(const std::vector<int>& order);
int HeldImageCompletionCount();

// The scripted local player, for a test to change between calls; null
// without a kit.
ScriptedLocalPlayer* GetScriptedLocalPlayer();
// Joins a completion thread that may still run (tests, before checking).
void WaitForGameKitCompletions();

// NSBundle loading of the framework at path: true only with a kit installed.
bool LoadGameKitBundle(const char* path);
// NSClassFromString for the framework's class names: the class when the
// kit is installed and the bundle loaded, else null.
const void* GameKitClassFromString(const char* name);
