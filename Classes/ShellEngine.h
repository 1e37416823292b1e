#pragma once
// The engine as the controller reaches it: the start-up glue's functions,
// gathered in one record so that the controller's life-cycle rules can be
// driven against a recording engine. The default record is the glue itself.
// Main thread.

struct ShellEngine
{
    bool (*initApplicationNoGraphics)(const char* bundlePath);
    bool (*initApplicationGraphics)();
    void (*startFirstScene)();
    void (*playerLoopStep)(bool skipRendering);
    void (*cleanupPlayer)();
    void (*setPlayerPause)(bool paused);
    void (*setApplicationFocus)(bool focused);
    bool (*isPlayerPaused)();
    void (*notifyApplicationWillResignActive)();
    void (*notifyApplicationDidBecomeActive)();
    int (*getAppInBackgroundBehavior)();
    int (*getTargetFrameRateForDisplayLink)();
    int (*selectRenderingAPIs)(int capacity, int* out);
    void (*updatePlayerInput)();
    void (*processPendingKeyboardShow)();
    int (*getPlayerPauseState)();
    // What the views and displays read and hand over.
    int (*getQualityAntiAliasing)(int defaultSamples);
    bool (*isLinearColorSpace)();
    int (*getDisableDepthAndStencilBuffers)();
    int (*getUseOSAutorotation)();
    void (*finishRenderingForOrientationChange)();
    void (*installMainDisplayBuffers)(int width, int height, void* colorBuffer, void* depthBuffer);
    void (*onDisplayDisconnected)(void* colorBuffer, void* depthBuffer);
};

// The start-up glue of the engine's iOS layer.
const ShellEngine& GetDefaultShellEngine();
const ShellEngine& GetShellEngine();
// Null restores the default.
void SetShellEngine(const ShellEngine* engine);
