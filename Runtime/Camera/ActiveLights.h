#pragma once
// The lights that reach a camera: filled by light gathering, which does not
// exist yet; until then a culling leaves every flag false and no light.

#include <cstdint>

struct ActiveLights
{
    std::int32_t lightCount = 0;
    bool hasMainLight = false;
    bool hasShadows = false;
    // Any directional light among them casts shadows on screen.
    bool hasDirectionalShadows = false;
};
