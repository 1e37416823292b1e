#pragma once
// The seam of an optional occlusion-culling module. None registers in this
// system: occlusion culling is then never active and its branches in the
// culling jobs are not taken.

#include "Runtime/Camera/SceneCullingParameters.h"

struct BoundingSphere;

class OcclusionCullingModule
{
public:
    virtual ~OcclusionCullingModule() = default;
    // Keeps, in order, the listed nodes the module sees.
    virtual void CullNodes(void* occlusionData, const SceneCullingParameters& parameters, CullingIndexList& list) = 0;
    // Sets or clears the visible bit (0x80) of each state byte.
    virtual void CullSpheres(void* occlusionData, const BoundingSphere* spheres, std::uint8_t* states, int count) = 0;
};

// Null unless a module registered.
OcclusionCullingModule* GetOcclusionCullingModule();
void SetOcclusionCullingModule(OcclusionCullingModule* module);
