#pragma once
// The lights that reach one camera, in group order: directional (main
// first), on-screen spot, on-screen point, off-screen (near) spot,
// off-screen point. Filled by the camera's light step; read by the per-node
// light lists and the render loops.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class Texture;
struct SharedLightData;

// What a shader needs of a light's cookie texture; a missing texture leaves
// the id 0 and nothing else filled.
struct TextureDescription
{
    std::uint32_t textureID = 0;
    std::int32_t dimension = 0;
    float texelSize[2] = {};
    float size[2] = {};
    float decode[4] = {};
};
static_assert(sizeof(TextureDescription) == 40);

// With useStoredID the size is the texture's data size, else its size on the
// device.
void MakeTextureDescription(TextureDescription& out, const Texture* texture, bool useStoredID);

struct ActiveLight
{
    SharedLightData* light = nullptr;
    // The light's entry in the cull results' shadow caster lists.
    std::int32_t shadowedLightIndex = -1;
    // The light component's, naming it in the camera's shadow-map cache.
    std::int32_t instanceID = 0;
    bool castsShadows = false;
    bool onScreen = true;
    // 0 realtime only, 1 baked and realtime, 2 baked only.
    std::int32_t bakeKind = 0;
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    bool crossesNearPlane = false;
    bool crossesFarPlane = false;
    AABB bounds;
    // Per eye, in viewport fractions; zero when the light has none.
    Rectf screenRects[2] = {Rectf(0.0f, 0.0f, 1.0f, 1.0f), Rectf(0.0f, 0.0f, 1.0f, 1.0f)};
    bool stereo = false;
    bool hasCookie = false;
    TextureDescription cookie;
    std::int32_t renderMode = 0;  // 0 auto, 1 important, 2 not important
    std::int32_t type = 1;
    std::int32_t lightIndex = 0;
    Vector3f position;
    float range = 0.0f;  // the area range for an area light
    float luminance = 0.0f;
    std::int32_t nearOnly = 0;
    float fade = 1.0f;
};

enum ActiveLightGroup : int
{
    kActiveDirectionalLights = 0,
    kActiveSpotLights = 1,
    kActivePointLights = 2,
    kActiveOffScreenSpotLights = 3,
    kActiveOffScreenPointLights = 4,
    kActiveLightGroupCount = 5,
};

struct ActiveLights
{
    dynamic_array<ActiveLight> lights{kMemTempJobAlloc};
    bool hasMainLight = false;
    std::int32_t counts[kActiveLightGroupCount] = {};
    bool anyDirectionalShadows = false;
    // Any of them casts shadows.
    bool hasShadows = false;

    int GetTotalCount() const { return int(lights.size()); }
};

// Each record holds one reference to its light's record: a copy of the list
// takes references of its own, and whoever holds a filled list drops them.
void RetainActiveLights(const ActiveLights& activeLights);
void ReleaseActiveLights(ActiveLights& activeLights);
