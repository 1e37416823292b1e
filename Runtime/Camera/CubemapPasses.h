#pragma once
// GPU passes over cube render textures, face by face and mip by mip: blending
// two cubes into a third, and the convolution that turns a freshly rendered
// cube into a chain of progressively blurrier mips for rough reflections.
// Every draw is a full-viewport quad whose texture coordinates are the cube
// directions of the face's corners; the hidden shaders "Hidden/CubeBlend",
// "Hidden/CubeCopy" and "Hidden/CubeBlur" do the sampling. Their materials are
// made on first use and kept; a missing shader is looked for again next time.
//
// Main thread; the device may record the calls for its render thread.

#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;
class Material;
class RenderTexture;
class Texture;
struct ChannelAssignments;

// Per-call drawing state: the material whose pass 0 is applied and the
// per-draw properties, sent before each quad and then cleared.
struct CubePassState
{
    explicit CubePassState(GfxDevice& device) : device(device) {}

    // Applies pass 0 of the material unless it is already the current one.
    void SelectMaterial(Material* material);

    Material* material = nullptr;
    const ChannelAssignments* channels = nullptr;
    ShaderPropertySheet sheet{kMemTempAlloc};
    GfxDevice& device;
};

// Corner directions c0..c3 of each face, +X, -X, +Y, -Y, +Z, -Z.
extern const float kCubeFaceCorners[6][4][3];

// One face of one mip of the target.
void DrawCubeFaceQuad(GfxDevice& device, CubePassState& state, RenderTexture* target, int mip, int face, float z);

// Every mip and face of target from A and B mixed by blend (clamped to
// [0, 1]). False, drawing nothing, while "Hidden/CubeBlend" is missing.
bool BlendCubemaps(Texture* textureA, Texture* textureB, RenderTexture* target, float blend);

// The blur chain of A (rendered into mip 0) through B, then with finish the
// roughness pass that redraws A's mips from the whole chain. endMip -1 means
// every mip. Returns 1 when the work reached the 1x1 mip with face 5 in the
// mask, 0 otherwise, -1 without drawing when a texture is null or a shader
// missing.
int ConvolveCubemap(RenderTexture* textureA, RenderTexture* textureB, int copyMode, int faceMask, int startMip,
                    int endMip, bool finish);

// The mip level of B that the roughness pass reads for mip t of a cube of
// width W.
float CubeRoughnessLevel(int width, int mip);

// Resolves the property ids; called once at start-up.
void InitializeCubemapPasses();
