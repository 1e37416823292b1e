/*
 * Forks and execs Xvfb, reads the display number it prints into a pipe, and keeps the child's pid
 * until the destructor stops and reaps it. Start leaves m_Pid set even when the server never names
 * a display, so the destructor also cleans up after that failure.
 */
#include "Tests/Support/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Xvfb from the usual places; empty when there is none.
std::string FindXvfb()
{
    for (const char* path : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
        if (access(path, X_OK) == 0)
            return path;
    return {};
}
} // namespace

XvfbServer::~XvfbServer()
{
    // Covers both a server that was never started and a failed fork, which leave -1.
    if (m_Pid <= 0)
        return;
    kill(m_Pid, SIGTERM);
    // The server ends at once on the signal; a stuck one is killed.
    const WaitDeadline deadline(10000);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs; any other result ends the loop.
    while (waitpid(m_Pid, &status, WNOHANG) == 0)
    {
        if (deadline.Passed())
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, &status, 0);
            break;
        }
        // No descriptors to watch: this is just a 10 ms sleep between checks.
        poll(nullptr, 0, 10);
    }
}

bool XvfbServer::Start(int width, int height, int timeoutMs, std::string& why)
{
    const std::string xvfb = FindXvfb();
    if (xvfb.empty())
    {
        why = "no Xvfb installed";
        return false;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
    {
        why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = "3";
    m_Pid = fork();
    if (m_Pid < 0)
    {
        why = std::string("fork: ") + std::strerror(errno);
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (m_Pid == 0)
    {
        // The display number comes back on descriptor 3; the server's own
        // chatter is dropped.
        dup2(pipeFds[1], 3);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
              "-noreset", static_cast<char*>(nullptr));
        // Reached only if execl failed; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // With the parent's write end closed, a child that dies early gives end of file, ending the
    // wait before the timeout.
    close(pipeFds[1]);
    std::string number;
    const WaitDeadline deadline(timeoutMs);
    // The number may arrive in pieces, so only the newline marks it complete: "12\n" becomes
    // ":12".
    while (number.find('\n') == std::string::npos)
    {
        pollfd pfd{pipeFds[0], POLLIN, 0};
        if (poll(&pfd, 1, deadline.RemainingMs()) <= 0)
            break;
        char buffer[32];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, std::size_t(got));
    }
    close(pipeFds[0]);
    const std::size_t end = number.find('\n');
    if (end == std::string::npos || end == 0)
    {
        why = "Xvfb did not name its display";
        return false;
    }
    m_Display = ":" + number.substr(0, end);
    return true;
}
