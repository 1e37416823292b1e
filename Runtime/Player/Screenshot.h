#pragma once
// Screenshot requests, as the shell's present asks for them. Nothing in the
// player requests a capture yet: the capture itself comes with the
// screenshot module, which will complete these in place.

// Whether a capture waits for the frame about to be presented.
bool IsScreenshotRequested();
// Performs the waiting capture from the current frame, before present.
void CaptureRequestedScreenshot();
