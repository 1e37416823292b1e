#pragma once
// The bridge between the shell's displays and the engine's render surfaces,
// as far as the shell calls it so far: the main display's buffers handed to
// the engine, a display going away, and the frame statistics handed to the
// shell's present. Main thread.

// The main display's (re)made buffers become the engine's back buffer; the
// screen size follows the display.
void InstallMainDisplayBuffers(int width, int height, void* colorBuffer, void* depthBuffer);
// Cameras let go of a display's surfaces before it goes.
void OnDisplayDisconnected(void* colorBuffer, void* depthBuffer);

// The per-frame counters the shell's present receives; it does not read them.
struct OrvanFrameStats
{
    int frameIndex;
};
// Hands the frame's statistics to the shell's present (NotifyPresent).
void ReportFrameStatistics();
