#pragma once
// Blending the light probes around a point: the point is located in the
// tetrahedral mesh of the scene's probes (the light probe asset's walk) and
// the spherical harmonics of the three or four probes of that cell are
// summed with the point's barycentric weights; the same weights blend the
// probes' baked occlusion of a light. Also the choice of a light probe
// proxy volume for a renderer.
//
// Reads the snapshot only: any thread, while the snapshot's data holds.

#include "Runtime/RenderLoops/BatchRenderer.h"

#include <cstdint>

class BaseRenderer;
class LightProbeProxyVolumeManager;
struct SharedLightData;

// Where a point lies among the probes: the cell's weights (an outer cell
// reads the first three), the outer-cell parameter and the cell, or with the
// single-probe flag a probe index; -1 for none.
struct LightProbeLookup
{
    float weights[4] = {};
    float t = 0.0f;
    std::int32_t index = -1;

    static void InitWithIndex(std::int32_t index, LightProbeLookup& out);
};

// False with index -1 without tetrahedra; true when probe data exists, even
// when the walk stopped outside a cell. hint: the cell to start from.
bool FindLightProbeCell(const LightProbeSnapshot& snapshot, const Vector3f& position, std::int32_t hint,
                        LightProbeLookup& lookup);
void InterpolateLightProbeSH(const LightProbeSnapshot& snapshot, const LightProbeLookup& lookup,
                             float out[kSHCoefficientCount]);
// The baked coefficients plus the realtime ones times the output scale.
void GetProbeSH(const LightProbeSnapshot& snapshot, std::uint32_t probe, float out[kSHCoefficientCount]);
// 1 without occlusion data, lookup or light.
float InterpolateProbeOcclusion(const LightProbeSnapshot& snapshot, const LightProbeLookup& lookup,
                                const SharedLightData* light);
float GetProbeOcclusion(const LightProbeSnapshot& snapshot, std::uint32_t probe, const SharedLightData* light);

// The proxy volume a renderer that asks for one draws with: the volume on its
// own game object, else the one of its override object; -1 for none or when
// volumes are not supported.
std::int16_t GetRendererProbeVolumeIndex(const LightProbeProxyVolumeManager* manager, const BaseRenderer& renderer);
