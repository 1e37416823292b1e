#pragma once
// The engine-wide callback arrays through which subsystems announce phases
// and events without knowing who listens.
//
// One statically allocated record, reached through GlobalCallbacks::Get and
// never torn down. The member order is fixed (48 arrays; rendererTypeVisible
// is an array of ten indexed by renderer type). Owners register and
// unregister on the main thread; loadingThreadWake runs on the loading thread
// and logMessageHooks on whichever thread logs. Because of that, the log hooks
// are changed and run only through the functions at the end of this file,
// which keep a change from overlapping a running dispatch.

#include "Runtime/Core/Utilities/CallbackArray.h"

class AwakeFromLoadQueue;
class BaseRenderer;
class Camera;
class Matrix4x4f;
class UnusedAssetCollector;
struct CullingOutput;
struct SceneCullingParameters;

// Defined by the log (Runtime/Core/Logging); only named here.
enum class LogType : int;

struct GlobalCallbacks
{
    static constexpr int kRendererTypeCount = 10;

    // Scene handles are the runtime scene manager's 32-bit handles (0 for none).
    using SceneLoadCallbacks = CallbackArray<int /*sceneHandle*/, AwakeFromLoadQueue& /*loadedObjects*/, int /*loadMode*/>;
    using RendererTypeCallbacks =
        CallbackArray<BaseRenderer* const* /*renderers*/, int /*count*/, Camera* /*camera*/, const Matrix4x4f& /*worldToCamera*/>;
    using LogCallbacks = CallbackArray<const char* /*message*/, const char* /*strippedStackTrace*/, LogType, bool /*isMainThread*/>;

    static GlobalCallbacks& Get();

    CallbackArray<> afterSceneLoadIntegration;                   // 0
    CallbackArray<> moduleRefresh;                               // 1
    CallbackArray<int /*sceneHandle*/> sceneUnloading;           // 2
    CallbackArray<> levelObjectsUnloaded;                        // 3
    CallbackArray<> loadingThreadWake;                           // 4
    SceneLoadCallbacks sceneLoadedBeforeWake;                    // 5
    SceneLoadCallbacks sceneLoadedAfterWake;                     // 6
    CallbackArray<UnusedAssetCollector&> unusedAssetCollection;  // 7
    CallbackArray<> sceneLoadCompleted;                          // 8
    CallbackArray<> reserved9;                                   // 9
    CallbackArray<> managersLoadedNoGraphics;                    // 10
    CallbackArray<> gfxDeviceCreating;                           // 11
    CallbackArray<> graphicsInitialized;                         // 12
    CallbackArray<> managersLoadedGraphics;                      // 13
    CallbackArray<> graphicsCapsReady;                           // 14
    CallbackArray<> playerCleanup;                               // 15
    CallbackArray<> afterSceneObjectsDestroyed;                  // 16
    CallbackArray<> reserved17;                                  // 17
    CallbackArray<> reserved18;                                  // 18
    CallbackArray<> reserved19;                                  // 19
    CallbackArray<> reserved20;                                  // 20
    CallbackArray<> audioConfigurationChanged;                   // 21
    // (new state, session id, elapsed session milliseconds)
    CallbackArray<int, unsigned long long, unsigned long long> sessionStateChanged;  // 22
    CallbackArray<bool /*pausedInBackground*/> playerPauseChanged;                   // 23
    CallbackArray<> reserved24;                                                      // 24
    CallbackArray<> beforeCleanupObjects;                                            // 25
    CallbackArray<> reserved26;                                                      // 26
    CallbackArray<> reserved27;                                                      // 27
    CallbackArray<> reserved28;                                                      // 28
    CallbackArray<> exitPlayMode;                                                    // 29
    CallbackArray<> beforeFirstSceneLoad;                                            // 30
    CallbackArray<Camera&> cameraRenderStarting;                                     // 31
    CallbackArray<Camera&> beforeStandaloneCameraRender;                             // 32
    CallbackArray<CullingOutput* /*visible*/, SceneCullingParameters*> cullingFinished;  // 33
    RendererTypeCallbacks rendererTypeVisible[kRendererTypeCount];                       // 34-43
    LogCallbacks logMessageHooks;                                                        // 44
    CallbackArray<int /*previousSceneHandle*/, int /*newSceneHandle*/> activeSceneChange;  // 45
    CallbackArray<> lightProbesChanged;                                                    // 46
    CallbackArray<int /*deviceEventType*/> gfxDeviceEvent;                                 // 47
};

// The guarded access to GlobalCallbacks::logMessageHooks. Registration waits
// for dispatches in flight, so a hook's user data may be freed once its
// unregistration returns. A hook must not register or unregister hooks.
void RegisterLogMessageHook(GlobalCallbacks::LogCallbacks::FunctionTypeWithUserData hook, void* userData);
void UnregisterLogMessageHook(GlobalCallbacks::LogCallbacks::FunctionTypeWithUserData hook);
void RegisterLogMessageHook(GlobalCallbacks::LogCallbacks::FunctionType hook);
void UnregisterLogMessageHook(GlobalCallbacks::LogCallbacks::FunctionType hook);
void InvokeLogMessageHooks(const char* message, const char* strippedStackTrace, LogType type, bool isMainThread);
