#pragma once
// The watch interface controller's additions that measure how long the
// watch application is on the screen. Once per process the controller's
// willActivate and didDeactivate are exchanged with rb_willActivate and
// rb_didDeactivate, which run the platform's own operation and then count
// the controller's activations. A watch period starts at the first
// activation and ends (the watch report goes to the phone) when the last
// activated controller goes off, or one that went off once more than it
// came on. Main thread, as the system calls the controllers.

#include <map>
#include <string>

class WKInterfaceController;

class RBSwizzler
{
public:
    static void prepareAnalyticsLte();

    static void rb_willActivate(WKInterfaceController& controller);
    static void rb_didDeactivate(WKInterfaceController& controller);
    // Each controller's identity with its activations minus deactivations.
    static std::map<std::string, int>& statesDictionary();
    static void wkControllerDidActivate(const WKInterfaceController& controller);
    static void wkControllerDidDeactivate(const WKInterfaceController& controller);
    static void tryTrackActivate();
    static void trySendAnalytics(const WKInterfaceController& controller);
    static void sendAnalytics();
};
