#pragma once
// An X server of a test's own: Xvfb on a display number it picks itself
// (-displayfd), so tests running side by side never share one. Stopped and
// reaped by the destructor. Tests skip when it cannot be started (no Xvfb on
// the machine). One thread.

#include "Tests/Support/ChildProcess.h"

#include <string>

class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // One screen of the size at 24 bits; waits at most timeoutMs for the
    // server to name its display. False (and why) when it does not.
    bool Start(int width, int height, int timeoutMs, std::string& why);
    // ":N" once started.
    const std::string& DisplayName() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};
