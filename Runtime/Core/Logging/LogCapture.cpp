/*
 * Registers a log message hook for the object's lifetime and copies each entry it receives into a
 * vector under m_Lock. The hook runs on whichever thread logs, so the readers take the same lock
 * and return copies. Silencing affects just the console stream; a console hook is still called.
 */
#include "Runtime/Core/Logging/LogCapture.h"

#include "Runtime/Core/Utilities/GlobalCallbacks.h"

ScopedLogCapture::ScopedLogCapture(ConsoleMode consoleMode) : m_ConsoleMode(consoleMode)
{
    if (m_ConsoleMode == ConsoleMode::Silence)
    {
        m_PreviousStream = GetConsoleStream();
        SetConsoleStream(nullptr);
    }
    RegisterLogMessageHook(&ScopedLogCapture::OnLog, this);
}

ScopedLogCapture::~ScopedLogCapture()
{
    // Unregistered while the members are still alive, because OnLog writes to them through the
    // userData pointer.
    UnregisterLogMessageHook(&ScopedLogCapture::OnLog);
    if (m_ConsoleMode == ConsoleMode::Silence)
        SetConsoleStream(m_PreviousStream);
}

void ScopedLogCapture::OnLog(void* userData, const char* message, const char* strippedStackTrace, LogType type,
                             bool isMainThread)
{
    ScopedLogCapture* capture = static_cast<ScopedLogCapture*>(userData);
    Mutex::AutoLock lock(capture->m_Lock);
    // Mode and instance id are not among the hook's arguments, so they come from the entry this
    // thread is dispatching, or are 0 without one.
    const LogEntryInfo* entry = GetDispatchingLogEntry();
    capture->m_Entries.push_back(Entry{message, strippedStackTrace, type, isMainThread,
                                       entry != nullptr ? entry->instanceID : 0, entry != nullptr ? entry->mode : 0});
}

std::vector<ScopedLogCapture::Entry> ScopedLogCapture::GetEntries() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Entries;
}

std::vector<std::string> ScopedLogCapture::GetMessages() const
{
    Mutex::AutoLock lock(m_Lock);
    std::vector<std::string> messages;
    messages.reserve(m_Entries.size());
    for (const Entry& entry : m_Entries)
        messages.push_back(entry.message);
    return messages;
}

bool ScopedLogCapture::Contains(const char* text) const
{
    Mutex::AutoLock lock(m_Lock);
    for (const Entry& entry : m_Entries)
    {
        if (entry.message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void ScopedLogCapture::Clear()
{
    Mutex::AutoLock lock(m_Lock);
    m_Entries.clear();
}
