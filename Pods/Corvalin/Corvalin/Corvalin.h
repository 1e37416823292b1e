#pragma once
// The analytics library's public class: the host starts a session with the
// application id (the "inner id" every record carries), switches background
// sessions, and scripts reach the rest through the C entry points. While
// there is no inner id every event is dropped. Process-wide state, in memory
// only. Main thread for startSession; the getters any thread.

#include <optional>
#include <string>

inline constexpr char kQNCorvalinDidStartNotification[] = "QNCorvalinDidStartNotification";

class Corvalin
{
public:
    // Once per process, before the library is used: the class-load hooks
    // (the collector's crash capture subscribes to the start broadcast).
    static void initialize();

    // Warns about a missing or empty id (and stores an empty one); posts the
    // start broadcast the first time only.
    static void startSession(const std::optional<std::string>& applicationId);
    static std::optional<std::string> innerId();
    static void resetInnerId();
    static bool backgroundSessionEnabled();
    static void setBackgroundSessionEnabled(bool enabled);

    // Test control: no inner id, background sessions off, the start broadcast
    // not yet posted.
    static void resetForTesting();
};
