#include "Runtime/Platform/iOS/TouchInput.h"

namespace
{
int s_Processed = 0;
} // namespace

void ProcessTouches(const std::vector<const UITouch*>& changed, const std::vector<const UITouch*>&)
{
    s_Processed += int(changed.size());
}

int GetProcessedTouchCount()
{
    return s_Processed;
}

void ResetProcessedTouchCount()
{
    s_Processed = 0;
}
