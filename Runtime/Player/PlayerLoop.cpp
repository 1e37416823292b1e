/*
 * Steps the engine by one frame and keeps the small amount of state that outlives it. PlayerLoop
 * marks itself as running, samples whether the world is playing, then goes through input, fixed
 * steps, update, late update, rendering and clean-up, calling engine managers directly and
 * optional modules through the slots in s_Hooks. RenderFrame draws but does not present when
 * PlayerLoop calls it; the present follows after the end-of-frame callbacks, or at the start of
 * the next frame. The flags in s_State link these steps, so drawing, presenting and resolution
 * changes must keep them in agreement. The pause, focus and quit functions share that state or the
 * same managers and may run outside a frame.
 */
#include "Runtime/Player/PlayerLoop.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Pools/MessageLoopQueue.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Files/BackgroundJobQueue.h"
#include "Runtime/Files/StreamedAssetBundle.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GUIEventManager.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Platform/iOS/GameCenter.h"
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"
#include "Runtime/Platform/iOS/SendMessage.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Substance/SubstanceSystem.h"

#include <cmath>

namespace
{
// An aggregate of plain pointers with an empty initialiser is set up before any constructor of a
// static object runs, so a slot stored during static start-up is not wiped afterwards.
PlayerLoopHooks s_Hooks = {};

struct LoopState
{
    // Guards against re-entry: set by PlayerLoop once the recursion check has passed, cleared by
    // InPlayerLoopScope.
    bool inPlayerLoop = false;
    // Copy of PlayerLoop's render argument, so that IsDeviceValidForRender can see it without a
    // parameter.
    bool renderThisFrame = true;
    PlayerLoopFrameObserver* frameObserver = nullptr;
    // Sampled from IsPlaying once at the start of each frame. Stages test this copy, so play mode
    // changing in mid-frame does not take effect until the next frame.
    bool worldPlaying = false;
    // True from the end of a successful RenderFrame until Present, or until a resolution change
    // drops the picture. It marks a drawn frame that still has to reach the screen.
    bool frameRendered = false;
    // False at start-up and after a resolution change, which makes the next PresentIfNeeded
    // present whatever its argument is.
    bool presentedSinceResize = false;
    std::int32_t playerPauseState = kPlayerRunning;
    // Handed to the device's dynamic vertex buffer at the end of each frame.
    std::uint16_t dynamicVBOFrame = 0;
    // Survives ResetPlayerLoopState, unlike the rest of this record.
    PresentObserver presentObserver = nullptr;
};
LoopState s_State;

// The float 0x358637BD: below it the time scale counts as stopped.
constexpr float kTimeStoppedScale = 1e-6f;

inline void CallHook(PlayerLoopHooks::Hook hook)
{
    if (hook != nullptr)
        hook();
}

// Clears inPlayerLoop on every way out of the frame, exceptions included.
struct InPlayerLoopScope
{
    ~InPlayerLoopScope() { s_State.inPlayerLoop = false; }
};

void RunDelayedCalls(int mask)
{
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->Update(mask);
}

// Needs an existing device, since the pointer is dereferenced unchecked; callers test for one
// first. frameRendered is cleared before the observer's second call, so an observer told false
// already sees the frame as delivered.
void Present()
{
    if (s_State.presentObserver != nullptr)
        s_State.presentObserver(true);
    GfxDevice& device = *GetGfxDevice();
    device.SetInvertProjectionMatrix(false);
    device.PresentFrameForView(nullptr);
    s_State.frameRendered = false;
    if (s_State.presentObserver != nullptr)
        s_State.presentObserver(false);
}

void UpdateCursorInsideWindow()
{
    InputManager* input = GetInputManager();
    ScreenManager* screen = GetScreenManager();
    if (input == nullptr || screen == nullptr)
        return;
    // The edges count as inside: in a window 1920 wide, x = 1920 with y = 0 is inside, while x =
    // 1921 or x = -1 is outside.
    const Vector2f& position = input->GetMousePosition();
    bool inside = position.x >= 0.0f;
    if (inside)
    {
        inside = position.y >= 0.0f && position.x <= float(screen->GetWidth()) &&
                 position.y <= float(screen->GetHeight());
    }
    screen->SetCursorInsideWindow(inside);
}

// A managed exception is logged by the invocation and does not stop the frame.
void SendMouseEvents()
{
    // Only while scripts run: without a loaded scripting manager there is no
    // managed method to call.
    if (GetScriptingManagerPtr() == nullptr)
        return;
    ScriptingMethodRecord* method = GetCoreScriptingClasses().m_SendMouseEventsDoSendMouseEvents;
    // A project whose core scripting classes lack this method simply gets no mouse events from
    // here.
    if (method == nullptr)
        return;
    ScriptingInvocation invocation{ScriptingMethod(method)};
    invocation.m_Arguments.AddInt(1);
    invocation.InvokeDefault();
}

// Runs the fixed stages once for each step that TimeManager still owes this frame. If
// NextFixedStep answers true three times while the world plays, PhysicsFixedUpdate runs three
// times and PhysicsFirstFixedStep once. With no TimeManager there are no steps.
void RunFixedSteps(TimeManager* time)
{
    if (time == nullptr)
        return;
    const PlayerLoopHooks& hooks = s_Hooks;
    int iteration = 0;
    while (time->NextFixedStep())
    {
        const bool first = iteration++ == 0;
        // Uses continue rather than leaving the loop, so NextFixedStep is still called until it
        // answers false and the owed steps are used up even though nothing is simulated.
        if (!s_State.worldPlaying)
            continue;
        CallHook(hooks.DirectorFixedUpdate);
        if (first)
            CallHook(hooks.PhysicsFirstFixedStep);
        if (!s_State.worldPlaying)
            continue;
        if (IAudio* audio = GetIAudio())
            audio->FixedUpdate();
        if (!s_State.worldPlaying)
            continue;
        GetFixedBehaviourManager().Update();
        if (!s_State.worldPlaying)
            continue;
        CallHook(hooks.DirectorFixedStage0);
        CallHook(hooks.AnimationFixedUpdate);
        CallHook(hooks.FixedStepReserved);
        CallHook(hooks.PhysicsFixedUpdate);
        CallHook(hooks.Physics2DFixedUpdate);
        CallHook(hooks.DirectorFixedStage1);
        if (!s_State.worldPlaying)
            continue;
        // Delayed calls for the fixed rate come after the behaviours and physics of the same step,
        // so they see that step's results.
        RunDelayedCalls(kRunFixedFrameRate);
    }
}

void UpdateNetworkManager(int slot)
{
    if (GameManager* manager = GetGlobalManager(slot))
        manager->OnFrameUpdate();
}

// Asks the device again on each call because it can become invalid between two stages of one
// frame. The render argument of PlayerLoop counts too, so a frame that draws nothing also skips
// the preparation for drawing.
bool IsDeviceValidForRender(GfxDevice* device)
{
    return s_State.renderThisFrame && device != nullptr && device->IsValidState();
}
} // namespace

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return s_Hooks;
}

bool IsInPlayerLoop()
{
    return s_State.inPlayerLoop;
}

void SetPresentObserver(PresentObserver observer)
{
    s_State.presentObserver = observer;
}

void PlayerLoop(bool render, PlayerLoopFrameObserver* observer)
{
    // 1. No frame inside a frame.
    if (s_State.inPlayerLoop)
    {
        ReportLogEntry("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                       "recursively. Please contact Customer Support with a sample project so that we can reproduce "
                       "the problem and troubleshoot it.",
                       0, __FILE__, __LINE__, kLogModeError, 0);
        // Returns before InPlayerLoopScope exists. Were the scope created above this check, the
        // refused inner call would clear the flag of the outer frame that is still running.
        return;
    }
    s_State.inPlayerLoop = true;
    InPlayerLoopScope scope;
    s_State.renderThisFrame = render;
    s_State.frameObserver = observer;
    s_State.worldPlaying = IsPlaying();

    // Held by reference, so a slot filled by an earlier stage of this frame is already called when
    // its own place comes.
    const PlayerLoopHooks& hooks = s_Hooks;
    const bool batchMode = IsBatchMode();
    // Null when no device exists, as GetGfxDevice is asked only after IsGfxDevice. The device
    // stages below test this pointer.
    GfxDevice* device = IsGfxDevice() ? GetGfxDevice() : nullptr;
    TimeManager* time = GetTimeManager();
    InputManager* input = GetInputManager();

    // 2-3. Time, then the upload budget of the current quality level.
    if (time != nullptr)
        time->AdvanceFrame();
    if (device != nullptr)
        ApplyAsyncUploadQualitySettings();

    // 4-5. Frame start.
    CallHook(hooks.FrameStartA);
    // The calls go A, B, C although the record stores FrameStartB ahead of FrameStartA; the
    // position of a slot in the record does not decide when it runs.
    CallHook(hooks.FrameStartB);
    CallHook(hooks.FrameStartC);
    CallHook(hooks.CloudServicesUpdate);
    CallHook(hooks.FrameStartE);
    CallHook(hooks.WebRequestUpdate);
    if (BackgroundJobQueue* background = GetBackgroundJobQueueIfCreated())
        background->ExecuteMainThreadCallbacks();

    // 6-7. Window and device checks.
    if (!batchMode)
        UpdateCursorInsideWindow();
    if (device != nullptr)
    {
        // Delivers a frame that PresentIfNeeded held back. Example: frame 1 is drawn with
        // IsValidFrame false and is presented at once because nothing was presented yet; frame 2,
        // also false, is held with frameRendered true and goes out here at the start of frame 3.
        if (!batchMode && !device->IsValidFrame() && s_State.frameRendered)
            Present();
        // Devices with a valid frame have their statistics reset at the end of the loop instead.
        if (!device->IsValidFrame())
            device->ResetFrameStats();
    }

    // 8-11. Finished bundle downloads and background loads, old temporary
    // render textures, then the stages
    // before input.
    IntegrateStreamedAssetBundles();
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdateIntegration();
    // Temporary render textures unused for more than 15 frames go.
    if (RenderBufferManager* pool = GetRenderBufferManager())
        pool->GarbageCollect(15);
    CallHook(hooks.TextRenderingUpdate);
    CallHook(hooks.CanvasPreInputUpdate);

    // 12-15. Input, start-of-frame delayed calls, queued main-thread work.
    if (s_State.worldPlaying && input != nullptr)
        input->ProcessAxes();
    CallHook(hooks.InputReserved);
    RunDelayedCalls(kRunStartupFrame);
    if (time != nullptr && std::fabs(time->GetTimeScale()) <= kTimeStoppedScale)
        CallHook(hooks.PhysicsTimeStopped);
    ProcessDeferredPlayerEvents();
    if (MessageLoopQueue* queue = GetMessageLoopQueue())
        queue->ExecuteAll();
    // Coroutine records whose managed handles the finalizer thread let go,
    // and the frames of routines left unfinished that the collector found.
    Coroutine::ProcessReleasesFromManaged();
    DestroyUnreachableCoroutineFrames();

    // 16-18. Fixed steps.
    CallHook(hooks.DirectorPreFixedUpdate);
    // Fixed steps come before the dynamic update, so Update code sees the physics state of the
    // current frame.
    RunFixedSteps(time);
    if (s_State.worldPlaying)
    {
        CallHook(hooks.PhysicsAfterFixedSteps);
        CallHook(hooks.Physics2DAfterFixedSteps);
    }

    // 19-25. Update.
    CallHook(hooks.IMGUIUpdate);
    if (s_State.worldPlaying)
    {
        GameManager* buildSettings = GetBuildSettingsRaw();
        if (buildSettings != nullptr && static_cast<BuildSettings*>(buildSettings)->usesOnMouseEvents)
            SendMouseEvents();
    }
    CallHook(hooks.PreUpdateReserved);
    CallHook(hooks.TreeWindUpdate);
    GetBehaviourManager().Update();
    CallHook(hooks.DirectorUpdateStage2);
    RunDelayedCalls(kRunDynamicFrameRate);
    CallHook(hooks.UpdateReserved);
    if (s_State.worldPlaying)
    {
        CallHook(hooks.DirectorUpdateStage3);
        CallHook(hooks.AnimationUpdate);
        CallHook(hooks.DirectorUpdateStage4);
        UpdateNetworkManager(ManagerContext::kNetworkManager);
        UpdateNetworkManager(ManagerContext::kMasterServerInterface);
        CallHook(hooks.PostUpdateReserved);
    }

    // 26-28. Late update and audio.
    if (device != nullptr && !device->WaitsForJobsAfterRender())
        device->WaitForPendingJobs();
    CallHook(hooks.PreLateUpdateReserved);
    GetLateBehaviourManager().Update();
    CallHook(hooks.AfterLateUpdateReserved);
    CallHook(hooks.DirectorLateStage5);
    // Second pass with the same mask in one frame; it picks up calls that became due during late
    // update, after the pass that follows Update.
    RunDelayedCalls(kRunDynamicFrameRate);
    CallHook(hooks.CanvasAfterLateUpdate);
    CallHook(hooks.CanvasLayoutUpdate);
    CallHook(hooks.CanvasWillRender);
    if (IAudio* audio = GetIAudio())
        audio->Update();
    CallHook(hooks.AfterAudioReserved);

    // 29-32. Before rendering.
    if (IsDeviceValidForRender(device))
        CallHook(hooks.PhysicsBeforeRender);
    CallHook(hooks.BeforeSubstanceReserved);
    if (SubstanceSystem* substance = GetSubstanceSystem())
        substance->Update(false);
    CallHook(hooks.GIUpdate);
    if (observer != nullptr)
        observer->OnFrameStage();
    if (IsDeviceValidForRender(device))
        ScheduleMeshDeformations(true, nullptr);
    DeliverQueuedMessages(GetMessageQueue());
    GetUpdateManager().Update();
    if (observer != nullptr)
        observer->OnFrameStage();
    if (IsDeviceValidForRender(device))
        CallHook(hooks.DirectorRenderStage6);
    CallHook(hooks.PreRenderReserved);
    ExecuteOneJobQueueJob();
    CallHook(hooks.CanvasPrepareRender);
    CallHook(hooks.CanvasPrepareRender2);

    // 33. Render, end of frame, present.
    if (render)
    {
        if (!batchMode && device != nullptr)
            RenderFrame(false);
        // Runs whenever the frame renders, batch mode and a missing device included, so work
        // waiting for the end of the frame still completes without any drawing.
        CallEndOfFrameCallbacks(true);
        // OpenGL ES captures while the shell prepares the present; Metal's
        // frame can only be read before the device ends it.
        if (device != nullptr && device->GetRenderer() == kGfxRendererMetal)
            CaptureRequestedScreenshot();
        if (!batchMode && device != nullptr)
        {
            // Read before EndFrame and used after it, so the decision to present rests on the
            // state in which the frame was drawn.
            const bool valid = device->IsValidFrame();
            device->EndFrame();
            PresentIfNeeded(valid);
        }
    }

    // 34-35. After rendering, resolution changes, per-frame input state.
    CallHook(hooks.AfterRenderReserved);
    if (ScreenManager* screen = GetScreenManager(); screen != nullptr && screen->ApplyRequestedResolution())
    {
        // The picture drawn at the old size is no longer offered for a late present, and the first
        // frame at the new size is presented without waiting.
        s_State.frameRendered = false;
        s_State.presentedSinceResize = false;
    }
    // Per-frame input is dropped only now, after scripts, fixed steps and rendering have had the
    // chance to read it.
    if (input != nullptr)
        input->EndFrame();
    if (GUIEventManager* events = GetGUIEventManager())
        events->Clear();

    // 36. Queued platform answers (one a frame), memory and device maintenance.
    GameCenterDeliverPendingCallback();
    GetMemoryManager()->FrameMaintenance(false);
    if (device != nullptr)
    {
        // Passes the number before raising it: 0 in the first frame, then 1, and after 65535 the
        // 16-bit counter starts again at 0.
        device->EndDynamicVBOFrame(s_State.dynamicVBOFrame++);
        if (device->IsValidFrame())
            device->ResetFrameStats();
    }
}

void RenderFrame(bool presentNow)
{
    GfxDevice& device = *GetGfxDevice();
    // Repeats while the device can be recovered: a true answer from HandleInvalidState leads to
    // another check, a false one gives up on this frame and leaves frameRendered as it was.
    while (!device.IsValidState())
    {
        if (!device.HandleInvalidState())
        {
            ReportLogEntry("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, __FILE__,
                           __LINE__, kLogModeLog, 0);
            return;
        }
    }
    // A frame that is already open is continued, not begun a second time.
    if (!device.GetState().insideFrame)
        device.BeginFrame();

    ScreenManager* screen = GetScreenManager();
    // Renderers that became eligible since the last frame join the scene
    // before any camera culls it.
    ProcessPendingRenderers(true);
    // Cameras cull through the job queue; without one there is nothing they
    // can draw with.
    RenderManager* cameras = GetJobQueue() != nullptr ? GetRenderManagerPtr() : nullptr;
    // Offscreen cameras render once per frame, ahead of the display loop, not once for each
    // display.
    if (cameras != nullptr)
        cameras->RenderOffscreenCameras();
    for (int display = 0; display < GetDisplayCount(); ++display)
    {
        if (!IsDeviceLostIgnorable(display))
            continue;
        if (screen != nullptr)
            screen->SetRenderingDisplay(display);
        device.SetActiveDisplay(display);
        if (cameras != nullptr)
            cameras->RenderCameras(display);
        // The order fixes the layering on a display: cameras first, canvas overlays over them, the
        // immediate-mode GUI last.
        if (s_Hooks.CanvasRenderOverlays != nullptr)
            s_Hooks.CanvasRenderOverlays(display);
        RenderDisplayOverlays(display);
    }

    device.FlushPendingBufferWrites();
    if (device.WaitsForJobsAfterRender())
        device.WaitForPendingJobs();
    s_State.frameRendered = true;
    if (presentNow)
    {
        device.EndFrame();
        Present();
        s_State.frameRendered = false;
    }
    // Takes back the index left by the display loop, so that code running after the render finds
    // no display selected.
    if (screen != nullptr)
        screen->SetRenderingDisplay(-1);
}

void RenderDisplayOverlays(int displayIndex)
{
    GfxDevice& device = *GetGfxDevice();
    // The caller's setting is kept and put back, because only the GUI overlay is meant to be
    // written without sRGB conversion and the next display's cameras depend on the earlier value.
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    if (s_Hooks.IMGUIRenderOverlay != nullptr)
        s_Hooks.IMGUIRenderOverlay(displayIndex);
    device.SetSRGBWrite(sRGBWrite);
}

void CallCanvasUpdateHooks()
{
    CallHook(s_Hooks.CanvasLayoutUpdate);
    CallHook(s_Hooks.CanvasWillRender);
}

void CallEndOfFrameCallbacks(bool runHook)
{
    RunDelayedCalls(kEndOfFrame);
    if (runHook)
        CallHook(s_Hooks.EndOfFrameReserved);
}

void PresentIfNeeded(bool valid)
{
    // Taking no action here leaves frameRendered true, which lets the next PlayerLoop present the
    // frame.
    if (valid || !s_State.presentedSinceResize)
        Present();
    s_State.presentedSinceResize = true;
}

std::int32_t GetPlayerPauseState()
{
    return s_State.playerPauseState;
}

void SetPlayerPauseState(std::int32_t state, bool notify)
{
    const std::int32_t current = s_State.playerPauseState;
    // Going from 2 to 1 is refused so that a background pause is not downgraded; going from 1 to 2
    // is accepted.
    if (state == current || (state == kPlayerPaused && current == kPlayerPausedInBackground) ||
        GetBuildSettingsRaw() == nullptr)
    {
        return;
    }
    // Both paused states silence audio, and only a return to running lifts that.
    if (IAudio* audio = GetIAudio())
        audio->SetPause(state != kPlayerRunning);
    if (TimeManager* time = GetTimeManager())
        time->NotifyPauseChanged();
    if (state == kPlayerPausedInBackground)
    {
        if (ScreenManager* screen = GetScreenManager())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetCursorLockState(0);
        }
    }
    // Stored before the callbacks run, so a callback that asks GetPlayerPauseState gets the new
    // value. They receive true for state 2 and false for state 0.
    s_State.playerPauseState = state;
    if (notify && state != kPlayerPaused)
        GlobalCallbacks::Get().playerPauseChanged.Invoke(state == kPlayerPausedInBackground);
}

void SetRunInBackground(bool run)
{
    PlayerSettings& settings = GetPlayerSettings();
    // Setting the value it already has does nothing: a second true does not resume a paused
    // player.
    if (settings.runInBackground == run)
        return;
    settings.runInBackground = run;
    // Switching the setting off leaves the pause state alone.
    if (run)
        SetPlayerPauseState(kPlayerRunning, true);
}

void SendApplicationFocus(bool focused)
{
    if (GetBuildSettingsRaw() == nullptr)
        return;
    MessageData data = MessageData::FromBool(focused);
    SendMessageToAllGameObjects(kOnApplicationFocus, data);
}

bool NotifyApplicationQuit(bool force)
{
    if (GetGlobalManager(ManagerContext::kPlayerSettings) == nullptr)
        return true;
    InputManager* input = GetInputManager();
    // The request is raised before the message goes out so that a script can withdraw it while
    // handling the message; the check below reads it back. Without an InputManager there is
    // nothing to withdraw, and the quit goes on.
    if (input != nullptr)
        input->SetQuitRequested(true);
    MessageData none;
    SendMessageToAllGameObjects(kOnApplicationQuit, none);
    if (!force && input != nullptr && !input->GetQuitRequested())
        return false;

    // Reached only when the quit stands, so a cancelled quit leaves networking, cursor and
    // preloading untouched.
    for (int slot : {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface})
    {
        if (GameManager* manager = GetGlobalManager(slot))
            manager->OnQuit();
    }
    if (ScreenManager* screen = GetScreenManager())
    {
        screen->SetShowCursor(true);
        screen->SetCursorLockState(0);
        screen->SetCursorInsideWindow(false);
    }
    ShutdownPreloadManager();
    return true;
}

void ResetPlayerLoopState()
{
    // Carried across the reset because whoever registered it is not asked to do so again. s_Hooks
    // is not touched either.
    const PresentObserver observer = s_State.presentObserver;
    s_State = LoopState();
    s_State.presentObserver = observer;
}
