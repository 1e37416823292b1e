#pragma once
// The two facts device creation needs from the application shell: the
// graphics API number the shell was configured with and the physical memory.
// The shell installs its queries at start-up; until then the API is 3
// (OpenGL ES 3) and the memory is unknown (0).
//
// Install on the main thread before the device is created; the getters may be
// called from any thread afterwards.

using GfxShellApiQuery = int (*)();
using GfxShellMemoryQuery = int (*)();

// Either may be null to restore its default.
void SetGfxShellQueries(GfxShellApiQuery requestedApi, GfxShellMemoryQuery physicalMemoryMB);

// 2 OpenGL ES 2.0, 3 OpenGL ES 3, 4 Metal.
int GetGfxShellRequestedApi();
// Megabytes; 0 when unknown.
int GetGfxShellPhysicalMemoryMB();
