/*
 * Checks the ordering of shadow draws and the number of jobs a shadow map is split into.
 * SortShadowDraws gets ranges of several sizes and key patterns and is compared with std::sort,
 * while CalculateShadowJobCount is run over a table of light types, workers and casters.
 */
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapRendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
TEST(ShadowDrawSort, SortsEveryRangeSizeAscending)
{
    // The fixed seed makes the random keys the same on each run.
    std::mt19937_64 random(7);
    for (std::size_t count : {0u, 1u, 2u, 31u, 32u, 64u, 65u, 1000u, 5000u})
    {
        for (int pattern = 0; pattern < 3; ++pattern)
        {
            std::vector<ShadowDrawSortEntry> entries(count);
            for (std::size_t i = 0; i < count; ++i)
            {
                // Random, few distinct and descending keys.
                const std::uint64_t key = pattern == 0 ? random() : pattern == 1 ? random() % 4 : count - i;
                entries[i] = ShadowDrawSortEntry{key, int(i), std::int64_t(i)};
            }
            // Only keys are compared, so entries with equal keys may end up in any order.
            std::vector<std::uint64_t> expected;
            for (const auto& e : entries)
                expected.push_back(e.key);
            std::sort(expected.begin(), expected.end());
            SortShadowDraws(entries.data(), entries.data() + count, count);
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(entries[i].key, expected[i]) << count << " " << pattern << " " << i;
        }
    }
}

TEST(ShadowJobs, CountsGrowWithCastersAndWorkers)
{
    struct Case
    {
        int type, workers, casters, jobs;
    };
    // The point-light rows expect 1, 2, 3 or 6 jobs, the divisors of the six cube faces, so five
    // workers still give 3.
    const Case cases[] = {
        {kLightPoint, 4, 300, 2},  {kLightPoint, 4, 256, 1},        {kLightPoint, 3, 385, 3},
        {kLightPoint, 6, 769, 6},  {kLightPoint, 5, 1000, 3},       {kLightPoint, 1, 5000, 1},
        {kLightDirectional, 4, 300, 3}, {kLightDirectional, 4, 5000, 4}, {kLightSpot, 1, 5000, 1},
        {kLightSpot, 8, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateShadowJobCount(c.type, c.workers, c.casters), c.jobs)
            << c.type << " " << c.workers << " " << c.casters;
    // Two point-light jobs draw faces 0-2 and 3-5.
    const int count = CalculateShadowJobCount(kLightPoint, 4, 300);
    // With 2 jobs, job i starts at face 6 / 2 * i and ends just before the start of job i + 1.
    EXPECT_EQ(6 / count * 0, 0);
    EXPECT_EQ(6 / count * 1 - 1, 2);
    EXPECT_EQ(6 / count * 2 - 1, 5);
}
} // namespace
