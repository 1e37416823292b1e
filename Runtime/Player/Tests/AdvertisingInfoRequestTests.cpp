/*
 * Checks which listener an advertising info request answers and with what. Both tests read the
 * recorded calls right after Request returns, so the answer has to arrive inside that call. The
 * framework setting outlives a test, so the first one clears it at its end.
 */
#include "Runtime/Player/AdvertisingInfoRequest.h"

#include "Platform/Device/DeviceFacts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class RecordingListener final : public AdvertisingInfoListener
{
public:
    void OnAdvertisingInfo(const AdvertisingInfoRequest& request, bool tracking, const std::string& error) override
    {
        // The error follows the flag without a separator, so comparing a whole entry also proves
        // that the error was empty.
        calls.push_back(request.advertisingIdentifier + (tracking ? " tracked" : " untracked") + error);
    }
    std::vector<std::string> calls;
};
}  // namespace

TEST(AdvertisingInfoRequestTest, EachRequestCallsOnlyItsOwnListener)
{
    DeviceSetAdvertisingFramework(AdvertisingFramework{"11111111-2222-3333-4444-555555555555", true});
    RecordingListener first;
    RecordingListener second;
    EXPECT_TRUE(GetAdvertisingInfoRequest().Request(first));
    EXPECT_TRUE(GetAdvertisingInfoRequest().Request(second));
    EXPECT_EQ(first.calls, std::vector<std::string>{"11111111-2222-3333-4444-555555555555 tracked"});
    EXPECT_EQ(second.calls, first.calls);
    DeviceSetAdvertisingFramework(std::nullopt);
}

TEST(AdvertisingInfoRequestTest, WithoutTheFrameworkTrackingIsOff)
{
    RecordingListener listener;
    GetAdvertisingInfoRequest().Request(listener);
    ASSERT_EQ(listener.calls.size(), 1u);
    // Only the ending is compared, which leaves the identifier open but still demands an empty
    // error.
    const std::string suffix = " untracked";
    ASSERT_GE(listener.calls[0].size(), suffix.size());
    EXPECT_EQ(listener.calls[0].substr(listener.calls[0].size() - suffix.size()), suffix);
}
