/*
 * Checks lookup by GUID in the plug-in registry, then the graphics interface that the init
 * callbacks put there. The second test registers callbacks, makes a null device the real one and
 * fires the global device event by hand; s_Calls shows what the callbacks received. The registry,
 * the event and the device pointer are process-wide, so the test undoes its own changes at the
 * end.
 */
#include "Runtime/GfxDevice/PluginGraphicsInterface.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"

#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(PluginInterfaceRegistry, FirstRegistrationWins)
{
    PluginInterfaceRegistry registry;
    int first = 0;
    int second = 0;
    const PluginInterfaceGUID guid = {0x8000000000000000ull, 1};
    registry.RegisterInterface(guid, &first);
    registry.RegisterInterface(guid, &second);
    EXPECT_EQ(registry.GetInterface(guid), &first);
    // Both words count, compared unsigned.
    EXPECT_EQ(registry.GetInterface({0x8000000000000000ull, 2}), nullptr);
    EXPECT_EQ(registry.GetInterface({1, 1}), nullptr);
    // Read as signed, a word with its top bit set would be negative and sort before 1. The
    // all-ones second word must not outweigh the first.
    EXPECT_TRUE((PluginInterfaceGUID{1, 0xFFFFFFFFFFFFFFFFull} < PluginInterfaceGUID{0x8000000000000000ull, 0}));
}

// Each callback adds its letter and the event number, so "a0c0" shows who ran, in which order and
// for which event.
std::string s_Calls;

void First(int eventType)
{
    s_Calls += "a" + std::to_string(eventType);
}

void Second(int eventType)
{
    s_Calls += "b" + std::to_string(eventType);
}

void Third(int eventType)
{
    s_Calls += "c" + std::to_string(eventType);
}

TEST(PluginGraphicsInterface, RegisteredAtStartUpAndFedByDeviceEvents)
{
    RunInitCallbacks();
    const PluginInterfaces& interfaces = GetPluginInterfaces();
    const auto* graphics =
        static_cast<const PluginGraphicsInterface*>(interfaces.GetInterface(kPluginGraphicsInterfaceGUID));
    ASSERT_EQ(graphics, &GetPluginGraphicsInterface());
    // A plug-in cannot replace it.
    int other = 0;
    interfaces.RegisterInterface(kPluginGraphicsInterfaceGUID, &other);
    EXPECT_EQ(interfaces.GetInterface(kPluginGraphicsInterfaceGUID), graphics);
    EXPECT_EQ(interfaces.GetInterface({1, 2}), nullptr);
    // The Metal device's table is there from start-up too, device or not.
    EXPECT_EQ(interfaces.GetInterface(kMetalPluginInterfaceGUID), &GetMetalPluginInterface());
    EXPECT_EQ(GetMetalPluginInterface().GetCurrentCommandEncoder(), nullptr);

    // The renderer is kept after a shutdown, so only the first run of this
    // test finds none.
    static bool s_FirstRun = true;
    EXPECT_EQ(graphics->GetRenderer(), s_FirstRun ? 0 : kGfxRendererOpenGLES3x);
    s_FirstRun = false;

    graphics->RegisterDeviceEventCallback(&First);
    graphics->RegisterDeviceEventCallback(&Second);
    graphics->RegisterDeviceEventCallback(&Third);
    graphics->UnregisterDeviceEventCallback(&Second);

    GfxDeviceNull device;
    device.SetRenderer(kGfxRendererOpenGLES3x);
    // The device is in place before the event, because the renderer reported afterwards is the one
    // this device gives.
    SetRealGfxDevice(&device);
    s_Calls.clear();
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(kGfxDeviceEventInitialize);
    EXPECT_EQ(s_Calls, "a0c0");
    EXPECT_EQ(graphics->GetRenderer(), kGfxRendererOpenGLES3x);

    // Shutting down keeps the last renderer.
    device.SetRenderer(kGfxRendererMetal);
    // The device now says Metal, so an interface that asked it again at shutdown would report a
    // different renderer.
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(kGfxDeviceEventShutdown);
    EXPECT_EQ(s_Calls, "a0c0a1c1");
    EXPECT_EQ(graphics->GetRenderer(), kGfxRendererOpenGLES3x);

    // The device is a local, so the global pointer must be cleared before it goes. Callbacks left
    // registered would run twice per event when the test is repeated.
    SetRealGfxDevice(nullptr);
    graphics->UnregisterDeviceEventCallback(&First);
    graphics->UnregisterDeviceEventCallback(&Third);
}
} // namespace
