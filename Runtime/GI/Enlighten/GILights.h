#pragma once
// The scene lights that take part in realtime GI, the hash by which a
// light change is noticed, and the kit command sent for each light.
//
// Main thread: lights, transforms and the falloff table are read here;
// the commands cross to the kit's worker through its ring.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/Hash128.h"

#include <cstdint>

class Light;
struct Matrix4x4f;
struct Vector3f;
namespace GIKit
{
class MultithreadCpuUpdateManager;
struct LightFalloffTable;
}

// Appends the active lights (light manager order) that are scene objects,
// enabled, on active game objects and whose lightmapping bits (area lights
// count as 2) lie within mask; returns how many were added.
int CollectGILights(dynamic_array<Light*>& lights, int lightmappingMask);
// Every active scene light, whatever its lightmapping bits.
int CollectAllGILights(dynamic_array<Light*>& lights);

// Components x 1000 + 0.5, truncated to integers, hashed from seed (0, 0).
Hash128 HashQuantizedDirection(const Vector3f& direction);
Hash128 HashQuantizedMatrix(const Matrix4x4f& matrix);

Hash128 ComputeGILightHash(const Light& light);
// The light of this instance id, or null.
Light* FindLightByInstanceID(int instanceID);

// The kit falloff table lights are sent with, made on first use; the
// release frees it (module clean-up).
const GIKit::LightFalloffTable& GetGILightFalloffTable();
void ReleaseGILightFalloffTable();

// False (nothing sent) without a manager, for a light without bounce
// intensity and for area lights.
bool SendGILightUpdate(const Hash128& lightId, const Light& light, GIKit::MultithreadCpuUpdateManager* manager);
