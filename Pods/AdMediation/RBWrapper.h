#pragma once
// The ad-mediation layer's entry as the application controller calls it,
// first, at launch: analytics lite, the analytics-SDK adapter when a key is
// configured, and the analytics library's session under the application's
// inner id. Its exceptions (a bad builds or analytics-lite file, a missing
// inner id) are not caught: they end the launch. Main thread.

#include <memory>
#include <string>

class RBAnalyticsSDKAdapter;

class RBWrapper
{
public:
    static void start();
    // The process-wide adapter, made on first use.
    static std::shared_ptr<RBAnalyticsSDKAdapter> adapter();
    // Read from "rb_builds" on every call; raises "Parse exception, see more
    // above" or "InnerID is nil!".
    static std::string innerId();
    static int startCount();
};
