// Throughput of the math operations that run per object or per vertex every
// frame: matrix products and inverses, strided vertex transforms, half-float
// packing.

#include "bench/RatioReporter.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Times small math kernels on fixed inputs, so runs differ only in the code under test. The matrix
// cases take their input from this function, which joins a translation, a rotation and a fixed
// scale with no zero in it, so the result can be inverted. Inputs are prepared before the timed
// loop, and each result passes through DoNotOptimize so the compiler can't drop the work.
Matrix4x4f MakeTRS(float seed)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(seed, 2.0f * seed, -seed), AxisAngleToQuaternion(Vector3f(1.0f, seed, 0.5f), seed),
             Vector3f(1.5f, 0.5f, 2.0f));
    return m;
}

void BM_Matrix4x4Multiply(benchmark::State& state)
{
    const Matrix4x4f a = MakeTRS(0.3f);
    const Matrix4x4f b = MakeTRS(0.7f);
    Matrix4x4f out;
    for (auto _ : state)
    {
        MultiplyMatrices4x4(a, b, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Matrix4x4Multiply);

void BM_Matrix4x4Invert(benchmark::State& state)
{
    const Matrix4x4f m = MakeTRS(0.4f);
    Matrix4x4f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Matrix4x4f::Invert(m, out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Matrix4x4Invert);

void BM_Matrix4x4InvertAffine(benchmark::State& state)
{
    // Uses the same matrix as the general inverse so the two figures compare directly; a TRS
    // matrix is affine, as this routine requires.
    const Matrix4x4f m = MakeTRS(0.4f);
    Matrix4x4f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Matrix4x4f::InvertAffine(m, out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Matrix4x4InvertAffine);

// Interleaved vertices: position, normal, uv (32 bytes).
void BM_TransformPointsStrided(benchmark::State& state)
{
    // At eight floats a vertex, 1,024 vertices fill 32 KiB and 65,536 fill 2 MiB, so the two
    // arguments show a small and a large working set.
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    std::vector<float> vertices(count * 8, 1.0f);
    std::vector<Vector3f> out(count);
    const Matrix4x4f m = MakeTRS(0.2f);
    for (auto _ : state)
    {
        Matrix4x4f::TransformPointsStrided(m, vertices.data(), 32, out.data(), sizeof(Vector3f), count);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_TransformPointsStrided)->Arg(1024)->Arg(65536);

void BM_ConvertFloatToHalf(benchmark::State& state)
{
    std::vector<float> values(4096);
    // Spans -700 to about 815, well inside the half range of 65,504, and the value nearest zero is
    // about 0.04, so the input holds no overflows, denormals or exact zeros.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i) * 0.37f - 700.0f;
    std::vector<std::uint16_t> halves(values.size());
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            halves[i] = ConvertFloatToHalf(values[i]);
        benchmark::DoNotOptimize(halves.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_ConvertFloatToHalf);
} // namespace

int main(int argc, char** argv)
{
    // Records a run that errors as a failed figure.
    RatioReporter reporter;
    return RunWithRatios(argc, argv, reporter);
}
