#include "Runtime/Physics/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

TEST(MemoryStream, OwnedStreamGrowsAndReadsOnlyWhatWasWritten)
{
    MemoryStream stream(nullptr, 0);
    EXPECT_TRUE(stream.OwnsBuffer());
    std::vector<std::uint8_t> bytes(10000);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t(0));

    // Large writes grow by twice their size, small ones by 4096.
    EXPECT_EQ(stream.Write(bytes.data(), 10000), 10000u);
    EXPECT_EQ(stream.GetCapacity(), 20000u);
    EXPECT_EQ(stream.Write(bytes.data(), 4096), 4096u);
    EXPECT_EQ(stream.GetCapacity(), 20000u);
    EXPECT_EQ(stream.Write(bytes.data(), 4096), 4096u);
    EXPECT_EQ(stream.Write(bytes.data(), 1808), 1808u); // reaches the capacity exactly: grows
    EXPECT_EQ(stream.GetCapacity(), 24096u);
    EXPECT_EQ(stream.GetWrittenLength(), 20000u);

    std::vector<std::uint8_t> read(30000, 0xEE);
    EXPECT_EQ(stream.Read(read.data(), 9000), 9000u);
    EXPECT_EQ(read[8999], bytes[8999]);
    // The rest of the capacity was never written and is not handed out.
    EXPECT_EQ(stream.Read(read.data(), 30000), 11000u);
    EXPECT_EQ(read[0], bytes[9000]);
    EXPECT_EQ(read[10999], bytes[1807]);
    EXPECT_EQ(stream.Read(read.data(), 1), 0u);
}

TEST(MemoryStream, WrappedBufferIsReadWholeAndNeverFreed)
{
    std::uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    {
        MemoryStream stream(data, sizeof(data));
        EXPECT_FALSE(stream.OwnsBuffer());
        std::uint8_t read[8] = {};
        EXPECT_EQ(stream.Read(read, 4), 4u);
        EXPECT_EQ(stream.Read(read, 8), 2u);
        EXPECT_EQ(read[1], 6);
        EXPECT_EQ(stream.Read(read, 8), 0u);
    }
    {
        // Writing past a wrapped buffer writes into a buffer of the stream's own.
        MemoryStream stream(data, 2);
        const std::uint8_t more[3] = {7, 8, 9};
        stream.Write(more, 3);
        EXPECT_TRUE(stream.OwnsBuffer());
        EXPECT_EQ(stream.GetData()[2], 9);
    }
    EXPECT_EQ(data[0], 1);
}
