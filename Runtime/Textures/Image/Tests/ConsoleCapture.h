#pragma once
// Collects what is printed on the engine console while it lives (one at a
// time, on the test's thread).

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <string>

class ScopedConsoleCapture
{
public:
    ScopedConsoleCapture()
    {
        s_Text.clear();
        m_Previous = GetConsoleHook();
        SetConsoleHook(&Hook);
    }
    ~ScopedConsoleCapture() { SetConsoleHook(m_Previous); }
    const std::string& GetText() const { return s_Text; }

private:
    static bool Hook(int, const char* format, va_list args)
    {
        char buffer[1024];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        s_Text += buffer;
        return false;
    }

    static inline std::string s_Text;
    ConsoleHook m_Previous;
};
