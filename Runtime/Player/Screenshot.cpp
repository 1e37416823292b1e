#include "Runtime/Player/Screenshot.h"

bool IsScreenshotRequested()
{
    return false;
}

void CaptureRequestedScreenshot()
{
}
