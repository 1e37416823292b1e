/*
 * A packing corner set keeps free corners sorted by x + y and then by x, without duplicates, so
 * that a packer walking it meets the corner nearest the origin first. The tests insert corners in
 * mixed order and compare the walk from begin to end.
 */
#include "Runtime/Text/PackingCornerSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<PackingCorner> Order(const PackingCornerSet& set)
{
    return std::vector<PackingCorner>(set.begin(), set.end());
}

TEST(PackingCornerSetTests, NearestTheOriginFirstThenSmallerX)
{
    struct Case
    {
        const char* name;
        std::vector<PackingCorner> inserted, expected;
    };
    // In the third case -1 + 0 and 5 - 6 are both -1, so x decides. In the last one 0x7FFFFFFF + 1
    // needs more than 32 bits; a wrapped sum would be negative and sort before the origin.
    const Case cases[] = {
        {"sum then x", {{2, 0}, {0, 1}, {1, 1}}, {{0, 1}, {1, 1}, {2, 0}}},
        {"equal sums by x", {{3, 0}, {0, 3}, {2, 1}, {1, 2}}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {"negative coordinates", {{0, 0}, {-1, 0}, {5, -6}}, {{-1, 0}, {5, -6}, {0, 0}}},
        {"sums past the int range", {{0x7FFFFFFF, 1}, {0, 0}}, {{0, 0}, {0x7FFFFFFF, 1}}},
    };
    for (const Case& c : cases)
    {
        PackingCornerSet set;
        for (const PackingCorner& corner : c.inserted)
            EXPECT_TRUE(set.Insert(corner).second) << c.name;
        EXPECT_EQ(Order(set), c.expected) << c.name;
    }
}

TEST(PackingCornerSetTests, InsertingTwiceKeepsOneNode)
{
    PackingCornerSet set;
    set.ResetToOrigin();
    const std::pair<PackingCornerSet::iterator, bool> again = set.Insert({0, 0});
    EXPECT_FALSE(again.second);
    // On a duplicate the returned iterator points at the corner already there.
    EXPECT_EQ(again.first, set.begin());
    EXPECT_EQ(set.size(), 1u);

    set.Insert({4, 4});
    set.ResetToOrigin();
    // A reset drops what was inserted and leaves the origin as the single start corner.
    EXPECT_EQ(Order(set), (std::vector<PackingCorner>{{0, 0}}));
}
}  // namespace
