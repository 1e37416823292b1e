#pragma once
// The graphics interface offered to native plug-ins through the interface
// registry: which renderer is active, and callbacks for device events
// (0 initialised, 1 shutting down). Plug-in callbacks go into the engine's
// device-event list (GlobalCallbacks::gfxDeviceEvent) and run in registration
// order after the one the interface itself registers there, which records the
// real device's renderer at each initialised event.
//
// Thread contract: registration on the main thread; events are raised on the
// thread that creates or destroys the real device. No lock is taken.

#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

using PluginDeviceEventCallback = void (*)(int eventType);

// The table plug-ins get, in this order.
struct PluginGraphicsInterface
{
    // The renderer id recorded at the last initialised event; 0 before any.
    int (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(PluginDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(PluginDeviceEventCallback callback);
};

constexpr PluginInterfaceGUID kPluginGraphicsInterfaceGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};

constexpr int kGfxDeviceEventInitialize = 0;
constexpr int kGfxDeviceEventShutdown = 1;

const PluginGraphicsInterface& GetPluginGraphicsInterface();
