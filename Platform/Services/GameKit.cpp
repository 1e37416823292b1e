#include "Platform/Services/GameKit.h"

#include "Platform/Host/UIViewController.h"

#include <array>
#include <cstring>
#include <thread>

namespace
{
constexpr std::array<const char*, 9> kClassNames = {
    "GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
    "GKPlayer", "GKAchievementViewController", "GKGameCenterViewController", "GKLocalPlayer"};

std::unique_ptr<GKLocalPlayer> s_LocalPlayer;
bool s_BundleLoaded = false;
std::thread s_Completion;

NSError KitError(const char* text)
{
    NSError error;
    error.domain = NSString::stringWithUTF8String("GKErrorDomain").value_or(NSString());
    error.code = 2;
    error.localizedDescription = NSString::stringWithUTF8String(text).value_or(NSString());
    return error;
}
} // namespace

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
    WaitForGameKitCompletions();
    s_Completion = std::thread(std::move(completion));
}

void GKLocalPlayer::setAuthenticateHandler(AuthenticateHandler handler)
{
    m_Handler = std::move(handler);
    ++m_Authentications;
    if (m_Handler == nullptr)
        return;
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
    const std::optional<GKPhoto> photo = m_Script.photo;
    const bool fails = m_Script.photoFails;
    complete([completion = std::move(completion), photo, fails] {
        const NSError error = KitError("No photo.");
        completion(photo ? &*photo : nullptr, fails ? &error : nullptr);
    });
}

void InstallScriptedGameKit(const ScriptedLocalPlayer* player)
{
    WaitForGameKitCompletions();
    if (player == nullptr)
    {
        s_LocalPlayer.reset();
        s_BundleLoaded = false;
        return;
    }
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
