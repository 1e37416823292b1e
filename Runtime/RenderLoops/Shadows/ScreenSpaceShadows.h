#pragma once
// Resolving a directional light's shadow map once per screen pixel into a
// screen-sized mask that receivers then sample ("SHADOWS_SCREEN").
//
// Main thread.

#include <cstdint>

class Camera;
class RenderTexture;
class Shader;
struct ShaderKeywordSet;
struct ShaderPassContext;
struct SharedLightData;

// The sub-shader of the screen-space shader to draw with: the one tagged
// "ShadowmapFilter" = "PCF_5x5" only when soft shadows can be filtered so.
int ChooseScreenSpaceShadowSubShader(const Shader& shader, int shadowType, int qualityShadows,
                                     float qualityShadowDistance, bool isOpenGLES2, int shaderLevel);

// The receivers' keywords once the mask replaces the map.
void SetScreenSpaceReceiverKeywords(ShaderKeywordSet& keywords, int shadowType, int projectionType);

// The mask, or null when the graphics settings have no screen-space shadow
// shader (warned once). A mono camera gives the shadow map back to the pool.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, SharedLightData& light, RenderTexture* shadowMap,
                                         int shadowType, int projectionType, ShaderPassContext& passContext);
