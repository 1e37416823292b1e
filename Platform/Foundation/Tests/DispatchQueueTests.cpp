#include "Platform/Foundation/DispatchQueue.h"

#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Foundation/NSPropertyListObject.h"
#include "Platform/Foundation/NSURLConnection.h"

#include <gtest/gtest.h>

#include <vector>

TEST(DispatchQueue, SerialQueueKeepsOrderAcrossDelaysOnTheManualClock)
{
    FoundationManualClock clock(50.0);
    SetFoundationClock(&clock);
    std::unique_ptr<DispatchQueue> queue = dispatch_queue_create("tests.serial", DispatchQueueAttribute::Serial);
    std::vector<double> seen;
    queue->after(3.0, [&] { seen.push_back(CFAbsoluteTimeGetCurrent()); });
    queue->async([&] { seen.push_back(CFAbsoluteTimeGetCurrent()); });
    queue->after(0.0, [&] { seen.push_back(-1.0); });
    queue->waitUntilIdle();
    EXPECT_EQ(seen, (std::vector<double>{53.0, 53.0, -1.0}));
    int ran = 0;
    queue->sync([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    SetFoundationClock(nullptr);
    EXPECT_GT(CFAbsoluteTimeGetCurrent(), 7e8);  // after 2023 on the real clock
}

TEST(DispatchQueue, JSONReadingReportsErrorsAndFragments)
{
    NSError error;
    EXPECT_FALSE(NSJSONSerializationJSONObjectWithData("42", 0, &error).has_value());
    EXPECT_EQ(error.code, 3840);
    EXPECT_EQ(NSJSONSerializationJSONObjectWithData("42", NSJSONReadingAllowFragments, nullptr)->longLongValue(), 42);
    NSError broken;
    EXPECT_FALSE(NSJSONSerializationJSONObjectWithData("{\"a\":", NSJSONReadingAllowFragments, &broken).has_value());
    EXPECT_EQ(broken.code, 3840);
    EXPECT_GT(broken.localizedDescription.length(), 0u);
}
