#pragma once
// Creation of the one graphics device at start-up, the choice between direct
// and threaded use, the process-wide getters every subsystem uses, and
// teardown at shutdown.
//
// Thread contract: ReadGfxThreadingSwitches, InitializeGfxDevice and
// DestroyGfxDevice run on the main thread; the render worker sets and clears
// the real device on its own thread. The getters may be read from any thread.

#include <cstdint>

class GfxDevice;
template <typename... Args>
class CallbackArray;

// Threading modes requested on the command line.
constexpr int kGfxRequestDirect = 0;
constexpr int kGfxRequestMultiThreaded = 1;
constexpr int kGfxRequestSingleThreaded = 2;
constexpr int kGfxRequestNone = 3;

// Threading modes in effect.
constexpr int kGfxThreadingDirect = 0;
constexpr int kGfxThreadingClient = 1;
constexpr int kGfxThreadingClientWithoutWorker = 2;

// Creation flags.
constexpr std::uint32_t kGfxCreateThreaded = 1u << 0;
constexpr std::uint32_t kGfxCreatePassToWorker = 1u << 1;
constexpr std::uint32_t kGfxCreateDirect = 1u << 2;
constexpr std::uint32_t kGfxCreateClientOnly = 1u << 3;
constexpr std::uint32_t kGfxCreateSynchronousWorker = 1u << 4;
constexpr std::uint32_t kGfxCreateSecondary = 1u << 5;

// "force-gfx-direct" gives 0, else "force-gfx-st" 2, else "force-gfx-mt" 1;
// without any of them the request stays as it was (3 at start).
void ReadGfxThreadingSwitches();
int GetRequestedGfxThreadingMode();
void SetRequestedGfxThreadingMode(int mode);

// Whether "force-gfx-jobs" was on the command line when the device was made;
// the player settings take it as their graphics-jobs flag.
bool IsGfxJobsForcedByCommandLine();

// What InitializeGfxDevice decides before it creates anything.
struct GfxDeviceCreationPlan
{
    int renderer;
    bool threaded;
    std::uint32_t flags;
};
// api: the shell's graphics API number (2, 3, 4; anything else is no renderer).
GfxDeviceCreationPlan PlanGfxDeviceCreation(int requestedMode, int processorCount, bool interactive, int api,
                                            std::uint32_t callerFlags);

// Creates, publishes and finishes the device; null when none could be made
// (the start-up sequence then ends the process).
GfxDevice* InitializeGfxDevice(std::uint32_t flags);
// With kGfxCreateDirect the real device itself, else the threaded client.
GfxDevice* CreateGfxDevice(int renderer, std::uint32_t flags);
// The device of a renderer id from the creator table; in batch mode the null
// device stands in for every renderer. Null for id 4 and unknown ids.
GfxDevice* CreateRealGfxDevice(int renderer);
void DestroyGfxDevice();

// Run when the graphics resources that follow the frame are to be let go
// (the cameras' queued intermediate renderers, the canvases' geometry).
CallbackArray<>& GetReleaseGraphicsResourcesCallbacks();
// Run around a reset of the device: before, by users that hold geometry made
// for the old device state (cached text meshes); after, by users that must
// fill their device resources again (font glyph textures).
CallbackArray<>& GetGfxDeviceBeforeResetCallbacks();
CallbackArray<>& GetGfxDeviceAfterResetCallbacks();

bool IsGfxDevice();
GfxDevice* GetGfxDevice();
void SetGfxDevice(GfxDevice* device);
// Changes whenever the current or the real device is set, replaced or destroyed: objects a
// device made (vertex declarations, programs) are not to be used once it has moved on.
std::uint32_t GetGfxDeviceGeneration();
// The real device when one is set, else the current device.
GfxDevice* GetRealGfxDevice();
bool IsRealGfxDeviceThread();
// The device the calling thread may call: the real device on the thread that
// owns it, else the current device (the threaded client hands the work over).
GfxDevice* GetGfxDeviceForCallingThread();
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceOwnerThread();
void DestroyRealGfxDevice();
void SetGfxThreadingMode(int mode);
int GetGfxThreadingMode();
void WaitForAllGfxJobs();

// Restarts the texture-id and compute-buffer-id counters as at process start.
// Only for tests that need the first ids: ids must never be reused otherwise.
void ResetGfxDeviceIdCountersForTesting();

// Creators of real devices, one row per renderer id; the backends add their
// rows. A creator makes its device with new; DestroyGfxDevice deletes it.
using GfxDeviceCreateFunction = GfxDevice* (*)(int renderer);
struct GfxDeviceCreator
{
    int renderer;
    GfxDeviceCreateFunction create;
};
// The rows, ended by a row with a null function.
const GfxDeviceCreator* GetGfxDeviceCreators();

// The threaded client's creation; null until the threaded device is built.
using GfxDeviceClientCreateFunction = GfxDevice* (*)(int renderer, std::uint32_t flags, bool threaded);
void SetGfxDeviceClientCreator(GfxDeviceClientCreateFunction create);

// What device creation, shutdown and resource reloads ask of the textures.
// Any member may be null.
struct GfxDeviceTextureHooks
{
    void (*buildTextureLookup)() = nullptr;
    void (*destroyTextureLookup)() = nullptr;
    void (*setNoActiveRenderTexture)() = nullptr;
    void (*reloadAllTextures)() = nullptr;
    void (*releaseAllRenderTextures)() = nullptr;
};
void SetGfxDeviceTextureHooks(const GfxDeviceTextureHooks& hooks);
const GfxDeviceTextureHooks& GetGfxDeviceTextureHooks();

// Passes a marker to the loaded native plug-ins; InsertCustomMarker calls it.
// Null (nothing is passed) until the plug-in loader installs it.
using PluginCustomMarkerSender = void (*)(int marker);
void SetPluginCustomMarkerSender(PluginCustomMarkerSender sender);
PluginCustomMarkerSender GetPluginCustomMarkerSender();
