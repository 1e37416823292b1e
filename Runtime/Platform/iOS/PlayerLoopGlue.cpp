#include "Runtime/Platform/iOS/PlayerLoopGlue.h"

int GetDisplayCount()
{
    return 1;
}

bool IsDeviceLostIgnorable(int displayIndex)
{
    return displayIndex == 0;
}

void ProcessDeferredPlayerEvents()
{
}
