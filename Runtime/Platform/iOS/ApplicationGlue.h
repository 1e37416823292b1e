#pragma once
// The plain functions through which the application shell drives the
// engine: the early command-line and threading options, the start without
// graphics, the graphics start, the first scene, one frame per display-link
// tick, pause and focus from the life cycle, and the orderly shutdown. The
// shell never calls the engine's start-up, frame and shutdown routines
// directly. Main thread only.

#include <cstdarg>
#include <cstdint>

// What the engine calls back into the shell. Null members are skipped.
struct ApplicationShellCallbacks
{
    // The graphics device exists (during InitApplicationGraphics).
    void (*gfxInited)();
    // Scripts asked to quit; called after CleanupPlayer.
    void (*quitApplication)();
    // Every display's rendering surface is to be released (CleanupPlayer).
    void (*releaseDisplaySurfaces)();
    // A frame is to be presented (the device's present, through
    // ReportFrameStatistics); the argument is the frame statistics record.
    void (*notifyPresent)(const void* frameStats);
    // How many displays are connected.
    int (*displayCount)();
    // The system and rendering sizes of the display registered under the
    // native key (the shell's screen); an unknown one leaves them as they are.
    void (*displaySystemResolution)(const void* nativeDisplay, int* width, int* height);
    void (*displayRenderingResolution)(const void* nativeDisplay, int* width, int* height);
};
void SetApplicationShellCallbacks(const ApplicationShellCallbacks& callbacks);

// Where the four start-up failures go: by default the process ends with
// status 1 (nothing is cleaned up). Tests install a handler that records the
// status and returns; the failing step then returns false.
using ApplicationExitHandler = void (*)(int status);
void SetApplicationExitHandler(ApplicationExitHandler handler);

void PreInitApplication(int argc, const char** argv);
// bundlePath holds the "Data" folder. False (after the exit handler) on a
// start-up failure.
bool InitApplicationNoGraphics(const char* bundlePath);
bool InitApplicationGraphics();
void StartFirstScene();
// One frame, drawing unless skipRendering; a quit requested by scripts then
// shuts the player down and quits the application.
void PlayerLoopStep(bool skipRendering);
// Safe to call again: a second call finds nothing left to tear down.
void CleanupPlayer();
bool IsPlayerCleanedUp();

void SetPlayerPause(bool paused);
void SetApplicationFocus(bool focused);
bool IsPlayerPaused();
void NotifyApplicationWillResignActive();
void NotifyApplicationDidBecomeActive();
bool IsPauseMessageQueued();

// Reads the motion sensors and advances the touches while the player runs
// (pause state 0); nothing otherwise.
void UpdatePlayerInput();
// Shows the on-screen keyboard when it was configured since the last frame.
void SetKeyboardShowPending();
void ProcessPendingKeyboardShow();
bool IsKeyboardShowPending();

// The build settings' graphics API list as shell API numbers (16 -> 4 Metal,
// 11 -> 3 OpenGL ES 3, 8 -> 2 OpenGL ES 2), at most capacity entries of the
// list walked; an empty answer becomes the single entry 2.
int SelectRenderingAPIs(int capacity, int* out);
int SelectRenderingAPIsFrom(const std::int32_t* codes, int codeCount, int capacity, int* out);

// Each console line also goes to the hook (see SetConsoleHook).
void SetConsoleLogHook(bool (*hook)(int level, const char* format, va_list args));
// True when the active colour space is linear.
bool IsLinearColorSpace();
// The current quality level's anti-aliasing sample count, else the default;
// clamped to 0..4.
int GetQualityAntiAliasing(int defaultSamples);
// Whether the OpenGL ES layer's current context reports the extension.
bool IsGLExtensionSupported(const char* name);
// Whether a screenshot waits for the frame being presented, and taking it.
bool IsScreenshotPending();
void CaptureScreenshot();
// Lets the graphics device finish the rendering it queued.
void FinishRenderingForOrientationChange();
// The shell's present callback, when one is installed.
void NotifyShellPresent(const void* frameStats);
// The shell's display count; 1 (the main display) without a shell.
int ShellDisplayCount();
// The shell's display sizes; left as they are without a shell.
void ShellDisplaySystemResolution(const void* nativeDisplay, int* width, int* height);
void ShellDisplayRenderingResolution(const void* nativeDisplay, int* width, int* height);
// The rendering size of the display at index (1 up to the display count, 0
// being the main one) as the shell reports it; installed apart from the
// other callbacks. False, with the sizes left as they are, without it.
using ShellDisplayRenderingSizeAtFunction = bool (*)(int index, int* width, int* height);
void SetShellDisplayRenderingSizeAt(ShellDisplayRenderingSizeAtFunction function);
bool ShellDisplayRenderingResolutionAt(int index, int* width, int* height);

// The player-settings readers the shell uses are in PlayerSettings.h.
bool IsDisplayHandlingSupported();
// The target frame rate clamped for the display link: 0 or below gives 30,
// above 60 gives 60.
int ClampFrameRateForDisplayLink(int targetFrameRate);
int GetTargetFrameRateForDisplayLink();
