#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Classes/OrvanAppController.h"
#include "Classes/PlayerAudioOutput.h"
#include "Classes/PlayerRoad.h"
#include "Classes/ShellFlags.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSURLConnection.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/GLES/FrameSink.h"
#include "Platform/GLES/ShellGL.h"
#include "Platform/Host/DesktopHost.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/MediaLibrary/MediaLibrary.h"
#include "Platform/MediaLibrary/MediaPicker.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/Sensors.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Runtime/Player/Screenshot.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace
{
// Frames run when the command line names no count.
constexpr int kDefaultFrameCount = 60;

void LogLine(const char* text)
{
    ReportLogEntry(text, 0, "", 0, kLogModeLog, 0);
}

// One line naming the allocators the manager set up, in overview order.
void LogMemoryManagerStart()
{
    MemoryManager* manager = GetMemoryManager();
    char text[512];
    int length = std::snprintf(text, sizeof(text), "Memory manager started%s:", manager->IsDebugAllocatorMode() ? " (debug allocator)" : "");
    for (int i = 0; i < manager->GetAllocatorCount() && length > 0 && length < int(sizeof(text)); ++i)
        length += std::snprintf(text + length, sizeof(text) - std::size_t(length), " %s", manager->GetRegisteredAllocator(i)->GetName());
    LogLine(text);
}

// "-window": the player runs in a desktop window, for a person, until the
// window is closed; without it, headless.
bool IsWindowed()
{
    return HasCommandLineArgument("window");
}

// "-frames N": how many frames to run before quitting; at least one. A
// window without the switch runs until it is closed (0).
int GetFrameCount()
{
    const std::string value = GetFirstValueForArgument("frames");
    if (value.empty() && IsWindowed())
        return 0;
    const long frames = value.empty() ? kDefaultFrameCount : std::strtol(value.c_str(), nullptr, 10);
    return frames > 0 ? int(frames) : 1;
}

// The desktop window's keys, as a hardware keyboard's reach the input.
void SetPlayerKeyState(int code, bool pressed)
{
    InputManager* input = GetInputManager();
    if (input != nullptr && code > 0 && code < kKeyCodeCount)
        input->SetKeyState(code, pressed);
}

// "-datafolder PATH", else "Data" in the working directory; absolute, since
// start-up makes it the current directory and reads relative to it. The
// folder holding it is the application bundle; the engine reads the data from
// this folder whatever its name.
std::string GetPlayerDataFolder()
{
    const std::string value = GetFirstValueForArgument("datafolder");
    std::error_code ignored;
    return std::filesystem::absolute(value.empty() ? std::string("Data") : value, ignored).lexically_normal().string();
}

// A player data folder holds the managers file that start-up requires.
bool IsPlayerDataFolder(const std::string& folder)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(PathJoin(folder, "globalgamemanagers"), ignored);
}

// "-framefolder DIR": every frame run is written there as frame-N.png (N
// from 0), as it was last presented; the folder is made when missing.
std::unique_ptr<PNGFrameSink> MakeFrameSink()
{
    const std::string folder = GetFirstValueForArgument("framefolder");
    if (folder.empty())
        return nullptr;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return std::make_unique<PNGFrameSink>(std::filesystem::absolute(folder, ignored).string());
}

// Both input features stay off in this program: gyroscope use by the sensor
// layer and precise stylus locations in touch processing.
void RegisterFeatures()
{
    SetUseGyroscope(false);
    SetPreciseStylusLocations(false);
}

// A road plays until its end or the app's quit; without "-frames" it may
// take this many frames.
constexpr int kRoadFrameLimit = 100000;

// "-road FILE": the scripted user (PlayerRoad.h); its shots go to the
// frame folder, else to "shots". Null without the switch; exits on a road
// that cannot be read.
std::unique_ptr<PlayerRoad> MakeRoad()
{
    const std::string path = GetFirstValueForArgument("road");
    if (path.empty())
        return nullptr;
    auto road = std::make_unique<PlayerRoad>();
    std::string error;
    if (!road->Load(path, &error))
    {
        std::fprintf(stderr, "-road: %s\n", error.c_str());
        std::exit(1);
    }
    const std::string folder = GetFirstValueForArgument("framefolder");
    std::error_code ignored;
    road->SetShotFolder(std::filesystem::absolute(folder.empty() ? std::string("shots") : folder, ignored).string());
    return road;
}

// "-app-home" and "-music-library" name folders relative to where the
// player was started; start-up makes the data folder the current one, so
// they are fixed as absolute folders before it.
void FixFolderSwitches()
{
    std::error_code ignored;
    const std::string home = GetFirstValueForArgument("app-home");
    if (!home.empty())
        FoundationSetHomeDirectory(std::filesystem::absolute(home, ignored).lexically_normal().string());
    const std::string library = GetFirstValueForArgument("music-library");
    if (!library.empty())
        MPMediaLibrarySetFolder(std::filesystem::absolute(library, ignored).lexically_normal().string());
}

// In a window the media picker is a list in it, as the device's picker is a
// screen of the system over the app; "-pick-console" (scripts) and the
// command line's answers ("-pick-songs", "-pick-cancel") keep theirs.
bool PicksInTheWindow()
{
    return IsWindowed() && !HasCommandLineArgument("pick-console") && !HasCommandLineArgument("pick-songs") &&
           !HasCommandLineArgument("pick-cancel");
}

HeadlessHost* s_Host = nullptr;
OrvanAppController* s_Controller = nullptr;
} // namespace

int main(int argc, const char** argv)
{
    // The command line is stored before anything else reads it: the memory
    // manager's set-up looks for -debugallocator.
    SetupArgv(argc, argv);
    // Refused before anything starts: another folder's data would play instead.
    if (!IsPlayerDataFolder(GetPlayerDataFolder()))
    {
        std::fprintf(stderr, "%s is not a player data folder: it holds no globalgamemanagers\n",
                     GetPlayerDataFolder().c_str());
        return 1;
    }
    StartMainThreadMemory();
    FixFolderSwitches();
    LogLine("Orvan player starting");
    LogMemoryManagerStart();

    InitApplicationShell();
    PreInitApplication(argc, argv);
    static const char kReadOnlyMarker[] = "";
    NSLog("-> registered mono modules %p\n", static_cast<const void*>(kReadOnlyMarker));
    RegisterFeatures();
    std::signal(SIGPIPE, SIG_IGN);
    // A write past the process's file size limit then fails with an error
    // the app reports (a save that does not fit), instead of ending it.
    std::signal(SIGXFSZ, SIG_IGN);

    {
        const std::string dataFolder = GetPlayerDataFolder();
        FoundationSetMainBundlePath(PathParent(dataFolder));
        FoundationSetMainBundleDataFolder(dataFolder);
        SetDataFolderOverride(dataFolder);
    }
    // Before the host launches the application: the audio manager takes its
    // output when it starts.
    if (HasCommandLineArgument("audio-output"))
        ApplyAudioOutputSwitch(GetFirstValueForArgument("audio-output"));
    else if (IsWindowed())
        ApplyAudioOutputSwitch("device");
    bool roadFailed = false;
    // Scoped: the frame sink, the host and the controller it made (with its
    // rendering context) are freed while the memory manager still runs. The
    // process's autorelease pool lives as long.
    {
        const MTLAutoreleasePoolScope pool;
        const std::unique_ptr<PlayerRoad> road = MakeRoad();
        // With a road, the frame folder holds its shots alone.
        const std::unique_ptr<PNGFrameSink> frameSink = road != nullptr ? nullptr : MakeFrameSink();
        SetShellFrameSink(road != nullptr ? static_cast<FrameSink*>(road.get()) : frameSink.get());
        // The back buffer has the main screen's pixel size, as the display
        // surface the engine draws for.
        const UIScreenMode& screenMode = UIScreen::mainScreen().preferredMode();
        SetShellScreenSize(int(screenMode.size.width), int(screenMode.size.height));
        // The host stands for the operating system: it launches the controller,
        // activates it and drives the display link until the frames are run. A
        // quit asked by scripts ends the run instead of the process, so that the
        // shutdown below still happens. The desktop host drives the same host
        // and shows its frames in a window the size of the back buffer; it is
        // opened before the controller makes its first GL context.
        std::unique_ptr<DesktopHost> desktop;
        std::unique_ptr<HeadlessHost> headless;
        if (IsWindowed())
        {
            desktop = std::make_unique<DesktopHost>(GetSystemHostClock());
            if (!desktop->open("Orvan", int(screenMode.size.width), int(screenMode.size.height)))
            {
                std::fprintf(stderr, "cannot open the player's window: %s\n", desktop->lastError().c_str());
                return 1;
            }
            desktop->setKeyHandler(&SetPlayerKeyState);
            s_Host = &desktop->host();
            if (PicksInTheWindow())
            {
                DesktopHost* window = desktop.get();
                SetMediaPickerDriver(std::make_shared<ListPickerDriver>(
                    [window](ListSheetContent content, std::function<void(int)> chosen) {
                        window->presentSheet(std::move(content), std::move(chosen));
                    }));
            }
        }
        else
        {
            headless = std::make_unique<HeadlessHost>(GetSystemHostClock());
            s_Host = headless.get();
        }
        RegisterApplicationDelegateClass(AppControllerClassName, [] {
            auto controller = std::make_unique<OrvanAppController>();
            controller->setQuitHandler([] { s_Host->stop(); });
            s_Controller = controller.get();
            return std::unique_ptr<UIApplicationDelegate>(std::move(controller));
        });
        if (road != nullptr)
            road->Listen();
        HeadlessHost& host = *s_Host;
        int framesWritten = 0;
        // The desktop host counts the frames of the refreshes it drives.
        const auto framesRun = [&desktop, &headless] { return desktop ? desktop->framesRun() : headless->framesRun(); };
        host.setBeforeRefresh([&road, &host, &frameSink, &framesWritten, &framesRun] {
            // A frame the host counted is over: its picture goes out (a
            // Metal drawable reaches the sink as its command buffer ends).
            if (frameSink != nullptr && framesRun() > framesWritten)
            {
                WaitForPresentedDrawables();
                frameSink->EndFrame();
                framesWritten = framesRun();
            }
            if (road != nullptr)
                road->BeforeRefresh(host, s_Controller != nullptr ? s_Controller->orvanView().get() : nullptr);
        });
        // "-screenshot PATH": the first frame presented is also stored there
        // as a PNG file.
        if (const std::string shot = GetFirstValueForArgument("screenshot"); !shot.empty())
        {
            std::error_code ignored;
            RequestScreenshot(std::filesystem::absolute(shot, ignored).string().c_str(), 1);
        }
        const int frameCount = road != nullptr && !HasCommandLineArgument("frames") ? kRoadFrameLimit : GetFrameCount();
        const bool launched = desktop ? desktop->run(AppControllerClassName, frameCount)
                                      : headless->run(AppControllerClassName, frameCount);
        if (!launched)
        {
            SetMediaPickerDriver(nullptr);
            std::fprintf(stderr, "no application delegate named %s\n", AppControllerClassName);
            return 1;
        }
        s_Host = nullptr;
        s_Controller = nullptr;
        // The window's picker goes with the window.
        SetMediaPickerDriver(nullptr);
        WaitForPresentedDrawables();
        if (frameSink != nullptr)
            frameSink->EndFrame();
        SetShellFrameSink(nullptr);
        if (road != nullptr && (road->Failed() || !road->Finished()))
        {
            LogLine(road->Failed() ? "The road failed" : "The run ended before the road did");
            roadFailed = true;
        }
        ReleaseProbedGLESContext();
        char summary[128];
        std::snprintf(summary, sizeof(summary), "Ran %d frames", desktop ? desktop->framesRun() : headless->framesRun());
        LogLine(summary);
    }

    // Shutdown: the analytics' URL sends end and their threads let go of
    // the heap, the standard defaults are written and released while the
    // heap they came from still runs; the last frame maintenance checks for
    // leaked job memory, then the main thread's end hands every label back to
    // the bootstrap heap.
    NSURLConnection::finishAsynchronousRequests();
    NSUserDefaults::resetStandardUserDefaults();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    LogLine(GetMemoryManager()->IsActive() ? "Memory manager still active after shutdown"
                                           : "Memory manager shut down: the bootstrap heap serves every label");
    LogLine("Orvan player stopped");
    return roadFailed ? 1 : 0;
}
