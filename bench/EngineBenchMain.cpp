// The main of the benchmark programs that need nothing but the engine's
// memory manager on the main thread.
#include "bench/RatioReporter.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        // Records a run that errors as a failed figure.
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return 0;
}
