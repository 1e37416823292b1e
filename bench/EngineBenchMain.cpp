// The main of the benchmark programs that need nothing but the engine's
// memory manager on the main thread.
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return 0;
}
