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
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace
{
constexpr const char* kGameKitBundle = "/System/Library/Frameworks/GameKit.framework";
constexpr const char* kClassNames[] = {
    "GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
    "GKPlayer", "GKAchievementViewController", "GKGameCenterViewController", "GKLocalPlayer"};
constexpr int kPlaceholderSide = 76;

struct GameKitClasses
{
    bool attempted = false;
    const void* classes[std::size(kClassNames)] = {};
};
GameKitClasses s_Kit;

std::unique_ptr<GameCenterState> s_State;
ScriptingDomainPtr s_Domain = nullptr;
// Whether the sign-in controller is on screen (focus went to it).
bool s_SignInShown = false;

struct PendingCallback
{
    std::string method;
    std::int32_t value;
};
Mutex s_QueueMutex;
std::deque<PendingCallback> s_Queue GUARDED_BY(s_QueueMutex);

// A foreign thread is attached to the managed runtime for one call.
class ForeignThreadScope
{
public:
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
    ForeignThreadScope(const ForeignThreadScope&) = delete;
    ForeignThreadScope& operator=(const ForeignThreadScope&) = delete;

private:
    bool m_Attached;
};

template <class AddArguments>
void Invoke(const char* method, AddArguments addArguments)
{
    ScriptingClassPtr klass = GetCoreScriptingClasses().m_GameCenterPlatform;
    if (klass == nullptr)
        return;
    ForeignThreadScope attached;
    ScriptingInvocation invocation(klass, method);
    addArguments(invocation.m_Arguments);
    invocation.InvokeDefault();
}

ScriptingStringPtr StringOrEmpty(const char* text)
{
    return NewScriptingString(text != nullptr ? text : "");
}

GKLocalPlayer* LocalPlayer()
{
    return GetGameKitClass("GKLocalPlayer") != nullptr ? GKLocalPlayer::localPlayer() : nullptr;
}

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
    GetGameCenter().localUserImage = texture != nullptr ? texture->GetInstanceID() : 0;
    QueueGameCenterCallback("AuthenticateCallbackWrapper", 1);
}

void AfterSignIn(GKLocalPlayer& player)
{
    if (player.isAuthenticated())
        player.loadPhotoForSize(0, &KeepPhotoAndReport);
    else
        QueueGameCenterCallback("AuthenticateCallbackWrapper", 0);
}
} // namespace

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
    record.valueLow = std::int32_t(std::uint32_t(bits & 0xFFFFFFFFu));
    record.valueHigh = std::int32_t(std::uint32_t(bits >> 32));
    record.date = std::int32_t(dateSeconds);
    record.formattedValue = StringOrEmpty(formattedValue);
    record.playerID = StringOrEmpty(playerID);
    record.rank = rank;
    return record;
}

void LoadGameKit()
{
    if (s_Kit.attempted)
        return;
    s_Kit.attempted = true;
    if (!LoadGameKitBundle(kGameKitBundle))
        return;
    for (std::size_t i = 0; i < std::size(kClassNames); ++i)
        s_Kit.classes[i] = GameKitClassFromString(kClassNames[i]);
}

const void* GetGameKitClass(const char* name)
{
    for (std::size_t i = 0; i < std::size(kClassNames); ++i)
        if (std::strcmp(kClassNames[i], name) == 0)
        {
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

void InvokeGameCenterCallback(const char* method, void* record, std::int32_t index)
{
    Invoke(method, [record, index](InvocationArguments& arguments) {
        arguments.AddPointer(record);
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

void QueueGameCenterCallback(const char* method, std::int32_t value)
{
    Mutex::AutoLock lock(s_QueueMutex);
    s_Queue.push_back(PendingCallback{method, value});
}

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
    WaitForGameKitCompletions();
    {
        Mutex::AutoLock lock(s_QueueMutex);
        s_Queue.clear();
    }
    s_State.reset();
    s_Kit = GameKitClasses{};
    s_SignInShown = false;
}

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
    if (!player->respondsToAuthenticateHandler())
    {
        player->authenticateWithCompletionHandler([player](const NSError*) { AfterSignIn(*player); });
        return;
    }
    player->setAuthenticateHandler([player](std::shared_ptr<UIViewController> controller, const NSError*) {
        if (controller != nullptr)
        {
            if (ViewPresenter* presenter = GetRootViewPresenter())
                presenter->presentViewController(PresentedController{"GKAuthenticateViewController", {}}, true);
            s_SignInShown = true;
            SendApplicationFocus(false);
            return;
        }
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

void GameCenterLoadFriends()
{
    if (!GameCenterIsAuthenticated())
    {
        InvokeGameCenterCallback("FriendsCallbackWrapper", 0);
        return;
    }
    // The stand-in's local player has no friends to load: the request ends
    // at once, as one for a player without friends does.
    InvokeGameCenterCallback("ClearFriends", 0);
    QueueGameCenterCallback("TriggerFriendsCallbackWrapper", 1);
}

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

ScriptingObjectPtr PlaceholderUserImage()
{
    return TextureFromImage(kPlaceholderSide, kPlaceholderSide, nullptr, 0);
}
