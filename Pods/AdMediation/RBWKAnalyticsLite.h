#pragma once
// Analytics lite of a watch extension: it measures each period the watch
// application is on the screen (RBSwizzler decides when one starts and
// ends) and hands its usage report to the phone application, which POSTs it
// to the "usage_url" of "rb_analytics_lite_config" and replies with the
// status. Class operations only. The watch side runs on the main thread;
// the phone side answers on the background queue and the request's own.
// Lines name the address, the status and the body's size, never the body:
// it holds the device's ids and location.

#include "Platform/Foundation/NSURLConnection.h"
#include "Platform/Services/WatchKit.h"

#include <string>

inline constexpr const char* kRBWatchKitAnalyticsJson = "RBWatchKitAnalyticsJson";
inline constexpr const char* kRBWatchKitAnalyticsResponseCode = "RBWatchKitAnalyticsResponseCode";
inline constexpr const char* kRBWatchKitAnalyticsUrl = "RBWatchKitAnalyticsUrl";
inline constexpr const char* kRBWatchKitAnalyticsError = "Error";

class RBWKAnalyticsLite
{
public:
    // Exchanges the interface controller's operations, once per process.
    static void startAnalyticsLite();

    static void didActivate();
    // Without a period started logs a warning; a period of 0.0 s sends nothing.
    static void didDeactivate();
    static std::string dataJsonWithActiveTime(double seconds);

    // The phone side of the relay: false, sending nothing, for a message
    // without a text under "RBWatchKitAnalyticsJson"; otherwise the report
    // is POSTed and the reply names the status (0 without an answer) and
    // the address, and the error when there was one.
    static bool didOpenParentApplication(const WKMessage& message, WKReplyHandler reply);
    static NSMutableURLRequest analyticsURLRequestWithBody(const NSData& body);
    // Read anew each call; raises "usage_url must be non nil" without one.
    static std::string serverUrl();
};
