#include "Runtime/GI/Enlighten/GIAlbedoAndEnvironment.h"

// Renderers do not draw their albedo for GI yet, and no sky is captured:
// systems keep the colours they were baked with and see no environment.

bool RenderSystemAlbedoAndEmission(const Hash128&, bool)
{
    return false;
}

bool SetRendererEmissiveColor(RadiosityData&, const Hash128&, const float*)
{
    return false;
}

Hash128 ComputeEnvironmentHash()
{
    return Hash128();
}

bool CaptureGIEnvironment(int, float*)
{
    return false;
}
