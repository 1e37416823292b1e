#pragma once
// The frame: PlayerLoop advances the whole engine by one step in a fixed
// order of stages. Optional modules are never called by name: each stores
// plain functions into PlayerLoopHooks when it starts, and the loop calls
// every slot that is set at its fixed place. This unit also owns the
// player's pause state, the run-in-background switch, focus and the quit
// notification.
//
// Main thread only. PlayerLoop refuses to run inside itself (a callback of
// the frame calling it again logs an error and changes nothing).

#include <cstdint>

// The optional stages, in record order. Every slot starts null and is filled
// once by the module that owns it; a null slot is skipped.
struct PlayerLoopHooks
{
    using Hook = void (*)();
    using DisplayHook = void (*)(int displayIndex);
    // Given a skinned renderer's pose-fetch record, writes its bone matrices
    // from the animator's pose; run by the skinning where it needs them.
    using PoseFetchHook = void (*)(void* poseFetchJob);

    Hook FrameStartB;
    Hook FrameStartA;
    Hook FrameStartC;
    Hook CloudServicesUpdate;
    Hook FrameStartE;
    Hook WebRequestUpdate;
    Hook CanvasPreInputUpdate;
    Hook PhysicsTimeStopped;
    Hook DirectorPreFixedUpdate;
    Hook DirectorFixedUpdate;
    Hook PhysicsFirstFixedStep;
    Hook DirectorFixedStage0;
    Hook AnimationFixedUpdate;
    Hook FixedStepReserved;
    Hook PhysicsFixedUpdate;
    Hook Physics2DFixedUpdate;
    Hook DirectorFixedStage1;
    Hook PhysicsAfterFixedSteps;
    Hook Physics2DAfterFixedSteps;
    Hook IMGUIUpdate;
    Hook PreUpdateReserved;
    Hook TreeWindUpdate;
    Hook DirectorUpdateStage2;
    Hook UpdateReserved;
    Hook DirectorUpdateStage3;
    Hook AnimationUpdate;
    Hook DirectorUpdateStage4;
    Hook PostUpdateReserved;
    Hook PreLateUpdateReserved;
    Hook CanvasAfterLateUpdate;
    Hook InputReserved;
    Hook DirectorLateStage5;
    Hook AfterAudioReserved;
    Hook PhysicsBeforeRender;
    Hook BeforeSubstanceReserved;
    Hook GIUpdate;
    Hook DirectorRenderStage6;
    Hook PreRenderReserved;
    Hook CanvasLayoutUpdate;
    Hook CanvasWillRender;
    Hook CanvasPrepareRender;
    Hook CanvasPrepareRender2;
    DisplayHook CanvasRenderOverlays;
    DisplayHook IMGUIRenderOverlay;
    Hook AfterLateUpdateReserved;
    Hook EndOfFrameReserved;
    Hook AfterRenderReserved;
    Hook TextRenderingUpdate;
    PoseFetchHook SkinningPoseFetch;
};

PlayerLoopHooks& GetPlayerLoopHooks();

// Told twice per frame, in the middle of the update stages.
class PlayerLoopFrameObserver
{
public:
    virtual void OnFrameStage() = 0;

protected:
    ~PlayerLoopFrameObserver() = default;
};

// One frame. render false skips drawing, the present and the end-of-frame
// delayed calls.
void PlayerLoop(bool render = true, PlayerLoopFrameObserver* observer = nullptr);
bool IsInPlayerLoop();

// The render step of one frame: every display drawn, then, with presentNow,
// the frame ended and presented at once.
void RenderFrame(bool presentNow);
// The overlay pass of one display: the immediate-mode GUI with sRGB writes off.
void RenderDisplayOverlays(int displayIndex);
// CanvasLayoutUpdate then CanvasWillRender, each when set.
void CallCanvasUpdateHooks();
// Delayed calls waiting for the end of the frame, then (runHook) the
// EndOfFrameReserved hook.
void CallEndOfFrameCallbacks(bool runHook);
// Presents when valid, or when no present happened since the last resize.
void PresentIfNeeded(bool valid);

// Called with true right before and false right after every present.
using PresentObserver = void (*)(bool beforePresent);
void SetPresentObserver(PresentObserver observer);

// 0 running, 1 paused, 2 paused while the application is in the background.
enum PlayerPauseState : std::int32_t
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausedInBackground = 2,
};
std::int32_t GetPlayerPauseState();
// Ignored for the current state, for 1 while 2 holds, and before the global
// managers are loaded. notify passes states 0 and 2 to the pause callbacks.
void SetPlayerPauseState(std::int32_t state, bool notify);

// The engine side of the script property: stores the value in the player
// settings and, when it turns on, resumes the player.
void SetRunInBackground(bool run);

// Sends "OnApplicationFocus" to every active game object once the global
// managers are loaded.
void SendApplicationFocus(bool focused);

// Sends "OnApplicationQuit"; false when a script cancelled the quit and force
// is false. Otherwise stops what must not outlive the quit and answers true.
bool NotifyApplicationQuit(bool force);

// Forgets the frame flags and the pause state (for a new engine run in one
// process: tests, the bench).
void ResetPlayerLoopState();
