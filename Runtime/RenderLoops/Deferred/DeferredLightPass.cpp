#include "Runtime/RenderLoops/Deferred/DeferredLightPass.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector3f.h"

void DrawViewportQuad(GfxDevice& device, Camera& camera, const ChannelAssignments* channels, const Rectf& rect,
                      float z)
{
    const float corners[4][2] = {{rect.x, rect.y},
                                 {rect.x, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y}};
    Vector3f rays[4];
    for (int i = 0; i < 4; ++i)
        rays[i] = camera.ViewportToWorldPoint(Vector3f(corners[i][0], corners[i][1], z));
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateNormal(rays[i].x, rays[i].y, rays[i].z);
        device.ImmediateVertex(corners[i][0], corners[i][1], 0.0f);
    }
    device.ImmediateEnd();
}
