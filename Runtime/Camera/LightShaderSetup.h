#pragma once
// A light's parameters as shaders read them: the shader block kept in the
// shared light record, the built-in light vectors and matrix, the light
// keywords, the light texture and the vertex lights of vertex-lit
// rendering. Built-in values go into the graphics device's built-in block,
// textures onto the property sheet the caller hands in.
//
// Render thread of the loops that call them (the main thread here).

#include "Runtime/RenderLoops/Culling/SharedLightData.h"

class GfxDevice;
struct ActiveLight;
struct RectInt;
struct Rectf;
struct ShaderKeywordSet;
class ShaderPropertySheet;
class Texture;

// Keyword indices of the light types and of vertex lighting.
constexpr int kKeywordSpot = 0;
constexpr int kKeywordDirectional = 1;
constexpr int kKeywordDirectionalCookie = 2;
constexpr int kKeywordPoint = 3;
constexpr int kKeywordPointCookie = 4;
constexpr int kKeywordVertexLightOn = 21;

// Fills the block from the record; a type outside 0..3 is logged and keeps
// the block's previous position, direction, attenuation and angle.
void PrecalcLightShaderBlock(SharedLightData& light, int ownerInstanceID);
// 1 / (1 + (25 / range^2) x distance^2) for four lights at once.
void LightAttenuateApprox4(const float sqrDistance[4], const float sqrRange[4], float out[4]);
void SetLightKeywords(const SharedLightData& light, ShaderKeywordSet& keywords);
// Writes "_LightMatrix0" (nothing for area lights and uncookied directional
// ones).
void CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& matrix);
void SetupLightColorAndTexture(const SharedLightData& light, ShaderPropertySheet& sheet, const Texture* cookie,
                               const Texture* spotDefault, const Texture* attenuation, float fade);
void SetupForwardAddLight(const SharedLightData& light, ShaderKeywordSet& keywords, ShaderPropertySheet& sheet,
                          const Texture* cookie, const Texture* spotDefault, const Texture* attenuation, float fade);
// Up to eight active lights as view-space vertex lights.
void SetupVertexLightsFromActiveLights(int count, const ActiveLight* lights, const Matrix4x4f& view,
                                       ShaderKeywordSet& keywords);
// The eight vertex lights from their shader blocks (colours already faded).
void SetupVertexLights(int count, const SharedLightData::ShaderBlock* entries, const Matrix4x4f& view,
                       ShaderKeywordSet& keywords);
// The device scissor on a light's screen rectangle (viewport fractions; with
// perEye the device's current eye's, else the first), in pixels of the
// viewport, offset by its origin unless relative.
void SetScissorFromLightRect(const Rectf* rects, bool perEye, const RectInt& viewport, bool relative,
                             GfxDevice& device);
void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device);
