#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// "-frames N": how many frames to run before quitting; at least one.
int GetFrameCount()
{
    const std::string value = GetFirstValueForArgument("frames");
    const long frames = value.empty() ? kDefaultFrameCount : std::strtol(value.c_str(), nullptr, 10);
    return frames > 0 ? int(frames) : 1;
}

// "-datafolder PATH", else "Data" in the working directory; absolute, since
// start-up makes it the current directory and reads relative to it.
std::string GetDataFolder()
{
    const std::string value = GetFirstValueForArgument("datafolder");
    std::error_code ignored;
    return std::filesystem::absolute(value.empty() ? std::string("Data") : value, ignored).lexically_normal().string();
}

int Fail(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    return 1;
}
} // namespace

int main(int argc, const char** argv)
{
    // The command line is stored before anything else reads it: the memory
    // manager's set-up looks for -debugallocator.
    SetupArgv(argc, argv);
    StartMainThreadMemory();
    LogLine("Orvan player starting");
    LogMemoryManagerStart();

    PreInitializePlayer();
    const std::string dataFolder = GetDataFolder();
    const std::string applicationFolder = PathParent(dataFolder);
    if (!PlayerInitEngineNoGraphics(dataFolder.c_str(), applicationFolder.c_str()))
        return Fail("engine intialization failed");
    // The device: the null device in batch mode, else the real one.
    if (InitializeGfxDevice(kGfxCreateDirect) == nullptr)
        return Fail("gfx device intialization failed");
    if (!PlayerInitEngineGraphics())
        return Fail("gfx intialization failed");
    StartPlayerFirstScene();

    const int frames = GetFrameCount();
    int frame = 0;
    for (; frame < frames; ++frame)
    {
        PlayerLoop(true);
        if (GetInputManager() != nullptr && GetInputManager()->GetQuitRequested())
            break;
    }
    char summary[128];
    std::snprintf(summary, sizeof(summary), "Ran %d frames", frame);
    LogLine(summary);

    // The quit path: the scripts are told, then everything is torn down.
    CleanupPlayerEngine(true);
    DestroyGfxDevice();
    PostCleanupPlayer();

    // Shutdown: the last frame maintenance checks for leaked job memory, then
    // the main thread's end hands every label back to the bootstrap heap.
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    LogLine(GetMemoryManager()->IsActive() ? "Memory manager still active after shutdown"
                                           : "Memory manager shut down: the bootstrap heap serves every label");
    LogLine("Orvan player stopped");
    return 0;
}
