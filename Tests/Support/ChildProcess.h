#pragma once
// A program a test runs beside itself: its standard input is a pipe the test
// writes, its standard output and error one pipe the test reads. Every wait
// takes a limit in milliseconds and answers false when it passes, so a test
// that waits for a child never hangs. The destructor ends a child still
// running (terminate, then kill) and reaps it. One thread.

#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program's path; extra "NAME=VALUE" entries join the
    // environment. False (and why) when it cannot be started.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment, std::string& why);
    pid_t Pid() const { return m_Pid; }

    // Reads output until it holds text (from the start of the output);
    // false on the limit or when the output ends first.
    bool WaitForOutput(const std::string& text, int timeoutMs);
    // Everything read so far.
    const std::string& Output() const { return m_Output; }

    bool WriteInput(const std::string& bytes);
    void CloseInput();

    // Sends a signal to the child.
    void Signal(int signal);
    // Waits for the end, reading output meanwhile; false on the limit. The
    // status is waitpid's.
    bool WaitForExit(int timeoutMs, int& status);

private:
    // Reads what is there, waiting at most timeoutMs for something; false
    // when the output has ended.
    bool ReadSome(int timeoutMs);

    pid_t m_Pid = -1;
    int m_PidFd = -1;
    int m_Input = -1;
    int m_OutputFd = -1;
    bool m_Reaped = false;
    std::string m_Output;
};

// A deadline in milliseconds on the steady clock, for loops of bounded waits.
class WaitDeadline
{
public:
    explicit WaitDeadline(int timeoutMs);
    // Milliseconds left, 0 when passed.
    int RemainingMs() const;
    bool Passed() const { return RemainingMs() == 0; }

private:
    long long m_EndMs;
};
