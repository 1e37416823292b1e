// One stereo block of 1024 frames through a script filter that does
// nothing, as the mixer calls the unit's read callback (the block built in
// the unit's own output memory, which is the filter's managed array: the
// script call on it), beside the same script method invoked directly on an
// array (BM_DirectFilterCall; aim: within 2x). BM_ScriptFilterForeignBlock
// hands the callback blocks of its caller's (copy in, the script call, copy
// out), for reference. The main starts the script runtime, the object model
// and the audio library on the capture output.

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/DSP.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr unsigned kFrames = 1024;
constexpr int kChannels = 2;

class IdleFilter : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(IdleFilter)
public:
    [[gnu::noinline]] void OnAudioFilterRead(Scripting::ArrayRef<float> data, std::int32_t channels)
    {
        benchmark::DoNotOptimize(data.Get());
        benchmark::DoNotOptimize(channels);
    }
};

MonoBehaviour* s_Filter = nullptr;

bool StartEngine()
{
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    auto* mono = static_cast<MonoManager*>(Produce(MonoManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    SetGlobalManager(ManagerContext::kMonoManager, mono);
    mono->SetAssemblyNames({"OrvanEngine.dll"});
    mono->FinishLoad(AwakeFromLoadMode(0));

    AudioKit::PlatformOutputSettings output;
    output.outputType = AudioKit::OUTPUTTYPE_CAPTURE;
    AudioKit::SetPlatformOutput(output);
    auto* audio = static_cast<AudioManager*>(Produce(AudioManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    audio->Reset();
    SetGlobalManager(ManagerContext::kAudioManager, audio);
    audio->FinishLoad(AwakeFromLoadMode::Default);
    CreateAudioModule();

    Scripting::ClassBuilder<IdleFilter> builder(CreateScriptingImage("BenchFilters.dll"), "Bench", "IdleFilter",
                                                OrvanEngine::MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_METHOD(builder, OnAudioFilterRead);
    const ScriptingClassPtr filterClass = builder.Register();
    GameObject& holder = CreateGameObject("Filter", {"Transform"});
    s_Filter = static_cast<MonoBehaviour*>(AddComponent(holder, MonoBehaviour::kClassID, filterClass));
    return s_Filter != nullptr && s_Filter->GetAudioCustomFilter() != nullptr;
}

void StopEngine()
{
    dynamic_array<Object*> remaining(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
    for (Object* object : remaining)
        DestroyObjectHighLevel(object);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetGlobalManager(slot, nullptr);
    DestroyAudioModule();
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
}

void BM_ScriptFilterBlock(benchmark::State& state)
{
    AudioCustomFilter* filter = s_Filter->GetCustomFilter();
    std::vector<float> in(kFrames * kChannels, 0.25f);
    float* out = static_cast<float*>(ScriptingArrayElementAddress(filter->m_Block, 0, sizeof(float)));
    AudioKit::DSP_STATE dspState = {};
    dspState.instance = filter->GetDSP();
    // The mixer copies the input into every custom unit's output block
    // before its callback, whatever the unit: that copy is the mixer's, once
    // here, as it was never part of this figure.
    std::memcpy(out, in.data(), in.size() * sizeof(float));
    for (auto _ : state)
        AudioCustomFilter::ReadCallback(&dspState, in.data(), out, kFrames, kChannels, kChannels);
    benchmark::DoNotOptimize(out);
}
BENCHMARK(BM_ScriptFilterBlock);

void BM_ScriptFilterForeignBlock(benchmark::State& state)
{
    std::vector<float> in(kFrames * kChannels, 0.25f);
    std::vector<float> out(in.size());
    AudioKit::DSP_STATE dspState = {};
    dspState.instance = s_Filter->GetAudioCustomFilter();
    for (auto _ : state)
        AudioCustomFilter::ReadCallback(&dspState, in.data(), out.data(), kFrames, kChannels, kChannels);
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_ScriptFilterForeignBlock);

void BM_DirectFilterCall(benchmark::State& state)
{
    auto array = Scripting::ArrayRef<float>::New(kFrames * kChannels);
    const ScriptingMethod method = s_Filter->GetMethod(kScriptingMethodOnAudioFilterRead);
    for (auto _ : state)
    {
        ScriptingInvocation invocation(s_Filter->GetInstance(), method);
        invocation.m_Arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(array.Get()));
        invocation.m_Arguments.AddInt(kChannels);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
}
BENCHMARK(BM_DirectFilterCall);
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    InstallEngineInternalCallRegistration();
    static const char* const kArgs[] = {"bench_script_audio_filter"};
    if (!InitializeScriptingRuntime("", "", 1, kArgs) || LoadScriptingAssembly("OrvanEngine.dll") == nullptr)
        return 1;
    bool started = false;
    {
        ScopedLogCapture quiet;
        started = StartEngine();
    }
    if (!started)
        return 1;
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_ScriptFilterBlock", "BM_DirectFilterCall", "aim: within 2x");
    reporter.PrintRatio("BM_ScriptFilterForeignBlock", "BM_DirectFilterCall", "for reference");
    StopEngine();
    CleanupScriptingRuntime();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
