#pragma once
// Screenshots: a stored request (a file path and a size factor) is taken by
// the next frame about to be shown. The frame is read back from the device,
// or for a factor of 2 or more rendered factor x factor times with projections
// shifted by a fraction of a pixel and interleaved into one larger image; one
// writer thread then stores it as an RGB PNG file. The request, the capture
// and the wait run on the main thread.

// Stores a request, replacing one not yet taken. A factor below 2 reads one
// frame at screen size. False (nothing stored) for an empty path.
bool RequestScreenshot(const char* path, int sizeFactor);
// Whether a capture waits for the frame about to be presented.
bool IsScreenshotRequested();
// Performs the waiting capture from the current frame, before present, and
// clears the request whatever the outcome.
void CaptureRequestedScreenshot();
// Returns once no save is running (at once when none ever started).
void WaitForScreenshotWriter();
