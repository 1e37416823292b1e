/*
 * Runs the map next to std::unordered_map through 100000 random inserts and erases, then pins down
 * the sizes at which its table grows and shrinks. The random seed is fixed, so a failing round
 * comes back on the next run.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace
{
// The added 1 keeps the value from being null, which Find returns for a missing key. The round is
// part of it, so an update that kept the old value is noticed.
void* ValueFor(std::uint32_t key, std::uint32_t round)
{
    return reinterpret_cast<void*>(std::uintptr_t(key) * 16 + round + 1);
}

TEST(TextureIdMap, RandomInsertsAndErasesMatchAReferenceMap)
{
    TextureIdMap map;
    std::unordered_map<TextureID, void*> reference;
    std::mt19937 random(1234);
    std::size_t peakBuckets = 0;
    for (std::uint32_t round = 0; round < 100000; ++round)
    {
        // Keys from a small range so that erases hit and updates happen; the
        // erase share rises and falls so that the table grows and shrinks.
        const TextureID key = 11 + random() % 4096;
        // Rounds 0 to 19999 erase about one time in four, the next 20000 about three times in
        // four, and so on in turn.
        const bool erasing = (round / 20000) % 2 == 1 ? random() % 4 != 0 : random() % 4 == 0;
        if (erasing)
        {
            EXPECT_EQ(map.Erase(key), reference.erase(key) == 1) << round;
        }
        else
        {
            map.Insert(key, ValueFor(key, round));
            reference[key] = ValueFor(key, round);
        }
        ASSERT_EQ(map.Size(), reference.size()) << round;
        ASSERT_LE(map.Size() * 2, map.BucketCount()) << round;
        peakBuckets = std::max(peakBuckets, map.BucketCount());
        // A full scan costs 4096 lookups, so it runs only now and then; it also probes keys that
        // are absent.
        if (round % 997 == 0)
            for (TextureID probe = 11; probe < 11 + 4096; ++probe)
            {
                auto found = reference.find(probe);
                ASSERT_EQ(map.Find(probe), found == reference.end() ? nullptr : found->second) << round << " " << probe;
            }
    }
    // Going from 32 buckets to 4096 takes seven doublings, so the run did exercise growth.
    EXPECT_GE(peakBuckets, 4096u);
    for (const auto& [key, value] : reference)
        EXPECT_EQ(map.Find(key), value);
}

TEST(TextureIdMap, GrowsAboveHalfAndShrinksBelowAFifth)
{
    TextureIdMap map;
    EXPECT_EQ(map.BucketCount(), 32u);
    for (TextureID id = 11; id < 11 + 16; ++id)
        map.Insert(id, ValueFor(id, 0));
    EXPECT_EQ(map.BucketCount(), 32u);  // exactly half
    // The 17th entry: 17 x 2 = 34 is above 32, so the table doubles.
    map.Insert(100, ValueFor(100, 0));
    EXPECT_EQ(map.BucketCount(), 64u);
    for (TextureID id = 11; id < 11 + 4; ++id)
        map.Erase(id);
    EXPECT_EQ(map.BucketCount(), 64u);  // 13 x 5 is not below 64
    map.Erase(11 + 4);
    EXPECT_EQ(map.BucketCount(), 32u);  // 12 x 5 is
    EXPECT_EQ(map.Find(100), ValueFor(100, 0));
    // The marker keys are never stored.
    map.Insert(TextureIdMap::kEmptyKey, ValueFor(1, 0));
    map.Insert(TextureIdMap::kDeletedKey, ValueFor(1, 0));
    EXPECT_EQ(map.Find(TextureIdMap::kEmptyKey), nullptr);
    EXPECT_EQ(map.Size(), 12u);
}
} // namespace
