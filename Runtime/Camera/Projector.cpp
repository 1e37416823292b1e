/*
 * Redraws the geometry inside a projector's frustum with the projector's material.
 * AddProjectorNode takes the frustum planes from the culling matrix built by
 * CalculateProjectorMatrices, tests the queue's renderer nodes against them and stores the hits as
 * node indices in page memory, next to the matrices. DrawProjectorNode later reads that data back
 * through the extra node and draws the hits again, and ReleaseProjectorNode gives up the material
 * reference. Because receivers are kept as indices, their nodes must hold their queue positions
 * between these steps.
 */
#include "Runtime/Camera/Projector.h"

#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/LightmapShaderParameters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"

#include <cstring>
#include <new>

namespace
{
// The device's built-in matrix slots of the three projector matrices
// ("orvan_Projector", "orvan_ProjectorDistance", "orvan_ProjectorClip").
constexpr int kBuiltinMatrixProjector = 11;
constexpr int kBuiltinMatrixProjectorDistance = 12;
constexpr int kBuiltinMatrixProjectorClip = 13;

// Adds seven and clears the low three bits: 12 bytes become 16, while 16 stay 16. The sum is made
// in 64 bits and then narrowed, so the rounded size must fit in 32 bits.
std::uint32_t RoundUpTo8(std::uint64_t bytes)
{
    return std::uint32_t((bytes + 7u) & ~std::uint64_t(7u));
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The identity with its first row (0, 0, 1, 0): x' is the local depth.
Matrix4x4f DepthToX()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

GameObject* ResolveGameObject(const Projector& projector)
{
    return dynamic_cast<GameObject*>(DereferenceInstanceID(projector.gameObject));
}

Quillmark::RuntimeShader* RuntimeOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetRuntimeShader() : nullptr;
}

// A receiver's material opts out through its shader. One without shared data, or whose shader has
// no runtime form, counts as not opting out and is drawn again.
bool IgnoresProjectors(const RenderNodeMaterial& material)
{
    const Quillmark::RuntimeShader* runtime =
        material.sharedMaterialData != nullptr ? RuntimeOf(material.sharedMaterialData->shader) : nullptr;
    return runtime != nullptr && runtime->IgnoresProjector();
}
} // namespace

Matrix4x4f GetProjectorProjectionMatrix(const Projector& projector)
{
    Matrix4x4f matrix;
    if (projector.orthographic)
    {
        // The size is half the height of the view: a size of 10 with an aspect ratio of 2 spans
        // -20 to 20 in x and -10 to 10 in y.
        const float size = projector.orthographicSize;
        matrix.SetOrtho(-size * projector.aspectRatio, size * projector.aspectRatio, -size, size,
                        projector.nearClipPlane, projector.farClipPlane);
    }
    else
        matrix.SetPerspective(projector.fieldOfView, projector.aspectRatio, projector.nearClipPlane,
                              projector.farClipPlane);
    return matrix;
}

// The receiver list, its count and the shared material data are left unwritten here;
// AddProjectorNode fills them in on its page-memory copy.
void CalculateProjectorMatrices(const Projector& projector, Material& material, ProjectorDrawData& out)
{
    Matrix4x4f worldToLocal;
    const GameObject* gameObject = ResolveGameObject(projector);
    if (const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr)
        worldToLocal = transform->GetWorldToLocalMatrixNoScale();
    const Matrix4x4f projection = GetProjectorProjectionMatrix(projector);
    // Depth in front of the projector is positive along its local z axis, while the projection
    // looks down negative z, so the sign is turned in between.
    const Matrix4x4f flipZ = Scale(1.0f, 1.0f, -1.0f);
    const float farPlane = projector.farClipPlane;
    const float nearPlane = projector.nearClipPlane;

    // Reads from right to left. Halving x and y before the projection and adding 0.5 after it,
    // which the matrix product scales by w, moves the projected range from -1..1 to 0..1: a point
    // on the left edge gives -0.5 + 0.5 = 0, one on the right edge 0.5 + 0.5 = 1.
    out.projectorMatrix =
        Translation(0.5f, 0.5f, 0.0f) * projection * flipZ * Scale(0.5f, 0.5f, 1.0f) * worldToLocal;
    // The resulting x is the local depth over the far distance: with a far plane of 100, a point
    // 25 units ahead gives 0.25. The far plane must not be zero.
    out.distanceMatrix = DepthToX() * Scale(1.0f / farPlane, 1.0f / farPlane, 1.0f / farPlane) * worldToLocal;
    const float range = 1.0f / (farPlane - nearPlane);
    // The resulting x runs from 0 at the near plane to 1 at the far plane: with planes at 10 and
    // 110, a depth of 60 gives (60 - 10) / 100 = 0.5.
    out.clipMatrix =
        DepthToX() * Scale(range, range, range) * Translation(-nearPlane, -nearPlane, -nearPlane) * worldToLocal;
    // Plane extraction needs the plain -1..1 clip space, so this product leaves out the halving
    // and the 0.5 offset of the projector matrix.
    out.cullingMatrix = projection * flipZ * worldToLocal;
    out.material = &material;
    out.subShaderIndex = 0;
    const Quillmark::RuntimeShader* runtime = RuntimeOf(material.GetShader());
    out.passCount = runtime != nullptr && runtime->GetSubShaderCount() > 0 ? runtime->GetSubShader(0).GetPassCount() : 0;
}

int AddProjectorNode(int layer, int nodeIndex, const Projector& projector, RenderNodeQueue& queue,
                     PageBuffer& pageBuffer)
{
    auto* material = dynamic_cast<Material*>(DereferenceInstanceID(projector.material));
    const GameObject* gameObject = ResolveGameObject(projector);
    const Camera* camera = GetRenderManager().GetCurrentCamera();
    // The camera's mask is tested against the layer of the projector's own game object, not
    // against the layer argument, which is a queue position. Masking with 31 keeps the shift
    // within the 32 bits.
    if (material == nullptr || gameObject == nullptr || camera == nullptr ||
        ((1u << (gameObject->GetLayer() & 31u)) & camera->GetCullingMask()) == 0)
        return 0;
    if (nodeIndex < 0 || nodeIndex >= queue.size())
        return 0;

    ProjectorDrawData matrices;
    CalculateProjectorMatrices(projector, *material, matrices);
    Plane planes[6];
    ExtractProjectionPlanes(matrices.cullingMatrix, planes);

    // Only the renderers' own nodes receive: extra nodes have no geometry.
    dynamic_array<std::int32_t> receivers(kMemTempAlloc);
    for (int i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // The ignore mask has one bit per layer: a value of 256 leaves out the receivers on layer
        // 8.
        if (node.nodeKind != 0 || ((1u << (std::uint32_t(node.layer) & 31u)) & projector.ignoreLayers) != 0)
            continue;
        if (IntersectAABBPlanes(node.rendererData.transformInfo.worldAABB, planes, 6))
            receivers.push_back(i);
    }
    if (receivers.empty())
        return 0;

    auto* indices = static_cast<std::int32_t*>(pageBuffer.Reserve(RoundUpTo8(receivers.size() * sizeof(std::int32_t))));
    auto* data = static_cast<ProjectorDrawData*>(pageBuffer.Reserve(RoundUpTo8(sizeof(ProjectorDrawData))));
    // Both blocks are reserved before the material reference is taken, so this return has nothing
    // to release.
    if (indices == nullptr || data == nullptr)
        return 0;
    // The receiver array is temporary and ends with this function, while the draw callback needs
    // the indices later.
    std::memcpy(indices, receivers.data(), receivers.size() * sizeof(std::int32_t));
    new (data) ProjectorDrawData(matrices);
    data->sharedMaterialData = material->AcquireSharedMaterialData();
    data->receiverCount = std::int32_t(receivers.size());
    data->receivers = indices;

    RenderNode& node = queue.GetNode(nodeIndex);
    // Clears what the slot held before, so the fields not set below read as zero or null.
    std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    node.layer = layer;
    // Drawn through its callback when the loops' walk reaches its position.
    node.nodeKind = 1;
    node.rendererData.SetFlags(kRendererMesh);
    node.drawData = data;
    node.draw = &kRenderNodeDraw<&DrawProjectorNode>;
    node.cleanup = &ReleaseProjectorNode;
    return 1;
}

void DrawProjectorNode(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& context, int subsetIndex)
{
    (void)subsetIndex;
    GfxDevice* device = GetGfxDevice();
    const auto* data = static_cast<const ProjectorDrawData*>(queue.GetNode(nodeIndex).drawData);
    // The early returns come before the device matrices are touched, so they have nothing to
    // restore.
    if (device == nullptr || data == nullptr || data->sharedMaterialData == nullptr)
        return;
    Shader* shader = data->sharedMaterialData->shader;
    Quillmark::RuntimeShader* runtime = RuntimeOf(shader);
    if (runtime == nullptr || runtime->GetSubShaderCount() <= data->subShaderIndex)
        return;
    Quillmark::SubShader& subShader = runtime->GetSubShader(data->subShaderIndex);

    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    Matrix4x4f* builtins = device->GetState().builtins.matrices;
    for (int r = 0; r < data->receiverCount; ++r)
    {
        const int receiverIndex = data->receivers[r];
        const RenderNode& receiver = queue.GetNode(receiverIndex);
        const Matrix4x4f& world = receiver.rendererData.transformInfo.worldMatrix;
        // The receiver's world matrix is multiplied in, so the shader can go from the receiver's
        // object space to projector space in one step. That makes the three slots specific to one
        // receiver.
        builtins[kBuiltinMatrixProjector] = data->projectorMatrix * world;
        builtins[kBuiltinMatrixProjectorDistance] = data->distanceMatrix * world;
        builtins[kBuiltinMatrixProjectorClip] = data->clipMatrix * world;
        ApplyNodeTransform(world, int(receiver.rendererData.transformInfo.transformType));
        // The stored count dates from extraction; the second bound keeps the pass index within the
        // subshader as it is now.
        for (int pass = 0; pass < data->passCount && pass < subShader.GetPassCount(); ++pass)
        {
            const ChannelAssignments* applied = SharedMaterialData::SetPass(
                *data->sharedMaterialData, context, shader, *subShader.GetPass(pass), pass, nullptr, nullptr);
            if (applied == nullptr || receiver.DrawSingle() == nullptr)
                continue;
            for (int m = 0; m < receiver.materialCount; ++m)
            {
                if (IgnoresProjectors(receiver.materials[m]))
                    continue;
                // Without a subset table, material m draws subset m. With a table of {2, 0},
                // material 1 draws subset 0.
                receiver.draw->single(queue, receiverIndex, context,
                                    receiver.subsetIndices != nullptr ? receiver.subsetIndices[m] : m);
            }
        }
    }
    // The transforms applied for the receivers must not carry over to the nodes drawn next. The
    // three projector slots are not restored and keep the last receiver's values.
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

// Pairs with AcquireSharedMaterialData in AddProjectorNode. The draw data lies in page memory, so
// it is not freed here.
void ReleaseProjectorNode(RenderNodeQueue& queue, int nodeIndex)
{
    auto* data = static_cast<ProjectorDrawData*>(queue.GetNode(nodeIndex).drawData);
    if (data == nullptr)
        return;
    if (data->sharedMaterialData != nullptr)
        data->sharedMaterialData->Release(kMemMaterial);
    // A repeated clean-up then finds nothing to release, and DrawProjectorNode returns early on
    // the null pointer.
    data->sharedMaterialData = nullptr;
}
