#pragma once
// Analytics lite: tells the statistics server once that the application was
// installed (repeated at each launch until the server answers 200, which
// sets the mark in the preferences) and, each time the application goes to
// the background, how long its foreground period lasted. Both reports are
// JSON bodies POSTed to the addresses of "rb_analytics_lite_config". Start
// and the notification observers run on the main thread; the install answer
// comes on its request's own queue, the usage report is built and sent on
// the background queue. The answers' lines name the address, the status and
// the body's size, never the body: it holds the device's ids and location.

#include <memory>
#include <mutex>
#include <string>

class RBLogger;
class RBTimeTracker;

inline constexpr const char* kRBAnalyticLiteInstallKey = "kRBAnalyticLiteInstallKey";
inline constexpr const char* kRBAnalyticsLiteVersion = "2.6.0";
inline constexpr const char* kRBUtilsLibVersion = "3.8.0";

class RBAnalyticsLiteLogger
{
public:
    // Prefix "Analytic Lite", made on first use.
    static RBLogger& logger();
};

class RBAnalyticsLite
{
public:
    static RBAnalyticsLite& shared();

    // Once per process; raises "couldn't parse file, see log above" or
    // "inst_url and usage_url must be non nil" for a bad configuration.
    void startAnalyticsWithoutGeo();
    // The start, then once the location monitoring when it was not started.
    void startAnalytics();
    bool isTrackedLocation() const { return m_IsTrackedLocation; }

    static bool isInstalled();
    static void install();
    void sendInstallForURL(const std::string& url);
    static void logVersion();

    // Test control, not of the layer: whether every report sent so far has
    // been answered or has failed. Filling a report may ask the main thread
    // for device data, so a test runs the main loop while this is false.
    static bool allReportsAnswered();

private:
    std::once_flag m_Start;
    std::once_flag m_Geo;
    bool m_IsTrackedLocation = false;
};

class RBApplicationStateListener
{
public:
    static RBApplicationStateListener& shared();

    RBApplicationStateListener();
    ~RBApplicationStateListener();
    RBApplicationStateListener(const RBApplicationStateListener&) = delete;
    RBApplicationStateListener& operator=(const RBApplicationStateListener&) = delete;

    // Once per process: observes the background and foreground changes and
    // starts measuring the first foreground period.
    void startListenWithUsageUrl(const std::string& url);
    void p_applicationDidEnterBackgroundNotification();
    void p_applicationWillEnterForegroundNotification();

    const std::string& url() const { return m_Url; }
    // The current foreground period; null from a background to the next foreground.
    const RBTimeTracker* timeTracker() const { return m_TimeTracker.get(); }

private:
    std::once_flag m_Start;
    bool m_IsListening = false;
    std::unique_ptr<RBTimeTracker> m_TimeTracker;
    std::string m_Url;
};
