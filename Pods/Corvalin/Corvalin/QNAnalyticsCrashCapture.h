#pragma once
// Crash capture for uncaught exceptions. The handler runs in a dying process,
// where a lock held at the throw would deadlock it and the user defaults
// would not be written out: so it takes no lock and allocates nothing, and
// writes the record (the current session id, a line break, then the
// exception's description followed by its call stack) with write(2) to a file
// opened when the handler was installed, beside the store; then it calls the
// handler installed before it. At the next start the record is moved into the
// user defaults under "kRBCrashLogKey" (a JSON object from session id to
// crash text), where the collector reads it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

inline constexpr char kRBCrashLogKey[] = "kRBCrashLogKey";

class QNAnalyticsCrashCapture
{
public:
    // Moves a record left by the previous run into the user defaults, then
    // opens this run's record file and installs the handler (chaining the
    // one installed before). Once per process; later calls only move.
    static void install();
    // The session a crash now belongs to (kept where the handler can read it
    // without a lock).
    static void setCurrentSession(const std::string& session);

    // The session id and crash text of a record file's bytes; nothing for an
    // empty or malformed record.
    static std::optional<std::pair<std::string, std::string>> ParseRecord(std::string_view bytes);
    // The record file's path.
    static std::string RecordPath();
    // Test control: the handler that was installed before ours goes back, the
    // record file is closed.
    static void uninstallForTesting();
};
