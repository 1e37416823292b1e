#pragma once
// Records every log entry raised while it lives, on any thread, for tests and
// tools that assert on what was logged. By default it also keeps the console
// quiet (console stream set to none) and restores the stream afterwards.
//
// Owned by one thread. At most one capture may be alive at a time: the
// console stream is process-wide, and unregistering goes by function.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <string>
#include <vector>

class ScopedLogCapture
{
public:
    struct Entry
    {
        std::string message;
        std::string strippedStackTrace;
        LogType type;
        bool isMainThread;
        int instanceID;
        std::uint32_t mode;
    };

    enum class ConsoleMode
    {
        Silence,
        Keep,
    };

    explicit ScopedLogCapture(ConsoleMode consoleMode = ConsoleMode::Silence);
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    std::vector<Entry> GetEntries() const EXCLUDES(m_Lock);
    std::vector<std::string> GetMessages() const EXCLUDES(m_Lock);
    // True when some recorded message contains text.
    bool Contains(const char* text) const EXCLUDES(m_Lock);
    void Clear() EXCLUDES(m_Lock);

private:
    static void OnLog(void* userData, const char* message, const char* strippedStackTrace, LogType type,
                      bool isMainThread);

    mutable Mutex m_Lock;
    std::vector<Entry> m_Entries GUARDED_BY(m_Lock);
    ConsoleMode m_ConsoleMode;
    std::FILE* m_PreviousStream = nullptr;
};
