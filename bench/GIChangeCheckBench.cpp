// The GI runtime's per-frame change checks with nothing changed: 64
// registered systems against the store's selection (cached content hashes,
// one comparison) and 8 lights whose desired set is built afresh each frame
// from their hashes, sorted, hashed and compared with the registered one,
// as the frame step does. Beside it, SpookyHash over the same keys' bytes.

#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "bench/RatioReporter.h"

#include <cstring>
#include <vector>

namespace
{
constexpr int kSystems = 64;
constexpr int kLights = 8;

Hash128 Key(int index, std::uint8_t kind)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = std::uint8_t(index * 37 + i * 11 + kind);
    return hash;
}

GIRegisteredObject FromDataHash(const Hash128& hash)
{
    return GIRegisteredObject{hash, Hash128()};
}
GIRegisteredLight SameLight(const GIRegisteredLight& light)
{
    return light;
}

void BM_GIChangeChecks64Systems8Lights(benchmark::State& state)
{
    SortedHash128Set<GIRegisteredObject> registered;
    Hash128SortedSet selected;
    for (int i = 0; i < kSystems; ++i)
    {
        registered.Add(GIRegisteredObject{Key(i, 1), Key(i, 2)});
        selected.Add(Key(i, 1));
    }
    SortedHash128Set<GIRegisteredLight> lights;
    std::vector<Hash128> lightHashes;
    for (int i = 0; i < kLights; ++i)
    {
        lightHashes.push_back(Key(i, 3));
        lights.Add(GIRegisteredLight{lightHashes.back(), std::uint32_t(i)});
    }
    for (auto _ : state)
    {
        const auto systems = DiffGISets(registered, selected, &FromDataHash);
        SortedHash128Set<GIRegisteredLight> desired(kMemTempAlloc);
        desired.Reserve(kLights);
        for (int i = 0; i < kLights; ++i)
            desired.Add(GIRegisteredLight{lightHashes[std::size_t(i)], std::uint32_t(i)});
        const auto changed = DiffGISets(lights, desired, &SameLight);
        benchmark::DoNotOptimize(systems.Count() + changed.Count());
    }
}
BENCHMARK(BM_GIChangeChecks64Systems8Lights);

void BM_SpookyHashOfTheSameKeys(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < kSystems; ++i)
        bytes.insert(bytes.end(), Key(i, 1).bytes, Key(i, 1).bytes + 16);
    for (int i = 0; i < kLights; ++i)
        bytes.insert(bytes.end(), Key(i, 3).bytes, Key(i, 3).bytes + 16);
    for (auto _ : state)
    {
        std::uint64_t h1 = 0, h2 = 0;
        SpookyHash::Hash128(bytes.data(), bytes.size(), &h1, &h2);
        benchmark::DoNotOptimize(h1 + h2);
        bytes[0] += 1;
    }
}
BENCHMARK(BM_SpookyHashOfTheSameKeys);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_GIChangeChecks64Systems8Lights", "BM_SpookyHashOfTheSameKeys", "within 3x");
    benchmark::Shutdown();
    return 0;
}
