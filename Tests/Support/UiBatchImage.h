#pragma once
// The toolkit's draw calls as the engine holds them (meshes, materials,
// textures and clip vectors uploaded by the panels of a headless scene),
// drawn on the real driver into a target of their own and read back top
// row first through a PNG file, for tests that check what a scene shows.
// Needs a current context (the GLESOnMesa fixture) and the scene's
// runtime.

#include "Platform/GLES/FrameSink.h"
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class UiTestScene;

namespace UiBatchImage
{
    // One draw call as the engine holds it: screen-pixel and panel-local
    // positions, uvs, colours, its texture's texels, indices and its first
    // clip region.
    struct Batch
    {
        std::int32_t queue = 0;
        std::vector<float> vertices;  // screen x, y, local x, y
        std::vector<float> uvs;
        std::vector<std::uint8_t> colors;
        // RGBA rows from the bottom; one white texel without a texture.
        int texWidth = 1;
        int texHeight = 1;
        std::vector<std::uint8_t> texels{255, 255, 255, 255};
        std::vector<std::uint16_t> indices;
        std::array<float, 4> clipRange{0.0f, 0.0f, 0.0f, 0.0f};
        std::array<float, 4> clipArgs{0.0f, 0.0f, 0.0f, 1.0f};
        bool clipped = false;
    };

    // Every active draw call, screen positions for a target of width x
    // height, in render-queue order.
    std::vector<Batch> ReadBatches(const UiTestScene& scene, int width, int height);
    // The batches drawn over opaque black into a target of their own,
    // read back top row first through a PNG file. Textures are sampled
    // at the nearest texel.
    FrameImage Draw(GLESEntryPoints& gl, const std::vector<Batch>& batches, const std::string& name, int width,
                    int height);
}
