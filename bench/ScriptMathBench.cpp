// The script math value types beside the engine's own math types, each pair
// over the same data in one run: Vector3 normalise and Lerp, rotating a
// vector by a quaternion, and the 4x4 matrix product. The script types keep
// the managed rounding rules (no fused multiply-add), so they are expected
// near the engine's types, not faster.

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Scripts/EngineApi/Math/Matrix4x4.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// The vector benchmarks walk this many elements in one iteration and multiply the iteration count
// by it, so the reported rate counts single vectors and not whole passes.
constexpr std::size_t kCount = 1024;

// V is the script or the engine vector type, and both get their components from the same
// expressions, so each pair works on equal data. Element 10 is (0.6, 2, 2.97): 0.5 + 0.1, -1 + 10
// % 7, and 3 - 0.03. The x component starts at 0.5 and only grows, so no element is the zero
// vector and normalising has a real length to divide by.
template <class V>
std::vector<V> MakeVectors()
{
    std::vector<V> vectors(kCount);
    for (std::size_t i = 0; i < kCount; ++i)
        vectors[i] = V(0.5f + float(i) * 0.01f, -1.0f + float(i % 7), 3.0f - float(i) * 0.003f);
    return vectors;
}

void BM_ScriptVector3Normalize(benchmark::State& state)
{
    // Input and output are allocated before the timed loop, which leaves only the arithmetic and
    // the array traffic in the measurement.
    const auto in = MakeVectors<OrvanEngine::Vector3>();
    std::vector<OrvanEngine::Vector3> out(kCount);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < kCount; ++i)
            out[i] = OrvanEngine::Vector3::Normalize(in[i]);
        // The results are not read afterwards. Passing the buffer's address here makes the
        // compiler treat its contents as used, so it cannot drop the loop above as dead work.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * kCount));
}
BENCHMARK(BM_ScriptVector3Normalize);

// The same steps as the script version with the engine's type and function. A change to the data
// or the loop on one side has to be made on the other as well, or the ratio compares different
// work.
void BM_EngineVector3Normalize(benchmark::State& state)
{
    const auto in = MakeVectors<Vector3f>();
    std::vector<Vector3f> out(kCount);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < kCount; ++i)
            out[i] = NormalizeSafe(in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * kCount));
}
BENCHMARK(BM_EngineVector3Normalize);

void BM_ScriptVector3Lerp(benchmark::State& state)
{
    const auto in = MakeVectors<OrvanEngine::Vector3>();
    std::vector<OrvanEngine::Vector3> out(kCount);
    // The target and the factor 0.3 are fixed. Element 0 goes from (0.5, -1, 3) to (1.55, -1.3,
    // 2.4). The factor lies between 0 and 1, so limiting it to that range would not change the
    // result.
    const OrvanEngine::Vector3 to(4.0f, -2.0f, 1.0f);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < kCount; ++i)
            out[i] = OrvanEngine::Vector3::Lerp(in[i], to, 0.3f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * kCount));
}
BENCHMARK(BM_ScriptVector3Lerp);

void BM_EngineVector3Lerp(benchmark::State& state)
{
    const auto in = MakeVectors<Vector3f>();
    std::vector<Vector3f> out(kCount);
    const Vector3f to(4.0f, -2.0f, 1.0f);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < kCount; ++i)
            out[i] = Lerp(in[i], to, 0.3f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * kCount));
}
BENCHMARK(BM_EngineVector3Lerp);

void BM_ScriptQuaternionRotate(benchmark::State& state)
{
    const auto in = MakeVectors<OrvanEngine::Vector3>();
    std::vector<OrvanEngine::Vector3> out(kCount);
    // The squared length is 0.01 + 0.04 + 0.09 + 0.8593 = 0.9993, close enough to a unit
    // quaternion that the rotated vectors nearly keep their length.
    const OrvanEngine::Quaternion q(0.1f, 0.2f, 0.3f, 0.927f);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < kCount; ++i)
            out[i] = q * in[i];
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * kCount));
}
BENCHMARK(BM_ScriptQuaternionRotate);

void BM_EngineQuaternionRotate(benchmark::State& state)
{
    const auto in = MakeVectors<Vector3f>();
    std::vector<Vector3f> out(kCount);
    // These four components must stay equal to the ones in the script benchmark.
    const Quaternionf q(0.1f, 0.2f, 0.3f, 0.927f);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < kCount; ++i)
            out[i] = RotateVectorByQuat(q, in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * kCount));
}
BENCHMARK(BM_EngineQuaternionRotate);

// Writes the elements through a float pointer, so M has to be laid out as sixteen floats from its
// first byte. The values follow memory order, whichever of rows or columns the type stores first.
// A seed of 0.3 gives 0.3 in the first float and 0.3 + 15 * 0.25 = 4.05 in the last.
template <class M>
M MakeMatrix(float seed)
{
    M m;
    float* values = reinterpret_cast<float*>(&m);
    for (int i = 0; i < 16; ++i)
        values[i] = seed + float(i) * 0.25f;
    return m;
}

// No item count is set: one iteration is one product, so the time per iteration is already the
// time per product.
void BM_ScriptMatrix4x4Multiply(benchmark::State& state)
{
    const auto a = MakeMatrix<OrvanEngine::Matrix4x4>(0.3f);
    const auto b = MakeMatrix<OrvanEngine::Matrix4x4>(0.7f);
    OrvanEngine::Matrix4x4 out;
    for (auto _ : state)
    {
        // Both inputs stay the same for the whole run, so the compiler could otherwise compute the
        // product once and move it out of the loop.
        benchmark::DoNotOptimize(a);
        out = a * b;
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ScriptMatrix4x4Multiply);

void BM_EngineMatrix4x4Multiply(benchmark::State& state)
{
    const auto a = MakeMatrix<Matrix4x4f>(0.3f);
    const auto b = MakeMatrix<Matrix4x4f>(0.7f);
    Matrix4x4f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        // The product goes straight into out, while the script operator returns a value that is
        // then assigned. Any cost of that assignment counts on the script side.
        MultiplyMatrices4x4(a, b, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EngineMatrix4x4Multiply);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    // The aim is only text for the printout. The exit code comes from the run itself, so a missed
    // aim does not change it.
    const char* aim = "aim: within 1.2x";
    // Benchmarks are named here as text, so renaming one of the functions means changing its
    // string too; the compiler does not notice a mismatch.
    reporter.PrintRatio("BM_ScriptVector3Normalize", "BM_EngineVector3Normalize", aim);
    reporter.PrintRatio("BM_ScriptVector3Lerp", "BM_EngineVector3Lerp", aim);
    reporter.PrintRatio("BM_ScriptQuaternionRotate", "BM_EngineQuaternionRotate", aim);
    reporter.PrintRatio("BM_ScriptMatrix4x4Multiply", "BM_EngineMatrix4x4Multiply", aim);
    return result;
}
