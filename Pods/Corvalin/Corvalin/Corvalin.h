#pragma once
// The analytics library's public class: the host starts a session with the
// application id (the "inner id" every record carries), switches background
// sessions, and scripts reach the rest through the C entry points. While
// there is no inner id every event is dropped. Process-wide state, in memory
// only. Main thread, except the getters (any thread).

#include <optional>
#include <string>

#include "Pods/Corvalin/Corvalin/QNDictionary.h"

inline constexpr char kQNCorvalinDidStartNotification[] = "QNCorvalinDidStartNotification";
inline constexpr char kRBAnalyticsNeedEnableBackgroundSessionNotification[] =
    "RBAnalyticsNeedEnableBackgroundSessionNotification";
inline constexpr char kRBAnalyticsNeedDisableBackgroundSessionNotification[] =
    "RBAnalyticsNeedDisableBackgroundSessionNotification";
inline constexpr char kRBAnalyticsNeedPauseBackgroundSessionNotification[] =
    "RBAnalyticsNeedPauseBackgroundSessionNotification";

class Corvalin
{
public:
    // Once per process, before the library is used: the class-load hooks
    // (the collector's crash capture subscribes to the start broadcast).
    static void initialize();

    // Warns about a missing or empty id (and stores an empty one); posts the
    // start broadcast the first time only.
    static void startSession(const std::optional<std::string>& applicationId);
    // With the main bundle's "CorvalinInnerId" entry (none when missing).
    static void startSession();
    // Ends the background session by hand: nothing while the app is active
    // or background sessions are off; a second call in one background
    // period only logs.
    static void stopSession();
    static std::optional<std::string> innerId();
    static void resetInnerId();
    static bool backgroundSessionEnabled();
    static void setBackgroundSessionEnabled(bool enabled);

    // Each logs "Corvalin : must start a session before logging an event!"
    // and drops the event while there is no inner id; a missing name drops
    // it silently.
    static void logEvent(const std::optional<std::string>& name);
    static void logEventWithParameters(const std::optional<std::string>& name, const std::optional<QNDictionary>& parameters);
    static void logTimedEvent(const std::optional<std::string>& name);
    static void logTimedEventWithParameters(const std::optional<std::string>& name,
                                            const std::optional<QNDictionary>& parameters);
    static void endTimedEvent(const std::optional<std::string>& name);

    // Test control: no inner id, background sessions off, the start broadcast
    // not yet posted.
    static void resetForTesting();
};
