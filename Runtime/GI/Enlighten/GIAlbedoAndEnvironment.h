#pragma once
// What the GI runtime takes from the scene besides lights: the albedo and
// emission its renderers give each system, and the sky lighting captured
// as an environment cube for the kit.
//
// Main thread.

#include "Runtime/Core/Utilities/Hash128.h"

class RadiosityData;

// Recomputes a system's albedo and emission buffers from its renderers;
// false when nothing was rendered (the kit keeps the system's baked
// colours then).
bool RenderSystemAlbedoAndEmission(const Hash128& systemGuid, bool realtimeLightmaps);
// Stores a renderer's emissive colour (four linear floats) for its system.
bool SetRendererEmissiveColor(RadiosityData& data, const Hash128& rendererHash, const float* color);
// The content hash of the sky lighting the kit should see; 0,0 for none.
Hash128 ComputeEnvironmentHash();
// Fills resolution x resolution x 6 texels of four floats; false when no
// environment can be captured.
bool CaptureGIEnvironment(int resolution, float* buffer);
