#pragma once
// Rendering a camera on demand: once into its current target, or into the
// faces of a cube map (a readable Cubemap texture or a cube render texture).
// Both save the device's render state first and restore it afterwards, so a
// render in the middle of a frame leaves the frame's state as it was.
//
// Main thread only.

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>
#include <string>

class Camera;
class Shader;
class Texture;
struct ShaderPassContext;

struct SavedRenderState
{
    int viewport[4] = {};
    std::int32_t currentCamera = 0;
    std::int32_t activeTexture = 0;
    bool sRGBWrite = false;
    Matrix4x4f worldMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f projectionMatrix;
    // The global sheet's records of the two depth textures, when set.
    ShaderTextureRecord depthTexture;
    ShaderTextureRecord depthNormalsTexture;
    bool hasDepthTexture = false;
    bool hasDepthNormalsTexture = false;
};

void SaveRenderState(SavedRenderState& state, ShaderPassContext& shaderState);
void RestoreRenderState(const SavedRenderState& state, ShaderPassContext& shaderState);

// flags bit 4 (16) skips saving and restoring the render state.
void StandaloneRender(Camera& camera, int flags, Shader* replacementShader, const std::string& replacementTag);

// Bit i of faceMask selects face i. False, with an error, for a target that
// is neither a readable ARGB32/RGB24 cube map nor a cube render texture.
bool RenderToCubemap(Camera& camera, Texture* target, int faceMask);

// The world-to-camera rotation of face i (rows: the face's basis vectors).
Matrix4x4f GetCubemapFaceBasis(int face);
