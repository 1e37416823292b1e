#pragma once
// The frame of the engine UI's benchmarks: the script runtime with the
// engine UI's assembly, an empty headless scene, the program's objects
// built, the runs with one ratio printed, and the scene torn down.

#include "bench/RatioReporter.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Tests/Support/UiTestScene.h"

#include <cstdio>
#include <memory>

struct EngineUIBench
{
    const char* program;
    void (*build)();
    // Lets go of what build kept, before the scene goes.
    void (*release)();
    const char* ours;
    const char* peer;
    const char* aim;
};

inline int RunEngineUIBench(int argc, char** argv, const EngineUIBench& bench)
{
    StartMainThreadMemory();
    RunInitCallbacks();
    if (!UiTestScene::StartRuntime(bench.program) || LoadScriptingAssembly("OrvanEngine.UI.dll") == nullptr)
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    UiTestScene::Options options;
    options.createHierarchy = false;
    auto scene = std::make_unique<UiTestScene>(options);
    bench.build();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio(bench.ours, bench.peer, bench.aim);
    bench.release();
    scene.reset();
    UiTestScene::StopRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
