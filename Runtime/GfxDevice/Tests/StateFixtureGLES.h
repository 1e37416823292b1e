#pragma once
// A dispatch table over the fake, detected as an ES 3.2 context and reset,
// with the device's state record on top.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Tests/Support/FakeGLES.h"

#include <cstdarg>
#include <memory>

inline bool QuietConsoleGLES(int, const char*, va_list) { return false; }

struct StateFixture
{
    GraphicsCaps caps;
    DispatchTableGLES table{caps};
    FakeGLES fake{table};
    std::unique_ptr<DeviceStateGLES> state;

    StateFixture()
    {
        SetTypicalAnswersGLES(fake, 3, 2, "OpenGL ES 3.2 Test");
        ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&QuietConsoleGLES);
        int level = 4;
        caps.gles.level = level;
        DetectCaps(table, caps, level);
        SetConsoleHook(previous);
        table.BuildTranslationTables();
        table.ResetState(GLContextOwnerGLES{});
        state = std::make_unique<DeviceStateGLES>(table);
        fake.ClearCalls();
    }
};
