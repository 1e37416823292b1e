/*
 * Answers scripts' questions about the application, device, screen and quality settings, and
 * passes their requests on to the managers and the iOS layer. Managers may not exist yet, so the
 * bindings that use one test its pointer first and otherwise return 0 or an empty string, or drop
 * the request. Logging runs the other way: once scripts switch the callback on, native log entries
 * are sent out to a managed method.
 */
#include "Platform/Host/UIApplication.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <cstdlib>
#include <string>

// ---- Application ----

namespace
{
    // The runtime-platform code of this player.
    constexpr std::int32_t kPlatformCode = 8;

    // Every log entry reaches scripts through the managed callback, but only
    // while there is a runtime to call into; the managed exception is kept
    // from unwinding through the log layer.
    void ForwardLogToScripts(const char* message, const char* stackTrace, LogType type, bool isMainThread)
    {
        // Entries can be logged while no scripting runtime is up; those are skipped here. The test
        // has to come before the class table and the invocation below are used.
        if (GetScriptingManagerPtr() == nullptr || GetScriptingDomain() == nullptr)
            return;
        // Arguments are matched by position, so the order message, stack trace, type, main-thread
        // flag must agree with the managed method's parameters.
        ScriptingInvocation invocation{ScriptingMethod(GetCoreScriptingClasses().m_ApplicationCallLogCallback)};
        invocation.m_Arguments.AddString(message);
        invocation.m_Arguments.AddString(stackTrace);
        invocation.m_Arguments.AddInt(static_cast<std::int32_t>(type));
        invocation.m_Arguments.AddBoolean(isMainThread);
        ScriptingExceptionPtr exception = nullptr;
        // The caught exception is dropped without a report: logging it from here would call this
        // same hook again.
        invocation.Invoke(&exception);
    }

    bool IsLogForwarderRegistered()
    {
        const GlobalCallbacks::LogCallbacks& hooks = GlobalCallbacks::Get().logMessageHooks;
        // The hook list stores functions under one generic type, so the forwarder is cast to that
        // type to be comparable. The cast pointer is only compared, not called.
        const auto forwarder = reinterpret_cast<CallbackArrayBase::GenericFunction>(&ForwardLogToScripts);
        for (int i = 0; i < hooks.GetNumRegistered(); ++i)
        {
            if (hooks.GetEntry(i).function == forwarder)
                return true;
        }
        return false;
    }
}

void Application_Quit()
{
    // Only a request is recorded, so the call returns and the script carries on. Without an input
    // manager the request is lost.
    if (InputManager* input = GetInputManager())
        input->SetQuitRequested(true);
}

std::int32_t Application_get_isPlaying() { return IsPlaying() ? 1 : 0; }
std::int32_t Application_get_isEditor() { return 0; }
std::int32_t Application_get_platform() { return kPlatformCode; }

void Application_set_runInBackground(std::int32_t run)
{
    // Before the player settings exist the value is dropped, not kept for later.
    if (GetPlayerSettingsRaw() != nullptr)
        SetRunInBackground(run != 0);
}

// Taking c_str() inside the call is fine even for a string returned by value, because a temporary
// lives until the full expression ends. Storing the pointer first would not be.
ScriptingStringPtr Application_get_dataPath() { return NewScriptingString(GetDataFolder().c_str()); }
ScriptingStringPtr Application_get_streamingAssetsPath() { return NewScriptingString(GetRawDataFolder().c_str()); }
ScriptingStringPtr Application_get_persistentDataPath()
{
    return NewScriptingString(GetPersistentDataFolder().c_str());
}

ScriptingStringPtr Application_get_cloudProjectId()
{
    // The raw pointer is tested before GetPlayerSettings() is used. Without settings the script
    // gets an empty string, not null.
    return NewScriptingString(GetPlayerSettingsRaw() != nullptr ? GetPlayerSettings().cloudProjectId.c_str() : "");
}

void Application_OpenURL(ScriptingStringPtr url)
{
    UIApplication::sharedApplication().openURL(ScriptingStringToUTF8(url));
}

std::int32_t Application_get_systemLanguage() { return GetSystemLanguage(); }
std::int32_t Application_get_internetReachability() { return GetInternetReachability(); }

void Application_SetLogCallbackDefined(std::int32_t defined)
{
    // Registering is guarded so that repeated calls do not stack up. With 1, 1, 0 the first call
    // registers, the second finds the forwarder and does nothing, and the third removes it. A
    // second registration would deliver each entry to scripts twice.
    if (defined == 0)
        UnregisterLogMessageHook(&ForwardLogToScripts);
    else if (!IsLogForwarderRegistered())
        RegisterLogMessageHook(&ForwardLogToScripts);
}

// ---- Debug and UnhandledExceptionHandler ----

std::int32_t Debug_get_isDebugBuild()
{
    // The && binds tighter than the ?:, so the result is 1 only when build settings exist and are
    // marked debug; missing settings count as a release build.
    return GetBuildSettingsRaw() != nullptr && GetBuildSettings().isDebugBuild ? 1 : 0;
}

void Debug_INTERNAL_CALL_DrawLine(Vector3f*, Vector3f*, ColorRGBAf*, float, std::int32_t) {}

// Off the main thread this simply returns. std::abort runs no static destructors or atexit
// handlers, so no orderly shutdown follows.
void UnhandledExceptionHandler_NativeUnhandledExceptionHandler()
{
    // A worker thread's exception ends only that thread; on the main thread
    // the player cannot go on, and an abort leaves a crash report behind.
    if (CurrentThread::IsMainThread())
        std::abort();
}

// ---- SystemInfo ----

ScriptingStringPtr SystemInfo_get_operatingSystem()
{
    return NewScriptingString(GetOperatingSystemDescription().c_str());
}

std::int32_t SystemInfo_get_systemMemorySize() { return GetPhysicalMemoryMB(); }

ScriptingStringPtr SystemInfo_get_graphicsDeviceVersion()
{
    return NewScriptingString(GetGraphicsCaps().fixedVersionString.c_str());
}

std::int32_t SystemInfo_get_graphicsShaderLevel() { return GetGraphicsCaps().shaderLevel; }
ScriptingStringPtr SystemInfo_get_deviceName() { return NewScriptingString(GetDeviceName()); }
ScriptingStringPtr SystemInfo_get_deviceModel() { return NewScriptingString(GetDeviceModel()); }
std::int32_t SystemInfo_get_deviceType() { return 1; }

// ---- Screen, Cursor, Display ----
// Before the screen manager exists every reading is 0.

std::int32_t Screen_get_width() { return GetScreenManager() != nullptr ? GetScreenManager()->GetWidth() : 0; }
std::int32_t Screen_get_height() { return GetScreenManager() != nullptr ? GetScreenManager()->GetHeight() : 0; }
float Screen_get_dpi() { return GetScreenManager() != nullptr ? GetScreenManager()->GetDPI() : 0.0f; }

std::int32_t Screen_get_orientation()
{
    return GetScreenManager() != nullptr ? GetScreenManager()->GetScreenOrientation() : 0;
}

void Screen_set_sleepTimeout(std::int32_t timeout)
{
    // A timeout set before the screen manager exists is not remembered; the script has to set it
    // again.
    if (ScreenManager* screen = GetScreenManager())
        screen->SetSleepTimeout(timeout);
}

std::int32_t Cursor_get_lockState()
{
    return GetScreenManager() != nullptr ? GetScreenManager()->GetCursorLockState() : 0;
}

// The coordinates given are ignored and the answer is always zero. Both outputs are still written,
// so the managed caller does not read unset values; x and y must be valid pointers.
std::int32_t Display_RelativeMouseAtImpl(std::int32_t, std::int32_t, std::int32_t* x, std::int32_t* y)
{
    *x = 0;
    *y = 0;
    return 0;
}

void Display_GetSystemExtImpl(std::intptr_t nativeDisplay, std::int32_t* width, std::int32_t* height)
{
    // Managed code holds the display as a pointer-sized integer, which is wide enough to turn back
    // into the same pointer. The sizes come back through the two output pointers.
    ShellDisplaySystemResolution(reinterpret_cast<const void*>(nativeDisplay), width, height);
}

void Display_GetRenderingExtImpl(std::intptr_t nativeDisplay, std::int32_t* width, std::int32_t* height)
{
    // Takes the same handle as the system size above, but asks for the rendering size, so the two
    // answers need not agree.
    ShellDisplayRenderingResolution(reinterpret_cast<const void*>(nativeDisplay), width, height);
}

// ---- QualitySettings ----

void QualitySettings_SetQualityLevel(std::int32_t level, std::int32_t applyExpensiveChanges)
{
    // The level is not range-checked here, and any nonzero flag asks for the expensive changes
    // too.
    if (QualitySettings* quality = GetQualitySettingsPointer())
        quality->SetCurrentIndex(level, applyExpensiveChanges != 0);
}

void QualitySettings_set_masterTextureLimit(std::int32_t limit)
{
    if (QualitySettings* quality = GetQualitySettingsPointer())
        quality->SetMasterTextureLimit(limit);
}

std::int32_t QualitySettings_get_activeColorSpace()
{
    // The colour space is asked for as it applies to this device; 0 stands in until the player
    // settings exist.
    return GetPlayerSettingsRaw() != nullptr ? GetPlayerSettings().GetColorSpaceForDevice() : 0;
}

// ---- SortingLayer ----

std::int32_t SortingLayer_GetLayerValueFromID(std::int32_t id)
{
    const TagManager* tags = GetTagManager();
    // Managed code passes the ID as signed, while the tag manager looks it up as unsigned. The
    // cast keeps the bits, so -1 is looked up as 4294967295. Without a tag manager the value is 0.
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<std::uint32_t>(id)) : 0;
}
