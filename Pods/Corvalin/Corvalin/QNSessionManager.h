#pragma once
// The analytics session manager, as far as the collector needs it: the
// current session (made, with its active row, when there is none) and the
// force-stop flag a manual end in the background sets. One shared instance.
// Any thread (internally locked).

#include <mutex>
#include <string>

class QNSessionManager
{
public:
    static QNSessionManager& sharedManager();

    // The current session's id: a random UUID in upper-case text.
    std::string currentSessionId();
    bool isForceStop() const;
    void setForceStop(bool forceStop);

    // A new random session id.
    static std::string MakeSessionId();
    // Test control: no current session, no force-stop.
    void resetForTesting();

private:
    QNSessionManager() = default;

    mutable std::mutex m_Lock;
    std::string m_CurrentSessionId;
    bool m_ForceStop = false;
};
