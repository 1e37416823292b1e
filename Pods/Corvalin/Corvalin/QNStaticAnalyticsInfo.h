#pragma once
// The facts the start events carry: the app, the device and its rough
// location, each as a new dictionary on every call, and the first-launch flag
// kept in the user defaults. Any thread (the user agent and the model are read
// once per process).

#include "Pods/Corvalin/Corvalin/QNDictionary.h"

#include <cstdint>
#include <string>

class QNStaticAnalyticsInfo
{
public:
    static QNDictionary appInfo();
    static QNDictionary geoInfo();
    static QNDictionary deviceInfo();

    static bool isFirstApplicationLaunch();
    static void applicationDidFirstLaunch();
    static const char* installKey() { return "QNStaticAnalyticsInfo"; }

    static std::string deviceUniqueId();
    static std::string userAgent();
    static std::string deviceModel();
    static std::string deviceOSName();
    static std::string deviceOSVersion();
    static std::string deviceCarrierName();
    // 1 over Wi-Fi, 0 over the cellular network, -1 unreachable.
    static std::int64_t deviceInetconnectionType();
    // 1 portrait (either way up), 2 otherwise.
    static std::int64_t deviceOrientation();
    // 1 on a tablet, 0 otherwise.
    static std::int64_t deviceType();
    // Empty without the advertising framework or while tracking is off.
    static std::string advertisingIdentifier();
    // "+05:00" for +5:30, "+00:00" for -0:30, "-05:00" for -5:00.
    static std::string TimeZoneOffsetText(long secondsFromGMT);
};
