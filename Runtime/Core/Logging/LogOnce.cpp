#include "Runtime/Core/Logging/LogAssert.h"

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/InitCleanup.h"

#include <cstring>
#include <set>
#include <string>

namespace
{
    struct LogOnceKey
    {
        std::string message;
        std::uint32_t mode;
        int instanceID;
    };

    // Instance id, then mode, then the message bytes (the common length
    // compared byte-wise, the shorter first on a tie).
    struct LogOnceKeyLess
    {
        bool operator()(const LogOnceKey& a, const LogOnceKey& b) const
        {
            if (a.instanceID != b.instanceID)
                return a.instanceID < b.instanceID;
            if (a.mode != b.mode)
                return a.mode < b.mode;
            std::size_t common = a.message.size() < b.message.size() ? a.message.size() : b.message.size();
            int order = std::memcmp(a.message.data(), b.message.data(), common);
            if (order != 0)
                return order < 0;
            return a.message.size() < b.message.size();
        }
    };

    // Any thread may log once, so the set has its own lock; it is never held
    // while the entry is reported.
    class LogOnceSet
    {
    public:
        // True when the key was not there yet.
        bool Insert(const char* message, std::uint32_t mode, int instanceID) EXCLUDES(m_Lock)
        {
            Mutex::AutoLock lock(m_Lock);
            return m_Keys.insert(LogOnceKey{message, mode, instanceID}).second;
        }

        void Clear() EXCLUDES(m_Lock)
        {
            Mutex::AutoLock lock(m_Lock);
            m_Keys.clear();
        }

    private:
        Mutex m_Lock;
        std::set<LogOnceKey, LogOnceKeyLess> m_Keys GUARDED_BY(m_Lock);
    };

    StaticObjectHolder<LogOnceSet> s_LogOnceMessages(kMemUtility, 16);
    [[maybe_unused]] int s_LogOnceMessagesSetUp =
        s_LogOnceMessages.SetUp("", "LogMessages", StaticObjectMode::BuildOnInit, 0);
}

void ReportLogEntryOnce(const char* message, std::uint32_t mode, int instanceID)
{
    if (message == nullptr)
        message = "";
    LogOnceSet* set = s_LogOnceMessages.Get();
    if (set != nullptr && !set->Insert(message, mode, instanceID))
        return;
    ReportLogEntry(message, 0, "", 0, mode, instanceID);
}

void ClearLogOnceMessages()
{
    if (LogOnceSet* set = s_LogOnceMessages.Get())
        set->Clear();
}
