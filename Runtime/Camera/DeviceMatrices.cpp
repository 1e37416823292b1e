#include "Runtime/Camera/DeviceMatrices.h"

#include "Runtime/GfxDevice/GfxDevice.h"

DeviceMatricesState::DeviceMatricesState(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

DeviceMatricesState::~DeviceMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
}

void SetPixelSpaceMatrices(int flags, GfxDevice& device, float zNear, float zFar)
{
    (void)flags;
    Matrix4x4f identity;
    identity.SetIdentity();
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}
