#pragma once
// The fixture of the tests on the real driver: a master context on the
// surfaceless platform, or a skip when this machine cannot make one.

#include "Platform/GLES/ShellGL.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string gConsole;
inline bool Collect(int, const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    gConsole += buffer;
    return false;
}

class GLESOnMesa : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The software rasteriser starts one thread per core unless told.
        setenv("LP_NUM_THREADS", "2", 1);
        SetShellScreenSize(64, 48);
    }
    static void TearDownTestSuite() { ReleaseShellGLResources(); }

    void SetUp() override
    {
        if (!CreateMasterGraphicsContext(3))
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    }

    // Initialises a table at the asked level with the console collected.
    int Initialize(DispatchTableGLES& table, int level)
    {
        ConsoleHook previous = GetConsoleHook();
        gConsole.clear();
        SetConsoleHook(&Collect);
        const int result = table.Initialize(level, GetCurrentNativeContext());
        SetConsoleHook(previous);
        return result;
    }
};
