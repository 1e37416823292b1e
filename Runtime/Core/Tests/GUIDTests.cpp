#include "Runtime/Core/Utilities/GUID.h"

#include <gtest/gtest.h>

#include <set>

TEST(GUIDTest, TextIsWordsInOrderMostSignificantDigitFirst)
{
    EXPECT_EQ(GUIDToString(GUID(0x01234567u, 0x89abcdefu, 0u, 0xffffffffu)), "0123456789abcdef00000000ffffffff");
    EXPECT_EQ(GUIDToString(GUID()), "00000000000000000000000000000000");
    EXPECT_EQ(GUIDToString(GUID(0xAu, 0xB0u, 0xC00u, 0xD000u)), "0000000a000000b000000c000000d000");
}

TEST(GUIDTest, InitMakesFreshNonZeroIdentifiersAndClearEmpties)
{
    GUID a;
    EXPECT_FALSE(a.IsValid());
    a.Init();
    EXPECT_TRUE(a.IsValid());

    std::set<GUID> seen;
    for (int i = 0; i < 64; ++i)
    {
        GUID g;
        g.Init();
        EXPECT_TRUE(seen.insert(g).second) << GUIDToString(g);
    }

    a.Clear();
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(a, GUID());
}
