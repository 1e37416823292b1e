#pragma once
// The touch input's entry from the game view, as far as the shell calls it:
// each touch notification hands over the touches that changed and every
// touch of the event. The touch pool, the per-frame snapshot and the mouse
// derived from it come with the touch layer; until then the changed touches
// are only counted. Main thread.

#include "Platform/Host/UIView.h"

#include <vector>

void ProcessTouches(const std::vector<const UITouch*>& changed, const std::vector<const UITouch*>& all);
// How many changed touches arrived since the last reset (tests).
int GetProcessedTouchCount();
void ResetProcessedTouchCount();
