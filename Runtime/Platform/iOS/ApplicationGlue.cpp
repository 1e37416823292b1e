/*
 * Forwards calls between the iOS application shell and the engine, keeping a little file-level
 * state: the shell's callback table, the exit handler, and flags for a running engine, an
 * announced pause change and a waiting keyboard. Start-up runs from PreInitApplication through
 * InitApplicationNoGraphics and InitApplicationGraphics to StartFirstScene, after which
 * PlayerLoopStep runs one frame per call. A quit request seen after a frame leads through
 * CleanupPlayer to the shell's quit callback. Callbacks are null-checked before each call, so they
 * may be left out, but gfxInited must be installed before the graphics start to be heard. None of
 * the state is locked, so calls have to stay on one thread.
 */
#include "Runtime/Platform/iOS/ApplicationGlue.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"
#include "Runtime/Platform/iOS/Preferences.h"
#include "Runtime/Platform/iOS/OnScreenKeyboard.h"
#include "Runtime/Platform/iOS/Sensors.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlatformQueries.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
ApplicationShellCallbacks s_Shell = {};
ShellDisplayRenderingSizeAtFunction s_DisplaySizeAt = nullptr;
ApplicationExitHandler s_ExitHandler = nullptr;
// Set by the two life-cycle notifications and cleared by SetPlayerPause, which then skips its own
// pause message once.
bool s_PauseMessageQueued = false;
bool s_KeyboardShowPending = false;
// Whether the engine still runs: set by a successful start without graphics,
// cleared by the first CleanupPlayer.
bool s_EngineRunning = false;

// The single exit path of the start-up failures: the console line, then the
// end of the process (or the installed handler's answer).
bool FailStartup(const char* text)
{
    std::printf("   %s\n", text);
    // Flushed before the handler or exit runs, so the line is already out whatever happens next.
    std::fflush(stdout);
    if (s_ExitHandler != nullptr)
        s_ExitHandler(1);
    else
        std::exit(1);
    // Reached only when an installed handler returns; callers pass this false straight on as their
    // own result.
    return false;
}

// Tests the raw pointer first because GetPlayerSettings hands back a reference, which cannot
// express missing settings.
const PlayerSettings* PlayerSettingsOrNull()
{
    return GetPlayerSettingsRaw() != nullptr ? &GetPlayerSettings() : nullptr;
}

// The shell's start orientation for "defaultScreenOrientation": 4 is
// automatic rotation (5); the fixed ones map to interface orientations.
int RequestedOrientationFor(int defaultScreenOrientation)
{
    switch (defaultScreenOrientation)
    {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 4;
        case 3:
            return 3;
        default:
            return 5;
    }
}

void ApplyOrientationSettings()
{
    ScreenManager* screen = GetScreenManager();
    const PlayerSettings* settings = PlayerSettingsOrNull();
    if (screen == nullptr || settings == nullptr)
        return;
    // Indexed by the settings' orientation number, and in step with RequestedOrientationFor: the
    // bit is 1 << (requested - 1). Setting 2 requests orientation 4 and has bit 8; setting 3
    // requests 3 and has bit 4. Change both mappings together.
    constexpr int kBitForOrientation[4] = {1, 2, 8, 4};
    // The allowed set is filled in before the request below, so the request is made against the
    // current settings.
    for (int orientation = 0; orientation < 4; ++orientation)
        screen->SetAllowedOrientation(kBitForOrientation[orientation], settings->IsAutorotationAllowed(orientation));
    screen->RequestOrientation(RequestedOrientationFor(settings->defaultScreenOrientation));
}
} // namespace

void SetApplicationShellCallbacks(const ApplicationShellCallbacks& callbacks)
{
    // Replaces the whole table, so a member left null in the new one drops the earlier callback.
    // The function in s_DisplaySizeAt is kept separately and survives this.
    s_Shell = callbacks;
}

void NotifyShellPresent(const void* frameStats)
{
    if (s_Shell.notifyPresent != nullptr)
        s_Shell.notifyPresent(frameStats);
}

int ShellDisplayCount()
{
    return s_Shell.displayCount != nullptr ? s_Shell.displayCount() : 1;
}

void ShellDisplaySystemResolution(const void* nativeDisplay, int* width, int* height)
{
    // Without the callback nothing is written, so callers must give width and height usable values
    // beforehand.
    if (s_Shell.displaySystemResolution != nullptr)
        s_Shell.displaySystemResolution(nativeDisplay, width, height);
}

void ShellDisplayRenderingResolution(const void* nativeDisplay, int* width, int* height)
{
    if (s_Shell.displayRenderingResolution != nullptr)
        s_Shell.displayRenderingResolution(nativeDisplay, width, height);
}

void SetShellDisplayRenderingSizeAt(ShellDisplayRenderingSizeAtFunction function)
{
    s_DisplaySizeAt = function;
}

bool ShellDisplayRenderingResolutionAt(int index, int* width, int* height)
{
    return s_DisplaySizeAt != nullptr && s_DisplaySizeAt(index, width, height);
}

int GetQualityAntiAliasing(int defaultSamples)
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    // The index is checked against both ends before GetCurrent is used; a missing manager, a
    // negative index or one past the list falls back to defaultSamples.
    const bool hasLevel = quality != nullptr && quality->GetCurrentIndex() >= 0 &&
                          std::size_t(quality->GetCurrentIndex()) < quality->m_QualitySettings.size();
    const int samples = hasLevel ? quality->GetCurrent().antiAliasing : defaultSamples;
    // The default is clamped too: 8 becomes 4, -1 becomes 0, and 3 stays 3.
    return samples < 0 ? 0 : (samples > 4 ? 4 : samples);
}

bool IsGLExtensionSupported(const char* name)
{
    const DispatchTableGLES* gl = GetDispatchTableGLES();
    return gl != nullptr && name != nullptr && gl->HasExtension(name);
}

bool IsScreenshotPending()
{
    return IsScreenshotRequested();
}

void CaptureScreenshot()
{
    CaptureRequestedScreenshot();
}

void FinishRenderingForOrientationChange()
{
    // The devices of this player run each call before returning and queue
    // nothing on another thread: there is no rendering left to finish.
}

void SetApplicationExitHandler(ApplicationExitHandler handler)
{
    s_ExitHandler = handler;
}

void PreInitApplication(int argc, const char** argv)
{
    PreInitializePlayer();
    SetupArgv(argc, argv);
    ReadGfxThreadingSwitches();
}

bool InitApplicationNoGraphics(const char* bundlePath)
{
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    const std::string dataFolder = DataFolderOf(bundle);
    const std::string managedFolder = PathJoin(dataFolder, "Managed");

    static const char* const kArguments[] = {""};
    if (!InitializeScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), 1, kArguments))
        return FailStartup("Brimel intialization failed");
    // The asset catalog's "res:" handler is mounted here once the catalog
    // file system exists.
    if (!PlayerInitEngineNoGraphics(dataFolder.c_str(), bundle.c_str()))
        return FailStartup("engine intialization failed");
    // Set only after both starts succeeded, so CleanupPlayer does nothing after a failure above. A
    // later failure in InitApplicationGraphics leaves it set, and CleanupPlayer then still tears
    // down.
    s_EngineRunning = true;
    ApplyOrientationSettings();
    return true;
}

bool InitApplicationGraphics()
{
    if (InitializeGfxDevice(0) == nullptr)
        return FailStartup("gfx device intialization failed");
    // Called between device creation and the engine's graphics start, so the shell can rely on the
    // device but not yet on the rest.
    if (s_Shell.gfxInited != nullptr)
        s_Shell.gfxInited();
    if (!PlayerInitEngineGraphics())
        return FailStartup("gfx intialization failed");
    StartMotionSensors();
    ResetTouchState();
    return true;
}

void StartFirstScene()
{
    StartPlayerFirstScene();
}

void PlayerLoopStep(bool skipRendering)
{
    // The quit test comes after the loop, so the frame in which a quit is requested still runs to
    // its end.
    PlayerLoop(!skipRendering);
    InputManager* input = GetInputManager();
    if (input == nullptr || !input->GetQuitRequested())
        return;
    CleanupPlayer();
    if (s_Shell.quitApplication != nullptr)
        s_Shell.quitApplication();
}

void CleanupPlayer()
{
    if (!s_EngineRunning)
        return;
    // Cleared before the teardown starts, so a call arriving from inside one of the steps below
    // returns at once.
    s_EngineRunning = false;
    CleanupPlayerEngine(true);
    // The surfaces go after the engine's cleanup but while the graphics device still exists;
    // DestroyGfxDevice follows.
    if (s_Shell.releaseDisplaySurfaces != nullptr)
        s_Shell.releaseDisplaySurfaces();
    DestroyGfxDevice();
    PostCleanupPlayer();
}

bool IsPlayerCleanedUp()
{
    // Also true before a successful InitApplicationNoGraphics, since the flag starts out false.
    return !s_EngineRunning;
}

void SetPlayerPause(bool paused)
{
    // After a notification the message is left out here. For example,
    // NotifyApplicationWillResignActive followed by SetPlayerPause(true) sends nothing directly,
    // while a further SetPlayerPause(false) without a notification sends it.
    if (!s_PauseMessageQueued)
    {
        MessageData data = MessageData::FromBool(paused);
        SendMessageToAllGameObjects(kOnApplicationPause, data);
    }
    s_PauseMessageQueued = false;
    // Objects messaged above still see the old pause state, because it changes only now.
    // Preferences are synced on resume as well as on pause.
    SetPlayerPauseState(paused ? kPlayerPausedInBackground : kPlayerRunning, true);
    SyncPreferences();
}

void SetApplicationFocus(bool focused)
{
    SendApplicationFocus(focused);
}

bool IsPlayerPaused()
{
    // UpdatePlayerInput tests for the running state instead, so a state that is neither counts as
    // not paused here yet gets no input.
    return GetPlayerPauseState() == kPlayerPausedInBackground;
}

void NotifyApplicationWillResignActive()
{
    s_PauseMessageQueued = true;
    SetDeferredPlayerEvent(kDeferredResignActive);
}

void NotifyApplicationDidBecomeActive()
{
    s_PauseMessageQueued = true;
    SetDeferredPlayerEvent(kDeferredBecomeActive);
}

bool IsPauseMessageQueued()
{
    return s_PauseMessageQueued;
}

void UpdatePlayerInput()
{
    if (GetPlayerPauseState() != kPlayerRunning)
        return;
    ReadMotionSensors();
    UpdateTouchesForFrame();
}

void SetKeyboardShowPending()
{
    // A plain flag, so several requests before the next ProcessPendingKeyboardShow lead to one
    // show.
    s_KeyboardShowPending = true;
}

void ProcessPendingKeyboardShow()
{
    if (!s_KeyboardShowPending)
        return;
    ShowTouchScreenKeyboard();
    s_KeyboardShowPending = false;
}

bool IsKeyboardShowPending()
{
    return s_KeyboardShowPending;
}

int SelectRenderingAPIsFrom(const std::int32_t* codes, int codeCount, int capacity, int* out)
{
    int count = 0;
    // The limit counts entries read, not entries written, which also keeps out within capacity
    // without a check in the loop. With codes {16, 7, 8} and capacity 2, the 7 is skipped, the 8
    // is never reached, and the result is {4} with a count of 1.
    const int walked = codeCount < capacity ? codeCount : capacity;
    for (int i = 0; i < walked; ++i)
    {
        switch (codes[i])
        {
            case 16:
                out[count++] = 4;
                break;
            case 11:
                out[count++] = 3;
                break;
            case 8:
                out[count++] = 2;
                break;
            default:
                break;
        }
    }
    if (count > 0)
        return count;
    // With no room for the fallback entry, out is not touched and may be null.
    if (capacity < 1)
        return 0;
    out[0] = 2;
    return 1;
}

int SelectRenderingAPIs(int capacity, int* out)
{
    // Without build settings the empty list takes the fallback path; the null codes pointer is
    // never read because the count is 0.
    if (GetBuildSettingsRaw() == nullptr)
        return SelectRenderingAPIsFrom(nullptr, 0, capacity, out);
    const auto& codes = GetBuildSettings().m_GraphicsAPIs;
    return SelectRenderingAPIsFrom(codes.data(), int(codes.size()), capacity, out);
}

void SetConsoleLogHook(bool (*hook)(int level, const char* format, va_list args))
{
    SetConsoleHook(hook);
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

bool IsDisplayHandlingSupported()
{
    return true;
}

int ClampFrameRateForDisplayLink(int targetFrameRate)
{
    if (targetFrameRate <= 0)
        return 30;
    // Rates from 1 to 60 pass unchanged: 45 stays 45, while 120 becomes 60.
    return targetFrameRate > 60 ? 60 : targetFrameRate;
}

int GetTargetFrameRateForDisplayLink()
{
    return ClampFrameRateForDisplayLink(int(GetTargetFrameRate()));
}
