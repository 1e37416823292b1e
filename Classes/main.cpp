#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <cstdio>

namespace
{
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
}

int main(int argc, const char** argv)
{
    // The command line is stored before anything else reads it: the memory
    // manager's set-up looks for -debugallocator.
    SetupArgv(argc, argv);
    StartMainThreadMemory();
    LogLine("Orvan player starting");
    LogMemoryManagerStart();

    // Shutdown: the last frame maintenance checks for leaked job memory, then
    // the main thread's end hands every label back to the bootstrap heap.
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    LogLine(GetMemoryManager()->IsActive() ? "Memory manager still active after shutdown"
                                           : "Memory manager shut down: the bootstrap heap serves every label");
    LogLine("Orvan player stopped");
    return 0;
}
