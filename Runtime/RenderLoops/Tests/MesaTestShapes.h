#pragma once
// Geometry the render loop tests draw on the real driver: an intermediate
// renderer whose node draws through a given callback, and the unit cube
// drawn in immediate mode with its face normals.

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

namespace render_loop_tests
{
// The unit cube around the origin, each face with its outward normal.
inline void DrawCubeNode(RenderNodeQueue&, int, ShaderPassContext& context, int)
{
    GfxDevice& device = *GetGfxDevice();
    device.ImmediateBegin(kPrimitiveTriangles, context.passChannels);
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f})
        {
            float n[3] = {0, 0, 0};
            n[axis] = sign;
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
            for (const auto& corner : corners)
            {
                float p[3];
                p[axis] = sign * 0.5f;
                p[u] = corner[0] * 0.5f;
                p[v] = corner[1] * 0.5f;
                device.ImmediateNormal(n[0], n[1], n[2]);
                device.ImmediateVertex(p[0], p[1], p[2]);
            }
        }
    device.ImmediateEnd();
}

class ShapeRenderer final : public IntermediateRenderer
{
public:
    ShapeRenderer(const Matrix4x4f& worldMatrix, const AABB& localBounds, std::int32_t material,
                  RenderNodeDrawSingle* draw, int layer = 0, int castShadows = 0, int receiveShadows = 0)
        : IntermediateRenderer(kRendererCanvasBatch), m_Draw{draw, nullptr, nullptr}
    {
        Initialize(worldMatrix, localBounds, material, layer, castShadows, receiveShadows);
    }
    void ReleaseSourceData() override {}
    std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request) override
    {
        const std::uint32_t index = IntermediateRenderer::FlattenToRenderNode(nodes, request);
        nodes[index].draw = &m_Draw;
        return index;
    }

private:
    RenderNodeDrawFunctions m_Draw;
};
} // namespace render_loop_tests
