/*
 * Decides how the graphics device is created, creates it, and publishes it to the rest of the
 * process. The requested mode, processor count and shell API become a plan, whose flags send
 * CreateGfxDevice either to a real device from the creator table or to the installed client
 * creator. InitializeGfxDevice then publishes the result and sets up the texture tables, which
 * DestroyGfxDevice takes down again. The current and real device are separate atomic pointers
 * sharing one generation counter. Switches, client creator and texture hooks must be in place
 * before initialisation to affect it.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/CallbackArray.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxShellQueries.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/ColorSpace.h"

#include <atomic>

namespace
{
int s_RequestedThreadingMode = kGfxRequestNone;
int s_ThreadingMode = kGfxThreadingDirect;
bool s_GfxJobsForced = false;

// Written on the main thread (current device) or by the render worker (real
// device and its owner); read from both.
std::atomic<GfxDevice*> s_CurrentDevice{nullptr};
// Null means that no separate real device is set; the getters then fall back to the current
// device.
std::atomic<GfxDevice*> s_RealDevice{nullptr};
// Bumped whenever either device changes, so what was made for an earlier device is known stale.
std::atomic<std::uint32_t> s_DeviceGeneration{0};
// Meaningful only while s_RealDevice is set; IsRealGfxDeviceThread does not look at it otherwise.
std::atomic<ThreadID> s_RealDeviceOwner{};

GfxDeviceClientCreateFunction s_ClientCreator = nullptr;
GfxDeviceTextureHooks s_TextureHooks;
std::atomic<PluginCustomMarkerSender> s_MarkerSender{nullptr};

// Renderers whose real device may run behind the threaded client; every other
// (OpenGL ES and desktop core among them) is always created directly.
bool MayRunThreaded(int renderer)
{
    // An id not listed here gets kGfxCreateDirect in the plan, even when multi-threading was
    // requested.
    switch (renderer)
    {
        case 0:
        case 1:
        case 2:
        case 6:
        case 12:
        case 13:
        case 14:
        case 16:
        case 20:
            return true;
        default:
            return false;
    }
}

int RendererForApi(int api)
{
    switch (api)
    {
        case 2:
            return kGfxRendererOpenGLES20;
        case 3:
            return kGfxRendererOpenGLES3x;
        case 4:
            return kGfxRendererMetal;
        default:
            return kGfxRendererNone;
    }
}

bool IsKnownRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererMetal ||
           renderer == kGfxRendererOpenGLCore;
}

void DestroyDevice(GfxDevice* device)
{
    delete device;
}
} // namespace

void ReadGfxThreadingSwitches()
{
    if (HasCommandLineArgument("force-gfx-direct"))
        s_RequestedThreadingMode = kGfxRequestDirect;
    else if (HasCommandLineArgument("force-gfx-st"))
        s_RequestedThreadingMode = kGfxRequestSingleThreaded;
    else if (HasCommandLineArgument("force-gfx-mt"))
        s_RequestedThreadingMode = kGfxRequestMultiThreaded;
}

int GetRequestedGfxThreadingMode()
{
    return s_RequestedThreadingMode;
}

void SetRequestedGfxThreadingMode(int mode)
{
    s_RequestedThreadingMode = mode;
}

bool IsGfxJobsForcedByCommandLine()
{
    return s_GfxJobsForced;
}

// With no request, four processors and an interactive player the plan is threaded; with one
// processor it is not, unless multi-threading was requested. A direct request on four processors
// still sets threaded, and kGfxCreateDirect beside it takes precedence in CreateGfxDevice, so test
// the flags rather than threaded alone.
GfxDeviceCreationPlan PlanGfxDeviceCreation(int requestedMode, int processorCount, bool interactive, int api,
                                            std::uint32_t callerFlags)
{
    GfxDeviceCreationPlan plan;
    plan.threaded = requestedMode == kGfxRequestMultiThreaded ||
                    (processorCount > 1 && interactive && requestedMode != kGfxRequestSingleThreaded);
    plan.renderer = RendererForApi(api);
    plan.flags = plan.threaded ? kGfxCreateThreaded : 0;
    if (!MayRunThreaded(plan.renderer) || requestedMode == kGfxRequestDirect)
        plan.flags |= kGfxCreateDirect;
    // Caller flags can add bits but not remove any, and they do not change plan.threaded.
    plan.flags |= callerFlags;
    return plan;
}

GfxDevice* InitializeGfxDevice(std::uint32_t flags)
{
    if (HasCommandLineArgument("force-gfx-jobs"))
        s_GfxJobsForced = true;
    const bool secondary = (flags & kGfxCreateSecondary) != 0;
    // Listeners run before anything is created, so they are called even if creation then fails.
    if (!secondary)
        GlobalCallbacks::Get().gfxDeviceCreating.Invoke();

    const GfxDeviceCreationPlan plan = PlanGfxDeviceCreation(s_RequestedThreadingMode, GetProcessorCount(),
                                                             IsInteractivePlayer(), GetGfxShellRequestedApi(), flags);
    GfxDevice* device = CreateGfxDevice(plan.renderer, plan.flags);
    if (device == nullptr)
        return nullptr;

    // A secondary device is returned without being published: the current device, its generation
    // and the texture tables stay as they are.
    if (secondary)
    {
        GetActiveColorSpace();
        FinishGraphicsCaps(GetGraphicsCaps());
        return device;
    }
    // Published before the steps below, so that code they run can already reach the device through
    // GetGfxDevice.
    SetGfxDevice(device);
    GetActiveColorSpace();
    FinishGraphicsCaps(GetGraphicsCaps());
    TextureIdMap::Initialize();
    if (s_TextureHooks.buildTextureLookup != nullptr)
        s_TextureHooks.buildTextureLookup();
    if (s_TextureHooks.setNoActiveRenderTexture != nullptr)
        s_TextureHooks.setNoActiveRenderTexture();
    return device;
}

GfxDevice* CreateGfxDevice(int renderer, std::uint32_t flags)
{
    // Tested first, so it wins when the threaded flag is set as well.
    if ((flags & kGfxCreateDirect) != 0)
    {
        GfxDevice* device = CreateRealGfxDevice(renderer);
        if (device != nullptr)
            s_ThreadingMode = kGfxThreadingDirect;
        return device;
    }
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    ConsolePrint("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    if (s_ClientCreator == nullptr)
        return nullptr;
    // Set before the creator runs, so code called from it already reads the new mode. A failure
    // falls back to direct, not to the earlier mode.
    s_ThreadingMode = threaded ? kGfxThreadingClient : kGfxThreadingClientWithoutWorker;
    GfxDevice* client = s_ClientCreator(renderer, flags, threaded);
    if (client == nullptr)
        s_ThreadingMode = kGfxThreadingDirect;
    return client;
}

GfxDevice* CreateRealGfxDevice(int renderer)
{
    // Comes before the batch mode test, so an unknown id yields null there too.
    if (!IsKnownRenderer(renderer))
        return nullptr;
    // A player without graphics still runs every subsystem that draws.
    if (IsBatchMode())
        return CreateGfxDeviceNull();
    // The first row with a matching id wins; a known renderer without a row ends in null.
    for (const GfxDeviceCreator* row = GetGfxDeviceCreators(); row->create != nullptr; ++row)
        if (row->renderer == renderer)
            return row->create(renderer);
    return nullptr;
}

void DestroyGfxDevice()
{
    GfxDevice* device = s_CurrentDevice.load();
    if (device == nullptr)
        return;
    // The pointer is cleared only after the delete, so the device's destructor can still reach it
    // through GetGfxDevice. Other threads must have stopped using the device by now.
    DestroyDevice(device);
    s_CurrentDevice.store(nullptr);
    s_DeviceGeneration.fetch_add(1);
    ReleaseGraphicsCapsStrings();
    TextureIdMap::Uninitialize();
    if (s_TextureHooks.destroyTextureLookup != nullptr)
        s_TextureHooks.destroyTextureLookup();
}

bool IsGfxDevice()
{
    return s_CurrentDevice.load() != nullptr;
}

CallbackArray<>& GetReleaseGraphicsResourcesCallbacks()
{
    // Constructed on the first call, so callbacks can be registered from static initialisers in
    // any order.
    static CallbackArray<> s_Callbacks;
    return s_Callbacks;
}

CallbackArray<>& GetGfxDeviceBeforeResetCallbacks()
{
    static CallbackArray<> s_Callbacks;
    return s_Callbacks;
}

CallbackArray<>& GetGfxDeviceAfterResetCallbacks()
{
    static CallbackArray<> s_Callbacks;
    return s_Callbacks;
}

GfxDevice* GetGfxDevice()
{
    return s_CurrentDevice.load();
}

void SetGfxDevice(GfxDevice* device)
{
    // Setting the same device again leaves the generation alone. The previous device is not
    // deleted; that stays with the caller.
    if (s_CurrentDevice.exchange(device) != device)
        s_DeviceGeneration.fetch_add(1);
}

std::uint32_t GetGfxDeviceGeneration()
{
    // The setters change the pointer before the counter, so a thread that sees the new generation
    // also sees that pointer change.
    return s_DeviceGeneration.load(std::memory_order_acquire);
}

GfxDevice* GetRealGfxDevice()
{
    GfxDevice* real = s_RealDevice.load();
    return real != nullptr ? real : s_CurrentDevice.load();
}

bool IsRealGfxDeviceThread()
{
    // Without a separate real device every thread counts as its thread.
    if (s_RealDevice.load() == nullptr)
        return true;
    return pthread_equal(s_RealDeviceOwner.load(), GetCurrentThreadID()) != 0;
}

GfxDevice* GetGfxDeviceForCallingThread()
{
    GfxDevice* current = s_CurrentDevice.load();
    if (IsRealGfxDeviceThread() || current == nullptr)
        return GetRealGfxDevice();
    return current;
}

void SetRealGfxDevice(GfxDevice* device)
{
    // The owner is stored first, so a thread that sees the new device does not compare itself with
    // the previous owner.
    s_RealDeviceOwner.store(GetCurrentThreadID());
    if (s_RealDevice.exchange(device) != device)
        s_DeviceGeneration.fetch_add(1);
}

void SetRealGfxDeviceOwnerThread()
{
    // Moves ownership to the calling thread, so the thread taking over must make the call; device
    // and generation stay unchanged.
    s_RealDeviceOwner.store(GetCurrentThreadID());
}

void DestroyRealGfxDevice()
{
    // Unpublished before the delete, so lookups made meanwhile fall back to the current device.
    // The generation moves on even if no real device was set.
    GfxDevice* device = s_RealDevice.exchange(nullptr);
    s_DeviceGeneration.fetch_add(1);
    DestroyDevice(device);
}

void SetGfxThreadingMode(int mode)
{
    s_ThreadingMode = mode;
}

int GetGfxThreadingMode()
{
    return s_ThreadingMode;
}

void WaitForAllGfxJobs()
{
    if (GfxDevice* device = s_CurrentDevice.load())
        device->WaitForPendingJobs();
}

void SetGfxDeviceClientCreator(GfxDeviceClientCreateFunction create)
{
    s_ClientCreator = create;
}

void SetGfxDeviceTextureHooks(const GfxDeviceTextureHooks& hooks)
{
    s_TextureHooks = hooks;
}

const GfxDeviceTextureHooks& GetGfxDeviceTextureHooks()
{
    return s_TextureHooks;
}

void SetPluginCustomMarkerSender(PluginCustomMarkerSender sender)
{
    s_MarkerSender.store(sender);
}

PluginCustomMarkerSender GetPluginCustomMarkerSender()
{
    return s_MarkerSender.load();
}
