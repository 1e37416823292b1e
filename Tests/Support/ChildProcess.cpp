/*
 * Runs a child program over two pipes and keeps waits on it bounded by a steady-clock deadline.
 * Start forks and execs; afterwards ReadSome is the one place that takes bytes from the output
 * pipe, and both WaitForOutput and WaitForExit call it, so m_Output grows whichever wait is
 * running. A descriptor of -1 means closed, and m_Reaped means the pid no longer belongs to this
 * object. The destructor relies on both marks to clean up from whatever state the object is in.
 */
#include "Tests/Support/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    // The -1 makes a second close do nothing, as when a test calls CloseInput and the destructor
    // calls it again.
    fd = -1;
}
} // namespace

WaitDeadline::WaitDeadline(int timeoutMs) : m_EndMs(NowMs() + timeoutMs)
{
}

int WaitDeadline::RemainingMs() const
{
    const long long left = m_EndMs - NowMs();
    // Clamped at 0 because poll takes a negative timeout as no limit at all.
    return left > 0 ? int(left) : 0;
}

ChildProcess::~ChildProcess()
{
    // Closing the input first gives a child that reads to end of file the chance to finish by
    // itself.
    CloseInput();
    if (m_Pid > 0 && !m_Reaped)
    {
        int status = 0;
        Signal(SIGTERM);
        if (!WaitForExit(10000, status))
        {
            // SIGKILL cannot be caught or ignored, so the waitpid after it may block without a
            // limit.
            Signal(SIGKILL);
            waitpid(m_Pid, &status, 0);
        }
    }
    CloseFd(m_OutputFd);
    CloseFd(m_PidFd);
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         std::string& why)
{
    int input[2], output[2];
    // With O_CLOEXEC the pipe ends vanish at exec, while the dup2 copies on 0, 1 and 2 stay open.
    // A child that kept the write end of its own input would not see end of file after CloseInput.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
    {
        why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    for (const std::string& entry : environment)
    {
        // The name keeps its '=', so "HOME=/tmp" replaces "HOME=..." but leaves "HOMEPAGE=..."
        // alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        env.push_back(entry);
    }
    // These arrays point into argv and env, which must not change before exec. They are built
    // before the fork so that the child allocates nothing.
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    m_Pid = fork();
    if (m_Pid < 0)
    {
        why = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (m_Pid == 0)
    {
        dup2(input[0], 0);
        dup2(output[1], 1);
        dup2(output[1], 2);
        execve(args[0], args.data(), envp.data());
        // Reached only when execve fails. Start still returns true in the parent, and the failure
        // shows up as exit status 127. _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    close(input[0]);
    // While the parent held this write end, reading the output would not reach its end.
    close(output[1]);
    m_Input = input[1];
    m_OutputFd = output[0];
    m_PidFd = int(syscall(SYS_pidfd_open, m_Pid, 0));
    return true;
}

bool ChildProcess::ReadSome(int timeoutMs)
{
    if (m_OutputFd < 0)
        return false;
    pollfd fd{m_OutputFd, POLLIN, 0};
    // A timeout counts as "not ended yet", so the callers' deadlines are what stop their loops.
    if (poll(&fd, 1, timeoutMs) <= 0)
        return true;
    char buffer[4096];
    const ssize_t got = read(m_OutputFd, buffer, sizeof buffer);
    if (got <= 0)
    {
        CloseFd(m_OutputFd);
        return false;
    }
    m_Output.append(buffer, std::size_t(got));
    return true;
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMs)
{
    const WaitDeadline deadline(timeoutMs);
    while (m_Output.find(text) == std::string::npos)
    {
        if (deadline.Passed() || !ReadSome(deadline.RemainingMs()))
            return m_Output.find(text) != std::string::npos;
    }
    return true;
}

bool ChildProcess::WriteInput(const std::string& bytes)
{
    if (m_Input < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size())
    {
        // write may take part of the bytes; the loop goes on from where it stopped.
        const ssize_t wrote = write(m_Input, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0)
            return false;
        done += std::size_t(wrote);
    }
    return true;
}

void ChildProcess::CloseInput()
{
    CloseFd(m_Input);
}

void ChildProcess::Signal(int signal)
{
    // Once reaped, the pid may be given to another process, which must not receive the signal.
    if (m_Pid > 0 && !m_Reaped)
        kill(m_Pid, signal);
}

bool ChildProcess::WaitForExit(int timeoutMs, int& status)
{
    if (m_Pid <= 0)
        return false;
    const WaitDeadline deadline(timeoutMs);
    while (!m_Reaped)
    {
        // Asked before the deadline is checked, so a limit of 0 still notices a child that has
        // already ended.
        const pid_t done = waitpid(m_Pid, &status, WNOHANG);
        if (done == m_Pid)
        {
            m_Reaped = true;
            break;
        }
        if (deadline.Passed())
            return false;
        // The output keeps flowing (a full pipe would hold the child), and
        // the process's descriptor wakes the wait when it ends.
        // Without either descriptor the wait is a short nap per check.
        pollfd fds[2];
        nfds_t count = 0;
        if (m_PidFd >= 0)
            fds[count++] = pollfd{m_PidFd, POLLIN, 0};
        if (m_OutputFd >= 0)
            fds[count++] = pollfd{m_OutputFd, POLLIN, 0};
        poll(fds, count, count > 0 ? deadline.RemainingMs() : 10);
        if (m_OutputFd >= 0)
            ReadSome(0);
    }
    // What the child wrote last; a grandchild holding the pipe must not
    // keep the wait going.
    for (std::size_t before = std::string::npos; m_OutputFd >= 0 && before != m_Output.size();)
    {
        // A pass that adds no bytes ends the loop. One ReadSome takes at most 4096 bytes, so 10000
        // bytes left in the pipe need three passes that add something.
        before = m_Output.size();
        ReadSome(0);
    }
    return true;
}
