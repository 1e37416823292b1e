#pragma once
// The transform step of dynamic batching: one renderer's vertices into world
// space, written tightly packed in channel order (position, normal, colour,
// texture coordinates 0, further copied channels, tangent), with defaults for
// channels the batch needs and the source lacks. Any thread; no state.

#include <cstdint>

class Matrix4x4f;

enum TransformVerticesFlags : std::uint32_t
{
    kTransformAddNormal = 1 << 0,      // used only when the source has no normal
    kTransformAddColor = 1 << 1,       // four bytes 255
    kTransformAddTexCoord0 = 1 << 2,   // (0, 0)
    kTransformAddTangent = 1 << 3,     // used only when the source has no tangent
    kTransformNormalsInverseTranspose = 1 << 4,  // for non-uniform scale
};

// The source is one stream: position (3 floats) at 0, the normal (3 floats)
// at normalOffset and the tangent (4 floats) at tangentOffset (-1: absent).
// extraSource points at the channels between normal and tangent of the first
// vertex: extraBytes per vertex (a multiple of 4, copied as words),
// extraStride apart. Returns the end of the written data.
std::uint8_t* TransformVertices(void* destination, const Matrix4x4f& matrix, std::uint32_t vertexCount,
                                const void* source, int normalOffset, int tangentOffset, std::uint32_t sourceStride,
                                const void* extraSource, std::uint32_t extraBytes, std::uint32_t extraStride,
                                std::uint32_t flags);

// The same through the plain loop only, whatever the arguments (the fast
// forms must match it byte for byte).
std::uint8_t* TransformVerticesGeneral(void* destination, const Matrix4x4f& matrix, std::uint32_t vertexCount,
                                       const void* source, int normalOffset, int tangentOffset,
                                       std::uint32_t sourceStride, const void* extraSource, std::uint32_t extraBytes,
                                       std::uint32_t extraStride, std::uint32_t flags);

// Sprite vertices of 20 bytes (position, texture coordinates 0) into 24-byte
// vertices (position, colour, texture coordinates), 36 with the normal, 40
// with the tangent and 52 with both.
std::uint8_t* TransformSpriteVertices(void* destination, const Matrix4x4f& matrix, std::uint32_t sourceBytes,
                                      const void* source, std::uint32_t color, bool withNormal, bool withTangent);
