#pragma once
// One textured rectangle through the dynamic vertex buffer, optionally cut
// into a nine-slice grid by pixel borders; the GUI layer's elements and the
// immediate-mode GUI draw their textures, cursors and selections with it.
// The caller has set up the pixel matrix.
//
// Main thread only.

#include "Runtime/Math/Rectf.h"

#include <cstdint>

class Material;
class ShaderPropertySheet;
class Texture;

// The dynamic vertex buffer layout: position (z 0), packed colour, uv.
struct GUITextureVertex
{
    float x, y, z;
    std::uint32_t color;
    float u, v;
};
static_assert(sizeof(GUITextureVertex) == 24);

// Two triangles per cell of the 4 x 4 vertex grid, cells row by row.
extern const std::uint16_t kGUITextureNineSliceIndices[54];

// A null material means the built-in one ("Hidden/Internal-GUITexture").
// A null texture logs and draws nothing; so does a failed chunk, silently.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, std::uint32_t color, float borderScale,
                    Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, std::uint32_t color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, std::uint32_t color, Material* material);

// "_MainTex" with the scale that shows only the data part of a padded
// non-power-of-two texture.
void SetGUIMainTexture(ShaderPropertySheet& sheet, Texture* texture);

// The vertex format record, registered at start-up with the others.
void RegisterGUITextureVertexFormat();
