#include "Runtime/Platform/iOS/DisplayGlue.h"

#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

namespace
{
OrvanFrameStats s_FrameStats = {};
} // namespace

void InstallMainDisplayBuffers(int width, int height, void*, void*)
{
    // The buffers themselves reach the device with the display surfaces; the
    // screen size follows the display now.
    SetScreenSize(width, height);
}

void OnDisplayDisconnected(void*, void*)
{
    // No camera targets a display's surfaces until cameras render to them.
}

void ReportFrameStatistics()
{
    ++s_FrameStats.frameIndex;
    NotifyShellPresent(&s_FrameStats);
}
