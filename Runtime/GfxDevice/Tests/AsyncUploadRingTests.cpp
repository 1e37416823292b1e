#include "Runtime/GfxDevice/AsyncUploadRing.h"

#include <gtest/gtest.h>

namespace
{
TEST(AsyncUploadRing, SizesArePowersOfTwoAndReservationsWholeWords)
{
    EXPECT_EQ(AsyncUploadRing::NextPowerOfTwo(0), 1u);
    EXPECT_EQ(AsyncUploadRing::NextPowerOfTwo(64), 64u);
    EXPECT_EQ(AsyncUploadRing::NextPowerOfTwo(65), 128u);
    EXPECT_EQ(AsyncUploadRing::NextPowerOfTwo((1u << 31) + 1), 0u);

    AsyncUploadRing ring;
    EXPECT_EQ(ring.Reserve(4), nullptr);  // nothing allocated
    ASSERT_TRUE(ring.Allocate(100));
    EXPECT_EQ(ring.GetSize(), 128u);
    std::uint8_t* first = ring.Reserve(5);
    std::uint8_t* second = ring.Reserve(4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second - first, 8);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 16, 0u);
    ring.Free();
    EXPECT_FALSE(ring.IsAllocated());
}

TEST(AsyncUploadRing, TheWriterWrapsBehindTheReaderAndTheReaderFollowsTheEndMark)
{
    AsyncUploadRing ring;
    ASSERT_TRUE(ring.Allocate(64));
    std::uint8_t* base = ring.Reserve(24);
    ASSERT_NE(ring.Reserve(24), nullptr);  // 48 written
    // 24 more do not fit before the end, nor before the reader at 0.
    EXPECT_EQ(ring.Reserve(24), nullptr);
    EXPECT_FALSE(ring.IsWrapped());

    ring.GiveBack(24);  // reader at 24
    EXPECT_EQ(ring.Reserve(24), base);  // wrapped: 0..24, end of data at 48
    EXPECT_TRUE(ring.IsWrapped());
    // While wrapped the writer stays short of the reader.
    EXPECT_EQ(ring.Reserve(4), nullptr);

    ring.GiveBack(24);  // the reader reaches the end mark and starts again at 0
    EXPECT_FALSE(ring.IsWrapped());
    EXPECT_EQ(ring.GetReadPosition(), 0u);
    EXPECT_EQ(ring.Reserve(40), base + 24);
    ring.GiveBack(24);
    ring.GiveBack(40);
    EXPECT_EQ(ring.GetReadPosition(), ring.GetWritePosition());
}

TEST(AsyncUploadRing, WrappingWhenEverythingWasGivenBack)
{
    AsyncUploadRing ring;
    ASSERT_TRUE(ring.Allocate(64));
    ring.Reserve(40);
    ring.GiveBack(40);  // empty, both at 40
    std::uint8_t* wrapped = ring.Reserve(32);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_TRUE(ring.IsWrapped());
    ring.GiveBack(32);  // nothing was left before the end mark
    EXPECT_FALSE(ring.IsWrapped());
    EXPECT_EQ(ring.GetReadPosition(), 32u);
    EXPECT_EQ(ring.GetWritePosition(), 32u);
}
} // namespace
