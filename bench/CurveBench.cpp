// Curve evaluation: at advancing times the segment cache makes each
// evaluation one polynomial; random times pay the search.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/AnimationCurve.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Times AnimationCurve::Evaluate on curves of 4, 64 and 1,024 keys that sample a sine at whole
// seconds. Each benchmark builds its curve through this helper before timing, with the cosine as
// the exact slope at each key and with repetition past the last key, so growing times keep landing
// on the curve.
AnimationCurve MakeCurve(int keyCount)
{
    AnimationCurve curve;
    for (int i = 0; i < keyCount; ++i)
    {
        Keyframe key(static_cast<float>(i), std::sin(static_cast<float>(i)));
        key.inSlope = key.outSlope = std::cos(static_cast<float>(i));
        curve.AddKey(key);
    }
    curve.SetPostInfinity(static_cast<int>(WrapMode::Repeat));
    return curve;
}

void BM_EvaluateAdvancing(benchmark::State& state)
{
    AnimationCurve curve = MakeCurve(static_cast<int>(state.range(0)));
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        // Keys are 1.0 apart, so about 62 evaluations in a row fall into the same segment.
        t += 0.016f;
    }
}
BENCHMARK(BM_EvaluateAdvancing)->Arg(4)->Arg(64)->Arg(1024);

void BM_EvaluateJumping(benchmark::State& state)
{
    const int keyCount = static_cast<int>(state.range(0));
    AnimationCurve curve = MakeCurve(keyCount);
    unsigned int seed = 12345u;
    for (auto _ : state)
    {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits of the seed become a fraction from 0 up to but not including 1, scaled
        // by the key count. A float holds 24 bits exactly.
        const float t = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * static_cast<float>(keyCount);
        benchmark::DoNotOptimize(curve.Evaluate(t));
    }
}
BENCHMARK(BM_EvaluateJumping)->Arg(4)->Arg(64)->Arg(1024);
} // namespace
