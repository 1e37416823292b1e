/*
 * Publishes a table of three function pointers through the plug-in registry, from an init callback
 * of order 0. The same callback puts RecordRenderer into the device-event list, ahead of the
 * plug-in callbacks that the table lets in. A plug-in told of an initialise event therefore
 * already reads the new device's id from GetRenderer.
 */
#include "Runtime/GfxDevice/PluginGraphicsInterface.h"

#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <atomic>

namespace
{
// Written on the thread that raises device events, read by plug-ins on
// theirs.
std::atomic<int> s_Renderer{0};

void RecordRenderer(int eventType)
{
    // A shutdown event leaves the stored id alone, so GetRenderer goes on giving the last device's
    // renderer after that device is gone.
    if (eventType != kGfxDeviceEventInitialize)
        return;
    const GfxDevice* device = GetRealGfxDevice();
    s_Renderer.store(device != nullptr ? device->GetRenderer() : 0);
}

int GetRenderer()
{
    return s_Renderer.load();
}

void RegisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    GlobalCallbacks::Get().gfxDeviceEvent.Register(callback);
}

void UnregisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    GlobalCallbacks::Get().gfxDeviceEvent.Unregister(callback);
}

constinit PluginGraphicsInterface s_GraphicsInterface = {&GetRenderer, &RegisterDeviceEventCallback,
                                                         &UnregisterDeviceEventCallback};

void RegisterGraphicsInterface(void*)
{
    CallbackArray<int>& events = GlobalCallbacks::Get().gfxDeviceEvent;
    // Keeps a repeated run of this init callback from recording twice per event.
    if (!events.IsRegistered(&RecordRenderer))
        events.Register(&RecordRenderer);
    GetPluginInterfaces().RegisterInterface(kPluginGraphicsInterfaceGUID, &s_GraphicsInterface);
}

// After the registry, which is made at order -1.
[[maybe_unused]] int s_GraphicsInterfaceRegistered =
    RegisterInitCleanupStatic(0, &RegisterGraphicsInterface, nullptr, 0, nullptr);
} // namespace

const PluginGraphicsInterface& GetPluginGraphicsInterface()
{
    return s_GraphicsInterface;
}
