/*
 * Holds the process-wide record of engine functions that callers reach the player through. It
 * starts as a copy of a constant table of the glue's functions. Setting a record copies it in
 * place, so a reference taken earlier from GetShellEngine sees the new functions.
 */
#include "Classes/ShellEngine.h"

#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/DisplayGlue.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
int PlayerPauseState()
{
    return int(GetPlayerPauseState());
}

// Filled by position: the order here must match the order of the fields in ShellEngine.
const ShellEngine kGlue = {
    InitApplicationNoGraphics,
    InitApplicationGraphics,
    StartFirstScene,
    PlayerLoopStep,
    CleanupPlayer,
    SetPlayerPause,
    SetApplicationFocus,
    IsPlayerPaused,
    NotifyApplicationWillResignActive,
    NotifyApplicationDidBecomeActive,
    GetAppInBackgroundBehavior,
    GetTargetFrameRateForDisplayLink,
    SelectRenderingAPIs,
    UpdatePlayerInput,
    ProcessPendingKeyboardShow,
    PlayerPauseState,
    GetQualityAntiAliasing,
    IsLinearColorSpace,
    GetDisableDepthAndStencilBuffers,
    GetUseOSAutorotation,
    FinishRenderingForOrientationChange,
    InstallMainDisplayBuffers,
    OnDisplayDisconnected,
};

ShellEngine s_Engine = kGlue;
} // namespace

const ShellEngine& GetDefaultShellEngine()
{
    return kGlue;
}

const ShellEngine& GetShellEngine()
{
    return s_Engine;
}

void SetShellEngine(const ShellEngine* engine)
{
    // The record is copied, so the caller's need not outlive the call.
    s_Engine = engine != nullptr ? *engine : kGlue;
}
