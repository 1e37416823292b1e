#pragma once
// Hand-vectorised kernels for 4x4 matrices and for transforming and skinning
// vertex streams (dynamic batching, sprites, skinned meshes).
//
// Matrices are 16 floats in column-major order (column 3 holds the
// translation). A point is transformed as c0*x + c1*y + c2*z + c3 (the fourth
// component dropped, no division); a direction (normal, tangent) as
// c0*x + c1*y + c2*z, without normalisation. The kernels take raw float
// pointers so that any 4x4 matrix type with that layout can be passed.
//
// Vertex kernels read their source at a byte stride, write tightly packed
// vertices, and take the source begin and end: end must be begin + count x
// stride. Nothing is validated (bone indices included): callers pass data
// they have checked. Reentrant; any thread.

#include <cstdint>

// ---- 4x4 matrices ----

void CopyMatrix4x4(const float* source, float* destination);
// source and destination may be the same matrix.
void TransposeMatrix4x4(const float* source, float* destination);
// out = a x b; out may be a or b.
void MultiplyMatrices4x4(const float* a, const float* b, float* out);
// out[i] = base x a[i] x b[i] for i < count (count >= 1); out may be a.
void MultiplyMatrixArrayWithBase4x4(const float* base, const float* a, const float* b, float* out, int count);

// ---- Transforming vertices for batching ----

// Source layout per vertex (at the stride): 0 position (3 floats); 1 position
// then normal (3 floats); 2 as 1, plus a tangent (4 floats) read at the same
// stride from tangentSource. extraSource supplies 0-20 bytes per vertex (at the
// same stride), copied unchanged. Destination per vertex: position, normal,
// extra bytes, tangent (its fourth component copied).
using TransformVerticesKernel = void (*)(const void* positionBegin, const void* positionEnd, const void* extraSource,
                                         const float* matrix, void* destination, int stride,
                                         const void* tangentSource);

constexpr int kTransformVerticesLayoutCount = 3;
constexpr int kTransformVerticesExtraVariants = 6;  // 0, 4, ..., 20 extra bytes
// Index: layout x 6 + extra bytes / 4.
extern const TransformVerticesKernel kTransformVerticesKernels[kTransformVerticesLayoutCount *
                                                               kTransformVerticesExtraVariants];

constexpr int TransformVerticesKernelIndex(int layout, int extraBytes)
{
    return layout * kTransformVerticesExtraVariants + extraBytes / 4;
}

// Sprite vertices: source position (3 floats) and uv (2 floats), 20 bytes per
// vertex. Kernel 0 writes position, colour, uv (24 bytes); kernel 1 adds after
// the position a normal equal to minus the matrix's column 2 (36 bytes);
// kernel 2 also appends a tangent equal to column 0 with w = -1 (52 bytes).
using TransformSpriteVerticesKernel = void (*)(const void* sourceBegin, const void* sourceEnd, const float* matrix,
                                               void* destination, std::uint32_t color);

constexpr int kSpriteVertexSourceStride = 20;
extern const TransformSpriteVerticesKernel kTransformSpriteVerticesKernels[3];

// ---- Skinning ----

// Influences per vertex: 1 bone: an int32 bone index; 2 bones: two float
// weights then two int32 indices; 4 bones: four weights then four indices.
// The vertex matrix is the weighted sum of the bone matrices (the weights are
// not normalised). Source and destination vertices are 12 (position), 24
// (position, normal) or 40 bytes (position, normal, tangent with w copied).
using SkinVerticesKernel = void (*)(const float* boneMatrices, const void* sourceBegin, const void* sourceEnd,
                                    const void* influences, void* destination);

// Index: (0 for 1 bone, 1 for 2, 2 for 4) x 3 + (0 position, 1 + normal, 2 + tangent).
extern const SkinVerticesKernel kSkinVerticesKernels[9];

// The kernel for a bone count and channel set, or null for what the kernels do
// not support (bone counts other than 1, 2 and 4; tangents without normals).
SkinVerticesKernel GetSkinVerticesKernel(int bonesPerVertex, bool hasNormal, bool hasTangent);
