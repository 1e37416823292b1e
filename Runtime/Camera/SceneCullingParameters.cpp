/*
 * Stores a camera's culling planes together with their packed form; the longer overload first
 * records the view values and mask, then hands the planes to the shorter one.
 */
#include "Runtime/Camera/SceneCullingParameters.h"

#include <algorithm>

void SceneCullingParameters::SetCullingPlanes(const Plane* planes, int count)
{
    // A count of 12 keeps the first 10 planes; a negative count keeps none.
    count = std::clamp(count, 0, kMaxCullingPlanes);
    std::copy(planes, planes + count, cullingPlanes);
    cullingPlaneCount = count;
    preparedPlaneCount = PackPlanes(cullingPlanes, count, preparedPlanes);
}

void SceneCullingParameters::SetCullingPlanes(bool orthographic, const Vector3f& cameraPosition, float fieldOfView,
                                              float orthoSize, int pixelHeight, std::uint32_t mask,
                                              const Plane* planes, int count)
{
    isOrthographic = orthographic;
    lodPosition = cameraPosition;
    lodFieldOfView = fieldOfView;
    lodOrthoSize = orthoSize;
    lodPixelHeight = pixelHeight;
    cullingMask = mask;
    SetCullingPlanes(planes, count);
}
