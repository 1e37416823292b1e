// Vector lookups by property id in a property sheet of 8, 32 and 128
// vectors, beside the same lookups in a dense hash map from id to value.

#include "bench/RatioReporter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <google/dense_hash_map>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Ids spread like user property indices of a loaded project.
std::vector<std::int32_t> MakeIDs(int count)
{
    std::vector<std::int32_t> ids;
    // The seed is fixed, so both benchmarks get the same ids in the same order for a given count.
    std::uint32_t seed = 2024;
    for (int i = 0; i < count; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // The shift keeps the top 12 of 32 bits, so ids run from 0 to 4095 and cannot be negative.
        ids.push_back(std::int32_t(seed >> 20));
    }
    return ids;
}

void BM_SheetVectorLookup(benchmark::State& state)
{
    const std::vector<std::int32_t> ids = MakeIDs(int(state.range(0)));
    ShaderPropertySheet sheet(kMemShader);
    for (std::size_t i = 0; i < ids.size(); ++i)
        sheet.SetVector(ids[i], Vector4f(float(i), 0, 0, 1), 0);
    std::size_t next = 0;
    float sum = 0.0f;
    for (auto _ : state)
    {
        // Only ids stored above are asked for, which is why the value is read below without a null
        // check.
        const ShaderPropertyLookup lookup = LookupVectorProperty(&sheet, nullptr, ids[next]);
        sum += static_cast<const float*>(lookup.value)[0];
        // Steps through the ids in a ring by comparison, which keeps a division out of the timed
        // loop.
        next = next + 1 == ids.size() ? 0 : next + 1;
    }
    benchmark::DoNotOptimize(sum);
}

void BM_DenseHashMapLookup(benchmark::State& state)
{
    const std::vector<std::int32_t> ids = MakeIDs(int(state.range(0)));
    // Sized in full before the loop, because the map keeps pointers into this vector and growth
    // would leave them dangling.
    std::vector<Vector4f> values(ids.size());
    google::dense_hash_map<std::int32_t, const float*> map;
    // dense_hash_map needs an empty key before its first insert, and that key may not be stored.
    // MakeIDs yields no negative id, so -1 is free.
    map.set_empty_key(-1);
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        values[i] = Vector4f(float(i), 0, 0, 1);
        map[ids[i]] = &values[i].x;
    }
    std::size_t next = 0;
    float sum = 0.0f;
    for (auto _ : state)
    {
        auto found = map.find(ids[next]);
        sum += found->second[0];
        next = next + 1 == ids.size() ? 0 : next + 1;
    }
    benchmark::DoNotOptimize(sum);
}
} // namespace

BENCHMARK(BM_SheetVectorLookup)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();
BENCHMARK(BM_DenseHashMapLookup)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    for (const char* entries : {"8", "32", "128"})
    {
        // Arg and UseRealTime extend the registered name, giving for example
        // BM_SheetVectorLookup/32/real_time.
        const std::string suffix = std::string("/") + entries + "/real_time";
        reporter.PrintRatio("BM_SheetVectorLookup" + suffix, "BM_DenseHashMapLookup" + suffix,
                            std::string(entries) == "32" ? "aim: within 2x at 32 entries" : "for reference");
    }
    return result;
}
