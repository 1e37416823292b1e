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

    // Test control: the sign-in controller shown is answered; the handler
    // runs again without a controller.
    void finishSignIn(bool signedIn);
    // How many times a sign-in was started.
    int authenticationCount() const { return m_Authentications; }

private:
    friend void InstallScriptedGameKit(const ScriptedLocalPlayer* player);
    friend ScriptedLocalPlayer* GetScriptedLocalPlayer();
    void complete(std::function<void()> completion);

    ScriptedLocalPlayer m_Script;
    AuthenticateHandler m_Handler;
    int m_Authentications = 0;
};

// Installs a kit with that local player (copied); null takes the kit away.
// Later loads of the bundle follow what is installed.
void InstallScriptedGameKit(const ScriptedLocalPlayer* player);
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
