// Choosing a stage program's variant for a draw's keywords: a repeated
// keyword set answered from the program's variant cache, beside the full
// scoring pass over the program's 64 variants that a new keyword set costs.
// This is a check of the cache, not a race with a peer: the two do different
// work, so the figure is what a hit saves and has no aim; the cache must
// answer the variant the scoring pass chooses.

#include "bench/RatioReporter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/QuillmarkProgram.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"

#include <cstdint>
#include <string>

namespace
{
constexpr int kVariants = 64;

// 64 variants of two keywords each out of 40, and a request of three.
Quillmark::Program* MakeProgram(ShaderKeywordSet& requested)
{
    auto* program = NewThreadSharedObject<Quillmark::Program>(kMemShader, kVariants, 1);
    program->SetGpuProgramID(0);
    const std::string code = "variant";
    for (int i = 0; i < kVariants; ++i)
    {
        ShaderKeywordSet keywords;
        keywords.Enable(29 + i % 40);
        keywords.Enable(29 + (i * 7 + 3) % 40);
        program->AddSubProgram(
            Quillmark::NewShaderRecord<Quillmark::SubProgram>(4, code.data(), code.size(), nullptr, keywords));
    }
    requested.Reset();
    for (int k : {30, 52, 61})
        requested.Enable(k);
    return program;
}

void BM_GetSubProgramCacheHit(benchmark::State& state)
{
    ShaderKeywordSet requested;
    Quillmark::Program* program = MakeProgram(requested);
    ShaderKeywordSet matched;
    int status = 0;
    // Without a device every GPU program counts as supported; the first call
    // fills the cache.
    Quillmark::SubProgram* cached = program->GetSubProgram(requested, matched, status);
    const int best = program->FindBestVariant(requested);
    if (best < 0 || cached != program->GetVariant(best))
    {
        state.SkipWithError("the cache answers another variant than the scoring pass");
        program->Release(kMemShader);
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(program->GetSubProgram(requested, matched, status));
    program->Release(kMemShader);
}

void BM_FindBestVariant(benchmark::State& state)
{
    ShaderKeywordSet requested;
    Quillmark::Program* program = MakeProgram(requested);
    for (auto _ : state)
        benchmark::DoNotOptimize(program->FindBestVariant(requested));
    program->Release(kMemShader);
}
} // namespace

BENCHMARK(BM_GetSubProgramCacheHit)->UseRealTime();
BENCHMARK(BM_FindBestVariant)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_GetSubProgramCacheHit/real_time", "BM_FindBestVariant/real_time",
                        "a cache check: a hit beside a choice from scratch, no aim", "%.4fx");
    return result;
}
