#pragma once
// Drawing in the unit square of the whole target: the device matrices saved
// and restored around such a draw, and the matrices that set it up.
//
// Main thread, on the device it is given.

#include "Runtime/Math/Matrix4x4f.h"

class GfxDevice;

// Saves the world, view and projection matrices of the device; restores them
// when it goes.
class DeviceMatricesState
{
public:
    explicit DeviceMatricesState(GfxDevice& device);
    ~DeviceMatricesState();
    DeviceMatricesState(const DeviceMatricesState&) = delete;
    DeviceMatricesState& operator=(const DeviceMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Identity world and view, and an orthographic projection of the unit
// square (0 to 1 on both axes) between zNear and zFar.
void SetPixelSpaceMatrices(int flags, GfxDevice& device, float zNear, float zFar);
