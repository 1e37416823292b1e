#pragma once
// Stand-in for the telephony network information: the subscriber's cellular
// provider. The host has no cellular radio, so there is none unless a test
// sets one. Any thread.

#include <optional>
#include <string>

struct CTCarrier
{
    std::optional<std::string> carrierName;
    std::optional<std::string> mobileCountryCode;
    std::optional<std::string> mobileNetworkCode;
    std::optional<std::string> isoCountryCode;
};

// subscriberCellularProvider of a telephony network information object.
std::optional<CTCarrier> CTTelephonySubscriberCellularProvider();
void CTTelephonySetSubscriberCellularProvider(std::optional<CTCarrier> carrier);
