#pragma once
// Projector rendering: a projector throws its material onto the geometry in
// its frustum. While a camera's render nodes are extracted, each projector
// of the camera manager's map is offered to AddProjectorNode, which culls
// the extracted renderer nodes against the projector's frustum and, when
// some remain, appends one extra node whose draw callback draws each of
// those receivers again with the projector's material.
//
// The projector component itself (its storage, saving and registration with
// the camera manager) is not part of this system: Projector holds only the
// fields rendering reads. The node and its draw data live for one camera
// render; the draw data holds one reference on the material's shared data,
// released by the node's clean-up when the queue is cleared.
//
// Main thread only. A material or game object that does not resolve adds no
// node.

#include "Runtime/Math/Matrix4x4f.h"

#include <cstdint>

class Material;
class PageBuffer;
class RenderNodeQueue;
class SharedMaterialData;
struct ShaderPassContext;

class Projector
{
public:
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    float fieldOfView = 60.0f;  // degrees
    float aspectRatio = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    // Receivers on these layers are not drawn again.
    std::uint32_t ignoreLayers = 0;
    std::int32_t material = 0;    // instance id
    std::int32_t gameObject = 0;  // instance id of the owning game object
};

struct ProjectorDrawData
{
    SharedMaterialData* sharedMaterialData;
    Matrix4x4f projectorMatrix;
    Matrix4x4f distanceMatrix;
    Matrix4x4f clipMatrix;
    Matrix4x4f cullingMatrix;
    Material* material;
    std::int32_t subShaderIndex;
    std::int32_t passCount;
    std::int32_t receiverCount;
    std::int32_t* receivers;
};

Matrix4x4f GetProjectorProjectionMatrix(const Projector& projector);
// The four matrices from the projector's world-to-local matrix without scale
// (identity when its game object has no transform), the material, subshader
// 0 and its pass count. Takes no material reference.
void CalculateProjectorMatrices(const Projector& projector, Material& material, ProjectorDrawData& out);

// 1 when a node was written at nodeIndex (its layer is the render-queue
// position), else 0.
int AddProjectorNode(int layer, int nodeIndex, const Projector& projector, RenderNodeQueue& queue,
                     PageBuffer& pageBuffer);
// The node's draw and clean-up callbacks.
void DrawProjectorNode(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& context, int subsetIndex);
void ReleaseProjectorNode(RenderNodeQueue& queue, int nodeIndex);
