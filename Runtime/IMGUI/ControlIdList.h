#pragma once
// The record a behaviour keeps for the immediate-mode GUI module: the
// control ids its GUI code was given, in order, so that they stay stable
// from one event to the next, and the cursor into them. The behaviour makes
// it empty on first use and frees it; only the GUI module fills it.
//
// Main thread.

#include "Runtime/Core/Containers/dynamic_array.h"

struct ControlIdList
{
    dynamic_array<int> ids{kMemDynamicArray};
    int cursor = 0;
};
