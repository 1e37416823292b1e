#pragma once
// The sky lighting the GI kit sees: a small cube of linear colours built
// from the scene's render settings (flat colour, three-colour gradient or
// the sky box material drawn into six faces), and the hash by which the
// runtime manager notices that it changed.
//
// Main thread (render settings, the graphics device).

#include "Runtime/Core/Utilities/Hash128.h"

class Material;

// 0,0 for no environment (no ambient intensity).
Hash128 ComputeEnvironmentHash();
// Fills 6 faces (+X, -X, +Y, -Y, +Z, -Z) of resolution x resolution texels
// of four floats; false when the sky box cannot be drawn.
bool CaptureGIEnvironment(int resolution, float* buffer);
// Over the material's saved properties, flags and keywords; 0,0 for none.
Hash128 ComputeMaterialHash(const Material* material);
